#pragma once

#include <QString>

class CDbObject;

// The tie from a workspace object to the simulation object it came from.
// Association points back at the owning CDbObject and does not own it.
class CSimObject {
public:
    void Add(CDbObject* objDBItem, const QString& strSimName, qint32 nSimIndex) {
        m_Association = objDBItem;
        m_SimulatorName = strSimName;
        m_Index = nSimIndex;
    }

    CDbObject* Association() const { return m_Association; }
    void setAssociation(CDbObject* objDBItem) { m_Association = objDBItem; }

    qint32 Index() const { return m_Index; }
    void setIndex(qint32 nIndex) { m_Index = nIndex; }

    const QString& SimulatorName() const { return m_SimulatorName; }
    void setSimulatorName(const QString& strName) { m_SimulatorName = strName; }

    const QString& DisplayName() const { return m_SimulatorName; }

private:
    CDbObject* m_Association = nullptr;
    QString m_SimulatorName;
    qint32 m_Index = 1;
};
