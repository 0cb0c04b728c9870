// Connecting boxes and the cords of a set of boxes. The set queries mark
// the boxes under a fresh temporary mark and test each cord's two ends
// against it, so a query is one pass over the cord list per count and fill
// whatever the size of the set.

#include "model/cords/jpatcher_connect.h"

#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/document/jpatcher_paste_internal.h"

#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"

#include <vector>

namespace
{

using namespace jplocal;

// box1 is the cord's source end. A cord without that box counts as unmarked, and the answer means
// something only while query or another caller has the set marked.
bool src_marked(t_object *cord, t_object *patcher)
{
    t_object *b = jl(cord)->box1;
    return b && jpatcher_box_checktemp(patcher, b) != 0;
}

bool dst_marked(t_object *cord, t_object *patcher)
{
    t_object *b = jl(cord)->box2;
    return b && jpatcher_box_checktemp(patcher, b) != 0;
}

using t_counter = void (*)(t_object *, t_object *, long *);
using t_filler = void (*)(t_object *, t_object *, long *, t_atom *);

// Runs a count pass, allocates exactly that many atoms, then runs a fill pass. counter and filler
// must accept the same cords, or the array would be left partly unwritten.
t_kiv_err query(t_object *patcher, long count, t_atom *boxes, long *outcount, t_atom **outcords,
                t_counter counter, t_filler filler)
{
    if (!outcount || !outcords)
        return -1;
    *outcount = 0;
    *outcords = nullptr;
    if (!patcher || object_isnogood(patcher))
        return 0;
    // Both passes walk this one local vector, so they see the same cords in the same order.
    const std::vector<t_object *> cords = paste_members(jp(patcher)->lines);
    // The push gives this query its own mark, and the clear makes sure no box starts out marked.
    // The early returns above come before the push, so they have nothing to undo.
    jpatcher_box_pushtemp(patcher);
    jpatcher_box_cleartemp(patcher);
    if (count > 0 && boxes)
        jpatcher_box_marktemp(patcher, count, boxes);
    long n = 0;
    for (t_object *c : cords)
        counter(c, patcher, &n);
    *outcount = n;
    if (n > 0) {
        auto *out = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom)) * n));
        if (out) {
            long i = 0;
            // The fill stops at n entries, so a filler that matched more cords than were counted
            // could not start a write past the array.
            for (t_object *c : cords)
                if (i < n)
                    filler(c, patcher, &i, out);
            *outcords = out;
        }
    }
    // Reached with no match and after a failed allocation too, which keeps push and pop paired.
    jpatcher_box_poptemp(patcher);
    return 0;
}

// The index moves only when an atom is written, so the array has no gaps.
void put(t_object *cord, long *index, t_atom *out)
{
    if (index && out)
        atom_setobj(out + (*index)++, cord);
}

} // namespace

extern "C" {

// Take cords A to B and B to C with A and B marked: only the first has both ends in the set, so
// the count is 1.
void jpatchline_countfullyconnected(t_object *cord, t_object *patcher, long *count)
{
    if (cord && count && src_marked(cord, patcher) && dst_marked(cord, patcher))
        ++*count;
}

// Repeats the test of the counting step; a change to one has to be made in both. The same holds
// for the three pairs below.
void jpatchline_getfullyconnected(t_object *cord, t_object *patcher, long *index, t_atom *out)
{
    if (cord && src_marked(cord, patcher) && dst_marked(cord, patcher))
        put(cord, index, out);
}

// A cord with both ends marked is still counted once. In the example of A to B and B to C with A
// and B marked, both cords match.
void jpatchline_countsemiconnected(t_object *cord, t_object *patcher, long *count)
{
    if (cord && count && (src_marked(cord, patcher) || dst_marked(cord, patcher)))
        ++*count;
}

void jpatchline_getsemiconnected(t_object *cord, t_object *patcher, long *index, t_atom *out)
{
    if (cord && (src_marked(cord, patcher) || dst_marked(cord, patcher)))
        put(cord, index, out);
}

// Looks at the destination end only: with A and B marked, A to B matches and B to C does not.
void jpatchline_countinletconnected(t_object *cord, t_object *patcher, long *count)
{
    if (cord && count && dst_marked(cord, patcher))
        ++*count;
}

void jpatchline_getinletconnected(t_object *cord, t_object *patcher, long *index, t_atom *out)
{
    if (cord && dst_marked(cord, patcher))
        put(cord, index, out);
}

// Looks at the source end only: with A and B marked, both A to B and B to C match, although C is
// outside the set.
void jpatchline_countoutletconnected(t_object *cord, t_object *patcher, long *count)
{
    if (cord && count && src_marked(cord, patcher))
        ++*count;
}

void jpatchline_getoutletconnected(t_object *cord, t_object *patcher, long *index, t_atom *out)
{
    if (cord && src_marked(cord, patcher))
        put(cord, index, out);
}

t_kiv_err jpatcher_getfullyconnectedlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                          t_atom **outcords)
{
    return query(patcher, count, boxes, outcount, outcords, jpatchline_countfullyconnected,
                 jpatchline_getfullyconnected);
}

