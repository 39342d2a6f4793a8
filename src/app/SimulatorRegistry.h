#pragma once

#include "model/KeyedCollection.h"

#include <QString>
#include <QStringList>

#include <memory>

class SettingsKey;

// Simulator names in list order, keyed by name without regard to case.
using SimulatorNameList = KeyedCollection<QString>;

// The "Simulators" key under the suite's settings root; failures reach the caller.
std::unique_ptr<SettingsKey> OpenSimulatorsKey();

struct SimulatorFlags {
    bool EchoFileEnabled = false;
    bool ShowReportDialog = false;
};

// Lists the user's simulators, then the machine's ones the user does not
// name; reads the echo and report flags from the user layer into flags
// (values that are missing or do not convert leave them as they were).
// Raises "No simulators listed in HK\<path>" when both layers are empty.
SimulatorNameList LoadSimulators(SettingsKey& key, SimulatorFlags& flags);

QString BuildFileFilter(SettingsKey& key, const SimulatorNameList& simulators);
QString FindSimulator(const QString& fileName, const SimulatorNameList& simulators,
                      SettingsKey& key);
QString GetServerName(const QString& simulator, SettingsKey& key);
// The diagram option is offered (and ticked) for a file of a simulator
// that gives a diagram: "Brantel", "Corvane" and "DWSIM"; never when finding the
// simulator fails.
bool OffersDiagram(const QString& fileName, const SimulatorNameList& simulators, SettingsKey& key);

QStringList SplitList(const QString& text, const QString& separator = QStringLiteral(";"));
QString FolderOf(const QString& path);

// The transfer options: "EquipmentFlags", 30 when absent or 0.
int ReadEquipmentFlags(SettingsKey& key);

// A settings text as the program's Boolean: a number other than 0 or the
// words True/False; nullopt when it does not convert.
std::optional<bool> SettingToBool(const QString& text);
