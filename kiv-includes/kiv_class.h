/* Classes and class namespaces. A class is the record every object of a kind
   points to: name, constructor entry, free function, instance size, flags,
   its message list, its attribute table and an open-ended extra table.
   Classes are made with class_new, filled with class_addmethod and
   class_addattr, then registered in a namespace: "box" for classes whose
   objects sit in patcher boxes, "nobox" for everything else. From
   registration on a class is read-only and is never unregistered. */
#ifndef KIV_CLASS_H
#define KIV_CLASS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

/* The magic held in the type bytes of entry 0 of a class's message list. */
#define KIV_MESSLIST_MAGIC_OBEX 0x6f626578ULL /* "obex" */
#define KIV_MESSLIST_MAGIC_VZT 0x565a5421ULL  /* "VZT!": objects of the video layer */

/* Classes whose message list grows past this many entries are looked up
   through their hashed methods table once registered. */
#define CLASS_MESSLIST_SCANMAX 20

/* Slot count of a class's "methods" and attribute tables. */
#define CLASS_TABLE_SLOTS 101

/* ---------------------------------------------------------------- creation and methods */

/* A new, unregistered class. `type` and what follows are up to 6 constructor
   argument type codes ending with 0; reading stops after A_GIMME, A_CANT or
   A_GIMMEBACK. Entry 1 of the message list is "classname" (A_CANT). Null
   when memory is exhausted. */
KIV_API t_kivclass *class_new(const char *name, method mnew, method mfree, long size, method mmenu,
                              short type, ...);
/* Frees a class that was never registered: message list, attribute and extra
   tables, record. 0, or -2 for null. */
KIV_API t_kiv_err class_free(t_kivclass *c);

/* Adds (or replaces) the method `name` with up to 7 argument type codes ending
   with 0. A selector added twice replaces the first entry in place. With
   CLASS_FLAG_MESSLIST_CLOSED only the methods table changes. 0, or -2 for a
   null class. */
KIV_API t_kiv_err class_addmethod(t_kivclass *c, method m, const char *name, ...);
/* As class_addmethod, but the message list is updated even when it is closed. */
KIV_API t_kiv_err class_replacemethod(t_kivclass *c, method m, const char *name, ...);
/* Stores a typed entry offering a typed call for a method declared A_CANT. */
KIV_API t_kiv_err class_addtypedwrapper(t_kivclass *c, method m, const char *name, ...);
KIV_API t_messlist *class_typedwrapper_get(t_kivclass *c, t_symbol *s);

/* Attributes of the class, stored under their names. 0; -2 for a null class
   or attribute or an attribute without a name; -1 when the table cannot be
   made. Every "sticky_attr" setting is applied to the new attribute. */
KIV_API t_kiv_err class_addattr(t_kivclass *c, t_object *attr);
KIV_API t_object *class_attr_get(t_kivclass *c, t_symbol *attrname);

KIV_API t_kiv_err class_addadornment(t_kivclass *c, t_object *adornment);
KIV_API t_object *class_adornment_get(t_kivclass *c, t_symbol *classname);

/* Sticky settings: `kind` is "sticky_attr" (applied to every attribute added
   later) or "sticky_method" (to every method). 0; -2 for a null argument; -1
   when the kind table cannot be made. Clearing with a null name or "all"
   drops the whole kind. */
KIV_API t_kiv_err class_sticky(t_kivclass *c, t_symbol *kind, t_symbol *name, t_object *value);
KIV_API t_kiv_err class_sticky_clear(t_kivclass *c, t_symbol *kind, t_symbol *name);

/* The extra table: anything under a symbol. Flags are those of the hash
   table's entries (0 owned, 1 reference, 2 plain value, 4 memory block). */
KIV_API t_kiv_err class_extra_store(t_kivclass *c, t_symbol *key, t_object *value);
KIV_API t_kiv_err class_extra_storeflags(t_kivclass *c, t_symbol *key, t_object *value, t_atom_long flags);
KIV_API void *class_extra_lookup(t_kivclass *c, t_symbol *key);

/* Byte offset of the extension-table pointer inside instances: 0 none (the
   table is made on first store), negative: no table at all. */
