/* The class documentation service: which reference documentation a class
   has, the names under which reference pages are filed, the page of a
   running object, and whether a method or attribute is left out of the
   documentation. One process-wide cache stands behind it, made at early
   start-up and freed at shutdown. No documentation is installed with this
   system, so the class lookups answer null for every class and consumers
   take their path for an undocumented class. Main thread. */
#ifndef KIV_REFPAGE_H
#define KIV_REFPAGE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* Callers pass page-name buffers of at least this many bytes. */
#define REFPAGE_NAME_MAX 512

/* Method flags: count multichannel-wrapper methods, and snapshot methods,
   as documented. */
#define REFPAGE_FLAG_MCWRAPPER 0x200
#define REFPAGE_FLAG_SNAPSHOT 0x400

/* Registers "classinfo_provider", makes the one cache object and the
   pre-made names; a second call does nothing. */
KIV_API void object_refpage_init(void);
/* Frees the cache object, then sends "killjargon" to the global receiver. */
KIV_API void object_refpage_free(void);
/* Empties the cache; nothing before start-up or after shutdown. */
KIV_API void object_refpage_invalidate_cache(void);
/* The reference generator's three folders: stored, read by nothing else. */
KIV_API void object_refpage_setsourcepath(t_symbol *path);
KIV_API void object_refpage_setdestinationpath(t_symbol *path);
KIV_API void object_refpage_settestpath(t_symbol *path);
KIV_API t_symbol *object_refpage_getsourcepath(void);
KIV_API t_symbol *object_refpage_getdestinationpath(void);
KIV_API t_symbol *object_refpage_gettestpath(void);

/* The class documentation dictionary (keys "digest", "description",
   "description_xml", "inlets", "outlets", "objargs", "methods",
   "attributes", "examples", "seealsos", "tags", "constructors"...), or null.
   The caller does not own it. */
KIV_API struct _dictionary *object_refpage_get_class_info_fromclassname(t_symbol *classname);
KIV_API struct _dictionary *object_refpage_get_class_info_fromclassname_ex(t_symbol *name_space,
                                                                           t_symbol *classname);
KIV_API struct _dictionary *object_refpage_get_class_info(t_kivclass *c);
/* The entry to use for an attribute the class documentation lacks; null. */
KIV_API struct _dictionary *object_refpage_get_fallback_dictionary_item(t_object *obj, t_symbol *category);

/* The name under which the reference page of an object name is filed;
   _impl asks the object itself when one is given. */
KIV_API t_symbol *object_refpage_objname2objname(t_symbol *name);
KIV_API t_symbol *object_refpage_objname2objname_impl(t_symbol *name, t_object *obj);
/* The reference-page name of an object into name (REFPAGE_NAME_MAX bytes);
   the buffer is left as it was when the object has no "refpagename". */
KIV_API void object_getrefpagefilename(t_object *obj, char *name);
KIV_API void object_getrefpagefilename_ext(t_object *obj, t_symbol *name_space, char *name);
/* No help file names are kept: the buffer is left as the caller set it. */
KIV_API void object_gethelpfilename(t_object *obj, char *name);
/* The empty symbol for every object. */
KIV_API t_symbol *object_gethelpfiletab(t_object *obj);
/* 0; a new array of the class's attribute names (the caller frees it with
   sysmem_freeptr); outputs untouched for a class that skips attributes. */
KIV_API t_kiv_err class_attr_getnames(t_kivclass *c, long *count, t_symbol ***names);

/* Documentation flags of a method or attribute object. */
KIV_API long object_refpage_method_is_groupreference(t_object *obj, t_object *m);
KIV_API long object_refpage_method_is_undocumented(t_object *obj, t_object *m, long flags);

KIV_EXTERN_C_END

#endif
