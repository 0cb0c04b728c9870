// Walks over a patcher tree (the patcher, the subpatchers its boxes' objects
// hold, theirs ...): over patchers (the traverse family) and over boxes or
// their objects (iterate), the loadbang, closebang and freebang passes,
// the find bar's text search, hit testing and the searches for connected
// and neighbouring boxes. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

// A patcher walk's callback: nonzero stops (or, with
// JPATCHER_TRAVERSE_SKIP, skips the subtree of) that patcher.
typedef long (*t_jpatcher_traversefn)(t_object *patcher, void *data);
// A box walk's callback: (user data, object or box, four more values).
typedef long (*t_jpatcher_iteratefn)(void *data, t_object *item, void *a, void *b, void *c, void *d);

enum {
    JPATCHER_TRAVERSE_NOABSTRACTIONS = 1, // skip subpatchers with a file of their own
    JPATCHER_TRAVERSE_POSTORDER = 2,      // each patcher after its subpatchers
    JPATCHER_TRAVERSE_SKIP = 4            // a nonzero answer skips that subtree only
};

enum {
    JPATCHER_ITERATE_DESCEND = 1, // into the subpatchers of the visited boxes
    JPATCHER_ITERATE_OBJECTS = 2, // skip boxes that hold no object
    JPATCHER_ITERATE_BOXES = 4,   // hand over the box, not its object
    JPATCHER_ITERATE_BOXNS = 8,   // descend only into subpatchers of namespace "box"
    JPATCHER_ITERATE_PATCHER = 16 // the patcher itself first
};

enum {
    JPATCHER_FIND_CLASS = 1,
    JPATCHER_FIND_TEXT = 2,
    JPATCHER_FIND_VARNAME = 4,
    JPATCHER_FIND_CASE = 0x10000,
    JPATCHER_FIND_WHOLE = 0x20000
};

// The walker state handed to the per-box steps.
typedef struct _jpatcher_traversestate {
    t_jpatcher_traversefn fn;
    void *data;
    long flags;
    struct _hashtab *visited; // null: no patcher is skipped as seen
    t_object *stopped;        // the patcher whose answer stopped the walk
} t_jpatcher_traversestate;

typedef struct _jpatcher_iteratestate {
    t_jpatcher_iteratefn fn;
    void *data;
    long flags;
    t_object *stopped; // the box at which the walk stopped
} t_jpatcher_iteratestate;

// The subpatchers of an object: the one at *index (raised past it), or null
// when there are no more.
KIV_API t_object *jpatcher_object_subpatcher(t_object *object, long *index, void *data);

// Walks the patcher tree. *out (when given) receives the patcher whose
// answer stopped the walk, or null. 0; -2 without patcher or callback.
KIV_API t_kiv_err jpatcher_traverse_flags(t_object *patcher, t_jpatcher_traversefn fn, void *data,
                                          t_object **out, long flags);
KIV_API t_kiv_err jpatcher_traverse_flags_visited(t_object *patcher, t_jpatcher_traversefn fn, void *data,
                                                  t_object **out, long flags, struct _hashtab *visited);
KIV_API t_kiv_err jpatcher_traverse(t_object *patcher, t_jpatcher_traversefn fn, void *data, t_object **out);
// Every patcher at most once, recorded in `visited`.
KIV_API t_kiv_err jpatcher_traverseunique(t_object *patcher, t_jpatcher_traversefn fn, void *data,
                                          struct _hashtab *visited, t_object **out);
// The per-box step of the patcher walk: nonzero stops.
KIV_API long jpatcher_traverse_iterfun(t_object *box, t_jpatcher_traversestate *state);

// Walks the boxes; *out receives the box at which the callback answered
// nonzero. Answers the patcher when flag 16 stopped at it, else null.
KIV_API t_object *jpatcher_iterate(t_object *patcher, t_jpatcher_iteratefn fn, void *data, long flags,
                                   t_object **out);
// The same, handing a, b, c and d to every call of the callback.
KIV_API t_object *jpatcher_iterate_args(t_object *patcher, t_jpatcher_iteratefn fn, void *data, long flags,
                                        t_object **out, void *a, void *b, void *c, void *d);
KIV_API long jpatcher_iterate_iterfun(t_object *box, t_jpatcher_iteratestate *state, void *a, void *b,
                                      void *c, void *d);

