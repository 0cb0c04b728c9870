// The parameter interface of box classes: what a class declares once about
// how its instances behave as parameters.
#pragma once

#include "kiv.h"

// The range declaration of a class: flags bits 0-3 the style (1 toggle 0 1,
// 2 toggle off on, 3 enumeration, 4 Int 0..127, 5 Int 0..255, 6 Int), bit 4
// (0x10) the override; override kind 1 (minimum and maximum attributes:
// first, second, the read-only flag in third), 2 (a size attribute: first,
// the read-only flag in second) or 3 (getter and setter functions in first
// and second, a watched attribute's name in third).
typedef struct _parameter_mappable {
    t_atom_long flags;
    t_atom_long override_kind;
    void *first, *second, *third;
    method hasminmax_getter, hasminmax_setter;
    method enum_getter, enum_setter;
} t_parameter_mappable;

KIV_EXTERN_C_BEGIN

// Adds "parameter_enable", "parameter_mappable" and the proxy attributes
// under the category "Parameter". 0.
long class_parameter_init(t_kivclass *c);

// Parameter attributes fixed for all instances, by info code, in the class's
// parameter prototype. -1 for an unknown code or without a prototype.
KIV_API long class_parameter_setinfo(t_kivclass *c, long code, long count, t_atom *atoms);
KIV_API long class_parameter_getinfo(t_kivclass *c, long code, long *count, t_atom **atoms);

// Ties the parameter's type and range to the class: the range attributes
// "##parameter_hasminmax##" and "##parameter_minmax##".
KIV_API void class_parameter_mappable(t_kivclass *c, t_parameter_mappable *record);

// Installs a message whose calls pass through the parameter system in
// parameter mode: flags 0x8000 the method itself, bit 2 an override method
// (first of the optional methods), bit 0 a pre and bit 1 a post method,
// then up to 7 type codes ended by 0. -2 without class.
KIV_API long class_parameter_addmethod(t_kivclass *c, method m, const char *name, long flags, ...);
// The real, pre and post methods of a message installed that way (or of
// "anything"); 0, or -1 when none was installed.
KIV_API long parameter_get_methods(t_object *x, t_symbol *name, long prepost, method *real, method *pre,
                                   method *post);
KIV_API method class_parameter_get_override_method_for_name(t_symbol *name);
KIV_API void parameter_default_bang(t_object *x);
KIV_API void parameter_default_int(t_object *x, t_atom_long v);
KIV_API double parameter_default_float(t_object *x, double v);
KIV_API void parameter_default_anything(t_object *x, t_symbol *s, long ac, t_atom *av);

KIV_API long object_parameter_hasminmax_true(t_object *x);
KIV_API long object_parameter_hasminmax_false(t_object *x);
KIV_API long object_parameter_enum_toggle_zeroone(t_object *x, long *count, t_atom **atoms);
KIV_API long object_parameter_enum_toggle_offon(t_object *x, long *count, t_atom **atoms);

// The class's range of an object as a parameter range of the type (Enum:
// the enumeration); -1 when the class gives fewer than two values.
KIV_API long object_parameter_range_from_minmax(t_object *x, long type, long *count, t_atom **atoms);
// A parameter range written to the class's range attribute when it can be;
// 1 when the class took it.
long object_parameter_minmax_take_range(t_object *x, long type, long count, t_atom *atoms);

KIV_EXTERN_C_END
