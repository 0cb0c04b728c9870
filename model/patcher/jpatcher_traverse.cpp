// Walks over patcher trees and boxes, the bang passes that ride on them,
// and the searches of the find bar, the hit test and the box neighbourhood.
// The walks go through the box lists with linklist_funall_break, which lets
// a callback free boxes of the list it walks; they allocate nothing per box.

#include "model/patcher/jpatcher_traverse.h"

#include "kiv_eventcontext.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_registry.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/patcher_seams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Symbols used here as message, attribute and class names. They are compared by pointer, which
// works because gensym hands out one symbol per text.
struct t_syms {
    t_symbol *subpatcher, *loadbang, *preset, *loadmess, *patcherargs, *closebang, *freebang,
        *aftersnapshotrestore, *imbed, *enable, *dump, *box, *jpatcher, *empty, *loadbang_parameter,
        *has_gathered, *quicksetup, *gettextptr, *hittest;
};

const t_syms &sy()
{
    // The initialisers are matched to the members by position, so a symbol added to t_syms must be
    // added here at the same place. The static is filled on the first call.
    static const t_syms s = {gensym("subpatcher"),
                             gensym("loadbang"),
                             gensym("preset"),
                             gensym("loadmess"),
                             gensym("patcherargs"),
                             gensym("closebang"),
                             gensym("freebang"),
                             gensym("aftersnapshotrestore"),
                             gensym("imbed"),
                             gensym("enable"),
                             gensym("dump"),
                             gensym("box"),
                             gensym("jpatcher"),
                             gensym(""),
                             gensym("loadbang_parameter"),
                             gensym("has_gathered"),
                             gensym("quicksetup"),
                             gensym("gettextptr"),
                             gensym("hittest")};
    return s;
}

// A plain cast with no check: the caller must already know the object is a patcher, usually from
// is_patcher.
t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

t_jbox *jb(t_object *b)
{
    return reinterpret_cast<t_jbox *>(b);
}

bool is_patcher(t_object *x)
{
    return x && object_classname(x) == sy().jpatcher;
}

// Null both for a null box and for a box that holds no object, so callers test the result before
// reading it.
t_object *held(t_object *box)
{
    return box ? jb(box)->heldobject : nullptr;
}

// A missing or empty namespace counts as the box namespace, so only a patcher that names some
// other one is turned away.
bool box_namespace(t_object *patcher)
{
    t_symbol *ns = jp(patcher)->classnamespace;
    return !ns || ns == sy().empty || ns == sy().box;
}

// The patcher holding the patcher, through the box that holds it.
t_object *parent_of(t_object *patcher)
{
    t_object *box = jp(patcher)->box;
    return box ? jb(box)->patcher : nullptr;
}

// Climbs from patcher to holding patcher until nothing holds the one reached. A patcher without a
// holder is its own top, and null comes back as null.
t_object *toppatcher_of(t_object *patcher)
{
    // A tree is never deeper than this; a cycle of boxes must not hang.
    for (int guard = 0; guard < 4096 && patcher; guard++) {
        t_object *up = parent_of(patcher);
        if (!up)
            return patcher;
        patcher = up;
    }
    return patcher;
}

// Lets a capturing lambda serve as the list's plain function callback by passing its address
// through the argument pointer. A nonzero answer from f ends the walk and is passed back, which
// the recursive walks below rely on to unwind.
template <class F> long each_box(t_object *patcher, F &&f)
{
    struct t_ctx {
        F *f;
    } ctx{&f};
    return long(linklist_funall_break(
        jp(patcher)->boxes,
        [](void *box, void *arg) -> t_atom_long {
            return (*static_cast<t_ctx *>(arg)->f)(static_cast<t_object *>(box));
        },
        &ctx));
}

// Calls f on each subpatcher of the object, stopping at a nonzero answer.
template <class F> long each_subpatcher(t_object *object, F &&f)
{
    if (!object)
        return 0;
    long index = 0;
    // The callee advances index itself, so there is no increment here.
    while (t_object *sub = jpatcher_object_subpatcher(object, &index, nullptr))
        if (long r = f(sub))
            return r;
    return 0;
}

// ---------------------------------------------------------------- traversal

// A patcher's key in a visited table: its patcher id, which no other
// patcher shares; its address only for a record without one.
t_symbol *visited_key(t_object *patcher)
{
    if (t_symbol *id = jp(patcher)->patcherid; id && id != sy().empty)
        return id;
    // The table takes symbols as keys, so the address is printed and interned as one.
    char key[32];
    std::snprintf(key, sizeof key, "%p", static_cast<void *>(patcher));
    return gensym(key);
}

// Keeps null symbols out of the atoms that jpatcher_find hands back.
t_symbol *or_empty(t_symbol *s)
{
    return s ? s : sy().empty;
}

// One half of the recursion: this goes over the boxes of a patcher, and jpatcher_traverse_iterfun
// goes into the subpatchers of each box and calls back here. Nonzero means that the walk was
// stopped somewhere below.
long traverse_boxes(t_object *patcher, t_jpatcher_traversestate *state)
{
    return each_box(patcher, [state](t_object *box) { return jpatcher_traverse_iterfun(box, state); });
}

