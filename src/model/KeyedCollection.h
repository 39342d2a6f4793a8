#pragma once

#include "model/FlatIndex.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// Items in insertion order, reachable by 1-based position or by a text key.
// Keys compare without regard to letter case (see FoldKey) and are unique. Lookups of a missing key
// or position answer "absent" (nullptr or false) and never fail.
//
// Removed items leave a hole that a Fenwick tree of live counts skips, so
// lookup by position and removal are O(log n) and a loop that removes every
// item stays O(n log n). Holes are compacted once they outnumber live items.
// The form under which two keys are the same: full case folding (so "ß"
// meets "SS") on the canonical decomposition (so precomposed and combining
// forms meet). ASCII keys, the common case, take a fast path.
// FoldKey of a key in ASCII, written into folded; false (and folded left
// alone) for any other key.
inline bool FoldAsciiKey(const QString& key, QString& folded) {
    const char16_t* text = reinterpret_cast<const char16_t*>(key.constData());
    const qsizetype n = key.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u >= 0x80) return false;
        if (firstUpper < 0 && u >= u'A' && u <= u'Z') firstUpper = i;
    }
    // Looked up once per value of an import: a key already in lower case is
    // shared as it is, others are lowered into one new text.
    if (firstUpper < 0) {
        folded = key;
        return true;
    }
    QString lowered(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(lowered.data());
    std::copy(text, text + firstUpper, out);
    for (qsizetype i = firstUpper; i < n; ++i) {
        const char16_t u = text[i];
        out[i] = u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
    }
    folded = std::move(lowered);
    return true;
}

// FoldKey of a key in ASCII, written into out (room for key.size());
// false for any other key.
inline bool FoldAsciiKeyInto(QStringView key, char16_t* out) {
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t u = key[i].unicode();
        if (u >= 0x80) return false;
        out[i] = u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
    }
    return true;
}

// Whether FoldKey(key) is folded, for a key in ASCII.
inline bool AsciiKeyFoldsTo(QStringView key, QStringView folded) {
    if (key.size() != folded.size()) return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t u = key[i].unicode();
        const char16_t lowered =
            u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
        if (lowered != folded[i].unicode()) return false;
    }
    return true;
}

inline QString FoldKey(const QString& key) {
    QString folded;
    if (FoldAsciiKey(key, folded)) return folded;
    return key.normalized(QString::NormalizationForm_D).toUpper().toCaseFolded();
}

template <typename T>
class KeyedCollection {
public:
    KeyedCollection() = default;

    int Count() const { return live_; }
    bool IsEmpty() const { return live_ == 0; }

    // False (and nothing added) when the key is already present.
    bool Add(T item, const QString& key) { return AddFolded(std::move(item), key, FoldKey(key)); }
    // Add for a caller that already holds FoldKey(key).
    bool AddFolded(T item, const QString& key, const QString& folded) {
        return AddFolded(std::move(item), key, folded, KeyHash(folded));
    }
    // AddFolded for a caller that also holds KeyHash(folded).
    bool AddFolded(T item, const QString& key, const QString& folded, size_t hash) {
        // One probe: a key that is new grows the index.
        const auto [slot, inserted] = index_.FindOrInsert(hash, SameKey(folded));
        if (!inserted) return false;
        *slot = static_cast<int>(slots_.size());
        Append(Slot{std::move(item), key, folded});
        return true;
    }
    // Room for this many more items.
    void Reserve(int count) {
        slots_.reserve(slots_.size() + static_cast<size_t>(count));
        index_.Reserve(index_.Size() + count);
    }

    // The item under the key; one made by make() is added first when the key
    // is absent. One fold and one hash look-up either way.
    template <typename Make>
    T& FindOrAdd(const QString& key, Make&& make) {
        const QString folded = FoldKey(key);
        const auto [at, inserted] = index_.FindOrInsert(KeyHash(folded), SameKey(folded));
        if (!inserted) return slots_[static_cast<size_t>(*at)]->item;
        const int slot = static_cast<int>(slots_.size());
        *at = slot;
        Append(Slot{make(), key, folded});
        return slots_[static_cast<size_t>(slot)]->item;
    }

    // Adds an item that can only be reached by position.
    void AddUnkeyed(T item) { Append(Slot{std::move(item), std::nullopt, QString()}); }

    bool Contains(const QString& key) const { return FindFolded(FoldKey(key)) != nullptr; }

    T* Find(const QString& key) {
        return const_cast<T*>(std::as_const(*this).FindFolded(FoldKey(key)));
    }
    const T* Find(const QString& key) const {
        return const_cast<KeyedCollection*>(this)->Find(key);
    }
    // Find for a caller that already holds FoldKey(key).
    const T* FindFolded(const QString& folded) const { return FindFolded(folded, KeyHash(folded)); }
    // FindFolded for a caller that also holds KeyHash(folded).
    const T* FindFolded(QStringView folded, size_t hash) const {
        const int* slot = index_.Find(hash, SameKey(folded));
        return slot ? &slots_[static_cast<size_t>(*slot)]->item : nullptr;
    }

