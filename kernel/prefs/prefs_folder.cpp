// The preferences folder: "Settings" inside the product folder inside the
// maker folder of the user's application-support folder, or the folder a
// standalone names for itself.

#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kiv_prefs.h"
#include "kernel/platform/fsref.h"
#include "kernel/platform/user_folders.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace
{

const char *const k_maker = "Verdalune";
const char *const k_standard = "Kiv 8 Preferences";
const char *const k_settings = "Settings";
// The string-list resource that names the preferences folder.
constexpr int k_name_resource = 4013;

std::once_flag s_name_once;
char s_name[256];

const char *stored_name()
{
    std::call_once(s_name_once, [] {
        path_services *svc = path_services_get();
        char buf[256] = {0};
        if (svc->string_resource && svc->string_resource(k_name_resource, buf, sizeof buf))
            snprintf(s_name, sizeof s_name, "%s", buf);
    });
    return s_name;
}

// The application-support folder, made when missing and asked for (a
// fresh account may not have one yet).
short appsupport(short create, t_pathobject *po)
{
    if (pathobject_appsupportfolder(po) == 0)
        return 0;
    if (!create)
        return FSREF_ERR_NOTFOUND;
    if (const int err = userfolders_makeprivate(userfolders_appsupport()))
        return (short)fsref_oserror(err);
    return pathobject_appsupportfolder(po) == 0 ? 0 : FSREF_ERR_NOTFOUND;
}

// The subfolder `name` of `parent`: found, or made when `create` is set.
short subfolder(t_pathobject *parent, const char *name, short create, t_pathobject *out)
{
    if (pathobject_subfolder(parent, name, out) == 0)
        return 0;
    if (!create)
        return FSREF_ERR_NOTFOUND;
    return (short)pathobject_createfolder(parent, name, out, 0);
}

} // namespace

short preferences_path(const char *name, short create, int16_t *path)
{
    if (!path)
        return -1;
    t_pathobject support;
    short err = appsupport(create, &support);
    if (err)
        return err;
    std::string folder = name && *name ? name : stored_name();
    // The standard name, and no name at all, stand for the maker folder.
    if (folder == k_standard || folder.empty())
        folder = k_maker;
    t_pathobject found;
    for (int attempt = 0;; attempt++) {
        err = subfolder(&support, folder.c_str(), create, &found);
        if (!err)
            break;
        if (!create || attempt > 0 || folder == k_maker)
            return err;
        // A folder of its own that cannot be made falls back to the maker's.
        folder = k_maker;
    }
    if (folder != k_maker) {
        *path = pathobject_genpath(&found);
        return *path ? 0 : -1;
    }
    t_pathobject product, settings;
    err = subfolder(&found, path_userkivfoldername(), create, &product);
    if (!err)
        err = subfolder(&product, k_settings, create, &settings);
    if (err)
        return err;
    *path = pathobject_genpath(&settings);
    return *path ? 0 : -1;
}

short preferences_subpath(const char *name, int16_t parent, short create, int16_t *path)
{
    t_pathobject po, sub;
    if (!name || !*name || !path || pathobject_frompath(&po, parent) != 0)
        return -1;
    if (pathobject_subfolder(&po, name, &sub) != 0) {
        if (!create)
            return -1;
        short err = (short)pathobject_createfolder(&po, name, &sub, 0);
        if (err)
            return err;
    }
    *path = pathobject_genpath(&sub);
    return *path ? 0 : -1;
}
