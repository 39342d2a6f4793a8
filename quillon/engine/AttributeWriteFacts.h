#pragma once

#include "quillon/engine/ObjectStore.h"

#include <QHash>
#include <QString>

#include <vector>

namespace quillon {

class ClassCatalog;
struct AttributeDef;

// What a write of one attribute name on an object of one class needs: the
// name's parsed form, the class's definition of it, and the reply's opening
// tag and warning. The same for every write of that name.
struct AttributeWriteFact {
    QString Name;  // as the caller wrote it
    AttributeName Parsed;
    const AttributeDef* Def = nullptr;  // nullptr: the class does not define it
    QString Type;                       // the definition's type, "String" without one
    QString OpeningTag;                 // <Att Name=".." Type="..">
    QString Warning;                    // the KelvoWarning body, without a definition
    QString Head;                       // the opening tag and the warning
    bool Real = false;                  // the definition's type is Real
};

// The facts of each name worked out once per class, for as long as the
// catalog they come from. Objects of one kind list their attributes alike
// and in the same order, so the next name is nearly always the one after the
// last; otherwise it is found by name. Bases of one class share their texts,
// so components of one attribute compare by address.
class AttributeWriteFacts {
public:
    explicit AttributeWriteFacts(const ClassCatalog& catalog) : m_Catalog(catalog) {}
    const AttributeWriteFact& Of(const QString& className, const QString& name) {
        // Inline for the common case: the class and the name after the last.
        if (m_Last < m_Classes.size()) {
            OfClass& of = m_Classes[m_Last];
            if (of.Next < of.Facts.size() && SameText(of.Name, className) &&
                SameText(of.Facts[of.Next].Name, name))
                return of.Facts[of.Next++];
        }
        return Find(className, name);
    }

private:
    // Readers hand out one shared text per name, and a class's name is the
    // catalog's: the same text nearly always, which settles it at one look.
    // Each fact keeps its texts, so an address seen is never another text's.
    static bool SameText(const QString& a, const QString& b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }
    const AttributeWriteFact& Find(const QString& className, const QString& name);
    struct OfClass {
        QString Name;
        std::vector<AttributeWriteFact> Facts;
        QHash<QString, size_t> ByName;
        QHash<QString, QString> Bases;
        size_t Next = 0;
    };
    OfClass& ClassFacts(const QString& className);
    AttributeWriteFact Build(OfClass& of, const QString& name) const;

    const ClassCatalog& m_Catalog;
    std::vector<OfClass> m_Classes;
    size_t m_Last = 0;
};

}  // namespace quillon
