/* The object extension table: a small hash table of named values owned by one
   object, plus a side record for the entries the kernel consults often
   (patcher, box, scheduler, attributes, registration and attachment state,
   reference count). Classes with a positive extension-table offset keep the
   table pointer in their instances; other objects that are not tiny get it on
   first store, held by the first record of their inlet list. */
#ifndef KIV_OBEX_H
#define KIV_OBEX_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;
struct _linklist;

/* Slot count of an extension table and of the per-object tables in it. */
#define OBEX_TABLE_SLOTS 7

/* Value of `notifyfn` until the notify method is first looked up. */
#define OBEX_NOTIFYFN_UNSET ((method)(intptr_t)74)

/* Side-record flags. */
enum {
    OBEX_FLAG_AUTOSTIMULATE = 0x1, /* the object also hears its own notifications */
    OBEX_FLAG_REGISTERED = 0x2,    /* regnamespace and regname are valid */
    OBEX_FLAG_ATTACHED = 0x4,      /* clients are attached */
    OBEX_FLAG_SCHEDPURGE = 0x10,   /* purge its clocks when it is freed */
    OBEX_FLAG_QUEUEPURGE = 0x20,   /* purge its queue elements when it is freed */
    OBEX_FLAG_CONSOLEPURGE = 0x40  /* purge its console rows when it is freed */
};

/* The side record; hangs on the table's `extension` slot. */
typedef struct _obex_side {
    t_atom_ulong flags;
    t_symbol *regnamespace;
    t_symbol *regname;
    method notifyfn; /* OBEX_NOTIFYFN_UNSET, then the method or 0 */
    struct _hashtab *attributes;
    t_object *patcher; /* "#P" */
    t_object *box;     /* "#B" */
    void *time;        /* mirror of "time" */
    int32_t refcount;  /* 1 at creation; changed atomically */
    void *scheduler;   /* "#S" */
    t_atom_long attachcount;
    void *attachedto; /* the server when attachcount is 1, else a _linklist */
    void *regentry;   /* registry entry while registered */
} t_obex_side;

/* The object's table, or null (also for a null or dead object). */
KIV_API struct _hashtab *object_obex_get(void *x);
/* Puts the table pointer where the class keeps it (null clears it). 0, or -1
   when the object cannot hold a table or the inlet-list record refused. */
KIV_API t_kiv_err object_obex_set(void *x, struct _hashtab *table);
/* The object's table, made (with its side record) when missing; null when the
   object cannot hold one or memory is exhausted. */
KIV_API struct _hashtab *object_obex_create(void *x);
/* The side record of the object's table, or null. */
KIV_API t_obex_side *object_obex_side(void *x);

/* 0 when found, else nonzero (-1 without a table); *value is cleared first.
   "attributes", "#P", "#B", "time" and "#S" are answered by the side record
   (0 even when the field is null). */
KIV_API t_kiv_err object_obex_lookup(void *x, t_symbol *key, t_object **value);
KIV_API t_kiv_err object_obex_lookuplong(void *x, t_symbol *key, t_atom_long *value);
KIV_API t_kiv_err object_obex_lookupsym(void *x, t_symbol *key, t_symbol **value);

/* Makes the table when missing. "#P", "#B" and "#S" go to the side record
   only; "attributes" and "time" are mirrored into it. */
KIV_API t_kiv_err object_obex_store(void *x, t_symbol *key, t_object *value);
KIV_API t_kiv_err object_obex_storeflags(void *x, t_symbol *key, t_object *value, t_atom_long flags);
/* Plain values (never freed with the table). */
KIV_API t_kiv_err object_obex_storelong(void *x, t_symbol *key, t_atom_long value);
KIV_API t_kiv_err object_obex_storesym(void *x, t_symbol *key, t_symbol *value);
/* Removes the entry without freeing its value; -1 without a table. */
KIV_API t_kiv_err object_obex_chuck(void *x, t_symbol *key);

/* Sends the message out of the outlet stored under "dumpout". */
KIV_API t_kiv_err object_obex_dumpout(void *x, t_symbol *sel, long argc, t_atom *argv);

KIV_API t_atom_ulong object_obex_flags_get(void *x);
KIV_API t_kiv_err object_obex_needsschedpurge_set(void *x, long on);
KIV_API t_kiv_err object_obex_needsqueuepurge_set(void *x, long on);
KIV_API long object_obex_needsconsolepurge_get(void *x);
/* The object's "notify" method, cached in the side record; 0 when none. */
KIV_API method object_obex_notify_get(void *x);

/* Kept for old callers: the first does nothing, the second only warns. */
KIV_API void object_obex_free(void *x);
KIV_API void object_obex_quickref(void *x, long *accessor, void **p);

/* Per-object attributes: 0, -2 (null argument or attribute without a name),
   -1 (no table). Notifies "attr_added". */
KIV_API t_kiv_err object_addattr(void *x, t_object *attr);
/* Adds a clone of every attribute in the table to x. 0. */
KIV_API t_kiv_err object_attrhash_apply(t_object *x, struct _hashtab *attrs);
KIV_API t_kiv_err object_sticky(t_object *x, t_symbol *kind, t_symbol *name, t_object *value);
KIV_API t_kiv_err object_sticky_clear(t_object *x, t_symbol *kind, t_symbol *name);

/* Per-object methods (sets CLASS_FLAG_OBJECTMETHODS on x's class). */
KIV_API t_kiv_err object_addmethod(t_object *x, method m, const char *name, ...);
KIV_API t_kiv_err object_deletemethod(t_object *x, t_symbol *sel);
KIV_API t_kiv_err object_chuckmethod(t_object *x, t_symbol *sel);

/* Frees the table of an object that is being freed: detaches it from every
   registered object it is still attached to, then frees the table and clears
   the object's pointer. Called by freeobject only. */
KIV_API void object_obex_release(void *x);

/* ---------------------------------------------------------------- object-system start-up */

/* Sets up the kernel's own classes in a fixed order; objects allocated before
   it completes get no extension table. 0, or -1 when the class or registry
   namespaces cannot be made; a second call returns 0 at once. */
KIV_API t_kiv_err obex_init(void);
/* 1 once obex_init has begun, 2 once it has completed, else 0. */
KIV_API long obex_bootstrap_state(void);

KIV_EXTERN_C_END

#endif
