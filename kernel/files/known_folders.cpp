// The standard folders the path layer names: the user's home, Desktop and
// Documents, the user's program folder, the application-support folder,
// the private temporary folder, and the folders behind the virtual roots of
// path names.

#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kiv_prefs.h"
#include "kernel/platform/fsref.h"
#include "kernel/platform/user_folders.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace
{

// The folder functions below hand their system paths straight to this one, so an empty path,
// meaning a folder that is not known, ends here as -1.
t_kiv_err pathobject_from_syspath(t_pathobject *po, const std::string &sys)
{
    t_fsref ref;
    if (!po || sys.empty() || fsref_make(sys.c_str(), &ref, FSREF_RESOLVE) != 0)
        return -1;
    return pathobject_fromfsref(po, &ref);
}

// Atomic because path_isknownlocation reads it and pathobject_tempfolder_reset clears it without
// taking s_tempmutex.
std::atomic<bool> s_tempmade{false};
std::mutex s_tempmutex;

// Turns a failing folder function into 0, the id that syspath_of_id refuses and
// path_isknownlocation takes as the default path.
int16_t id_of(t_kiv_err (*get)(t_pathobject *))
{
    t_pathobject po;
    if (get(&po) != 0)
        return 0;
    return pathobject_genpath(&po);
}

// Writes sys only on success. A zero id is refused here, so callers can pass on the result of a
// failed lookup untested.
bool syspath_of_id(int16_t id, std::string &sys)
{
    t_pathobject po;
    if (!id || pathobject_frompath(&po, id) != 0 || !pathobject_ensuretext(&po))
        return false;
    sys = po.text;
    return true;
}

bool syspath_of(t_kiv_err (*get)(t_pathobject *), std::string &sys)
{
    t_pathobject po;
    if (get(&po) != 0 || !pathobject_ensuretext(&po))
        return false;
    sys = po.text;
    return true;
}

} // namespace

t_kiv_err pathobject_userfolder(t_pathobject *po)
{
    return pathobject_from_syspath(po, userfolders_home());
}

t_kiv_err pathobject_desktopfolder(t_pathobject *po)
{
    return pathobject_from_syspath(po, userfolders_desktop());
}

t_kiv_err pathobject_documentsfolder(t_pathobject *po)
{
    return pathobject_from_syspath(po, userfolders_documents());
}

t_kiv_err pathobject_appsupportfolder(t_pathobject *po)
{
    return pathobject_from_syspath(po, userfolders_appsupport());
}

const char *path_userkivfoldername(void)
{
    // The name is worked out once and kept in static storage, so the returned pointer stays valid
    // and callers must not free it.
    static std::once_flag s_once;
    static char s_name[MAX_FILENAME_CHARS];
    if (g_kiv_target_flags & (KIV_EDITION_AUTHORING | KIV_EDITION_HOSTDEVICE))
        return "Kiv 8";
    // A standalone keeps its folder under its own name.
    std::call_once(s_once, [] {
        std::string exe = userfolders_executable();
        // With no slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole string.
        // "/opt/Demo.v2.bin" becomes "Demo.v2.bin", and the cut at the last dot leaves "Demo.v2";
        // a leading dot alone is not taken for a suffix.
        std::string name = exe.substr(exe.rfind('/') + 1);
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.resize(dot);
        if (name.empty())
            name = "Kiv";
        // The buffer starts zeroed and its last byte is never written, so even a name that is cut
        // stays terminated.
        strncpy(s_name, name.c_str(), sizeof s_name - 1);
    });
    return s_name;
}

t_kiv_err pathobject_userkivfolder(t_pathobject *po)
{
    return pathobject_from_syspath(po, userfolders_documents() + "/" + path_userkivfoldername());
}

// Uses the part after the last dot: "com.example.player" gives "temp64-player". An identifier that
// is null, empty or ends in a dot leaves nothing and takes the fallback name.
std::string pathobject_tempfoldername(const char *identifier)
{
    std::string id = identifier && *identifier ? identifier : "";
    std::string last = id.substr(id.rfind('.') == std::string::npos ? 0 : id.rfind('.') + 1);
    if (last.empty())
        last = "Zantiverse";
    if (last.size() > 20)
        last.resize(19);
    return "temp64-" + last;
}

