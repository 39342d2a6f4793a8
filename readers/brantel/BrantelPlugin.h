#pragma once

#include "external/ReaderPlugin.h"

#include <QObject>

// Makes Brantel readers for the server names listed in BrantelPlugin.json.
class BrantelPlugin : public QObject, public ReaderPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SimImporterReaderPlugin_iid FILE "BrantelPlugin.json")
    Q_INTERFACES(ReaderPlugin)

public:
    std::unique_ptr<ResultsReader> CreateReader(const QString& serverName,
                                                SettingsOpener openKey) override;
};
