// Putting boxes and patch cords into a patcher and taking them out again:
// boxes from box dictionaries or messages, cords from cord dictionaries or
// from outlet and inlet, removal, replacement in place, and the old
// creation messages. All run on the main thread.

#include "model/editing/clipboard.h"
#include "model/boxes/jbox_order.h"
#include "model/boxes/jbox_quickref.h"
#include "model/cords/jpatcher_connect.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_paste_internal.h"
#include "model/document/jpatcher_workspace.h"
#include "model/patcher/jpatcher_script.h"
#include "model/cords/jpatchline_internal.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/jpatcher_drop.h"
#include "model/periphery/jpatchline_probes.h"

#include "kernel/object/sched_seams.h"
#include "kiv_boxcolor.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"

#include <unordered_set>
#include <vector>

namespace
{

using namespace jplocal;

// Null for an empty argument list, so callers have one test for both "no argument" and "not a
// dictionary".
t_dictionary *dict_arg(long argc, t_atom *argv)
{
    return argc < 1 ? nullptr : as_dict(argv);
}

// A box given as an object or as its index in the stacking order.
t_object *box_or_index(t_object *patcher, const t_atom *a)
{
    if (atom_gettype(a) == A_OBJ)
        return obj_of(a);
    if (atom_gettype(a) == A_LONG)
        return jpatcher_getnthobject(patcher, static_cast<long>(atom_getlong(a)));
    return nullptr;
}

// Collects the cords with either end on the box. The result is a copy of the pointers, so a caller
// may free or rebuild cords while going through it. A cord from the box back to itself is listed
// once, because both ends are tested in one condition.
std::vector<t_object *> cords_of(t_object *patcher, t_object *box)
{
    std::vector<t_object *> out;
    t_linklist *l = jp(patcher)->lines;
    if (!l)
        return out;
    for (t_object *c : paste_members(l))
        if (jl(c)->box1 == box || jl(c)->box2 == box)
            out.push_back(c);
    return out;
}

// A cord as the "lines" entry it is saved as: {"patchline": {...}}.
t_dictionary *cord_entry(t_object *cord)
{
    t_dictionary *inner = dictionary_new();
    t_dictionary *entry = dictionary_new();
    // Either allocation may fail alone, so the one that worked is freed before giving up. Callers
    // skip a null entry and carry on with the other cords.
    if (!inner || !entry) {
        if (inner)
            object_free(inner);
        if (entry)
            object_free(entry);
        return nullptr;
    }
    jpatchline_appendtodictionary(jl(cord), inner);
    // From here the entry owns the inner dictionary, and freeing the entry frees both. The entry
    // itself belongs to the caller.
    dictionary_appenddictionary(entry, JP_SYM("patchline"), reinterpret_cast<t_object *>(inner));
    return entry;
}

// Remembers the box as the target of a later "noclick", and hides it when it was made under the
// "hidden" message, which sets hidenext around the call.
void record_newbox(t_jpatcher *x, t_object *box)
{
    x->lastnewbox = box;
    jpatcher_appendnewobject(&x->ob, box);
    if (x->hidenext)
        jbox_set_hidden(box, 1);
}

// Entry n of the legacy box-colour palette (16-bit channels).
t_jrgba palette_colour(long n)
{
    // Starts as black, in case box_getcolor writes nothing. The index is clamped to 0..15, so -1
    // reads entry 0 and 20 reads entry 15; a full channel of 65535 becomes 1.0.
    t_rgbcolor rgb = {0, 0, 0};
    box_getcolor(nullptr, n < 0 ? 0 : (n > 15 ? 15 : n), &rgb);
    return {rgb.red / 65535.0, rgb.green / 65535.0, rgb.blue / 65535.0, 1.0};
}

// True while a trace loop is running. Disconnecting, messaging a cord and removing boxes all
// return -1 then and change nothing.
bool trace_refuses()
{
    return schedseam_intraceloop() != 0;
}

} // namespace

// Returns a reference, so callers both read and assign the one static slot. jpatcher_fasten clears
// it before connecting and then expects the new cord in it; jpatcher_lcolor colours whatever cord
// it holds.
t_object *&paste_lastcord()
{
    static t_object *s_lastcord = nullptr;
    return s_lastcord;
}

// A symbol is taken as a box id, not as a scripting name; other atom types are left to
// jpatcher_boxfromatom.
t_object *jpatcher_resolveboxatom(t_object *patcher, const t_atom *a)
{
    if (!patcher || !a)
        return nullptr;
    if (atom_gettype(a) == A_SYM)
        return jpatcher_getboxfromid(patcher, atom_getsym(a));
    return jpatcher_boxfromatom(patcher, a);
}

// ---------------------------------------------------------------- boxes

