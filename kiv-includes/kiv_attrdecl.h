/* Attribute declarations, typed method calls and commands.

   - Attribute attributes: descriptive data of an attribute ("label",
     "style", "category", "save", "default", "invisible", "disabled",
     "frozen" ...) kept as attributes of the attribute object, declared by
     classes at set-up from atoms, message text or a format string.
     Changing them for one object first gives that object its own copy of a
     class attribute (object_attr_enforcelocal).
   - Typed method calls: fronts that build the atoms of a typed call from a C
     value, a C array, message text, a message buffer, an attribute's or an
     object's value or a format string, make the call and free what they
     made; the same for typed method functions called directly, and for
     object creation by class name.
   - Commands, disabled, invisible and frozen attributes, enabled
     enumeration entries and argument replacement, as user-interface code
     asks them of objects (main thread). */
#ifndef KIV_ATTRDECL_H
#define KIV_ATTRDECL_H

#include "kiv_types.h"

#include <stdarg.h>

KIV_EXTERN_C_BEGIN

struct _binbuf;

/* ---------------------------------------------------------------- attribute attributes */

/* An "attribute" object with the default getter and setter holding the
   atoms (type "symbol" with no atoms holds one empty symbol). Null when it
   cannot be made. */
KIV_API t_object *attribute_new_atoms(const char *name, t_symbol *type, long flags, long count,
                                      t_atom *atoms);
KIV_API t_object *attribute_new_parse(const char *name, t_symbol *type, long flags, const char *text);
KIV_API t_object *attribute_new_binbuf(const char *name, t_symbol *type, long flags, struct _binbuf *b);
KIV_API t_object *attribute_new_attrval(const char *name, t_symbol *type, long flags, t_symbol *attrname,
                                        t_object *obj);
KIV_API t_object *attribute_new_objval(const char *name, t_symbol *type, long flags, t_object *obj);
KIV_API t_object *attribute_new_format(const char *name, t_symbol *type, long flags, const char *fmt, ...);
KIV_API t_object *attribute_new_format_valist(const char *name, t_symbol *type, long flags, const char *fmt,
                                              va_list args);

/* An attribute holding the value, added to the class (class_addattr's
   result) or to one object (object_addattr's result); -1 when the attribute
   cannot be made. */
KIV_API t_kiv_err class_addattr_atoms(t_kivclass *c, const char *name, t_symbol *type, long flags, long count,
                                      t_atom *atoms);
KIV_API t_kiv_err class_addattr_parse(t_kivclass *c, const char *name, t_symbol *type, long flags,
                                      const char *text);
KIV_API t_kiv_err class_addattr_format(t_kivclass *c, const char *name, t_symbol *type, long flags,
                                       const char *fmt, ...);
KIV_API t_kiv_err object_addattr_atoms(t_object *obj, const char *name, t_symbol *type, long flags,
                                       long count, t_atom *atoms);
KIV_API t_kiv_err object_addattr_parse(t_object *obj, const char *name, t_symbol *type, long flags,
                                       const char *text);
KIV_API t_kiv_err object_addattr_format(t_object *obj, const char *name, t_symbol *type, long flags,
                                        const char *fmt, ...);

/* Adds the attribute attribute to the class's attribute attrname:
   object_addattr's result, or -1 when the class has no such attribute. */
KIV_API t_kiv_err class_attr_addattr(t_kivclass *c, t_symbol *attrname, t_object *attrattr);
/* Makes the attribute attribute `name` and adds it to the class's attribute
   attrname. 0, or -1 when either step fails (nothing is added then). */
KIV_API t_kiv_err class_attr_addattr_atoms(t_kivclass *c, const char *attrname, const char *name,
                                           t_symbol *type, long flags, long count, t_atom *atoms);
KIV_API t_kiv_err class_attr_addattr_parse(t_kivclass *c, const char *attrname, const char *name,
                                           t_symbol *type, long flags, const char *text);
KIV_API t_kiv_err class_attr_addattr_format(t_kivclass *c, const char *attrname, const char *name,
                                            t_symbol *type, long flags, const char *fmt, ...);
