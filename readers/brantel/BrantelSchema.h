#pragma once

#include <QByteArray>
#include <QDomElement>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Which Brantel case files the reader accepts: the format versions and,
// per element path, the attributes (with their types), the child elements
// and how often they may occur. Read from the file the "Schema" setting
// names, or built in (data/schema.xml). The grammar is in
// docs/formats/brantel.md.
namespace brantel {

class BrantelSchema {
public:
    enum class Type { Text, Number, Integer, Choice };

    struct Attribute {
        QString name;
        Type type = Type::Text;
        bool required = false;
        QStringList values;  // for Choice
    };

    struct Element {
        QString path;  // tags from the root, e.g. "BrantelCase/Streams/Stream"
        int min = 0;
        int max = -1;  // -1: no limit
        bool text = false;
        std::vector<Attribute> attributes;
        QStringList children;  // tags, in the schema's order
    };

    static BrantelSchema BuiltIn();
    // Raise Failure naming the schema file (and the line of a bad entry).
    static BrantelSchema Load(const QString& path);
    static BrantelSchema Parse(const QByteArray& data, const QString& fileName);

    const QString& Root() const { return m_Root; }
    const QStringList& Versions() const { return m_Versions; }
    const Element* Find(const QString& path) const;

    // Checks the root's tag and version, then the whole tree. Raises
    // Failure naming caseFile, the line and the element path.
    void Validate(const QDomElement& root, const QString& caseFile) const;

private:
    void ValidateElement(const QDomElement& element, const Element& rule, const QString& where,
                         const QString& caseFile) const;

    QString m_Root;
    QStringList m_Versions;
    QHash<QString, Element> m_Elements;
};

}  // namespace brantel
