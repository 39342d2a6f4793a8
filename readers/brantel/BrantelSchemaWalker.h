#pragma once

#include "BrantelSchema.h"

#include "external/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QXmlStreamAttributes>

#include <array>

#include <utility>
#include <vector>

// Reads a case file in one pass of the XML stream reader, checking every
// element against the schema as it comes (tag, attributes and their types,
// counts, text) and handing the accepted elements on. Nothing deeper than
// the schema's own elements is ever entered, and no DOM is built.
namespace brantel {

// An item's place in the file: its start tag's line and its element path.
// The path's text is made only when a message needs it.
struct Place {
    static constexpr int kDepth = 8;
    int line = 0;
    const BrantelSchema::Element* rule = nullptr;  // whose path gives the tags
    std::array<int, kDepth> positions{};           // shown per level; 0: none
    QString deepPath;                              // the text, for deeper places

    // e.g. "BrantelCase/Streams/Stream[3]"
    QString Path() const;
};

class SchemaWalker {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // The attributes have passed the schema's checks.
        virtual void Start(const BrantelSchema::Element& rule,
                           const QXmlStreamAttributes& attributes) = 0;
        // Text of an element the schema lets hold text.
        virtual void Text(QStringView text) = 0;
        virtual void End(const BrantelSchema::Element& rule) = 0;
    };

    SchemaWalker(const BrantelSchema& schema, QString file);

    // Raises Failure naming the file, the line (and column, for XML that is
    // not well-formed) and the element path.
    void Walk(const QByteArray& data, Handler& handler);

    // The element being started or ended: its start tag's line and its
    // path, e.g. "BrantelCase/Streams/Stream[3]/Result[2]". Elements that
    // may occur more than once carry their position among their siblings.
    int Line() const;
    QString Path() const;
    // The same, kept without building the text.
    Place Here() const;
    Failure Fail(const QString& message) const;

private:
    struct Frame {
        const BrantelSchema::Element* rule = nullptr;
        QString unknownTag;  // only for an element without a rule; else the rule's tag
        int position = 0;    // among siblings of the same tag, from 1
        int line = 0;
        QVarLengthArray<std::pair<const BrantelSchema::Element*, int>, 8> counts;

        QStringView Tag() const { return rule ? QStringView(rule->tag) : unknownTag; }
        // Shown in the path: elements that may occur more than once.
        bool Numbered() const { return rule && rule->max != 1; }
    };

    void StartElement(QStringView tag, const QXmlStreamAttributes& attributes, int line,
                      Handler& handler);
    void CheckAttributes(const BrantelSchema::Element& rule,
                         const QXmlStreamAttributes& attributes) const;
    void EndElement(Handler& handler);

    const BrantelSchema& m_Schema;
    QString m_File;
    std::vector<Frame> m_Stack;
};

}  // namespace brantel
