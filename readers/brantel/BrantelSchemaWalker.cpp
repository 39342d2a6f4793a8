#include "BrantelSchemaWalker.h"

#include "common/InputFailure.h"
#include "common/NumberText.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

namespace brantel {

namespace {

QString Tag(QStringView tag) {
    return QStringLiteral("<%1>").arg(tag);
}

QString TagList(const QStringList& tags) {
    QStringList shown;
    for (const QString& tag : tags) shown << Tag(tag);
    return shown.join(QStringLiteral(", "));
}

}  // namespace

// Plain decimal text ([-]digits[.digits][(e|E)[+|-]digits], no leading zero
// before further digits, under 64 characters) with an exponent of at most
// 200 either way: a finite number (zero, or at least 1e-262 away from it)
// that ParseNumber reads through std::from_chars. Most numbers of a file
// are such; they are known to be numbers without being converted.
bool IsSurelyFinite(const char* text) {
    const char* p = text;
    if (*p == '-') ++p;
    auto digits = [&p] {
        const char* start = p;
        while (*p >= '0' && *p <= '9') ++p;
        return p - start;
    };
    const char* intStart = p;
    const auto intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && *intStart == '0')) return false;
    if (*p == '.') {
        ++p;
        if (digits() == 0) return false;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        int exponent = 0;
        const char* expStart = p;
        for (; *p >= '0' && *p <= '9' && p - expStart < 4; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (p == expStart || exponent > 200) return false;
    }
    return *p == 0 && p - text < 64;
}

double SurelyFiniteValue(const char* text) {
    // Whole numbers of up to 15 digits (most coordinates) are exact as they
    // are summed up; the rest goes through std::from_chars.
    const bool negative = *text == '-';
    const char* p = text + (negative ? 1 : 0);
    const char* const digits = p;
    std::int64_t whole = 0;
    for (; *p >= '0' && *p <= '9' && p - digits < 16; ++p) whole = whole * 10 + (*p - '0');
    if (*p == 0 && p - digits < 16) return negative ? -double(whole) : double(whole);
    double number = 0;
    std::from_chars(text, text + std::strlen(text), number);
    return number;
}

namespace {

template <typename Counts>
int& CountOf(Counts& counts, const BrantelSchema::Element* rule) {
    for (auto& [r, n] : counts)
        if (r == rule) return n;
    counts.emplace_back(rule, 0);
    return counts.back().second;
}

}  // namespace

QString Place::Path() const {
    if (!rule) return deepPath;
    QString path;
    int level = 0;
    for (const QStringView tag : QStringView(rule->path).split(QLatin1Char('/'))) {
        if (!path.isEmpty()) path += QLatin1Char('/');
        path += tag;
        if (positions[level] > 0) path += QStringLiteral("[%1]").arg(positions[level]);
        ++level;
    }
    return path;
}

SchemaWalker::SchemaWalker(const BrantelSchema& schema, QString file)
    : m_Schema(schema), m_File(std::move(file)) {}

int SchemaWalker::Line() const {
    return m_Stack.empty() ? 1 : m_Stack.back().line;
}

QString SchemaWalker::Path() const {
    QString path;
    for (const Frame& frame : m_Stack) {
        if (!path.isEmpty()) path += QLatin1Char('/');
        path += frame.Tag();
        if (frame.Numbered() && &frame != &m_Stack.front())
            path += QStringLiteral("[%1]").arg(frame.position);
    }
    return path;
}

Place SchemaWalker::Here() const {
    Place place;
    place.line = Line();
    const Frame* top = m_Stack.empty() ? nullptr : &m_Stack.back();
    if (!top || !top->rule || m_Stack.size() > size_t(Place::kDepth)) {
        // The path's text needs the positions of the frames a run lies in.
        if (m_InRun) throw RunNeedsTheFile();
        place.deepPath = Path();
        return place;
    }
    place.rule = top->rule;
    for (size_t i = 1; i < m_Stack.size(); ++i)
        if (m_Stack[i].Numbered()) place.positions[i] = m_Stack[i].position;
    return place;
}

Failure SchemaWalker::Fail(const QString& message) const {
    return simreaders::InputFailure(
        m_File, QStringLiteral("%1, %2").arg(simreaders::LineWhere(Line()), Path()), message);
}

