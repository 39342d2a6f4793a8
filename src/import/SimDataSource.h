#pragma once

#include <QString>

#include <memory>

class ResultsReader;
class SettingsKey;
class frmMain;

// The results reader connection: picks the reader for a results file,
// starts it, opens the file, fetches the identifier lists and the graphics,
// and closes everything again. State lives in the main window.
namespace SimDataSource {

// True when the reader has the file open and the lists are fetched.
bool OpenResultsFile(frmMain& main, const QString& path);
std::unique_ptr<ResultsReader> StartReader(frmMain& main, const QString& path,
                                           const QString& simulator, SettingsKey& key);
bool OpenDataSource(frmMain& main, ResultsReader& reader, SettingsKey& key,
                    const QString& simulator, const QString& path);
bool RetrieveIds(frmMain& main, const QString& path);
void OpenGraphicsFile(frmMain& main, const QString& path);
void CloseResultsFile(frmMain& main);

// The message for a graphics status other than ready.
QString GraphicsStatusMessage(qint16 status, const QString& path);

}  // namespace SimDataSource
