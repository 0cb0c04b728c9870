// Opening and creating files named by a path id and a file name.

#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kernel/platform/fsref.h"

#include <cstring>

// Opens and creates files named by a path id and a file name, and hands the open file back through
// the caller's pointer. When opening, a positive id goes to the collective's service, while other
// ids are turned into a folder with pathobject_frompath. The calls for a second fork report
// failure in every case. Errors from folder lookup, opening and creating are also stored in
// g_kiv_file_error; bad arguments return -1 without touching it.
short path_opensysfile(const char *name, int16_t id, t_filestruct **fh, short perm)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    if (!name)
        return -1;
    if (id > 0) {
        path_services *svc = path_services_get();
        short err = svc->collective_open ? svc->collective_open(name, id, fh, perm) : (short)-1;
        // A failed open may still have left a file behind. It is closed here so that an error
        // always comes with a null handle.
        if (err && *fh) {
            sysfile_close(*fh);
            *fh = nullptr;
        }
        if (err)
            g_kiv_file_error = err;
        return err;
    }
    t_pathobject po;
    if (pathobject_frompath(&po, id) != 0) {
        g_kiv_file_error = FSREF_ERR_DIRNOTFOUND;
        return FSREF_ERR_DIRNOTFOUND;
    }
    short err = (short)pathobject_openfile(&po, name, fh, perm);
    if (err)
        g_kiv_file_error = err;
    return err;
}

short path_openressysfile(const char *name, int16_t id, t_filestruct **fh, short)
{
    if (fh)
        *fh = nullptr;
    if (!fh || !name)
        return -1;
    t_pathobject po;
    // Only zero and negative ids are looked up, so that a missing folder is reported as such
    // instead of with the general -1.
    if (id <= 0 && pathobject_frompath(&po, id) != 0) {
        g_kiv_file_error = FSREF_ERR_DIRNOTFOUND;
        return FSREF_ERR_DIRNOTFOUND;
    }
    // No file here carries a second fork to open.
    g_kiv_file_error = -1;
    return -1;
}

short path_openresfile(const char *name, int16_t id, short *ref, short perm)
{
    if (ref)
        *ref = -1;
    // The local handle exists only because path_openressysfile refuses a null pointer.
    t_filestruct *fh = nullptr;
    const short err = path_openressysfile(name, id, &fh, perm);
    return err ? err : -1;
}

short path_createressysfile(const char *name, int16_t id, t_fourcc, t_filestruct **fh)
{
    // No file here can be given a second fork: the answer is the opening's.
    if (fh)
        *fh = nullptr;
    return name && *name ? path_openressysfile(name, id, fh, 0) : short(-1);
}

short path_createsysfile(const char *name, int16_t id, t_fourcc type, t_filestruct **fh)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    if (!name || !*name)
        return -1;
    char file[MAX_PATH_CHARS];
    int16_t folder = id;
    const char *leaf = name;
    short flag = 0;
    // An absolute name given with the default path names its own folder.
    if ((id == 0 || id == path_getdefault()) && path_namehasseparators(name, &flag) && flag) {
        // The file may not exist yet, so only its folder must resolve: "Vol:/a/new.txt" gives the
        // id of "Vol:/a" and the leaf "new.txt". An empty leaf is refused, as there would be
        // nothing to create.
        if (path_frompotentialpathname(name, &folder, file) != 0 || !file[0]) {
            g_kiv_file_error = FSREF_ERR_DIRNOTFOUND;
            return FSREF_ERR_DIRNOTFOUND;
        }
        leaf = file;
    }
    t_pathobject po;
    if (pathobject_frompath(&po, folder) != 0) {
        g_kiv_file_error = FSREF_ERR_DIRNOTFOUND;
        return FSREF_ERR_DIRNOTFOUND;
    }
    short err = (short)pathobject_createfile(&po, leaf, fh, type);
    if (err)
        g_kiv_file_error = err;
    return err;
}
