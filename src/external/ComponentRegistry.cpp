/*
 * Offers the components of one folder's plugins by name. The constructor reads the metadata of
 * each library and keeps an entry for those that declare the expected interface and add at least
 * one new name. CreateComponent finds the entry, loads its library if needed and asks the plugin's
 * root object for the component. The list of entries does not change after construction.
 */
#include "external/ComponentRegistry.h"

#include "external/ComponentPlugin.h"
#include "external/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

struct ComponentRegistry::Plugin {
    QString file;
    QStringList components;
    // Loaded on first use and never unloaded: components and the failures
    // they raise run code of the library.
    std::unique_ptr<QPluginLoader> loader;
};

QString ComponentRegistry::DefaultPluginFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

ComponentRegistry::ComponentRegistry(QString pluginFolder) : m_Folder(std::move(pluginFolder)) {
    const QDir dir(m_Folder);
    // Sorting by file name makes the winner of a shared component name the same on each run.
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(entry);
        if (!QLibrary::isLibrary(path)) continue;
        auto loader = std::make_unique<QPluginLoader>(path);
        const QJsonObject meta = loader->metaData();
        // A library that is no Qt plugin has empty metadata, so it is dropped here too.
        if (meta.value(QLatin1String("IID")).toString() !=
            QLatin1String(SimImporterComponentPlugin_iid))
            continue;
        const QJsonArray names = meta.value(QLatin1String("MetaData"))
                                     .toObject()
                                     .value(QLatin1String("Components"))
                                     .toArray();
        auto plugin = std::make_unique<Plugin>();
        plugin->file = path;
        for (const auto& value : names) {
            const QString name = value.toString().trimmed();
            // The first plugin that names a component keeps it.
            if (!name.isEmpty() && !Find(name)) plugin->components.append(name);
        }
        if (plugin->components.isEmpty()) continue;
        plugin->loader = std::move(loader);
        m_Plugins.push_back(std::move(plugin));
    }
}

// Defaulted here because destroying the list needs the full definition of Plugin, which the header
// only declares.
ComponentRegistry::~ComponentRegistry() = default;

// The first call needs an existing QCoreApplication, since the default folder comes from the
// program's path.
ComponentRegistry& ComponentRegistry::Installed() {
    static ComponentRegistry registry;
    return registry;
}

QStringList ComponentRegistry::Components() const {
    QStringList all;
    for (const auto& plugin : m_Plugins) all += plugin->components;
    return all;
}

const ComponentRegistry::Plugin* ComponentRegistry::Find(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const auto& plugin : m_Plugins)
        if (plugin->components.contains(wanted, Qt::CaseInsensitive)) return plugin.get();
    return nullptr;
}

std::unique_ptr<QObject> ComponentRegistry::CreateComponent(const QString& name) const {
    const Plugin* plugin = Find(name);
    if (!plugin)
        throw Failure(QStringLiteral("No plugin in %1 provides the component")
                          .arg(QDir::toNativeSeparators(m_Folder)));
    // Loads the library on the first call and answers the same root object afterwards; the loader
    // keeps it, so it must not be deleted here.
    QObject* instance = plugin->loader->instance();
    if (!instance)
        throw Failure(QStringLiteral("The component plugin %1 cannot be loaded: %2; the component")
                          .arg(plugin->file, plugin->loader->errorString()));
    auto* factory = qobject_cast<ComponentPlugin*>(instance);
    if (!factory)
        throw Failure(
            QStringLiteral("%1 is not a component plugin; the component").arg(plugin->file));
    // The plugin receives the caller's letter case, not the spelling in its metadata.
    return factory->CreateComponent(name.trimmed());
}
