#include "ResultPack.h"

#include "external/Failure.h"

#include <cstring>

namespace simdata {

ResultPack::ResultPack() : m_Objects(1), m_Texts{QString()} {}

std::uint32_t ResultPack::Intern(const QString& text) {
    // A null text and an empty one compare equal; the workspace may tell
    // them apart.
    if (text.isNull()) return 0;
    Recent& recent = m_Recent[(quintptr(text.constData()) >> 4) % kRecent];
    if (recent.data == text.constData() && recent.size == text.size()) return recent.index;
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
    const size_t end = m_Objects[object + 1].firstItem;
    std::vector<SimResult> results;
    results.reserve(end - from.firstItem);
    size_t at = from.firstByte;
    for (size_t i = from.firstItem; i < end; ++i) {
        const Item& item = m_Items[i];
        QString value;
        if (item.valueSize != kNull) {
            const auto size = qsizetype(item.valueSize & ~kWide);
            const char* bytes = m_Values.data() + at;
            if (item.valueSize & kWide) {
                // Byte by byte: the characters need not lie on an even address.
                value = QString(size, Qt::Uninitialized);
                std::memcpy(value.data(), bytes, size_t(size) * sizeof(char16_t));
                at += size_t(size) * sizeof(char16_t);
            } else if (size == 0) {
                value = QString(QLatin1String(""));
            } else {
                value = QString::fromLatin1(bytes, size);
                at += size_t(size);
            }
        }
        // Copied in construction: the names, units and components are
        // shared, and each value is made once, in place.
        results.push_back(SimResult{m_Texts[item.name], std::move(value), m_Texts[item.unit],
                                    m_Texts[item.component]});
    }
    return results;
}

}  // namespace simdata
