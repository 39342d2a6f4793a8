#pragma once

#include "external/ReaderPlugin.h"

#include <QObject>

// Makes Corvane results readers for the server "CORVANE.RESULTS". The
// graphics reader library is taken from the folder this plugin was loaded
// from.
class CorvanePlugin : public QObject, public ReaderPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SimImporterReaderPlugin_iid FILE "CorvanePlugin.json")
    Q_INTERFACES(ReaderPlugin)

public:
    std::unique_ptr<ResultsReader> CreateReader(const QString& serverName,
                                                SettingsOpener openKey) override;
    static QString OwnFolder();
};
