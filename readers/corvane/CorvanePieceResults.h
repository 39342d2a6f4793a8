#pragma once

#include "common/ResultPack.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <vector>

// Memory taken from the system and given back to it when freed: a worker's
// buffers, freed on another thread, would otherwise stay in the worker's
// heap, which that thread's later allocations do not use.
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n) {
        void* at = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(at);
    }
    void deallocate(T* at, size_t n) { ::munmap(at, n * sizeof(T)); }
    template <class U>
    bool operator==(const PageAllocator<U>&) const {
        return true;
    }
};

// The results a worker reads from its piece of a Corvane file, kept until
// they are appended, in file order, to the file's own pack. They are packed
// here as that pack keeps them, so that appending them copies blocks on the
// thread that appends; only the texts are not looked up: each is kept as the
// parser first hands it over and looked up once when appended.
class CorvanePieceResults {
public:
    // Room for a piece's worth from the start: each step of growth is a
    // call to the system.
    CorvanePieceResults() : m_Texts{QString()} {
        m_Items.reserve(size_t(1) << 12);
        m_Ends.reserve(size_t(1) << 9);
        m_Values.reserve(size_t(1) << 16);
    }

    // The same calls as simdata::ResultPack's for a parser that packs as it
    // reads.
    std::uint32_t TextIndex(const QString& text) {
        if (text.isNull()) return 0;
        m_Texts.push_back(text);
        return std::uint32_t(m_Texts.size() - 1);
    }
    void AddResult(std::uint32_t name, std::uint32_t unit, std::uint32_t component,
                   QStringView value) {
        const std::uint32_t valueSize = simdata::ResultPack::PackValue(value, m_Values);
        m_Items.push_back({name, unit, component, valueSize});
    }
    void EndObject() { m_Ends.push_back({m_Items.size(), m_Values.size()}); }
    size_t ObjectCount() const { return m_Ends.size(); }
    size_t ResultCount() const { return m_Items.size(); }

    // Adds every object to into, in order; this is left empty.
    void AppendTo(simdata::ResultPack& into);

private:
    std::vector<simdata::ResultPack::PackedItem, PageAllocator<simdata::ResultPack::PackedItem>>
        m_Items;
    std::vector<simdata::ResultPack::PackedEnd, PageAllocator<simdata::ResultPack::PackedEnd>>
        m_Ends;
    std::vector<char, PageAllocator<char>> m_Values;  // as the pack keeps them
    QList<QString> m_Texts;                           // 0 is the null text
};
