#pragma once

#include "settings/IniLayer.h"

#include <QString>
#include <QStringList>

#include <memory>

class SettingsKey;

namespace quillon {

// The suite's two-layer settings store: the machine layer installed with the
// program and the current user's layer. A broken layer serves nothing and is
// never written over; the other layer still serves.
class SettingsStore {
public:
    SettingsStore(QString userFile, QString machineFile);

    // Files from QUILLON_USER_SETTINGS / QUILLON_MACHINE_SETTINGS, else the
    // user's configuration folder and the program's share folder.
    static std::shared_ptr<SettingsStore> FromEnvironment();

    IniLayer& User() { return m_User; }
    IniLayer& Machine() { return m_Machine; }
    // One line per layer that could not be read, naming its file.
    QStringList Problems() const;

private:
    IniLayer m_User;
    IniLayer m_Machine;
};

// The store this process uses (created from the environment on first use).
std::shared_ptr<SettingsStore> DefaultSettingsStore();
// Drops the process store so the next use reads the files again.
void ResetDefaultSettingsStore();

// A key standing for the top of a store.
std::unique_ptr<SettingsKey> OpenSettingsTop(std::shared_ptr<SettingsStore> store);

// The suite's settings root path.
QString SettingsRootPath();

}  // namespace quillon
