// Layouts of the attribute and filter classes, and the helpers the attribute
// access code shares with them.
#pragma once

#include "kiv_attributes.h"
#include "kiv_threads.h"

struct _atomarray;

KIV_EXTERN_C_BEGIN

// "attribute": the value lives in the attribute itself.
typedef struct _attr_simple {
    t_attr a;
    void *value; // size elements of the type's width
    long size;
    t_systhread_mutex mutex;
} t_attr_simple;

// "attribute_threadspecific": one long per thread.
typedef struct _attr_threadspecific {
    t_attr a;
    struct _atomarray *array;
    t_systhread_key key;
} t_attr_threadspecific;

// "attr_offset": the value lives in the owner at a byte offset.
typedef struct _attr_offset {
    t_attr a;
    long offset;
} t_attr_offset;

// "attr_offset_array": up to size elements in the owner, optionally with the
// current count kept in the owner too.
typedef struct _attr_offset_array {
    t_attr a;
    long offset;
    long size;
    long offsetcount;
} t_attr_offset_array;

typedef struct _attr_filter_clip {
    t_object ob;
    t_symbol *type;
    double scale;
    double min;
    double max;
    char usescale;
    char usemin;
    char usemax;
} t_attr_filter_clip;

typedef struct _attr_filter_proc {
    t_object ob;
    method proc;
} t_attr_filter_proc;

KIV_EXTERN_C_END

// Function pointers travel through the untyped `method` type; going through
// void (*)() keeps the compiler from warning about each such cast.
template <class F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
template <class F> inline F method_as(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// Byte width of one element of the type; 0 (with a posted line) for a type
// outside the table.
long attr_type_width(t_symbol *type);
// Gives a class of attribute objects the messages every attribute answers
// (getname, get, set, getflags ...), for attribute classes made elsewhere.
void attr_setup_class(t_kivclass *c);
// The function an attribute answers to "getmethod" for get (isget != 0) or set.
method attr_accessor(t_attr *attr, long isget);
// The one atom the plain getter of an offset attribute gives for owner, read
// into *out without calling it or allocating; false for any other attribute,
// getter or filter, whose value only its getter can tell.
bool attr_offset_peek(void *owner, t_attr *attr, t_atom *out);
// A reader of one object's attributes, each the single atom
// object_attr_getvalueof would give, read straight from where it lives when
// the attribute is an offset one with the plain getter, or when its getter is
// the one the holder's class names for passing the same name on to another
// object ("attr_forward", answering that object and that getter). Made once
// for the object and asked for each name; peek is false when only the
// getter can tell the value.
struct t_attr_peeker {
    t_object *obj = nullptr;
    t_object *forward = nullptr;
    method forwarder = nullptr;
    bool direct = false; // obj is not a box and its class picks no other target
    explicit t_attr_peeker(t_object *o);
    bool peek(t_symbol *name, t_atom *out) const;
};
// Flag changes can come from several threads at once; keep each bit.
void attr_flags_set(t_attr *attr, uint64_t bits);
void attr_flags_clear(t_attr *attr, uint64_t bits);