t_object *paste_makebox(t_object *patcher, t_dictionary *boxd)
{
    // Tries to create the real class first and falls back to a placeholder box, so a dictionary
    // that names an unknown class still gives a box that keeps its place in the patcher.
    t_jpatcher *x = jp(patcher);
    t_symbol *cls = nullptr;
    // Without a class name there is nothing to create or to stand in for, so this is the one case
    // that returns before the placeholder is tried.
    if (dictionary_getsym(boxd, JP_SYM("kivclass"), &cls) != 0 || !cls || !cls->name[0])
        return nullptr;
    // A patcher without a class namespace of its own uses "box".
    t_symbol *ns = (x->classnamespace && x->classnamespace->name[0]) ? x->classnamespace : JP_SYM("box");
    // The lookup ignores case, so creation below uses c->name, the class's registered spelling,
    // rather than the name in the dictionary.
    t_kivclass *c = class_findbyname_casefree(ns, cls);
    t_object *box = nullptr;
    if (c) {
        t_atom av[2];
        // Classes with this flag take a single argument, the dictionary, and have to find their
        // patcher inside it under #P. Other classes take the patcher and the dictionary as two
        // arguments.
        if (c->flags & CLASS_FLAG_NEWDICTIONARY) {
            // The dictionary only refers to the patcher: taking the entry out
            // again must not free it.
            dictionary_chuckentry(boxd, JP_SYM("#P"));
            dictionary_appendobject_flags(boxd, JP_SYM("#P"), patcher, CONTAINER_FLAG_REF);
            atom_setobj(av, reinterpret_cast<t_object *>(boxd));
            box = static_cast<t_object *>(object_new_typed(ns, c->name, 1, av));
            // Taken out whether or not creation worked, so the box dictionary does not go on
            // carrying a patcher pointer.
            dictionary_chuckentry(boxd, JP_SYM("#P"));
            // The box dictionary goes back to the values the document holds.
            t_object *replaced = nullptr;
            // During creation some values may have been swapped, with the earlier ones kept under
            // replaced_args. Each is copied back over its key: if boxd has a = 7 and replaced_args
            // has a = 3, boxd ends with a = 3 and no replaced_args entry.
            if (dictionary_getdictionary(boxd, JP_SYM("replaced_args"), &replaced) == 0 && replaced) {
                long n = 0;
                t_symbol **keys = nullptr;
                t_dictionary *r = reinterpret_cast<t_dictionary *>(replaced);
                if (dictionary_getkeys(r, &n, &keys) == 0) {
                    for (long i = 0; i < n; i++) {
                        long ac = 0;
                        t_atom *avs = nullptr;
                        // The atoms are a fresh copy that has to be released here, after the
                        // append has taken its own.
                        if (dictionary_copyatoms(r, keys[i], &ac, &avs) == 0) {
                            dictionary_deleteentry(boxd, keys[i]);
                            dictionary_appendatoms(boxd, keys[i], ac, avs);
                            sysmem_freeptr(avs);
                        }
                    }
                    dictionary_freekeys(r, n, keys);
                }
                // Last, because r and its keys live inside this entry; deleting it earlier would
                // leave the loop reading freed memory.
                dictionary_deleteentry(boxd, JP_SYM("replaced_args"));
            }
        } else {
            atom_setobj(av, patcher);
            atom_setobj(av + 1, reinterpret_cast<t_object *>(boxd));
            box = static_cast<t_object *>(object_new_typed(ns, c->name, 2, av));
        }
    } else if (ns == JP_SYM("box")) {
        // Not loaded yet: creation by name loads it on the way.
        t_atom av[2];
        atom_setobj(av, patcher);
        atom_setobj(av + 1, reinterpret_cast<t_object *>(boxd));
        box = static_cast<t_object *>(object_new_typed(ns, cls, 2, av));
    }
    if (box) {
        jpatcher_offsetobject(patcher, box);
        return box;
    }
    // Creation failed, so a placeholder follows. If the dictionary gives a position but no
    // rectangle, one is made from it with a size of 100 by 20: position 30, 40 becomes 30, 40,
    // 100, 20. An existing patching_rect is left alone.
    if (!dictionary_hasentry(boxd, JP_SYM("patching_rect")) &&
        dictionary_hasentry(boxd, JP_SYM("patching_position"))) {
        long ac = 0;
        t_atom *pv = nullptr;
        if (dictionary_getatoms(boxd, JP_SYM("patching_position"), &ac, &pv) == 0 && ac >= 2) {
            t_atom r[4];
            atom_setfloat(r, atom_getfloat(pv));
            atom_setfloat(r + 1, atom_getfloat(pv + 1));
            atom_setfloat(r + 2, 100);
            atom_setfloat(r + 3, 20);
            dictionary_appendatoms(boxd, JP_SYM("patching_rect"), 4, r);
        }
    }
    box = jpatcher_makejuibogus(patcher, cls, boxd);
    if (box)
        jpatcher_offsetobject(patcher, box);
    return box;
}

