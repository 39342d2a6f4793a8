#pragma once

#include "external/Failure.h"
#include "external/SettingsKey.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// An in-memory two-layer settings tree for tests: keys are backslash paths
// below a nameless top. Layer 1 is the user's, layer 2 the machine's; scope
// 0 reads the user layer first and writes the user layer. Opening a key that
// no layer holds answers an empty key. Scopes 0 and 1 read values through
// both layers, the user's winning; scope 2 reads the machine layer only.
class MemorySettings : public std::enable_shared_from_this<MemorySettings> {
public:
    struct Layer {
        // path (case-folded) -> ordered values; sub-keys are derived from paths.
        std::map<QString, std::vector<SettingsValue>> keys;
        std::vector<QString> order;  // paths as first written, for enumeration
    };

    void Set(int layer, const QString& path, const QString& name, const QString& value);
    std::unique_ptr<SettingsKey> Top();

    Layer user;
    Layer machine;
    bool failWrites = false;  // SetValue raises, to test failure paths

    Layer& LayerOf(int layer) { return layer == 2 ? machine : user; }
};

class MemorySettingsKey : public SettingsKey {
public:
    MemorySettingsKey(std::shared_ptr<MemorySettings> store, QString path);

    std::unique_ptr<SettingsKey> OpenSubKey(const QString& path) override;
    std::vector<std::unique_ptr<SettingsKey>> SubKeys() override;
    QString KeyName() const override;
    QString KeyPath() const override { return m_Path; }
    void SetScope(int scope) override { m_Scope = scope; }
    int Scope() const override { return m_Scope; }
    QString GetValue(const QString& name) override;
    void SetValue(const QString& name, const QString& value) override;
    SettingsValues Values() override;

private:
    std::vector<SettingsValue> ValuesOf(int layer) const;

    std::shared_ptr<MemorySettings> m_Store;
    QString m_Path;
    int m_Scope = 0;
};
