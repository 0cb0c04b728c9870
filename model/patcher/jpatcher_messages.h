// The patcher class's message table and the messages of a patcher as a
// container of nested patchers; the inlet, outlet and bpatcher box classes.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Adds "noedit" and "allowedit" (among the attributes), then the whole
// message table in its order (while "undocumented" is sticky).
KIV_API void jpatcher_messages_addedit(t_kivclass *c);
KIV_API void jpatcher_messages_addmethods(t_kivclass *c);
// The table as registered: its size and the name at an index (null past it).
KIV_API long jpatcher_messages_count(void);
KIV_API const char *jpatcher_messages_name(long index);

// noedit in the patcher and every patcher below it; allowedit "gently"
// clears it there (any other word changes nothing).
KIV_API void jpatcher_noedit(t_object *patcher);
KIV_API void jpatcher_allowedit(t_object *patcher, t_symbol *how);
// A box that holds the patcher announces itself: the patcher records it,
// its inlet and outlet boxes give the box its inlets and outlets, and it
// takes over the enclosing patcher's no-edit and abstraction marks.
KIV_API void jpatcher_imbed(t_object *patcher, t_object *box);
// Marks the nearest abstraction above (or the top patcher) and its
// file-less subpatchers as edited in place.
KIV_API void jpatcher_allowmod(t_object *patcher);

// Box classes "inlet", "outlet" and "bpatcher" (namespace box).
KIV_API void jinlet_initclass(void);
KIV_API void joutlet_initclass(void);
KIV_API void jbpatcher_initclass(void);
// The 1-based index of an inlet (outlet) box among its patcher box's
// inlets (outlets); 0 when the patcher sits in no box.
KIV_API long jinlet_getindex(t_object *inletbox);
KIV_API long joutlet_getindex(t_object *outletbox);
// The old text format's comment message: the next inlet or outlet box made
// from that format takes the atoms as its comment.
KIV_API void jinlet_comlet(t_symbol *s, long argc, t_atom *argv);

KIV_EXTERN_C_END
