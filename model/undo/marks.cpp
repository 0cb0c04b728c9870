// Temporary marks on boxes and patch cords: operations on a set of boxes
// mark them under the patcher's current mark bit and walk the boxes testing
// it. Marks nest: an inner operation pushes the next bit, so the outer marks
// survive it.
//
// The box and cord records have no room for the marks, so the mark words
// live in tables here: per patcher, box -> mark bits; and the set of flagged
// cords. A patcher's table is dropped when its outermost mark is popped, so
// nothing stale outlives an operation and a reused address starts clean.

#include "kiv.h"
#include "kiv_jnewobj.h"
#include "model/flat_ptr_map.h"
#include "model/boxes/jbox_cords.h"
#include "model/patcher/jpatcher.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

// A patcher's mark words, in the order the boxes were first marked: a move
// of many boxes marks every one of them on every step.
using t_marks = FlatPtrMap<t_object, t_atom_ulong>;

std::unordered_map<t_object *, t_marks> &box_marks()
{
    static std::unordered_map<t_object *, t_marks> s;
    return s;
}

std::unordered_set<t_object *> &cord_flags()
{
    static std::unordered_set<t_object *> s;
    return s;
}

t_jpatcher *as_patcher(t_object *p)
{
    return p && !object_isnogood(p) ? reinterpret_cast<t_jpatcher *>(p) : nullptr;
}

t_atom_ulong current_bit(t_object *patcher)
{
    t_jpatcher *p = as_patcher(patcher);
    return p ? static_cast<t_atom_ulong>(p->tempmark) : 0;
}

t_atom_ulong bits_of(t_object *patcher, t_object *box)
{
    auto &all = box_marks();
    auto pit = all.find(patcher);
    if (pit == all.end())
        return 0;
    const t_atom_ulong *bits = pit->second.find(box);
    return bits ? *bits : 0;
}

void set_bit(t_object *patcher, t_object *box, t_atom_ulong bit, bool on)
{
    if (!bit || !box)
        return;
    if (on) {
        box_marks()[patcher][box] |= bit;
        return;
    }
    auto &all = box_marks();
    auto pit = all.find(patcher);
    if (pit == all.end())
        return;
    if (t_atom_ulong *bits = pit->second.find(box))
        *bits &= ~bit;
}

} // namespace

extern "C" {

void jpatcher_box_pushtemp(t_object *patcher)
{
    t_jpatcher *p = as_patcher(patcher);
    if (!p)
        return;
    const t_atom_ulong bit = static_cast<t_atom_ulong>(p->tempmark);
    // Past 64 levels the bit is lost and marking finds nothing.
    p->tempmark = static_cast<t_atom_long>(bit ? bit << 1 : 1);
}

void jpatcher_box_poptemp(t_object *patcher)
{
    t_jpatcher *p = as_patcher(patcher);
    if (!p)
        return;
    p->tempmark = static_cast<t_atom_long>(static_cast<t_atom_ulong>(p->tempmark) >> 1);
    if (p->tempmark == 0)
        box_marks().erase(patcher);
}

void jbox_cleartemp(t_object *box, t_object *patcher)
{
    set_bit(patcher, box, current_bit(patcher), false);
}

void jbox_counttemp(t_object *box, t_object *patcher, long *count)
{
    if (count && jpatcher_box_checktemp(patcher, box))
        ++*count;
}

void jpatcher_box_cleartemp(t_object *patcher)
{
    t_jpatcher *p = as_patcher(patcher);
    if (!p || !p->boxes)
        return;
    // Only boxes ever marked carry bits: clearing those is clearing all.
    const t_atom_ulong bit = current_bit(patcher);
    auto pit = box_marks().find(patcher);
    if (!bit || pit == box_marks().end())
        return;
    for (auto &[box, bits] : pit->second)
        bits &= ~bit;
}

void jpatcher_box_marktemp(t_object *patcher, long argc, t_atom *argv)
{
    const t_atom_ulong bit = current_bit(patcher);
    if (!bit) {
        bug("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    if (!argv)
        return;
    for (long i = 0; i < argc; ++i) {
        t_object *box = jpatcher_boxfromatom(patcher, argv + i);
        if (box && !object_isnogood(box))
            set_bit(patcher, box, bit, true);
    }
}

void jpatcher_box_settemp(t_object *patcher, t_object *box, long on)
{
    set_bit(patcher, box, current_bit(patcher), on != 0);
}

t_atom_ulong jpatcher_box_checktemp(t_object *patcher, t_object *box)
{
    if (!box)
        return 0;
    const t_atom_ulong bit = current_bit(patcher);
    return bit ? bits_of(patcher, box) & bit : 0;
}

void jpatchline_cleartemp(t_object *cord)
{
    if (cord)
        cord_flags().erase(cord);
}

void jpatchline_counttemp(t_object *cord, long *count)
{
    if (cord && count && cord_flags().count(cord))
        ++*count;
}

void jpatcher_patchline_marktemp(t_object *patcher, long argc, t_atom *argv)
{
    if (!argv)
        return;
    for (long i = 0; i < argc; ++i) {
        if (atom_gettype(argv + i) != A_OBJ)
            continue;
        t_object *o = jpatcher_objectformoniker(patcher, static_cast<t_object *>(atom_getobj(argv + i)));
        if (o && !object_isnogood(o) && object_classname(o) == gensym("jpatchline"))
            cord_flags().insert(o);
    }
}

t_kiv_err jpatcher_excludeboxes(t_object *patcher, long argc, t_atom *argv, long *listcount, t_atom *list)
{
    if (!patcher || !argv || !listcount || !list)
        return -1;
    if (argc <= 0 || *listcount <= 0)
        return 0;
    jpatcher_box_pushtemp(patcher);
    jpatcher_box_cleartemp(patcher);
    jpatcher_box_marktemp(patcher, argc, argv);
    long kept = 0;
    for (long i = 0; i < *listcount; ++i) {
        t_object *o =
            atom_gettype(list + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(list + i)) : nullptr;
        t_object *box = o ? jpatcher_boxfromatom(patcher, list + i) : nullptr;
        if (!o || (box && jpatcher_box_checktemp(patcher, box)))
            continue;
        list[kept++] = list[i];
    }
    *listcount = kept;
    jpatcher_box_poptemp(patcher);
    return 0;
}

} // extern "C"

std::vector<t_object *> jpatcher_box_tempmarked(t_object *patcher)
{
    std::vector<t_object *> out;
    const t_atom_ulong bit = current_bit(patcher);
    auto pit = box_marks().find(patcher);
    if (!bit || pit == box_marks().end())
        return out;
    for (auto &[box, bits] : pit->second)
        if (bits & bit)
            out.push_back(box);
    return out;
}
