#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Reporter;
class SettingsKey;

// Asks for the echo file's name, starting in folder: the save dialog of
// the windows, the --echo option of the batch. nullopt when cancelled.
using EchoFileChooser = std::function<std::optional<QString>(const QString& folder)>;

// The echo file of the run session: the switch that turns tracing on, and
// the one text file that an import run traces into. Lines are written in
// UTF-8 and end with CR LF.
class EchoFile {
public:
    EchoFile() = default;
    EchoFile(const EchoFile&) = delete;
    EchoFile& operator=(const EchoFile&) = delete;
    ~EchoFile() { CloseEchoFile(); }

    // EchoFileEnabled
    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool bFlag) { m_Enabled = bFlag; }

    // EchoFileNumber: the number of the open file; 0 before the first open.
    // Writes and CloseEchoFile address the file of this number.
    qint16 Number() const { return m_Number; }
    void SetNumber(qint16 nFileNo) { m_Number = nFileNo; }

    // Asks for a new echo file when echoing is on and opens it, emptied.
    // True when the import may go on (also when echo is off or no name was
    // given); false when the user cancelled or the file could not be
    // opened, in which case any earlier echo file is closed.
    // simulatorsKey is the "Simulators" key that holds "EchoFilePath"; a
    // file that cannot be opened is reported as an error.
    bool OpenEchoFile(SettingsKey& simulatorsKey, const EchoFileChooser& choose,
                      Reporter& reporter);
    // Closing a number that is not open does nothing.
    void CloseEchoFile();

    // True when the file numbered Number() is open.
    bool IsOpen() const;
    QString Path() const { return m_File ? m_File->fileName() : QString(); }

    // Writes text and CR LF to the open file; raises Failure when the file
    // numbered Number() is not open. A file that stops taking lines (a full
    // disk) never stops the run: the first failed write is kept as
    // Problem() and every later line is left out.
    void WriteLine(const QString& text);
    // Why the open (or last) echo file is incomplete; empty while it is whole.
    const QString& Problem() const { return m_Problem; }

    // The folder the dialog starts in when "EchoFilePath" is empty: TEMP,
    // else TMPDIR, else /tmp.
    static QString TempFolder();

private:
    bool OpenForOutput(const QString& path, Reporter& reporter);

    bool m_Enabled = false;
    qint16 m_Number = 0;
    qint16 m_OpenNumber = 0;  // number the open file was given
    qint16 m_LastNumber = 0;  // last number handed out
    std::unique_ptr<QFile> m_File;
    QString m_Problem;
};
