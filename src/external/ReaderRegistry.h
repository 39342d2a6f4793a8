#pragma once

#include "external/ResultsReader.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The results reader plugins installed in the program's plugin folder. The
// folder is scanned once; each plugin's metadata ("Servers": [...]) is read
// without loading it, and a plugin is loaded only when one of its servers
// is asked for. Readers are created by server name only, never from a path
// given by settings or files.
class ReaderRegistry {
public:
    // <program folder>/plugins
    static QString DefaultPluginFolder();

    explicit ReaderRegistry(QString pluginFolder = DefaultPluginFolder());
    ~ReaderRegistry();
    ReaderRegistry(const ReaderRegistry&) = delete;
    ReaderRegistry& operator=(const ReaderRegistry&) = delete;

    // The server names served, upper case, in plugin file order.
    QStringList Servers() const;
    // The plugin file serving a server; empty when none does.
    QString PluginFileOf(const QString& serverName) const;

    // A new reader for the server (compared in upper case). Raises Failure
    // naming the server when no plugin serves it, or when its plugin cannot
    // be loaded or makes no reader.
    std::unique_ptr<ResultsReader> CreateReader(const QString& serverName,
                                                SettingsOpener openKey) const;

    // The registry of the program's own plugin folder, scanned on first use.
    static ReaderRegistry& Installed();

private:
    struct Plugin;
    const Plugin* Find(const QString& serverName) const;

    QString m_Folder;
    std::vector<std::unique_ptr<Plugin>> m_Plugins;
};
