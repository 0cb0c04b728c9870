// Patcher documents read from files, buffers and dictionaries, the parse
// cache that lets one load read a file used many times only once, and the
// device files that wrap a patcher in tagged blocks.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _hashtab;

// The number of jpatcher_load_namespace calls in progress.
extern KIV_API long g_jpatcher_loaddepth;

// A number for the outermost build of a document in progress (from a file,
// a buffer or a dictionary), new for each such build; 0 when none is. What
// a load reads again for every box or cord it makes may be kept for the
// rest of the build under it.
KIV_API long jpatcher_loadserial(void);

// 1 when the file opens, its first 256 bytes can be read and they hold
// "patcher" in double quotes; else 0 (a shorter file is not a patcher).
KIV_API long jpatcher_dictionaryfile_isjpatcher(const char *name, short id);

// A JSON patcher file as a new patcher made in the class namespace `ns`
// (box when null or empty); null when the file is not a JSON patcher or
// after posting why it could not be loaded.
KIV_API t_object *jpatcher_load(const char *name, short id, long argc, t_atom *argv);
KIV_API t_object *jpatcher_load_namespace(const char *name, short id, long argc, t_atom *argv, t_symbol *ns);

// length bytes of JSON text as a new patcher; name may be null and id 0.
// jpatcher_load_frombuffer without text (or with length 0) answers a new
// empty patcher.
KIV_API t_object *jpatcher_load_frombuffer_namespace(const char *name, short id, const char *text,
                                                     long length, long argc, t_atom *argv, t_symbol *ns);
KIV_API t_object *jpatcher_load_frombuffer(const char *name, short id, const char *text, long length,
                                           long argc, t_atom *argv);

// A patcher made of a dictionary of its attributes (the window's rectangle,
// title and flags, and boxes and lines when it has them), for the program's
// own windows that are patchers; the dictionary is freed. Null when there is
// no dictionary or no patcher could be made of it.
t_object *jpatcher_newfromdictionary(struct _dictionary *d);

// The patcher one of the program's own windows builds its content in (a
// tool window, a pop-up, a panel): jpatcher_newfromdictionary's patcher
// without scroll bars and, when `lock` is non-zero, locked (0 leaves it as
// the description says), with `client` attached to it when given. Null
// when no patcher could be made.
t_object *jpatcher_newwindowpatcher(struct _dictionary *d, long lock, t_object *client);

// A parsed document as a new patcher. Its "patcher" dictionary gets the
// arguments, the file name and folder, and the class namespace written
// into it; it stays owned by the document.
KIV_API t_object *jpatcher_load_fromdictionary_namespace(const char *name, short id,
                                                         struct _dictionary *document, long argc,
                                                         t_atom *argv, t_symbol *ns);
KIV_API t_object *jpatcher_load_fromdictionary(const char *name, short id, struct _dictionary *document,
                                               long argc, t_atom *argv);

// A top-level load from a buffer: clears the loadbang queue when it is the
// outermost load and runs loadbang when it ends, as a file load does.
KIV_API t_object *lowload_jpatcher_frombuffer(const char *text, long length);
// The same, the next patcher made copying the entries of `table` into its
// obex.
KIV_API t_object *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length,
                                                                struct _hashtab *table);

// Bracket several loads that share one parse cache.
KIV_API void jpatcher_bulk_load_begin(void);
KIV_API void jpatcher_bulk_load_end(void);
// How many patcher documents have been parsed since start-up: a load
// statistic, which shows the parse cache at work.
KIV_API long jpatcher_documentparses(void);
// Whether a parse cache exists, and how many documents it holds.
KIV_API long jpatcher_parsecache_count(void);

// A device file's "ptch" data in a new handle: 0, or -1 when the file does
// not open or holds no "okpf" block followed by a "ptch" block.
KIV_API long loader_loadokvd_tohandle(const char *name, short id, t_handle *handle);
// From the file's position, skips blocks up to one whose tag is *tag (any
// when *tag is 0), reads its data into a new handle and writes its tag,
// length and handle. -1 at the end of the file or on a short read.
KIV_API long loader_loadokvd_nextblock_oftype(t_filehandle file, t_fourcc *tag, long *length,
                                              t_handle *handle);
// The patcher of a device from its "ptch" data; table may be null.
KIV_API t_object *lowload_jpatcher_fromokvd_data(const char *name, const char *data, long length,
                                                 struct _hashtab *table);

// Installs the patcher documents into the kernel's loader.
KIV_API void patcher_load_init(void);

KIV_EXTERN_C_END

// What one load of a document may build, the patchers of the files its
// boxes name included: a few small files whose boxes name the next file
// multiply at every level, and a text of tiny objects holds a hundred
// times its size. Past a bound the load says so in the console and builds
// no further patcher. Tests lower them.
struct t_jpatcher_loadbudget {
    long maxpatchers = 4000;  // patchers made from documents
    long maxboxes = 100000;   // boxes those documents hold
    long maxobjects = 300000; // JSON objects of the documents read
};
t_jpatcher_loadbudget &jpatcher_loadbudget(void);
