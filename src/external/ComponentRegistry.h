#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The component plugins installed in the program's plugin folder. The
// folder is scanned once; each plugin's metadata ("Components": [...]) is
// read without loading it, and a plugin is loaded only when one of its
// components is asked for. Components are created by name only (compared
// without regard to case), never from a path given by settings or files.
class ComponentRegistry {
public:
    // <program folder>/plugins
    static QString DefaultPluginFolder();

    explicit ComponentRegistry(QString pluginFolder = DefaultPluginFolder());
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The component names offered, in plugin file order.
    QStringList Components() const;

    // A new component of that name; nullptr when its plugin gives none.
    // Raises Failure when no plugin offers the name ("No plugin in <folder>
    // provides the component": the caller names it) or its plugin cannot be
    // loaded.
    std::unique_ptr<QObject> CreateComponent(const QString& name) const;

    // The registry of the program's own plugin folder, scanned on first use.
    static ComponentRegistry& Installed();

private:
    struct Plugin;
    const Plugin* Find(const QString& name) const;

    QString m_Folder;
    std::vector<std::unique_ptr<Plugin>> m_Plugins;
};
