// The inlets and outlets a box shows: its chains (the held object's inlet
// and outlet lists), counting and indexing them, where each is drawn and hit
// along the box's edges, the x order of a subpatcher box's inlets and
// outlets, the order an outlet visits its connections, and whether an
// outlet may be connected to an inlet.

#include "model/flat_ptr_map.h"
#include "model/boxes/jbox_cords.h"
#include "model/boxes/jbox_internal.h"
#include "model/document/jpatcher_paste_internal.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{

// Reads a box's ports from the linked lists of the object it holds. jbox_io copies the two list
// heads into the box, and counting, placement, ordering and the connection tests then walk those
// copies. With drawfirstin set, port 0 is the held object itself and has no record, so port
// numbers and record positions differ. After a change in the lists the steps run in one order:
// relink on the held object, jbox_io, renumber the cords, notify the patcher, repaint. Which ports
// have cords comes from a separate index, which jbox_io_cordschanged marks as out of date.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The record that carries the owner's extension table in front of an inlet
// list is not an inlet.
bool is_placeholder(const void *in)
{
    // Symbols are unique per text, so the lookup is done once and the class name is compared by
    // pointer after that.
    static t_symbol *const s_container = gensym("obex_container");
    return in && object_classname(const_cast<void *>(in)) == s_container;
}

// Gives the first real inlet record, or null when the list is empty or holds only placeholders.
// The walks below start here and still test each record, because this skips placeholders at the
// front only.
t_inlet *first_inlet(t_jbox *b)
{
    auto *in = static_cast<t_inlet *>(b->ob.inlets);
    while (in && is_placeholder(in))
        in = in->i_next;
    return in;
}

long chain_inlets(t_jbox *b)
{
    long n = 0;
    for (t_inlet *in = first_inlet(b); in; in = in->i_next)
        if (!is_placeholder(in))
            n++;
    return n;
}

long chain_outlets(t_jbox *b)
{
    long n = 0;
    for (auto *o = static_cast<t_outlet *>(b->ob.outlets); o; o = o->o_next)
        n++;
    return n;
}

struct t_placement_values {
    double W = 7.0, R = 0.85, I = 6.0, extra = 3.0;
};

t_placement_values placement_values(t_jpatcher *p)
{
    t_placement_values v;
    if (p) {
        v.W = jbox_finite(p->inlettargetwidth, 7.0);
        v.R = jbox_finite(p->inletscaleratio, 0.85);
        v.I = jbox_finite(p->inletinset, 6.0);
        v.extra = p->inletplacement;
    }
    return v;
}

void repaint(t_object *box)
{
    patcherseam_box_redrawkind(box, 2);
}

void notify_inletoutlet(t_jbox *b)
{
    if (b->patcher)
        patcherseam_boxnotify(b->patcher, &b->ob, jbox_syms().inletoutlet);
}

// Every cord of the patcher that ends (starts) at the box renumbers its end.
void renumber_cords(t_jbox *b, bool inlets, bool outlets)
{
    t_jpatcher *p = jbox_patcher(&b->ob);
    if (!p || !p->lines)
        return;
    const t_atom_long n = linklist_getsize(p->lines);
    for (t_atom_long i = 0; i < n; i++) {
        // A cord may start and end at the same box, so the two ends are tested separately and both
        // may be renumbered.
        auto *l = static_cast<t_jpatchline *>(linklist_getindex(p->lines, i));
        if (!l)
            continue;
        if (inlets && l->box2 == &b->ob)
            patcherseam_cord_updateinletnum(&l->ob);
        if (outlets && l->box1 == &b->ob)
            patcherseam_cord_updateoutletnum(&l->ob);
    }
}

