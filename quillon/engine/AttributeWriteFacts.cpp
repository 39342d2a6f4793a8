/*
 * Keeps, per class and attribute name, the parsed name, the definition and the ready-made reply
 * tag, so that repeated writes need not work them out again. Find gets the class's group from
 * ClassFacts, tries the fact expected next, then the index by name, and calls Build only for a new
 * name. m_Last and each group's Next carry the position from call to call.
 */
#include "quillon/engine/AttributeWriteFacts.h"

#include "quillon/engine/ClassCatalog.h"
#include "quillon/engine/ReplyXml.h"

#include <QStringBuilder>

namespace quillon {

namespace {
// Names made up per run would pile up; starting afresh is cheap.
constexpr size_t kFactsPerClassAtMost = 4096;
constexpr size_t kClassesAtMost = 256;
}  // namespace

AttributeWriteFacts::OfClass& AttributeWriteFacts::ClassFacts(const QString& className) {
    if (m_Last < m_Classes.size() && SameText(m_Classes[m_Last].Name, className))
        return m_Classes[m_Last];
    for (size_t i = 0; i < m_Classes.size(); ++i)
        if (m_Classes[i].Name == className) {
            m_Last = i;
            return m_Classes[i];
        }
    // Drops the facts of all classes at once, so references handed out earlier end here.
    if (m_Classes.size() >= kClassesAtMost) m_Classes.clear();
    m_Classes.push_back({});
    m_Classes.back().Name = className;
    m_Last = m_Classes.size() - 1;
    return m_Classes.back();
}

AttributeWriteFact AttributeWriteFacts::Build(OfClass& of, const QString& name) const {
    AttributeWriteFact fact;
    fact.Name = name;
    fact.Parsed = ParseAttributeName(name);
    // The first fact with a given base stores its text and later ones take that same text over,
    // which is what lets bases be compared by address.
    const auto shared = of.Bases.constFind(fact.Parsed.Base);
    if (shared != of.Bases.constEnd())
        fact.Parsed.Base = *shared;
    else
        of.Bases.insert(fact.Parsed.Base, fact.Parsed.Base);
    fact.Def = m_Catalog.Attribute(of.Name, fact.Parsed.Base);
    if (fact.Def) {
        fact.Type = fact.Def->Type;
    } else {
        fact.Type = QStringLiteral("String");
        fact.Warning = QStringLiteral("<KelvoWarning Desc=\"%1\"/>")
                           .arg(XmlEscape(QStringLiteral("Class %1 does not define attribute %2; "
                                                         "the value is stored as text")
                                              .arg(of.Name, fact.Parsed.Base)));
    }
    fact.OpeningTag = QLatin1String("<Att Name=\"") % XmlEscape(name) %
                      QLatin1String("\" Type=\"") % XmlEscape(fact.Type) % QLatin1String("\">");
    fact.Head = fact.OpeningTag + fact.Warning;
    fact.Real = fact.Def && fact.Type == QLatin1String("Real");
    return fact;
}

const AttributeWriteFact& AttributeWriteFacts::Find(const QString& className, const QString& name) {
    OfClass& of = ClassFacts(className);
    // Tested again because the inline test looks only at the class used last; after a change of
    // class this group's Next may still fit.
    if (of.Next < of.Facts.size() && SameText(of.Facts[of.Next].Name, name))
        return of.Facts[of.Next++];
    const auto known = of.ByName.constFind(name);
    if (known != of.ByName.constEnd()) {
        // Resumes the sequence after a jump: with facts A, B, C, finding B by name sets Next to 2,
        // and a following C matches at once.
        of.Next = *known + 1;
        return of.Facts[*known];
    }
    if (of.Facts.size() >= kFactsPerClassAtMost) {
        // ByName holds positions in Facts, so the two must be emptied together.
        of.Facts.clear();
        of.ByName.clear();
        of.Bases.clear();
    }
    // Growth may move the facts, so a reference returned earlier holds only until a new name is
    // added.
    of.Facts.push_back(Build(of, name));
    of.ByName.insert(name, of.Facts.size() - 1);
    of.Next = of.Facts.size();
    return of.Facts.back();
}

}  // namespace quillon
