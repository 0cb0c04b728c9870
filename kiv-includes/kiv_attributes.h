/* Attributes: named, typed properties of objects. Every attribute is itself
   an object (classes "attribute", "attribute_threadspecific", "attr_offset",
   "attr_offset_array") with a getter and a setter and optional get and set
   filters ("attr_filter_clip", "attr_filter_proc"). Objects reach them by
   name: their own attributes first, then their class's, then a class hook. */
#ifndef KIV_ATTRIBUTES_H
#define KIV_ATTRIBUTES_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _binbuf;
struct _dictionary;

/* Attribute flags. */
enum {
    attrflag_noget = 0x1,
    attrflag_noset = 0x2,
    attrflag_nouserget = 0x100,         /* messages from patch cords cannot read it */
    attrflag_nouserset = 0x200,         /* messages and attribute arguments cannot set it */
    attrflag_getdefer = 0x10000,        /* getter method type 65 */
    attrflag_getusurp = 0x20000,        /* 66 */
    attrflag_getdeferlow = 0x40000,     /* 67 */
    attrflag_getusurplow = 0x80000,     /* 68 */
    attrflag_setdefer = 0x1000000,      /* setter method type 65 */
    attrflag_setusurp = 0x2000000,      /* 66 */
    attrflag_setdeferlow = 0x4000000,   /* 67 */
    attrflag_setusurplow = 0x8000000,   /* 68 */
    attrflag_nodictionary = 0x10000000, /* never applied from dictionaries */
    attrflag_dirty = 0x20000000         /* set through its owner since the last dictionary */
};

/* Getter: reads the value as atoms under the result-array convention (a
   caller array of *count atoms is filled, else a new one is allocated that the
   caller frees with sysmem_freeptr). Setter: writes the value from atoms. */
typedef long (*t_attr_getter)(void *owner, void *attr, long *count, t_atom **atoms);
typedef long (*t_attr_setter)(void *owner, void *attr, long count, t_atom *atoms);

/* Fields every attribute object has, after its object header. */
typedef struct _attr {
    t_object ob;
    t_symbol *name; /* never null */
    t_symbol *type; /* "char", "long", "int32", "atom_long", "float32",
                       "float64", "symbol", "object", "pointer", "atom",
                       "filepath" */
    uint64_t flags;
    method get; /* t_attr_getter */
    method set; /* t_attr_setter */
    t_object *getfilter;
    t_object *setfilter;
} t_attr;

/* ---------------------------------------------------------------- attribute objects */

/* Constructors. `name` is interned; a null getter or setter selects the
   class's default. "attribute" and "attribute_threadspecific" turn a null or
   empty type into "atom"; the offset classes keep the type as given. */
KIV_API t_object *attribute_new(const char *name, t_symbol *type, long flags, method get, method set);
KIV_API t_object *attribute_threadspecific_new(const char *name, t_symbol *type, long flags, method get,
                                               method set);
KIV_API t_object *attr_offset_new(const char *name, t_symbol *type, long flags, method get, method set,
                                  long offset);
/* `size` is the most elements the array holds; `offsetcount`, when nonzero,
   is where the owner keeps the current count (a 64-bit integer). */
KIV_API t_object *attr_offset_array_new(const char *name, t_symbol *type, long size, long flags, method get,
                                        method set, long offsetcount, long offset);
/* Fills the common fields of an attribute object; filters are cleared. */
KIV_API void attr_object_setup(t_object *attr, const char *name, t_symbol *type, long flags, method get,
                               method set);

/* Filter objects; usually made by name in nobox. A filter answers "filter"
   (selector, count, atoms, owner, attribute) and changes the atoms in place. */
KIV_API t_object *attr_filter_clip_new(void);
KIV_API t_object *attr_filter_proc_new(method proc);

/* Filter installers: 0, or -1 for a null attribute or when the filter cannot
   be made. The clip filter takes the attribute's type. */
KIV_API long attr_addfilterset_clip(t_object *attr, double min, double max, long usemin, long usemax);
KIV_API long attr_addfilterset_clip_scale(t_object *attr, double scale, double min, double max, long usemin,
                                          long usemax);