// The box of the object: the box itself, or the box that holds the object.
t_jbox *box_of(t_object *o)
{
    if (!o)
        return nullptr;
    // A box stores itself in its own obex under sharp_b in jbox_new, so the same lookup serves a
    // box and a held object that carries the entry.
    t_object *b = nullptr;
    if (object_obex_lookup(o, jbox_syms().sharp_b, &b) == 0 && b)
        return jbox_cast(b);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- chains

void *jbox_getinlet(t_object *box, long n)
{
    t_jbox *b = jbox_cast(box);
    if (!b || n < 0)
        return nullptr;
    // Port numbers here start at 0 and include the object's own first inlet. With drawfirstin set,
    // port 0 returns the held object rather than a record, and port 2 is the second record of the
    // list.
    if (b->drawfirstin) {
        if (n == 0)
            return jbox_getobject(box);
        n--;
    }
    for (t_inlet *in = first_inlet(b); in; in = in->i_next) {
        if (is_placeholder(in))
            continue;
        if (n-- == 0)
            return in;
    }
    return nullptr;
}

// Outlets have no counterpart of drawfirstin or of the placeholder, so port n is simply record n,
// counted from 0. A number past the end gives null.
void *jbox_getoutlet(t_object *box, long n)
{
    t_jbox *b = jbox_cast(box);
    if (!b || n < 0)
        return nullptr;
    for (auto *o = static_cast<t_outlet *>(b->ob.outlets); o; o = o->o_next)
        if (n-- == 0)
            return o;
    return nullptr;
}

// Must count the same ports that jbox_getinlet can return, which is why drawfirstin adds one. A
// box whose object takes messages itself and has two further inlet records reports 3.
long jbox_numinlets(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? chain_inlets(b) + (b->drawfirstin ? 1 : 0) : 0;
}

long jbox_numoutlets(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? chain_outlets(b) : 0;
}

// Counts from 1, unlike jbox_getinlet, so that 0 can mean "not an inlet of this box". The object's
// own first inlet is not counted: with drawfirstin set, the record at port 1 has index 1; without
// it, the record at port 0 has index 1.
long jbox_getinletindex(t_object *box, void *inlet)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !inlet || !b->heldobject)
        return 0;
    long i = 1;
    for (t_inlet *in = first_inlet(b); in; in = in->i_next) {
        if (is_placeholder(in))
            continue;
        if (in == inlet)
            return i;
        i++;
    }
    return 0;
}

long jbox_getoutletindex(t_object *box, void *outlet)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !outlet || !b->heldobject)
        return 0;
    long i = 1;
    for (auto *o = static_cast<t_outlet *>(b->ob.outlets); o; o = o->o_next, i++)
        if (o == outlet)
            return i;
    return 0;
}

void jbox_io(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // A user-interface box holds itself: its chains are its own lists.
    t_object *held = b->heldobject;
    // Only the heads are copied; the records stay the held object's. The copy goes stale when the
    // held object gets a new first record, so this has to run again after such a change. A box
    // that holds itself needs no copy.
    if (held && held != box) {
        b->ob.inlets = held->inlets;
        b->ob.outlets = held->outlets;
    }
    jbox_updateinletxpos(box);
}

// Inlet x offsets follow from the placement rules and the box's width;
// they are worked out from those when asked (jbox_inletxoffset), so there is
// nothing to keep up to date here.
void jbox_updateinletxpos(t_object *) {}

void jbox_setinlet(t_object *box, t_object *obj)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // The repaint is asked for before the old object's ports are dropped. From here the box is
    // empty until the new object's lists are read.
    repaint(box);
    b->drawfirstin = 0;
    b->heldobject = obj;
    b->ob.inlets = nullptr;
    b->ob.outlets = nullptr;
    if (!obj)
        return;
    // An object with an imbed method takes over the rest of the setup: neither drawfirstin nor the
    // list heads are filled in here for it.
    if (zgetfn(obj, jbox_syms().imbed)) {
        object_method(obj, jbox_syms().imbed, box);
        return;
    }
    t_kivclass *c = object_class(obj);
    // The box draws a first inlet for the object itself unless its class is marked noinlet.
    // Without a class it draws none.
    b->drawfirstin = (c && !c->noinlet) ? 1 : 0;
    jbox_io(box);
}

