#pragma once

#include <QDir>
#include <QString>

// Where the tests find their fixtures, the examples and the build's plugin
// folder: the test environment when it is set, else the build's own paths.
inline QString PathFromEnv(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}
inline QString Fixture(const QString& name) {
    return QDir(PathFromEnv("SIMIMPORT_TEST_DATA", CORVANE_TEST_FIXTURES)).filePath(name);
}
inline QString SourcePath(const QString& relative) {
    return QDir(PathFromEnv("SIMIMPORT_SOURCE_DIR", CORVANE_SOURCE_DIR)).filePath(relative);
}
inline QString Example(const QString& name) {
    return SourcePath("examples/plant/" + name);
}
inline QString PluginFolder() {
    return QString::fromUtf8(CORVANE_PLUGIN_DIR);
}
inline QString ShareFolder() {
    return QString::fromUtf8(CORVANE_SHARE_DIR);
}
