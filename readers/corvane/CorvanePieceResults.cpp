#include "CorvanePieceResults.h"

#include "external/Failure.h"

#include <cstring>

void CorvanePieceResults::AddResult(std::uint32_t name, std::uint32_t unit, std::uint32_t component,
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

void CorvanePieceResults::AppendTo(simdata::ResultPack& into) {
    std::vector<std::uint32_t> index(size_t(m_Texts.size()), 0);
    for (qsizetype i = 1; i < m_Texts.size(); ++i) index[size_t(i)] = into.TextIndex(m_Texts[i]);
    // Values go back to UTF-16 for AddResult; most are short numbers.
    std::vector<char16_t> wide(64);
    size_t item = 0, at = 0;
    for (const size_t end : m_Ends) {
        for (; item < end; ++item) {
            const Item& it = m_Items[item];
            QStringView value;
            if (it.valueSize != kNull) {
                const auto size = size_t(it.valueSize & ~kWide);
                if (wide.size() < size + 1) wide.resize(size + 1);
                if (it.valueSize & kWide) {
                    std::memcpy(wide.data(), m_Values.data() + at, size * sizeof(char16_t));
                    at += size * sizeof(char16_t);
                } else {
                    const auto* latin1 = reinterpret_cast<const unsigned char*>(m_Values.data());
                    for (size_t c = 0; c < size; ++c) wide[c] = char16_t(latin1[at + c]);
                    at += size;
                }
                // Not null even when empty, as the value read was not.
                value = QStringView(wide.data(), qsizetype(size));
            }
            into.AddResult(index[it.name], index[it.unit], index[it.component], value);
        }
        into.EndObject();
    }
    *this = CorvanePieceResults();
}