void jbox_iosetup(t_object *box, t_object *obj)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    t_kivclass *c = object_class(obj);
    // Only switches drawfirstin on. A value set earlier from the flags of jbox_new stays when the
    // class has no inlet of its own. The held object is not changed either, so it must be in place
    // before the lists are read.
    if (c && !c->noinlet)
        b->drawfirstin = 1;
    jbox_io(box);
}

void jbox_dynlet_begin(t_object *)
{
    // Enters the global critical region and leaves it held. Each call needs a matching
    // jbox_dynlet_end, with the changes to the inlets and outlets made in between.
    critical_enter(nullptr);
}

void jbox_dynlet_end(t_object *box)
{
    // The update runs while the region is still held, so the new lists and the renumbered cords
    // appear together to other code that enters the same region. The region is left even when the
    // object is not a box.
    jbox_dynlet_update(box);
    critical_exit(nullptr);
}

void jbox_dynlet_update(t_object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    // The heads are refreshed first, because renumbering the cords depends on where the ports now
    // stand in the lists. The patcher is told only once both agree.
    jbox_io(box);
    renumber_cords(b, true, true);
    notify_inletoutlet(b);
    repaint(box);
}

// ---------------------------------------------------------------- placement

void jbox_getdrawparams(t_object *box, t_object *, t_jboxdrawparams *out)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !out)
        return;
    t_jpatcher *p = jbox_patcher(box);
    // Sizes and colours come from the patcher the box stands in. The fixed values below serve a
    // box without one, such as ports 8 high with no offset.
    if (p) {
        out->inletheight = static_cast<float>(p->drawinletheight);
        out->inletoffset = static_cast<float>(p->drawinletoffset);
        out->outletheight = static_cast<float>(p->drawoutletheight);
        out->outletoffset = static_cast<float>(p->drawoutletoffset);
        out->cornersize = static_cast<float>(p->drawcornersize);
        out->borderthickness = static_cast<float>(p->drawborderthickness);
        out->bordercolor = p->drawbordercolor;
        out->fillcolor = p->drawfillcolor;
    } else {
        out->inletheight = 8;
        out->inletoffset = 0;
        out->outletheight = 8;
        out->outletoffset = 0;
        out->cornersize = 0;
        out->borderthickness = 1;
        out->bordercolor = {146 / 255.0, 146 / 255.0, 146 / 255.0, 1};
        out->fillcolor = {1, 1, 1, 0};
    }
    // Applied after either source, so a box that draws no border gets thickness 0 whatever the
    // patcher says.
    if (!b->drawborder)
        out->borderthickness = 0;
}

