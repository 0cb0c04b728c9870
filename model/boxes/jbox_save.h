// What a box writes of itself into its entry of a patcher document: its
// fixed keys, then the attributes worth keeping (those flagged for saving
// that differ from their defaults, instance, frozen and placeholder
// attributes, the parameter value and saved attribute attributes).
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// The box's "appendtodictionary" message: its whole entry, in the document's
// key order. Nothing for a null box or dictionary.
KIV_API void jbox_appendtodictionary(t_object *box, struct _dictionary *d);
// The attribute part of the entry.
KIV_API void jbox_appendattributes(t_object *box, struct _dictionary *d);
// 1 when the attribute need not be written: its value is what a new box
// would have anyway (an inherited style value, the object default, or the
// attribute's "default"). 0 when it must be written, also for an object that
// has no such attribute.
KIV_API long jbox_isdefaultattribute(t_object *x, t_symbol *name);
// "valueof" when the box saves it, then the saved attribute attributes.
KIV_API void jbox_appendparameters(t_object *box, struct _dictionary *d);
KIV_API void jbox_appendattrattributes(t_object *box, struct _dictionary *d);
// Drops from a "saved_attribute_attributes" set what holds its default.
KIV_API void jbox_removedefaultattributes(t_object *box, struct _dictionary *d);
// The object's attributes whose attribute attribute flagname is non-zero,
// sorted by name, as a dictionary appended under key (nothing when none is
// flagged). frozen: a frozen attribute gives its frozen value.
KIV_API void jbox_appendobjectattributes(t_object *x, struct _dictionary *d, t_symbol *flagname, long frozen,
                                         t_symbol *key);
// Around the writing of many boxes in a row, during which nothing changes
// the flags of their attributes (saving, freezing): each attribute object's
// flags are then read once for all the boxes that share it. Nests.
KIV_API void jbox_writebatch_begin(void);
KIV_API void jbox_writebatch_end(void);
// The contained-view attributes, for boxes that can show a contained view.
KIV_API void jbox_append_boxview_attributes(t_object *box, struct _dictionary *d);

KIV_EXTERN_C_END
