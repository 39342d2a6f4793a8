#pragma once

#include "external/SettingsKey.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillon {

// One layer of the settings store: an INI file of sections named by key
// path ("[Software\Tarnwell\Simulators\Corvane]") holding name=value lines.
// Key paths and value names compare without regard to case; order of first
// appearance is kept for enumeration.
class IniLayer {
public:
    struct Section {
        QString path;
        std::vector<SettingsValue> values;
        // Comment and blank lines as the file has them, so that a write keeps
        // them: before the header, before each value, and after the last value.
        QStringList notes;
        std::vector<QStringList> valueNotes;
        QStringList trailing;
    };

    explicit IniLayer(QString filePath = {}) : m_FilePath(std::move(filePath)) {}

    // Reads the file; a missing file is an empty layer. A file that cannot be
    // read or is not valid leaves the layer empty and broken, with Problem()
    // naming the file and the line.
    void Load();
    // Writes one value: re-reads the file so that writes of other programs
    // are kept, applies the change and replaces the file atomically (left
    // alone when it already holds that value). Raises
    // Failure when the layer is broken or the file cannot be written; the
    // file on disk is then unchanged.
    void Write(const QString& keyPath, const QString& name, const QString& value);
    // Several values of one key in one replacement of the file: all or none.
    void Write(const QString& keyPath, const std::vector<SettingsValue>& values);

    const QString& FilePath() const { return m_FilePath; }
    bool Broken() const { return m_Problem.has_value(); }
    const std::optional<QString>& Problem() const { return m_Problem; }

    bool HasKey(const QString& keyPath) const;
    // Names of the direct sub-keys of a key, in order of first appearance.
    std::vector<QString> SubKeyNames(const QString& keyPath) const;
    std::vector<SettingsValue> ValuesOf(const QString& keyPath) const;

    // Parses INI text; nullopt and a message naming the line when invalid.
    static std::optional<std::vector<Section>> Parse(const QByteArray& bytes, QString& error);
    static QByteArray Serialise(const std::vector<Section>& sections);

private:
    const Section* Find(const QString& keyPath) const;
    void IndexSections();
    QString ProblemText(const QString& what) const;

    QString m_FilePath;
    std::vector<Section> m_Sections;
    QHash<QString, size_t> m_Index;  // folded key path -> section
    std::optional<QString> m_Problem;
};

// "a\\b\\" and "\\a\\b" are both "a\\b".
QString NormaliseKeyPath(const QString& path);

}  // namespace quillon
