/*
 * Holds an ordered run of strings whose first element sits in a member and the rest in a
 * QStringList, so that a single item needs no list entry. Readers go through size(), operator[] or
 * the iterators, and these rest on m_Size, which append() keeps in step with both stores. An
 * iterator is a pointer to the container and an index, so the container must outlive it and stay
 * where it is.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <iterator>

// The items of one mapping-set key, in the order recorded: the first held
// in place, as most keys have a single item, the others in a list.
class MappedItems {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = const QString*;
        using reference = const QString&;

        const_iterator() = default;
        const_iterator(const MappedItems* items, qsizetype at) : m_Items(items), m_At(at) {}
        reference operator*() const { return (*m_Items)[m_At]; }
        pointer operator->() const { return &(*m_Items)[m_At]; }
        const_iterator& operator++() {
            ++m_At;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++m_At;
            return was;
        }
        // Compares positions only, so both iterators must come from the same object.
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_At == b.m_At;
        }

    private:
        const MappedItems* m_Items = nullptr;
        qsizetype m_At = 0;
    };

    MappedItems() = default;
    explicit MappedItems(const QString& first) : m_First(first), m_Size(1) {}

    qsizetype size() const { return m_Size; }
    bool isEmpty() const { return m_Size == 0; }
    // Index 0 reads m_First and a higher index i reads m_More[i - 1]: of three items, the third is
    // m_More[1]. The caller keeps the index between 0 and size() - 1.
    const QString& operator[](qsizetype i) const { return i == 0 ? m_First : m_More[i - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_Size}; }

    void append(const QString& item) {
        if (m_Size == 0)
            m_First = item;
        else
            m_More.append(item);
        ++m_Size;
    }

    QStringList ToList() const {
        QStringList list;
        list.reserve(m_Size);
        for (const QString& item : *this) list.append(item);
        return list;
    }

    friend bool operator==(const MappedItems& items, const QStringList& list) {
        if (items.size() != list.size()) return false;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (items[i] != list[i]) return false;
        return true;
    }

private:
    QString m_First;
    QStringList m_More;
    qsizetype m_Size = 0;
};