t_kiv_err jbox_ioplacement(t_object *box, t_object *view, long n, t_rect *out, double *extraout,
                           long isoutlet)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !out)
        return -1;
    // Valid ports run from 0 to count - 1. For another number the result is -1 and the rectangle
    // is left as it was.
    const long count = isoutlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    if (n < 0 || n >= count)
        return -1;
    t_jboxdrawparams P{};
    jbox_getdrawparams(box, view, &P);
    const t_placement_values v = placement_values(jbox_patcher(box));
    const double B = b->patching_rect.width;
    double top, height;
    // Ports are centred on the box's edge, half of their height outside it. With height 8 and
    // offset 0, inlets start at -4, and the outlets of a box 100 high start at 96. Offsets move
    // both kinds inward.
    if (isoutlet) {
        height = P.outletheight;
        top = b->patching_rect.height - P.outletoffset - height / 2;
    } else {
        height = P.inletheight;
        top = P.inletoffset - height / 2;
    }
    if (extraout)
        *extraout = v.extra;
    // The centre of the outermost port: the inset plus half a port, 6 + 3.5 = 9.5 with the default
    // values. For several ports the same distance is kept from the right edge.
    double M = 0.5 * v.W + v.I;
    double centre, width;
    if (count < 2) {
        centre = M;
        width = v.W;
        if (M + v.W / 2 > B - 3) {
            const double D = B - 3 - M;
            if (D >= 3) {
                width = 2 * D;
            } else if (B - 9 > 1) {
                *out = {B - 9, top, 6, height};
                return 0;
            } else {
                *out = {0.1 * B, top, std::min(0.8 * B, 6.0), height};
                return 0;
            }
        }
    } else {
        // Gives the width that fills the share R of each slot when the span plus one port is
        // divided by the count. Eight ports in a box 60 wide: span 41, 41 * 0.85 / 7.15 = 4.87.
        // Two ports in a box 100 wide would get about 60, so they are held at 7.
        const double w = (B - 2 * M) * v.R / (count - v.R);
        if (w > v.W) {
            width = v.W;
        } else if (w < 4) {
            width = 4;
            // Ports are not made narrower than 4. When they no longer fit the span, the margin
            // shrinks until they touch: 12 ports in a box 60 wide need 48, more than 45, so M
            // becomes (60 - 44) / 2 = 8 and the centres stand 4 apart. The rounded corner sets a
            // lower limit for M.
            if (4.0 * count > B - 2 * M + 4)
                M = std::max(0.3 * P.cornersize, (B - 4.0 * (count - 1)) / 2);
        } else {
            width = w;
        }
        // Spreads the centres evenly from M to B - M. Two ports in a box 100 wide have centres 9.5
        // and 90.5, so they start at 6 and 87.
        centre = M + (B - 2 * M) * n / (count - 1);
    }
    double left = centre - width / 2;
    if (left < 0)
        left = 0;
    // The first port keeps its place and full width when the others are narrowed. In the case of
    // eight ports above it would start at 7.06 with width 4.87, and is put back to 6 and 7.
    if (n == 0 && left > v.I) {
        left = v.I;
        width = v.W;
    }
    *out = {left, top, width, height};
    return 0;
}

double jbox_iowidth(t_object *box)
{
    t_jpatcher *p = jbox_patcher(box);
    if (!p)
        return 0;
    const t_placement_values v = placement_values(p);
    const double N = static_cast<double>(std::max(jbox_numinlets(box), jbox_numoutlets(box)));
    // The width that shows the larger row of ports at full size, with half a port between
    // neighbours and the inset at both ends. Three ports with the default values need 7 + 21 + 12
    // = 40.
    return v.W * 0.5 * (N - 1) + N * v.W + 2 * v.I;
}

// The x offset of an inlet record within its box, a whole number; 0 for the
// object's own first inlet.
long jbox_inletxoffset(t_object *box, void *inlet)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !inlet || inlet == static_cast<void *>(jbox_getobject(box)))
        return 0;
    const long i = jbox_getinletindex(box, inlet);
    if (i <= 0)
        return 0;
    t_rect r;
    // Turns the index counted from 1 into a port number counted from 0, where the object's own
    // first inlet takes port 0 if it is drawn. The clamp keeps the value within 16 bits before the
    // conversion.
    if (jbox_ioplacement(box, nullptr, i - 1 + (b->drawfirstin ? 1 : 0), &r, nullptr, 0) != 0)
        return 0;
    return static_cast<long>(static_cast<int16_t>(std::trunc(std::clamp(r.x, -32768.0, 32767.0))));
}

// ---------------------------------------------------------------- subpatcher inlet order

