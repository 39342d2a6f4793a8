#include "CorvanePieceResults.h"

#include "external/Failure.h"

void CorvanePieceResults::AddResult(std::uint32_t name, std::uint32_t unit, std::uint32_t component,
                                    QStringView value) {
    Item item{name, unit, component, kNull};
    if (!value.isNull()) {
        if (size_t(value.size()) >= kNull)
            throw Failure(QStringLiteral("A result value of the results file is too long"));
        item.valueSize = std::uint32_t(value.size());
        m_Values.insert(m_Values.end(), value.utf16(), value.utf16() + value.size());
    }
    m_Items.push_back(item);
}

void CorvanePieceResults::AppendTo(simdata::ResultPack& into) {
    std::vector<std::uint32_t> index(size_t(m_Texts.size()), 0);
    for (qsizetype i = 1; i < m_Texts.size(); ++i) index[size_t(i)] = into.TextIndex(m_Texts[i]);
    size_t item = 0, at = 0;
    for (const size_t end : m_Ends) {
        for (; item < end; ++item) {
            const Item& it = m_Items[item];
            QStringView value;
            if (it.valueSize != kNull) {
                // Not null even when empty, as the value read was not.
                value = QStringView(m_Values.data() + at, qsizetype(it.valueSize));
                at += it.valueSize;
            }
            into.AddResult(index[it.name], index[it.unit], index[it.component], value);
        }
        into.EndObject();
    }
    m_Items = {};
    m_Ends = {};
    m_Values = {};
    m_Texts.clear();
}