// ---------------------------------------------------------------- text matching

void lowered(std::string &s)
{
    // The cast to unsigned char is required: tolower is undefined for negative values other than
    // EOF, which bytes above 127 would become where char is signed.
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

// State of one search. The pattern is already lowercase unless JPATCHER_FIND_CASE is set. Hits
// directly in root are kept as boxes in own; hits further down are only counted, one entry in
// others for each patcher that owns some.
struct t_findstate {
    std::string pattern;
    long flags;
    t_object *root;
    std::vector<t_object *> own;
    std::vector<std::pair<t_object *, long>> others;
};

bool text_matches(const t_findstate &f, const char *candidate)
{
    if (!candidate || !*candidate)
        return false;
    // Only the first 2047 bytes are compared, the same limit jpatcher_find puts on the pattern.
    std::string c(candidate, strnlen(candidate, 2047));
    if (!(f.flags & JPATCHER_FIND_CASE))
        lowered(c);
    // WHOLE asks for the entire text to be equal, not for a whole word: "osc" is found in "osc~
    // 440" without the flag but not with it.
    return (f.flags & JPATCHER_FIND_WHOLE) ? c == f.pattern : c.find(f.pattern) != std::string::npos;
}

const char *box_text(t_object *box)
{
    t_object *tf = jb(box)->textfield;
    // A textfield without a gettextptr handler counts as no text, which text_matches treats as no
    // match.
    if (!tf || !zgetfn(tf, sy().gettextptr))
        return nullptr;
    char *text = nullptr;
    long size = 0;
    object_method(tf, sy().gettextptr, &text, &size);
    // The pointer is passed on uncopied and not freed here; text_matches makes its own copy before
    // changing case.
    return text;
}

// Tries class name, text and scripting name in that order and stops at the first match, so a box
// counts once however many of them match. It answers zero throughout, so the search covers the
// whole tree.
long find_step(void *data, t_object *box, void *, void *, void *, void *)
{
    auto *f = static_cast<t_findstate *>(data);
    bool hit = false;
    if ((f->flags & JPATCHER_FIND_CLASS) && held(box))
        hit = text_matches(*f, object_classname(held(box))->name);
    if (!hit && (f->flags & JPATCHER_FIND_TEXT))
        hit = text_matches(*f, box_text(box));
    if (!hit && (f->flags & JPATCHER_FIND_VARNAME) && jb(box)->varname && jb(box)->varname != sy().empty)
        hit = text_matches(*f, jb(box)->varname->name);
    if (!hit)
        return 0;
    t_object *owner = jb(box)->patcher;
    // The owner decides how a hit is reported: boxes of the searched patcher one by one, deeper
    // ones as a count against their patcher.
    if (owner == f->root) {
        f->own.push_back(box);
        return 0;
    }
    for (auto &entry : f->others)
        if (entry.first == owner) {
            entry.second++;
            return 0;
        }
    f->others.emplace_back(owner, 1);
    return 0;
}

// ---------------------------------------------------------------- geometry

bool rect_contains(const t_rect &r, double x, double y)
{
    // Left and top edges belong to the rectangle, right and bottom do not. With x 10 and width 20
    // it covers 10 up to but not including 30, so two boxes that share an edge do not both claim a
    // point on it.
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Squared distance to the nearest point of the rectangle, zero inside it. For x 10, y 10, width
// 20, height 20 and the point 33, 6, dx is 3 and dy is 4, giving 25. No root is taken because the
// values are only compared with each other.
double rect_distance2(const t_rect &r, double x, double y)
{
    const double dx = x < r.x ? r.x - x : (x > r.x + r.width ? x - (r.x + r.width) : 0);
    const double dy = y < r.y ? r.y - y : (y > r.y + r.height ? y - (r.y + r.height) : 0);
    return dx * dx + dy * dy;
}

} // namespace

extern "C" {

// Asks the object for one subpatcher and moves index on by one, so a caller starts at 0 and
// repeats the call until null. Null covers an object without the message, the end of its list and
// an index out of range.
t_object *jpatcher_object_subpatcher(t_object *object, long *index, void *data)
{
    if (!object || !index)
        return nullptr;
    method m = zgetfn(object, sy().subpatcher);
    if (!m)
        return nullptr;
    using t_fn = void *(*)(t_object *, long, void *);
    // Boxes answer "subpatcher" as a typed message that returns its answer
    // in an atom; calling that handler with the raw arguments would hand it
    // garbage, so ask it the typed way.
    const t_messlist *entry = class_mess(object_class(object), sy().subpatcher);
    const bool typed = entry && entry->type[0] == A_GIMMEBACK;
    // An object lists its subpatchers by index until it answers null (or
    // the no-more marker -1); anything that is not a patcher ends the list.
    while (*index >= 0 && *index < (1L << 24)) {
        // Every path through this body returns, so the loop condition acts as a range check on the
        // index.
        void *r;
        if (typed) {
            t_atom arg, rv;
            atom_setlong(&arg, *index);
            // Preset to a null object, so a handler that leaves the atom untouched reads as the
            // end of the list.
            atom_setobj(&rv, nullptr);
            object_method_typed(object, sy().subpatcher, 1, &arg, &rv);
            r = atom_gettype(&rv) == A_OBJ ? atom_getobj(&rv) : nullptr;
        } else {
            r = reinterpret_cast<t_fn>(m)(object, *index, data);
        }
        (*index)++;
        // The -1 marker must be caught before is_patcher, which would read it as an object.
        if (!r || r == reinterpret_cast<void *>(-1))
            return nullptr;
        if (is_patcher(static_cast<t_object *>(r)))
            return static_cast<t_object *>(r);
        return nullptr;
    }
    return nullptr;
}

// Visits the subpatchers of the object in one box and recurses through traverse_boxes. Nonzero
// means the whole walk is over, with state->stopped naming the patcher that ended it.
long jpatcher_traverse_iterfun(t_object *box, t_jpatcher_traversestate *state)
{
    t_jpatcher_traversestate &s = *state;
    return each_subpatcher(held(box), [&s](t_object *sub) -> long {
        // A subpatcher with a path is left out together with everything below it. The patcher a
        // walk starts from is not put to this test.
        if ((s.flags & JPATCHER_TRAVERSE_NOABSTRACTIONS) && jp(sub)->path)
            return 0;
        if (s.visited) {
            t_object *seen = nullptr;
            t_symbol *key = visited_key(sub);
            // Zero means the key was found. A patcher seen before is skipped with its whole
            // subtree, not just its own visit.
            if (hashtab_lookup(s.visited, key, &seen) == 0)
                return 0;
            // Entered before the visit and the descent, so meeting the same patcher again further
            // down ends there instead of recursing.
            hashtab_storeflags(s.visited, key, sub, CONTAINER_FLAG_REF);
        }
        if (!(s.flags & JPATCHER_TRAVERSE_POSTORDER)) {
            if (s.fn(sub, s.data)) {
                // With SKIP a nonzero answer only prunes: the subtree is not entered, but the walk
                // goes on with the next subpatcher. The flag has no effect in post-order, where
                // the subtree has been walked by the time fn is asked.
                if (s.flags & JPATCHER_TRAVERSE_SKIP)
                    return 0;
                s.stopped = sub;
                return 1;
            }
        }
        // The level that stopped has already set s.stopped, so this one just passes the stop
        // upwards.
        if (traverse_boxes(sub, &s))
            return 1;
        if ((s.flags & JPATCHER_TRAVERSE_POSTORDER) && s.fn(sub, s.data)) {
            s.stopped = sub;
            return 1;
        }
        return 0;
    });
}

t_kiv_err jpatcher_traverse_flags(t_object *patcher, t_jpatcher_traversefn fn, void *data, t_object **out,
                                  long flags)
{
    return jpatcher_traverse_flags_visited(patcher, fn, data, out, flags, nullptr);
}

// Returns -2 for unusable arguments and 0 otherwise, whether or not fn stopped the walk. The
// patcher that stopped it comes back through out, null when none did. The starting patcher is
// visited but not entered in the visited table.
t_kiv_err jpatcher_traverse_flags_visited(t_object *patcher, t_jpatcher_traversefn fn, void *data,
                                          t_object **out, long flags, t_hashtab *visited)
{
    if (out)
        *out = nullptr;
    if (!patcher || !fn || !is_patcher(patcher))
        return -2;
    t_jpatcher_traversestate s = {fn, data, flags, visited, nullptr};
    const bool post = flags & JPATCHER_TRAVERSE_POSTORDER;
    // At the starting patcher a nonzero answer ends the walk even with SKIP set, since nothing but
    // its own subtree is left to visit.
    if (!post && fn(patcher, data)) {
        if (out)
            *out = patcher;
        return 0;
    }
    // In post-order the starting patcher comes last, and only if nothing below it stopped the
    // walk.
    if (!traverse_boxes(patcher, &s) && post && fn(patcher, data))
        s.stopped = patcher;
    if (out)
        *out = s.stopped;
    return 0;
}

t_kiv_err jpatcher_traverse(t_object *patcher, t_jpatcher_traversefn fn, void *data, t_object **out)
{
    return jpatcher_traverse_flags(patcher, fn, data, out, 0);
}

// The table belongs to the caller and is not cleared here, so passing it to several walks visits a
// subpatcher once across all of them.
t_kiv_err jpatcher_traverseunique(t_object *patcher, t_jpatcher_traversefn fn, void *data, t_hashtab *visited,
                                  t_object **out)
{
    return jpatcher_traverse_flags_visited(patcher, fn, data, out, 0, visited);
}

// Handles one box: offers it or its object to fn, then descends if asked to. The arguments a to d
// are handed to fn unchanged at every level.
long jpatcher_iterate_iterfun(t_object *box, t_jpatcher_iteratestate *state, void *a, void *b, void *c,
                              void *d)
{
    t_object *object = held(box);
    // When only objects are wanted, an empty box has nothing to offer and nothing to descend into.
    if (!object && (state->flags & JPATCHER_ITERATE_OBJECTS) && !(state->flags & JPATCHER_ITERATE_BOXES))
        return 0;
    // BOXES wins over OBJECTS when both are set, so fn then gets the box. With neither set fn gets
    // the object, or the box itself if it holds none.
    t_object *item = (state->flags & JPATCHER_ITERATE_BOXES) || !object ? box : object;
    if (state->fn(state->data, item, a, b, c, d)) {
        // The box is recorded even when fn was given its object, so out names a box in both cases.
        state->stopped = box;
        return 1;
    }
    if (!(state->flags & JPATCHER_ITERATE_DESCEND))
        return 0;
    // A box that lists no subpatchers itself lists those of its object.
    t_object *lister = (state->flags & JPATCHER_ITERATE_BOXES) && zgetfn(box, sy().subpatcher) ? box : object;
    return each_subpatcher(lister, [&](t_object *sub) -> long {
        if ((state->flags & JPATCHER_ITERATE_BOXNS) && !box_namespace(sub))
            return 0;
        t_object *inner = nullptr;
        t_object *p = jpatcher_iterate_args(sub, state->fn, state->data, state->flags, &inner, a, b, c, d);
        // inner is the box where a deeper stop happened. p is set when fn stopped on the
        // subpatcher itself, which has no such box, so the box holding it is reported instead.
        if (inner || p) {
            state->stopped = inner ? inner : box;
            return 1;
        }
        return 0;
    });
}

// The return value is the patcher only if fn stopped on the patcher itself, which takes
// JPATCHER_ITERATE_PATCHER. A stop at a box returns null and shows only in out, so null alone does
// not mean that the walk ran to its end.
t_object *jpatcher_iterate_args(t_object *patcher, t_jpatcher_iteratefn fn, void *data, long flags,
                                t_object **out, void *a, void *b, void *c, void *d)
{
    if (out)
        *out = nullptr;
    if (!patcher || !fn || !is_patcher(patcher))
        return nullptr;
    if ((flags & JPATCHER_ITERATE_PATCHER) && fn(data, patcher, a, b, c, d))
        return patcher;
    t_jpatcher_iteratestate s = {fn, data, flags, nullptr};
    each_box(patcher, [&](t_object *box) { return jpatcher_iterate_iterfun(box, &s, a, b, c, d); });
    if (out)
        *out = s.stopped;
    return nullptr;
}

t_object *jpatcher_iterate(t_object *patcher, t_jpatcher_iteratefn fn, void *data, long flags, t_object **out)
{
    return jpatcher_iterate_args(patcher, fn, data, flags, out, nullptr, nullptr, nullptr, nullptr);
}

void jpatcher_walk_postorder(t_object *patcher, void (*fn)(t_object *, void *), void *data)
{
    if (!patcher || !fn)
        return;
    // Something that is not a patcher is handed to fn once, so callers need not tell the two
    // apart.
    if (!is_patcher(patcher)) {
        fn(patcher, data);
        return;
    }
    // The walk carries a single data pointer, so the function and its data travel together in this
    // local struct. It may live on the stack because the walk is over before this returns.
    struct t_ctx {
        void (*fn)(t_object *, void *);
        void *data;
    } ctx{fn, data};
    jpatcher_traverse_flags(
        patcher,
        [](t_object *p, void *arg) -> long {
            auto *c = static_cast<t_ctx *>(arg);
            c->fn(p, c->data);
            return 0;
        },
        &ctx, nullptr, JPATCHER_TRAVERSE_POSTORDER);
}

t_kiv_err jpatcher_clearvisited(t_object *patcher)
{
    if (patcher && is_patcher(patcher))
        jp(patcher)->visited = 0;
    // Zero even for null or a non-patcher: jpatcher_traverseclear returns this from its visitor,
    // where nonzero would end the walk early.
    return 0;
}

t_kiv_err jpatcher_traverseclear(t_object *patcher)
{
    return jpatcher_traverse_flags(
        patcher, [](t_object *p, void *) -> long { return jpatcher_clearvisited(p); }, nullptr, nullptr, 0);
}

// ---------------------------------------------------------------- the bang passes

long jpatcher_loadbangfun(t_object *box, long pass)
{
    if (!box)
        return 0;
    // A box that holds nothing stands in for its own object, so its own class then decides the
    // pass.
    t_object *object = held(box) ? held(box) : box;
    t_symbol *cls = object_classname(object);
    const bool preset = cls == sy().preset;
    const bool late = cls == sy().loadbang || cls == sy().loadmess || cls == sy().patcherargs;
    // Pass 0 takes preset, pass 1 everything outside the named classes, any other pass loadbang,
    // loadmess and patcherargs. Run as 0, 1, 2, each box has its turn in just one pass, and a
    // loadbang fires after the ordinary objects have heard theirs.
    const bool takes_part = pass == 0 ? preset : pass == 1 ? !preset && !late : late;
    if (!takes_part)
        return 0;
    // The box goes first and its object is asked only if the box has no handler, so one of the two
    // hears the message, not both.
    if (object != box && zgetfn(box, sy().loadbang))
        object_method(box, sy().loadbang);
    else if (zgetfn(object, sy().loadbang))
        object_method(object, sy().loadbang);
    return 0;
}

long jpatcher_aftersnapshotrestorefun(t_object *box)
{
    if (!box)
        return 0;
    // Same precedence as in jpatcher_loadbangfun: the box if it has a handler, otherwise the
    // object it holds.
    if (zgetfn(box, sy().aftersnapshotrestore))
        object_method(box, sy().aftersnapshotrestore);
    else if (t_object *o = held(box); o && o != box && zgetfn(o, sy().aftersnapshotrestore))
        object_method(o, sy().aftersnapshotrestore);
    return 0;
}

long jpatcher_closebangfun(void *, t_object *object)
{
    if (object && zgetfn(object, sy().closebang))
        object_method(object, sy().closebang, sy().closebang);
    return 0;
}

long jpatcher_freebang_iterfn(void *, t_object *object)
{
    if (object && zgetfn(object, sy().freebang))
        object_method(object, sy().freebang);
    return 0;
}

long jpatcher_freebang_traversefn(t_object *patcher, void *)
{
    // No DESCEND here: the traversal that calls this reaches each subpatcher by itself, and
    // descending as well would send freebang to a deep object once for every level above it.
    jpatcher_iterate(patcher,
                     reinterpret_cast<t_jpatcher_iteratefn>(
                         +[](void *u, t_object *o, void *, void *, void *, void *) -> long {
                             return jpatcher_freebang_iterfn(u, o);
                         }),
                     nullptr, JPATCHER_ITERATE_OBJECTS, nullptr);
    return 0;
}

void jpatcher_freebang(t_object *patcher)
{
    if (!patcher || !is_patcher(patcher))
        return;
    // A freebang on an outer patcher comes down to this one as well. While any holder is being
    // freed or is already freed this call therefore does nothing, which keeps objects from hearing
    // the message twice.
    for (t_object *up = parent_of(patcher); up; up = parent_of(up))
        if (jp(up)->freeing || jp(up)->freed)
            return;
    // The subpatchers in post-order; the patcher itself is the walk's last
    // visit and so hears it last.
    jpatcher_traverse_flags(patcher, jpatcher_freebang_traversefn, nullptr, nullptr,
                            JPATCHER_TRAVERSE_POSTORDER);
}

long jpatcher_loadbang_parameter_prepare(t_object *patcher, void *)
{
    object_notify(patcher, sy().loadbang_parameter, nullptr);
    return 0;
}

// Notifies the tree with the subpatchers before their holders, and only then turns to the hub of
// the top-level patcher, which is set up just while that patcher is loading.
void jpatcher_loadbang_parameter(t_object *patcher)
{
    if (!patcher || !is_patcher(patcher))
        return;
    jpatcher_traverse_flags(patcher, jpatcher_loadbang_parameter_prepare, nullptr, nullptr,
                            JPATCHER_TRAVERSE_POSTORDER);
    // No plug-in device or host application runs patchers on this platform.
    t_object *top = toppatcher_of(patcher);
    if (!jpatcher_in_toplevel_load(top))
        return;
    // The parameter hub of the top-level patcher, when parameters exist.
    t_object *hub = patcherseam_hub_for_patcher(top, 0);
    // quicksetup is sent only while the hub answers zero to has_gathered, so a hub that has
    // gathered is left alone.
    if (hub && !object_method(hub, sy().has_gathered))
        object_method(hub, sy().quicksetup);
}

long jpatcher_loading_eventcontext(void)
{
    // Follows the contexts from the current one back through previous, so a load counts even when
    // other contexts were opened inside it.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING)
            return 1;
    return 0;
}

// Stricter than jpatcher_loading_eventcontext: the loading context must belong to the top of this
// patcher's own tree. A load of some unrelated patcher does not count.
long jpatcher_in_toplevel_load(t_object *patcher)
{
    if (!patcher)
        return 0;
    t_object *top = toppatcher_of(patcher);
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING && c->object == top)
            return 1;
    return 0;
}

// The on argument is a flag carried in the data pointer: null clears, anything else sets. Like the
// setters that follow, it answers zero so that a traversal using it goes on.
long jpatcher_setabstraction_fun(t_object *patcher, void *on)
{
    jp(patcher)->abstraction = on ? 1 : 0;
    return 0;
}

long jpatcher_noedit_fun(t_object *patcher, void *)
{
    jp(patcher)->noedit = 1;
    return 0;
}

long jpatcher_allowedit_fun(t_object *patcher, void *)
{
    jp(patcher)->noedit = 0;
    return 0;
}

long jpatcher_allowmod_fun(t_object *patcher, void *)
{
    if (!jp(patcher)->path)
        jp(patcher)->editedabstraction = 1;
    return 0;
}

long jpatcher_imbedboxes(t_object *box, void *on)
{
    if (box && zgetfn(box, sy().imbed))
        object_method(box, sy().imbed, on);
    return 0;
}

// ---------------------------------------------------------------- searches

t_kiv_err jpatcher_find(t_object *patcher, t_symbol *pattern, long flags, long *boxcount, t_atom **boxes,
                        long *patchercount, t_atom **patchers)
{
    // All four result pointers are required, and they are left unwritten when this check fails.
    if (!patcher || !pattern || !boxcount || !boxes || !patchercount || !patchers || !is_patcher(patcher))
        return -1;
    *boxcount = *patchercount = 0;
    *boxes = *patchers = nullptr;
    // An empty pattern would be found inside every text, so it is answered with no hits.
    if (!*pattern->name)
        return 0;
    t_findstate f;
    // Cut and lowered just as text_matches treats the candidates; the two must stay in step or
    // equal texts would stop matching.
    f.pattern.assign(pattern->name, strnlen(pattern->name, 2047));
    if (!(flags & JPATCHER_FIND_CASE))
        lowered(f.pattern);
    f.flags = flags;
    f.root = patcher;
    // BOXES is essential: find_step reads box fields from what it is given, and without the flag
    // it would receive the held object.
    jpatcher_iterate(patcher, find_step, &f,
                     JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_OBJECTS | JPATCHER_ITERATE_BOXES, nullptr);
    if (!f.own.empty()) {
        *boxes = static_cast<t_atom *>(sysmem_newptr(long(f.own.size() * sizeof(t_atom))));
        if (!*boxes)
            return -4;
        for (size_t i = 0; i < f.own.size(); i++)
            atom_setsym(*boxes + i, or_empty(jb(f.own[i])->id));
        *boxcount = long(f.own.size());
    }
    // Each patcher takes two atoms, its id and then its hit count, and patchercount counts atoms.
    // Two patchers with 3 and 1 hits give id, 3, id, 1 and a patchercount of 4.
    if (!f.others.empty()) {
        *patchers = static_cast<t_atom *>(sysmem_newptr(long(f.others.size() * 2 * sizeof(t_atom))));
        if (!*patchers)
            return -4;
        for (size_t i = 0; i < f.others.size(); i++) {
            atom_setsym(*patchers + 2 * i, or_empty(jp(f.others[i].first)->patcherid));
            atom_setlong(*patchers + 2 * i + 1, f.others[i].second);
        }
        *patchercount = long(f.others.size() * 2);
    }
    return 0;
}

t_kiv_err jpatcher_hittest(t_object *patcher, t_object *view, long *code, t_object **box, long *index,
                           double x, double y)
{
    // The outputs are optional and are reset before the arguments are checked, so they hold "no
    // hit" even after an error.
    if (code)
        *code = 0;
    if (box)
        *box = nullptr;
    if (index)
        *index = -1;
    if (!patcher || !view || !is_patcher(patcher))
        return -1;
    const bool presentation = object_attr_getlong(view, gensym("presentation")) != 0;
    const bool bglocked = jp(patcher)->bglocked != 0;
    struct t_candidate {
        t_object *box;
        t_rect rect;
    };
    std::vector<t_candidate> cands;
    each_box(patcher, [&](t_object *b) -> long {
        t_jbox *r = jb(b);
        // Boxes that cannot be clicked never become candidates: hidden ones, those that ignore
        // clicks, background boxes while the background is locked, and in presentation mode those
        // not part of the presentation.
        if (r->hidden || r->ignoreclick || (bglocked && r->background) || (presentation && !r->presentation))
            return 0;
        cands.push_back({b, presentation ? r->presentation_rect : r->patching_rect});
        return 0;
    });
    while (!cands.empty()) {
        // Front-most first: the back of the list is the front of the stack.
        long pick = -1;
        for (long i = long(cands.size()) - 1; i >= 0; i--)
            if (rect_contains(cands[size_t(i)].rect, x, y)) {
                pick = i;
                break;
            }
        // The rectangles only set the order of asking; jbox_hittest decides. With no rectangle
        // under the point the nearest box is asked first, so a box can still claim a point outside
        // its rectangle.
        if (pick < 0) {
            double best = INFINITY;
            for (size_t i = 0; i < cands.size(); i++) {
                const double d = rect_distance2(cands[i].rect, x, y);
                // The strict comparison keeps the earlier box in the list when two are equally
                // far.
                if (d < best) {
                    best = d;
                    pick = long(i);
                }
            }
        }
        t_candidate c = cands[size_t(pick)];
        long hit = 0, which = -1;
        jbox_hittest(c.box, view, 0, &hit, &which, x, y);
        if (hit) {
            if (code)
                *code = hit;
            if (box)
                *box = c.box;
            if (index)
                *index = which;
            return 0;
        }
        // This box declined, so it leaves the list and the next round picks again. Each candidate
        // is asked at most once, which bounds the loop.
        cands.erase(cands.begin() + pick);
    }
    // A miss is not an error: the code stays 0, the box null and the index -1.
    return 0;
}

// Returns the given boxes together with all that can be reached from them along cords, followed
// from box1 to box2 only. With cords A to B, B to C and D to C, giving A yields A, B and C but not
// D.
t_kiv_err jpatcher_findconnected(t_object *patcher, long count, t_object **given, long *outcount,
                                 t_object ***out)
{
    if (!patcher || !outcount || !out || (count > 0 && !given) || !is_patcher(patcher))
        return -1;
    *outcount = 0;
    *out = nullptr;
    t_jpatcher *p = jp(patcher);
    // The cords of each box, gathered once so that following them is
    // linear in the cords of the patcher.
    std::vector<t_object *> order;
    each_box(patcher, [&](t_object *b) -> long {
        order.push_back(b);
        return 0;
    });
    // nodes[i] belongs to order[i]; the numbers in next are positions in both.
    struct t_node {
        std::vector<size_t> next;
        bool marked = false;
    };
    std::vector<t_node> nodes(order.size());
    std::vector<std::pair<t_object *, long>> table;
    table.reserve(order.size());
    for (size_t i = 0; i < order.size(); i++)
        table.emplace_back(order[i], long(i));
    // Sorted by box address so that lookup can use a binary search.
    std::sort(table.begin(), table.end());
    auto lookup = [&](t_object *b) -> long {
        // The -1 sorts before any real position, so the bound lands on the box's own entry if
        // there is one.
        auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(b, long(-1)));
        return (it != table.end() && it->first == b) ? it->second : -1;
    };
    std::vector<t_jpatchline *> cords;
    linklist_funall(
        p->lines,
        [](void *line, void *arg) -> t_atom_long {
            static_cast<std::vector<t_jpatchline *> *>(arg)->push_back(static_cast<t_jpatchline *>(line));
            return 0;
        },
        &cords);
    for (t_jpatchline *l : cords) {
        const long a = lookup(l->box1), b = lookup(l->box2);
        // A cord with an end that is not among the patcher's boxes is left out.
        if (a >= 0 && b >= 0)
            nodes[size_t(a)].next.push_back(size_t(b));
    }
    std::vector<size_t> stack;
    for (long i = 0; i < count; i++) {
        const long k = lookup(given[i]);
        // Given boxes that are not in this patcher, and repeats, are dropped here.
        if (k >= 0 && !nodes[size_t(k)].marked) {
            nodes[size_t(k)].marked = true;
            stack.push_back(size_t(k));
        }
    }
    while (!stack.empty()) {
        const size_t k = stack.back();
        stack.pop_back();
        for (size_t n : nodes[k].next)
            if (!nodes[n].marked) {
                // Marked when pushed, not when popped, so a box enters the stack once at most and
                // loops of cords come to an end.
                nodes[n].marked = true;
                stack.push_back(n);
            }
    }
    long marked = 0;
    for (const t_node &n : nodes)
        marked += n.marked;
    if (!marked)
        return 0;
    *out = static_cast<t_object **>(sysmem_newptr(long(marked * long(sizeof(t_object *)))));
    if (!*out)
        return -4;
    // The result follows the patcher's box order, not the order of discovery or of the given list.
    for (size_t i = 0; i < nodes.size(); i++)
        if (nodes[i].marked)
            (*out)[(*outcount)++] = order[i];
    return 0;
}