KIV_API long attr_addfilterget_clip(t_object *attr, double min, double max, long usemin, long usemax);
KIV_API long attr_addfilterget_clip_scale(t_object *attr, double scale, double min, double max, long usemin,
                                          long usemax);
KIV_API long attr_addfilter_clip(t_object *attr, double min, double max, long usemin, long usemax);
/* A scaling set filter plus a get filter of 1/scale, so that reading gives
   back what was set. */
KIV_API long attr_addfilter_clip_scale(t_object *attr, double scale, double min, double max, long usemin,
                                       long usemax);
KIV_API long attr_addfilterset_proc(t_object *attr, method proc);

/* Whether an attribute may be read or set at all, and by users (messages
   from patch cords and attribute arguments): the inverse of its flags
   attrflag_noget, attrflag_noset, attrflag_nouserget, attrflag_nouserset.
   0 for a null attribute. */
KIV_API long attr_canget(t_object *attr);
KIV_API long attr_canset(t_object *attr);
KIV_API long attr_usercanget(t_object *attr);
KIV_API long attr_usercanset(t_object *attr);
/* Runs setter (an attribute setter) on the atoms after the attribute's set
   filters changed a copy of them (at most 256 atoms); without filters the
   atoms go to the setter as they are. The setter's answer, -2 without one. */
KIV_API long attr_filterset_wrap_method(void *owner, t_object *attr, long count, t_atom *atoms, method setter);
/* Frees the filters of an attribute object (its own part of the attribute). */
KIV_API void attr_object_delete(t_object *attr);
/* Gives copy the attribute part of source: name, type, flags, accessors and
   copies of its filters. */
KIV_API void attr_object_clone(t_object *source, t_object *copy);
KIV_API long attr_addfilterget_proc(t_object *attr, method proc);

/* Sets up the six attribute and filter classes; the object system's start-up
   calls it once. */
KIV_API void attr_init(void);

/* ---------------------------------------------------------------- access through the owner */

/* The attribute object that `name` reaches on obj, or null. */
KIV_API t_object *object_attr_get(t_object *obj, t_symbol *name);
/* The object handed to the attribute's getter and setter. */
KIV_API t_object *object_attr_gettarget(t_object *obj, t_symbol *name);
/* A new array (freed by the caller) of the class's attribute names followed
   by the object's own that the class lacks. 0. */
KIV_API long object_attr_getnames(t_object *obj, long *count, t_symbol ***names);
/* The accessor that the message `sel` reaches ("get" + name reads, any other
   selector sets), or 0; *attr is the attribute, *isget 1 for a reader. */
KIV_API method object_attr_method(t_object *obj, t_symbol *sel, t_object **attr, long *isget);
KIV_API long object_attr_usercanset(t_object *obj, t_symbol *name);
KIV_API long object_attr_usercanget(t_object *obj, t_symbol *name);

/* Values as atoms: the getter's or setter's result, -1 when there is no such
   attribute. A set marks the attribute dirty and notifies "attr_modified". */
KIV_API long object_attr_getvalueof(t_object *obj, t_symbol *name, long *count, t_atom **atoms);
KIV_API long object_attr_setvalueof(t_object *obj, t_symbol *name, long count, t_atom *atoms);
KIV_API long object_attr_setparse(t_object *obj, t_symbol *name, const char *text);
KIV_API long object_attr_setbinbuf(t_object *obj, t_symbol *name, struct _binbuf *b);
KIV_API long object_attr_setattrval(t_object *obj, t_symbol *name, t_symbol *attrname, t_object *other);
KIV_API long object_attr_setobjval(t_object *obj, t_symbol *name, t_object *other);
KIV_API long object_attr_setformat(t_object *obj, t_symbol *name, const char *fmt, ...);
/* Marks the attribute dirty and notifies "attr_modified"; -1 without it. */
KIV_API long object_attr_touch(t_object *obj, t_symbol *name);
/* Touches each attribute named in the text; always -1. */
KIV_API long object_attr_touch_parse(t_object *obj, const char *text);
/* The handler of "get" + name messages from patch cords: sends the value out
   through the object's "dumpout" method. */
