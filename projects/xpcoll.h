// Open collectives: the entries of a collective file as a volume of the
// path table, so that a patcher loaded from one finds its abstractions,
// texts and external objects inside it.
#pragma once

#include "kiv_path.h"
#include "kiv_sysfile.h"
#include "projects/xpcoll_format.h"

KIV_EXTERN_C_BEGIN

typedef struct _xpcoll t_xpcoll;

typedef struct _xpcentry {
    t_object ob;
    t_xpcoll_record *rec; // the fields of the directory
    t_symbol *key;        // the lower-cased name
    t_xpcoll *owner;
    // Merging into a project folder.
    int16_t diskpath;
    uint32_t diskmoddate;
    uint32_t disksize;
    long mergeaction; // initially 2
} t_xpcentry;

// The client of a collective's loaded documents: (argument, collective,
// loaded object).
typedef void (*t_xpcoll_clientfn)(void *arg, t_xpcoll *coll, t_object *loaded);

// Start-up: the shared temporary folder "kvt", the volume counter, the
// services of the file layer. Safe to call more than once.
KIV_API void xpcoll_init(void);
KIV_API void xpcoll_close(void);
// Turns the step-by-step listing of directory reading on (nonzero) or off.
KIV_API void xpcoll_setdebug(long on);

KIV_API t_xpcoll *xpcoll_open(const char *name, int16_t path, t_fourcc type, long load, long loadarg,
                              void *loadcontext);
KIV_API t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, t_filehandle fh, long load,
                                     long loadarg, void *loadcontext);
KIV_API t_xpcoll *xpcoll_fromnameddata(char **h, long create, const char *name);
KIV_API void xpcoll_load(t_xpcoll *x, long loadarg, void *loadcontext);
KIV_API short xpcoll_filesearch(const char *name, int16_t vol, int16_t *path, t_fourcc *type,
                                const t_fourcc *types, short count, long *lowpriority);
KIV_API short xpcoll_openfile(const char *name, int16_t vol, t_filehandle *fh, short perm);
KIV_API short xpcoll_gettype(const char *name, int16_t vol, const t_fourcc *types, short count,
                             t_fourcc *type);
KIV_API short xpcoll_extload(const char *name, t_symbol *classname, int16_t path);
KIV_API void xpcoll_reference(t_xpcoll *x);
KIV_API void xpcoll_dereference(t_xpcoll *x);
KIV_API int16_t xpcoll_getvol(t_xpcoll *x);
KIV_API int16_t xpcoll_getpath(t_xpcoll *x);
KIV_API t_xpcoll *xpcoll_fromvolid(int16_t vol);
KIV_API short xpcoll_voltoname(int16_t vol, char *name);
KIV_API short xpcoll_sourcetype(void *ignored, int16_t vol);
KIV_API int16_t xpcoll_gettemppath_forinstance(t_xpcoll *x);
KIV_API void xpcoll_setclientcallback(t_xpcoll *x, t_xpcoll_clientfn fn, void *arg);
KIV_API short event_locatefile_collectiveload(char *name, int16_t *path, t_fourcc *type,
                                              const t_fourcc *types, short count);

// The collective's entries, in directory order; its name; its reference
// count.
KIV_API long xpcoll_getnumentries(t_xpcoll *x);
KIV_API t_xpcentry *xpcoll_getentry(t_xpcoll *x, long index);
KIV_API t_symbol *xpcoll_getname(t_xpcoll *x);
KIV_API long xpcoll_getrefcount(t_xpcoll *x);
// The entry found by a name lookup (null name: the main patcher).
KIV_API t_xpcentry *xpcoll_findentry(t_xpcoll *x, const char *name);

// The shared temporary folder "kvt"; 0 when it could not be made.
KIV_API int16_t xpcoll_sharedtemppath(void);

KIV_EXTERN_C_END

// Shared with the writer: making a collective, its file handle, adding an
// entry record, and freeing.
t_xpcoll *xpcoll_make(t_symbol *name, int16_t path, bool volume);
void xpcoll_sethandle(t_xpcoll *x, t_filehandle fh);
t_filehandle xpcoll_gethandle(t_xpcoll *x);
t_xpcentry *xpcoll_addrecord(t_xpcoll *x, const t_xpcoll_record &r);
void xpcoll_free(t_xpcoll *x);
// A bundle entry ("iLaX") made again as a bundle named like the entry in
// `folder`: unzipped from its stored form, from its executable piece, or
// from its own bytes; whatever stood under that name is replaced. 0 when
// made.
short xpcoll_rebuildbundle(t_xpcoll *x, t_xpcentry *e, const std::string &folder);
// Whether a file of that name was unpacked into the collective's temporary
// folder (its path cache of unpacked files knows it).
bool xpcoll_tempcache_has(t_xpcoll *x, const char *name);
