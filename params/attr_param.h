// The valueof attribute of a parameter box and the "_parameter_…" proxy
// attributes of value-capable box classes.
#pragma once

#include "kiv.h"

// An attribute object followed by the object whose valueof it is.
typedef struct _attr_param {
    t_attr a;
    t_object *owner;
} t_attr_param;

// While one lives on the thread, the box paths of parameter boxes work out
// the holders' part of each patcher's paths once: for the many boxes of one
// patcher a save of its parameters names. Nothing may move a patcher into or
// out of a holder, nor rename a holder, while one lives.
struct t_boxpath_scope {
    t_boxpath_scope();
    ~t_boxpath_scope();
    t_boxpath_scope(const t_boxpath_scope &) = delete;
    t_boxpath_scope &operator=(const t_boxpath_scope &) = delete;
};

// Registers the class "attr_param" in nobox; the parameter start-up calls it.
void attr_param_init();
// A new valueof-style attribute of owner with the given accessors; null
// before attr_param_init.
t_attr_param *attr_param_new(t_object *owner, t_symbol *name, t_symbol *type, long flags, method get,
                             method set);

// Gives a box class its proxies and its annotation attributes; -1 when the
// class "attr_param" is not registered.
long class_parameter_dummy_attr_init(t_kivclass *c);
// One proxy for the attribute name of the class ap; -1 when ap has none.
long class_parameter_add_dummy_attr(t_kivclass *c, t_kivclass *ap, t_symbol *name);
// Shows or hides the proxies of one box.
void object_parameter_enable_dummy_attrs(t_object *x);
void object_parameter_disable_dummy_attrs(t_object *x);
// The proxies' accessors: -1 for an object without valueof or a name outside
// the "_parameter_" family.
long object_parameter_dummy_attr_get(t_object *x, void *attr, long *ac, t_atom **av);
long object_parameter_dummy_attr_set(t_object *x, void *attr, long ac, t_atom *av);
long object_annotation_name_get(t_object *x, void *attr, long *ac, t_atom **av);
long object_annotation_name_set(t_object *x, void *attr, long ac, t_atom *av);