t_kiv_err jpatcher_getneighbors(t_object *patcher, t_object *box, long flags, long max, t_symbol **excluded,
                                long *outcount, t_object ***out)
{
    if (!patcher || !box || !outcount || !out || !is_patcher(patcher))
        return -1;
    *outcount = 0;
    *out = nullptr;
    if (max <= 0)
        return 0;
    const t_rect &r = jb(box)->patching_rect;
    // The reference point is the middle of the box's bottom edge, measured below against the
    // middle of the other box's top edge. A box at x 100, y 50, width 60, height 20 gives 130, 70;
    // another at x 120, y 100, width 40 is then 10 + 30 = 40 away.
    const double rx = r.x + r.width / 2, ry = r.y + r.height;
    std::vector<std::pair<t_object *, double>> kept;
    each_box(patcher, [&](t_object *b) -> long {
        if (b == box)
            return 0;
        // Boxes without inlets are passed over unless bit 1 of flags is set.
        if (!(flags & 1) && jbox_numinlets(b) <= 0)
            return 0;
        t_symbol *cls = object_classname(held(b) ? held(b) : b);
        // The excluded list has no count: a null or an empty symbol ends it, and a null list
        // excludes nothing.
        for (t_symbol **e = excluded; e && *e && *e != sy().empty; e++)
            if (*e == cls)
                return 0;
        const t_rect &o = jb(b)->patching_rect;
        const double d = std::fabs(o.x + o.width / 2 - rx) + std::fabs(o.y - ry);
        // The first max boxes are taken whatever their distance; after that a newcomer must be
        // strictly nearer than the farthest one kept. With max 2 and 30 and 50 kept, a box at 40
        // replaces the 50. The result is therefore not sorted by distance.
        if (long(kept.size()) < max) {
            kept.emplace_back(b, d);
            return 0;
        }
        size_t worst = 0;
        for (size_t i = 1; i < kept.size(); i++)
            if (kept[i].second > kept[worst].second)
                worst = i;
        if (kept[worst].second > d)
            kept[worst] = {b, d};
        return 0;
    });
    if (kept.empty())
        return 0;
    *out = static_cast<t_object **>(sysmem_newptr(long(kept.size() * sizeof(t_object *))));
    if (!*out)
        return -4;
    for (auto &k : kept)
        (*out)[(*outcount)++] = k.first;
    return 0;
}