namespace
{

// The patching x of each inlet (outlet) box of the held subpatcher, keyed by
// the record it made.
std::unordered_map<void *, double> io_positions(t_object *held, bool outlets)
{
    std::unordered_map<void *, double> pos;
    // The order by position exists only for a held patcher. Another object gives an empty map, and
    // reorder then puts the moved record last.
    if (!held || object_classname(held) != sym("jpatcher"))
        return pos;
    auto *p = reinterpret_cast<t_jpatcher *>(held);
    jbox_eachbox(p, [&](t_jbox *ib) {
        t_object *rec = nullptr;
        const t_kiv_err e = outlets ? joutlet_get_outlet(&ib->ob, &rec) : jinlet_get_inlet(&ib->ob, &rec);
        if (e == 0 && rec)
            pos[rec] = ib->patching_rect.x;
    });
    return pos;
}

template <class T, class NextOf>
void reorder(T **head, T *moved, const std::unordered_map<void *, double> &pos, NextOf next, bool keepfirst)
{
    // The chain is copied out before a link is changed, since the walk itself depends on the
    // links. The moved record is left out and goes in again at its new place.
    std::vector<T *> items;
    for (T *r = *head; r; r = next(r))
        if (r != moved)
            items.push_back(r);
    const auto it = pos.find(moved);
    const double x = it == pos.end() ? 0 : it->second;
    size_t at = items.size();
    // The record goes before the first one at the same x or further right; records without a known
    // position are passed over. Moving a record at 50 into 10, 50, 90 gives 10, moved, 50, 90.
    // With keepfirst the search starts at 1, so the placeholder stays at the head.
    for (size_t i = (keepfirst && !items.empty()) ? 1 : 0; i < items.size(); i++) {
        const auto p = pos.find(items[i]);
        if (p != pos.end() && p->second >= x) {
            at = i;
            break;
        }
    }
    items.insert(items.begin() + static_cast<long>(at), moved);
    // next returns a reference to the link field, so assigning to it relinks the chain. The last
    // record must end in null, as it may have stood in the middle before.
    for (size_t i = 0; i < items.size(); i++)
        next(items[i]) = i + 1 < items.size() ? items[i + 1] : nullptr;
    *head = items.empty() ? nullptr : items[0];
}

} // namespace

void jbox_moveinlet(t_object *box, void *inlet)
{
    t_jbox *b = jbox_cast(box);
    t_object *held = b ? b->heldobject : nullptr;
    if (!b || !inlet || !held)
        return;
    auto *head = static_cast<t_inlet *>(b->ob.inlets);
    bool found = false;
    // The record must already be in the box's list. A foreign record would otherwise be spliced
    // into this chain while its own chain still leads to it.
    for (t_inlet *in = head; in; in = in->i_next)
        found = found || in == inlet;
    if (!found)
        return;
    const bool keepfirst = is_placeholder(head);
    reorder<t_inlet>(
        &head, static_cast<t_inlet *>(inlet), io_positions(held, false),
        [](t_inlet *r) -> t_inlet *& { return r->i_next; }, keepfirst);
    // The new head is written to the held object, which owns the list; jbox_io then copies it to
    // the box. Writing only the box's head would be undone by the next jbox_io.
    held->inlets = head;
    jbox_io(box);
    renumber_cords(b, true, false);
    notify_inletoutlet(b);
    repaint(box);
}

void jbox_moveoutlet(t_object *box, void *outlet)
{
    t_jbox *b = jbox_cast(box);
    t_object *held = b ? b->heldobject : nullptr;
    if (!b || !outlet || !held)
        return;
    auto *head = static_cast<t_outlet *>(b->ob.outlets);
    bool found = false;
    for (t_outlet *o = head; o; o = o->o_next)
        found = found || o == outlet;
    if (!found)
        return;
    reorder<t_outlet>(
        &head, static_cast<t_outlet *>(outlet), io_positions(held, true),
        [](t_outlet *r) -> t_outlet *& { return r->o_next; }, false);
    // As with inlets, the owner's head comes first and the box's copy follows from it. Only the
    // outlet ends of the cords are renumbered.
    held->outlets = head;
    jbox_io(box);
    renumber_cords(b, false, true);
    notify_inletoutlet(b);
    repaint(box);
}

void jbox_inlet(t_object *box, void *inlet)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->heldobject)
        return;
    // A record just made may not be reachable from the box's old copy of the head, for instance
    // when that list was empty. The head is fetched again so that jbox_moveinlet finds the record.
    b->ob.inlets = b->heldobject->inlets;
    jbox_moveinlet(box, inlet);
}

