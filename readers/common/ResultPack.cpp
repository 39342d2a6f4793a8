/*
 * Stores the results of many objects in a few flat arrays and rebuilds one object's results on
 * request. Names, units and components are interned in m_Texts and kept as indexes, while the
 * characters of the values lie end to end in m_Values. Object n owns the items and bytes between
 * marks n and n + 1 of m_Objects, so items, values and marks must be appended in the same order.
 * Add and AppendPacked fill whole objects, and Results walks the items and bytes between two marks
 * to undo the packing.
 */
#include "ResultPack.h"

#include "external/Failure.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simdata {

namespace {

// Latin-1 characters into UTF-16, eight at a time where the machine can.
void Widen(const unsigned char* from, size_t size, char16_t* to) {
    size_t c = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Each round reads exactly 8 bytes, so it runs only while 8 remain. For 19 characters it takes
    // two rounds and leaves the last 3 to the plain loop, which goes on from the same c.
    for (; c + 8 <= size; c += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + c), _mm_unpacklo_epi8(bytes, zero));
    }
#endif
    for (; c < size; ++c) to[c] = char16_t(from[c]);
}

}  // namespace

// m_Objects starts with one mark, the beginning of the first object, so it holds one more mark
// than there are objects. Index 0 of m_Texts is a null text.
ResultPack::ResultPack() : m_Objects(1), m_Texts{QString()} {}

std::uint32_t ResultPack::InternNew(const QString& text, Recent& recent) {
    const auto remember = [&](std::uint32_t index) {
        // Remembered by address only when m_Texts shares the buffer, which keeps it alive. The
        // buffer of a merely equal text could be freed and its address reused for another text,
        // and recent would then give a wrong index.
        if (m_Texts[index].constData() == text.constData())
            recent = {text.constData(), text.size(), index};
        return index;
    };
    const auto found = m_Index.constFind(text);
    if (found != m_Index.constEnd()) return remember(*found);
    if (m_Texts.size() >= qsizetype(kNull))
        throw Failure(QStringLiteral("The results file names too many different results"));
    const auto index = std::uint32_t(m_Texts.size());
    m_Texts.push_back(text);
    m_Index.insert(text, index);
    return remember(index);
}

void ResultPack::Reserve(size_t objects, size_t results) {
    m_Objects.reserve(m_Objects.size() + objects);
    m_Items.reserve(m_Items.size() + results);
}

void ResultPack::Shrink() {
    m_Objects.shrink_to_fit();
    m_Items.shrink_to_fit();
    m_Values.shrink_to_fit();
}

void ResultPack::Add(const std::vector<SimResult>& results) {
    for (const SimResult& result : results) {
        // The value starts as kNull and stays so for a null string; an empty string gets size 0,
        // so the two remain distinct.
        Item item{Intern(result.Name), Intern(result.Unit), Intern(result.ComponentID), kNull};
        if (!result.Value.isNull()) {
            const QString& value = result.Value;
            const auto size = size_t(value.size());
            // The length shares its field with the kWide flag, so it must stay below that bit.
            if (size >= kWide - 1)
                throw Failure(QStringLiteral("A result value of the results file is too long"));
            const char16_t* text = reinterpret_cast<const char16_t*>(value.constData());
            // Kept wide only when a character does not fit in a byte.
            char16_t all = 0;
            // The OR of all characters exceeds 0xFF exactly when one of them does. "25 °C" stays
            // at 5 bytes, since the degree sign is 0xB0; a single Greek letter makes the whole
            // value take two bytes per character.
            for (size_t i = 0; i < size; ++i) all |= text[i];
            item.valueSize = std::uint32_t(size);
            if (all <= 0xFF) {
                m_Values.insert(m_Values.end(), text, text + size);
            } else {
                item.valueSize |= kWide;
                const auto* bytes = reinterpret_cast<const char*>(text);
                m_Values.insert(m_Values.end(), bytes, bytes + size * sizeof(char16_t));
            }
        }
        m_Items.push_back(item);
    }
    // The end of this object and the start of the next. It is added for an empty list too, so
    // object numbers follow the calls.
    m_Objects.push_back({m_Items.size(), m_Values.size()});
}

