/* The index map: a sequence of distinct pointer-sized data (row
   identifiers) in a chosen order that answers both "which datum is at
   position i" and "at which position is datum d" in constant time. The
   changing operations are serialised by the map's mutex; the readers take
   no lock and are meant for the thread that changes the map. */
#ifndef KIV_INDEXMAP_H
#define KIV_INDEXMAP_H

#include "kiv_linklist.h"
#include "kiv_threads.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* One record per datum: its current position, the datum, and the mark of
   a pending multiple delete. */
typedef struct _indexmap_entry {
    t_atom_long index;
    void *data;
    t_atom_long marked;
} t_indexmap_entry;

struct _indexmap_lookup;

typedef struct _indexmap {
    t_object ob;
    struct _indexmap_lookup *lookup; /* datum to its record */
    t_indexmap_entry **array;        /* the records in position order */
    t_atom_long capacity;            /* 100 at first, grown by 100 */
    t_atom_long count;
    t_systhread_mutex mutex;
} t_indexmap;

/* Sets up the class "indexmap" (not registered in a namespace); a second
   call does nothing. indexmap_new calls it. */
KIV_API void indexmap_initclass(void);

/* An empty map with capacity 100, or null when there is no memory. Free it
   with object_free. */
KIV_API t_indexmap *indexmap_new(void);
/* The free function: frees every record (never the data) and the mutex. */
KIV_API void indexmap_free(t_indexmap *m);
/* Frees the records, the lookup table and the array. */
KIV_API void indexmap_dealloc(t_indexmap *m);
/* Back to empty with capacity 100. */
KIV_API void indexmap_clear(t_indexmap *m);

/* Appends d at position count. */
KIV_API void indexmap_append(t_indexmap *m, void *d);
/* Inserts d at index (0 to count) moving the later data up by one. A datum
   already present, or an index outside 0 to count, is refused. */
KIV_API void indexmap_insert(t_indexmap *m, t_atom_long index, void *d);
/* Removes d. 0; -1 when d is absent. */
KIV_API t_kiv_err indexmap_delete(t_indexmap *m, void *d);
/* Removes each of the n data that is present, in one pass. 0. */
KIV_API t_kiv_err indexmap_delete_multi(t_indexmap *m, t_atom_long n, void **data);

/* The datum at index; null outside 0 to count - 1. */
KIV_API void *indexmap_datafromindex(t_indexmap *m, t_atom_long index);
/* *index set to d's position. 0; -1 when absent (*index untouched). */
KIV_API t_kiv_err indexmap_indexfromdata(t_indexmap *m, void *d, t_atom_long *index);
KIV_API t_atom_long indexmap_getsize(t_indexmap *m);

/* Reorders the data by fn (the contract of linklist_sort: nonzero when a
   may stay in front of b; stable). */
KIV_API void indexmap_sort(t_indexmap *m, t_linklist_cmpfn fn);

KIV_EXTERN_C_END

#endif
