// A patcher's answers to the inspector, the menu of its box, the box
// transforms and the tab bar.
#pragma once

#include "kiv.h"

struct _atomarray;

KIV_EXTERN_C_BEGIN

// Item 0 asks: *labels gets the texts offered (null for none) and the answer
// is 1 for an unedited abstraction's "Open Original", 2 for a patcher shown
// in its box ("New Patcher With Contents of", "New View of"), else 0. Any
// other item is the one chosen (1-based).
KIV_API long jpatcher_contextmenu(t_object *patcher, long item, struct _atomarray **labels);
// The replacement box of the box holding the patcher: a bpatcher naming the
// abstraction or embedding the patcher; an object box embedding the
// abstraction's patcher. *out is null when the patcher has none.
KIV_API void jpatcher_transform_tobpatcher(t_object *patcher, t_symbol *name, struct _dictionary **out);
KIV_API void jpatcher_transform_tosubpatcher(t_object *patcher, t_symbol *name, struct _dictionary **out);
// *out: 1 when the patcher is an abstraction (it has a path).
KIV_API void *jpatcher_transfprm_subpatcher_enable(t_object *patcher, long *out);
KIV_API t_object *jpatcher_gettabpatcherbyname(t_object *patcher, t_symbol *name);
KIV_API t_object *jpatcher_gettabpatcherbyindex(t_object *patcher, long index);

KIV_EXTERN_C_END

void jpatcher_inspector_addmethods(t_kivclass *c);
