// What the editing and pasting files share inside the patcher model.
#pragma once

#include "patcher/model/jpatcher_paste.h"

#include <cstdint>
#include <unordered_map>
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
    std::unordered_map<t_symbol *, t_object *> boxes;
    std::unordered_set<Key, KeyHash> cords;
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
