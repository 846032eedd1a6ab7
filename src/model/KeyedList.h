#pragma once
// An ordered collection of owned records, each reachable by its collection key (ColID).
// Adding a record whose key is already present is ignored.

#include <QString>
#include <memory>
#include <vector>

namespace tv::model {

template <typename T>
class KeyedList final
{
public:
    using Items = std::vector<std::unique_ptr<T>>;

    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // By position (0-based); nullptr outside the range.
    T* Item(int index) const
    {
        return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
    }
    // By key; nullptr when absent.
    T* Item(const QString& colID) const
    {
        for (const auto& p : m_items)
            if (p->ColID() == colID)
                return p.get();
        return nullptr;
    }
    bool Contains(const QString& colID) const { return Item(colID) != nullptr; }
    // Takes the record; false (and the record is dropped) when its key is present already.
    bool Add(std::unique_ptr<T> item)
    {
        if (!item || Contains(item->ColID()))
            return false;
        m_items.push_back(std::move(item));
        return true;
    }
    void Clear() { m_items.clear(); }

    typename Items::const_iterator begin() const { return m_items.begin(); }
    typename Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
};

} // namespace tv::model
