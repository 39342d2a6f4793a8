#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <memory>

// A plugin that makes outside components by their registered names (the
// suite's training and support component, for one). Its JSON metadata
// lists the names it makes ("Components": ["..."]) so the registry can
// choose a plugin before loading it.
class ComponentPlugin {
public:
    virtual ~ComponentPlugin() = default;
    // A new component of that name, or nullptr when the plugin has none to give.
    virtual std::unique_ptr<QObject> CreateComponent(const QString& name) = 0;
};

#define SimImporterComponentPlugin_iid "com.tarnwell.SimulationImporter.ComponentPlugin/1.0"
Q_DECLARE_INTERFACE(ComponentPlugin, SimImporterComponentPlugin_iid)
