/*
 * Presents the user's and the machine's settings layers as one tree of keys. A key is a path plus
 * a scope over a shared store and holds no values itself, so each read asks the layers afresh. The
 * scope decides which layers are listed, read and written; where both are read, the user's value
 * wins.
 */
#include "settings/QuillonSettingsKey.h"

#include "external/Failure.h"
#include "settings/SettingsStore.h"

#include <algorithm>

namespace quillon {

QuillonSettingsKey::QuillonSettingsKey(std::shared_ptr<SettingsStore> store, QString path)
    : m_Store(std::move(store)), m_Path(NormaliseKeyPath(path)) {}

// Does not check that the key exists: an absent one reads as having no values. The new key does
// not take over this key's scope, so callers that need one must set it.
std::unique_ptr<SettingsKey> QuillonSettingsKey::OpenSubKey(const QString& path) {
    const QString rest = NormaliseKeyPath(path);
    const QString full = m_Path.isEmpty() ? rest : rest.isEmpty() ? m_Path : m_Path + '\\' + rest;
    return std::make_unique<QuillonSettingsKey>(m_Store, full);
}

// Differs from ReadLayers for scope 1: sub-keys are listed from the user's layer alone, while
// values are still read through both.
std::vector<IniLayer*> QuillonSettingsKey::ListLayers() const {
    switch (m_Scope) {
        case 1:
            return {&m_Store->User()};
        case 2:
            return {&m_Store->Machine()};
        default:
            return {&m_Store->User(), &m_Store->Machine()};
    }
}

std::vector<IniLayer*> QuillonSettingsKey::ReadLayers() const {
    // Scope 1 writes the user's layer but reads through both, so a value the
    // user never set still reads as the machine's (and a dialog that saves
    // only changed values finds them).
    if (m_Scope == 2) return {&m_Store->Machine()};
    return {&m_Store->User(), &m_Store->Machine()};
}

// Lists the user's names first, then those only the machine has. A key in both layers appears
// once, under the user's spelling.
std::vector<std::unique_ptr<SettingsKey>> QuillonSettingsKey::SubKeys() {
    std::vector<QString> names;
    for (IniLayer* layer : ListLayers()) {
        for (const QString& name : layer->SubKeyNames(m_Path)) {
            const bool known = std::any_of(names.begin(), names.end(), [&](const QString& n) {
                return n.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (!known) names.push_back(name);
        }
    }
    std::vector<std::unique_ptr<SettingsKey>> keys;
    for (const QString& name : names) {
        auto key = OpenSubKey(name);
        key->SetScope(m_Scope);
        keys.push_back(std::move(key));
    }
    return keys;
}

QString QuillonSettingsKey::KeyName() const {
    return m_Path.section(QLatin1Char('\\'), -1);
}

void QuillonSettingsKey::SetScope(int scope) {
    if (scope < 0 || scope > 2)
        throw Failure(QStringLiteral("Settings scope %1 is not 0, 1 or 2").arg(scope));
    m_Scope = scope;
}

// An absent value and one stored as empty both come back as empty text.
QString QuillonSettingsKey::GetValue(const QString& name) {
    const auto value = Values().Item(name);
    return value ? value->Value : QString();
}

void QuillonSettingsKey::SetValue(const QString& name, const QString& value) {
    // Scope 0 reads both layers but writes to the user's; only scope 2 changes the machine's.
    IniLayer& layer = m_Scope == 2 ? m_Store->Machine() : m_Store->User();
    layer.Write(m_Path, name, value);
}

void QuillonSettingsKey::SetValues(const std::vector<SettingsValue>& values) {
    IniLayer& layer = m_Scope == 2 ? m_Store->Machine() : m_Store->User();
    layer.Write(m_Path, values);
}

SettingsValues QuillonSettingsKey::Values() {
    // The lowest layer's order, each value overridden in place by a higher
    // layer's; values only a higher layer has follow.
    const std::vector<IniLayer*> layers = ReadLayers();
    std::vector<SettingsValue> values;
    // ReadLayers puts the user's layer first, so going backwards starts with the machine's. With
    // A=1 and B=2 there and b=3 and C=4 for the user, the result is A=1, B=3, C=4. An empty user
    // value overrides too.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        for (const SettingsValue& v : (*layer)->ValuesOf(m_Path)) {
            const auto same =
                std::find_if(values.begin(), values.end(), [&](const SettingsValue& u) {
                    return u.ValueName.compare(v.ValueName, Qt::CaseInsensitive) == 0;
                });
            if (same == values.end())
                values.push_back(v);
            else
                same->Value = v.Value;
        }
    }
    return SettingsValues(std::move(values));
}

}  // namespace quillon
