/*
 * Answers a new BrantelReader when the trimmed server name equals kServerName in any letter case,
 * and null otherwise.
 */
#include "BrantelPlugin.h"

#include "BrantelReader.h"

std::unique_ptr<ResultsReader> BrantelPlugin::CreateReader(const QString& serverName,
                                                           SettingsOpener openKey) {
    if (serverName.trimmed().toUpper() != QLatin1String(BrantelReader::kServerName)) return nullptr;
    return std::make_unique<BrantelReader>(std::move(openKey));
}