// The expat callbacks. Nothing may unwind through expat's C frames: a
// failure is kept, the parser stopped, and the failure raised once expat
// has returned.
struct SchemaWalker::Expat {
    SchemaWalker& walker;
    Handler& handler;
    XML_Parser parser;
    // UTF-16 text: its line breaks are not single bytes, so expat counts.
    bool wide;
    std::exception_ptr failure;

    template <typename Step>
    static void Guard(void* data, Step&& step) {
        auto* self = static_cast<Expat*>(data);
        if (self->failure) return;
        try {
            step(*self);
        } catch (...) {
            self->failure = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void OnStart(void* data, const XML_Char* tag, const XML_Char** attributes) {
        Guard(data, [&](Expat& self) {
            // expat's own line count walks the text byte by byte on every
            // call; counting the line breaks ourselves is a fraction of it.
            const int line = self.wide ? int(XML_GetCurrentLineNumber(self.parser))
                                       : self.walker.LineAt(XML_GetCurrentByteIndex(self.parser));
            self.walker.StartElement(tag, XmlAttributes(attributes), line, self.handler);
        });
    }
    static void OnEnd(void* data, const XML_Char*) {
        Guard(data, [&](Expat& self) { self.walker.EndElement(self.handler); });
    }
    static void OnText(void* data, const XML_Char* text, int size) {
        Guard(data, [&](Expat& self) { self.walker.Characters(text, size, self.handler); });
    }
    // Refused where the declaration ends, before any content that could use
    // an entity it declares: expat expands none inside the declaration.
    static void OnDoctypeEnd(void* data) {
        Guard(data, [&](Expat& self) {
            throw self.walker.XmlFault(
                XML_GetCurrentByteIndex(self.parser) + XML_GetCurrentByteCount(self.parser),
                QStringLiteral("a document type declaration is not "
                               "accepted in a Brantel case file"));
        });
    }
};

Failure SchemaWalker::XmlFault(qint64 byteOffset, const QString& message) const {
    const QByteArray& data = *m_Data;
    const qsizetype offset = qsizetype(std::clamp<qint64>(byteOffset, 0, data.size()));
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (data[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // Columns count characters, as an editor shows them.
    const int column =
        int(QString::fromUtf8(data.constData() + lineStart, offset - lineStart).size());
    return simreaders::InputFailure(m_File, simreaders::LineColumnWhere(line, column), message);
}

void SchemaWalker::Walk(const QByteArray& data, Handler& handler) {
    m_Stack.clear();
    m_StrayText.clear();
    m_Data = &data;
    // Stops at the first character that is not white space.
    const bool blank = std::all_of(data.begin(), data.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    if (blank)
        throw simreaders::InputFailure(
            m_File, simreaders::LineWhere(1),
            QStringLiteral("the file is empty; expected a Brantel case (%1)")
                .arg(Tag(m_Schema.Root())));
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) throw Failure(QStringLiteral("Out of memory reading %1").arg(m_File));
    // Without a byte order mark or a zero byte at the start (where UTF-16
    // puts one beside every ASCII character), expat reads the text as UTF-8,
    // US-ASCII or ISO-8859-1: a line break is one byte.
    const auto byte = [&data](qsizetype i) { return i < data.size() ? uchar(data[i]) : 1; };
    const bool wide = (byte(0) == 0xfe && byte(1) == 0xff) ||
                      (byte(0) == 0xff && byte(1) == 0xfe) || byte(0) == 0 || byte(1) == 0;
    m_LineOffset = 0;
    m_LineNumber = 1;
    m_CarriageReturns = std::memchr(data.constData(), '\r', size_t(data.size())) != nullptr;
    Expat expat{*this, handler, parser.get(), wide, nullptr};
    XML_SetUserData(parser.get(), &expat);
    XML_SetElementHandler(parser.get(), &Expat::OnStart, &Expat::OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &Expat::OnText);
    XML_SetEndDoctypeDeclHandler(parser.get(), &Expat::OnDoctypeEnd);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // In pieces: expat copies what it is given into a buffer of its own,
    // which would otherwise hold the whole file beside data. Lines are
    // counted here by offset in data, so they do not depend on the pieces;
    // expat walks each piece once more for its own count, a small cost.
    const char* next = data.constData();
    qsizetype left = data.size();
    constexpr qsizetype kPiece = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    do {
        const qsizetype piece = std::min(left, kPiece);
        status = XML_Parse(parser.get(), next, int(piece), piece == left);
        next += piece;
        left -= piece;
    } while (status == XML_STATUS_OK && left > 0);
    if (expat.failure) std::rethrow_exception(expat.failure);
    if (status != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(parser.get());
        // A file that ends too soon is reported where it ends.
        const bool atEnd = code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_NO_ELEMENTS ||
                           code == XML_ERROR_PARTIAL_CHAR ||
                           code == XML_ERROR_UNCLOSED_CDATA_SECTION;
        throw XmlFault(atEnd ? data.size() : XML_GetCurrentByteIndex(parser.get()),
                       QStringLiteral("not well-formed XML: %1")
                           .arg(QString::fromUtf8(XML_ErrorString(code))));
    }
}

int SchemaWalker::LineAt(qint64 offset) {
    const char* const text = m_Data->constData();
    const char* at = text + m_LineOffset;
    const char* const end = text + std::clamp<qint64>(offset, m_LineOffset, m_Data->size());
    if (!m_CarriageReturns) {
        while (const void* found = std::memchr(at, '\n', size_t(end - at))) {
            ++m_LineNumber;
            at = static_cast<const char*>(found) + 1;
        }
    } else {
        // As XML reads line ends: \r\n is one break, a lone \r is one too.
        const char* const last = text + m_Data->size();
        for (; at < end; ++at)
            if (*at == '\n' || (*at == '\r' && (at + 1 == last || at[1] != '\n'))) ++m_LineNumber;
    }
    m_LineOffset = end - text;
    return m_LineNumber;
}

void SchemaWalker::Characters(const char* text, int size, Handler& handler) {
    if (!m_Stack.empty() && m_Stack.back().rule->text) {
        handler.Text(QString::fromUtf8(text, size));
        return;
    }
    // White space between elements is most of what arrives here: kept only
    // once some text is not blank.
    if (m_StrayText.isEmpty()) {
        int i = 0;
        while (i < size &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        if (i == size) return;
    }
    m_StrayText.append(text, size);
}

void SchemaWalker::CheckStrayText() const {
    if (m_StrayText.isEmpty()) return;  // the common case
    const QString text = QString::fromUtf8(m_StrayText).trimmed();
    if (text.isEmpty()) return;
    throw Fail(QStringLiteral("unexpected text %1 in %2")
                   .arg(simreaders::Quoted(text),
                        Tag(m_Stack.empty() ? QStringView() : m_Stack.back().Tag())));
}

void SchemaWalker::StartElement(const char* tagText, const XmlAttributes& attributes, int line,
                                Handler& handler) {
    if (!m_StrayText.isEmpty()) CheckStrayText();
    Frame frame;
    frame.line = line;
    frame.position = 1;
    if (m_Stack.empty()) {
        const QString tag = QString::fromUtf8(tagText);
        frame.unknownTag = tag;
        m_Stack.push_back(frame);
        if (tag != m_Schema.Root())
            throw Fail(QStringLiteral("expected %1 as the root element, found %2")
                           .arg(Tag(m_Schema.Root()), Tag(tag)));
        m_Stack.back().rule = m_Schema.Find(m_Schema.Root());
        // The version first: a newer file fails on its version, not on the
        // first element this reader does not know.
        const QStringList& versions = m_Schema.Versions();
        const char* versionText = attributes.Value("version");
        if (!versionText)
            throw Fail(QStringLiteral("expected a version attribute (%1)")
                           .arg(versions.join(QStringLiteral(" or "))));
        const QString version = QString::fromUtf8(versionText);
        if (!versions.contains(version))
            throw Fail(
                QStringLiteral("format version %1 is not supported; expected %2")
                    .arg(simreaders::Quoted(version), versions.join(QStringLiteral(" or "))));
    } else {
        Frame& parent = m_Stack.back();
        const BrantelSchema::Element* rule = parent.rule->Child(tagText);
        if (!rule) {
            const QString tag = QString::fromUtf8(tagText);
            const QString parentTag = parent.Tag().toString();
            const QStringList allowed = parent.rule->children;
            frame.unknownTag = tag;
            m_Stack.push_back(frame);  // so that the message names the element
            throw Fail(allowed.isEmpty()
                           ? QStringLiteral("unknown element %1 in %2; it holds no elements")
                                 .arg(Tag(tag), Tag(parentTag))
                           : QStringLiteral("unknown element %1 in %2; expected %3")
                                 .arg(Tag(tag), Tag(parentTag), TagList(allowed)));
        }
        frame.rule = rule;
        frame.position = ++CountOf(parent.counts, rule);
        const BrantelSchema::Element* parentRule = parent.rule;
        m_Stack.push_back(std::move(frame));
        if (rule->max >= 0 && m_Stack.back().position > rule->max)
            throw Fail(QStringLiteral("%1 may hold at most %2 %3")
                           .arg(Tag(parentRule->tag))
                           .arg(rule->max)
                           .arg(Tag(rule->tag)));
    }
    CheckAttributes(*m_Stack.back().rule, attributes);
    handler.Start(*m_Stack.back().rule, attributes);
}

void SchemaWalker::CheckAttributes(const BrantelSchema::Element& rule,
                                   const XmlAttributes& attributes) const {
    const QStringView tag = m_Stack.back().Tag();
    int required = 0;        // given
    size_t next = 0;         // where the look-up of the next attribute starts
    std::uint64_t seen = 0;  // by index, when the schema's names are distinct
    const bool distinct = m_Schema.AttributesAreDistinct();
    attributes.ForEach([&](const char* name, const char* valueText) {
        const BrantelSchema::Attribute* known = rule.FindAttributeFrom(name, next);
        if (!known) {
            QStringList names;
            for (const auto& a : rule.attributes) names << a.name;
            const QString shown = QString::fromUtf8(name);
            throw Fail(names.isEmpty()
                           ? QStringLiteral("unknown attribute %1 on %2; it takes no attributes")
                                 .arg(simreaders::Quoted(shown), Tag(tag))
                           : QStringLiteral("unknown attribute %1 on %2; expected %3")
                                 .arg(simreaders::Quoted(shown), Tag(tag),
                                      names.join(QStringLiteral(", "))));
        }
        next = size_t(known - rule.attributes.data());
        // Expat refuses an attribute given twice before it gets here; the
        // fast pass leaves that to this check.
        if (distinct) {
            const std::uint64_t bit = std::uint64_t(1) << next;
            if (seen & bit)
                throw Fail(QStringLiteral("attribute %1 is given twice").arg(known->name));
            seen |= bit;
        }
        ++next;
        if (known->required) ++required;
        bool ok = true;
        switch (known->type) {
            case BrantelSchema::Type::Text:
                break;
            case BrantelSchema::Type::Number:
                ok = IsSurelyFinite(valueText) ||
                     simreaders::ParseNumber(std::string_view(valueText)).has_value();
                break;
            case BrantelSchema::Type::Integer:
                static_cast<void>(QByteArray(valueText).trimmed().toInt(&ok));
                break;
            case BrantelSchema::Type::Choice:
                // Both sides are UTF-8 (the XML parsers check it): equal
                // bytes are equal texts.
                ok = std::any_of(known->valuesUtf8.begin(), known->valuesUtf8.end(),
                                 [valueText](const QByteArray& value) {
                                     return BrantelSchema::SameName(value.constData(), valueText);
                                 });
                break;
        }
        if (ok) return;
        QString expected;
        switch (known->type) {
            case BrantelSchema::Type::Text:
                break;
            case BrantelSchema::Type::Number:
                expected = QStringLiteral("a number");
                break;
            case BrantelSchema::Type::Integer:
                expected = QStringLiteral("a whole number");
                break;
            case BrantelSchema::Type::Choice:
                expected = known->values.join(QStringLiteral(" or "));
                break;
        }
        throw Fail(
            QStringLiteral("attribute %1 is %2; expected %3")
                .arg(known->name, simreaders::Quoted(QString::fromUtf8(valueText)), expected));
    });
    // XML gives no attribute twice: all required ones are there when as
    // many were given.
    if (required == rule.requiredCount) return;
    for (const auto& a : rule.attributes)
        if (a.required && !attributes.Has(a.nameUtf8.constData()))
            throw Fail(QStringLiteral("expected attribute %1 on %2")
                           .arg(simreaders::Quoted(a.name), Tag(tag)));
}

void SchemaWalker::EndElement(Handler& handler) {
    if (!m_StrayText.isEmpty()) CheckStrayText();
    Frame& frame = m_Stack.back();
    for (const BrantelSchema::Element* child : frame.rule->childList) {
        if (child->min > 0 && CountOf(frame.counts, child) < child->min)
            throw Fail(QStringLiteral("expected %1 %2 in %3")
                           .arg(child->min == 1 ? QStringLiteral("a") : QString::number(child->min),
                                Tag(child->tag), Tag(frame.Tag())));
    }
    handler.End(*frame.rule);
    m_Stack.pop_back();
}

}  // namespace brantel
