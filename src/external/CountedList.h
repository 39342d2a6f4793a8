#pragma once

#include "external/Failure.h"

#include <QString>

#include <vector>

// A list answered by an outside component, counted from 1. An empty list
// stands for "no rows" (an upper bound below 1). Item outside 1..Count
// raises Failure.
template <typename T>
class CountedList {
public:
    CountedList() = default;
    explicit CountedList(std::vector<T> items) : m_Items(std::move(items)) {}

    int Count() const { return static_cast<int>(m_Items.size()); }
    int UpperBound() const { return Count(); }
    bool IsEmpty() const { return m_Items.empty(); }
    const T& Item(int position) const {
        if (position < 1 || position > Count())
            throw Failure(
                QStringLiteral("List index %1 is out of range 1 to %2").arg(position).arg(Count()));
        return m_Items[static_cast<size_t>(position - 1)];
    }
    void Add(T item) { m_Items.push_back(std::move(item)); }
    const std::vector<T>& Items() const { return m_Items; }
    typename std::vector<T>::const_iterator begin() const { return m_Items.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_Items.end(); }

private:
    std::vector<T> m_Items;
};