    // 1-based; nullptr outside 1..Count.
    T* At(int position) {
        const int slot = SlotOf(position);
        return slot < 0 ? nullptr : &slots_[slot]->item;
    }
    const T* At(int position) const { return const_cast<KeyedCollection*>(this)->At(position); }

    // The key an item was added under, as given; nullopt for unkeyed items
    // and positions outside 1..Count.
    std::optional<QString> KeyAt(int position) const {
        const int slot = SlotOf(position);
        return slot < 0 ? std::nullopt : slots_[slot]->key;
    }

    bool Remove(const QString& key) {
        const QString folded = FoldKey(key);
        const size_t hash = KeyHash(folded);
        const int* found = index_.Find(hash, SameKey(folded));
        if (!found) return false;
        const int slot = *found;
        index_.Erase(hash, SameKey(folded));
        Kill(slot);
        return true;
    }

    bool RemoveAt(int position) {
        const int slot = SlotOf(position);
        if (slot < 0) return false;
        if (slots_[slot]->key) {
            const QString folded = slots_[slot]->folded;
            index_.Erase(KeyHash(folded), SameKey(folded));
        }
        Kill(slot);
        return true;
    }

    void Clear() {
        slots_.clear();
        tree_.clear();
        index_.Clear();
        live_ = 0;
    }

    // Visits items in order; the callback may not add or remove items.
    template <typename F>
    void ForEach(F&& visit) const {
        for (const auto& slot : slots_)
            if (slot) visit(slot->item);
    }
    template <typename F>
    void ForEachKeyed(F&& visit) const {
        for (const auto& slot : slots_)
            if (slot) visit(slot->key.value_or(QString()), slot->item);
    }

    std::vector<T> Items() const {
        std::vector<T> out;
        out.reserve(static_cast<size_t>(live_));
        ForEach([&](const T& item) { out.push_back(item); });
        return out;
    }

private:
    struct Slot {
        T item;
        std::optional<QString> key;
        QString folded;  // FoldKey(*key); null for an unkeyed item
    };

    // Compares a folded key with that of the item in a slot.
    auto SameKey(QStringView folded) const {
        return [this, folded](int slot) {
            return slots_[static_cast<size_t>(slot)]->folded == folded;
        };
    }

    void Append(Slot slot) {
        slots_.push_back(std::move(slot));
        ++live_;
        if (slots_.size() > tree_.size()) {
            RebuildTree(slots_.size() * 2);
        } else {
            TreeAdd(static_cast<int>(slots_.size()) - 1, 1);
        }
    }

    void Kill(int slot) {
        slots_[slot].reset();
        --live_;
        TreeAdd(slot, -1);
        const int dead = static_cast<int>(slots_.size()) - live_;
        if (dead > 64 && dead > live_) Compact();
    }

    void Compact() {
        std::vector<std::optional<Slot>> kept;
        kept.reserve(static_cast<size_t>(live_));
        for (auto& slot : slots_)
            if (slot) kept.push_back(std::move(slot));
        slots_ = std::move(kept);
        index_.Clear();
        for (size_t i = 0; i < slots_.size(); ++i) {
            const QString& folded = slots_[i]->folded;
            if (slots_[i]->key)
                *index_.FindOrInsert(KeyHash(folded), SameKey(folded)).first = static_cast<int>(i);
        }
        RebuildTree(std::max<size_t>(16, slots_.size() * 2));
    }

    void RebuildTree(size_t capacity) {
        // Built in one pass: each node hands its count on to its parent.
        tree_.assign(capacity, 0);
        for (size_t i = 0; i < slots_.size() && i < capacity; ++i) tree_[i] = slots_[i] ? 1 : 0;
        for (size_t j = 1; j <= capacity; ++j) {
            const size_t parent = j + (j & (~j + 1));
            if (parent <= capacity) tree_[parent - 1] += tree_[j - 1];
        }
    }

    void TreeAdd(int slot, int delta) {
        const size_t n = tree_.size();
        for (size_t j = static_cast<size_t>(slot) + 1; j <= n; j += j & (~j + 1))
            tree_[j - 1] += delta;
    }

    // The slot holding the position-th live item, or -1.
    int SlotOf(int position) const {
        if (position < 1 || position > live_) return -1;
        size_t pos = 0;
        int remaining = position;
        size_t step = 1;
        while (step * 2 <= tree_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            const size_t next = pos + step;
            if (next <= tree_.size() && tree_[next - 1] < remaining) {
                pos = next;
                remaining -= tree_[next - 1];
            }
        }
        return static_cast<int>(pos);  // 0-based slot of the wanted item
    }

    std::vector<std::optional<Slot>> slots_;
    std::vector<int> tree_;
    FlatIndex<int> index_;
    int live_ = 0;
};

// Sets of OIDs, keyed by the OID's decimal text.
using OidSet = KeyedCollection<qint32>;

inline QString OidKey(qint32 oid) {
    return QString::number(oid);
}