// Makes one box from a dictionary or from an old creation message. The #P binding, the default
// path and loadbang suspension are changed for the duration and put back at the end. There is a
// single exit after the argument check, and a new early return in between would leave them
// changed.
t_kiv_err jpatcher_newobject(t_object *patcher, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    if (!patcher || argc < 1 || !argv)
        return -1;
    t_jpatcher *x = jp(patcher);
    t_symbol *P = JP_SYM("#P");
    // Kept so that a creation running inside another patcher's creation hands #P back to the outer
    // one.
    t_object *savedP = P->thing;
    P->thing = patcher;
    const int16_t savedpath = path_getdefault();
    // Files that the new box looks up by name are then sought from the patcher's own folder first.
    if (x->path)
        path_setdefault(static_cast<int16_t>(x->path), 0);
    loadbang_suspend();

    t_object *box = nullptr;
    // Accepts both forms: a wrapper {"box": {...}}, whose inner dictionary is used, and the bare
    // box dictionary itself.
    if (t_dictionary *d = dict_arg(argc, argv)) {
        t_object *inner = nullptr;
        t_dictionary *boxd = d;
        if (dictionary_getdictionary(d, JP_SYM("box"), &inner) == 0 && inner)
            boxd = reinterpret_cast<t_dictionary *>(inner);
        box = paste_makebox(patcher, boxd);
    } else if (atom_gettype(argv) == A_SYM) {
        t_symbol *name = atom_getsym(argv);
        t_atom r;
        // Starts as a null object, so an unknown message name, or a method that gives no reply,
        // counts as "no box" below.
        atom_setobj(&r, nullptr);
        // The old creation messages take their arguments after the name.
        if (zgetfn(patcher, name))
            object_method_typed(patcher, name, argc - 1, argv + 1, &r);
        box = atom_gettype(&r) == A_OBJ ? obj_of(&r) : nullptr;
    }
    // The box is recorded as the newest one only when the caller asked for the result; a call with
    // a null rv leaves lastnewbox as it was.
    if (box && rv) {
        atom_setobj(rv, box);
        record_newbox(x, box);
    }
    loadbang_resume();
    // Runs after loadbangs are resumed, but while #P and the default path still point at this
    // patcher.
    if (box)
        jpatcher_workspace_initbox(box);
    P->thing = savedP;
    path_setdefault(savedpath, 0);
    return box ? 0 : -1;
}

// ---------------------------------------------------------------- cords

t_kiv_err jpatcher_newpatchline(t_object *patcher, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    // Returns 0 even when no cord was made. Success shows only in rv, which then holds the cord,
    // or a null object if the entry was malformed or the cord was refused.
    t_object *cord = nullptr;
    t_dictionary *d = dict_arg(argc, argv);
    t_object *pl = nullptr;
    if (patcher && d && dictionary_getdictionary(d, JP_SYM("patchline"), &pl) == 0 && pl)
        cord = paste_makecord(patcher, reinterpret_cast<t_dictionary *>(pl), nullptr);
    if (rv)
        atom_setobj(rv, cord);
    return 0;
}

// Arguments are source box, outlet, destination box, inlet, and an optional fifth number that sets
// colour or visibility.
t_kiv_err jpatcher_connect(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    // The outlet, inlet and optional fifth argument must be integers; the two box arguments are
    // judged by box_or_index, which gives null for types it does not take.
    if (!patcher || argc < 4 || !argv || atom_gettype(argv + 1) != A_LONG ||
        atom_gettype(argv + 3) != A_LONG || (argc > 4 && atom_gettype(argv + 4) != A_LONG)) {
        object_error(patcher, "patcher: connect: invalid arguments");
        return -1;
    }
    t_object *src = box_or_index(patcher, argv);
    t_object *dst = box_or_index(patcher, argv + 2);
    if (!src || !dst) {
        object_error(patcher, "patcher: connect: invalid arguments");
        return -1;
    }
    t_object *cord = jpatcher_doconnectobj(patcher, src, static_cast<long>(atom_getlong(argv + 1)), dst,
                                           static_cast<long>(atom_getlong(argv + 3)));
    if (!cord)
        return -1;
    // With exactly four arguments the "hidden" prefix decides visibility. With a fifth, that
    // number decides alone and hidenext is not looked at.
    if (argc == 4) {
        if (jp(patcher)->hidenext)
            jpatchline_set_hidden(cord, 1);
    } else {
        // Positive numbers count palette entries from 1, so 3 picks entry 2. Zero leaves the cord
        // as created, and a negative number hides it.
        const t_atom_long n = atom_getlong(argv + 4);
        if (n > 0) {
            t_jrgba c = palette_colour(static_cast<long>(n - 1));
            jpatchline_setcolor(jl(cord), &c);
        } else if (n < 0) {
            jpatchline_set_hidden(cord, 1);
        }
    }
    return 0;
}

