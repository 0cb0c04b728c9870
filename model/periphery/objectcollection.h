// Object collections: per class namespace and box class, short lists of
// texts typed into boxes ("recent": the last 20), kept in the simple
// preferences under "objectcollection".
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _atomarray;

KIV_API void objectcollection_initclass(void);
KIV_API void objectcollection_addtext(t_symbol *ns, t_symbol *classname, t_symbol *collection, t_symbol *text);
// The class name of the box's object, under the class name "newobj".
KIV_API void objectcollection_addobject(t_symbol *ns, t_symbol *collection, t_object *box);
KIV_API t_object *objectcollection_lookup(t_symbol *ns, t_symbol *classname);
KIV_API t_object *objectcollection_new(t_symbol *ns, t_symbol *classname);
// The list of a collection (most recent first), or null; owned by the collection.
KIV_API struct _atomarray *objectcollection_getlist(t_object *collection, t_symbol *name);
KIV_API long objectcollection_getindex(struct _atomarray *list, t_symbol *text);
KIV_API t_kiv_err objectcollection_parsekey(const char *key, t_symbol **ns, t_symbol **classname);
// Forgets every collection object (not what the preferences hold); the next
// set-up restores them from the simple preferences.
KIV_API void objectcollection_reset(void);

KIV_EXTERN_C_END
