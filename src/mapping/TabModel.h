#pragma once

#include "mapping/MapList.h"
#include "mapping/MapTable.h"
#include "model/CDbObject.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class MapperModel;

// The kinds of the three tabs, in tab order; each is also the usage text of
// the mapper's object look-ups.
enum class TabKind { Stream = 0, Block = 1, Port = 2 };

// Which of a tab's five buttons are enabled.
struct TabButtons {
    bool Map = false;
    bool UnMap = false;
    bool AutoMap = false;
    bool Add = false;
    bool Remove = false;
    bool operator==(const TabButtons&) const = default;
};

// One tab of the mapper: its kind, source, target and removable lists, its
// mapping table with the selected row, its two object sets and the state of
// its buttons. The actions that change it are in MappingActions.
class TabModel : public QObject {
    Q_OBJECT
public:
    TabModel(MapperModel& mapper, TabKind kind);

    MapperModel& Mapper() const { return m_Mapper; }
    TabKind Kind() const { return m_Kind; }
    // "Stream", "Block" or "Port".
    QString Usage() const;
    // "StreamMapGrid", ...: also the name of the tab's mapping set.
    QString GridName() const;
    QString Caption() const;
    // The captions of the source and target lists.
    QString SourceLabel() const;
    QString TargetLabel() const;

    MapList& SourceList() { return m_Source; }
    MapList& TargetList() { return m_Target; }
    MapList& RemoveList() { return m_Remove; }
    MapTable& Table() { return m_Table; }
    const MapTable& Table() const { return m_Table; }

    // Row 1 at the start; 0 never happens unless set so.
    int SelectedRow() const { return m_SelectedRow; }
    void SetSelectedRow(int row);

    // The tab's object sets; nullptr when absent.
    DbObjectSet* Sources() const { return m_Sources.get(); }
    DbObjectSet* Targets() const { return m_Targets.get(); }
    void SetSources(std::unique_ptr<DbObjectSet> objects);
    void SetTargets(std::unique_ptr<DbObjectSet> objects);
    CDbObject* SourceObject(const QString& strName) const;
    CDbObject* TargetObject(const QString& strName) const;
    // The first source, in set order, with this OID.
    CDbObject* FindSource(qint32 nOID) const;

    // Why the last load could not read one of the tab's sets; "" when it
    // read both. A transfer passes over a tab whose sets are incomplete.
    const QString& LoadFailure() const { return m_LoadFailure; }
    void SetLoadFailure(const QString& text) { m_LoadFailure = text; }
    bool IsIncomplete() const { return !m_LoadFailure.isEmpty(); }

    // Targets that may not be edited: shown nowhere, and kept apart so that
    // a transfer leaves their stored mappings alone.
    const std::vector<DbObjectPtr>& LockedTargets() const { return m_LockedTargets; }
    void AddLockedTarget(DbObjectPtr target) { m_LockedTargets.push_back(std::move(target)); }
    void ClearLockedTargets() { m_LockedTargets.clear(); }

    const TabButtons& Buttons() const { return m_Buttons; }
    void SetButtons(const TabButtons& buttons);

    // While an action runs, selection changes do not recompute the buttons;
    // the action does so once at its end.
    bool InAction() const { return m_ActionDepth > 0; }
    class Action {
    public:
        explicit Action(TabModel& tab);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        TabModel& m_Tab;
        MapTable::Change m_Change;
    };

signals:
    void selectedRowChanged(int row);
    void buttonsChanged();

private:
    MapperModel& m_Mapper;
    TabKind m_Kind;
    MapList m_Source;
    MapList m_Target;
    MapList m_Remove;
    MapTable m_Table;
    int m_SelectedRow = 1;
    std::unique_ptr<DbObjectSet> m_Sources;
    std::unique_ptr<DbObjectSet> m_Targets;
    mutable std::unique_ptr<QHash<qint32, CDbObject*>> m_SourcesByOid;
    TabButtons m_Buttons;
    int m_ActionDepth = 0;
    QString m_LoadFailure;
    std::vector<DbObjectPtr> m_LockedTargets;
};