std::vector<SimResult> ResultPack::Results(size_t object) const {
    // The object must already have its end mark; neither index is checked.
    const Object& from = m_Objects[object];
    const Object& to = m_Objects[object + 1];
    std::vector<SimResult> results;
    results.reserve(to.firstItem - from.firstItem);
    // The values of the object share one block, each ending in a NUL as
    // every QString does: one allocation instead of one per value. A value
    // changed later is copied out first while others share the block, and
    // when it is the last one left the rest of the block is nobody's.
    const size_t bytes = to.firstByte - from.firstByte;
    QString::DataPointer block;
    if (bytes > 0) {
        // Bytes are at least as many as characters, and each item adds room for one NUL. "12.5"
        // and "300" need 7 + 2 = 9 units.
        const size_t room = bytes + (to.firstItem - from.firstItem);
        auto [header, data] = QTypedArrayData<char16_t>::allocate(qsizetype(room));
        if (!header) throw std::bad_alloc();
        block = QString::DataPointer(header, data, 0);
    }
    // Null when the object has no bytes; then its values are all null or empty and nothing is
    // written through it.
    char16_t* next = block.data();
    // Items hold no offset of their own, so a value is found only by stepping over those before
    // it.
    size_t at = from.firstByte;
    for (size_t i = from.firstItem; i < to.firstItem; ++i) {
        const Item& item = m_Items[i];
        QString value;
        if (item.valueSize != kNull) {
            const auto size = size_t(item.valueSize & ~kWide);
            const char* bytesAt = m_Values.data() + at;
            if (size == 0) {
                value = QString(QLatin1String(""));
            } else {
                if (item.valueSize & kWide) {
                    // Copied as bytes because a wide value may start at an odd offset, where
                    // reading it as char16_t would be misaligned.
                    std::memcpy(next, bytesAt, size * sizeof(char16_t));
                    at += size * sizeof(char16_t);
                } else {
                    Widen(reinterpret_cast<const unsigned char*>(bytesAt), size, next);
                    at += size;
                }
                next[size] = u'\0';
                // A DataPointer built from a header takes over a reference without adding one.
                // Without this, the block would be freed while other values still point into it.
                block.d_ptr()->ref();
                value = QString(QString::DataPointer(block.d_ptr(), next, qsizetype(size)));
                next += size + 1;
            }
        }
        // Made in place and copied in construction: the names, units and
        // components are shared.
        results.emplace_back(m_Texts[item.name], std::move(value), m_Texts[item.unit],
                             m_Texts[item.component]);
    }
    return results;
}

void ResultPack::AddResult(std::uint32_t name, std::uint32_t unit, std::uint32_t component,
                           QStringView value) {
    // The indexes must come from this pack's own m_Texts. No mark is added, so the result belongs
    // to the object whose mark comes next.
    const std::uint32_t valueSize = PackValue(value, m_Values);
    m_Items.push_back({name, unit, component, valueSize});
}

void ResultPack::ValueTooLong() {
    throw Failure(QStringLiteral("A result value of the results file is too long"));
}

void ResultPack::AppendPacked(const QList<QString>& texts, std::span<const PackedItem> items,
                              std::span<const PackedEnd> ends, std::span<const char> values) {
    Q_ASSERT(ends.empty()
                 ? items.empty() && values.empty()
                 : ends.back().items == items.size() && ends.back().bytes == values.size());
    // Maps positions in the given texts to indexes in this pack, where the same text may already
    // have another number.
    std::vector<std::uint32_t> index(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) index[size_t(i)] = Intern(texts[i]);
    // Taken before anything is appended, since the incoming ends count from 0. With 10 items and
    // 60 bytes held, an end of 3 items and 20 bytes becomes the mark 13, 80.
    const size_t firstItem = m_Items.size();
    const size_t firstByte = m_Values.size();
    // Grown as appending one by one would grow it at its first step, but
    // once.
    const auto growFor = [](auto& into, size_t adding) {
        // Reserving only the exact need could reallocate on every call. With 100 held, a capacity
        // of 100 and 5 to add, this reserves 200.
        const size_t need = into.size() + adding;
        if (need > into.capacity()) into.reserve(std::max(need, into.size() * 2));
    };
    growFor(m_Items, items.size());
    growFor(m_Objects, ends.size());
    for (const PackedItem& item : items) {
        Q_ASSERT(item.name < index.size() && item.unit < index.size() &&
                 item.component < index.size());
        m_Items.push_back(
            {index[item.name], index[item.unit], index[item.component], item.valueSize});
    }
    m_Values.insert(m_Values.end(), values.begin(), values.end());
    for (const PackedEnd& end : ends)
        m_Objects.push_back({firstItem + end.items, firstByte + end.bytes});
}

}  // namespace simdata