t_kiv_err jpatcher_getsemiconnectedlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                         t_atom **outcords)
{
    return query(patcher, count, boxes, outcount, outcords, jpatchline_countsemiconnected,
                 jpatchline_getsemiconnected);
}

t_kiv_err jpatcher_getinletlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                 t_atom **outcords)
{
    return query(patcher, count, boxes, outcount, outcords, jpatchline_countinletconnected,
                 jpatchline_getinletconnected);
}

t_kiv_err jpatcher_getoutletlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                  t_atom **outcords)
{
    return query(patcher, count, boxes, outcount, outcords, jpatchline_countoutletconnected,
                 jpatchline_getoutletconnected);
}

// The two tests are independent, so a cord from a box back to itself adds 1 to both counts.
void jpatcher_getboxconnectioncounts_fun(t_object *cord, t_object *box, long *counts)
{
    if (!cord || !box || !counts)
        return;
    if (jl(cord)->box2 == box)
        ++counts[0];
    if (jl(cord)->box1 == box)
        ++counts[1];
}

// Compares box pointers directly over the whole cord list, so it needs no temporary mark. A
// missing or invalid patcher or a null box gives zero for both counts, and the result is still 0.
t_kiv_err jpatcher_getboxconnectioncounts(t_object *patcher, t_object *box, long *incoming, long *outgoing)
{
    long counts[2] = {0, 0};
    if (patcher && !object_isnogood(patcher) && box)
        for (t_object *c : paste_members(jp(patcher)->lines))
            jpatcher_getboxconnectioncounts_fun(c, box, counts);
    if (incoming)
        *incoming = counts[0];
    if (outgoing)
        *outgoing = counts[1];
    return 0;
}

t_object *jpatcher_doconnectobj(t_object *patcher, t_object *src, long outlet, t_object *dst, long inlet)
{
    if (!patcher || !src || !dst)
        return nullptr;
    // An existing cord is left as it is and null is returned, so both callers below report -1 for
    // a duplicate just as for a failed creation.
    if (jpatcher_getpatchline(patcher, src, outlet, dst, inlet))
        return nullptr;
    // The cord's constructor takes its arguments by position: patcher, source, outlet,
    // destination, inlet.
    t_atom av[5];
    atom_setobj(av, patcher);
    atom_setobj(av + 1, src);
    atom_setlong(av + 2, outlet);
    atom_setobj(av + 3, dst);
    atom_setlong(av + 4, inlet);
    auto *cord = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, av));
    // Recorded only on success, so a failed attempt leaves the previous last cord in place.
    if (cord)
        paste_lastcord() = cord;
    return cord;
}

t_kiv_err jpatcher_connectobj(t_object *patcher, t_object *src, long outlet, t_object *dst, long inlet,
                              void *, int16_t colorindex, int16_t hidden)
{
    t_object *cord = jpatcher_doconnectobj(patcher, src, outlet, dst, inlet);
    if (!cord)
        return -1;
    // Zero means that no colour was asked for, which is why the palette index is shifted by one: 1
    // selects entry 0 and 2 selects entry 1.
    if (colorindex != 0) {
        t_jrgba c;
        set_jrgba_from_boxcolor_index(colorindex - 1, &c);
        jpatchline_set_color(cord, &c);
    }
    if (hidden != 0)
        jpatchline_set_hidden(cord, 1);
    return 0;
}

// The format is applied after the cord exists, and its outcome does not affect the result. A null
// format leaves the cord as it was created.
t_kiv_err jpatcher_connectobj_withlineformat(t_object *patcher, t_object *src, long outlet, t_object *dst,
                                             long inlet, t_dictionary *format)
{
    t_object *cord = jpatcher_doconnectobj(patcher, src, outlet, dst, inlet);
    if (!cord)
        return -1;
    if (format)
        jpatchline_applyformatting(jl(cord), format);
    return 0;
}

} // extern "C"
