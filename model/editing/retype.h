// Retyping an object box when the user ends editing its text, the
// name-substitution table of the global receiver's "definesubstitution",
// and the services of the editing aids (typed-text history, caption
// bubbles). Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// What retyping calls of later subsystems. Installed once.
struct t_editaids_services {
    // userhistory_add: a typed text to the front of a class's history.
    void (*userhistory_add)(t_symbol *classname, const char *text, t_symbol *kind, t_object *extra);
    // userhistory_search: the number of records of a class matching a text,
    // up to count, written into records.
    long (*userhistory_search)(t_symbol *classname, const char *text, long count, t_object **records);
    // The file database's notice that a name was typed.
    void (*filedb_typed)(t_symbol *name);
};
void editaids_services_set(const struct t_editaids_services *s);
// Without them: no history is kept or found, no caption is shown, the
// file database is not told.

// Retypes the object box from its text field ("enter").
KIV_API void jnewobj_enter_retype(t_object *box);
// Retypes the object box to the given text: in place when its class allows
// it, else by replacing it with a new object box made from the text, which
// takes over the old box's cords, id and appearance.
KIV_API void jnewobj_retype(t_object *box, const char *text);
// Stores a replacement text for a class name; an empty one stores nothing.
KIV_API void substitute_set(t_symbol *name, long count, t_atom *atoms);
// The replacement text of a name, or null.
KIV_API const char *substitute_get(t_symbol *name);

// Registers "definesubstitution" with the global receiver. Later calls do nothing.
KIV_API void jnewobj_retype_init(void);

KIV_EXTERN_C_END
