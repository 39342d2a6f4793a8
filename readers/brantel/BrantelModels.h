#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Brantel's block models and the block type the reader answers for each,
// read from the file the "Config" setting names:
//
//     Separator3 = DRUM3      # model Separator3 answered as block type DRUM3
//     Mixer                   # answered as Mixer
//
// With a list, a block's model must be one of the listed models (exact
// spelling) or one of the block types they give. Without one (no Config
// setting) every model is accepted and answered as itself.
namespace brantel {

class BrantelModels {
public:
    BrantelModels() = default;  // accepts every model

    // Raise Failure naming the file and the line of a bad entry.
    static BrantelModels Load(const QString& path);
    static BrantelModels Parse(const QString& text, const QString& fileName);

    // The block type answered for a model; nullopt when the list does not
    // accept it.
    std::optional<QString> BlockType(const QString& model) const;
    bool AcceptsEveryModel() const { return m_File.isEmpty(); }
    const QString& File() const { return m_File; }

private:
    QString m_File;
    QHash<QString, QString> m_Types;  // model or block type -> block type
};

}  // namespace brantel
