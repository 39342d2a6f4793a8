/*
 * Turns XML bytes into a tree of the elements a caller's rule keeps. ParseXml feeds the bytes to
 * expat, whose callbacks OnStart, OnText and OnEnd build the tree through one shared ParseState,
 * while OnDoctype and OnEntity stop the parse through Refuse. Parser errors and refusals leave
 * ParseXml as an InputFailure carrying the place reached. The finished tree is then queried by
 * name through the XmlNode lookups.
 */
#include "DwsimXml.h"

#include "common/InputFailure.h"

#include <QHash>

#include <expat.h>

#include <memory>

namespace dwsim {

// The pointer leads into this node's own children vector, so it holds only while that vector is
// neither changed nor destroyed.
const XmlNode* XmlNode::Child(QAnyStringView childName) const {
    for (const XmlNode& child : children)
        if (QAnyStringView::equal(child.name, childName)) return &child;
    return nullptr;
}

// A missing child and a child without text both give an empty string; call Child where the
// difference matters.
QString XmlNode::ChildText(QAnyStringView childName) const {
    const XmlNode* child = Child(childName);
    return child ? child->text.trimmed() : QString();
}

QString XmlNode::Attribute(QAnyStringView attributeName) const {
    for (const auto& [key, value] : attributes)
        if (QAnyStringView::equal(key, attributeName)) return value;
    return QString();
}

namespace {

// Shared by the callbacks of one parse. The open and names stacks grow and shrink together. The
// raw pointers in open stay valid because only the innermost open element gains children, so a
// reallocation moves closed siblings and never an element still on the stack.
struct ParseState {
    XML_Parser parser = nullptr;
    const KeepRule* keep = nullptr;
    XmlNode root;
    bool haveRoot = false;
    std::vector<XmlNode*> open;  // kept elements from the root down
    std::vector<QString> names;  // every open element's name
    int skipped = 0;             // depth inside a dropped subtree
    QString refusal;             // why the document was refused
    // Element names made once: a document repeats a few hundred names
    // hundreds of thousands of times.
    QHash<QByteArray, QString> madeNames;

    // The lookup key borrows expat's buffer and so costs no copy. The inserted key must be a deep
    // copy, because that buffer does not outlive the callback.
    QString Name(const char* raw) {
        const QByteArray key = QByteArray::fromRawData(raw, qsizetype(qstrlen(raw)));
        const auto it = madeNames.constFind(key);
        if (it != madeNames.constEnd()) return it.value();
        const QString name = QString::fromUtf8(key);
        madeNames.insert(QByteArray(raw), name);
        return name;
    }
};

// The first reason wins. The stop is not resumable, so XML_Parse returns an error and ParseXml
// reports this reason in place of expat's own message.
void Refuse(ParseState& state, const QString& why) {
    if (state.refusal.isEmpty()) state.refusal = why;
    XML_StopParser(state.parser, XML_FALSE);
}

// The root is kept without asking the rule, as it has no ancestors. For a dropped element holding
// one child, skipped runs 1, 2, 1, 0, and building resumes after the dropped element's own end
// tag.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.skipped > 0) {
        ++state.skipped;
        return;
    }
    const QString elementName = state.Name(name);
    if (!state.names.empty() && !(*state.keep)(state.names, elementName)) {
        state.skipped = 1;
        return;
    }
    state.names.push_back(elementName);
    XmlNode* node = nullptr;
    if (state.open.empty()) {
        node = &state.root;
        state.haveRoot = true;
    } else {
        state.open.back()->children.emplace_back();
        node = &state.open.back()->children.back();
    }
    node->name = elementName;
    node->line = int(XML_GetCurrentLineNumber(state.parser));
    for (const XML_Char** a = attributes; a && a[0]; a += 2)
        node->attributes.emplace_back(QString::fromUtf8(a[0]), QString::fromUtf8(a[1]));
    state.open.push_back(node);
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.skipped > 0) {
        --state.skipped;
        return;
    }
    state.names.pop_back();
    state.open.pop_back();
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.skipped > 0 || state.open.empty()) return;
    XmlNode* node = state.open.back();
    // Only leaves carry values; the indentation between children is noise.
    if (!node->children.empty()) return;
    // Expat may deliver one text in several pieces, so pieces are appended. Blank pieces are
    // dropped only while the text is still empty: the indentation before a first child leaves
    // nothing, but a space after "12" stays.
    if (node->text.isEmpty() && QByteArrayView(text, length).trimmed().isEmpty()) return;
    node->text += QString::fromUtf8(text, length);
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Refuse(*static_cast<ParseState*>(data),
           QStringLiteral("a document type declaration is not accepted in a DWSIM document"));
}

void XMLCALL OnEntity(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
    Refuse(*static_cast<ParseState*>(data),
           QStringLiteral("the entity declaration %1 is not accepted in a DWSIM document")
               .arg(QString::fromUtf8(name)));
}

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

XmlNode ParseXml(const QByteArray& document, const QString& file, const QString& where,
                 const KeepRule& keep) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) throw simreaders::InputFailure(file, where, QStringLiteral("out of memory"));
    ParseState state;
    state.parser = parser.get();
    state.keep = &keep;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    XML_SetEntityDeclHandler(parser.get(), OnEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    auto place = [&] {
        // Expat counts columns from 0, messages from 1.
        const QString at =
            simreaders::LineColumnWhere(int(XML_GetCurrentLineNumber(parser.get())),
                                        int(XML_GetCurrentColumnNumber(parser.get())) + 1);
        return where.isEmpty() ? at : where + QStringLiteral(", ") + at;
    };
    // Fed in pieces: expat takes an int length.
    constexpr qsizetype kPiece = 1 << 24;
    qsizetype offset = 0;
    do {
        // A 20 MiB document goes in as 16 MiB and then 4 MiB, with only the second piece marked
        // last. An empty document still passes through the loop once, as a final piece of length
        // 0, so that expat can report the missing root element.
        const qsizetype piece = std::min(kPiece, document.size() - offset);
        const bool last = offset + piece >= document.size();
        if (XML_Parse(parser.get(), document.constData() + offset, int(piece),
                      last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (!state.refusal.isEmpty())
                throw simreaders::InputFailure(file, place(), state.refusal);
            throw simreaders::InputFailure(
                file, place(),
                QStringLiteral("expected XML: %1")
                    .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser.get())))));
        }
        offset += piece;
    } while (offset < document.size());
    if (!state.haveRoot)
        throw simreaders::InputFailure(file, where, QStringLiteral("expected an XML document"));
    // The root is a member of state, so without the move the whole tree would be copied.
    return std::move(state.root);
}

}  // namespace dwsim