void jbox_outlet(t_object *box, void *outlet)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->heldobject)
        return;
    b->ob.outlets = b->heldobject->outlets;
    jbox_moveoutlet(box, outlet);
}

t_kiv_err jinlet_get_inlet(t_object *inletbox, t_object **out)
{
    if (!inletbox || !out)
        return -1;
    long ac = 0;
    t_atom *av = nullptr;
    t_kiv_err e = -1;
    // Accepts exactly one atom that holds an object; otherwise the result is -1 and out is not
    // written. The atom array is freed on both ways out, the object in it is only passed on.
    if (object_attr_getvalueof(inletbox, jbox_syms().inlet, &ac, &av) == 0 && ac == 1 && av &&
        atom_gettype(av) == A_OBJ) {
        *out = static_cast<t_object *>(atom_getobj(av));
        e = 0;
    }
    if (av)
        sysmem_freeptr(av);
    return e;
}

t_kiv_err joutlet_get_outlet(t_object *outletbox, t_object **out)
{
    if (!outletbox || !out)
        return -1;
    long ac = 0;
    t_atom *av = nullptr;
    t_kiv_err e = -1;
    if (object_attr_getvalueof(outletbox, jbox_syms().outlet, &ac, &av) == 0 && ac == 1 && av &&
        atom_gettype(av) == A_OBJ) {
        *out = static_cast<t_object *>(atom_getobj(av));
        e = 0;
    }
    if (av)
        sysmem_freeptr(av);
    return e;
}

// ---------------------------------------------------------------- connection order

void jbox_sort_outlet(t_object *, void *outlet)
{
    auto *o = static_cast<t_outlet *>(outlet);
    // Fewer than two connections have no order to set. This also makes sure that entries is not
    // empty when its first element becomes the head below.
    if (!o || !o->o_connections || !o->o_connections->d_next)
        return;
    struct Entry {
        t_dll *d;
        long x;
        double y;
    };
    std::vector<Entry> entries;
    for (t_dll *d = o->o_connections; d; d = d->d_next) {
        Entry e{d, 0, 0};
        void *recv = d->d_x1;
        t_object *owner = nullptr;
        // A connection leads either to an inlet record, whose owner has the box, or straight to an
        // object that receives in its own first inlet.
        if (recv && object_classname(recv) == sym("inlet"))
            owner = static_cast<t_inlet *>(recv)->i_owner;
        else
            owner = static_cast<t_object *>(recv);
        if (t_jbox *db = box_of(owner)) {
            // The sort key is the whole-number x of the inlet in the patcher: a box at 100.7 with
            // the inlet at offset 87 gives 187. Fractions are dropped so that boxes in the same
            // pixel column count as equal and y decides. A receiver without a box keeps 0, 0.
            e.x = static_cast<long>(std::trunc(jbox_finite(db->patching_rect.x))) +
                  jbox_inletxoffset(&db->ob, recv);
            e.y = db->patching_rect.y;
        }
        entries.push_back(e);
    }
    // Further right first; at equal x the lower one first; ties keep order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.x != b.x)
            return a.x > b.x;
        return a.y > b.y;
    });
    t_critical region = scheduler_get_timer_critical(scheduler_fromobject(o->o_owner));
    critical_enter(region);
    // Both directions of the list are rewritten from the sorted order, inside the critical region
    // of the owner's scheduler. The head is set before the region is left, so code that enters the
    // region sees a whole list.
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i].d->d_prev = i > 0 ? entries[i - 1].d : nullptr;
        entries[i].d->d_next = i + 1 < entries.size() ? entries[i + 1].d : nullptr;
    }
    o->o_connections = entries[0].d;
    critical_exit(region);
}

// ---------------------------------------------------------------- can connect

