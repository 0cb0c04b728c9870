/* The registry of named objects, with attachment and notification. An object
   registered under a name in a namespace can be found by that name (or by the
   single symbol "obj:<namespace>:<name>"); registering a taken name hands back
   the object already there with one more reference. Clients attach to
   registered objects and hear what they send with object_notify. */
#ifndef KIV_REGISTRY_H
#define KIV_REGISTRY_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* ---------------------------------------------------------------- registry */

/* Registers obj under name in namespace (null: nobox; null name: a fresh
   unique name; the empty symbol: unregisters obj). Returns the registered
   object, which may be another object of the same class already holding the
   name (obj is then freed), or null. Callers use the returned object. */
KIV_API t_object *object_register(t_symbol *name_space, t_symbol *name, t_object *obj);
/* Registers under name, or under "name[1]", "name[2]"... when it is taken;
   returns the name used, or null for a null argument. */
KIV_API t_symbol *object_register_unique(t_symbol *name_space, t_symbol *name, t_object *obj);
/* 0 when obj is no longer registered (or never was), -1 while other
   references hold its registration. */
KIV_API long object_unregister(t_object *obj);
KIV_API t_object *object_findregistered(t_symbol *name_space, t_symbol *name);
/* 0 and obj's namespace (when asked for) and name, else -1. */
KIV_API long object_findregisteredbyptr(t_symbol **name_space, t_symbol **name, t_object *obj);
/* 0 and a new array of the namespace's names (free with sysmem_freeptr), or
   -1 when the namespace has no name table. */
KIV_API long object_register_getnames(t_symbol *name_space, long *count, t_symbol ***names);
/* The namespace's name table, or null; never makes one. */
KIV_API struct _hashtab *reg_object_namespace_lookup(t_symbol *name_space);
/* "u" and nine digits: a recycled name or a new one. */
KIV_API t_symbol *symbol_unique(void);
KIV_API long symbol_is_unique(t_symbol *s);
/* The single symbol "obj:<namespace>:<name>" of a registered object, or null. */
KIV_API t_symbol *reg_object_singlesym(t_symbol *name_space, t_symbol *name);
/* 0 and both parts when s names a registered object that way, else -1 and
   both outputs null. */
KIV_API long reg_object_singlesym_split(t_symbol *s, t_symbol **name_space, t_symbol **name);

/* Reference counting: every retain and every registration adds one; the
   object is unregistered and freed only when the last reference goes. */
KIV_API long object_retain(t_object *obj);
/* Frees obj through freeobject, which releases one reference. 0. */
KIV_API long object_release(t_object *obj);
/* obj's extension table, made when missing; null when obj can have none. */
KIV_API void *object_obex_enforce(t_object *obj);

/* Kernel-internal steps of freeing. 1 when obj may be freed now, 0 while
   other references remain (one reference is dropped either way). */
KIV_API long object_release_canfree(t_object *obj);
/* Marks (flag nonzero) or unmarks obj as being freed. */
KIV_API long object_infree(t_object *obj, long flag);
KIV_API long object_decrement_registered(t_object *obj);

/* Object-system shutdown: ends the background tasks and the parameter system.
   The registry's tables stay until the process ends. */
KIV_API void obex_shutdown(void);

/* When nonzero, the registry posts its trace lines. */
extern KIV_API long g_kiv_debug;

/* ---------------------------------------------------------------- attachment and notification */

/* Attaches client to the object registered under namespace and name; returns
   that server, or null. Attaching an object to itself switches on its
   autostimulate flag (it hears its own notifications). */
KIV_API t_object *object_attach(t_symbol *name_space, t_symbol *name, t_object *client);
/* 0, or -1 for a null client, nothing registered there or no clients table. */
KIV_API long object_detach(t_symbol *name_space, t_symbol *name, t_object *client);
/* 0, or -1 when server is not registered. */
KIV_API long object_attach_byptr(t_object *client, t_object *server);
/* Registers server under a unique name in namespace first when it is not
   registered. 0. */
KIV_API long object_attach_byptr_register(t_object *client, t_object *server, t_symbol *name_space);
KIV_API long object_detach_byptr(t_object *client, t_object *server);
/* Waits for an object of class `classname` (null or empty: any) to register
   under the name and attaches client to it then. Returns the server when it
   is registered already (client attached at once), else null. */
KIV_API t_object *object_subscribe(t_symbol *name_space, t_symbol *name, t_symbol *classname,
                                   t_object *client);
/* 0, or -1 for a null client or one not subscribed there. */
KIV_API long object_unsubscribe(t_symbol *name_space, t_symbol *name, t_symbol *classname, t_object *client);

/* Calls notify(client, sender name, message, obj, data) on obj itself (when
   autostimulated), on each attached client, then on the box holding obj.
   Synchronous, on the calling thread. 0, or -1 for a null or dead object. */
KIV_API long object_notify(t_object *obj, t_symbol *message, void *data);
/* Notifies one client only. */
KIV_API long object_notify_specific(t_object *server, t_symbol *message, void *data, t_object *client);
KIV_API long object_obex_autostimulate_set(t_object *obj, long on);

/* The object's recursive attribute lock, made on first use; hold it across a
   read-modify-write of several attributes. Unlock: -1 without a lock. */
KIV_API long object_attr_lock(t_object *obj);
KIV_API long object_attr_unlock(t_object *obj);

/* The mutex_object class: an object holding one platform mutex. */
KIV_API void mutex_object_init(void);
/* flags 2: recursive. */
KIV_API t_object *mutex_object_new(long flags);

KIV_EXTERN_C_END

#endif