/* The same for one object: obj first gets its own copy of attrname. */
KIV_API t_kiv_err object_attr_addattr(t_object *obj, t_symbol *attrname, t_object *attrattr);
KIV_API t_kiv_err object_attr_addattr_atoms(t_object *obj, const char *attrname, const char *name,
                                            t_symbol *type, long flags, long count, t_atom *atoms);
KIV_API t_kiv_err object_attr_addattr_parse(t_object *obj, const char *attrname, const char *name,
                                            t_symbol *type, long flags, const char *text);
KIV_API t_kiv_err object_attr_addattr_format(t_object *obj, const char *attrname, const char *name,
                                             t_symbol *type, long flags, const char *fmt, ...);
/* Gives obj its own copy (a clone) of the attribute attrname unless it has
   one already; later accesses of attrname on obj reach the copy. 0, or -1
   after posting "object_attr_enforcelocal: could not enforce %s in %s". */
KIV_API t_kiv_err object_attr_enforcelocal(t_object *obj, t_symbol *attrname);

/* Reading and writing attribute attributes, without enforcement: on a class
   attribute these act for every instance. */
KIV_API t_object *object_attr_attr_get(t_object *obj, t_symbol *attrname, t_symbol *name);
KIV_API t_object *class_attr_attr_get(t_kivclass *c, t_symbol *attrname, t_symbol *name);
KIV_API t_kiv_err object_attr_attr_getvalueof(t_object *obj, t_symbol *attrname, t_symbol *name, long *count,
                                              t_atom **atoms);
KIV_API t_kiv_err object_attr_attr_setvalueof(t_object *obj, t_symbol *attrname, t_symbol *name, long count,
                                              t_atom *atoms);
KIV_API t_atom_long object_attr_attr_getlong(t_object *obj, t_symbol *attrname, t_symbol *name);
KIV_API t_symbol *object_attr_attr_getsym(t_object *obj, t_symbol *attrname, t_symbol *name);
/* -1 when the class has no attribute attrname. */
KIV_API t_kiv_err class_attr_attr_getvalueof(t_kivclass *c, t_symbol *attrname, t_symbol *name, long *count,
                                             t_atom **atoms);
KIV_API t_kiv_err class_attr_attr_setvalueof(t_kivclass *c, t_symbol *attrname, t_symbol *name, long count,
                                             t_atom *atoms);

/* ---------------------------------------------------------------- typed method calls */

/* A typed method function: the result atom may be null. */
typedef long (*t_typedmethod)(void *obj, t_symbol *sel, long count, t_atom *atoms, t_atom *result);

/* object_method_typed with the atoms of the source; its result (-1 also
   when a long array cannot be allocated). rv may be null. */
KIV_API t_kiv_err object_method_parse(void *obj, t_symbol *sel, const char *text, t_atom *rv);
KIV_API t_kiv_err object_method_binbuf(void *obj, t_symbol *sel, struct _binbuf *b, t_atom *rv);
KIV_API t_kiv_err object_method_attrval(void *obj, t_symbol *sel, t_symbol *attrname, t_object *other,
                                        t_atom *rv);
KIV_API t_kiv_err object_method_objval(void *obj, t_symbol *sel, t_object *other, t_atom *rv);
KIV_API t_kiv_err object_method_format(void *obj, t_symbol *sel, t_atom *rv, const char *fmt, ...);
KIV_API t_kiv_err object_method_char(void *obj, t_symbol *sel, unsigned char v, t_atom *rv);
KIV_API t_kiv_err object_method_long(void *obj, t_symbol *sel, long v, t_atom *rv);
KIV_API t_kiv_err object_method_float(void *obj, t_symbol *sel, float v, t_atom *rv);
KIV_API t_kiv_err object_method_double(void *obj, t_symbol *sel, double v, t_atom *rv);
KIV_API t_kiv_err object_method_sym(void *obj, t_symbol *sel, t_symbol *v, t_atom *rv);
KIV_API t_kiv_err object_method_obj(void *obj, t_symbol *sel, t_object *v, t_atom *rv);
KIV_API t_kiv_err object_method_char_array(void *obj, t_symbol *sel, long count, unsigned char *values,
                                           t_atom *rv);
