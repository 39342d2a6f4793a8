#pragma once

#include "brantel/BrantelReader.h"

#include "support/MemorySettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <memory>

// Paths and settings the Brantel tests share.
namespace brantel_test {

// The environment's folder, or the one compiled in when it is not set.
inline QString FolderFromEnv(const char* name, const char* fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

inline QString Fixture(const QString& name) {
    return QDir(FolderFromEnv("SIMIMPORT_TEST_DATA", BRANTEL_TEST_FIXTURES)).filePath(name);
}

inline QString SourceFile(const QString& relative) {
    return QDir(FolderFromEnv("SIMIMPORT_SOURCE_DIR", BRANTEL_SOURCE_DIR)).filePath(relative);
}

inline QString BinaryFolder(const QString& relative) {
    return QDir(FolderFromEnv("SIMIMPORT_BINARY_DIR", BRANTEL_BINARY_DIR)).filePath(relative);
}

inline QString DemoFile() {
    return SourceFile(QStringLiteral("examples/plant/demo.bxml"));
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr const char* kKeyPath = "Simulators\\Brantel";

// A settings store whose Brantel key names the installed data files.
struct Settings {
    std::shared_ptr<MemorySettings> store = std::make_shared<MemorySettings>();

    void UseInstalledData() {
        Set("Units", "readers/brantel/units.txt");
        Set("Properties", "readers/brantel/properties.txt");
        Set("Config", "readers/brantel/models.txt");
        Set("Schema", "readers/brantel/schema.xml");
    }
    void Set(const char* name, const QString& value) {
        store->Set(2, QString::fromLatin1(kKeyPath), QString::fromLatin1(name), value);
    }
    SettingsOpener Opener() const {
        return [s = store](const QString& keyPath) { return s->Top()->OpenSubKey(keyPath); };
    }
};

// The failure's description, or empty when the call did not fail.
template <typename Call>
QString FailureOf(Call&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace brantel_test
