// The parameter hub's functions that the rest of the parameter system calls
// directly (its messages are reached by name with object_method).
#pragma once

#include "params/param_object.h"

KIV_EXTERN_C_BEGIN

// After a parameter's linear value changed: tells the hub's clients
// "parameter_valuemodified" with the long name and, once per main-thread
// pass, "param_valuechanged" with whether any visible parameter changed.
KIV_API void param_hub_update_values_for_param(t_object *hub, struct _param_object *p);
// Tells a pending "param_valuechanged" of visible parameters now, so that
// a snapshot restore hears its own changes while it still runs.
KIV_API void param_hub_flush_valuechanged(t_object *hub);
// The index of the indexed parameter of that long name, else -1.
KIV_API t_atom_long param_hub_get_param_index(t_object *hub, t_symbol *name);
// Every parameter of the current list in list order, in a new block the
// caller frees (sysmem_freeptr). 0; -1 before the first gather; -4.
KIV_API long param_hub_getparamarray(t_object *hub, long *count, struct _param_object ***out);

// Sets the automation value of the indexed parameter (clipped and stepped),
// with a ramp of duration ms from time; host is 1 when the host sent it.
// Inside an open restore it only collects the value.
KIV_API void param_hub_set_automation_value_imp(t_object *hub, t_atom_long index, long host, double value,
                                                double time, double duration, double extra);
// Writes the parameter's change to the host's automation output: 0, or -1
// (no index, no plug interface, a full output).
KIV_API long param_hub_create_param_automation(t_object *hub, struct _param_object *p);
// Whether an own change of the parameter must wait for the restore that is
// open or being applied.
KIV_API long param_hub_restore_holds(t_object *hub, struct _param_object *p);

// Runs fn while no tick of the hub's host is under way: what fn changes a
// tick on the host's thread sees before or after, never during.
KIV_API void param_hub_with_ticks_held(t_object *hub, void (*fn)(void *), void *data);
// A file parameter's path changed: the device hears "fileref_changed".
KIV_API void param_object_fileref_changed(struct _param_object *p);

KIV_EXTERN_C_END
