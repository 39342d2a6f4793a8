#pragma once

#include "model/FlatIndex.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <utility>

// Positions of items by two texts taken as one, first + U+001F + second,
// compared as that text without building it: the graphics and blocks of a
// large plant are found tens of thousands of times, and a joined copy per
// look cost more than the look. The owner keeps the items; keyOf(position)
// answers an item's two texts.
namespace simreaders {

class JoinedTextIndex {
public:
    using Texts = std::pair<QStringView, QStringView>;

    void Clear() { m_Index.Clear(); }

    // Indexes count items from 0; of items with the same key, the last one.
    template <typename KeyOf>
    void Build(size_t count, KeyOf&& keyOf) {
        m_Index.Clear();
        m_Index.Reserve(int(count));
        for (size_t i = 0; i < count; ++i) {
            const Texts key = keyOf(i);
            auto [entry, inserted] =
                m_Index.FindOrInsert(Hash(key), [&](size_t at) { return Equal(keyOf(at), key); });
            *entry = i;
        }
    }

    // The position of the item with this key, or -1.
    template <typename KeyOf>
    qsizetype Find(QStringView first, QStringView second, KeyOf&& keyOf) const {
        const Texts key{first, second};
        const size_t* entry =
            m_Index.Find(Hash(key), [&](size_t at) { return Equal(keyOf(at), key); });
        return entry ? qsizetype(*entry) : -1;
    }

    static bool Equal(const Texts& a, const Texts& b) {
        if (a.first.size() == b.first.size()) return a.first == b.first && a.second == b.second;
        if (a.first.size() + a.second.size() != b.first.size() + b.second.size()) return false;
        const qsizetype size = a.first.size() + 1 + a.second.size();
        for (qsizetype k = 0; k < size; ++k)
            if (At(a, k) != At(b, k)) return false;
        return true;
    }

private:
    static char16_t At(const Texts& key, qsizetype k) {
        if (k < key.first.size()) return key.first[k].unicode();
        if (k == key.first.size()) return 0x1f;
        return key.second[k - key.first.size() - 1].unicode();
    }
    static size_t Hash(const Texts& key) {
        size_t h = 0;
        for (const QChar c : key.first) h = h * 31 + c.unicode();
        h = h * 31 + 0x1f;
        for (const QChar c : key.second) h = h * 31 + c.unicode();
        // Mixed, so that ids differing only in their last digits do not
        // crowd neighbouring cells.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 33);
    }

    FlatIndex<size_t> m_Index;
};

}  // namespace simreaders