t_object *jpatcher_getnamedbox(t_object *patcher, t_symbol *name)
{
    if (!patcher || !name || !is_patcher(patcher) || !jp(patcher)->varnames)
        return nullptr;
    t_object *box = nullptr;
    hashtab_lookup(jp(patcher)->varnames, name, &box);
    return box;
}

t_kiv_err jpatcher_getboxnames(t_object *patcher, long *count, t_symbol ***names)
{
    if (!patcher || !count || !names || !is_patcher(patcher))
        return -1;
    *count = 0;
    *names = nullptr;
    // A patcher without a name table simply has no names, which is not an error.
    if (!jp(patcher)->varnames)
        return 0;
    // A separate counter, because the table counts in t_atom_long, which need not be the same type
    // as the caller's long.
    t_atom_long n = 0;
    const t_kiv_err err = hashtab_getkeys(jp(patcher)->varnames, &n, names);
    *count = long(n);
    return err;
}

// Sends enable with the value to each object that handles it, going into subpatchers only if deep
// is nonzero. The value travels in the first extra argument slot and reaches the callback as v.
void jpatcher_setrock(t_object *patcher, long value, long deep)
{
    jpatcher_iterate_args(
        patcher,
        [](void *, t_object *o, void *v, void *, void *, void *) -> long {
            if (zgetfn(o, sy().enable))
                object_method(o, sy().enable, v);
            return 0;
        },
        nullptr, JPATCHER_ITERATE_OBJECTS | (deep ? JPATCHER_ITERATE_DESCEND : 0), nullptr,
        reinterpret_cast<void *>(intptr_t(value)), nullptr, nullptr, nullptr);
}

