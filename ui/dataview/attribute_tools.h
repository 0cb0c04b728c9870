// Attribute functions shared by the inspector, the editing controller,
// object transforms and the probe viewers (see attribute_tools.cpp).
#pragma once

#include "kiv.h"
#include "ui/dataview/objectlist.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// The frozen and the current value have the same atoms.
long frozen_comparevalue(t_object *obj, t_symbol *name);
long object_attr_frozen(t_object *obj, t_symbol *name);
long object_attr_jboxattr(t_object *obj, t_symbol *name);
long object_attr_hasdefault(t_object *obj, t_symbol *name);
long object_attr_appearancedefault(t_object *obj, t_symbol *name);
// The attribute's label, else its name.
t_symbol *object_attr_getlabel(t_object *obj, t_symbol *name);
long object_attr_isparam(t_object *obj, t_symbol *name);
long object_attr_params_purgeable(t_object *obj, t_symbol *name);
// 2 a single float, 1 a single integer, 0 anything else.
long object_attr_numeric(t_object *obj, t_symbol *name);
// The value editor's name, from the attribute's style and type.
t_symbol *object_attr_geteditortype(t_object *obj, t_symbol *name);
// The value as text (the frozen one with frozen set); the text is not the
// caller's to free and lasts until the next call.
long object_attr_gettext(t_object *obj, t_symbol *name, long *size, char **text);
long object_attr_gettext_frozen(t_object *obj, t_symbol *name, long frozen, long *size, char **text);
// Touched since it was cleaned and not what "transform-defaults.json" says.
KIV_API long object_attr_getdirty(t_object *obj, t_symbol *name);
long atom_isdirty(t_atom *value, t_atom *dflt);
// Sets the attribute from the entry of its name, else from the first entry
// whose value fits its style and types; -1 when nothing fits.
long dictionary_applyattributes(struct _dictionary *d, t_object *obj, t_symbol *name);

long objectlist_attr_anyfrozen(t_objectlist *x, t_symbol *name);
long objectlist_attr_anyfrozen_deviating(t_objectlist *x, t_symbol *name);
long objectlist_attr_hasnameddefault_deviating(t_objectlist *x, t_symbol *name);
long objectlist_attr_allbasic(t_objectlist *x, t_symbol *name);
long objectlist_attr_alljboxattr(t_objectlist *x, t_symbol *name);
long objectlist_attr_allsaveable(t_objectlist *x, t_symbol *name);
void objectlist_attr_setunits(t_objectlist *x, t_symbol *units, t_symbol *detail);
// The paste command: one undoable transaction over the list's patcher.
void objectlist_apply(t_objectlist *x, t_symbol *name, struct _dictionary *d);

KIV_EXTERN_C_END
