/* Finding files by name: the search path and the other path lists, their
   numbered preference slots saved in "kivsearchpaths.txt", the path cache
   that indexes every file of the search path by full and by base name, and
   the locate order (the collective being loaded, the asking patcher's
   folder, the default path, the path cache, the search path).

   Results: 0 when found, nonzero when not. On success the path id and the
   file's type are written and the name may be rewritten (a suffix added, a
   link followed); on failure the caller's name is left as given. Names are
   at most MAX_PATH_CHARS bytes. */
#ifndef KIV_LOCATE_H
#define KIV_LOCATE_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* Search flags of locatefile_extended_flags. */
enum {
    LOCATE_SKIP_COLLECTIVES = 1, /* no search in open collectives */
    LOCATE_SUPPORT_ONLY = 2,     /* no project; only the support list after the collectives */
    LOCATE_SKIP_DEFAULT = 8      /* skip the patcher's folder and the default path */
};

/* ================================================================ locating */

KIV_API short locatefile_extended(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                                  short count);
KIV_API short locatefile_extended_flags(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                                        short count, long flags);
KIV_API short locatefile_extended_flags_internal(char *name, int16_t *id, t_fourcc *type,
                                                 const t_fourcc *types, short count, long flags);
KIV_API short locatefile_pathlist(t_pathlink *list, char *name, int16_t *id, t_fourcc *type,
                                  const t_fourcc *types, short count);
KIV_API short locatefilelist(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count);
/* Older forms: *flag 1 when the file is of type "kivb". */
KIV_API short locatefile(char *name, int16_t *id, int16_t *flag);
KIV_API short locatefiletype(char *name, int16_t *id, t_fourcc type, t_fourcc creator);
KIV_API short locateanyfile(char *name, char *result, int16_t *id);
KIV_API short path_searchpathname(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                                  t_fourcc creator, short count);
KIV_API short path_searchfilelist(t_pathlink *list, char *name, int16_t *id, t_fourcc *type,
                                  const t_fourcc *types, t_fourcc creator, short count, short resolve);
KIV_API short path_findfile(char *name, int16_t *id, char *result, t_fourcc *type, const t_fourcc *types,
                            t_fourcc creator, short count, short resolve);
KIV_API short path_resolvefile(char *name, int16_t *id, char *result);
KIV_API short path_pathlistextendedsearch(t_pathlink *list, char *name, int16_t *id, t_fourcc *type,
                                          const t_fourcc *types, short count);
KIV_API short path_xpcollextendedsearch(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                                        short count);
KIV_API short path_locatefile_defaultsearchpath(char *name, int16_t *id, t_fourcc *type,
                                                const t_fourcc *types, short count);
KIV_API short path_getkivfiletype(const char *name, int16_t id, t_fourcc *type);
KIV_API short path_extendedfileinfo(const char *name, int16_t id, t_fileinformation *info,
                                    const t_fourcc *types, short count, long flags);
KIV_API short path_fileisresource(const char *name, int16_t id);
KIV_API short getfiletype(const char *name, int16_t id, t_fourcc *type);
/* The new folder when the file is now found under another name or folder
   than `id`; 0 otherwise. */
KIV_API int16_t updatepath_pathhaschanged(const char *name, int16_t id);
KIV_API long path_getsearchpath_forcontext(long *count, int16_t **list);
/* The complete-search switch ("useslowbutcompletesearching"). */
KIV_API void path_setcompletesearch(long on);
KIV_API long path_getcompletesearch(void);

/* ================================================================ search paths */

/* Preference kinds. */
enum { PATH_PREF_STARTUP = 0, PATH_PREF_SEARCH = 1, PATH_PREF_HELP = 3 };
/* Slot flags. */
enum { PATH_SLOT_RECURSIVE = 1, PATH_SLOT_STARTUP = 16 };

/* The lists (heads of singly linked entries in search order). */
KIV_API t_pathlink **path_searchlist(void);
KIV_API t_pathlink **path_startuplist(void);
KIV_API t_pathlink **path_helplist(void);
KIV_API t_pathlink **path_supportlist(void);

KIV_API void path_addtolist(t_pathlink **list, int16_t id, int16_t recursive);
KIV_API void path_removefromlist(t_pathlink **list, int16_t root);
KIV_API void path_remove(t_pathlink **list, int16_t id, long children);
KIV_API void path_settemp(t_pathlink **list, int16_t id, long children, int16_t mark);
KIV_API void path_addpath(int16_t id, int16_t recursive, long slot);
KIV_API void path_addsearchpath(int16_t id, int16_t parent);
KIV_API void path_removepath(int16_t id);
KIV_API void path_removenamed(const char *text);
KIV_API void path_addnamed(long kind, const char *text, int16_t recursive);
KIV_API void path_makefromsymbol(long kind, t_symbol *s, int16_t recursive);
KIV_API void path_addtoskiplist(const char *name);
KIV_API short path_checkskiplist(const char *name);
KIV_API short path_folder_filtered(int16_t id);
KIV_API short path_folder_filtered_by_name(const char *name);
KIV_API void path_setpermanent(void);