// Connects like "connect" and then gives the cord its bend points, taken as x, y pairs from the
// fifth argument on.
void jpatcher_fasten(t_object *patcher, t_symbol *s, long argc, t_atom *argv)
{
    // Cleared first, so that an older cord cannot be given these points if no new one is recorded.
    paste_lastcord() = nullptr;
    // At most four arguments are passed on; otherwise connect would read the first coordinate as
    // its colour argument.
    if (jpatcher_connect(patcher, s, argc < 4 ? argc : 4, argv) != 0 || !paste_lastcord())
        return;
    // An unpaired trailing number is dropped: with 9 arguments, 5 are left over, giving 2 pairs
    // and 4 coordinates.
    const long pairs = (argc - 4) / 2;
    if (pairs <= 0)
        return;
    std::vector<t_atom> pts(static_cast<size_t>(pairs * 2));
    // Coordinates are read as integers and stored as floats, so any fraction is lost.
    for (long i = 0; i < pairs * 2; i++)
        atom_setfloat(&pts[static_cast<size_t>(i)], static_cast<double>(atom_getlong(argv + 4 + i)));
    object_attr_setvalueof(paste_lastcord(), JP_SYM("midpoints"), pairs * 2, pts.data());
}

// Recolours the most recent cord, and only if it belongs to this patcher; a cord made elsewhere
// since then is left alone.
void jpatcher_lcolor(t_object *patcher, t_atom_long n)
{
    t_object *cord = paste_lastcord();
    if (!patcher || !cord || reinterpret_cast<t_object *>(jl(cord)->patcher) != patcher)
        return;
    t_jrgba c;
    // 1 is a fixed grey and 0 or less is the patcher's default cord colour. Larger numbers index
    // the palette directly, without the subtraction that connect makes: 3 is entry 3 here and
    // entry 2 there.
    if (n == 1)
        c = {0.6667, 0.6667, 0.6667, 1.0};
    else if (n <= 0)
        c = jp(patcher)->default_plcolor;
    else
        c = palette_colour(static_cast<long>(n));
    jpatchline_setcolor(jl(cord), &c);
}

namespace
{
// Takes source box, outlet, destination box and inlet, like connect, but both boxes must be given
// as objects here, not as indices. Null covers short arguments, a patcher without cords and no
// match alike.
t_object *find_cord(t_object *patcher, long argc, t_atom *argv)
{
    if (!patcher || argc < 4 || !argv || !jp(patcher)->lines || linklist_getsize(jp(patcher)->lines) == 0)
        return nullptr;
    return jpatcher_getpatchline(patcher, obj_of(argv), static_cast<long>(atom_getlong(argv + 1)),
                                 obj_of(argv + 2), static_cast<long>(atom_getlong(argv + 3)));
}
} // namespace

t_kiv_err jpatcher_disconnect(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (trace_refuses())
        return -1;
    t_object *cord = find_cord(patcher, argc, argv);
    if (!cord)
        return -1;
    object_free(cord);
    return 0;
}

// The four arguments that identify the cord come first, then a message name and its arguments:
// with 7 arguments in all, the message is sent with 2. The cord's reply is discarded, so 0 means
// only that the cord was found.
t_kiv_err jpatcher_sendpatchline(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (trace_refuses() || argc < 5 || atom_gettype(argv + 4) != A_SYM)
        return -1;
    t_object *cord = find_cord(patcher, argc, argv);
    if (!cord)
        return -1;
    object_method_typed(cord, atom_getsym(argv + 4), argc - 5, argv + 5, nullptr);
    return 0;
}

// ---------------------------------------------------------------- removing and replacing

void jpatcher_deleteobj(t_object *patcher, t_object *box)
{
    // A box that belongs to another patcher is left untouched, since its cords and name are held
    // there.
    if (!patcher || !box || jb(box)->patcher != patcher)
        return;
    // The box's cords and scripting name go with the "free" notification,
    // before the box itself.
    jpatcher_boxnotify(patcher, box, JP_SYM("free"));
    object_free(box);
}

// While jpatcher_remove frees its boxes, this points at the set of them, whose cords are already
// gone by then. Outside that stretch it is null, or the set of an enclosing removal.
const std::unordered_set<t_object *> *g_paste_cordsfreed = nullptr;

// Removes any number of boxes with their cords. Arguments that name no box of this patcher are
// skipped, and the result is 0 even if nothing matched.
t_kiv_err jpatcher_remove(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!patcher || argc < 1 || !argv || trace_refuses())
        return -1;
    std::vector<t_object *> boxes;
    std::unordered_set<t_object *> set;
    for (long i = 0; i < argc; i++) {
        t_object *b = jpatcher_resolveboxatom(patcher, argv + i);
        // The set drops duplicates, so a box named twice is freed once; it also serves as the
        // quick membership test for the walks below.
        if (b && jb(b)->patcher == patcher && set.insert(b).second)
            boxes.push_back(b);
    }
    // One walk over the cords for all the boxes, before any box goes.
    std::vector<t_object *> cords;
    // Collected before freeing. A cord between two of the removed boxes passes the test once and
    // so is freed once.
    for (t_object *c : paste_members(jp(patcher)->lines))
        if (set.count(jl(c)->box1) || set.count(jl(c)->box2))
            cords.push_back(c);
    // Counted once and passed to both viewbatch calls, so the opening and closing calls agree: 3
    // boxes and 4 cords give 7 each time.
    const long told = long(boxes.size() + cords.size());
    jpatcher_viewbatch(patcher, 1, told);
    for (t_object *c : cords)
        object_free(c);
    // Each box, freed, is looked for in the patcher's list from its front;
    // freed in the list's order, front first, the search passes only the
    // boxes that stay (undoing a paste of thousands, the newest boxes at
    // the front, was quadratic).
    if (boxes.size() > 1) {
        boxes.clear();
        for (t_object *b : paste_members(jp(patcher)->boxes))
            if (set.count(b))
                boxes.push_back(b);
    }
    // The set is a local variable, so the pointer must be put back before returning. Saving the
    // outer value lets a removal set off by freeing a box nest inside this one.
    const std::unordered_set<t_object *> *outer = g_paste_cordsfreed;
    g_paste_cordsfreed = &set;
    for (t_object *b : boxes)
        jpatcher_deleteobj(patcher, b);
    g_paste_cordsfreed = outer;
    jpatcher_viewbatch(patcher, 0, told);
    return 0;
}

