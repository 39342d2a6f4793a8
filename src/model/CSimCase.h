#pragma once

#include "model/KeyedCollection.h"

#include <QString>

#include <memory>

// One simulation case of the workspace: a named set of associated objects.
class CSimCase {
public:
    CSimCase() = default;

    qint32 OID() const { return m_OID; }
    void setOID(qint32 nOID) { m_OID = nOID; }

    const QString& Name() const { return m_Name; }
    void setName(const QString& strName) { m_Name = strName; }

    int AssociationCount() const { return m_Associations.Count(); }

    // The OID at a 1-based position or under a key text; -1 when absent.
    qint32 AssociationItem(int position) const {
        const qint32* oid = m_Associations.At(position);
        return oid ? *oid : -1;
    }
    qint32 AssociationItem(const QString& key) const {
        const qint32* oid = m_Associations.Find(key);
        return oid ? *oid : -1;
    }

    void RemoveAssociation(const QString& strKey) { m_Associations.Remove(strKey); }
    void AddAssociation(qint32 nOID) { m_Associations.Add(nOID, OidKey(nOID)); }

    OidSet& Associations() { return m_Associations; }
    const OidSet& Associations() const { return m_Associations; }
    // An empty collection installs a fresh set; otherwise the given one becomes the set.
    void setAssociations(OidSet objRefs) {
        m_Associations = objRefs.IsEmpty() ? OidSet() : std::move(objRefs);
    }

private:
    qint32 m_OID = -1;
    QString m_Name;
    OidSet m_Associations;
};

using SimCasePtr = std::shared_ptr<CSimCase>;
using SimCaseSet = KeyedCollection<SimCasePtr>;
