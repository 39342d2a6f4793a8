/*
 * Turns a server name into a new ResultsReader by way of the plugin libraries in one folder. The
 * constructor fills a table of file, server names and loader from the libraries' metadata alone;
 * Find is the shared lookup over that table, and CreateReader is the step that loads a library.
 * The table is not changed after construction, so a plugin copied into the folder later is unknown
 * to an existing registry.
 */
#include "external/ReaderRegistry.h"

#include "external/ReaderPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

// An entry is kept only with at least one server, and its names are trimmed and upper case, the
// form Find compares against.
struct ReaderRegistry::Plugin {
    QString file;
    QStringList servers;
    // Loaded on first use and never unloaded: readers and the failures
    // they raise run code of the library.
    std::unique_ptr<QPluginLoader> loader;
};

QString ReaderRegistry::DefaultPluginFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

ReaderRegistry::ReaderRegistry(QString pluginFolder) : m_Folder(std::move(pluginFolder)) {
    const QDir dir(m_Folder);
    // Sorting by name makes the outcome repeatable when two plugins list the same server: the file
    // that sorts first gets it.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        if (!QLibrary::isLibrary(path)) continue;
        auto loader = std::make_unique<QPluginLoader>(path);
        const QJsonObject meta = loader->metaData();
        // Metadata that is absent or belongs to another interface gives a different or empty IID,
        // so unrelated libraries are passed over.
        if (meta.value(QLatin1String("IID")).toString() !=
            QLatin1String(SimImporterReaderPlugin_iid))
            continue;
        const QJsonArray servers = meta.value(QLatin1String("MetaData"))
                                       .toObject()
                                       .value(QLatin1String("Servers"))
                                       .toArray();
        auto plugin = std::make_unique<Plugin>();
        plugin->file = path;
        for (const auto& server : servers) {
            const QString upper = server.toString().trimmed().toUpper();
            // The first plugin that names a server keeps it.
            if (!upper.isEmpty() && !Find(upper)) plugin->servers.append(upper);
        }
        if (plugin->servers.isEmpty()) continue;
        plugin->loader = std::move(loader);
        m_Plugins.push_back(std::move(plugin));
    }
}

// Defined here because destroying the unique_ptr elements needs the complete Plugin type, which
// the header only declares.
ReaderRegistry::~ReaderRegistry() = default;

ReaderRegistry& ReaderRegistry::Installed() {
    static ReaderRegistry registry;
    return registry;
}

QStringList ReaderRegistry::Servers() const {
    QStringList all;
    for (const auto& plugin : m_Plugins) all += plugin->servers;
    return all;
}

// The registry keeps ownership of the result; null means no plugin lists the server.
const ReaderRegistry::Plugin* ReaderRegistry::Find(const QString& serverName) const {
    const QString upper = serverName.trimmed().toUpper();
    for (const auto& plugin : m_Plugins)
        if (plugin->servers.contains(upper)) return plugin.get();
    return nullptr;
}

QString ReaderRegistry::PluginFileOf(const QString& serverName) const {
    const Plugin* plugin = Find(serverName);
    return plugin ? plugin->file : QString();
}

std::unique_ptr<ResultsReader> ReaderRegistry::CreateReader(const QString& serverName,
                                                            SettingsOpener openKey) const {
    const QString upper = serverName.trimmed().toUpper();
    const Plugin* plugin = Find(upper);
    if (!plugin)
        throw Failure(QStringLiteral("No results reader is installed for the server %1 in %2")
                          .arg(upper, QDir::toNativeSeparators(m_Folder)));
    // The first call loads the library; later calls answer the same root object, so one factory
    // serves all readers of that plugin.
    QObject* instance = plugin->loader->instance();
    if (!instance)
        throw Failure(QStringLiteral("The results reader %1 for the server %2 cannot be loaded: %3")
                          .arg(plugin->file, upper, plugin->loader->errorString()));
    auto* factory = qobject_cast<ReaderPlugin*>(instance);
    if (!factory)
        throw Failure(QStringLiteral("%1 is not a results reader plugin (server %2)")
                          .arg(plugin->file, upper));
    std::unique_ptr<ResultsReader> reader = factory->CreateReader(upper, std::move(openKey));
    if (!reader)
        throw Failure(QStringLiteral("The results reader %1 makes no reader for the server %2")
                          .arg(plugin->file, upper));
    return reader;
}