long jbox_outletcanconnecttoinlet(t_object *inletbox, t_object *outletbox, long outletindex, long inletindex)
{
    // The box with the inlet comes first in the arguments. A negative index stands for "any port
    // on that side", but not on both sides at once: that gives 0. A box cannot be connected to
    // itself here.
    if (!inletbox || !outletbox || inletbox == outletbox)
        return 0;
    const long nin = jbox_numinlets(inletbox);
    const long nout = jbox_numoutlets(outletbox);
    if (nin <= 0 || nout <= 0)
        return 0;
    void *outlet = nullptr;
    if (outletindex >= 0) {
        outlet = jbox_getoutlet(outletbox, outletindex);
        if (!outlet)
            return 0;
    }
    if (inletindex < 0) {
        if (!outlet)
            return 0;
        for (long i = 0; i < nin; i++)
            if (void *in = jbox_getinlet(inletbox, i); in && outlet_canadd(outlet, in))
                return 1;
        return 0;
    }
    void *inlet = jbox_getinlet(inletbox, inletindex);
    if (!inlet)
        return 0;
    if (outlet) {
        if (!outlet_canadd(outlet, inlet))
            return 0;
        t_object *oheld = jbox_cast(outletbox)->heldobject;
        t_object *iheld = jbox_cast(inletbox)->heldobject;
        if (oheld && iheld) {
            // The sending object is asked for its consent only when both ports are named and
            // outlet_canadd has agreed. The searches over any port go by outlet_canadd alone.
            if (method fn = zgetfn(oheld, jbox_syms().connectionaccept)) {
                using accept_fn = t_atom_long (*)(t_object *, t_object *, long, long, void *, void *);
                return jbox_fn<accept_fn>(fn)(oheld, iheld, outletindex, inletindex, outlet, inlet) ? 1 : 0;
            }
        }
        return 1;
    }
    for (long i = 0; i < nout; i++)
        if (void *out = jbox_getoutlet(outletbox, i); out && outlet_canadd(out, inlet))
            return 1;
    return 0;
}

long jbox_outletcanconnect(t_object *box, t_object *otherbox, long outletindex)
{
    // Here box is the receiving side: outletindex counts the outlets of otherbox, and any inlet of
    // box will do.
    return jbox_outletcanconnecttoinlet(box, otherbox, outletindex, -1);
}

long jbox_inletcanconnect(t_object *box, t_object *otherbox, long inletindex)
{
    // Here box is the sending side: inletindex counts the inlets of otherbox, and any outlet of
    // box will do.
    return jbox_outletcanconnecttoinlet(otherbox, box, -1, inletindex);
}

namespace
{
// The ports with cords of every box, per patcher, built in one pass over the
// patcher's cords the first time it is asked after a change: a paint asks
// for each box it draws, and walking the cords for each would make a canvas
// of many boxes and cords cost their product. Main thread, as the cords are.
struct t_cord_ports {
    // One flag per port, only as long as the highest port with a cord. A reader must treat a port
    // past the end as having none.
    std::vector<char> inlets, outlets;
    // The cords with an end here, each once.
    std::vector<t_object *> cords;
};
struct t_cord_index {
    std::unordered_map<t_object *, FlatPtrMap<t_object, t_cord_ports>> patchers;
    unsigned long builtfor = 0;
};
// Starts one ahead of builtfor, so the first question finds the index out of date.
unsigned long s_cordgeneration = 1;

t_cord_index &cord_index()
{
    // Allocated once and not destroyed, so the index can still be used while other static objects
    // are torn down at exit.
    static t_cord_index *s = new t_cord_index;
    return *s;
}

void mark(std::vector<char> &v, long n)
{
    // A negative number or one above the limit is ignored rather than allowed to size the vector.
    if (n < 0 || n > 1000000)
        return;
    if (v.size() <= size_t(n))
        v.resize(size_t(n) + 1, 0);
    v[size_t(n)] = 1;
}

// The box's ports with cords, or null when none of its ports has one.
const t_cord_ports *ports_of(t_object *box)
{
    t_jpatcher *p = jbox_patcher(box);
    if (!p || !p->lines)
        return nullptr;
    t_cord_index &x = cord_index();
    // One changed cord makes the entries of all patchers stale. They are dropped together and
    // rebuilt one patcher at a time, as each is asked for. The pointers returned earlier end here,
    // so a caller must not keep them across a change.
    if (x.builtfor != s_cordgeneration) {
        x.patchers.clear();
        x.builtfor = s_cordgeneration;
    }
    auto found = x.patchers.find(&p->ob);
    if (found == x.patchers.end()) {
        // Creates the patcher's entry even when it has no cords, so the list is not walked again
        // for it.
        auto &boxes = x.patchers[&p->ob];
        for (t_linklist_node *n = p->lines->head; n; n = n->next) {
            auto *l = static_cast<t_jpatchline *>(n->element);
            if (!l)
                continue;
            if (l->box1) {
                mark(boxes[l->box1].outlets, l->outletnum);
                boxes[l->box1].cords.push_back(&l->ob);
            }
            if (l->box2) {
                mark(boxes[l->box2].inlets, l->inletnum);
                // A cord from a box to itself marks both ports but is listed once.
                if (l->box2 != l->box1)
                    boxes[l->box2].cords.push_back(&l->ob);
            }
        }
        found = x.patchers.find(&p->ob);
    }
    return found->second.find(box);
}
} // namespace

