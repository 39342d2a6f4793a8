#pragma once

#include "PropertySelection.h"
#include "UnitTable.h"

#include "external/ResultsReader.h"

#include <QString>

// A reader's own settings, read from the simulator's settings key through
// the SettingsOpener the reader was created with. The values "Units",
// "Properties", "Config" and "Schema" name files; a relative name is taken
// from the program's share folder (<program folder>/../share/simimport),
// where the readers' data files are installed. An absent value means: no
// unit conversion, every property exported, the reader's built-in
// configuration and schema.
namespace simreaders {

class ReaderSettings {
public:
    ReaderSettings() = default;

    // Raises Failure when a named file cannot be read or holds a bad entry
    // (naming the file and the line), or when the key cannot be opened.
    static ReaderSettings Read(const SettingsOpener& openKey, const QString& simulatorKeyPath);

    const UnitTable& Units() const { return m_Units; }
    const PropertySelection& Properties() const { return m_Properties; }
    // Resolved paths; empty when the setting is absent.
    const QString& UnitsFile() const { return m_UnitsFile; }
    const QString& PropertiesFile() const { return m_PropertiesFile; }
    const QString& ConfigFile() const { return m_ConfigFile; }
    const QString& SchemaFile() const { return m_SchemaFile; }

    static QString ShareFolder();
    static QString ResolveFile(const QString& value);

    // For readers and tests that build their settings by hand.
    void SetUnits(UnitTable units) { m_Units = std::move(units); }
    void SetProperties(PropertySelection properties) { m_Properties = std::move(properties); }
    void SetSchemaFile(QString path) { m_SchemaFile = std::move(path); }
    void SetConfigFile(QString path) { m_ConfigFile = std::move(path); }

private:
    UnitTable m_Units;
    PropertySelection m_Properties;
    QString m_UnitsFile, m_PropertiesFile, m_ConfigFile, m_SchemaFile;
};

}  // namespace simreaders
