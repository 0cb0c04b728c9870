/* The dictionary: the ordered key/value store the whole system passes
   around (patcher documents, box descriptions, preferences, settings files,
   clipboard contents). Keys are symbols, values atoms. Entries keep the
   order in which their keys were first stored, and storing under an existing
   key replaces the value in place. Several atoms under one key are one
   atom array. Text read from JSON stays a string object until a converting
   getter reads it, which turns it into a symbol in the stored entry itself.

   Every operation takes the dictionary's recursive mutex unless the owner
   switched the dictionary to read-only mode (a promise that one thread at a
   time uses it). Results are 0 for success and -1 for failure unless
   stated. A dictionary is an object: free it with object_free, which frees
   every value it owns, nested dictionaries and atom arrays included. */
#ifndef KIV_DICTIONARY_H
#define KIV_DICTIONARY_H

#include "kiv_hashtab.h"
#include "kiv_linklist.h"
#include "kiv_threads.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Entry flags; they matter only for object values. 0: the dictionary owns
   the object. */
enum {
    DICTIONARY_ENTRY_FLAG_REF = 0x1,     /* referenced only: never freed */
    DICTIONARY_ENTRY_FLAG_DATA = 0x2,    /* referenced only: never freed */
    DICTIONARY_ENTRY_FLAG_MEMORY = 0x4,  /* a plain block: freed with sysmem_freeptr */
    DICTIONARY_ENTRY_FLAG_CLONE = 0x2000 /* stored as a clone the dictionary owns */
};

typedef struct _dictionary_entry {
    t_object ob;
    t_symbol *key;
    t_atom value;
    t_atom_ulong flags;
} t_dictionary_entry;

typedef struct _dictionary {
    t_object ob;
    t_hashtab *entries;      /* key -> entry, for lookup */
    t_linklist *order;       /* the same entries in insertion order; owns them */
    t_systhread_mutex mutex; /* recursive */
    char locking;            /* 0 in read-only mode: nothing takes the mutex */
} t_dictionary;

/* Sets up the classes "dictionary" and "dictionary_entry". Run once by the
   object system's start-up, and on demand by the constructors. */
KIV_API void dictionary_initclass(void);

/* ---------------------------------------------------------------- lifetime */

KIV_API t_dictionary *dictionary_new(void);
/* With a hash table of that many slots (0: the hash table's default). */
KIV_API t_dictionary *dictionary_new_hashsize(long slots);
/* The free function. */
KIV_API void dictionary_free(t_dictionary *d);
KIV_API t_dictionary_entry *dictionary_entry_new(t_symbol *key, const t_atom *value);
KIV_API void dictionary_entry_free(t_dictionary_entry *entry);
/* Frees an object value as the entry's flags say; other values need nothing. */
KIV_API void dictionary_entry_freevalue(t_dictionary_entry *entry);
/* Nonzero: no operation takes the mutex any more (writing stays allowed);
   0: locking again. 0. */
KIV_API t_kiv_err dictionary_readonly(t_dictionary *d, long readonly);
/* The class's prototype dictionary, made (empty, read-only) on first use;
   null for a null class. */
KIV_API t_dictionary *dictionary_prototypefromclass(t_kivclass *c);
/* Take and release the mutex whatever the locking mode, so that several
   calls are atomic together (the mutex is recursive). */
KIV_API t_kiv_err dictionary_transaction_lock(t_dictionary *d);
KIV_API t_kiv_err dictionary_transaction_unlock(t_dictionary *d);

/* ---------------------------------------------------------------- storing */

/* The one store path. flags DICTIONARY_ENTRY_FLAG_CLONE alone stores a clone
   of an object value. -1 for a null dictionary, key or atom. */
KIV_API t_kiv_err dictionary_appendatom_flags(t_dictionary *d, t_symbol *key, const t_atom *value,
                                              t_atom_long flags);
KIV_API t_kiv_err dictionary_appendatom(t_dictionary *d, t_symbol *key, const t_atom *value);
KIV_API t_kiv_err dictionary_appendlong(t_dictionary *d, t_symbol *key, t_atom_long value);
KIV_API t_kiv_err dictionary_appendfloat(t_dictionary *d, t_symbol *key, double value);
KIV_API t_kiv_err dictionary_appendsym(t_dictionary *d, t_symbol *key, t_symbol *value);
KIV_API t_kiv_err dictionary_appendobject(t_dictionary *d, t_symbol *key, t_object *value);
KIV_API t_kiv_err dictionary_appendobject_flags(t_dictionary *d, t_symbol *key, t_object *value,
                                                t_atom_long flags);
/* Stores a new string object holding a copy of text. */
KIV_API t_kiv_err dictionary_appendstring(t_dictionary *d, t_symbol *key, const char *text);
/* The dictionary owns what it is given; -1 for a null object or one of
   another class. */