namespace
{
// Reads only the size, not the position. Both results are 0 when the entry is missing or has fewer
// than four values, and callers take 0 as "no size given".
void rect_of(t_dictionary *d, const char *key, double *w, double *h)
{
    long ac = 0;
    t_atom *av = nullptr;
    *w = *h = 0;
    if (dictionary_getatoms(d, sym(key), &ac, &av) == 0 && ac >= 4) {
        *w = atom_getfloat(av + 2);
        *h = atom_getfloat(av + 3);
    }
}

// The count n selects what is written: 4 for a whole rectangle, 2 for a position alone, in which
// case c and e are ignored. The old entry is deleted first so that the key ends with one value.
void put_rect(t_dictionary *d, const char *key, double a, double b, double c, double e, long n)
{
    t_atom av[4];
    atom_setfloat(av, a);
    atom_setfloat(av + 1, b);
    atom_setfloat(av + 2, c);
    atom_setfloat(av + 3, e);
    dictionary_deleteentry(d, sym(key));
    dictionary_appendatoms(d, sym(key), n, av);
}

// An empty text leaves the entry already in the dictionary, whereas put_long overwrites in every
// case.
void put_text(t_dictionary *d, const char *key, const char *text)
{
    if (text && *text) {
        dictionary_deleteentry(d, sym(key));
        dictionary_appendstring(d, sym(key), text);
    }
}

void put_long(t_dictionary *d, const char *key, t_atom_long v)
{
    dictionary_deleteentry(d, sym(key));
    dictionary_appendlong(d, sym(key), v);
}
} // namespace

