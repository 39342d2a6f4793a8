/*
 * Makes a reader if the server name, trimmed and in upper case, equals kServerName, and otherwise
 * returns null.
 */
#include "DwsimPlugin.h"

#include "DwsimReader.h"

std::unique_ptr<ResultsReader> DwsimPlugin::CreateReader(const QString& serverName,
                                                         SettingsOpener openKey) {
    if (serverName.trimmed().toUpper() != QLatin1String(DwsimReader::kServerName)) return nullptr;
    return std::make_unique<DwsimReader>(std::move(openKey));
}
