#pragma once

#include "external/SettingsKey.h"

#include <memory>

namespace quillon {

class SettingsStore;
class IniLayer;

// A key of the two-layer store. Opening a key that no layer holds yet
// answers an empty key; it comes into being with its first value.
class QuillonSettingsKey : public SettingsKey {
public:
    QuillonSettingsKey(std::shared_ptr<SettingsStore> store, QString path);

    std::unique_ptr<SettingsKey> OpenSubKey(const QString& path) override;
    std::vector<std::unique_ptr<SettingsKey>> SubKeys() override;
    QString KeyName() const override;
    QString KeyPath() const override { return m_Path; }
    void SetScope(int scope) override;
    int Scope() const override { return m_Scope; }
    QString GetValue(const QString& name) override;
    void SetValue(const QString& name, const QString& value) override;
    void SetValues(const std::vector<SettingsValue>& values) override;
    SettingsValues Values() override;

private:
    // The layers whose sub-keys the current scope lists, in listing order.
    std::vector<IniLayer*> ListLayers() const;
    // The layers the current scope reads values from, the first one winning.
    std::vector<IniLayer*> ReadLayers() const;

    std::shared_ptr<SettingsStore> m_Store;
    QString m_Path;
    int m_Scope = 0;
};

}  // namespace quillon