KIV_API void class_obexoffset_set(t_kivclass *c, t_atom_long offset);
KIV_API t_atom_long class_obexoffset_get(t_kivclass *c);

/* Flag setters (0, or -2 for null) and tests (0 for a null class). */
KIV_API t_kiv_err class_set_ui(t_kivclass *c);
KIV_API long class_is_ui(t_kivclass *c);
KIV_API t_kiv_err class_set_multitouch(t_kivclass *c);
KIV_API long class_is_multitouch(t_kivclass *c);
KIV_API long class_is_box(t_kivclass *c);

/* The path id of the folder the class was loaded from ("filevolume"). */
KIV_API t_kiv_err class_setpath(t_kivclass *c, short path);
KIV_API short class_getpath(t_kivclass *c);

KIV_API t_symbol *class_nameget(t_kivclass *c);

/* The function for sel: object_free for "free", the message-list function,
   else method_false (also for a class without a message list). */
KIV_API method class_method(t_kivclass *c, t_symbol *sel);
/* The entry for sel: the shared "nonmethod" entry for a null class or one
   without a message list, the shared "free" entry for "free", else the
   class's entry or null. Lists past CLASS_MESSLIST_SCANMAX entries are
   searched through the methods table once registered. */
KIV_API t_messlist *class_mess(t_kivclass *c, t_symbol *sel);
/* The method object of sel in the registered methods table, or null. */
KIV_API t_object *class_getmethod_object(t_kivclass *c, t_symbol *sel);
/* The attribute accessor that sel reaches ("get" + name reads, any other
   selector sets), or 0. */
KIV_API method class_attr_method(t_kivclass *c, t_symbol *sel, t_object **attr, long *isget);
/* Adds a "get<name>" method for every user-readable attribute that sends the
   value out through the object's "dumpout". -1 without attributes. */
KIV_API t_kiv_err class_dumpout_wrap(t_kivclass *c);

/* ---------------------------------------------------------------- registration and lookup */

/* 0; -1 before the namespaces exist; -2 for a null class; -3 when the name is
   taken in the namespace (in "box" the result is 0 even then and the first
   class keeps the name). A null namespace means "nobox". */
KIV_API t_kiv_err class_register(t_symbol *name_space, t_kivclass *c);
/* Registration proper, without the box and attribute preparation of
   class_register: stores the class under its name. 0 or -3. */
KIV_API t_kiv_err class_doregister(t_symbol *name_space, t_kivclass *c);
/* Registers a copy of the record, flagged CLASS_FLAG_ALIAS, under aliasname
   in the class's own kind of namespace. The copy shares the message list. */
KIV_API t_kiv_err class_alias(t_kivclass *c, t_symbol *aliasname);
/* Copies the class srcname of srcns to dstname (srcname when null) in dstns
   (srcns when null). -1 when the source is not found. */
KIV_API t_kiv_err class_copy(t_symbol *src_ns, t_symbol *src_name, t_symbol *dst_ns, t_symbol *dst_name);

/* The class registered under name (a null namespace means "nobox"); may load
   an external file. The casefree forms accept any letter case. */
KIV_API t_kivclass *class_findbyname(t_symbol *name_space, t_symbol *name);
KIV_API t_kivclass *class_findbyname_casefree(t_symbol *name_space, t_symbol *name);
/* The same without ever loading. */
KIV_API t_kivclass *class_getifloaded(t_symbol *name_space, t_symbol *name);
KIV_API t_kivclass *class_getifloaded_casefree(t_symbol *name_space, t_symbol *name);
/* 1 when a "box" class of that name is loaded from a file (nonzero path id). */
KIV_API long classname_isexternal(t_symbol *name);

/* The class table of a namespace, made on first use; null before the
   namespaces exist. */
KIV_API struct _hashtab *class_namespace_fromsym(t_symbol *name_space);
/* The class names of a namespace ("nobox" when null) as a new array, freed by
   the caller with sysmem_freeptr when the count is nonzero. 0 or -1. */
KIV_API t_kiv_err class_namespace_getclassnames(t_symbol *name_space, long *count, t_symbol ***names);
/* The namespace the class was registered in, else the empty symbol. */
KIV_API t_symbol *class_namespace(t_kivclass *c);

KIV_EXTERN_C_END

#endif
