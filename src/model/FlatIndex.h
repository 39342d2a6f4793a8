#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An open-addressing hash index whose owner keeps the keys: each cell holds
// a key's hash beside the owner's value for it, so a probe compares hashes
// first and asks the owner (through eq) to compare keys only when they are
// equal, and growth never touches a key. The owner hands in each key's hash;
// equal hashes of different keys are told apart by eq alone.
template <typename V>
class FlatIndex {
public:
    int Size() const { return m_Size; }

    // Room for this many keys in all without growing.
    void Reserve(int keys) {
        size_t cells = 16;
        while (cells * 3 < static_cast<size_t>(keys) * 4 + 4) cells *= 2;
        if (cells > m_Cells.size()) Rehash(cells);
    }

    void Clear() {
        m_Cells.clear();
        m_Size = 0;
        m_Used = 0;
    }

    // The value of the key eq accepts; nullptr when there is none.
    template <typename Eq>
    V* Find(size_t hash, Eq&& eq) {
        if (m_Cells.empty()) return nullptr;
        const uint32_t h = Short(hash);
        for (size_t i = h & Mask();; i = (i + 1) & Mask()) {
            Cell& cell = m_Cells[i];
            if (cell.state == kEmpty) return nullptr;
            if (cell.state == kFull && cell.hash == h && eq(std::as_const(cell.value)))
                return &cell.value;
        }
    }
    template <typename Eq>
    const V* Find(size_t hash, Eq&& eq) const {
        return const_cast<FlatIndex*>(this)->Find(hash, std::forward<Eq>(eq));
    }

    // The key's value, with inserted true when the key was new and its
    // value default-made (the owner fills it before the next probe).
    template <typename Eq>
    std::pair<V*, bool> FindOrInsert(size_t hash, Eq&& eq) {
        if (static_cast<size_t>(m_Used + 1) * 4 > m_Cells.size() * 3)
            Rehash(m_Cells.size() < 16                                    ? 16
                   : static_cast<size_t>(m_Size + 1) * 2 > m_Cells.size() ? m_Cells.size() * 2
                                                                          : m_Cells.size());
        const uint32_t h = Short(hash);
        Cell* free = nullptr;
        for (size_t i = h & Mask();; i = (i + 1) & Mask()) {
            Cell& cell = m_Cells[i];
            if (cell.state == kEmpty) {
                if (!free) {
                    free = &cell;
                    ++m_Used;
                }
                break;
            }
            if (cell.state == kGone) {
                if (!free) free = &cell;
            } else if (cell.hash == h && eq(std::as_const(cell.value))) {
                return {&cell.value, false};
            }
        }
        free->state = kFull;
        free->hash = h;
        free->value = V();
        ++m_Size;
        return {&free->value, true};
    }

    // Drops the key eq accepts; false when there is none.
    template <typename Eq>
    bool Erase(size_t hash, Eq&& eq) {
        if (m_Cells.empty()) return false;
        const uint32_t h = Short(hash);
        for (size_t i = h & Mask();; i = (i + 1) & Mask()) {
            Cell& cell = m_Cells[i];
            if (cell.state == kEmpty) return false;
            if (cell.state == kFull && cell.hash == h && eq(std::as_const(cell.value))) {
                cell.state = kGone;
                cell.value = V();
                --m_Size;
                return true;
            }
        }
    }

private:
    static constexpr uint8_t kEmpty = 0, kFull = 1, kGone = 2;
    struct Cell {
        uint32_t hash = 0;
        uint8_t state = kEmpty;
        V value{};
    };

    static uint32_t Short(size_t hash) {
        return static_cast<uint32_t>(hash ^ (static_cast<uint64_t>(hash) >> 32));
    }
    size_t Mask() const { return m_Cells.size() - 1; }

    // Into cells cells (a power of two), leaving the removed keys behind.
    void Rehash(size_t cells) {
        std::vector<Cell> old = std::move(m_Cells);
        m_Cells.assign(cells, Cell{});
        m_Used = m_Size;
        for (Cell& cell : old) {
            if (cell.state != kFull) continue;
            size_t i = cell.hash & Mask();
            while (m_Cells[i].state != kEmpty) i = (i + 1) & Mask();
            m_Cells[i] = std::move(cell);
        }
    }

    std::vector<Cell> m_Cells;
    int m_Size = 0;
    // Cells not empty: live keys and the marks of removed ones.
    int m_Used = 0;
};

// The hash a flat index of texts files a key under, seeded as QHash seeds its own.
inline size_t KeyHash(QStringView key) {
    return qHash(key, QHashSeed::globalSeed());
}