// The walk of the loadbang queue: fn on every subpatcher before the
// patcher that holds it, the patcher last. An object of another class
// stands for a patcher without boxes: fn on it alone.
KIV_API void jpatcher_walk_postorder(t_object *patcher, void (*fn)(t_object *patcher, void *data),
                                     void *data);

// The visited mark of the patcher, and of every patcher of its tree.
KIV_API t_kiv_err jpatcher_clearvisited(t_object *patcher);
KIV_API t_kiv_err jpatcher_traverseclear(t_object *patcher);

// ---------------------------------------------------------------- the bang passes

// The per-box step of loadbang's passes 0 (preset), 1 (the rest) and 2
// (loadbang, loadmess, patcherargs).
KIV_API long jpatcher_loadbangfun(t_object *box, long pass);
KIV_API long jpatcher_aftersnapshotrestorefun(t_object *box);
KIV_API long jpatcher_closebangfun(void *unused, t_object *object);
// Freebang: the deepest patchers first, the patcher itself last; nothing
// when an ancestor is already being freed.
KIV_API void jpatcher_freebang(t_object *patcher);
KIV_API long jpatcher_freebang_traversefn(t_object *patcher, void *data);
KIV_API long jpatcher_freebang_iterfn(void *unused, t_object *object);
KIV_API void jpatcher_loadbang_parameter(t_object *patcher);
KIV_API long jpatcher_loadbang_parameter_prepare(t_object *patcher, void *data);

// 1 when an open loading context of this thread exists; when one has the
// patcher's top-level patcher as its object.
KIV_API long jpatcher_loading_eventcontext(void);
KIV_API long jpatcher_in_toplevel_load(t_object *patcher);

// Per-patcher callbacks of the tree walks; each answers 0.
KIV_API long jpatcher_setabstraction_fun(t_object *patcher, void *on);
KIV_API long jpatcher_noedit_fun(t_object *patcher, void *data);
KIV_API long jpatcher_allowedit_fun(t_object *patcher, void *data);
KIV_API long jpatcher_allowmod_fun(t_object *patcher, void *data);
KIV_API long jpatcher_imbedboxes(t_object *box, void *on);

// ---------------------------------------------------------------- searches

// Boxes of the tree matching the pattern: this patcher's box ids, and pairs
// (patcher id, count) for the other patchers, as new atom arrays the caller
// frees with sysmem_freeptr. 0; -1 for a missing argument.
KIV_API t_kiv_err jpatcher_find(t_object *patcher, t_symbol *pattern, long flags, long *boxcount,
                                t_atom **boxes, long *patchercount, t_atom **patchers);
// The box under (x, y) of the view: its hit code, inlet or outlet index.
// 0; -1 without patcher or view.
KIV_API t_kiv_err jpatcher_hittest(t_object *patcher, t_object *view, long *code, t_object **box, long *index,
                                   double x, double y);
// The given boxes and every box downstream of them, in box-list order, as
// a new array (sysmem_freeptr). 0; -1 for a missing argument.
KIV_API t_kiv_err jpatcher_findconnected(t_object *patcher, long count, t_object **given, long *outcount,
                                         t_object ***out);
// The nearest boxes below the box (at most `max`), skipping boxes without
// inlets unless flag bit 0, and classes in `excluded` (ended by the empty
// symbol; may be null). A new array (sysmem_freeptr). 0; -1.
KIV_API t_kiv_err jpatcher_getneighbors(t_object *patcher, t_object *box, long flags, long max,
                                        t_symbol **excluded, long *outcount, t_object ***out);
KIV_API t_object *jpatcher_getnamedbox(t_object *patcher, t_symbol *name);
// All scripting names, a new array (sysmem_freeptr). 0; -1.
KIV_API t_kiv_err jpatcher_getboxnames(t_object *patcher, long *count, t_symbol ***names);
// "enable" with the value to every held object that has it.
KIV_API void jpatcher_setrock(t_object *patcher, long value, long deep);
KIV_API void jpatcher_dumpboxes(t_object *patcher);

// The patcher class's messages of the walks and searches.
KIV_API void jpatcher_traverse_addmethods(t_kivclass *c);

KIV_EXTERN_C_END

// Whether the box is still one of the patcher's: found by walking the list,
// so a box that a drop or an action has freed meanwhile is never read.
bool jpatcher_hasbox(t_object *patcher, t_object *box);
