#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <memory>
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

    // Inlined where strcmp is a call: names are a few bytes long.
    static bool SameName(const char* a, const char* b) {
        for (; *a == *b; ++a, ++b)
            if (*a == 0) return true;
        return false;
    }

    struct Attribute {
        QString name;
        QByteArray nameUtf8;  // as the XML parser hands names over
        Type type = Type::Text;
        bool required = false;
        QStringList values;                  // for Choice
        std::vector<QByteArray> valuesUtf8;  // the same, as a file gives them
    };

    struct Element {
        QString path;  // tags from the root, e.g. "BrantelCase/Streams/Stream"
        QString tag;   // the last of them
        QByteArray tagUtf8;
        int min = 0;
        int max = -1;  // -1: no limit
        bool text = false;
        std::vector<Attribute> attributes;
        QStringList children;                       // tags, in the schema's order
        QHash<QString, const Element*> childRules;  // by tag
        std::vector<const Element*> childList;      // as children, for lookups by view
        int requiredCount = 0;                      // of the attributes

        // Tries the attributes from index from on, then the rest: files
        // give a tag's attributes mostly in the schema's order, so the one
        // after the last found is the likely next one.
        const Attribute* FindAttributeFrom(const char* name, size_t from = 0) const {
            const size_t n = attributes.size();
            for (size_t k = std::min(from, n); k < n; ++k)
                if (SameName(attributes[k].nameUtf8.constData(), name)) return &attributes[k];
            for (size_t k = 0; k < from && k < n; ++k)
                if (SameName(attributes[k].nameUtf8.constData(), name)) return &attributes[k];
            return nullptr;
        }
        const Element* Child(const char* name) const {
            // A handful of children: a scan beats hashing a copy of the tag.
            for (const Element* child : childList)
                if (SameName(child->tagUtf8.constData(), name)) return child;
            return nullptr;
        }
    };

    static BrantelSchema BuiltIn();
    // Raise Failure naming the schema file (and the line of a bad entry).
    static BrantelSchema Load(const QString& path);
    static BrantelSchema Parse(const QByteArray& data, const QString& fileName);

    const QString& Root() const { return m_Root; }
    // No element has more than 64 attributes or one name twice among them:
    // the walker then tells an attribute given twice by the one it matches.
    bool AttributesAreDistinct() const { return m_AttributesAreDistinct; }
    const QStringList& Versions() const { return m_Versions; }
    const Element* Find(const QString& path) const;

private:
    QString m_Root;
    QStringList m_Versions;
    bool m_AttributesAreDistinct = true;
    // Shared by copies: the rules never change once parsed, and childRules
    // point into them.
    QHash<QString, std::shared_ptr<Element>> m_Elements;
};

}  // namespace brantel