KIV_API void object_attr_getdump(t_object *obj, t_symbol *sel, long ac, t_atom *av);
/* Setter for attributes that stand for a typed method (their attribute
   "typedfun" holds the method object). 0, or -2 for a null attribute. */
KIV_API long attr_typedfun_set(void *owner, t_object *attr, long count, t_atom *atoms);

/* Values as C types: 0, 0.0 or null on any failure. */
KIV_API long object_attr_getlong(t_object *obj, t_symbol *name);
KIV_API double object_attr_getfloat(t_object *obj, t_symbol *name);
KIV_API t_symbol *object_attr_getsym(t_object *obj, t_symbol *name);
KIV_API long object_attr_getchar(t_object *obj, t_symbol *name);
KIV_API t_object *object_attr_getobj(t_object *obj, t_symbol *name);
/* Setters: -1 for a null object or name, else object_attr_setvalueof's result. */
KIV_API long object_attr_setlong(t_object *obj, t_symbol *name, long value);
KIV_API long object_attr_setfloat(t_object *obj, t_symbol *name, double value);
KIV_API long object_attr_setsym(t_object *obj, t_symbol *name, t_symbol *value);
KIV_API long object_attr_setobj(t_object *obj, t_symbol *name, t_object *value);
KIV_API long object_attr_setchar(t_object *obj, t_symbol *name, char value);

/* Array readers store min(limit, count) values and return the attribute's
   count (which may exceed limit); 0 when it cannot be read. */
KIV_API long object_attr_getlong_array(t_object *obj, t_symbol *name, long limit, long *values);
KIV_API long object_attr_getchar_array(t_object *obj, t_symbol *name, long limit, unsigned char *values);
KIV_API long object_attr_getfloat_array(t_object *obj, t_symbol *name, long limit, float *values);
KIV_API long object_attr_getdouble_array(t_object *obj, t_symbol *name, long limit, double *values);
KIV_API long object_attr_getsym_array(t_object *obj, t_symbol *name, long limit, t_symbol **values);
/* Array writers: at most 256 values; -1 for a null object, name or values. */
KIV_API long object_attr_setlong_array(t_object *obj, t_symbol *name, long count, const long *values);
KIV_API long object_attr_setchar_array(t_object *obj, t_symbol *name, long count,
                                       const unsigned char *values);
KIV_API long object_attr_setfloat_array(t_object *obj, t_symbol *name, long count, const float *values);
KIV_API long object_attr_setdouble_array(t_object *obj, t_symbol *name, long count, const double *values);
KIV_API long object_attr_setsym_array(t_object *obj, t_symbol *name, long count, t_symbol *const *values);

/* ---------------------------------------------------------------- attribute arguments and dictionaries */

/* Index of the first "@name" argument, or ac when there is none. */
KIV_API long attr_args_offset(short ac, t_atom *av);
/* Applies the "@name values..." arguments of a new object. */
KIV_API void attr_args_process(t_object *obj, short ac, t_atom *av);
/* Stores the "@name values..." arguments in a dictionary. */
KIV_API void attr_args_dictionary(struct _dictionary *d, short ac, t_atom *av);
/* Applies a dictionary's entries as attribute values, then "parameter_enable",
   then clears every dirty flag. */
KIV_API void attr_dictionary_process(t_object *obj, struct _dictionary *d);
/* Reports "invalid attribute %s" for every entry that names no usable attribute. */
KIV_API void attr_dictionary_check(t_object *obj, struct _dictionary *d);
KIV_API void object_attr_parameter_process(t_object *obj, struct _dictionary *d);
KIV_API long object_attr_cleanall(t_object *obj);

/* Own attributes of one object: 0, -1 (no own table), -2 (null argument).
   Deleting notifies "attr_deleted" and frees the attribute; chucking keeps it. */
KIV_API long object_deleteattr(t_object *obj, t_symbol *name);
KIV_API long object_chuckattr(t_object *obj, t_symbol *name);

KIV_EXTERN_C_END

#endif
