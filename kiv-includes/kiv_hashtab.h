/* The hash table: maps a pointer-sized key, nearly always an interned symbol,
   to a pointer-sized value, nearly always an object. The slot count is fixed
   at creation and always odd; a key is hashed by its own value, unsigned,
   modulo the slot count, so symbols cost no text hashing. Each slot is a
   linked list of entry objects made on the first store into it.

   The table owns its values unless its flags or the entry's flags say
   otherwise (the CONTAINER_FLAG_... bits of kiv_linklist.h); replacing a
   value releases the old one. Clients attached to the table hear
   "hashtab_entry_new", "hashtab_entry_free" and "hashtab_free" unless the
   table or the entry is silent. Every operation accepts a null table and
   fails without effect. */
#ifndef KIV_HASHTAB_H
#define KIV_HASHTAB_H

#include "kiv_linklist.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

#define HASHTAB_DEFAULT_SLOTS 59

/* Only as an argument of hashtab_storeflags: store as a new entry without
   looking for an existing one. Never kept in the entry. */
#define HASHTAB_FLAG_NOSEARCH 0x20000000ULL

struct _hashtab;

typedef struct _hashtab_entry {
    t_object ob;
    t_symbol *key; /* first word after the header: what slot lists search */
    t_object *value;
    t_atom_long flags;       /* the entry's own ownership and notification flags */
    struct _hashtab *parent; /* the table that holds the entry */
} t_hashtab_entry;

typedef struct _hashtab {
    t_object ob;
    t_atom_long slotcount; /* odd, fixed for the table's life */
    t_linklist **slots;    /* null until the first store into the slot */
    t_atom_long readonly;  /* passed to every slot list: no locking */
    t_atom_long flags;
    void *extension; /* kept for the object extension table; unused here */
} t_hashtab;

/* A callback of the walks: receives the entry and the caller's argument. */
typedef t_atom_long (*t_hashtab_fn)(t_hashtab_entry *entry, void *arg);
/* A predicate of hashtab_findfirst: receives the value and the argument. */
typedef t_atom_long (*t_hashtab_valuefn)(void *value, void *arg);

/* Sets up the classes "hashtab" and "hashtab_entry". Run once by the object
   system's start-up; a second call does nothing. */
KIV_API void hashtab_initclass(void);

/* ---------------------------------------------------------------- lifetime */

/* 0 or less gives 59 slots; an even count is raised by one. Null when there
   is no memory. */
KIV_API t_hashtab *hashtab_new(t_atom_long slotcount);
/* The free function: releases every value per the flags. */
KIV_API void hashtab_free(t_hashtab *x);
/* Frees the table without releasing any value. -1, always. */
KIV_API t_kiv_err hashtab_chuck(t_hashtab *x);
/* Removes every entry, releasing the values. -1, always. */
KIV_API t_kiv_err hashtab_clear(t_hashtab *x);
/* Nonzero makes every slot list, present and future, take no lock. */
KIV_API t_kiv_err hashtab_readonly(t_hashtab *x, t_atom_long readonly);
KIV_API t_kiv_err hashtab_flags(t_hashtab *x, t_atom_long flags);
KIV_API t_atom_long hashtab_getflags(t_hashtab *x);

/* ---------------------------------------------------------------- storing */

/* Stores value under key with the entry flags; an existing entry gets the
   value and the flags, its old value released unless the flags say it is a
   reference. 0; -1 for a null table. */
KIV_API t_kiv_err hashtab_storeflags(t_hashtab *x, t_symbol *key, t_object *value, t_atom_long flags);
KIV_API t_kiv_err hashtab_store(t_hashtab *x, t_symbol *key, t_object *value);
/* Plain values (flags 0x2): never freed, never messaged. */
KIV_API t_kiv_err hashtab_storelong(t_hashtab *x, t_symbol *key, t_atom_long value);
KIV_API t_kiv_err hashtab_storesym(t_hashtab *x, t_symbol *key, t_symbol *value);
/* As hashtab_store, but an existing entry only gets the new value: the old
   value is not released and the entry keeps its flags. */
KIV_API t_kiv_err hashtab_store_safe(t_hashtab *x, t_symbol *key, t_object *value);
/* Sets the flags of the key's entry. 0; -1 when absent. */
KIV_API t_kiv_err hashtab_keyflags(t_hashtab *x, t_symbol *key, t_atom_long flags);

/* ---------------------------------------------------------------- looking up */

