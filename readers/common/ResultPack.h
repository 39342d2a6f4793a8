#pragma once

#include "external/ResultsReader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

// The results of many objects kept compactly, for as long as a file is
// open: each name, unit and component text once, the values in one block
// of text (plain ones one byte a character). A plant's results as SimResult vectors take several
// times the file they were read from; packed they take less than the file.
namespace simdata {

class ResultPack {
public:
    ResultPack();

    // Appends the results of the next object, keeping their order and
    // which texts are null.
    void Add(const std::vector<SimResult>& results);
    // Room for that many more objects and results, so that a large plant
    // is not copied as it grows.
    void Reserve(size_t objects, size_t results);
    // Lets go of the room no result took.
    void Shrink();
    size_t ObjectCount() const { return m_Objects.size() - 1; }
    size_t ResultCount(size_t object) const {
        return m_Objects[object + 1].firstItem - m_Objects[object].firstItem;
    }
    // The results of one object (from 0), as they were added.
    std::vector<SimResult> Results(size_t object) const;

    // One result as a pack keeps it: its texts by index, and its value's
    // size as PackValue gives it.
    struct PackedItem {
        std::uint32_t name, unit, component;
        std::uint32_t valueSize;  // characters, with kWide; kNull for a null value
    };
    // Where an object of a run of packed results ends: in its items and in
    // its value bytes.
    struct PackedEnd {
        size_t items = 0;
        size_t bytes = 0;
    };

    // Adds a value's bytes to values as a pack keeps them and gives its
    // size for the item: for whoever packs results apart from any pack
    // (a worker of a threaded read), to be appended later in a block.
    template <class Bytes>
    static std::uint32_t PackValue(QStringView value, Bytes& values);

    // Appends a run of objects packed apart, as AddResult for each item and
    // EndObject for each end would: the run's texts (by their index in
    // texts) are looked up once, its items and values copied as blocks and
    // the pack grown at most once. ends are those of each object, the last
    // one the end of items and values.
    void AppendPacked(const QList<QString>& texts, std::span<const PackedItem> items,
                      std::span<const PackedEnd> ends, std::span<const char> values);

private:
    static constexpr std::uint32_t kNull = 0xFFFFFFFFu;
    // Marks a value kept as UTF-16; any other is kept one byte a
    // character (Latin-1), as most values are plain numbers and words.
    static constexpr std::uint32_t kWide = 0x80000000u;
    struct Object {
        size_t firstItem = 0;
        size_t firstByte = 0;
    };
    using Item = PackedItem;
    [[noreturn]] static void ValueTooLong();

    // The texts met last, by where their characters lie: a reader that
    // shares one string for a name throughout a file (most do) is answered
    // without hashing the text. Only texts this pack holds are remembered,
    // so the same place and size mean the same text.
    struct Recent {
        const QChar* data = nullptr;
        qsizetype size = 0;
        std::uint32_t index = 0;
    };
    static constexpr size_t kRecent = 512;
    std::vector<Recent> m_Recent = std::vector<Recent>(kRecent);

    // Here, so that a text met last is answered without a call: packing
    // asks three times a result.
    std::uint32_t Intern(const QString& text) {
        // A null text and an empty one compare equal; the workspace may
        // tell them apart.
        if (text.isNull()) return 0;
        Recent& recent = m_Recent[(quintptr(text.constData()) >> 4) % kRecent];
        if (recent.data == text.constData() && recent.size == text.size()) return recent.index;
        return InternNew(text, recent);
    }
    // A text not among the recent ones, remembered in recent.
    std::uint32_t InternNew(const QString& text, Recent& recent);

    std::vector<Object> m_Objects;  // one more than there are objects
    std::vector<Item> m_Items;
    std::vector<char> m_Values;
    QList<QString> m_Texts;  // 0 is the null text
    QHash<QString, std::uint32_t> m_Index;

public:
    // For a parser that packs as it reads, with no SimResult between: the
    // index of a name, unit or component text (0 for a null text), kept by
    // the parser and handed to AddResult with the value; EndObject closes
    // the object whose results were added since the last.
    std::uint32_t TextIndex(const QString& text) { return Intern(text); }
    void AddResult(std::uint32_t name, std::uint32_t unit, std::uint32_t component,
                   QStringView value);
    void EndObject() { m_Objects.push_back({m_Items.size(), m_Values.size()}); }
};

template <class Bytes>
std::uint32_t ResultPack::PackValue(QStringView value, Bytes& values) {
    if (value.isNull()) return kNull;
    const auto size = size_t(value.size());
    if (size >= kWide - 1) ValueTooLong();
    const char16_t* text = value.utf16();
    auto valueSize = std::uint32_t(size);
    // Most values are short numbers: narrowed on the stack, then added in
    // one piece.
    char narrow[64];
    char16_t all = 0;
    if (size <= sizeof narrow) {
        for (size_t i = 0; i < size; ++i) {
            all |= text[i];
            narrow[i] = char(text[i]);
        }
        if (all <= 0xFF) values.insert(values.end(), narrow, narrow + size);
    } else {
        for (size_t i = 0; i < size; ++i) all |= text[i];
        if (all <= 0xFF) values.insert(values.end(), text, text + size);
    }
    if (all > 0xFF) {
        valueSize |= kWide;
        const auto* bytes = reinterpret_cast<const char*>(text);
        values.insert(values.end(), bytes, bytes + size * sizeof(char16_t));
    }
    return valueSize;
}

}  // namespace simdata
