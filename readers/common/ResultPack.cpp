#include "ResultPack.h"

#include "external/Failure.h"

#include <cstring>
#include <new>

namespace simdata {

ResultPack::ResultPack() : m_Objects(1), m_Texts{QString()} {}

std::uint32_t ResultPack::InternNew(const QString& text, Recent& recent) {
    const auto remember = [&](std::uint32_t index) {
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
        Item item{Intern(result.Name), Intern(result.Unit), Intern(result.ComponentID), kNull};
        if (!result.Value.isNull()) {
            const QString& value = result.Value;
            const auto size = size_t(value.size());
            if (size >= kWide - 1)
                throw Failure(QStringLiteral("A result value of the results file is too long"));
            const char16_t* text = reinterpret_cast<const char16_t*>(value.constData());
            // Kept wide only when a character does not fit in a byte.
            char16_t all = 0;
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
    m_Objects.push_back({m_Items.size(), m_Values.size()});
}

std::vector<SimResult> ResultPack::Results(size_t object) const {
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
        const size_t room = bytes + (to.firstItem - from.firstItem);
        auto [header, data] = QTypedArrayData<char16_t>::allocate(qsizetype(room));
        if (!header) throw std::bad_alloc();
        block = QString::DataPointer(header, data, 0);
    }
    char16_t* next = block.data();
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
                    std::memcpy(next, bytesAt, size * sizeof(char16_t));
                    at += size * sizeof(char16_t);
                } else {
                    const auto* latin1 = reinterpret_cast<const unsigned char*>(bytesAt);
                    for (size_t c = 0; c < size; ++c) next[c] = char16_t(latin1[c]);
                    at += size;
                }
                next[size] = u'\0';
                block.d_ptr()->ref();
                value = QString(QString::DataPointer(block.d_ptr(), next, qsizetype(size)));
                next += size + 1;
            }
        }
        // Copied in construction: the names, units and components are
        // shared.
        results.push_back(SimResult{m_Texts[item.name], std::move(value), m_Texts[item.unit],
                                    m_Texts[item.component]});
    }
    return results;
}

void ResultPack::AddResult(std::uint32_t name, std::uint32_t unit, std::uint32_t component,
                           QStringView value) {
    Item item{name, unit, component, kNull};
    if (!value.isNull()) {
        const auto size = size_t(value.size());
        if (size >= kWide - 1)
            throw Failure(QStringLiteral("A result value of the results file is too long"));
        const char16_t* text = value.utf16();
        item.valueSize = std::uint32_t(size);
        // Most values are short numbers: narrowed on the stack, then added
        // in one piece.
        char narrow[64];
        char16_t all = 0;
        if (size <= sizeof narrow) {
            for (size_t i = 0; i < size; ++i) {
                all |= text[i];
                narrow[i] = char(text[i]);
            }
            if (all <= 0xFF) m_Values.insert(m_Values.end(), narrow, narrow + size);
        } else {
            for (size_t i = 0; i < size; ++i) all |= text[i];
            if (all <= 0xFF) m_Values.insert(m_Values.end(), text, text + size);
        }
        if (all > 0xFF) {
            item.valueSize |= kWide;
            const auto* bytes = reinterpret_cast<const char*>(text);
            m_Values.insert(m_Values.end(), bytes, bytes + size * sizeof(char16_t));
        }
    }
    m_Items.push_back(item);
}

}  // namespace simdata
