/*
 * Loads a user file and a machine file into one settings store and shares a single instance across
 * the process. Both layers are read while the store is constructed, so a file that failed to load
 * is found afterwards through the collected problems. A key for the top of a store is one with an
 * empty path that shares ownership of it.
 */
#include "settings/SettingsStore.h"

#include "settings/QuillonSettingsKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace quillon {

SettingsStore::SettingsStore(QString userFile, QString machineFile)
    : m_User(std::move(userFile)), m_Machine(std::move(machineFile)) {
    m_User.Load();
    m_Machine.Load();
}

std::shared_ptr<SettingsStore> SettingsStore::FromEnvironment() {
    QString user = qEnvironmentVariable("QUILLON_USER_SETTINGS");
    // A variable that is set but empty counts as unset and takes the default location.
    if (user.isEmpty())
        user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Tarnwell/quillon.ini");
    QString machine = qEnvironmentVariable("QUILLON_MACHINE_SETTINGS");
    if (machine.isEmpty())
        machine = QDir(QCoreApplication::applicationDirPath())
                      .filePath(QStringLiteral("../share/simimport/machine.ini"));
    return std::make_shared<SettingsStore>(QDir::cleanPath(user), QDir::cleanPath(machine));
}

QStringList SettingsStore::Problems() const {
    QStringList out;
    if (m_User.Problem()) out << *m_User.Problem();
    if (m_Machine.Problem()) out << *m_Machine.Problem();
    return out;
}

namespace {
std::shared_ptr<SettingsStore>& ProcessStore() {
    static std::shared_ptr<SettingsStore> store;
    return store;
}
}  // namespace

std::shared_ptr<SettingsStore> DefaultSettingsStore() {
    if (!ProcessStore()) ProcessStore() = SettingsStore::FromEnvironment();
    return ProcessStore();
}

void ResetDefaultSettingsStore() {
    // Only this reference goes: keys that still share the old store keep it alive with the values
    // it loaded.
    ProcessStore().reset();
}

std::unique_ptr<SettingsKey> OpenSettingsTop(std::shared_ptr<SettingsStore> store) {
    return std::make_unique<QuillonSettingsKey>(std::move(store), QString());
}

QString SettingsRootPath() {
    return QStringLiteral("Software\\Tarnwell");
}

}  // namespace quillon
