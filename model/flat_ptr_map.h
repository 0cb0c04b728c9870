// A map from object pointers to values in one flat table, in the order the
// keys were first added: the per-box tables a move of many boxes reads or
// writes for every box on every step, where a table of nodes allocates for
// each key and costs a cache miss or two more for each lookup.
//
// Keys are never removed. A value's address holds until the next key is
// added.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class K, class V> class FlatPtrMap
{
  public:
    V *find(const K *key)
    {
        if (entries.empty())
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & (slots.size() - 1)) {
            const uint32_t at = slots[i];
            if (!at)
                return nullptr;
            if (entries[at - 1].first == key)
                return &entries[at - 1].second;
        }
    }

    V &operator[](K *key)
    {
        if (V *found = find(key))
            return *found;
        // At most half full, so that a probe ends soon.
        if ((entries.size() + 1) * 2 > slots.size())
            grow();
        entries.emplace_back(key, V());
        place(key, uint32_t(entries.size()));
        return entries.back().second;
    }

    size_t size() const { return entries.size(); }
    auto begin() { return entries.begin(); }
    auto end() { return entries.end(); }

  private:
    size_t home(const K *key) const
    {
        const auto bits = uint64_t(reinterpret_cast<uintptr_t>(key));
        return size_t((bits * 0x9e3779b97f4a7c15ULL) >> 32) & (slots.size() - 1);
    }

    void place(const K *key, uint32_t index)
    {
        size_t i = home(key);
        while (slots[i])
            i = (i + 1) & (slots.size() - 1);
        slots[i] = index;
    }

    void grow()
    {
        slots.assign(std::max<size_t>(16, slots.size() * 2), 0);
        for (size_t i = 0; i < entries.size(); i++)
            place(entries[i].first, uint32_t(i + 1));
    }

    std::vector<std::pair<K *, V>> entries;
    std::vector<uint32_t> slots; // 1 + the entry's index; 0: free
};
