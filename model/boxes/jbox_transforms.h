// Transforms: methods of a box class, named "transform_...", that turn one
// of its boxes into the box dictionary of a replacement. A class registers
// each with a label for menus, the name of a method that says whether it
// applies, and, for the simplest kind, a fixed dictionary text that the
// default transform parses.
#pragma once

#include "kiv.h"

#include <vector>

KIV_EXTERN_C_BEGIN

// Adds fn under the name (the parsing transform when fn is null), with its
// label, enabler name and fixed text (each may be null). 0; -1 for a null
// class or name.
KIV_API t_kiv_err class_addtransform(t_kivclass *c, method fn, const char *name, const char *enablemsg,
                                     const char *label, const char *text);
// The transform's "transform", "transformlabel" or "transformenabler"
// property, or null.
KIV_API t_symbol *class_transform_getproperty(t_kivclass *c, t_symbol *name, t_symbol *property);
// The default transform: *out is the dictionary of the class's fixed text
// for the name, or null without one.
KIV_API void object_transform_parse(t_object *x, t_symbol *name, t_dictionary **out);
// 2 for a text beginning "vzt.gl.", 1 for "vzt.", else 0.
KIV_API long get_object_name_class(const char *text);
// Attributes never written as arguments of an object of that name class.
KIV_API long object_attr_isblacklisted(t_object *x, t_symbol *attr, long nameclass);
// Rotation is written once, as "rotatexyz": "rotate" and "quat" leave d,
// and the object's current "rotatexyz" joins when d lacks it.
KIV_API void ob3d_consolodate_rotation_attributes(t_object *x, t_dictionary *d);

// The object box's standard transform, "Changed Attributes to Arguments":
// every attribute the user changed folds into the box's typed text as an
// @-argument. Registered by the object box class set-up.
KIV_API void jnewobj_addstandardtransforms(t_kivclass *c);
// The replacement box dictionary ("kivclass" "newobj", "text"), or null
// for a box without an object or without text.
KIV_API void object_transform_changedattrs(t_object *box, t_symbol *name, t_dictionary **out);

KIV_EXTERN_C_END

// The class's transform names, in the order it registered them.
std::vector<t_symbol *> class_transform_names(t_kivclass *c);

// What counts as changed and as frozen: the inspector's tools, which the
// view layer installs; until then an attribute is changed when its own flag
// says it was set since last cleaned, and none is frozen.
void jbox_transforms_attrstate_set(long (*dirty)(t_object *, t_symbol *),
                                   long (*frozen)(t_object *, t_symbol *));
