// Projects: one folder with one project file gathering a user's patchers,
// externals, media and data. The project object files its items under six
// fixed categories, keeps a search path and a cache of the files found along
// it, reads and writes the project dictionary and keeps the folder organised.
#pragma once

#include "kiv_types.h"
#include "kiv_path.h"

#include <cstdint>

struct _dictionary;

KIV_EXTERN_C_BEGIN

enum {
    PROJECT_CATEGORY_COUNT = 6,
    PROJECT_NOFOLDER = 32767, // "no folder": a project or item without a file on disk
};

// Display flags of an item, as getitemincategory answers them.
enum {
    PROJECT_ITEM_TOPLEVEL = 1 << 0,
    PROJECT_ITEM_EXPLICIT = 1 << 1,
    PROJECT_ITEM_LOCAL = 1 << 2,
    PROJECT_ITEM_MISSING = 1 << 3,
    PROJECT_ITEM_CHANGED = 1 << 4,
    PROJECT_ITEM_MARKED = 1 << 5,
};

// Creation flag: top-level patchers are not opened on load.
enum { PROJECT_FLAG_DONTOPEN = 1 };

typedef struct _project t_project;
typedef struct _dataspec t_dataspec;

// Registers the class and the category list; run once (projects_startup).
void project_init(void);
void project_shutdown(void);

// The category names in order, and the category a file kind lands in
// (-1 never: "other" takes every kind the others refuse).
t_symbol *project_category_name(long index);
long project_category_forkind(const char *kind);

t_project *project_new(t_symbol *name, int16_t folder, long flags);
t_object *project_load(const char *filename, int16_t folder);
// A new project without a folder ("Untitled"), among the open projects.
t_project *project_newuntitled(void);
// Frees a project and its items.
void project_free(t_project *x);

t_symbol *project_getname(t_project *x);
int16_t project_getprojectfolder(t_project *x);
// The project folder's own name into text (MAX_PATH_CHARS); empty without
// a folder.
void project_getprojectfoldername(t_project *x, char *text);

// The watchers of the project folder and its category folders: started
// while organising is on, stopped around the project's own moves, freed
// when organising goes off (also the message "releaseresources").
void project_filewatchers_start(t_project *x);
void project_filewatchers_stop(t_project *x);
void project_filewatchers_free(t_project *x);
// Watches an item's file in `folder` (0: where the file is found now); a
// watcher of another folder is replaced.
void project_watch_dataspec_forfile(t_project *x, t_dataspec *item, int16_t folder);
void project_watch_dataspec(t_project *x, t_dataspec *item);
// The file search in the default path, refused (-1) when that path is a
// project's folder or lies among the projects.
short project_locatefile_defaultsearchpath(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                           short count);

// Adding files and items. project_add_file answers 1 when an item was added.
long project_add_file(t_project *x, const char *name, int16_t folder, t_symbol *before, t_dataspec **item);
long project_addfolder(t_project *x, int16_t folder);
t_dataspec *project_create_dataspec(t_project *x, t_symbol *name, const char *kind, long explicit_, long local,
                                    long toplevel, int16_t folder);
void project_delete_dataspec(t_project *x, t_dataspec *item, long force);
// Files a made item under its category, in front of `before` when given.
long project_add_dataspec(t_project *x, t_dataspec *item, t_dataspec *before);
// The item of that name in any category, without regard to case; null when none.
t_dataspec *project_finditem(t_project *x, const char *name);
// Makes `child` depend on `parent` (an implicit item when child was not explicit).
void project_item_addparent(t_project *x, t_dataspec *child, t_symbol *parent);

// Items of a category in their order: the count, and the name and display
// flags of one (0 when the index is outside the category).
long project_getcategorycount(t_project *x, t_symbol *category);
long project_getitemincategory(t_project *x, t_symbol *category, long index, t_symbol **name, long *flags);
long project_item_flags(const t_dataspec *item);
t_symbol *project_item_name(const t_dataspec *item);
const char *project_item_kind(const t_dataspec *item);
int16_t project_item_folder(const t_dataspec *item);
void project_item_setlocal(t_dataspec *item, long local);

// The project dictionary and file.
struct _dictionary *project_serialize(t_project *x);
struct _dictionary *project_serialize_contents(t_project *x, long exclude_toplevel);
struct _dictionary *project_serialize_searchpath(t_project *x);
long project_deserialize(t_project *x, struct _dictionary *d);
void project_deserialize_contents(t_project *x, struct _dictionary *d);
void project_deserialize_searchpath(t_project *x, struct _dictionary *d);
// Writes "<name>.kivproj" into the project folder; 0 when written.
long project_write(t_project *x);
char *project_dictionary_getconformedstring(struct _dictionary *d, t_symbol *key);
long project_getsetting(t_project *x, t_symbol *name);
void project_setsetting(t_project *x, t_symbol *name, long value);

