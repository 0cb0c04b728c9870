// Services that the file-type registry, folder listings, the search path,
// the path cache and the locator need from subsystems built elsewhere (file
// kinds, the file database, packages, projects, collectives, patchers and
// the File Preferences window). Each is a table of functions that its own
// subsystem installs once (filesseam_set_<service>); until then the seam
// does what the system does when the service has nothing to offer, as said
// beside each call, and never reports work it did not do.
#pragma once

#include "kiv_path.h"

// ---------------------------------------------------------------- file kinds
struct t_filesseam_filekinds {
    // Registers a suffix and type with the named file kind.
    void (*add)(t_symbol *kind, t_symbol *suffix, t_fourcc type, t_symbol *description);
    // Sets the icon file of a kind.
    void (*seticon)(t_symbol *kind, const char *iconfile);
};
void filesseam_set_filekinds(const t_filesseam_filekinds *s);
// Without file kinds nothing is registered with a kind.
void filesseam_filekind_add(t_symbol *kind, t_symbol *suffix, t_fourcc type, t_symbol *description);
void filesseam_filekind_seticon(t_symbol *kind, const char *iconfile);

// ---------------------------------------------------------------- file database
struct t_filesseam_filedb {
    void (*addfile)(const char *nativepath);
    void (*singleton_add)(const char *nativepath);
    // 0 when the database removed a file it knew as a single file.
    long (*removefile)(const char *nativepath);
    void (*update_setready)(void);
    // kivdb_addfolder_kind_package: a package's folder, whose files are of
    // the kind, joins the database.
    void (*addfolder_kind_package)(int16_t path, t_symbol *kind, t_symbol *package);
    // kivdb_config: the database takes in the folders it was given.
    void (*config)(void);
};
void filesseam_set_filedb(const t_filesseam_filedb *s);
// Without the file database nothing is recorded and no single file is known
// (removal answers -1).
void filesseam_filedb_addfile(const char *nativepath, bool single);
long filesseam_filedb_removefile(const char *nativepath);
void filesseam_filedb_update_setready(void);
void filesseam_filedb_addfolder_kind_package(int16_t path, t_symbol *kind, t_symbol *package);
void filesseam_filedb_config(void);

// ---------------------------------------------------------------- packages
struct t_filesseam_packages {
    // Names of the support folder's subfolders that join the search path;
    // the count, with the names in `names` (at most `max`).
    long (*getsearchpaths)(t_symbol **names, long max);
    // Adds the packages' folders to the search path.
    void (*path_build)(void);
    // Holds the package start-up while an old user folder is copied;
    // nonzero cancels the copy.
    long (*suspend_startup)(void);
    void (*resume_startup)(void);
    // The path ids of the existing subfolders of that name in every enabled
    // package, in package order (flags nonzero: the folder of that name on
    // the search path first); the count, the ids in `ids` (at most `max`).
    long (*createsubpathlist)(const char *name, long flags, int16_t *ids, long max);
};
void filesseam_set_packages(const t_filesseam_packages *s);
// Without the package layer there are no package folders, no search folder
// names, nothing to hold (0) and nothing to resume.
long filesseam_packages_getsearchpaths(t_symbol **names, long max);
void filesseam_packages_path_build(void);
long filesseam_packages_suspend_startup(void);
void filesseam_packages_resume_startup(void);
// Without the package layer no package has such a folder (0).
long filesseam_packages_createsubpathlist(const char *name, long flags, int16_t *ids, long max);

// ---------------------------------------------------------------- projects
struct t_filesseam_projects {
    // The current project's own search for a file: 0 when found.
    short (*locatefile)(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types, short count,
                        long flags);
    // Folder `which` (0 or 1) of the default project folders; 0 when none.
    int16_t (*defaultpotentialvol)(long which);
    // The folders outside code should search for the current project; the
    // count, with a new list in *list.
    long (*getsearchpath)(int16_t **list);
};
void filesseam_set_projects(const t_filesseam_projects *s);
// Without projects no project is current: its search finds nothing (-1) and
// there are no project folders.
short filesseam_project_locatefile(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                   short count, long flags);
int16_t filesseam_project_defaultpotentialvol(long which);
long filesseam_project_getsearchpath(int16_t **list);

// ---------------------------------------------------------------- collectives
struct t_filesseam_collectives {
    // An entry `name` of an accepted type in any open collective: 0 with the
    // volume id and type, *fallback nonzero when the collective marks the
    // hit as a fallback.
    short (*locate)(const char *name, int16_t *vol, t_fourcc *type, const t_fourcc *types, short count,
                    long *fallback);
    // The same within one collective volume.
    short (*locateinvol)(const char *name, int16_t vol, t_fourcc *type, const t_fourcc *types, short count,
                         long *fallback);
    // The collective volume whose entries the current thread is loading (the
    // innermost loading context's "vol"); 0 when none.
    int16_t (*loadingvol)(void);
    // True when the program runs from a collective only.
    bool (*exclusive)(void);
    // The type of an entry of a collective volume; 0 when none.
    short (*filetype)(const char *name, int16_t vol, t_fourcc *type);
};
void filesseam_set_collectives(const t_filesseam_collectives *s);
// Without the collective layer no collective is open: nothing is found in
// one, nothing is being loaded from one, the mode is never exclusive.
short filesseam_coll_locate(const char *name, int16_t *vol, t_fourcc *type, const t_fourcc *types,
                            short count, long *fallback);
short filesseam_coll_locateinvol(const char *name, int16_t vol, t_fourcc *type, const t_fourcc *types,
                                 short count, long *fallback);
int16_t filesseam_coll_loadingvol(void);
bool filesseam_coll_exclusive(void);
short filesseam_coll_filetype(const char *name, int16_t vol, t_fourcc *type);

// ---------------------------------------------------------------- patchers
struct t_filesseam_patchers {
    // The folder ("vol") of the top patcher of the innermost event context
    // of the current thread that has one; 0 when none.
    int16_t (*contextfolder)(void);
};
void filesseam_set_patchers(const t_filesseam_patchers *s);
// Without patchers no patcher asks: there is no patcher folder (0).
int16_t filesseam_patcher_contextfolder(void);

// ---------------------------------------------------------------- File Preferences window
struct t_filesseam_filepreferences {
    void (*update)(void);
};
void filesseam_set_filepreferences(const t_filesseam_filepreferences *s);
// Without the window there is nothing to refresh.
void filesseam_filepreferences_update(void);
