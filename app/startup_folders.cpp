#include "app/startup_folders.h"

#include "kiv_external.h"
#include "kiv_path.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_loader.h"
#include "kiv_locate.h"
#include "kiv_nametab.h"
#include "kiv_sysinfo.h"
#include "kernel/seams/seam_table.h"

#include <cstdio>
#include <functional>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace
{
bool s_known = false, s_standalone = false, s_openrequested = false;
t_seam_table<t_startup_services> s_table;

constexpr t_fourcc k_collective = KIV_FOURCC('k', 'v', '@', 'c');

// The start-up folders are walked before the built-in classes are
// registered, so the patchers and message files found there wait for them.
struct t_waiting {
    t_fourcc type;
    std::string name;
    short path;
};
bool s_holding = false;
std::vector<t_waiting> s_waiting;
} // namespace

void startup_hold_files()
{
    s_holding = true;
}

void startup_run_held_files()
{
    s_holding = false;
    std::vector<t_waiting> waiting;
    waiting.swap(s_waiting);
    for (const t_waiting &w : waiting)
        startupfile(w.name.c_str(), w.path, w.type);
}

void startup_services_set(const t_startup_services *s)
{
    s_table.set(s);
}

void single_filename(char *out)
{
    if (!out)
        return;
    std::snprintf(out, 512, "%s", g_kiv_appfilename);
    const t_fourcc app = KIV_FOURCC('A', 'P', 'P', 'L');
    fileformat_stripsuffix(out, &app, 1);
    t_symbol *suffixes[8] = {};
    long count = 0;
    fileformat_typetosuffix(k_collective, suffixes, &count);
    if (count > 0 && suffixes[0]) {
        const size_t len = std::strlen(out);
        std::snprintf(out + len, 512 - len, "%s", suffixes[0]->name);
    }
}

long single_check()
{
    if (!s_known) {
        s_known = true;
        char name[512];
        single_filename(name);
        const short resources = path_resourcespath();
        s_standalone = *name && resources && path_exists(resources, name);
    }
    return s_standalone ? 1 : 0;
}

void single_reset()
{
    s_known = s_standalone = s_openrequested = false;
}

void single_open()
{
    if (single_check())
        s_openrequested = true;
}

void single_checkappforfiles()
{
    if (!s_openrequested || !single_check())
        return;
    char name[512];
    single_filename(name);
    if (const t_startup_services *s = s_table.get(); s && s->collective_open)
        s->collective_open(name, path_resourcespath());
}

void kiv_getversion()
{
    // The kernel reads the program's own version (it has no bundle
    // dictionary here) and falls back to 8.1.10.
    get_kivversion();
    if (single_check())
        kivversion_set(kivversion() + 0x4000);
}

long startup_load_one(t_fourcc type, const char *name, short path)
{
    if (!name)
        return 0;
    if (type == KIV_FOURCC('J', 'S', 'O', 'N') || type == KIV_FOURCC('T', 'E', 'X', 'T') ||
        type == KIV_FOURCC('k', 'i', 'v', 'b')) {
        if (s_holding) {
            s_waiting.push_back({type, name, path});
            return 1;
        }
        return startupfile(name, path, type);
    }
    if (type == KIV_FOURCC('i', 'L', 'a', 'X')) {
        t_symbol *object = nullptr;
        nametab_objectname(name, &object);
        if (object)
            return external_load(name, path, object) == 0 ? 1 : 0;
    }
    return 0;
}

long startup_walk(short path, const std::function<long(t_fourcc, const char *, short)> &fn)
{
    t_folderstate *folder = path_openfolder(path);
    if (!folder)
        return 0;
    long loaded = 0;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (type == KIV_FOURCC('f', 'o', 'l', 'd')) {
            int16_t sub = 0;
            if (std::strcmp(name, "disabled") != 0 && path_getpath(path, name, &sub) == 0)
                loaded += startup_walk(sub, fn);
            continue;
        }
        loaded += fn(type, name, path);
    }
    path_closefolder(folder);
    return loaded;
}

long startup_doload(short path)
{
    return startup_walk(path, startup_load_one);
}

long startup_load(const char *folder)
{
    int16_t id = 0;
    if (!folder || path_sysnameinpath(folder, &id) != 0)
        return 0;
    // The packages' folders of that name are on the search path too; they are
    // loaded with the packages, once.
    if (const t_startup_services *s = s_table.get(); s && s->package_subpaths) {
        short ids[256];
        const long n = s->package_subpaths(folder, ids, 256);
        if (std::find(ids, ids + n, id) != ids + n)
            return 0;
    }
    return startup_doload(id);
}

void startup_load_from_packages(const char *folder)
{
    if (!folder || !s_table.get() || !s_table.get()->package_subpaths)
        return;
    short ids[256];
    const long n = s_table.get()->package_subpaths(folder, ids, 256);
    for (long i = 0; i < n; i++) {
        t_folderstate *f = path_openfolder(ids[i]);
        if (!f)
            continue;
        t_fourcc type = 0;
        char name[MAX_FILENAME_CHARS];
        while (path_foldernextfile(f, &type, name, 0))
            startup_load_one(type, name, ids[i]);
        path_closefolder(f);
    }
}
