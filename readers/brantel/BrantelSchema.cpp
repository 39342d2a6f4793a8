#include "BrantelSchema.h"

#include "BrantelXml.h"

#include "common/InputFailure.h"
#include "common/NumberText.h"

#include <QDomNamedNodeMap>
#include <QFile>

namespace brantel {

namespace {

const QString kBuiltInSchema = QStringLiteral(":/brantel/schema.xml");
const QString kVersion = QStringLiteral("version");

QString Tag(const QString& tag) {
    return QStringLiteral("<%1>").arg(tag);
}

QString TagList(const QStringList& tags) {
    QStringList shown;
    for (const QString& tag : tags) shown << Tag(tag);
    return shown.join(QStringLiteral(", "));
}

std::vector<QDomElement> ChildElements(const QDomElement& parent) {
    std::vector<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        children.push_back(child);
    return children;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("The Schema file %1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// The schema file's own entries, checked as strictly as a case file.
class SchemaParser {
public:
    explicit SchemaParser(QString file) : m_File(std::move(file)) {}

    BrantelSchema::Attribute ParseAttribute(const QDomElement& e) const {
        BrantelSchema::Attribute attribute;
        attribute.name = e.attribute(QStringLiteral("name"));
        if (attribute.name.isEmpty()) throw Bad(e, QStringLiteral("expected a name attribute"));
        attribute.required = Flag(e, QStringLiteral("required"));
        const QString type = e.attribute(QStringLiteral("type"), QStringLiteral("text"));
        if (type == QLatin1String("text")) {
            attribute.type = BrantelSchema::Type::Text;
        } else if (type == QLatin1String("number")) {
            attribute.type = BrantelSchema::Type::Number;
        } else if (type == QLatin1String("integer")) {
            attribute.type = BrantelSchema::Type::Integer;
        } else if (type == QLatin1String("choice")) {
            attribute.type = BrantelSchema::Type::Choice;
            attribute.values =
                e.attribute(QStringLiteral("values")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (attribute.values.isEmpty())
                throw Bad(e, QStringLiteral("expected the values of the choice"));
        } else {
            throw Bad(e, QStringLiteral("type %1; expected text, number, integer or choice")
                             .arg(simreaders::Quoted(type)));
        }
        return attribute;
    }

    int Count(const QDomElement& e, const QString& name, int fallback) const {
        if (!e.hasAttribute(name)) return fallback;
        const QString text = e.attribute(name);
        if (text == QLatin1String("unbounded")) return -1;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < 0)
            throw Bad(e, QStringLiteral("%1 is %2; expected a count or \"unbounded\"")
                             .arg(name, simreaders::Quoted(text)));
        return value;
    }

    bool Flag(const QDomElement& e, const QString& name) const {
        const QString text = e.attribute(name, QStringLiteral("no"));
        if (text == QLatin1String("yes")) return true;
        if (text == QLatin1String("no")) return false;
        throw Bad(
            e, QStringLiteral("%1 is %2; expected yes or no").arg(name, simreaders::Quoted(text)));
    }

    Failure Bad(const QDomElement& e, const QString& message) const {
        return simreaders::InputFailure(
            m_File,
            QStringLiteral("%1, <%2>").arg(simreaders::LineWhere(e.lineNumber()), e.tagName()),
            message);
    }

private:
    QString m_File;
};

}  // namespace

BrantelSchema BrantelSchema::BuiltIn() {
    static const BrantelSchema schema = Parse(ReadFile(kBuiltInSchema), kBuiltInSchema);
    return schema;
}

BrantelSchema BrantelSchema::Load(const QString& path) {
    return Parse(ReadFile(path), path);
}

BrantelSchema BrantelSchema::Parse(const QByteArray& data, const QString& fileName) {
    const QDomDocument document = LoadXml(data, fileName);
    const QDomElement top = document.documentElement();
    const SchemaParser parser(fileName);
    if (top.tagName() != QLatin1String("BrantelSchema"))
        throw parser.Bad(top, QStringLiteral("expected <BrantelSchema> as the root element"));
    BrantelSchema schema;
    schema.m_Root = top.attribute(QStringLiteral("root"));
    if (schema.m_Root.isEmpty()) throw parser.Bad(top, QStringLiteral("expected a root attribute"));
    for (const QDomElement& entry : ChildElements(top)) {
        if (entry.tagName() == QLatin1String("Version")) {
            const QString version = entry.text().trimmed();
            if (version.isEmpty()) throw parser.Bad(entry, QStringLiteral("expected a version"));
            schema.m_Versions << version;
        } else if (entry.tagName() == QLatin1String("Element")) {
            Element element;
            element.path = entry.attribute(QStringLiteral("path"));
            if (element.path.isEmpty())
                throw parser.Bad(entry, QStringLiteral("expected a path attribute"));
            if (schema.m_Elements.contains(element.path))
                throw parser.Bad(entry, QStringLiteral("%1 is described twice").arg(element.path));
            const qsizetype slash = element.path.lastIndexOf(QLatin1Char('/'));
            const QString parent = slash < 0 ? QString() : element.path.left(slash);
            if (parent.isEmpty() ? element.path != schema.m_Root
                                 : !schema.m_Elements.contains(parent))
                throw parser.Bad(entry,
                                 QStringLiteral("%1 is not below an element described before it")
                                     .arg(element.path));
            element.min = parser.Count(entry, QStringLiteral("min"), 0);
            element.max = parser.Count(entry, QStringLiteral("max"), -1);
            element.text = parser.Flag(entry, QStringLiteral("text"));
            for (const QDomElement& a : ChildElements(entry)) {
                if (a.tagName() != QLatin1String("Attribute"))
                    throw parser.Bad(a, QStringLiteral("expected <Attribute>"));
                element.attributes.push_back(parser.ParseAttribute(a));
            }
            if (!parent.isEmpty())
                schema.m_Elements[parent].children << element.path.mid(slash + 1);
            schema.m_Elements.insert(element.path, element);
        } else {
            throw parser.Bad(entry, QStringLiteral("expected <Version> or <Element>"));
        }
    }
    if (schema.m_Versions.isEmpty())
        throw parser.Bad(top, QStringLiteral("expected at least one <Version>"));
    if (!schema.m_Elements.contains(schema.m_Root))
        throw parser.Bad(
            top, QStringLiteral("expected an <Element> for the root %1").arg(schema.m_Root));
    return schema;
}

const BrantelSchema::Element* BrantelSchema::Find(const QString& path) const {
    const auto it = m_Elements.constFind(path);
    return it == m_Elements.constEnd() ? nullptr : &it.value();
}

void BrantelSchema::Validate(const QDomElement& root, const QString& caseFile) const {
    if (root.tagName() != m_Root)
        throw ElementFailure(caseFile, root, root.tagName(),
                             QStringLiteral("expected %1 as the root element, found %2")
                                 .arg(Tag(m_Root), Tag(root.tagName())));
    // The version first: a newer file fails on its version, not on the
    // first element this reader does not know.
    const QString version = root.attribute(kVersion);
    if (!m_Versions.contains(version))
        throw ElementFailure(
            caseFile, root, m_Root,
            root.hasAttribute(kVersion)
                ? QStringLiteral("format version %1 is not supported; expected %2")
                      .arg(simreaders::Quoted(version), m_Versions.join(QStringLiteral(" or ")))
                : QStringLiteral("expected a version attribute (%1)")
                      .arg(m_Versions.join(QStringLiteral(" or "))));
    ValidateElement(root, *Find(m_Root), m_Root, caseFile);
}

void BrantelSchema::ValidateElement(const QDomElement& element, const Element& rule,
                                    const QString& where, const QString& caseFile) const {
    const QString tag = element.tagName();
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attr = attributes.item(i).toAttr();
        const Attribute* known = nullptr;
        for (const Attribute& a : rule.attributes)
            if (a.name == attr.name()) known = &a;
        if (!known) {
            QStringList names;
            for (const Attribute& a : rule.attributes) names << a.name;
            throw ElementFailure(
                caseFile, element, where,
                names.isEmpty()
                    ? QStringLiteral("unknown attribute %1 on %2; it takes no attributes")
                          .arg(simreaders::Quoted(attr.name()), Tag(tag))
                    : QStringLiteral("unknown attribute %1 on %2; expected %3")
                          .arg(simreaders::Quoted(attr.name()), Tag(tag),
                               names.join(QStringLiteral(", "))));
        }
        const QString value = attr.value();
        bool ok = true;
        QString expected;
        switch (known->type) {
            case Type::Text:
                break;
            case Type::Number:
                ok = simreaders::ParseNumber(value).has_value();
                expected = QStringLiteral("a number");
                break;
            case Type::Integer:
                static_cast<void>(value.trimmed().toInt(&ok));
                expected = QStringLiteral("a whole number");
                break;
            case Type::Choice:
                ok = known->values.contains(value);
                expected = known->values.join(QStringLiteral(" or "));
                break;
        }
        if (!ok)
            throw ElementFailure(caseFile, element, where,
                                 QStringLiteral("attribute %1 is %2; expected %3")
                                     .arg(attr.name(), simreaders::Quoted(value), expected));
    }
    for (const Attribute& a : rule.attributes)
        if (a.required && !element.hasAttribute(a.name))
            throw ElementFailure(caseFile, element, where,
                                 QStringLiteral("expected attribute %1 on %2")
                                     .arg(simreaders::Quoted(a.name), Tag(tag)));

    QHash<QString, int> counts;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QString childTag = node.toElement().tagName();
            if (!rule.children.contains(childTag))
                throw ElementFailure(
                    caseFile, node.toElement(), where + QLatin1Char('/') + childTag,
                    rule.children.isEmpty()
                        ? QStringLiteral("unknown element %1 in %2; it holds no elements")
                              .arg(Tag(childTag), Tag(tag))
                        : QStringLiteral("unknown element %1 in %2; expected %3")
                              .arg(Tag(childTag), Tag(tag), TagList(rule.children)));
            ++counts[childTag];
        } else if ((node.isText() || node.isCDATASection()) && !rule.text &&
                   !node.nodeValue().trimmed().isEmpty()) {
            throw simreaders::InputFailure(
                caseFile,
                QStringLiteral("%1, %2").arg(simreaders::LineWhere(node.lineNumber()), where),
                QStringLiteral("unexpected text %1 in %2")
                    .arg(simreaders::Quoted(node.nodeValue().trimmed()), Tag(tag)));
        }
    }
    for (const QString& childTag : rule.children) {
        const Element& childRule = *Find(rule.path + QLatin1Char('/') + childTag);
        const int count = counts.value(childTag);
        if (count < childRule.min)
            throw ElementFailure(
                caseFile, element, where,
                QStringLiteral("expected %1 %2 in %3")
                    .arg(childRule.min == 1 ? QStringLiteral("a") : QString::number(childRule.min),
                         Tag(childTag), Tag(tag)));
    }
    QHash<QString, int> positions;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString childTag = child.tagName();
        const Element& childRule = *Find(rule.path + QLatin1Char('/') + childTag);
        const int position = ++positions[childTag];
        const int count = counts.value(childTag);
        const QString childWhere = ChildPath(where, childTag, position, count);
        if (childRule.max >= 0 && position > childRule.max)
            throw ElementFailure(caseFile, child, childWhere,
                                 QStringLiteral("%1 may hold at most %2 %3")
                                     .arg(Tag(tag))
                                     .arg(childRule.max)
                                     .arg(Tag(childTag)));
        ValidateElement(child, childRule, childWhere, caseFile);
    }
}

}  // namespace brantel