// Swaps each named box for a new one built from the template, in the same place, with the same id,
// cords and stacking position. Only the first entry of "boxes" is adapted. The template itself is
// rewritten for each box, so the caller gets it back changed.
t_kiv_err jpatcher_replace(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    if (!patcher || argc < 2 || !argv)
        return -1;
    t_dictionary *tmpl = dict_arg(argc, argv);
    if (!tmpl)
        return -1;
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(tmpl, JP_SYM("boxes"), &ac, &av) != 0 || ac < 1 || atom_gettype(av) != A_OBJ)
        return -1;
    t_object *entry = obj_of(av);
    t_object *boxo = nullptr;
    if (!is_dictionary(entry) ||
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(entry), JP_SYM("box"), &boxo) != 0 || !boxo)
        return -1;
    t_dictionary *tb = reinterpret_cast<t_dictionary *>(boxo);
    long i = 1;
    // An integer in second place is always the keep flag, even when it is 0, and never a box
    // index. The box arguments then start one place later.
    const bool keep = atom_gettype(argv + 1) == A_LONG && atom_getlong(argv + 1);
    if (atom_gettype(argv + 1) == A_LONG)
        i = 2;
    // Sizes are read before the loop, because the loop overwrites these rectangles. A template
    // without a size therefore still counts as such for the second and later boxes.
    double tw, th, pw, ph;
    rect_of(tb, "patching_rect", &tw, &th);
    rect_of(tb, "presentation_rect", &pw, &ph);
    // Without a presentation size the patching size is used: a template of 120 by 22 takes that
    // size in both views.
    if (pw == 0 || ph == 0) {
        pw = tw;
        ph = th;
    }
    for (; i < argc; i++) {
        t_object *box = jpatcher_resolveboxatom(patcher, argv + i);
        if (!box || jb(box)->patcher != patcher)
            continue;
        t_jbox *b = jb(box);
        // The cords that reconnect to the new box through its id.
        std::vector<t_dictionary *> lines;
        // Must happen before the box is deleted, which takes its cords with it. A cord that cannot
        // be saved is left out.
        for (t_object *c : cords_of(patcher, box))
            if (t_dictionary *e = cord_entry(c))
                lines.push_back(e);
        // The rectangles, the presentation flag and the next box are held in locals, as b is gone
        // once the box is deleted.
        const t_rect pr = b->patching_rect, sr = b->presentation_rect;
        const char inpres = b->presentation;
        t_object *next = jbox_get_nextobject(box);
        // Taking over the old id is what lets the saved cords, which name their ends by id, attach
        // to the new box.
        dictionary_deleteentry(tb, JP_SYM("id"));
        dictionary_appendsym(tb, JP_SYM("id"), b->id);
        if (b->varname && b->varname->name[0]) {
            dictionary_deleteentry(tb, JP_SYM("varname"));
            dictionary_appendsym(tb, JP_SYM("varname"), b->varname);
        }
        // With the flag set, the old box's annotation, hint and display settings override the
        // template's. Without it, the template's own values stand.
        if (keep) {
            put_text(tb, "annotation", b->annotation);
            put_text(tb, "hint", b->hint);
            put_long(tb, "background", b->background);
            put_long(tb, "hidden", b->hidden);
            put_long(tb, "ignoreclick", b->ignoreclick);
        }
        t_symbol *cls = nullptr;
        double dw = 0, dh = 0;
        // The old corner is combined with the template's size: an old box at 30, 40 measuring 200
        // by 50 and a template of 60 by 22 give 30, 40, 60, 22. The old size is not carried over.
        if (tw != 0 && th != 0) {
            put_rect(tb, "patching_rect", pr.x, pr.y, tw, th, 4);
        } else if (dictionary_getsym(tb, JP_SYM("kivclass"), &cls) == 0 && jbox_class_defaultsize(cls, &dw, &dh)) {
            // Given only a position, a box of this class would take its
            // default rectangle, at (0, 0).
            put_rect(tb, "patching_rect", pr.x, pr.y, dw, dh, 4);
        } else {
            // No size is known at all, so any rectangle is removed and only the position is given,
            // leaving the size to the box's creation.
            dictionary_deleteentry(tb, JP_SYM("patching_rect"));
            put_rect(tb, "patching_position", pr.x, pr.y, 0, 0, 2);
        }
        if (inpres) {
            if (pw != 0 && ph != 0)
                put_rect(tb, "presentation_rect", sr.x, sr.y, pw, ph, 4);
            else
                put_rect(tb, "presentation_position", sr.x, sr.y, 0, 0, 2);
            put_long(tb, "presentation", 1);
        } else {
            // Removed, so that presentation settings do not carry over to a box whose predecessor
            // was not in presentation.
            dictionary_deleteentry(tb, JP_SYM("presentation"));
            dictionary_deleteentry(tb, JP_SYM("presentation_rect"));
        }
        // Both ordering keys are cleared because the template may hold one from the previous
        // round. The new box then goes next to the same neighbour, found by id, or to the front
        // when there is none.
        dictionary_deleteentry(tb, JP_SYM("orderbefore"));
        dictionary_deleteentry(tb, JP_SYM("orderfront"));
        if (next && jb(next)->id)
            dictionary_appendsym(tb, JP_SYM("orderbefore"), jb(next)->id);
        else
            dictionary_appendlong(tb, JP_SYM("orderfront"), 1);
        // Comes before the paste because the new box claims the same id. Everything still needed
        // is by now in the template, the locals or the saved cord entries.
        jpatcher_deleteobj(patcher, box);
        std::vector<t_atom> la(lines.size());
        for (size_t k = 0; k < lines.size(); k++)
            atom_setobj(&la[k], reinterpret_cast<t_object *>(lines[k]));
        dictionary_deleteentry(tmpl, JP_SYM("lines"));
        dictionary_appendatoms(tmpl, JP_SYM("lines"), static_cast<long>(la.size()), la.data());
        paste_boxesandlines(patcher, tmpl);
        // The "lines" entry owned the cord dictionaries.
        dictionary_deleteentry(tmpl, JP_SYM("lines"));
    }
    return 0;
}

// Frees the cords attached to one inlet or outlet. With freeflag set it also frees that inlet or
// outlet, after its cords, and then brings the box's remaining cords, its listeners and its
// drawing up to date. With the flag clear, it stays.
t_kiv_err jpatcher_freelinesconnectedto(t_object *patcher, t_object *box, long freeflag, void *io)
{
    if (!patcher || !io)
        return 0;
    jpatcher_freelinesof(patcher, nullptr, io);
    if (freeflag && box) {
        object_free(io);
        jbox_io(box);
        for (t_object *c : cords_of(patcher, box))
            jpatchline_updateifconnected_func(c, box);
        jpatcher_boxnotify(patcher, box, JP_SYM("inletoutlet"));
        jbox_redraw(box);
    }
    return 0;
}

// Saves the box's cords as dictionaries in the form jpatcher_restorelines takes back. The array
// and the dictionaries in it pass to the caller. A box without cords gives 0 with a null array and
// a count of 0; running out of memory gives -4.
t_kiv_err jpatcher_baglines(t_object *patcher, t_object *box, long *count, t_atom **atoms)
{
    if (!patcher || !box || !count || !atoms)
        return -1;
    *count = 0;
    *atoms = nullptr;
    std::vector<t_object *> cords = cords_of(patcher, box);
    if (cords.empty())
        return 0;
    *atoms = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(cords.size() * sizeof(t_atom))));
    if (!*atoms)
        return -4;
    // The count rises only for cords that could be saved, so the atoms stay packed and the count
    // may be lower than the room allocated.
    for (t_object *c : cords)
        if (t_dictionary *e = cord_entry(c))
            atom_setobj(*atoms + (*count)++, reinterpret_cast<t_object *>(e));
    return 0;
}

