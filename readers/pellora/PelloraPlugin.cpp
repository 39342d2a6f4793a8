/*
 * Answers a request for a server name, compared without regard to case, with a new reader that
 * takes over the settings opener.
 */
#include "PelloraPlugin.h"

#include "PelloraReader.h"

std::unique_ptr<ResultsReader> PelloraPlugin::CreateReader(const QString& serverName,
                                                           SettingsOpener openKey) {
    if (serverName.compare(QLatin1String(PelloraReader::kServerName), Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_unique<PelloraReader>(std::move(openKey));
}
