#pragma once

#include "external/SettingsKey.h"
#include "model/KeyedCollection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Reporter;

// One line of the simulator settings grid: a value's name and its text.
struct SettingsGridRow {
    QString name;
    QString value;
};

// What the simulator settings dialog edits, without the dialog: the
// simulators of the machine layer, the values of one of them (the user's
// over the machine's) and the echo and report switches. Edits are stored
// in the user's layer; the machine layer is read only.
class SimulatorSettingsEditor {
public:
    using KeyOpener = std::function<std::unique_ptr<SettingsKey>()>;
    using KeyList = KeyedCollection<std::shared_ptr<SettingsKey>>;

    // open gives the "Simulators" key (OpenSimulatorsKey by default).
    explicit SimulatorSettingsEditor(KeyOpener open = {});

    // Opens the key and lists both layers' simulators; echo and report take
    // the user's stored switches when they are numbers. False, after the
    // reporter has said why, when there is nothing to edit.
    bool LoadSettings(Reporter& reporter, int& echo, int& report);

    // The machine layer's simulators, in the store's order.
    QStringList MachineSimulators() const;
    bool UserHasSimulator(const QString& name) const;
    // The values the grid lists for a simulator: the user's key when the
    // user layer has the simulator, else the machine's; [] when neither has it.
    std::vector<SettingsValue> SimulatorValues(const QString& name);

    // Stores a simulator's grid: compared with the stored values when the
    // user layer has the simulator, else written whole (see SaveGrid).
    // Failures are ignored.
    void SaveSimulator(const QString& name, const std::vector<SettingsGridRow>& rows);
    // Writes the rows into the key's values with scope 1 (a row naming no
    // value of the key is skipped; names and texts are trimmed). With compare
    // on, only a text that differs from the stored value is written. With
    // compare off every row is written, except into a key the user layer does
    // not hold: there an unchanged value would only copy the machine's value
    // into the user's layer and hide later changes of the machine's, so it is
    // left alone. Failures are ignored.
    static void SaveGrid(SettingsKey& key, const std::vector<SettingsGridRow>& rows, bool compare,
                         bool userHoldsKey);

    // Stores "ShowReportDialog" and "EchoToFile" as decimal text in the
    // user's layer; failures are ignored.
    void SaveSwitches(int echo, int report);

    // Drops the key and both simulator lists.
    void Close();

    SettingsKey* Key() const { return m_Key.get(); }

private:
    KeyOpener m_Open;
    std::unique_ptr<SettingsKey> m_Key;
    KeyList m_MachineSimulators;
    KeyList m_UserSimulators;
};
