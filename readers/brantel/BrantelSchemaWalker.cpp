#include "BrantelSchemaWalker.h"

#include "common/InputFailure.h"
#include "common/NumberText.h"

#include <QXmlStreamReader>

#include <algorithm>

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

void SchemaWalker::Walk(const QByteArray& data, Handler& handler) {
    m_Stack.clear();
    // Stops at the first character that is not white space.
    const bool blank = std::all_of(data.begin(), data.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    if (blank)
        throw simreaders::InputFailure(
            m_File, simreaders::LineWhere(1),
            QStringLiteral("the file is empty; expected a Brantel case (%1)")
                .arg(Tag(m_Schema.Root())));
    QXmlStreamReader xml(data);
    auto here = [&xml] {
        return simreaders::LineColumnWhere(int(xml.lineNumber()), int(xml.columnNumber()));
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                throw simreaders::InputFailure(
                    m_File, here(),
                    QStringLiteral("a document type declaration is not accepted in a Brantel "
                                   "case file"));
            case QXmlStreamReader::StartElement:
                StartElement(xml.name(), xml.attributes(), int(xml.lineNumber()), handler);
                break;
            case QXmlStreamReader::Characters:
                // Text comes in pieces (around entity references, CDATA):
                // a text element gets every piece, white space included.
                if (!m_Stack.empty() && m_Stack.back().rule->text)
                    handler.Text(xml.text());
                else if (!xml.isWhitespace())
                    throw Fail(
                        QStringLiteral("unexpected text %1 in %2")
                            .arg(simreaders::Quoted(xml.text().trimmed()),
                                 Tag(m_Stack.empty() ? QStringView() : m_Stack.back().Tag())));
                break;
            case QXmlStreamReader::EndElement:
                EndElement(handler);
                break;
            default:
                break;
        }
    }
    if (xml.hasError())
        throw simreaders::InputFailure(
            m_File, here(), QStringLiteral("not well-formed XML: %1").arg(xml.errorString()));
}

void SchemaWalker::StartElement(QStringView tag, const QXmlStreamAttributes& attributes, int line,
                                Handler& handler) {
    Frame frame;
    frame.line = line;
    frame.position = 1;
    if (m_Stack.empty()) {
        frame.unknownTag = tag.toString();
        m_Stack.push_back(frame);
        if (tag != m_Schema.Root())
            throw Fail(QStringLiteral("expected %1 as the root element, found %2")
                           .arg(Tag(m_Schema.Root()), Tag(tag)));
        m_Stack.back().rule = m_Schema.Find(m_Schema.Root());
        // The version first: a newer file fails on its version, not on the
        // first element this reader does not know.
        const QStringList& versions = m_Schema.Versions();
        const QLatin1String versionName("version");
        if (!attributes.hasAttribute(versionName))
            throw Fail(QStringLiteral("expected a version attribute (%1)")
                           .arg(versions.join(QStringLiteral(" or "))));
        const QString version = attributes.value(versionName).toString();
        if (!versions.contains(version))
            throw Fail(
                QStringLiteral("format version %1 is not supported; expected %2")
                    .arg(simreaders::Quoted(version), versions.join(QStringLiteral(" or "))));
    } else {
        Frame& parent = m_Stack.back();
        const BrantelSchema::Element* rule = parent.rule->Child(tag);
        if (!rule) {
            const QString parentTag = parent.Tag().toString();
            const QStringList allowed = parent.rule->children;
            frame.unknownTag = tag.toString();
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
                           .arg(Tag(tag)));
    }
    CheckAttributes(*m_Stack.back().rule, attributes);
    handler.Start(*m_Stack.back().rule, attributes);
}

void SchemaWalker::CheckAttributes(const BrantelSchema::Element& rule,
                                   const QXmlStreamAttributes& attributes) const {
    const QStringView tag = m_Stack.back().Tag();
    for (const QXmlStreamAttribute& attr : attributes) {
        const QStringView name = attr.qualifiedName();
        const BrantelSchema::Attribute* known = rule.FindAttribute(name);
        if (!known) {
            QStringList names;
            for (const auto& a : rule.attributes) names << a.name;
            throw Fail(names.isEmpty()
                           ? QStringLiteral("unknown attribute %1 on %2; it takes no attributes")
                                 .arg(simreaders::Quoted(name), Tag(tag))
                           : QStringLiteral("unknown attribute %1 on %2; expected %3")
                                 .arg(simreaders::Quoted(name), Tag(tag),
                                      names.join(QStringLiteral(", "))));
        }
        const QStringView value = attr.value();
        bool ok = true;
        QString expected;
        switch (known->type) {
            case BrantelSchema::Type::Text:
                break;
            case BrantelSchema::Type::Number:
                ok = simreaders::ParseNumber(value).has_value();
                expected = QStringLiteral("a number");
                break;
            case BrantelSchema::Type::Integer:
                static_cast<void>(value.trimmed().toInt(&ok));
                expected = QStringLiteral("a whole number");
                break;
            case BrantelSchema::Type::Choice:
                ok = known->values.contains(value);
                expected = known->values.join(QStringLiteral(" or "));
                break;
        }
        if (!ok)
            throw Fail(QStringLiteral("attribute %1 is %2; expected %3")
                           .arg(name, simreaders::Quoted(value), expected));
    }
    for (const auto& a : rule.attributes)
        if (a.required && !attributes.hasAttribute(a.name))
            throw Fail(QStringLiteral("expected attribute %1 on %2")
                           .arg(simreaders::Quoted(a.name), Tag(tag)));
}

void SchemaWalker::EndElement(Handler& handler) {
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
