/* The object catalogue: every class the palette and the object browser can
   offer, its categories, palette look and digest, read at start-up from
   "obj-qlookup.json" in the interfaces folders, and filtered on demand.
   Main thread. */
#ifndef KIV_OBJDATA_H
#define KIV_OBJDATA_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _hashtab;

/* One category: its name and its entry dictionaries, sorted by "name"
   ignoring case (a small object: freeing it frees the entries it made
   itself, never the catalogue's). */
typedef struct _objdata_category t_objdata_category;

/* Accepts (nonzero) or refuses a catalogue entry or kind-query row. */
typedef long (*t_objdata_filter)(void *data, t_symbol *name, t_symbol *digest, long flags, t_symbol *role);

KIV_API long objdata_init(void);
/* The same from "obj-qlookup.json" of that folder (with the packages'). */
KIV_API long objdata_init_fromfolder(int16_t folder);
/* A new table from category name to a category of the accepted entries
   (the caller frees it); flags 2 adds the rows of the kind queries as
   categories of their own. Null when no catalogue was read. */
KIV_API struct _hashtab *objdata_performfilter(t_objdata_filter filter, void *data, long flags, long querycount,
                                               t_object **queries);
KIV_API long objdata_ismemberofcategory(t_symbol *name, t_symbol *category);
KIV_API t_symbol *objdata_getcategorybadge(t_symbol *category);
KIV_API void objdata_addobjecttocategory(t_symbol *name, t_symbol *category);
KIV_API void objdata_setcategorybadge(t_symbol *category, t_symbol *badge);
/* The object browser's order: "Basic" first, then ascending byte order. */
KIV_API long objdata_categoryname_sort(t_objdata_category *a, t_objdata_category *b);

KIV_API t_symbol *objdata_category_name(t_objdata_category *c);
KIV_API long objdata_category_count(t_objdata_category *c);
KIV_API struct _dictionary *objdata_category_entry(t_objdata_category *c, long index);

/* The sample client of the results list box. */
KIV_API void objectsearch_initclass(void);

KIV_EXTERN_C_END

#endif
