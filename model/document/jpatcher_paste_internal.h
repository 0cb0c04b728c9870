// What the editing and pasting files share inside the patcher model.
#pragma once

#include "model/document/jpatcher_paste.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

// The members of a list as they stand, in order, so that a walk may free
// or unlink them.
inline std::vector<t_object *> paste_members(t_linklist *l)
{
    std::vector<t_object *> out;
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    if (n <= 0)
        return out;
    out.resize(static_cast<size_t>(n));
    const t_atom_long got = linklist_makearray(l, reinterpret_cast<void **>(out.data()), n);
    out.resize(static_cast<size_t>(got > 0 ? got : 0));
    return out;
}

// The cord made last by connect, fasten or a legacy cord message.
t_object *&paste_lastcord();

// Makes a box from a box dictionary it takes over (freed with the box's
// entry); null for a null dictionary or a box that cannot be made.
t_object *paste_newobject_frombox(t_object *patcher, t_dictionary *boxd);

// Makes one box from its box dictionary (the "box" entry of a box entry):
// the class of its "kivclass" in the patcher's class namespace, else a
// placeholder keeping the dictionary. The paste offset is applied. Null
// when the dictionary names no class.
t_object *paste_makebox(t_object *patcher, t_dictionary *boxd);

// A table of a paste's keys held in one block, with no allocation per
// entry: a paste of tens of thousands of boxes fills and drops its tables in
// one go, and a node per entry cost more to free than to look up. Keys are
// placed by open addressing; erased places are marked and reused on growth.
template <class K, class V, class Hash> class t_paste_table
{
  public:
    size_t size() const { return m_size; }

    void reserve(size_t n)
    {
        size_t want = 16;
        while (want < n * 2)
            want *= 2;
        if (want > m_slots.size())
            rehash(want);
    }

    // The value of key, or null.
    V *find(const K &key)
    {
        Slot *s = find_slot(key);
        return s ? &s->value : nullptr;
    }

    // Adds key unless it is there; true when added.
    bool insert(const K &key, const V &value)
    {
        if (find(key))
            return false;
        // Kept at most three quarters full; a table full of erased places is
        // remade at its size, a full one at twice it.
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            rehash(std::max<size_t>(16,
                                    (m_size + 1) * 2 > m_slots.size() ? m_slots.size() * 2 : m_slots.size()));
        const size_t mask = m_slots.size() - 1;
        size_t i = place(key);
        while (m_slots[i].state == k_full)
            i = (i + 1) & mask;
        if (m_slots[i].state == k_empty)
            m_used++;
        m_slots[i] = {key, value, k_full};
        m_size++;
        return true;
    }

    // Sets the value of key, adding it when it is not there.
    void assign(const K &key, const V &value)
    {
        if (V *v = find(key))
            *v = value;
        else
            insert(key, value);
    }

    void erase(const K &key)
    {
        if (Slot *s = find_slot(key)) {
            s->state = k_erased;
            m_size--;
        }
    }

  private:
    static constexpr unsigned char k_empty = 0, k_full = 1, k_erased = 2;
    struct Slot {
        K key;
        V value;
        unsigned char state;
    };
    std::vector<Slot> m_slots;
    size_t m_size = 0; // keys held
    size_t m_used = 0; // places held or marked erased

    Slot *find_slot(const K &key)
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = place(key);; i = (i + 1) & mask) {
            Slot &s = m_slots[i];
            if (s.state == k_empty)
                return nullptr;
            if (s.state == k_full && s.key == key)
                return &s;
        }
    }

    size_t place(const K &key) const
    {
        // Pointers share their low bits: the high bits of a multiplied hash
        // spread them over the table.
        const uint64_t h = static_cast<uint64_t>(Hash()(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & (m_slots.size() - 1);
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot{K{}, V{}, k_empty});
        m_size = m_used = 0;
        for (const Slot &s : old)
            if (s.state == k_full)
                insert(s.key, s.value);
    }
};

// What a paste knows while it makes cords: the boxes it made by id and the
// cords that exist, so that each cord is checked without walking lists.
struct t_paste_index {
    struct Key {
        t_object *src;
        long outlet;
        t_object *dst;
        long inlet;
        bool operator==(const Key &o) const
        {
            return src == o.src && outlet == o.outlet && dst == o.dst && inlet == o.inlet;
        }
    };
    struct KeyHash {
        size_t operator()(const Key &k) const
        {
            size_t h = std::hash<const void *>()(k.src);
            h = h * 1000003u ^ std::hash<const void *>()(k.dst);
            h = h * 1000003u ^ static_cast<size_t>(k.outlet) * 31u ^ static_cast<size_t>(k.inlet);
            return h;
        }
    };
    t_paste_table<t_symbol *, t_object *, std::hash<const void *>> boxes;
    t_paste_table<Key, char, KeyHash> cords;
    bool cords_loaded = false;
};

// Makes one cord from a "patchline" dictionary. A cord whose ends are
// malformed, negative, name no box, or that repeats an existing cord is
// skipped with a message on the patcher; null then.
t_object *paste_makecord(t_object *patcher, t_dictionary *pld, t_paste_index *index);

// The paste step of a replacement: the boxes and cords of the dictionary.
void paste_boxesandlines(t_object *patcher, t_dictionary *d);

// Box lookups by id while a paste runs. A paste first maps every box of
// the patcher by id; from then on, as long as the patcher holds exactly the
// boxes the map knows, a miss is final, so box creation checks its id
// without walking the box list. Otherwise (or outside a paste) they are the
// registry's lookups.
t_object *paste_getboxfromid(t_object *patcher, t_symbol *id);
t_symbol *paste_newobjid(t_object *patcher);
// A box being freed leaves the maps of the pastes under way.
void paste_forgetbox(t_object *patcher, t_object *box);

// While set, the boxes whose cords are already freed: their "free"
// notification need not look through the patcher's cords again.
extern const std::unordered_set<t_object *> *g_paste_cordsfreed;