void jbox_io_cordschanged()
{
    // Must be called after a cord is added, removed or renumbered. Without it, ports_of goes on
    // answering from the old index.
    ++s_cordgeneration;
}

std::vector<t_object *> jbox_io_cordsofboxes(t_object *patcher, const std::vector<t_object *> &boxes)
{
    t_jpatcher *p = patcher ? reinterpret_cast<t_jpatcher *>(patcher) : nullptr;
    if (!p || !p->lines)
        return {};
    // Many boxes: the patcher's list is as cheap and keeps its order.
    if (boxes.size() * 4 >= size_t(linklist_getsize(p->lines)))
        return paste_members(p->lines);
    std::vector<t_object *> out;
    for (t_object *b : boxes)
        if (const t_cord_ports *ports = b ? ports_of(b) : nullptr)
            out.insert(out.end(), ports->cords.begin(), ports->cords.end());
    if (out.size() < 2)
        return out;
    // Each once, where it first came: sorted copies find the repeats
    // without a set that allocates for every cord of a large move.
    std::vector<std::pair<t_object *, size_t>> keyed(out.size());
    for (size_t i = 0; i < out.size(); i++)
        keyed[i] = {out[i], i};
    // Pairs sort by cord and then by position, so the earliest of equal cords comes first and only
    // the later ones are flagged. For A, B, A, C the third is flagged, and A, B, C remain in their
    // order.
    std::sort(keyed.begin(), keyed.end());
    std::vector<char> repeat(out.size(), 0);
    for (size_t i = 1; i < keyed.size(); i++)
        if (keyed[i].first == keyed[i - 1].first)
            repeat[keyed[i].second] = 1;
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); i++)
        if (!repeat[i])
            out[kept++] = out[i];
    out.resize(kept);
    return out;
}

void jbox_io_connections(t_object *box, char *inlets, long nin, char *outlets, long nout)
{
    const t_cord_ports *ports = ports_of(box);
    // Fills exactly nin and nout flags, writing 0 for ports beyond the index or for a box without
    // cords. A null array is skipped.
    for (long i = 0; inlets && i < nin; i++)
        inlets[i] = ports && size_t(i) < ports->inlets.size() ? ports->inlets[size_t(i)] : 0;
    for (long i = 0; outlets && i < nout; i++)
        outlets[i] = ports && size_t(i) < ports->outlets.size() ? ports->outlets[size_t(i)] : 0;
}

long jbox_io_isconnected(t_object *box, long index, long isoutlet)
{
    if (index < 0)
        return 0;
    const t_cord_ports *ports = ports_of(box);
    if (!ports)
        return 0;
    const std::vector<char> &v = isoutlet ? ports->outlets : ports->inlets;
    return size_t(index) < v.size() ? v[size_t(index)] : 0;
}
