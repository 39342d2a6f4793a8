#pragma once

#include "external/ReaderPlugin.h"

#include <QObject>

// Makes DWSIM readers for the server names listed in DwsimPlugin.json.
class DwsimPlugin : public QObject, public ReaderPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SimImporterReaderPlugin_iid FILE "DwsimPlugin.json")
    Q_INTERFACES(ReaderPlugin)

public:
    std::unique_ptr<ResultsReader> CreateReader(const QString& serverName,
                                                SettingsOpener openKey) override;
};
