#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One named text value of a settings key.
struct SettingsValue {
    QString ValueName;
    QString Value;
};

// The named values of a key, as Values answers them.
class SettingsValues {
public:
    explicit SettingsValues(std::vector<SettingsValue> values) : m_Values(std::move(values)) {}

    int Count() const { return static_cast<int>(m_Values.size()); }
    // 1-based position; nullopt outside 1..Count.
    std::optional<SettingsValue> Item(int position) const {
        if (position < 1 || position > Count()) return std::nullopt;
        return m_Values[static_cast<size_t>(position - 1)];
    }
    // Value names compare without regard to case.
    std::optional<SettingsValue> Item(const QString& name) const {
        for (const auto& value : m_Values)
            if (value.ValueName.compare(name, Qt::CaseInsensitive) == 0) return value;
        return std::nullopt;
    }
    const std::vector<SettingsValue>& All() const { return m_Values; }

private:
    std::vector<SettingsValue> m_Values;
};

// A key of the suite's two-layer settings store. The scope chooses the layer
// that SubKeys lists and writes go to: 1 the current user's layer, 2 the
// machine-wide layer, 0 the store's default (lists both, writes the user
// layer). Scopes 0 and 1 read values through both layers, the user's value
// winning; scope 2 reads the machine layer only. Failures are raised as Failure.
class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    // The path may span several levels, separated by backslashes.
    virtual std::unique_ptr<SettingsKey> OpenSubKey(const QString& path) = 0;
    // The sub-keys of the current scope's layer, in the store's order.
    virtual std::vector<std::unique_ptr<SettingsKey>> SubKeys() = 0;
    virtual QString KeyName() const = 0;
    virtual QString KeyPath() const = 0;
    virtual void SetScope(int scope) = 0;
    virtual int Scope() const = 0;
    // "" when the value does not exist.
    virtual QString GetValue(const QString& name) = 0;
    virtual void SetValue(const QString& name, const QString& value) = 0;
    // Several values at once; a store that can writes them together.
    virtual void SetValues(const std::vector<SettingsValue>& values) {
        for (const SettingsValue& v : values) SetValue(v.ValueName, v.Value);
    }
    virtual SettingsValues Values() = 0;
};
