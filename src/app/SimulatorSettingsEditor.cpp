/*
 * Loads, shows and stores simulator settings for a dialog. LoadSettings opens the key and fills
 * one list per layer; the other methods look simulators up in these lists until Close empties
 * them. The keys carry their scope as state, so each method that reads or writes values sets it
 * first. Only LoadSettings reports a failure; saving goes on silently.
 */
#include "app/SimulatorSettingsEditor.h"

#include "app/Reporter.h"
#include "app/SimulatorRegistry.h"

namespace {

const QString kErrorTitle = QStringLiteral("Error");

void AddSubKeys(SettingsKey& key, SimulatorSettingsEditor::KeyList& list) {
    for (auto& sub : key.SubKeys()) {
        // The name is read before the move, since sub is empty afterwards.
        const QString name = sub->KeyName();
        list.Add(std::shared_ptr<SettingsKey>(std::move(sub)), name);
    }
}

// A stored switch read as a number; nullopt when absent or not a number.
std::optional<int> ReadNumber(SettingsKey& key, const QString& name) {
    // The fraction is cut off, so "1.9" gives 1. The word "True" is no number here, unlike in
    // SettingToBool, and leaves the caller's switch unchanged.
    const auto value = key.Values().Item(name);
    if (!value) return std::nullopt;
    bool ok = false;
    const double number = value->Value.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

SimulatorSettingsEditor::SimulatorSettingsEditor(KeyOpener open)
    : m_Open(open ? std::move(open) : KeyOpener(&OpenSimulatorsKey)) {}

bool SimulatorSettingsEditor::LoadSettings(Reporter& reporter, int& echo, int& report) {
    try {
        // When opening fails, the former key and lists stay in place, because they are replaced
        // only after m_Open returns.
        m_Key = m_Open();
        m_MachineSimulators.Clear();
        m_UserSimulators.Clear();
        m_Key->SetScope(2);
        AddSubKeys(*m_Key, m_MachineSimulators);
        // The user's layer comes second because the switches below are read with the scope left
        // here.
        m_Key->SetScope(1);
        AddSubKeys(*m_Key, m_UserSimulators);
        // Each switch has its own try, so a failure on one keeps the caller's value and still lets
        // the other be read.
        try {
            if (const auto n = ReadNumber(*m_Key, QStringLiteral("EchoToFile"))) echo = *n;
        } catch (const std::exception&) {
        }
        try {
            if (const auto n = ReadNumber(*m_Key, QStringLiteral("ShowReportDialog"))) report = *n;
        } catch (const std::exception&) {
        }
        // Only the machine layer decides: simulators that exist in the user's layer alone still
        // end in the error and false.
        if (m_MachineSimulators.IsEmpty()) {
            reporter.Error(QStringLiteral("No keys listed in HKLM\\") + m_Key->KeyPath(),
                           kErrorTitle);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        reporter.Error(QStringLiteral("Unable to retrieve settings for key - Simulators"),
                       kErrorTitle);
        return false;
    }
}

QStringList SimulatorSettingsEditor::MachineSimulators() const {
    QStringList names;
    m_MachineSimulators.ForEachKeyed(
        [&](const QString& name, const std::shared_ptr<SettingsKey>&) { names << name; });
    return names;
}

bool SimulatorSettingsEditor::UserHasSimulator(const QString& name) const {
    return m_UserSimulators.Contains(name);
}

std::vector<SettingsValue> SimulatorSettingsEditor::SimulatorValues(const QString& name) {
    try {
        std::shared_ptr<SettingsKey>* key = m_UserSimulators.Find(name);
        if (!key) key = m_MachineSimulators.Find(name);
        if (!key) return {};
        // The user's key reads through both layers, so a value the user
        // never changed shows the machine's text.
        (*key)->SetScope(1);
        return (*key)->Values().All();
    } catch (const std::exception&) {
        return {};
    }
}

void SimulatorSettingsEditor::SaveSimulator(const QString& name,
                                            const std::vector<SettingsGridRow>& rows) {
    if (name.isEmpty()) return;
    try {
        if (m_Key) m_Key->SetScope(1);
        if (std::shared_ptr<SettingsKey>* user = m_UserSimulators.Find(name)) {
            SaveGrid(**user, rows, true, true);
        } else if (std::shared_ptr<SettingsKey>* machine = m_MachineSimulators.Find(name)) {
            SaveGrid(**machine, rows, false, false);
        }
    } catch (const std::exception&) {
    }
}

void SimulatorSettingsEditor::SaveGrid(SettingsKey& key, const std::vector<SettingsGridRow>& rows,
                                       bool compare, bool userHoldsKey) {
    try {
        key.SetScope(1);
        // Taken once before the first write, so each row is compared with the values as they were
        // on entry.
        const SettingsValues stored = key.Values();
        for (const SettingsGridRow& row : rows) {
            try {
                const QString name = row.name.trimmed();
                const QString text = row.value.trimmed();
                const auto value = stored.Item(name);
                if (!value) continue;
                const bool changed = text != value->Value;
                // Both calls from SaveSimulator, (true, true) and (false, false), skip unchanged
                // texts. Only compare off with userHoldsKey on writes a row whose text equals the
                // stored one.
                if ((compare || !userHoldsKey) && !changed) continue;
                // Writes under the stored name, not under the spelling in the grid.
                key.SetValue(value->ValueName, text);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

void SimulatorSettingsEditor::SaveSwitches(int echo, int report) {
    if (!m_Key) return;
    try {
        // If the scope cannot be set, nothing is written, because the switches could otherwise
        // land in another layer.
        m_Key->SetScope(1);
    } catch (const std::exception&) {
        return;
    }
    try {
        m_Key->SetValue(QStringLiteral("ShowReportDialog"), QString::number(report));
    } catch (const std::exception&) {
    }
    try {
        m_Key->SetValue(QStringLiteral("EchoToFile"), QString::number(echo));
    } catch (const std::exception&) {
    }
}

// Afterwards SaveSwitches and SaveSimulator do nothing and SimulatorValues gives an empty list,
// until LoadSettings runs again.
void SimulatorSettingsEditor::Close() {
    m_Key.reset();
    m_MachineSimulators.Clear();
    m_UserSimulators.Clear();
}
