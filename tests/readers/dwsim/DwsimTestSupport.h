/*
 * Gives the DWSIM tests their file paths, an in-memory settings store and short ways to open a
 * reader, find a result or catch a failure. Settings fills the store, its Opener hands the store
 * to a DwsimReader, and OpenReader does both and opens the file. The key path used to fill the
 * store must be the one passed to OpenResults.
 */
#pragma once

#include "dwsim/DwsimReader.h"

#include "support/MemorySettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <memory>

// Paths, settings and small helpers the DWSIM tests share.
namespace dwsim_test {

// A variable that is set but empty counts as not set.
inline QString FolderFromEnv(const char* name, const char* fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

inline QString Fixture(const QString& name) {
    return QDir(FolderFromEnv("SIMIMPORT_TEST_DATA", DWSIM_TEST_FIXTURES)).filePath(name);
}

inline QString BinaryFolder(const QString& relative) {
    return QDir(FolderFromEnv("SIMIMPORT_BINARY_DIR", DWSIM_BINARY_DIR)).filePath(relative);
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write also counts as a failure.
inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

constexpr const char* kKeyPath = "Simulators\\DWSIM";

// A settings store whose DWSIM key names the installed data files.
struct Settings {
    std::shared_ptr<MemorySettings> store = std::make_shared<MemorySettings>();

    Settings& UseInstalledData() {
        Set("Units", "readers/dwsim/units.txt");
        Set("Properties", "readers/dwsim/properties.txt");
        Set("Config", "readers/dwsim/models.txt");
        return *this;
    }
    void Set(const char* name, const QString& value) {
        store->Set(2, QString::fromLatin1(kKeyPath), QString::fromLatin1(name), value);
    }
    SettingsOpener Opener() const {
        // Captures a copy of the shared pointer, not this object, so a reader can go on using the
        // store after its Settings is gone, as happens when OpenReader returns.
        return [s = store](const QString& keyPath) { return s->Top()->OpenSubKey(keyPath); };
    }
};

// A reader on the installed data files (workspace names and units), or on
// none (DWSIM's own names, SI).
inline std::unique_ptr<DwsimReader> OpenReader(const QString& path, bool installedData) {
    Settings settings;
    if (installedData) settings.UseInstalledData();
    auto reader = std::make_unique<DwsimReader>(settings.Opener());
    // Null means that the file was not opened; a Failure thrown on bad content passes on to the
    // caller.
    if (!reader->OpenResults(path, QString::fromLatin1(kKeyPath))) return nullptr;
    return reader;
}

// The first match wins. Without a component only results that carry no component id match, so a
// compound's flow must be asked for with its compound.
inline std::optional<QString> ResultOf(const SimObjectResults& object, const QString& name,
                                       const QString& component = QString()) {
    for (const SimResult& result : object.Results)
        if (result.Name == name && result.ComponentID == component) return result.Value;
    return std::nullopt;
}

// Returns a null string when the call succeeds. Exceptions of other types are not caught and fail
// the test by themselves.
template <typename Call>
QString FailureOf(Call&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace dwsim_test