KIV_API t_kiv_err dictionary_appendatomarray(t_dictionary *d, t_symbol *key, t_object *value);
KIV_API t_kiv_err dictionary_appenddictionary(t_dictionary *d, t_symbol *key, t_object *value);
/* Always an atom array, even for one atom. With flags 0 the dictionary
   takes ownership of objects among the atoms; DICTIONARY_ENTRY_FLAG_CLONE
   stores clones of them; REF or DATA leaves them with the caller. */
KIV_API t_kiv_err dictionary_appendatoms(t_dictionary *d, t_symbol *key, long ac, t_atom *av);
KIV_API t_kiv_err dictionary_appendatoms_flags(t_dictionary *d, t_symbol *key, long ac, t_atom *av,
                                               t_atom_long flags);
/* Every atom of a message buffer, separators included. -1 when it holds
   none. */
KIV_API t_kiv_err dictionary_appendbinbuf(t_dictionary *d, t_symbol *key, void *binbuf);
/* The value of the object's attribute (objects among it cloned). The value
   getter's result; -1 when the object has no such attribute. */
KIV_API t_kiv_err dictionary_appendattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname,
                                             t_object *obj);
KIV_API t_kiv_err dictionary_appendattribute_frozen(t_dictionary *d, t_symbol *key, t_symbol *attrname,
                                                    long frozen, t_object *obj);

/* ---------------------------------------------------------------- getting */

/* Values stay owned by the dictionary. Stored strings are turned into
   symbols by every getter but dictionary_getstring and
   dictionary_getatoms_ext without convert. -1 for a null dictionary or an
   absent key. */
KIV_API t_kiv_err dictionary_getatom(t_dictionary *d, t_symbol *key, t_atom *value);
KIV_API t_kiv_err dictionary_getlong(t_dictionary *d, t_symbol *key, t_atom_long *value);
KIV_API t_kiv_err dictionary_getfloat(t_dictionary *d, t_symbol *key, double *value);
/* A value that is not a symbol gives the empty symbol and -1. */
KIV_API t_kiv_err dictionary_getsym(t_dictionary *d, t_symbol *key, t_symbol **value);
/* Output null first; -1 unless the value is an object atom. */
KIV_API t_kiv_err dictionary_getobject(t_dictionary *d, t_symbol *key, t_object **value);
/* -1 (the output keeps the object) when it is not an atom array. */
KIV_API t_kiv_err dictionary_getatomarray(t_dictionary *d, t_symbol *key, t_object **value);
/* -1 when the value is not an object (output untouched), or when it is an
   object of another class (output set to it all the same). */
KIV_API t_kiv_err dictionary_getdictionary(t_dictionary *d, t_symbol *key, t_object **value);
/* The atoms in place (no copy; valid while the entry is unchanged): an atom
   array's own atoms, else the entry's one atom. With convert (always for
   dictionary_getatoms), the strings among them become symbols in place,
   except those of arrays or entries that only reference their objects,
   which stay their owner's. */
KIV_API t_kiv_err dictionary_getatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av);
KIV_API t_kiv_err dictionary_getatoms_ext(t_dictionary *d, t_symbol *key, long convert, long *ac,
                                          t_atom **av);
/* A newly allocated copy that the caller frees with sysmem_freeptr. */
KIV_API t_kiv_err dictionary_copyatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av);
/* A text without converting: a string's text, a symbol's name, ";", ",",
   "$n", "$name"; the empty text for other values (result 0 all the same).
   -1 only for an absent key. */
KIV_API t_kiv_err dictionary_getstring(t_dictionary *d, t_symbol *key, const char **value);
/* Sets the object's attribute from the value, looking in the prototype of
   the object's class when d is null or lacks the key. */
KIV_API t_kiv_err dictionary_getattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj);

/* The getter; when it fails the default goes to the output. The getter's
   result. */
KIV_API t_kiv_err dictionary_getdeflong(t_dictionary *d, t_symbol *key, t_atom_long *value, t_atom_long def);
KIV_API t_kiv_err dictionary_getdeffloat(t_dictionary *d, t_symbol *key, double *value, double def);
KIV_API t_kiv_err dictionary_getdefsym(t_dictionary *d, t_symbol *key, t_symbol **value, t_symbol *def);
KIV_API t_kiv_err dictionary_getdefatom(t_dictionary *d, t_symbol *key, t_atom *value, t_atom *def);
KIV_API t_kiv_err dictionary_getdefstring(t_dictionary *d, t_symbol *key, const char **value, char *def);
KIV_API t_kiv_err dictionary_getdefatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av, t_atom *def);
KIV_API t_kiv_err dictionary_copydefatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av, t_atom *def);

/* 1 when the key exists and its value (after string conversion) is of that
   kind, else 0. dictionary_hasentry converts nothing. */
KIV_API long dictionary_entryisstring(t_dictionary *d, t_symbol *key);
KIV_API long dictionary_entryisatomarray(t_dictionary *d, t_symbol *key);
KIV_API long dictionary_entryisdictionary(t_dictionary *d, t_symbol *key);
KIV_API long dictionary_hasentry(t_dictionary *d, t_symbol *key);