// Hands each saved entry to jpatcher_newpatchline. A cord that cannot be remade is passed over
// without stopping the rest, and the entries are not freed here. A count of 0 with null atoms is
// accepted.
t_kiv_err jpatcher_restorelines(t_object *patcher, long count, t_atom *atoms)
{
    if (!patcher || count < 0 || (count && !atoms))
        return -1;
    for (long i = 0; i < count; i++) {
        t_atom r;
        jpatcher_newpatchline(patcher, nullptr, 1, atoms + i, &r);
    }
    return 0;
}

// Matches on the objects inside the boxes rather than on the boxes themselves, and returns the
// first cord that also has the right outlet and inlet.
t_object *jpatcher_linefromobjects(t_object *patcher, t_object *src, t_object *dst, long outlet, long inlet)
{
    if (!patcher || !jp(patcher)->lines)
        return nullptr;
    t_linklist *l = jp(patcher)->lines;
    for (t_object *c : paste_members(l)) {
        t_jpatchline *pl = jl(c);
        // The ends are tested first, so a cord with a missing end is passed over.
        if (pl->box1 && pl->box2 && jbox_getobject(pl->box1) == src && jbox_getobject(pl->box2) == dst &&
            pl->outletnum == outlet && pl->inletnum == inlet)
            return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------- small messages

t_atom_long jpatcher_hidden(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    // Runs the rest of the message with hidenext set: "hidden connect" followed by four arguments
    // makes the cord and hides it, and boxes made through "newobject" are hidden by record_newbox.
    if (!patcher || argc < 1 || atom_gettype(argv) != A_SYM)
        return 0;
    t_jpatcher *x = jp(patcher);
    // The earlier value is restored rather than cleared, so that one "hidden" inside another does
    // not end the outer one early.
    const t_atom_long saved = x->hidenext;
    x->hidenext = 1;
    t_atom r;
    // Gives 0 as the reply of a message that returns nothing.
    atom_setlong(&r, 0);
    object_method_typed(patcher, atom_getsym(argv), argc - 1, argv + 1, &r);
    x->hidenext = saved;
    return atom_getlong(&r);
}

void jpatcher_noclick(t_object *patcher)
{
    // Acts on the box last recorded by record_newbox, as the message carries no box of its own.
    if (patcher && jp(patcher)->lastnewbox)
        jbox_set_ignoreclick(jp(patcher)->lastnewbox, 1);
}

void jpatcher_background(t_object *patcher)
{
    // Goes by stacking order, taking the box at index 0, and not by which box was made last.
    if (t_object *b = patcher ? jpatcher_getnthobject(patcher, 0) : nullptr)
        jbox_set_background(b, 1);
}

void jpatcher_objectname(t_object *patcher, t_symbol *, long argc, t_atom *argv)
{
    // The newest box is found through this global symbol rather than lastnewbox.
    t_object *b = JP_SYM("g_kiv_newest_box")->thing;
    if (patcher && b && argc >= 1 && atom_gettype(argv) == A_SYM)
        jbox_set_varname(b, atom_getsym(argv));
}

void jpatcher_pop(t_object *patcher, t_atom_long n)
{
    if (!patcher)
        return;
    t_jpatcher *x = jp(patcher);
    // Puts back the #P and #B bindings held in the patcher and empties the slots. They must have
    // been filled beforehand, as a second pop in a row would bind both symbols to null.
    JP_SYM("#P")->thing = x->saved_P;
    JP_SYM("#B")->thing = x->saved_B;
    x->saved_P = x->saved_B = nullptr;
    // A nonzero argument asks for the window to be shown, unless either global setting suppresses
    // subpatcher windows.
    if (n && !g_dont_show_subpatchers && !JP_SYM("inhibit_subpatcher_vis")->thing)
        object_method(patcher, JP_SYM("vis"));
    x->importing = 0;
    if (x->legacyfont)
        x->legacyfont->number = -1;
}

void jpatcher_edit_addmethods(t_kivclass *c)
{
    if (!c)
        return;
    // The type list must match each function's parameters. A_GIMMEBACK supplies the trailing
    // result atom that newobject and newpatchline take; A_GIMME does not.
    class_addmethod(c, jp_method(jpatcher_newobject), "newobject", A_GIMMEBACK, 0);
    class_addmethod(c, jp_method(jpatcher_newpatchline), "newpatchline", A_GIMMEBACK, 0);
    class_addmethod(c, jp_method(jpatcher_connect), "connect", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_disconnect), "disconnect", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_sendpatchline), "sendpatchline", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_remove), "remove", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_replace), "replace", A_GIMME, 0);
    // A_CANT marks methods that take raw pointers, which code may call but a typed message cannot
    // reach.
    class_addmethod(c, jp_method(jpatcher_deleteobj), "deleteobj", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_objectname), "objectname", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_hidden), "hidden", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_fasten), "fasten", A_GIMME, 0);
    class_addmethod(c, jp_method(jpatcher_pop), "pop", A_DEFLONG, 0);
    class_addmethod(c, jp_method(jpatcher_lcolor), "lcolor", A_LONG, 0);
    class_addmethod(c, jp_method(jpatcher_background), "background", 0);
    class_addmethod(c, jp_method(jpatcher_noclick), "noclick", 0);
    class_addmethod(c, jp_method(jpatcher_linefromobjects), "linefromobjects", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_baglines), "baglines", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_restorelines), "restorelines", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_freelinesconnectedto), "freelinesconnectedto", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_notify), "notify", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_snaptogrid_notify), "snaptogrid_notify", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_patchernotify), "patchernotify", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_notifypreview), "notifypreview", A_CANT, 0);
    // The old creation messages share one handler. Registering them as methods is also what lets
    // the symbol form of jpatcher_newobject find them by name.
    for (const char *legacy :
         {"button", "toggle", "slider", "message", "newobj", "newex", "comment", "number", "flonum", "inlet",
          "outlet", "user", "bpatcher", "vpicture", "preset"})
        class_addmethod(c, jp_method(jpatcher_newinstance), legacy, A_GIMME, 0);
}

