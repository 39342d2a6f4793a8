#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace quillon {
class WorkspaceDatabase;
}

// What one run of a built program did.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs bin/<program> with the arguments on the offscreen platform, with
// settings layers of the scratch folder's own.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& scratch);

// A demo-plant workspace made by the built quillon from the seed, with the
// Corvane run imported as simulation case "CorvaneRun", then the Brantel
// case as "BrantelRun", then the four DWSIM flowsheets of the reader's
// fixtures each as a case named like its file, all with their diagrams into
// process case Design. Made once for the test program.
class DemoDiagrams {
public:
    static DemoDiagrams& Get();

    const QString& Path() const { return m_Path; }
    const QString& Folder() const { return m_Folder; }
    // Empty when the workspace was made; else what went wrong.
    const QString& Problem() const { return m_Problem; }
    // The workspace opened for reading, closed when let go.
    std::unique_ptr<quillon::WorkspaceDatabase> Open() const;

private:
    DemoDiagrams();
    QString m_Folder;
    QString m_Path;
    QString m_Problem;
};

QString SourceFile(const QString& relative);

// The DWSIM flowsheets imported, by file name without its extension.
extern const char* const kDwsimFlowsheets[4];
