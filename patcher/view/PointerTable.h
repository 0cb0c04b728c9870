// A table from object to a small record, kept in one array probed in
// line: a drag asks it for the component of every box and cord it moves,
// and in a canvas of many boxes each step of a chained table costs a few
// misses of the cache where this one costs about one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

template <class K, class V> class PointerTable
{
  public:
    struct Slot {
        K *first;
        V second;
    };
    using iterator = Slot *;
    using const_iterator = const Slot *;

    iterator end() { return nullptr; }
    const_iterator end() const { return nullptr; }

    iterator find(K *key) { return key && key != tomb() ? lookup(key) : nullptr; }
    const_iterator find(K *key) const { return const_cast<PointerTable *>(this)->find(key); }
    size_t count(K *key) const { return find(key) ? 1 : 0; }
    size_t size() const { return live; }

    V &at(K *key)
    {
        if (Slot *s = find(key))
            return s->second;
        throw std::out_of_range("PointerTable::at");
    }
    const V &at(K *key) const { return const_cast<PointerTable *>(this)->at(key); }

    V &operator[](K *key)
    {
        if (Slot *s = find(key))
            return s->second;
        if ((used + 1) * 2 > slots.size())
            grow();
        Slot *s = place(key);
        if (!s->first)
            used++;
        s->first = key;
        s->second = V{};
        live++;
        return s->second;
    }

    void erase(iterator it)
    {
        if (!it)
            return;
        // A removed slot keeps the probe chains through it.
        it->first = tomb();
        it->second = V{};
        live--;
    }
    size_t erase(K *key)
    {
        Slot *s = find(key);
        erase(s);
        return s ? 1 : 0;
    }

  private:
    static K *tomb() { return reinterpret_cast<K *>(uintptr_t(1)); }
    size_t index(K *key) const
    {
        // Objects are aligned: the low bits say nothing.
        uint64_t h = (uint64_t(uintptr_t(key)) >> 4) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return size_t(h) & (slots.size() - 1);
    }
    Slot *lookup(K *key)
    {
        if (slots.empty())
            return nullptr;
        for (size_t i = index(key);; i = (i + 1) & (slots.size() - 1)) {
            Slot &s = slots[i];
            if (s.first == key)
                return &s;
            if (!s.first)
                return nullptr;
        }
    }
    // The first free slot of the key's chain (the key is not there).
    Slot *place(K *key)
    {
        for (size_t i = index(key);; i = (i + 1) & (slots.size() - 1))
            if (!slots[i].first || slots[i].first == tomb())
                return &slots[i];
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots);
        size_t n = 16;
        while (n < (live + 1) * 4)
            n *= 2;
        slots.assign(n, Slot{nullptr, V{}});
        used = live;
        for (Slot &s : old)
            if (s.first && s.first != tomb())
                *place(s.first) = s;
    }

    std::vector<Slot> slots;
    size_t used = 0; // slots holding a key or a tomb
    size_t live = 0;
};
