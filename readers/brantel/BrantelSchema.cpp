/*
 * Turns a schema XML text into the table of element rules that the walker checks case files
 * against. Parse makes one pass over the top-level entries, collecting versions and building a
 * rule for each element path, while SchemaParser reads the attributes of an entry and words the
 * failures. Rules are linked to their parents as they are read, so the order of entries matters: a
 * parent has to come before its children. The first bad entry ends the parse with a Failure, so a
 * caller gets a complete schema or none.
 */
#include "BrantelSchema.h"

#include "BrantelXml.h"

#include "common/InputFailure.h"
#include "common/SettingsTextFile.h"

#include <QDomElement>
#include <QFile>

namespace brantel {

namespace {

// The ":/" prefix makes QFile read from the resources built into the program. Parse also gets this
// text as the file name shown in failures.
const QString kBuiltInSchema = QStringLiteral(":/brantel/schema.xml");
// Direct children only, in document order, which Parse relies on to meet parents first. Text and
// comments between them are skipped.
std::vector<QDomElement> ChildElements(const QDomElement& parent) {
    std::vector<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        children.push_back(child);
    return children;
}

QByteArray BuiltInText() {
    QFile file(kBuiltInSchema);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The built-in Brantel schema is missing"));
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
        attribute.nameUtf8 = attribute.name.toUtf8();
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
            // Values are separated by spaces, so a single value can't contain one; repeated spaces
            // add no empty values.
            attribute.values =
                e.attribute(QStringLiteral("values")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (attribute.values.isEmpty())
                throw Bad(e, QStringLiteral("expected the values of the choice"));
            for (const QString& value : attribute.values)
                attribute.valuesUtf8.push_back(value.toUtf8());
        } else {
            throw Bad(e, QStringLiteral("type %1; expected text, number, integer or choice")
                             .arg(simreaders::Quoted(type)));
        }
        return attribute;
    }

    // An absent attribute gives the fallback. Negative numbers are refused, so -1 can only come
    // from "unbounded" or from the fallback. For example, max="3" gives 3 and max="-1" fails.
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

    // An absent flag counts as no. The comparison is exact, so "Yes" or "true" is refused.
    bool Flag(const QDomElement& e, const QString& name) const {
        const QString text = e.attribute(name, QStringLiteral("no"));
        if (text == QLatin1String("yes")) return true;
        if (text == QLatin1String("no")) return false;
        throw Bad(
            e, QStringLiteral("%1 is %2; expected yes or no").arg(name, simreaders::Quoted(text)));
    }

    // Builds the failure without raising it; callers throw the result.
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
    // Parsed once, on the first call. The copies handed out share the same Element objects, so
    // they are cheap.
    static const BrantelSchema schema = Parse(BuiltInText(), kBuiltInSchema);
    return schema;
}

BrantelSchema BrantelSchema::Load(const QString& path) {
    return Parse(simreaders::ReadSettingsData(path, QStringLiteral("Schema")), path);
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
            auto shared = std::make_shared<Element>();
            Element& element = *shared;
            element.path = entry.attribute(QStringLiteral("path"));
            if (element.path.isEmpty())
                throw parser.Bad(entry, QStringLiteral("expected a path attribute"));
            if (schema.m_Elements.contains(element.path))
                throw parser.Bad(entry, QStringLiteral("%1 is described twice").arg(element.path));
            // For "BrantelCase/Streams/Stream" the parent is "BrantelCase/Streams" and the tag
            // "Stream". A path without a slash has no parent and must be the root itself.
            const qsizetype slash = element.path.lastIndexOf(QLatin1Char('/'));
            const QString parent = slash < 0 ? QString() : element.path.left(slash);
            if (parent.isEmpty() ? element.path != schema.m_Root
                                 : !schema.m_Elements.contains(parent))
                throw parser.Bad(entry,
                                 QStringLiteral("%1 is not below an element described before it")
                                     .arg(element.path));
            element.tag = slash < 0 ? element.path : element.path.mid(slash + 1);
            element.tagUtf8 = element.tag.toUtf8();
            // Without min and max an element is optional and may occur any number of times.
            element.min = parser.Count(entry, QStringLiteral("min"), 0);
            element.max = parser.Count(entry, QStringLiteral("max"), -1);
            element.text = parser.Flag(entry, QStringLiteral("text"));
            for (const QDomElement& a : ChildElements(entry)) {
                if (a.tagName() != QLatin1String("Attribute"))
                    throw parser.Bad(a, QStringLiteral("expected <Attribute>"));
                element.attributes.push_back(parser.ParseAttribute(a));
                // The walker compares this with the number of required attributes it met, and
                // searches for a missing one only when they differ.
                if (element.attributes.back().required) ++element.requiredCount;
            }
            QStringList names;
            for (const Attribute& a : element.attributes) names << a.name;
            names.removeDuplicates();
            // The walker marks attributes seen in a 64-bit mask by index, which needs at most 64
            // distinct names. One element that breaks this clears the flag for the whole schema.
            // Names a, b, a shrink to 2 against 3 attributes, for instance.
            if (element.attributes.size() > 64 || size_t(names.size()) != element.attributes.size())
                schema.m_AttributesAreDistinct = false;
            if (!parent.isEmpty()) {
                Element& parentRule = *schema.m_Elements.value(parent);
                const QString tag = element.path.mid(slash + 1);
                parentRule.children << tag;
                // Plain pointers are enough here: each Element stays at its heap address while
                // m_Elements or a copy of it holds it, even when the hash grows.
                parentRule.childRules.insert(tag, shared.get());
                parentRule.childList.push_back(shared.get());
            }
            // Comes last because it gives up shared, which the links above still read.
            schema.m_Elements.insert(element.path, std::move(shared));
        } else {
            throw parser.Bad(entry, QStringLiteral("expected <Version> or <Element>"));
        }
    }
    if (schema.m_Versions.isEmpty())
        throw parser.Bad(top, QStringLiteral("expected at least one <Version>"));
    // The walker uses the root's rule without a null check, so a schema lacking it must not get
    // out of here.
    if (!schema.m_Elements.contains(schema.m_Root))
        throw parser.Bad(
            top, QStringLiteral("expected an <Element> for the root %1").arg(schema.m_Root));
    return schema;
}

// Null for a path the schema doesn't describe. The pointer stays good as long as this schema or a
// copy of it lives.
const BrantelSchema::Element* BrantelSchema::Find(const QString& path) const {
    const auto it = m_Elements.constFind(path);
    return it == m_Elements.constEnd() ? nullptr : it.value().get();
}

}  // namespace brantel