namespace
{
// Either result pointer may be null when the caller wants only one coordinate.
void seam_getoffset(t_object *patcher, double *x, double *y)
{
    t_pt pt = {0, 0};
    jpatcher_getoffset(patcher, &pt);
    if (x)
        *x = pt.x;
    if (y)
        *y = pt.y;
}

// Looks up a scripting name, unlike paste_getboxfromid, which goes by id. Null when the patcher
// has no name table.
t_object *seam_box_fromname(t_object *patcher, t_symbol *name)
{
    t_object *b = nullptr;
    if (patcher && name && jp(patcher)->varnames)
        hashtab_lookup(jp(patcher)->varnames, name, &b);
    return b;
}

// Adapts the plain object pointer of the service table to the cord structure, as its outlet
// counterpart does.
void seam_updateinletnum(t_object *cord)
{
    jpatchline_updateinletnum(jl(cord), 1);
}

void seam_updateoutletnum(t_object *cord)
{
    jpatchline_updateoutletnum(jl(cord), 1);
}

// The box messages this file set answers.
method seam_box_method(t_symbol *name)
{
    // Fixed names are tried first, then the stacking-order methods, then the drop methods, whose
    // answer is final even when it is null.
    if (name == JP_SYM("notify"))
        return jp_method(jbox_notify);
    if (name == JP_SYM("startprogress"))
        return jp_method(jbox_startprogress);
    if (name == JP_SYM("stopprogress"))
        return jp_method(jbox_stopprogress);
    if (method m = jbox_order_boxmethod(name))
        return m;
    return jpatcher_drop_boxmethod(name);
}

// The table is constant and lives as long as the program, so the pointer registered at startup
// stays valid.
const t_patcher_box_services k_box_services = {
    .boxnotify = jpatcher_boxnotify,
    .redraw = jbox_redraw,
    .redrawcontents = jbox_redrawcontents,
    .redrawpeers = jbox_redrawpeers,
    .box_method = seam_box_method,
    .newobjid = paste_newobjid,
    .getboxfromid = paste_getboxfromid,
    .appendnamechange = jpatcher_appendnamechange,
    .cord_updateinletnum = seam_updateinletnum,
    .cord_updateoutletnum = seam_updateoutletnum,
};

// The last two entries are null, so these two services are not provided through this table.
const t_patchline_services k_patchline_services = {
    .linkline = jpatcher_linkline,
    .unlinkline = jpatcher_unlinkline,
    .getoffset = seam_getoffset,
    .namechange = jpatcher_getnamechange,
    .box_fromid = paste_getboxfromid,
    .box_fromname = seam_box_fromname,
    .bogus_makeoutlet = jbogus_makeoutlet,
    .bogus_makeinlet = jbogus_makeinlet,
    .watchpoint_add = jpatchline_addwiretap,
    .endprobe = jpatchline_endprobe,
    .eventprobe_clear = jpatchline_eventprobe_clearoutlet,
    .animator_addtask = jpatchline_animator_addtask,
    .animator_canceltasks = jpatchline_animator_canceltasks,
    .view_getjgraphics = nullptr,
    .keyboard_modifiers = nullptr,
};
} // namespace

void jpatcher_editing_init(void)
{
    static bool s_done = false;
    // Returns without setting the flag when the patcher class does not exist yet, so a later call
    // can still do the work.
    if (s_done || !s_jpatcher_class)
        return;
    // Set before the registrations, so a call made from within them does nothing.
    s_done = true;
    jpatcher_edit_addmethods(s_jpatcher_class);
    patcher_box_services_set(&k_box_services);
    patchline_services_set(&k_patchline_services);
    jpatcher_edits_init();
    jpatcher_script_init();
    clipboard_initclass();
}