// Makes the next pathobject_tempfolder call empty the folder again, as the first call of a process
// does.
void pathobject_tempfolder_reset()
{
    s_tempmade = false;
}

t_kiv_err pathobject_tempfolder(t_pathobject *po)
{
    if (!po)
        return -1;
    int16_t prefs = 0;
    t_pathobject folder;
    if (preferences_path(nullptr, 1, &prefs) != 0 || pathobject_frompath(&folder, prefs) != 0)
        return -1;
    std::string name = pathobject_tempfoldername(userfolders_bundleidentifier());
    // Held until the folder is made: otherwise two first callers could both see s_tempmade as
    // false, and the second would wipe files the first had already put there.
    std::lock_guard<std::mutex> g(s_tempmutex);
    // The first use in a process starts with an empty folder, so that the
    // files of an earlier run are gone.
    bool renew = !s_tempmade;
    if (pathobject_createfolder(&folder, name.c_str(), po, renew ? 1 : 0) != 0)
        return -1;
    // Set only after success, so a failed attempt leaves the emptying to the next call.
    s_tempmade = true;
    return 0;
}

int16_t path_userfolder(void)
{
    return id_of(pathobject_userfolder);
}

int16_t path_desktopfolder(void)
{
    return id_of(pathobject_desktopfolder);
}

int16_t path_userdocfolder(void)
{
    return id_of(pathobject_documentsfolder);
}

int16_t path_tempfolder(void)
{
    return id_of(pathobject_tempfolder);
}

// Returns false for an unknown kind or a folder that cannot be found, and leaves sys unchanged
// then.
bool path_root_syspath(int kind, const char *package, std::string &sys)
{
    switch (kind) {
    case PATH_KIND_RELATIVE:
        return syspath_of_id(path_getapppath(), sys);
    case PATH_KIND_SUPPORT: {
        int16_t id = path_getsupportpath();
        // Only a negative id is accepted as the support folder; zero or a positive id makes this
        // root fail.
        return id < 0 && syspath_of_id(id, sys);
    }
    case PATH_KIND_DESKTOP:
        return syspath_of(pathobject_desktopfolder, sys);
    case PATH_KIND_HOME:
        return syspath_of(pathobject_userfolder, sys);
    case PATH_KIND_TEMP:
        return syspath_of(pathobject_tempfolder, sys);
    case PATH_KIND_USERFOLDER:
        return syspath_of(pathobject_userkivfolder, sys);
    case PATH_KIND_PREFERENCES: {
        int16_t id = 0;
        return preferences_path(nullptr, 0, &id) == 0 && syspath_of_id(id, sys);
    }
    case PATH_KIND_PACKAGE: {
        path_services *svc = path_services_get();
        if (!package || !*package || !svc->package_path)
            return false;
        return syspath_of_id(svc->package_path(package), sys);
    }
    }
    return false;
}

short path_isknownlocation(int16_t id)
{
    t_pathobject po;
    if (id == 0)
        id = path_getdefault();
    if (pathobject_frompath(&po, id) != 0)
        return 0;
    // The two id comparisons come first because they need neither the path's text nor the disk.
    if (id == path_getapppath() || id == path_getsupportpath())
        return 1;
    std::string sys;
    if (!pathobject_ensuretext(&po))
        return 0;
    std::string mine = po.text;
    std::string appsupport = userfolders_appsupport();
    std::string maker = appsupport + "/Verdalune";
    const std::string candidates[] = {
        userfolders_desktop(),
        userfolders_home(),
        userfolders_documents(),
        maker,
        maker + "/" + path_userkivfoldername(),
        userfolders_shared() + "/Kiv/" + path_userkivfoldername(),
    };
    // The comparison is by identity on disk, so a folder reached through a link or another
    // spelling still matches. With the error code, a candidate that does not exist counts as no
    // match instead of throwing.
    std::error_code ec;
    for (const std::string &c : candidates)
        if (std::filesystem::equivalent(mine, c, ec))
            return 1;
    t_pathobject temp;
    // Asks for the temporary folder only once it has been made; otherwise this mere question would
    // create it and empty it.
    if (s_tempmade && pathobject_tempfolder(&temp) == 0 && pathobject_equal(&po, &temp))
        return 1;
    return 0;
}
