/*
 * Forwards calls from the file layer to function tables that other subsystems install, so that
 * this layer needs no direct link to them. A subsystem hands its table to its filesseam_set_
 * function, which stores it in one of the static seams below. A wrapper fetches the current table,
 * tests both the table and the entry it needs, and then either calls through or gives a neutral
 * result such as 0, -1 or false. Calls made before installation are not queued: they have no
 * effect later, so a service must be installed before its calls count.
 */
#include "kernel/files/files_seams.h"

#include "kernel/seams/seam_table.h"

namespace
{

// Each service is published once by its subsystem and read from any thread.
template <class T> using Seam = t_seam_table<T>;

// One seam per service, so that a subsystem can be installed without the others. An installed
// table may still leave entries null, which is why the wrappers test the entry as well as the
// table.
Seam<t_filesseam_filekinds> s_filekinds;
Seam<t_filesseam_filedb> s_filedb;
Seam<t_filesseam_packages> s_packages;
Seam<t_filesseam_projects> s_projects;
Seam<t_filesseam_collectives> s_collectives;
Seam<t_filesseam_patchers> s_patchers;
Seam<t_filesseam_filepreferences> s_filepreferences;

} // namespace

// ---------------------------------------------------------------- file kinds
void filesseam_set_filekinds(const t_filesseam_filekinds *s)
{
    s_filekinds.set(s);
}

void filesseam_filekind_add(t_symbol *kind, t_symbol *suffix, t_fourcc type, t_symbol *description)
{
    // The table is fetched once into a local, so the null tests and the call act on the same table
    // even if another thread installs one in between.
    const t_filesseam_filekinds *t = s_filekinds.get();
    if (t && t->add)
        t->add(kind, suffix, type, description);
}

void filesseam_filekind_seticon(t_symbol *kind, const char *iconfile)
{
    const t_filesseam_filekinds *t = s_filekinds.get();
    if (t && t->seticon)
        t->seticon(kind, iconfile);
}

// ---------------------------------------------------------------- file database
void filesseam_set_filedb(const t_filesseam_filedb *s)
{
    s_filedb.set(s);
}

// A single file is passed to two entries, addfile first and then singleton_add; with single false
// it goes to addfile alone. The entries are tested separately, so a table that has one of them
// still gets that call.
void filesseam_filedb_addfile(const char *nativepath, bool single)
{
    const t_filesseam_filedb *t = s_filedb.get();
    if (!t)
        return;
    if (t->addfile)
        t->addfile(nativepath);
    if (single && t->singleton_add)
        t->singleton_add(nativepath);
}

// Without the service the answer is -1 and not 0, because 0 tells the caller that a file was
// removed.
long filesseam_filedb_removefile(const char *nativepath)
{
    const t_filesseam_filedb *t = s_filedb.get();
    return (t && t->removefile) ? t->removefile(nativepath) : -1;
}

void filesseam_filedb_update_setready(void)
{
    const t_filesseam_filedb *t = s_filedb.get();
    if (t && t->update_setready)
        t->update_setready();
}

void filesseam_filedb_addfolder_kind_package(int16_t path, t_symbol *kind, t_symbol *package)
{
    const t_filesseam_filedb *t = s_filedb.get();
    if (t && t->addfolder_kind_package)
        t->addfolder_kind_package(path, kind, package);
}

void filesseam_filedb_config(void)
{
    const t_filesseam_filedb *t = s_filedb.get();
    if (t && t->config)
        t->config();
}

// ---------------------------------------------------------------- packages
void filesseam_set_packages(const t_filesseam_packages *s)
{
    s_packages.set(s);
}

// When this gives 0 for want of a table, `names` has not been written; read no more elements than
// the count returned.
long filesseam_packages_getsearchpaths(t_symbol **names, long max)
{
    const t_filesseam_packages *t = s_packages.get();
    return (t && t->getsearchpaths) ? t->getsearchpaths(names, max) : 0;
}

void filesseam_packages_path_build(void)
{
    const t_filesseam_packages *t = s_packages.get();
    if (t && t->path_build)
        t->path_build();
}

