#pragma once

#include "model/FlatIndex.h"
#include "model/KeyedCollection.h"
#include "model/MappedItems.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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
        MappedItems Items;
    };

    CGridMapping() = default;
    explicit CGridMapping(QString strName) : m_Name(std::move(strName)) {}
    CGridMapping(const CGridMapping&) = delete;
    CGridMapping& operator=(const CGridMapping&) = delete;

    const QString& Name() const { return m_Name; }
    void setName(const QString& strName) { m_Name = strName; }

    int Count() const { return m_Live; }

    // nullptr when there is none at the 1-based position or under the key.
    const Entry* Item(int nIndex) const;
    const MappedItems* Item(const QString& strKey, int nKeyColumn) const {
        const int* at = Find(FoldKey(strKey), nKeyColumn);
        return at ? &m_Entries[static_cast<size_t>(*at)]->Items : nullptr;
    }
    bool Contains(const QString& strKey, int nKeyColumn) const {
        return Find(FoldKey(strKey), nKeyColumn) != nullptr;
    }

    // Appends the item to the key's list, filing a new key first. The same
    // item may be appended twice.
    void Add(const QString& strKey, const QString& strItem, int nKeyColumn) {
        AddFolded(FoldKey(strKey), strKey, strItem, nKeyColumn);
    }
    // Add for a caller that already holds FoldKey(strKey).
    void AddFolded(const QString& strFolded, const QString& strKey, const QString& strItem,
                   int nKeyColumn) {
        AddFolded(strFolded, strKey, strItem, nKeyColumn, KeyHash(strFolded));
    }
    // AddFolded for a caller that also holds KeyHash(strFolded).
    void AddFolded(QStringView strFolded, const QString& strKey, const QString& strItem,
                   int nKeyColumn, size_t hash);
    // Room for this many more keys on one side.
    void Reserve(int nKeys, int nKeyColumn);

    // Drops the key and its list; a key that is not there is ignored.
    void Remove(const QString& strKey, int nKeyColumn);

private:
    static int Side(int keyColumn) { return keyColumn == 0 ? 0 : 1; }
    // Compares a folded key with that of the entry at a place.
    auto SameKey(QStringView strFolded) const {
        return [this, strFolded](int at) {
            const QString& folded = m_FoldedKeys[static_cast<size_t>(at)];
            return folded.isNull()
                       ? AsciiKeyFoldsTo(m_Entries[static_cast<size_t>(at)]->Key, strFolded)
                       : folded == strFolded;
        };
    }
    const int* Find(QStringView strFolded, int nKeyColumn) const {
        return m_Index[Side(nKeyColumn)].Find(KeyHash(strFolded), SameKey(strFolded));
    }
    void Compact();

    QString m_Name;
    // In the order filed; a removed entry leaves a hole until holes outnumber entries.
    std::vector<std::optional<Entry>> m_Entries;
    // Beside each entry, its folded key; null for a hole and for a key in
    // ASCII, whose fold is its lower-case form and is compared as such.
    std::vector<QString> m_FoldedKeys;
    // Per side, each folded key's place in m_Entries.
    FlatIndex<int> m_Index[2];
    int m_Live = 0;
};

inline const CGridMapping::Entry* CGridMapping::Item(int nIndex) const {
    if (nIndex < 1 || nIndex > m_Live) return nullptr;
    if (m_Live == static_cast<int>(m_Entries.size()))
        return &*m_Entries[static_cast<size_t>(nIndex - 1)];
    for (const auto& entry : m_Entries)
        if (entry && --nIndex == 0) return &*entry;
    return nullptr;
}

inline void CGridMapping::AddFolded(QStringView strFolded, const QString& strKey,
                                    const QString& strItem, int nKeyColumn, size_t hash) {
    // One probe: a key that is new grows the index.
    const auto [at, inserted] = m_Index[Side(nKeyColumn)].FindOrInsert(hash, SameKey(strFolded));
    if (!inserted) {
        m_Entries[static_cast<size_t>(*at)]->Items.append(strItem);
        return;
    }
    *at = static_cast<int>(m_Entries.size());
    m_Entries.push_back(Entry{strKey, nKeyColumn, MappedItems(strItem)});
    const bool ascii =
        std::all_of(strKey.cbegin(), strKey.cend(), [](QChar c) { return c.unicode() < 0x80; });
    m_FoldedKeys.push_back(ascii ? QString() : strFolded.toString());
    ++m_Live;
}

inline void CGridMapping::Reserve(int nKeys, int nKeyColumn) {
    m_Entries.reserve(m_Entries.size() + static_cast<size_t>(nKeys));
    m_FoldedKeys.reserve(m_Entries.capacity());
    FlatIndex<int>& index = m_Index[Side(nKeyColumn)];
    index.Reserve(index.Size() + nKeys);
}

inline void CGridMapping::Remove(const QString& strKey, int nKeyColumn) {
    const QString folded = FoldKey(strKey);
    const int* found = Find(folded, nKeyColumn);
    if (!found) return;
    const auto at = static_cast<size_t>(*found);
    m_Index[Side(nKeyColumn)].Erase(KeyHash(folded), SameKey(folded));
    m_Entries[at].reset();
    m_FoldedKeys[at] = QString();
    --m_Live;
    const int holes = static_cast<int>(m_Entries.size()) - m_Live;
    if (holes > 64 && holes > m_Live) Compact();
}

inline void CGridMapping::Compact() {
    std::vector<std::optional<Entry>> kept;
    std::vector<QString> keptKeys;
    kept.reserve(static_cast<size_t>(m_Live));
    keptKeys.reserve(static_cast<size_t>(m_Live));
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (!m_Entries[i]) continue;
        kept.push_back(std::move(m_Entries[i]));
        keptKeys.push_back(std::move(m_FoldedKeys[i]));
    }
    m_Entries = std::move(kept);
    m_FoldedKeys = std::move(keptKeys);
    for (FlatIndex<int>& index : m_Index) index.Clear();
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const QString folded =
            m_FoldedKeys[i].isNull() ? FoldKey(m_Entries[i]->Key) : m_FoldedKeys[i];
        *m_Index[Side(m_Entries[i]->KeyColumn)]
             .FindOrInsert(KeyHash(folded), SameKey(folded))
             .first = static_cast<int>(i);
    }
}

using GridMappingPtr = std::shared_ptr<CGridMapping>;
// The tabs' mapping sets, keyed by the name of each tab's grid.
using GridMappingSet = KeyedCollection<GridMappingPtr>;
