#pragma once

#include <QString>

#include <memory>

class ResultsReader;
class SettingsKey;
class RunSession;

// The results reader connection: picks the reader for a results file,
// starts it, opens the file, fetches the identifier lists and the graphics,
// and closes everything again. State lives in the run session.
namespace SimDataSource {

// True when the reader has the file open and the lists are fetched.
bool OpenResultsFile(RunSession& session, const QString& path);
std::unique_ptr<ResultsReader> StartReader(RunSession& session, const QString& path,
                                           const QString& simulator, SettingsKey& key);
bool OpenDataSource(RunSession& session, ResultsReader& reader, SettingsKey& key,
                    const QString& simulator, const QString& path);
bool RetrieveIds(RunSession& session, const QString& path);
void OpenGraphicsFile(RunSession& session, const QString& path);
void CloseResultsFile(RunSession& session);

// The message for a graphics status other than ready.
QString GraphicsStatusMessage(qint16 status, const QString& path);

}  // namespace SimDataSource
