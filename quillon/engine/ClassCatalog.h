#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillon {

class WorkspaceDatabase;

// The attribute types a class may define.
inline const QStringList& AttributeTypeNames() {
    static const QStringList names = {"Integer", "Real", "Enum", "Date", "Boolean", "String"};
    return names;
}

struct AttributeDef {
    QString Name;
    QString Type;  // one of AttributeTypeNames()
    QString Unit;
    QStringList EnumValues;
};

struct ClassInfo {
    QString Name;
    QString DisplayName;
    QString BaseClass;                     // empty: none
    QString Usage;                         // "Stream", "Block", "RunData", "Component", "Port", ...
    std::vector<AttributeDef> Attributes;  // its own, without inherited ones
};

// The workspace's classes and attribute definitions held in memory. Loaded
// once per connection; the classes change only when a seed is loaded.
class ClassCatalog {
public:
    static ClassCatalog Load(WorkspaceDatabase& db);

    const ClassInfo* Find(const QString& name) const;
    // True when the chain of base classes of className reaches baseName in
    // one or more steps.
    bool IsDerived(const QString& className, const QString& baseName) const;
    bool IsOrDerives(const QString& className, const QString& baseName) const {
        return className == baseName || IsDerived(className, baseName);
    }
    // Every class whose chain reaches baseName, in name order.
    QStringList DerivedClasses(const QString& baseName) const;
    // The definition of an attribute on the class or the nearest base that
    // defines it; nullptr when none does.
    const AttributeDef* Attribute(const QString& className, const QString& attribute) const;
    QStringList ClassNames() const;
    // The class an application's class maps to; empty when none does.
    QString SimulationClass(const QString& application, const QString& applicationClass) const;

private:
    // A lookup remembered from the last call; a copy of the catalog starts
    // without it, as its pointers would name the other catalog's classes.
    template <typename T>
    struct Remembered {
        Remembered() = default;
        Remembered(const Remembered&) {}
        Remembered& operator=(const Remembered&) {
            Last.reset();
            return *this;
        }
        std::optional<T> Last;
    };
    // The chain of the class Attribute looked up last: a write asks for
    // every attribute of one class in turn.
    struct Chain {
        QString Of;
        std::vector<const ClassInfo*> Classes;
    };

    QHash<QString, ClassInfo> m_Classes;
    mutable Remembered<Chain> m_LastChain;
    QHash<QString, QString> m_SimulationClasses;  // key: application + '\n' + class
    // The pair SimulationClass looked up last: an import asks for one pair
    // object after object.
    struct LastPair {
        QString Application;
        QString ApplicationClass;
        QString Class;
    };
    mutable Remembered<LastPair> m_LastPair;
};

}  // namespace quillon
