/*
 * Declares the Qt plugin class through which a host asks for a reader by server name; an unknown
 * name gets a null pointer.
 */
#pragma once

#include "external/ReaderPlugin.h"

#include <QObject>

// Makes Pellora results readers; serves "PELLORA.RESULTS" (pellora.json).
class PelloraPlugin : public QObject, public ReaderPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SimImporterReaderPlugin_iid FILE "pellora.json")
    Q_INTERFACES(ReaderPlugin)

public:
    std::unique_ptr<ResultsReader> CreateReader(const QString& serverName,
                                                SettingsOpener openKey) override;
};
