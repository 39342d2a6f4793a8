#include "CorvanePieceResults.h"

void CorvanePieceResults::AppendTo(simdata::ResultPack& into) {
    // Results after the last object's end belong to no object.
    const size_t items = m_Ends.empty() ? 0 : m_Ends.back().items;
    const size_t bytes = m_Ends.empty() ? 0 : m_Ends.back().bytes;
    into.AppendPacked(m_Texts, std::span(m_Items).first(items), m_Ends,
                      std::span(m_Values).first(bytes));
    m_Items = {};
    m_Ends = {};
    m_Values = {};
    m_Texts.clear();
}