// The default 0 lets the caller's copy go ahead, since a nonzero answer cancels it.
long filesseam_packages_suspend_startup(void)
{
    const t_filesseam_packages *t = s_packages.get();
    return (t && t->suspend_startup) ? t->suspend_startup() : 0;
}

void filesseam_packages_resume_startup(void)
{
    const t_filesseam_packages *t = s_packages.get();
    if (t && t->resume_startup)
        t->resume_startup();
}

// The arguments are checked here too: a null name, a null `ids` or a `max` below 1 gives 0 without
// reaching the table.
long filesseam_packages_createsubpathlist(const char *name, long flags, int16_t *ids, long max)
{
    const t_filesseam_packages *t = s_packages.get();
    return (t && t->createsubpathlist && name && ids && max > 0) ? t->createsubpathlist(name, flags, ids, max) : 0;
}

// ---------------------------------------------------------------- projects
void filesseam_set_projects(const t_filesseam_projects *s)
{
    s_projects.set(s);
}

// `name` is not const, so the project's search may write to the caller's buffer. Without the
// service, `path` and `type` stay as they were.
short filesseam_project_locatefile(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                   short count, long flags)
{
    const t_filesseam_projects *t = s_projects.get();
    return (t && t->locatefile) ? t->locatefile(name, path, type, types, count, flags) : (short)-1;
}

int16_t filesseam_project_defaultpotentialvol(long which)
{
    const t_filesseam_projects *t = s_projects.get();
    return (t && t->defaultpotentialvol) ? t->defaultpotentialvol(which) : (int16_t)0;
}

long filesseam_project_getsearchpath(int16_t **list)
{
    const t_filesseam_projects *t = s_projects.get();
    // Cleared before the table is asked, so a caller that gets 0 without projects holds a null
    // list and not an unset pointer.
    if (list)
        *list = nullptr;
    return (t && t->getsearchpath) ? t->getsearchpath(list) : 0;
}

// ---------------------------------------------------------------- collectives
void filesseam_set_collectives(const t_filesseam_collectives *s)
{
    s_collectives.set(s);
}

short filesseam_coll_locate(const char *name, int16_t *vol, t_fourcc *type, const t_fourcc *types,
                            short count, long *fallback)
{
    const t_filesseam_collectives *t = s_collectives.get();
    // Cleared first, so that a miss without the layer does not leave an old fallback mark. `vol`
    // and `type` are not cleared; read them only after a result of 0.
    if (fallback)
        *fallback = 0;
    return (t && t->locate) ? t->locate(name, vol, type, types, count, fallback) : (short)-1;
}

short filesseam_coll_locateinvol(const char *name, int16_t vol, t_fourcc *type, const t_fourcc *types,
                                 short count, long *fallback)
{
    const t_filesseam_collectives *t = s_collectives.get();
    if (fallback)
        *fallback = 0;
    return (t && t->locateinvol) ? t->locateinvol(name, vol, type, types, count, fallback) : (short)-1;
}

int16_t filesseam_coll_loadingvol(void)
{
    const t_filesseam_collectives *t = s_collectives.get();
    return (t && t->loadingvol) ? t->loadingvol() : (int16_t)0;
}

bool filesseam_coll_exclusive(void)
{
    const t_filesseam_collectives *t = s_collectives.get();
    return t && t->exclusive && t->exclusive();
}

short filesseam_coll_filetype(const char *name, int16_t vol, t_fourcc *type)
{
    const t_filesseam_collectives *t = s_collectives.get();
    return (t && t->filetype) ? t->filetype(name, vol, type) : (short)-1;
}

// ---------------------------------------------------------------- patchers
void filesseam_set_patchers(const t_filesseam_patchers *s)
{
    s_patchers.set(s);
}

int16_t filesseam_patcher_contextfolder(void)
{
    const t_filesseam_patchers *t = s_patchers.get();
    return (t && t->contextfolder) ? t->contextfolder() : (int16_t)0;
}

// ---------------------------------------------------------------- File Preferences window
void filesseam_set_filepreferences(const t_filesseam_filepreferences *s)
{
    s_filepreferences.set(s);
}

void filesseam_filepreferences_update(void)
{
    const t_filesseam_filepreferences *t = s_filepreferences.get();
    if (t && t->update)
        t->update();
}
