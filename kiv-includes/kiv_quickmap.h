/* The quick map: a two-way association of pairs of pointer-sized keys
   (key1, key2), found from either side; key2 can also be looked up
   approximately, as the smallest key2 not below a wanted value (compared
   as signed 64-bit numbers). Keys are compared by value and only
   referenced: the map never frees or messages them. */
#ifndef KIV_QUICKMAP_H
#define KIV_QUICKMAP_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _quickmap_tables;

typedef struct _quickmap {
    t_object ob;
    struct _quickmap_tables *tables; /* key1 to key2 and key2 to key1 */
} t_quickmap;

/* Sets up the class "quickmap" in "nobox" (run once by the object system's
   start-up): methods "add", "drop", "lookup_key1", "lookup_key2" and
   "lookup_key2_approximate". */
KIV_API void quickmap_initclass(void);

/* An empty map, or null when there is no memory. Free it with object_free. */
KIV_API t_quickmap *quickmap_new(void);
KIV_API void quickmap_free(t_quickmap *q);

/* Stores key1 to key2 and key2 to key1, replacing an earlier pair with the
   same key on either side (the other side's mapping of that pair stays
   until dropped). 0. */
KIV_API t_kiv_err quickmap_add(t_quickmap *q, void *key1, void *key2);
/* Removes key1 from the forward side and key2 from the backward side. 0, or
   -1 when key2 was absent. */
KIV_API t_kiv_err quickmap_drop(t_quickmap *q, void *key1, void *key2);
/* 0 with the partner in *out; -1 with *out null when absent. */
KIV_API t_kiv_err quickmap_lookup_key1(t_quickmap *q, void *key1, void **key2);
KIV_API t_kiv_err quickmap_lookup_key2(t_quickmap *q, void *key2, void **key1);
/* The pair of key2 itself or else of the smallest key2 above it: 0 with its
   partner in *key1 and that key2 in *found; -1 with *key1 null and *found
   the wanted value when there is none. The walk starts from -1, so values
   below -1 find only pairs whose key2 follows a key2 not above them. */
KIV_API t_kiv_err quickmap_lookup_key2_approximate(t_quickmap *q, void *key2, void **key1, void **found);
/* Nonzero: the map is only read from now on and takes no lock. */
KIV_API void quickmap_readonly(t_quickmap *q, long readonly);

KIV_EXTERN_C_END

#endif
