/*
 * Keeps two settings layers in memory, each a map from case-folded path to an ordered value list,
 * plus a list of paths as first spelled. Keys are light handles holding a shared store pointer, a
 * path and a scope, so handles on one path see each other's writes at once. Writes through a key
 * go to Set, while reads look the layers up at call time.
 */
#include "support/MemorySettings.h"

#include <algorithm>

namespace {

QString Join(const QString& base, const QString& rest) {
    if (base.isEmpty()) return rest;
    if (rest.isEmpty()) return base;
    return base + QLatin1Char('\\') + rest;
}

QString Trimmed(QString path) {
    while (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return path;
}

}  // namespace

void MemorySettings::Set(int layer, const QString& path, const QString& name,
                         const QString& value) {
    Layer& l = LayerOf(layer);
    // An empty path splits into one empty part, so the top gets an entry too; SubKeys skips it
    // because nothing follows its prefix.
    const QString folded = Trimmed(path).toCaseFolded();
    // Every ancestor exists as a key too.
    const QStringList parts = Trimmed(path).split(QLatin1Char('\\'));
    QString walk;
    for (const QString& part : parts) {
        walk = Join(walk, part);
        // Writing to "A\B" registers "A" and then "A\B". Without the first, SubKeys of the top
        // would not list "A", since it accepts direct children only.
        if (!l.keys.count(walk.toCaseFolded())) {
            l.keys[walk.toCaseFolded()];
            l.order.push_back(walk);
        }
    }
    if (name.isEmpty()) return;
    auto& values = l.keys[folded];
    for (auto& v : values) {
        // A second write under another casing replaces the value but keeps the name's first
        // spelling and its position.
        if (v.ValueName.compare(name, Qt::CaseInsensitive) == 0) {
            v.Value = value;
            return;
        }
    }
    values.push_back({name, value});
}

std::unique_ptr<SettingsKey> MemorySettings::Top() {
    return std::make_unique<MemorySettingsKey>(shared_from_this(), QString());
}

MemorySettingsKey::MemorySettingsKey(std::shared_ptr<MemorySettings> store, QString path)
    : m_Store(std::move(store)), m_Path(std::move(path)) {}

std::unique_ptr<SettingsKey> MemorySettingsKey::OpenSubKey(const QString& path) {
    const QString full = Join(m_Path, Trimmed(path));
    // Like the suite's store, a key no layer holds yet opens empty.
    auto key = std::make_unique<MemorySettingsKey>(m_Store, full);
    return key;
}

std::vector<std::unique_ptr<SettingsKey>> MemorySettingsKey::SubKeys() {
    std::vector<std::unique_ptr<SettingsKey>> out;
    std::vector<QString> seen;
    // The trailing backslash keeps "Simulator" from counting as a child of "Sim". Below "Sim",
    // "Sim\Units" leaves "Units" and is listed, while "Sim\Units\Flow" leaves a further backslash
    // and is not.
    const QString prefix = m_Path.isEmpty() ? QString() : m_Path.toCaseFolded() + '\\';
    auto collect = [&](const MemorySettings::Layer& layer) {
        for (const QString& path : layer.order) {
            const QString folded = path.toCaseFolded();
            if (!folded.startsWith(prefix)) continue;
            const QString rest = path.mid(prefix.size());
            if (rest.isEmpty() || rest.contains(QLatin1Char('\\'))) continue;
            if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
            seen.push_back(folded);
            auto key = std::make_unique<MemorySettingsKey>(m_Store, path);
            key->SetScope(m_Scope);
            out.push_back(std::move(key));
        }
    };
    // The user layer goes first, so a key held by both layers is listed once, in the user's
    // spelling.
    if (m_Scope != 2) collect(m_Store->user);
    if (m_Scope != 1) collect(m_Store->machine);
    return out;
}

QString MemorySettingsKey::KeyName() const {
    const qsizetype at = m_Path.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? m_Path : m_Path.mid(at + 1);
}

std::vector<SettingsValue> MemorySettingsKey::ValuesOf(int layer) const {
    const auto& keys = m_Store->LayerOf(layer).keys;
    auto it = keys.find(m_Path.toCaseFolded());
    return it == keys.end() ? std::vector<SettingsValue>{} : it->second;
}

QString MemorySettingsKey::GetValue(const QString& name) {
    const auto found = Values().Item(name);
    return found ? found->Value : QString();
}

void MemorySettingsKey::SetValue(const QString& name, const QString& value) {
    // Raised before the store is touched, so a failed write changes nothing. Set itself ignores
    // the flag, which lets a test still fill the store directly.
    if (m_Store->failWrites) throw Failure(QStringLiteral("Settings store is read-only"), 5);
    m_Store->Set(m_Scope == 2 ? 2 : 1, m_Path, name, value);
}

SettingsValues MemorySettingsKey::Values() {
    // As the suite's store: the machine's order with the user's values in
    // place; scope 2 reads the machine layer only.
    std::vector<SettingsValue> values = ValuesOf(2);
    // With machine values A=1, B=2 and user values b=3, C=4 the result is A=1, B=3, C=4: the
    // machine's spelling and order stay, and names only the user has follow.
    if (m_Scope != 2) {
        for (const auto& u : ValuesOf(1)) {
            auto same = std::find_if(values.begin(), values.end(), [&](const SettingsValue& v) {
                return v.ValueName.compare(u.ValueName, Qt::CaseInsensitive) == 0;
            });
            if (same == values.end())
                values.push_back(u);
            else
                same->Value = u.Value;
        }
    }
    return SettingsValues(std::move(values));
}