KIV_API short nameinpath(const char *name, int16_t *id);
KIV_API short path_nameinpath(const char *name, int16_t root, int16_t *id);
KIV_API short path_sysnameinpath(const char *name, int16_t *id);
KIV_API void path_printlist(t_pathlink *list);
KIV_API char **path_tobuffer(t_pathlink *list);
KIV_API void path_printnamed(const char *name);

/* Preference slots, numbered from 1. */
KIV_API void path_setprefstring(long kind, long index, t_symbol *path, long flags, t_symbol *label,
                                long save);
KIV_API short path_getprefstring(long kind, long index, t_symbol **result);
KIV_API void path_getpreflabel(long kind, long index, t_symbol **result);
KIV_API void path_getprefflags(long kind, long index, long *result);
KIV_API long path_getprefsize(long kind);
KIV_API long path_expandsearchnames(long index, long reading, long flags);
/* Writes "kivsearchpaths.txt" (authoring edition); reads it back. */
KIV_API short path_saveprefpaths(void);
/* Writes "kivsearchpaths.txt" in any edition: for the user's own edits of
   the slots, which must outlast the run. */
KIV_API short path_writeprefpaths(void);
KIV_API short path_readprefpaths(void);
KIV_API void path_initprefs(void);
KIV_API void path_getprefpaths(void);
KIV_API void path_getapppaths(void);
KIV_API void path_buildresources(void);
KIV_API long path_addfolders(long count, t_symbol **paths);

/* Messages of `kiv` handled by the search path: "setsearchpath",
   "setsearchpath_nonrecursive", "sethelppath", "setactionpath",
   "sendapppath", "pathtest", "dumppathcache", "useslowbutcompletesearching",
   "enablepathcache", "getenablepathcache". 0 when the selector is one of
   these. */
KIV_API short path_message(t_symbol *s, long argc, t_atom *argv);
/* Adds the file layer's messages (the search path's above and the file-type
   registry's "fileformat", "definesniffer" and "formats") to the global
   receiver's class. */
KIV_API void files_receivermethods(t_kivclass *c);

/* ================================================================ path cache */

typedef struct _pathcache_fast t_pathcache_fast;
typedef void (*t_pathcache_folderchanged)(void *arg, int16_t id);

KIV_API t_pathcache_fast *pathcache_fast_new(long slots);
KIV_API void pathcache_fast_free(t_pathcache_fast *cache);
KIV_API short pathcache_fast_addfolder(t_pathcache_fast *cache, int16_t id);
KIV_API short pathcache_fast_addfile(t_pathcache_fast *cache, const char *name, int16_t id, t_fourcc type);
KIV_API void pathcache_fast_removefolder(t_pathcache_fast *cache, int16_t id);
KIV_API short pathcache_fast_removefile(t_pathcache_fast *cache, const char *name);
KIV_API short pathcache_fast_removefileinfolder(t_pathcache_fast *cache, const char *name, int16_t id);
KIV_API short pathcache_fast_locatefile(t_pathcache_fast *cache, char *name, int16_t *id, t_fourcc *type,
                                        const t_fourcc *types, short count);
KIV_API short pathcache_fast_containsfolder(t_pathcache_fast *cache, int16_t id);
/* A new array of the indexed folders (free with sysmem_freeptr); their count
   in *count. */
KIV_API int16_t *pathcache_fast_getpaths(t_pathcache_fast *cache, long *count);
KIV_API void pathcache_fast_setfolderchangedcallback(t_pathcache_fast *cache, t_pathcache_folderchanged fn,
                                                     void *arg);
KIV_API void pathcache_fast_dump(t_pathcache_fast *cache);
/* Files and base names indexed (diagnostics). */
KIV_API long pathcache_fast_filecount(t_pathcache_fast *cache);

KIV_API void path_buildcache(void);
KIV_API t_pathcache_fast *path_getcache(void);
KIV_API void path_dumppathcache(void);
KIV_API short path_insearchpath(int16_t id);
KIV_API void path_pathcache_notifyfolderchanged(void *arg, int16_t id);
KIV_API short path_addfile(const char *path);
KIV_API short path_doaddfile(const char *path, long single);
KIV_API short path_canaddpath(int16_t id);
KIV_API short path_removefile(const char *path);
KIV_API short path_doremovefile(const char *path, long single);
KIV_API long path_addfiles(long count, t_symbol **paths);
KIV_API long path_removefiles(long count, t_symbol **paths);
/* The switch "enablepathcache" (on at start). */
KIV_API void path_setenablepathcache(long on);
KIV_API long path_getenablepathcache(void);

KIV_EXTERN_C_END

#endif
