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
// The attributes of one object as object_attr_getvalueof reaches them,
// found once and then read without the look-ups of each call. Made for the
// object, then asked for each name: place finds the object and attribute
// whose getter gives the value, following the holder class's forwarding
// getter (its "attr_forward" answers the object that getter reads the same
// name from, and the getter) for an object that is no box and whose class
// picks no other target; false when only object_attr_getvalueof can tell.
struct t_attr_peeker {
    struct t_place {
        t_object *owner = nullptr;
        t_attr *attr = nullptr;
    };
    t_object *obj = nullptr;
    t_object *forward = nullptr;
    method forwarder = nullptr;
    bool direct = false;
    explicit t_attr_peeker(t_object *o);
    bool place(t_symbol *name, t_place *at) const;
    // The value as object_attr_getvalueof gives it.
    static long get(const t_place &at, long *count, t_atom **atoms);
    // The one atom of an offset attribute with the plain getter, read without
    // calling it; false for any other.
    static bool peek(const t_place &at, t_atom *out) { return attr_offset_peek(at.owner, at.attr, out); }
};
// Flag changes can come from several threads at once; keep each bit.
void attr_flags_set(t_attr *attr, uint64_t bits);
void attr_flags_clear(t_attr *attr, uint64_t bits);