/* Size errtext must have for dictionary_get_ex (messages are cut to it). */
#define DICTIONARY_GET_EX_ERRSIZE 256

/* Path access: "a::b[1]::c[2]" walks sub-dictionaries (an index picks the
   dictionary atom of an atom-list value) to the last key, whose atoms (or
   the one at the index) become the outputs. An absent last key leaves the
   outputs alone and still returns 0; an index past the atoms gives count 0
   and a null pointer. errtext, when not null, receives the reason of a -1. */
KIV_API t_kiv_err dictionary_get_ex(t_dictionary *d, t_symbol *path, long *ac, t_atom **av, char *errtext);

/* ---------------------------------------------------------------- keys and walks */

KIV_API t_atom_long dictionary_getentrycount(t_dictionary *d);
/* New arrays of the keys (hash-table order / insertion order), freed with
   dictionary_freekeys. An empty dictionary gives count 0 and null. */
KIV_API t_kiv_err dictionary_getkeys(t_dictionary *d, long *count, t_symbol ***keys);
KIV_API t_kiv_err dictionary_getkeys_ordered(t_dictionary *d, long *count, t_symbol ***keys);
KIV_API void dictionary_freekeys(t_dictionary *d, long count, t_symbol **keys);
/* The key at an insertion-order index, or null. */
KIV_API t_symbol *dictionary_getorderedkey(t_dictionary *d, long index);
/* fn(entry, arg) for every entry in insertion order, holding the lock for
   the whole walk (callbacks may call back into d on the same thread). */
KIV_API void dictionary_funall(t_dictionary *d, method fn, void *arg);
KIV_API t_symbol *dictionary_entry_getkey(t_dictionary_entry *entry);
KIV_API void dictionary_entry_getvalue(t_dictionary_entry *entry, t_atom *value);
KIV_API void dictionary_entry_getvalues(t_dictionary_entry *entry, long *ac, t_atom **av);

/* ---------------------------------------------------------------- removing */

/* Removes the key, freeing its value as the entry's flags say. */
KIV_API t_kiv_err dictionary_deleteentry(t_dictionary *d, t_symbol *key);
/* Removes the key without freeing its value. */
KIV_API t_kiv_err dictionary_chuckentry(t_dictionary *d, t_symbol *key);
/* Removes every entry (values freed as their flags say). */
KIV_API t_kiv_err dictionary_clear(t_dictionary *d);

/* ---------------------------------------------------------------- copying */

/* Clone rule, per entry: plain values are copied; references (entry flags
   REF or DATA) stay the same references; other objects are cloned, and one
   that cannot be cloned is stored as a null object (logged). */
KIV_API t_dictionary *dictionary_clone(t_dictionary *d);
/* Replaces dst's contents by clones of src's. -1 when either is null or
   both are the same. */
KIV_API t_kiv_err dictionary_clone_to_existing(t_dictionary *src, t_dictionary *dst);
/* Copies every entry of src into dst, replacing values of keys dst has. */
KIV_API t_kiv_err dictionary_copy_to_existing(t_dictionary *src, t_dictionary *dst);
KIV_API t_kiv_err dictionary_merge_to_existing(t_dictionary *src, t_dictionary *dst);
/* Copies the entries of src whose keys dst lacks. 0. */
KIV_API t_kiv_err dictionary_copyunique(t_dictionary *dst, t_dictionary *src);
/* Copies the entries of src whose keys are in the null-terminated array. 0. */
KIV_API t_kiv_err dictionary_copyentries(t_dictionary *src, t_dictionary *dst, t_symbol **keys);

/* ---------------------------------------------------------------- text */

/* d as JSON text in a handle the caller then owns. The writer's result. */
KIV_API t_kiv_err dictionary_serializeblob(t_dictionary *d, t_handle *handle);
/* Replaces d's contents by the dictionary parsed from JSON text
   (zero-terminated; length is not used). The reader's result. */
KIV_API t_kiv_err dictionary_deserializeblob(t_dictionary *d, long length, const char *text);
/* Posts one line per entry ("key: %s, type %ld, value %s"), nested values
   framed by "--begin--" and "--end--" when recursing; to the system log
   instead when toconsole is set. */
KIV_API t_kiv_err dictionary_dump(t_dictionary *d, long recurse, long toconsole);
/* Replaces argument placeholders (prefix then a digit) in the key's stored
   atoms by argv. 1 and a newly allocated copy of the value as it was in the
   outputs when something changed; 0 (outputs 0 and null) when nothing did;
   0 and untouched outputs for an absent key. */
KIV_API long dictionary_replaceargs(t_dictionary *d, t_symbol *key, long argc, t_atom *argv, char prefix,
                                    long flag, long *outc, t_atom **outv);

KIV_EXTERN_C_END

#endif