short path_torelativepath(int16_t base, const char *target, char *out);
short path_fromrelativepath(int16_t base, const char *relative, char *outname, int16_t *outpath, long create);
short path_isrelativepath(const char *text);

// Search path and location.
long project_searchpath_doadd(t_project *x, t_symbol *path, long recursive, long index, long enabled,
                              long includeincollective, t_symbol *label, struct _dictionary *entry);
void project_searchpath_addself(t_project *x);
long project_searchpath_count(t_project *x);
void project_pathcache_rebuild(t_project *x);
short project_object_locatefile(t_project *x, char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                short count, long flags);
short project_locatefile_flags(t_project *x, char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                               short count, long *local, long flags);
long project_getsearchpath(t_project *x, int16_t **list);
int16_t project_getpathforcategory(t_project *x, long category);
// Sorts the project folder's files into their category folders (force: every
// file, not only items, even while patchers are open); 1 when anything moved.
long project_organize(t_project *x, long force);
// Consolidating copies every item's file into its category folder and sets
// the files no item uses aside in "_DeletedItems"; deconsolidating lets items
// use copies found outside the project again.
long project_consolidate(t_project *x, long consolidate, long archive);
// The default folder for new projects ("Projects") or device projects ("Kiv
// for Tarn Devices") in the user's program folder: the existing one (0 when
// none), or the one made on demand.
int16_t project_getdefaultpotentialvol(long device);
// The default folders as the user chose them (the preferences "Default
// Folder for Projects" and "...Device Projects"): set from a folder (the
// folder itself when it has the proper name, else its subfolder of that
// name, made when missing), set from a text (written back as stored; an
// empty text is ignored, one that names no whole path is emptied), and the
// text (the existing folder in the user's program folder when none was
// chosen).
void project_setdefaultpath(int16_t folder, long device);
void project_setdefaultpotentialpath(char *text, long device);
void project_getdefaultpotentialpath(char *text, long device);
int16_t project_get_defaultpath(t_project *x);
// 1 when organising and recursive walks leave the folder out.
long project_folder_filtered(t_project *x, const char *parentpath, const char *name, long deep);
// Finds a file in a folder or, depth first, in its unfiltered subfolders;
// 0 with the folder it lies in, else -1.
short project_path_resolvefile_recursive(const char *name, int16_t folder, int16_t *outpath);

// Opens a patcher item (when it is not open) and answers its patcher.
t_object *project_open_patcher(t_project *x, t_symbol *name, long visible);
// Opens an item: a patcher as a document of the project, any other file in
// the text editor (null then).
t_object *project_open_dataspec_vis(t_project *x, t_dataspec *item, long visible);

// Reloads the project from its file (deferred): a new object replaces it.
void project_reload(t_project *x);
// Copies the project folder into `folder` under the new name and opens the
// copy; null when the name is not a plain folder name or the copy exists.
t_project *project_clone(t_project *x, t_symbol *newname, int16_t folder);
// Unpacks a zipped project into `folder` and opens it; an archive naming
// files outside its folder is refused and leaves nothing behind.
t_object *project_unpack(const char *archive, int16_t folder);
// Zips a duplicate of the project into `zipfile` (a full path); 0 when written.
long project_archive(t_project *x, const char *zipfile);

// Device projects: a device patcher's own project, stored in its document.
t_project *project_newfromdevicepatcher(t_symbol *name, t_object *patcher);
t_object *project_newfrompatcherdictionary(t_object *patcher, struct _dictionary *d);
void project_embed_in_existing_patcher(t_project *x, t_object *patcher);
long project_is_device(t_project *x);
// A device whose patcher was loaded from a collective: 1 with the collective
// (when asked for), which its files are found in first.
long project_is_frozendevice(t_project *x, t_object **collective);
void project_set_devpathtype(t_project *x, long type);
void project_set_devpath(t_project *x, t_symbol *path, long rebuild);
int16_t project_get_devpath(t_project *x);
t_symbol *project_getdevpathtext(t_project *x);
// Exporting as a device file: possible when exactly one item is top-level
// and its patcher file can be found; the export asks for the file and
// writes it (0), or answers -1.
long project_exportokvd_enabled(t_project *x);
long project_do_exportokvd(t_project *x);
// The device snapshot an archive of a device project is: the device file
// (named devicefile in the folder of the device patcher) zipped into
// zipfile (a full path); 0, or -1 when there is no such device file.
long project_freezedevice_and_ziptofile(t_project *x, const char *devicefile, int16_t folder, const char *zipfile);

// The project the current event context leads to; null when none.
t_object *event_getproject(t_object **patcher);

KIV_EXTERN_C_END
