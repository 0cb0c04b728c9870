/*
 * Keeps a patcher's id table in step with its boxes: entering a box first makes room and then
 * stores it, while leaving removes an entry only as long as it still names that box.
 */
#include "model/patcher/jpatcher_boxids.h"

#include "kiv_hashtab.h"
#include "kiv_linklist.h"

void jpatcher_boxids_reserve(t_jpatcher *x, t_atom_long boxes)
{
    // Remade at twice the slots it outgrows, so a patcher filled box by box
    // copies its entries a logarithmic number of times.
    if (!x || !x->boxids || boxes <= x->boxids->slotcount * 2)
        return;
    // With 100 slots, 200 boxes keep the table and 201 ask for one of 201; if that can't be made,
    // the old table stays in use.
    t_hashtab *bigger = hashtab_new(boxes);
    if (!bigger)
        return;
    hashtab_flags(bigger, hashtab_getflags(x->boxids));
    hashtab_funall(
        x->boxids,
        [](t_hashtab_entry *e, void *arg) -> t_atom_long {
            hashtab_storeflags(static_cast<t_hashtab *>(arg), e->key, e->value, e->flags);
            return 0;
        },
        bigger);
    t_hashtab *old = x->boxids;
    x->boxids = bigger;
    // Chucking drops the old table without freeing the boxes, which the new one now names.
    hashtab_chuck(old);
}

void jpatcher_boxids_enter(t_jpatcher *x, t_object *box, t_symbol *id)
{
    if (!x || !x->boxids || !box || !id || !*id->name)
        return;
    jpatcher_boxids_reserve(x, (x->boxes ? linklist_getsize(x->boxes) : 0) + 1);
    t_object *held = nullptr;
    if (hashtab_lookup(x->boxids, id, &held) == 0 && held && held != box)
        x->boxids_partial = 1;
    hashtab_storeflags(x->boxids, id, box, CONTAINER_FLAG_REF);
}

void jpatcher_boxids_leave(t_jpatcher *x, t_object *box, t_symbol *id)
{
    if (!x || !x->boxids || !box || !id)
        return;
    t_object *held = nullptr;
    if (hashtab_lookup(x->boxids, id, &held) == 0 && held == box)
        hashtab_chuckkey(x->boxids, id);
}
