#pragma once

#include "model/KeyedCollection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The mapping set of one mapper tab: for each table row's key, the items
// mapped onto or from it, in the order they were recorded. A key is filed
// together with its side (0: a source keys the row, 1: a target does), so a
// source and a target of the same name never share one list. Keys compare
// without regard to letter case.
class CGridMapping {
public:
    struct Entry {
        QString Key;
        int KeyColumn = 0;
        QStringList Items;
    };

    CGridMapping() = default;
    explicit CGridMapping(QString strName) : m_Name(std::move(strName)) {}
    CGridMapping(const CGridMapping&) = delete;
    CGridMapping& operator=(const CGridMapping&) = delete;

    const QString& Name() const { return m_Name; }
    void setName(const QString& strName) { m_Name = strName; }

    int Count() const { return m_Entries.Count(); }

    // nullptr when there is none at the 1-based position or under the key.
    const Entry* Item(int nIndex) const { return m_Entries.At(nIndex); }
    const QStringList* Item(const QString& strKey, int nKeyColumn) const {
        const Entry* entry = m_Entries.Find(SideKey(strKey, nKeyColumn));
        return entry ? &entry->Items : nullptr;
    }
    bool Contains(const QString& strKey, int nKeyColumn) const {
        return m_Entries.Contains(SideKey(strKey, nKeyColumn));
    }

    // Appends the item to the key's list, filing a new key first. The same
    // item may be appended twice.
    void Add(const QString& strKey, const QString& strItem, int nKeyColumn) {
        m_Entries
            .FindOrAdd(SideKey(strKey, nKeyColumn),
                       [&] {
                           return Entry{strKey, nKeyColumn, {}};
                       })
            .Items.append(strItem);
    }

    // Drops the key and its list; a key that is not there is ignored.
    void Remove(const QString& strKey, int nKeyColumn) {
        m_Entries.Remove(SideKey(strKey, nKeyColumn));
    }

private:
    static QString SideKey(const QString& key, int keyColumn) {
        return (keyColumn == 0 ? QStringLiteral("S|") : QStringLiteral("T|")) + key;
    }

    QString m_Name;
    KeyedCollection<Entry> m_Entries;
};

using GridMappingPtr = std::shared_ptr<CGridMapping>;
// The tabs' mapping sets, keyed by the name of each tab's grid.
using GridMappingSet = KeyedCollection<GridMappingPtr>;
