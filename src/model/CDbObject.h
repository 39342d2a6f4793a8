#pragma once

#include "model/CSimObject.h"
#include "model/KeyedCollection.h"

#include <QString>

#include <memory>

// One workspace object as the program knows it: an imported block, stream or
// run-data object, or an equipment item, process stream or port read for
// mapping.
class CDbObject {
public:
    CDbObject() = default;
    CDbObject(const CDbObject&) = delete;
    CDbObject& operator=(const CDbObject&) = delete;

    qint32 DbIndex() const { return m_DbIndex; }
    void setDbIndex(qint32 nIndex) { m_DbIndex = nIndex; }

    qint32 OID() const { return m_OID; }
    void setOID(qint32 nOID) { m_OID = nOID; }

    const QString& Class() const { return m_Class; }
    void setClass(const QString& strClass) { m_Class = strClass; }

    const QString& ClassDisplayName() const { return m_ClassDisplayName; }
    void setClassDisplayName(const QString& strClassDisplayName) {
        m_ClassDisplayName = strClassDisplayName;
    }

    const QString& DatabaseName() const { return m_DatabaseName; }
    void setDatabaseName(const QString& strName) { m_DatabaseName = strName; }

    bool CanEdit() const { return m_CanEdit; }

    void AddReference(qint32 nOID) { References().Add(nOID, OidKey(nOID)); }
    void ClearReferences() { m_References = std::make_unique<OidSet>(); }

    bool Transferred() const { return m_Transferred; }
    void setTransferred(bool bTransferred) { m_Transferred = bTransferred; }

    const QString& DisplayName() const { return m_DisplayName; }
    void setDisplayName(const QString& strName) { m_DisplayName = strName; }

    qint32 Parent() const { return m_Parent; }
    void setParent(qint32 nOID) { m_Parent = nOID; }

    void AddChild(qint32 nOID) { Children().Add(nOID, OidKey(nOID)); }

    // The object owns its simulator reference; the reference points back here.
    CSimObject* SimulatorReference() const { return m_SimulatorReference.get(); }
    void setSimulatorReference(std::unique_ptr<CSimObject> objRef) {
        m_SimulatorReference = std::move(objRef);
    }

    // Program-internal: set when objects are built from a workspace read.
    void setCanEdit(bool bCanEdit) { m_CanEdit = bCanEdit; }

    // Program-internal: never answer "none"; an absent set is created empty.
    OidSet& References() {
        if (!m_References) m_References = std::make_unique<OidSet>();
        return *m_References;
    }
    OidSet& Children() {
        if (!m_Children) m_Children = std::make_unique<OidSet>();
        return *m_Children;
    }

private:
    qint32 m_DbIndex = 1;
    qint32 m_OID = -1;
    QString m_Class;
    QString m_DatabaseName;
    QString m_DisplayName;
    bool m_CanEdit = false;
    qint32 m_Parent = -1;
    QString m_ClassDisplayName;
    std::unique_ptr<OidSet> m_References;
    bool m_Transferred = false;
    std::unique_ptr<OidSet> m_Children;
    std::unique_ptr<CSimObject> m_SimulatorReference;
};

using DbObjectPtr = std::shared_ptr<CDbObject>;

// A name-keyed set of workspace objects (keyed by display name). Items are
// shared so that one object can sit in several sets, as the mapper needs.
using DbObjectSet = KeyedCollection<DbObjectPtr>;
