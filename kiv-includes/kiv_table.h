/* Named integer tables: the data of a table object (class "tabledata")
   bound to a name, for expressions and external objects. */
#ifndef KIV_TABLE_H
#define KIV_TABLE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* The data handle and entry count of the table bound to name: 0, or -1
   (both places untouched) when no table is bound there. */
KIV_API short table_get(t_symbol *name, long ***handle, long *size);
/* Tells the table's clients that its data changed: 0, or -1 without a table. */
KIV_API short table_dirty(t_symbol *name);
/* Kept for old external objects; there is no table behind a bare handle. */
KIV_API void *tabfromhandle(void *handle);

KIV_EXTERN_C_END

#endif
