/*
 * Keeps one trace file open at a time and ties it to a number. OpenEchoFile asks for a name,
 * remembers its folder and has OpenForOutput empty the file and number it; WriteLine then appends
 * to it until CloseEchoFile. Writing and closing work only while m_Number equals m_OpenNumber, so
 * after SetNumber with another number the file counts as not open.
 */
#include "app/EchoFile.h"

#include "app/Reporter.h"
#include "app/SimulatorRegistry.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"

namespace {

const QString kEchoFilePath = QStringLiteral("EchoFilePath");

}  // namespace

QString EchoFile::TempFolder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) return value;
    }
    return QStringLiteral("/tmp");
}

bool EchoFile::IsOpen() const {
    return m_File && m_File->isOpen() && m_Number != 0 && m_Number == m_OpenNumber;
}

void EchoFile::CloseEchoFile() {
    if (!IsOpen()) return;
    m_File->close();
    m_File.reset();
    m_OpenNumber = 0;
}

bool EchoFile::OpenEchoFile(SettingsKey& simulatorsKey, const EchoFileChooser& choose,
                            Reporter& reporter) {
    if (!m_Enabled) {
        CloseEchoFile();
        return true;
    }
    try {
        QString folder = simulatorsKey.GetValue(kEchoFilePath);
        if (folder.isEmpty()) folder = TempFolder();

        // An unset chooser counts as a cancelled dialog.
        const auto chosen = choose ? choose(folder) : std::nullopt;
        if (!chosen) {
            CloseEchoFile();
            return false;
        }
        const QString path = *chosen;
        // An empty name leaves any earlier echo file open.
        if (path.isEmpty()) return true;

        // Stored before the open, so the folder is remembered even if the file cannot be opened.
        simulatorsKey.SetValue(kEchoFilePath, FolderOf(path));
        return OpenForOutput(path, reporter);
    } catch (const Failure&) {
        CloseEchoFile();
        return false;
    }
}

bool EchoFile::OpenForOutput(const QString& path, Reporter& reporter) {
    CloseEchoFile();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Unlike a cancelled dialog, the user could not tell why the import did not start.
        reporter.Error(
            QStringLiteral("Cannot open the echo file %1: %2").arg(path, file->errorString()),
            QStringLiteral("Error"));
        return false;
    }
    m_File = std::move(file);
    // Cleared only here, so the last file's problem stays readable after it is closed.
    m_Problem.clear();
    // Numbers run from 1 to 32767 and start again at 1, as 0 stands for no file.
    m_LastNumber = static_cast<qint16>(m_LastNumber == 32767 ? 1 : m_LastNumber + 1);
    m_OpenNumber = m_LastNumber;
    m_Number = m_LastNumber;
    return true;
}

void EchoFile::WriteLine(const QString& text) {
    if (!IsOpen()) throw Failure(QStringLiteral("Echo file number %1 is not open").arg(m_Number));
    if (!m_Problem.isEmpty()) return;
    const QByteArray bytes = text.toUtf8() + "\r\n";
    // Flushed line by line: the trace matters most when the run goes wrong.
    if (m_File->write(bytes) != bytes.size() || !m_File->flush()) m_Problem = m_File->errorString();
}