// Covers this patcher's own boxes only; subpatchers are not entered.
void jpatcher_dumpboxes(t_object *patcher)
{
    if (!patcher || !is_patcher(patcher))
        return;
    each_box(patcher, [](t_object *b) -> long {
        if (zgetfn(b, sy().dump))
            object_method(b, sy().dump);
        return 0;
    });
}

} // extern "C"

// ---------------------------------------------------------------- the class's messages

namespace
{

// The step through void (*)() is the usual way to change a function pointer's type without a
// compiler warning. Nothing checks the signature any more, so the sender of a message must pass
// just what the function takes.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_object *m_iterate(t_object *x, t_jpatcher_iteratefn fn, void *data, long flags, t_object **out)
{
    return jpatcher_iterate(x, fn, data, flags, out);
}

void m_traverse(t_object *x, t_jpatcher_traversefn fn, void *data, t_object **out)
{
    // The error code is dropped, so a sender of the message sees the outcome only in out, which is
    // null both for a completed walk and for bad arguments.
    jpatcher_traverse(x, fn, data, out);
}

void m_traverseunique(t_object *x, t_jpatcher_traversefn fn, void *data, t_hashtab *visited, t_object **out)
{
    jpatcher_traverseunique(x, fn, data, visited, out);
}

// Coordinates travel as a point: a message's arguments are words.
long m_hittest(t_object *x, t_object *view, long *code, t_object **box, long *index, t_pt *pt)
{
    if (!pt)
        return -1;
    return jpatcher_hittest(x, view, code, box, index, pt->x, pt->y);
}

} // namespace

