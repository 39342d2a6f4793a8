#pragma once

#include "external/ResultsReader.h"

#include <QtPlugin>

// A plugin that makes the results readers of one simulator. Its JSON
// metadata lists the server names it serves ("Servers": ["..."]) so the
// registry can choose a plugin before loading it.
class ReaderPlugin {
public:
    virtual ~ReaderPlugin() = default;
    virtual std::unique_ptr<ResultsReader> CreateReader(const QString& serverName,
                                                        SettingsOpener openKey) = 0;
};

#define SimImporterReaderPlugin_iid "com.tarnwell.SimulationImporter.ReaderPlugin/1.0"
Q_DECLARE_INTERFACE(ReaderPlugin, SimImporterReaderPlugin_iid)
