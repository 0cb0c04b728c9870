/* Small stores the editor keeps around its edges: the simple preferences,
   patcher defaults scoped to a patcher and its subpatchers, and the file
   cache folder with its index. */
#ifndef KIV_SMALLSTORES_H
#define KIV_SMALLSTORES_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* Reads "kivsimplepreferences.json" from the preferences folder (an empty
   dictionary when it cannot be read; an unreadable file is copied aside
   before anything is written over it) and watches the dictionary: every
   store is written back once per main-thread turn. Once. */
KIV_API void simpleprefs_init(void);
/* The dictionary; callers store and read their own keys and never free it. */
KIV_API struct _dictionary *simpleprefs_dictionary(void);
/* Writes the dictionary to "kivsimplepreferences.json" now (a change to an
   existing key is not noticed by the watcher); the writer's result, -1
   before the dictionary exists or when the file may not be written over. */
KIV_API t_kiv_err simpleprefs_watcher_qfn(void *ignored);

/* The most atoms one scoped default holds: a caller's array of this size
   always takes the value patcher_getdefault copies out. */
#define PATCHER_DEFAULT_MAXATOMS 256
/* scope: a patcher, or (t_object *)-1 for all patchers. 0; -1 for a value
   longer than PATCHER_DEFAULT_MAXATOMS (nothing stored). */
KIV_API t_kiv_err patcher_setdefault(t_object *scope, t_symbol *name, long count, t_atom *atoms);
/* The value that applies to the patcher: its own, its nearest parent's, or
   that of all patchers. 0, or -1 (out-arguments untouched). */
KIV_API t_kiv_err patcher_getdefault(t_object *patcher, t_symbol *name, long *count, t_atom *atoms);
KIV_API t_kiv_err patcher_removedefault(t_object *scope, t_symbol *name);

/* The cache folder "Cache" in the preferences folder and its index
   "cacheinfo.json". */
KIV_API void kivcache_init(void);
KIV_API short kivcache_getpath(void);
KIV_API long kivcache_checkfile(t_symbol *key, short path, const char *name);
KIV_API void kivcache_usefile(t_symbol *key, short path, const char *name);

KIV_EXTERN_C_END

#endif