/* *entry is set to null, then to the key's entry. 0; -1 when absent. */
KIV_API t_kiv_err hashtab_lookupentry(t_hashtab *x, t_symbol *key, t_hashtab_entry **entry);
/* *value is set to the stored value. 0; -1 with *value null when absent. */
KIV_API t_kiv_err hashtab_lookup(t_hashtab *x, t_symbol *key, t_object **value);
KIV_API t_kiv_err hashtab_lookuplong(t_hashtab *x, t_symbol *key, t_atom_long *value);
KIV_API t_kiv_err hashtab_lookupsym(t_hashtab *x, t_symbol *key, t_symbol **value);
/* Both outputs set to 0 first. -1 when either is null or the key absent. */
KIV_API t_kiv_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **value, t_atom_long *flags);
/* The entry's flags; 0 when absent. */
KIV_API t_atom_long hashtab_getkeyflags(t_hashtab *x, t_symbol *key);
/* The number of entries; 0 for null. */
KIV_API t_atom_long hashtab_getsize(t_hashtab *x);

/* ---------------------------------------------------------------- removing */

/* Removes the key, releasing its value per the flags. 0; -1 when absent. */
KIV_API t_kiv_err hashtab_delete(t_hashtab *x, t_symbol *key);
/* Removes the key without ever releasing its value. 0; -1 when absent. */
KIV_API t_kiv_err hashtab_chuckkey(t_hashtab *x, t_symbol *key);

/* ---------------------------------------------------------------- walking */

/* fn(entry, arg) for every entry: slot 0 upwards, storing order within a
   slot. The slot's lock is released around every call, so fn may delete
   entries of the table it walks. */
KIV_API void hashtab_funall(t_hashtab *x, t_hashtab_fn fn, void *arg);
/* fn(entry, arg) in the order of cmp over the entries (the contract of
   linklist_sort). */
KIV_API void hashtab_funall_sorted(t_hashtab *x, t_hashtab_fn fn, void *arg, t_linklist_cmpfn cmp);
/* Forwards the message with up to seven arguments to every value that is an
   object and not plain data. */
KIV_API void hashtab_methodall(t_hashtab *x, t_symbol *s, ...);
KIV_API void hashtab_methodall_imp(void *x, void *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                                   void *p6, void *p7);
/* fn(value, arg) for every value that is an object. */
KIV_API void hashtab_objfunall(t_hashtab *x, t_hashtab_valuefn fn, void *arg);
/* The first value with fn(value, arg) nonzero into *value. 0; -1 when none
   or for a null output. */
KIV_API t_kiv_err hashtab_findfirst(t_hashtab *x, void **value, t_hashtab_valuefn fn, void *arg);
/* The keys. With a nonzero *count and a non-null *keys that array is filled
   (at most *count keys); otherwise a new array from sysmem_newptr, which the
   caller frees with sysmem_freeptr. *count is set to the number written. */
KIV_API t_kiv_err hashtab_getkeys(t_hashtab *x, t_atom_long *count, t_symbol ***keys);
/* Appends every value to list (a new list, flags 0, when null): a borrower
   frees the new list with linklist_chuck. The list; null or the given list
   for an empty table. */
KIV_API t_linklist *hashtab_tolinklist(t_hashtab *x, t_linklist *list);
/* The same with the entries themselves. */
KIV_API t_linklist *hashtab_entriestolinklist(t_hashtab *x, t_linklist *list);
/* Posts the slot usage of the table. */
KIV_API void hashtab_print(t_hashtab *x);

/* ---------------------------------------------------------------- entries */

/* Entries are made by the store path, which sets flags and owner. */
KIV_API t_hashtab_entry *hashtab_entry_new(t_symbol *key, t_object *value);
/* Releases the value per the entry's and the owner's flags. */
KIV_API void hashtab_entry_free(t_hashtab_entry *x);
KIV_API void *hashtab_entry_forward(t_hashtab_entry *x, t_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                    void *p5, void *p6, void *p7);
KIV_API void hashtab_entry_objfun(t_hashtab_entry *x, t_hashtab_valuefn fn, void *arg);
KIV_API t_atom_long hashtab_entry_null(t_hashtab_entry *x, void *arg);
/* The wrapper of hashtab_findfirst: pair[0] is the function, pair[1] its
   argument. */
KIV_API t_atom_long hashtab_cmpfn(t_hashtab_entry *x, void **pair);

KIV_EXTERN_C_END

#ifdef __cplusplus
#include "kiv_object.h"
namespace kiv_detail
{
template <class... A> inline void hashtab_methodall_words(t_hashtab *x, t_symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 7, "at most 7 arguments");
    void *w[7] = {kiv_word(a)...};
    ::hashtab_methodall_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
}
} // namespace kiv_detail
/* In C++ the variadic call pads missing arguments with 0 explicitly. */
#ifndef KIV_NO_CALL_MACROS
#define hashtab_methodall(...) ::kiv_detail::hashtab_methodall_words(__VA_ARGS__)
#endif
#endif

#endif
