#pragma once

#include "model/KeyedCollection.h"

#include <QString>

#include <memory>
#include <vector>

// A class derived from a target class: its name and its display name.
struct DerivedClassEntry {
    QString Name;
    QString DisplayName;
};

// One database class as the mapper knows it. An entry of the class table is a
// source class whose mappable classes are the target classes its objects may
// be mapped onto; those entries are CQuillonClasses of their own, without
// mappable classes.
class CQuillonClass {
public:
    CQuillonClass() = default;
    CQuillonClass(QString strName, bool bMultiMappable, QString strDisplayName)
        : m_Name(std::move(strName)),
          m_DisplayName(std::move(strDisplayName)),
          m_IsMultiMappable(bMultiMappable) {}
    CQuillonClass(const CQuillonClass&) = delete;
    CQuillonClass& operator=(const CQuillonClass&) = delete;

    const QString& Name() const { return m_Name; }
    void setName(const QString& strName) { m_Name = strName; }
    const QString& DisplayName() const { return m_DisplayName; }
    void setDisplayName(const QString& strName) { m_DisplayName = strName; }
    bool IsMultiMappable() const { return m_IsMultiMappable; }
    void setIsMultiMappable(bool bFlag) { m_IsMultiMappable = bFlag; }

    int MappableClassesCount() const { return m_Mappable ? m_Mappable->Count() : 0; }

    // nullptr when there is none at the 1-based position or under the name.
    CQuillonClass* MappableClass(int nIndex) const {
        if (!m_Mappable) return nullptr;
        const auto* found = m_Mappable->At(nIndex);
        return found ? found->get() : nullptr;
    }
    CQuillonClass* MappableClass(const QString& strName) const {
        if (!m_Mappable) return nullptr;
        const auto* found = m_Mappable->Find(strName);
        return found ? found->get() : nullptr;
    }

    // The mappable class under the name; one already filed is answered as it
    // is, without taking the flag or display name given here.
    CQuillonClass& AddMappableClass(const QString& strName, bool bMultiMappable,
                                    const QString& strDisplayName) {
        if (CQuillonClass* existing = MappableClass(strName)) return *existing;
        if (!m_Mappable)
            m_Mappable = std::make_unique<KeyedCollection<std::shared_ptr<CQuillonClass>>>();
        auto entry = std::make_shared<CQuillonClass>(strName, bMultiMappable, strDisplayName);
        m_Mappable->Add(entry, strName);
        return *entry;
    }

    void AddDerivedClasses(std::vector<DerivedClassEntry> vClasses) {
        m_DerivedClasses = std::move(vClasses);
    }
    const std::vector<DerivedClassEntry>& DerivedClasses() const { return m_DerivedClasses; }

private:
    QString m_Name;
    QString m_DisplayName;
    bool m_IsMultiMappable = false;
    std::unique_ptr<KeyedCollection<std::shared_ptr<CQuillonClass>>> m_Mappable;
    std::vector<DerivedClassEntry> m_DerivedClasses;
};

using QuillonClassPtr = std::shared_ptr<CQuillonClass>;
// The class table: one entry per source class, keyed by Name.
using QuillonClassSet = KeyedCollection<QuillonClassPtr>;
