/*
 * Turns the values of a simulator's settings key into file paths and loads the units and
 * properties files they name. Read resolves all four paths first, then loads those two; the config
 * and schema files are only named here, not opened.
 */
#include "ReaderSettings.h"

#include "external/SettingsKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace simreaders {

QString ReaderSettings::ShareFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/simimport"));
}

QString ReaderSettings::ResolveFile(const QString& value) {
    const QString trimmed = value.trimmed();
    // An empty result stands for an absent setting, and Read skips loading on it; joining it to
    // the share folder would name the folder itself.
    if (trimmed.isEmpty()) return QString();
    if (QFileInfo(trimmed).isAbsolute()) return QDir::cleanPath(trimmed);
    return QDir::cleanPath(ShareFolder() + QLatin1Char('/') + trimmed);
}

ReaderSettings ReaderSettings::Read(const SettingsOpener& openKey,
                                    const QString& simulatorKeyPath) {
    ReaderSettings settings;
    // Without an opener, a key path or a key, the default settings are returned and nothing is
    // thrown here.
    if (!openKey || simulatorKeyPath.isEmpty()) return settings;
    const std::unique_ptr<SettingsKey> key = openKey(simulatorKeyPath);
    if (!key) return settings;
    settings.m_UnitsFile = ResolveFile(key->GetValue(QStringLiteral("Units")));
    settings.m_PropertiesFile = ResolveFile(key->GetValue(QStringLiteral("Properties")));
    settings.m_ConfigFile = ResolveFile(key->GetValue(QStringLiteral("Config")));
    settings.m_SchemaFile = ResolveFile(key->GetValue(QStringLiteral("Schema")));
    if (!settings.m_UnitsFile.isEmpty()) settings.m_Units = UnitTable::Load(settings.m_UnitsFile);
    if (!settings.m_PropertiesFile.isEmpty())
        settings.m_Properties = PropertySelection::Load(settings.m_PropertiesFile);
    return settings;
}

}  // namespace simreaders
