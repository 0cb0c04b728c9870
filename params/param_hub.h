// The parameter hub's functions that the rest of the parameter system calls
// directly (its messages are reached by name with object_method).
#pragma once

#include "params/param_object.h"

KIV_EXTERN_C_BEGIN

// After a parameter's linear value changed: tells the hub's clients
// "parameter_valuemodified" with the long name and, once per main-thread
// pass, "param_valuechanged" with whether any visible parameter changed.
KIV_API void param_hub_update_values_for_param(t_object *hub, struct _param_object *p);
// The index of the indexed parameter of that long name, else -1.
KIV_API t_atom_long param_hub_get_param_index(t_object *hub, t_symbol *name);
// Every parameter of the current list in list order, in a new block the
// caller frees (sysmem_freeptr). 0; -1 before the first gather; -4.
KIV_API long param_hub_getparamarray(t_object *hub, long *count, struct _param_object ***out);

KIV_EXTERN_C_END
