/*
 * Reads the simulator settings and derives from them the simulator list, the file filter and the
 * simulator that fits a file. The key from OpenSimulatorsKey goes to LoadSimulators first, and the
 * resulting list then drives BuildFileFilter, FindSimulator and OffersDiagram. The scope is state
 * of the shared key: LoadSimulators switches it between layers, while the later lookups use
 * whatever scope the key has at that time.
 */
#include "app/SimulatorRegistry.h"

#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"
#include "external/SuiteServices.h"

#include <QDir>

std::unique_ptr<SettingsKey> OpenSimulatorsKey() {
    auto top = External().CreateSettingsKey();
    auto services = External().CreateSuiteServices();
    const QString root = services->GetSettingsRoot();
    return top->OpenSubKey(root)->OpenSubKey(QStringLiteral("Simulators"));
}

// "true", "-1" and "0.5" give true and "0" gives false; an empty text or "yes" gives nullopt,
// which lets ReadFlag keep the flag's former value.
std::optional<bool> SettingToBool(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok) return std::nullopt;
    return number != 0.0;
}

namespace {

// The inner catch skips one unreadable sub key and goes on. The outer one ends the listing but
// keeps the names already added, so a layer that cannot be read counts as a short or empty one.
void AddSubKeyNames(SettingsKey& key, SimulatorNameList& list) {
    try {
        for (const auto& sub : key.SubKeys()) {
            try {
                const QString name = sub->KeyName();
                list.Add(name, name);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

void ReadFlag(SettingsKey& key, const QString& name, bool& flag) {
    try {
        const auto value = key.Values().Item(name);
        if (!value) return;
        if (const auto converted = SettingToBool(value->Value)) flag = *converted;
    } catch (const std::exception&) {
    }
}

QString SubKeyValue(SettingsKey& key, const QString& simulator, const QString& name) {
    return key.OpenSubKey(simulator)->GetValue(name);
}

}  // namespace

SimulatorNameList LoadSimulators(SettingsKey& key, SimulatorFlags& flags) {
    SimulatorNameList list;
    try {
        key.SetScope(1);
    } catch (const std::exception&) {
    }
    // Scope 1 is the user's layer and 2 the machine's. The flags must be read before the switch to
    // 2, or they would no longer come from the user's layer.
    AddSubKeyNames(key, list);
    ReadFlag(key, QStringLiteral("EchoToFile"), flags.EchoFileEnabled);
    ReadFlag(key, QStringLiteral("ShowReportDialog"), flags.ShowReportDialog);
    try {
        key.SetScope(2);
        AddSubKeyNames(key, list);
    } catch (const std::exception&) {
    }
    // Set back before the check for an empty list, so that the scope is also restored when the
    // exception follows.
    try {
        key.SetScope(0);
    } catch (const std::exception&) {
    }
    if (list.IsEmpty())
        throw Failure(QStringLiteral("No simulators listed in HK\\") + key.KeyPath());
    return list;
}

// Each entry is put in front of the earlier ones, so the last simulator comes first after "All
// files". With EXTENSION "abc,xyz" and FILE "Demo" the result is "All files (*.*)|*.*|Demo
// (*.xyz)|*.xyz|Demo (*.abc)|*.abc".
QString BuildFileFilter(SettingsKey& key, const SimulatorNameList& simulators) {
    QString result;
    simulators.ForEach([&](const QString& simulator) {
        const QString ext = SubKeyValue(key, simulator, QStringLiteral("EXTENSION"));
        const QString desc = SubKeyValue(key, simulator, QStringLiteral("FILE"));
        if (ext.isEmpty() || desc.isEmpty()) return;
        for (const QString& item : SplitList(ext, QStringLiteral(","))) {
            QString entry = desc + QStringLiteral(" (*.") + item + QStringLiteral(")|*.") + item;
            if (!result.isEmpty()) entry += QLatin1Char('|') + result;
            result = entry;
        }
    });
    const QString all = QStringLiteral("All files (*.*)|*.*");
    return result.isEmpty() ? all : all + QLatin1Char('|') + result;
}

QString FindSimulator(const QString& fileName, const SimulatorNameList& simulators,
                      SettingsKey& key) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "run.abc" is looked up as "ABC"; a name without a dot is compared whole.
    const QString target = (dot < 0 ? fileName : fileName.mid(dot + 1)).toUpper();
    QString found;
    simulators.ForEach([&](const QString& simulator) {
        // ForEach visits the remaining simulators too, so this guard makes the first match win.
        if (!found.isEmpty()) return;
        const QString ext = SubKeyValue(key, simulator, QStringLiteral("EXTENSION")).toUpper();
        if (SplitList(ext, QStringLiteral(",")).contains(target)) found = simulator;
    });
    return found;
}

QString GetServerName(const QString& simulator, SettingsKey& key) {
    return SubKeyValue(key, simulator, QStringLiteral("SERVER")).toUpper();
}

bool OffersDiagram(const QString& fileName, const SimulatorNameList& simulators, SettingsKey& key) {
    if (simulators.IsEmpty()) return false;
    try {
        const QString simulator = FindSimulator(fileName, simulators, key);
        return simulator == QLatin1String("Brantel") || simulator == QLatin1String("Corvane") ||
               simulator == QLatin1String("DWSIM");
    } catch (const std::exception&) {
        return false;
    }
}

// Only the first character of the separator counts. "a; b;" gives "a", "b" and an empty last item,
// and an empty text gives one empty item, so the result always has at least one element.
QStringList SplitList(const QString& text, const QString& separator) {
    const QChar sep = separator.isEmpty() ? QLatin1Char(';') : separator.front();
    QStringList items{QString()};
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype at = rest.indexOf(sep);
        if (at < 0) {
            items.back() = rest.trimmed();
            break;
        }
        items.back() = rest.left(at).trimmed();
        items.append(QString());
        rest = rest.mid(at + 1);
    }
    return items;
}

// Keeps the trailing separator, so a file name can be appended directly; a path without a native
// separator comes back whole.
QString FolderOf(const QString& path) {
    const qsizetype at = path.lastIndexOf(QDir::separator());
    return at < 0 ? path : path.left(at + 1);
}

int ReadEquipmentFlags(SettingsKey& key) {
    bool ok = false;
    // toShort also fails outside -32768 to 32767, so "40000" gives 30 just as a missing number
    // does.
    const int flags = key.GetValue(QStringLiteral("EquipmentFlags")).trimmed().toShort(&ok);
    return (!ok || flags == 0) ? 30 : flags;
}
