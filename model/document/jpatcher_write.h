// The patcher's document writer: the patcher dictionary with its settings,
// boxes, cords, dependencies, styles and toolbar changes, in the order a
// document keeps them. Copying, duplicating and undo records use the same
// box and cord writers restricted to chosen boxes or cords.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// What the box and cord writers fill: the patcher, the key each object's
// dictionary is wrapped under ("box" or "patchline"), the atoms filled, the
// atom array and its capacity.
typedef struct _jpatcher_collectstate {
    t_object *patcher;
    t_symbol *key;
    long count;
    t_atom *atoms;
    long capacity;
} t_jpatcher_collectstate;

// The patcher's "appendtodictionary" message: the patcher dictionary under
// "patcher" in d. 0, or -1 without a dictionary (nothing is written).
KIV_API t_kiv_err jpatcher_appendtodictionary(t_object *patcher, struct _dictionary *d);

// "boxes", front-most box first, and "lines" oldest cord first (from the
// end of the cord list, which takes new cords at its head); only marked:
// the boxes carrying the current temporary mark, the cords whose temporary
// flag is set. The result of appending the entry.
KIV_API t_kiv_err jpatcher_doappendboxestodictionary(t_object *patcher, struct _dictionary *d,
                                                     long onlymarked);
KIV_API t_kiv_err jpatcher_doappendlinestodictionary(t_object *patcher, struct _dictionary *d,
                                                     long onlymarked);
// The same for the boxes (monikers or box ids) or cords (monikers) named.
KIV_API t_kiv_err jpatcher_appendboxestodictionary(t_object *patcher, struct _dictionary *d, long count,
                                                   t_atom *atoms);
KIV_API t_kiv_err jpatcher_appendlinestodictionary(t_object *patcher, struct _dictionary *d, long count,
                                                   t_atom *atoms);
// A new array of count atoms (freed by the caller with sysmem_freeptr): for
// each cord moniker a dictionary {"patchline": the cord's dictionary},
// other positions empty atoms. -1 for missing atoms or out, or no memory.
KIV_API t_kiv_err jpatcher_linestodictionaries(t_object *patcher, long count, t_atom *atoms, t_atom **out);

KIV_API t_kiv_err jpatcher_appendappversiontodictionary(struct _dictionary *d);
KIV_API void jpatcher_appendclassnamespacetodictionary(t_object *patcher, struct _dictionary *d);
// "dependencies" when the patcher has no project and its own list holds
// entries. 0.
KIV_API t_kiv_err jpatcher_savedependencies(t_object *patcher, struct _dictionary *d);
// "dependency_cache", for a top-level patcher only (possibly empty).
// externals: list the external classes used in boxes of the tree. 0.
KIV_API t_kiv_err jpatcher_doappenddependencycachetodictionary(t_object *patcher, struct _dictionary *d,
                                                               long externals);
// The collecting callback of the walk over boxes: appends the box's object
// to the list (a linklist) when its class came from a file, is neither a
// factory external nor excluded from collectives, and no object of its class
// is listed yet. 0.
KIV_API long jpatcher_unique3rdpartyexternslist(t_object *list, t_object *object);
KIV_API void jpatcher_snapshot_appendtodictionary(t_object *patcher, struct _dictionary *d);
KIV_API void jpatcher_boxstyles_appendtodictionary(t_object *patcher, struct _dictionary *d);
KIV_API void jpatcher_toolbarmods_appendtodictionary(t_object *patcher, struct _dictionary *d);

// The per-object steps of the box and cord writers.
KIV_API void jpatcher_appendobjtoatomarray(t_object *object, t_jpatcher_collectstate *state);
KIV_API void jpatcher_maybeappendboxtoatomarray(t_object *box, t_jpatcher_collectstate *state);
KIV_API void jpatcher_maybeappendlinetoatomarray(t_object *cord, t_jpatcher_collectstate *state);

// Gives the patcher class its "appendtodictionary" message; later calls do
// nothing.
KIV_API void jpatcher_write_init(void);

KIV_EXTERN_C_END