KIV_API t_kiv_err object_method_long_array(void *obj, t_symbol *sel, long count, long *values, t_atom *rv);
KIV_API t_kiv_err object_method_float_array(void *obj, t_symbol *sel, long count, float *values, t_atom *rv);
KIV_API t_kiv_err object_method_double_array(void *obj, t_symbol *sel, long count, double *values,
                                             t_atom *rv);
KIV_API t_kiv_err object_method_sym_array(void *obj, t_symbol *sel, long count, t_symbol **values,
                                          t_atom *rv);
KIV_API t_kiv_err object_method_obj_array(void *obj, t_symbol *sel, long count, t_object **values,
                                          t_atom *rv);

/* fn(obj, sel, count, atoms, rv) with the atoms of the source: fn's result,
   or -2 for a null fn (nothing is called; -1 when a long array cannot be
   allocated). */
KIV_API long call_method_typed(method fn, void *obj, t_symbol *sel, long count, t_atom *atoms, t_atom *rv);
KIV_API long call_method_parse(method fn, void *obj, t_symbol *sel, const char *text, t_atom *rv);
KIV_API long call_method_binbuf(method fn, void *obj, t_symbol *sel, struct _binbuf *b, t_atom *rv);
KIV_API long call_method_attrval(method fn, void *obj, t_symbol *sel, t_symbol *attrname, t_object *other,
                                 t_atom *rv);
KIV_API long call_method_objval(method fn, void *obj, t_symbol *sel, t_object *other, t_atom *rv);
KIV_API long call_method_format(method fn, void *obj, t_symbol *sel, t_atom *rv, const char *fmt, ...);
KIV_API long call_method_char(method fn, void *obj, t_symbol *sel, unsigned char v, t_atom *rv);
KIV_API long call_method_long(method fn, void *obj, t_symbol *sel, long v, t_atom *rv);
KIV_API long call_method_float(method fn, void *obj, t_symbol *sel, float v, t_atom *rv);
KIV_API long call_method_double(method fn, void *obj, t_symbol *sel, double v, t_atom *rv);
KIV_API long call_method_sym(method fn, void *obj, t_symbol *sel, t_symbol *v, t_atom *rv);
KIV_API long call_method_obj(method fn, void *obj, t_symbol *sel, t_object *v, t_atom *rv);
KIV_API long call_method_char_array(method fn, void *obj, t_symbol *sel, long count, unsigned char *values,
                                    t_atom *rv);
KIV_API long call_method_long_array(method fn, void *obj, t_symbol *sel, long count, long *values,
                                    t_atom *rv);
KIV_API long call_method_float_array(method fn, void *obj, t_symbol *sel, long count, float *values,
                                     t_atom *rv);
KIV_API long call_method_double_array(method fn, void *obj, t_symbol *sel, long count, double *values,
                                      t_atom *rv);
KIV_API long call_method_sym_array(method fn, void *obj, t_symbol *sel, long count, t_symbol **values,
                                   t_atom *rv);
KIV_API long call_method_obj_array(method fn, void *obj, t_symbol *sel, long count, t_object **values,
                                   t_atom *rv);

/* object_new_typed(name_space, classname, ...) with the atoms of the source. */
KIV_API void *object_new_parse(t_symbol *name_space, t_symbol *classname, const char *text);
KIV_API void *object_new_binbuf(t_symbol *name_space, t_symbol *classname, struct _binbuf *b);
KIV_API void *object_new_attrval(t_symbol *name_space, t_symbol *classname, t_symbol *attrname,
                                 t_object *other);
KIV_API void *object_new_objval(t_symbol *name_space, t_symbol *classname, t_object *other);
KIV_API void *object_new_format(t_symbol *name_space, t_symbol *classname, const char *fmt, ...);