extern "C" void jpatcher_traverse_addmethods(t_kivclass *c)
{
    // A_CANT keeps these out of reach of typed messages, since their arguments are raw C values.
    // Functions whose parameters already fit are registered directly; dumpboxes takes no arguments
    // and is an ordinary message.
    class_addmethod(c, M(m_iterate), "iterate", A_CANT, 0);
    class_addmethod(c, M(m_traverse), "traverse", A_CANT, 0);
    class_addmethod(c, M(m_traverseunique), "traverseunique", A_CANT, 0);
    class_addmethod(c, M(jpatcher_traverseclear), "traverseclear", A_CANT, 0);
    class_addmethod(c, M(jpatcher_find), "find", A_CANT, 0);
    class_addmethod(c, M(m_hittest), "hittest", A_CANT, 0);
    class_addmethod(c, M(jpatcher_findconnected), "findconnected", A_CANT, 0);
    class_addmethod(c, M(jpatcher_getneighbors), "getneighbors", A_CANT, 0);
    class_addmethod(c, M(jpatcher_getnamedbox), "getnamedbox", A_CANT, 0);
    class_addmethod(c, M(jpatcher_getboxnames), "getboxnames", A_CANT, 0);
    class_addmethod(c, M(jpatcher_setrock), "setrock", A_CANT, 0);
    class_addmethod(c, M(jpatcher_dumpboxes), "dumpboxes", 0);
}

// The box is only compared with the list entries and never read, so even a pointer whose box is
// gone may be asked about. The patcher is checked only for null, so it must be a real one.
bool jpatcher_hasbox(t_object *patcher, t_object *box)
{
    for (t_object *b = patcher && box ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
        if (b == box)
            return true;
    return false;
}