/* ---------------------------------------------------------------- commands */

/* A command: performs `name`. An enabler: nonzero when the command is
   currently enabled. */
typedef long (*t_commandmethod)(void *obj, t_symbol *name, long count, t_atom *atoms, t_atom *result);
typedef long (*t_enablermethod)(void *obj, t_symbol *name);

/* Declares the message `name` (gimmeback) with handlerfn, else cmdfn, and
   keeps cmdfn and enablerfn (may be null) in the class's command tables.
   0; -2 for a null class, name or command. */
KIV_API t_kiv_err class_addcommand(t_kivclass *c, method cmdfn, method enablerfn, method handlerfn,
                                   t_symbol *name);
/* 0 with the function, or -1 (fn null) when the object's class has none. */
KIV_API t_kiv_err object_getcommand(t_object *obj, t_symbol *name, method *fn);
KIV_API t_kiv_err object_getenabler(t_object *obj, t_symbol *name, method *fn);
/* The enabler's answer; 0 when there is no enabler. */
KIV_API long object_commandenabled(t_object *obj, t_symbol *name);
/* The command's result; 0 when there is no such command. */
KIV_API long object_handlecommand(t_object *obj, t_symbol *name, long count, t_atom *atoms, t_atom *result);

/* ---------------------------------------------------------------- disabled, invisible, frozen */

/* 1 when the attribute is disabled for obj: by obj's own table once it has
   one (a box's object's for user-interface boxes), else by the attribute's
   "disabled" attribute attribute. */
KIV_API long object_attr_getdisabled(t_object *obj, t_symbol *name);
/* Stores the flag (0 or 1) in obj's own table and notifies
   "attr_setdisabled". 0, or -1 when obj has no attribute name. */
KIV_API t_kiv_err object_attr_setdisabled(t_object *obj, t_symbol *name, long flag);
/* Sets the attribute's "invisible" attribute attribute (added to obj's own
   copy of the attribute when it has none) and notifies "attr_setinvisible".
   0, or -1 when obj has no attribute name. */
KIV_API t_kiv_err object_attr_setinvisible(t_object *obj, t_symbol *name, long value);
/* Freezes the attribute at its current value (freeze nonzero) or lets it
   follow its value again, and notifies "attr_freeze". 0, or -1 when obj has
   no attribute name or when unfreezing what was never frozen. */
KIV_API t_kiv_err object_attr_freeze(t_object *obj, t_symbol *name, long freeze);
/* The frozen value while the attribute is frozen; otherwise -1 when
   frozenonly is nonzero, else its current value. Result arrays as
   object_attr_getvalueof. */
KIV_API t_kiv_err object_attr_getvalueof_frozen(t_object *obj, t_symbol *name, long frozenonly, long *count,
                                                t_atom **atoms);

/* Which entries of an attribute's enumeration are enabled: a list of longs,
   nonzero for enabled. -1 when obj has no such list at all. */
KIV_API t_kiv_err object_attr_getenumenabled(t_object *obj, t_symbol *name, long *count, t_atom **atoms);
KIV_API t_kiv_err object_attr_setenumenabled(t_object *obj, t_symbol *name, long count, t_atom *atoms);

/* Replaces, in place, the argument placeholders (mark then a digit) in the
   atoms by the arguments of obj's patcher. 0, or -1 for an object outside a
   patcher (nothing changes). */
KIV_API t_kiv_err object_replaceargs(t_object *obj, long count, t_atom *atoms, char mark, char keepmissing);

/* For attributes and messages still accepted from old documents that no
   longer do anything. */
KIV_API t_kiv_err object_attr_obsolete_getter(t_object *obj, t_object *attr, long *count, t_atom **atoms);
KIV_API t_kiv_err object_attr_obsolete_setter(t_object *obj, t_object *attr, long count, t_atom *atoms);
KIV_API void object_method_obsolete(t_object *obj, t_symbol *sel, long count, t_atom *atoms);

KIV_EXTERN_C_END

#endif
