// Packages. A scan walks the package roots, reads each package's
// "package-info.json", refuses packages for other platforms, merges copies
// of one name found in several roots, and adds the agreed subfolders of
// every enabled package to the search path. The enable states live in
// "kivpackages.json" in the preferences folder.

#include "projects/packages.h"
#include "projects/projects_internal.h"
#include "projects/projects_seams.h"

#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kernel/prefs/prefs_seams.h"
#include "kiv.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

// The folder scans compare these codes with the type path_foldernextfile reports for each item, so
// a folder is recognised by its type code and not by its name.
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc k_ilax = KIV_FOURCC('i', 'L', 'a', 'X');
constexpr t_fourcc k_jar = KIV_FOURCC('j', 'a', 'r', ' ');
constexpr t_fourcc k_klsn = KIV_FOURCC('k', 'L', 's', 'n');
// Each domain is a separate bit, so "domains" can hold several of them at once, while
// append_packageinfo also compares the plain numbers, where the smaller one normally wins.
// Changing a value therefore changes both the stored mask and the precedence.
constexpr long k_domain_base = 1, k_domain_install = 4, k_domain_app = 32;

const char *const k_base[] = {"Kiv", "Ulq", "Glimra", "Kiv for Tarn", "Vek"};
const char *const k_search[] = {"devices",    "examples",   "extensions",   "externals",    "patchers",
                                "help",       "interfaces", "java-classes", "jsextensions", "jsui",
                                "media",      "misc",       "docs",         "lessons",      "clippings",
                                "javascript", "code",       "extras",       "tours",        "object-icons"};
constexpr long k_nsearch = long(sizeof k_search / sizeof k_search[0]);

struct t_entry {
    t_symbol *name;
    t_dictionary *info;
};

// State shared by the whole layer, reached through st(). The registry and the translations hold
// raw dictionary pointers that the vectors do not free by themselves, so code that drops an entry
// must also free its info.
struct t_state {
    bool rootsmade = false;
    int16_t roots[2] = {0, 0};
    int16_t installroot = 0;
    bool scanned = false;
    std::vector<t_entry> registry; // sorted by name, case-insensitively, after a scan
    t_dictionary *enablefile = nullptr;
    std::unordered_set<std::string> removed;
    std::unordered_map<t_symbol *, t_symbol *> logical;
    std::vector<t_entry> translations;
    bool translationsset = false;
    bool started = false, delayed = false, startupwork = false;
    bool safemode = false;
    std::vector<int16_t> added; // folders this layer put on the search path
    t_object *watcher = nullptr;
};

// Lives to the end of the program with what it holds: destroyed at exit, its
// containers would drop the last pointers to the registry's dictionaries
// while the process still holds them.
t_state &st()
{
    static t_state *s = new t_state();
    return *s;
}

t_symbol *S(const char *s)
{
    return gensym(s);
}

// Null is taken as an empty string. Folding goes character by character through char_tolower, and
// both sides of a caseless comparison pass through here so that they fold alike.
std::string lower(const char *s)
{
    std::string out(s ? s : "");
    for (char &c : out)
        c = char_tolower(c);
    return out;
}

bool safemode()
{
    return st().safemode;
}

// A null dictionary gives the default, which lets callers pass on the result of enable_record
// unchecked. For a missing key it relies on dictionary_getlong leaving v as it was set here.
t_atom_long getlong(t_dictionary *d, const char *key, t_atom_long dflt)
{
    t_atom_long v = dflt;
    if (d)
        dictionary_getlong(d, S(key), &v);
    return v;
}

t_symbol *getsym(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    if (d && dictionary_getsym(d, S(key), &s) != 0)
        return nullptr;
    return s;
}

// Takes the old entry out before appending, so the result does not depend on how an append treats
// a key that is already there.
void setlong(t_dictionary *d, const char *key, t_atom_long v)
{
    dictionary_deleteentry(d, S(key));
    dictionary_appendlong(d, S(key), v);
}

void setsym(t_dictionary *d, const char *key, t_symbol *v)
{
    dictionary_deleteentry(d, S(key));
    dictionary_appendsym(d, S(key), v);
}

// Compares symbol pointers, which works because names come from gensym; the match is exact in
// case. The result points into the registry vector, so it goes stale as soon as an entry is added
// or erased or a scan runs, and must then be looked up again.
t_entry *find(t_symbol *name)
{
    for (t_entry &e : st().registry)
        if (e.name == name)
            return &e;
    return nullptr;
}

t_entry *find_caseless(const char *name)
{
    std::string l = lower(name);
    for (t_entry &e : st().registry)
        if (lower(e.name->name) == l)
            return &e;
    return nullptr;
}

// Needed in place of a plain clear(), which would drop the pointers without freeing the
// dictionaries behind them.
void free_registry(std::vector<t_entry> &r)
{
    for (t_entry &e : r)
        if (e.info)
            object_free(e.info);
    r.clear();
}

// ---------------------------------------------------------------- enable file

t_dictionary *enablefile()
{
    t_state &s = st();
    if (s.enablefile)
        return s.enablefile;
    int16_t prefs = 0;
    t_dictionary *d = nullptr;
    if (preferences_path("", 1, &prefs) == 0 && dictionary_read("kivpackages.json", prefs, &d) != 0)
        d = nullptr;
    s.enablefile = d ? d : dictionary_new();
    return s.enablefile;
}

// Writes the whole dictionary in memory. Without a preferences folder nothing is written, and the
// change lasts as long as the copy in memory.
void write_enablefile()
{
    int16_t prefs = 0;
    if (preferences_path("", 1, &prefs) == 0)
        dictionary_write(enablefile(), "kivpackages.json", prefs);
}

// The record stays part of the enable file's dictionary, so callers change it in place, then call
// write_enablefile, and do not free it. Without `create`, null means that nothing is stored for
// that name.
t_dictionary *enable_record(t_symbol *name, bool create)
{
    t_dictionary *file = enablefile(), *rec = nullptr;
    t_object *o = nullptr;
    if (dictionary_getdictionary(file, name, &o) == 0 && o)
        return reinterpret_cast<t_dictionary *>(o);
    if (!create)
        return nullptr;
    rec = dictionary_new();
    dictionary_appenddictionary(file, name, reinterpret_cast<t_object *>(rec));
    return rec;
}

// ---------------------------------------------------------------- roots

int16_t folder_of_text(const char *text)
{
    char name[MAX_FILENAME_CHARS] = "";
    int16_t id = 0;
    if (path_frompathname(text, &id, name) != 0)
        return 0;
    // A name left over after path_frompathname is the last part of the path, still to be resolved
    // as a subfolder of id. When it is empty, id is already the folder wanted.
    if (name[0]) {
        int16_t sub = 0;
        if (path_getpath(id, name, &sub) != 0)
            return 0;
        id = sub;
    }
    return id;
}

// "Packages" in the user's program folder; with `create`, made (with that
// folder) when missing. 0 when there is none. An install never makes the
// user's Documents folder itself: without one it says there is nowhere to
// install.
int16_t find_installroot(bool create)
{
    int16_t user = path_userkivfolder();
    if (!user && create && path_userdocfolder())
        user = path_userkivfolder_made();
    int16_t id = 0;
    if (!user)
        return 0;
    // Looks for an existing folder first and creates one only when that fails and `create` is set.
    if (path_getpath(user, "Packages", &id) == 0 || (create && path_createfolder(user, "Packages", &id) == 0))
        return id;
    return 0;
}

void make_roots()
{
    t_state &s = st();
    if (s.rootsmade)
        return;
    // Set before the lookups so that they run once, and also by packages_setroots, whose folders
    // would otherwise be overwritten here.
    s.rootsmade = true;
    s.roots[0] = folder_of_text("VLU:/packages");
    s.roots[1] = folder_of_text("./packages");
    // Made by the first install, not by every start.
    s.installroot = find_installroot(false);
}

// Every root that is scanned and watched: the two roots and the install
// root, each once.
std::vector<int16_t> all_roots()
{
    t_state &s = st();
    std::vector<int16_t> out;
    for (int16_t r : {s.roots[0], s.roots[1], s.installroot})
        if (r && std::find(out.begin(), out.end(), r) == out.end())
            out.push_back(r);
    return out;
}

// The install root is tested before the base names, so a root that serves as both counts as the
// install domain. A root that is neither one of the two roots nor the install root gives 0. Base
// names match by exact case: in roots[0], "Vek" gives 1 and any name outside k_base gives 32.
long domain_of(int16_t root, t_symbol *name)
{
    t_state &s = st();
    if (root != s.roots[0] && root != s.roots[1])
        return root && root == s.installroot ? k_domain_install : 0;
    if (root == s.installroot)
        return k_domain_install;
    for (const char *b : k_base)
        if (std::strcmp(b, name->name) == 0)
            return k_domain_base;
    return k_domain_app;
}

// ---------------------------------------------------------------- platform check

bool verifyversions(t_dictionary *info, t_symbol *name)
{
    t_object *os = nullptr;
    if (dictionary_getdictionary(info, S("os"), &os) != 0 || !os)
        return true;
    t_object *mine = nullptr;
    auto *osd = reinterpret_cast<t_dictionary *>(os);
    if (dictionary_getdictionary(osd, S("linux"), &mine) != 0 || !mine) {
        warn("Could not load package '%s', unsupported platform '%s'.", name->name, "linux");
        return false;
    }
    auto *m = reinterpret_cast<t_dictionary *>(mine);
    const char *minversion = nullptr;
    t_symbol *minsym = getsym(m, "min_version");
    if (minsym)
        minversion = minsym->name;
    if (minversion && std::strcmp(minversion, "none") != 0) {
        t_semver v{};
        semver_parse(minversion, &v);
        // A major version of 0 counts as no requirement, like "none" or a missing key.
        if (v.major != 0) {
            long major = 0, minor = 0, patch = 0;
            sysinfo_getosversion(&major, &minor, &patch);
            t_semver sys{int32_t(major), int32_t(minor), int32_t(patch), nullptr, nullptr};
            // Copies just the three numbers, so a pre-release or build suffix in the file plays no
            // part in the comparison. For example, "6.0.0" against a system at 5.15.0 compares
            // greater and the package is refused. v still has to be released on both ways out.
            t_semver want{v.major, v.minor, v.patch, nullptr, nullptr};
            if (semver_compare(want, sys) > 0) {
                warn("Could not load package '%s', OS version unsupported.", name->name);
                semver_free(&v);
                return false;
            }
        }
        semver_free(&v);
    }
    // Without this key any architecture is accepted. With it, "x64" must turn up either directly
    // among the atoms or inside an atomarray held by one of them, so both ways of delivering a
    // JSON list are understood; a list with no atoms refuses the package.
    if (dictionary_hasentry(m, S("platform"))) {
        long ac = 0;
        t_atom *av = nullptr;
        dictionary_getatoms(m, S("platform"), &ac, &av);
        bool ok = false;
        for (long i = 0; i < ac; i++) {
            t_atom *a = av + i;
            if (atom_gettype(a) == A_OBJ && atom_getobj(a) &&
                object_classname(atom_getobj(a)) == S("atomarray")) {
                long n = 0;
                t_atom *items = nullptr;
                atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(a)), &n, &items);
                for (long k = 0; k < n; k++)
                    ok = ok || (atom_gettype(items + k) == A_SYM && atom_getsym(items + k) == S("x64"));
            }
            ok = ok || (atom_gettype(a) == A_SYM && atom_getsym(a) == S("x64"));
        }
        if (!ok) {
            warn("Could not load package '%s', %s architecture unsupported.", name->name, "64-bit");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- registering

// True when the application root's copy of the name has a newer "version"
// than `info`.
bool approot_newer(t_symbol *name, t_dictionary *info)
{
    int16_t approot = st().roots[0];
    if (!approot)
        return false;
    int16_t folder = 0;
    if (path_getpath(approot, name->name, &folder) != 0)
        return false;
    t_dictionary *appinfo = nullptr;
    if (dictionary_read("package-info.json", folder, &appinfo) != 0 || !appinfo)
        return false;
    t_symbol *appversion = getsym(appinfo, "version"), *version = getsym(info, "version");
    bool newer = false;
    if (appversion && appversion->name[0])
        newer = !version || !version->name[0] || versioncmp(version->name, appversion->name) == 1;
    object_free(appinfo);
    return newer;
}

// Takes over info in every case: it becomes a new entry, replaces the info of an existing one, or
// is freed when the registered copy stays. Callers must not use info afterwards. Either way the
// entry's "domains" gathers the bits of the copies seen.
void append_packageinfo(t_symbol *name, t_dictionary *info, long domain)
{
    setlong(info, "vluinstall", (domain == k_domain_base || domain == k_domain_app) ? 1 : 0);
    setlong(info, "domain", domain);
    setlong(info, "removable", domain == k_domain_install ? 1 : 0);
    // May be null when nothing is stored for this package; getlong then yields enabled and an
    // active domain of 0.
    t_dictionary *rec = enable_record(name, false);
    setlong(info, "enable", getlong(rec, "enable", 1));
    setsym(info, "type", S("package"));
    long active = getlong(rec, "domain", 0);
    t_entry *e = find(name);
    if (!e) {
        setlong(info, "domains", domain);
        st().registry.push_back({name, info});
        return;
    }
    long bits = getlong(e->info, "domains", 0);
    long d = getlong(e->info, "domain", -1);
    // The registered copy stays if the application root has a newer version, or if its domain
    // number is lower and the newcomer's is not the recorded active one. Example: the app copy
    // (32) is registered and an install copy (4) arrives. Unless the app copy is newer, 32 < 4 is
    // false, so the install copy takes over and "domains" becomes 32 | 4 = 36. With equal domains
    // the later copy replaces the earlier.
    if ((domain != k_domain_base && domain != k_domain_app && approot_newer(name, info)) ||
        (d >= 0 && domain != active && d < domain)) {
        setlong(e->info, "domains", bits | domain);
        object_free(info);
        return;
    }
    setlong(info, "domains", bits | domain);
    object_free(e->info);
    e->info = info;
}

// The registered package whose folder holds the subfolder `sub`.
t_symbol *packagename_frompath(int16_t sub)
{
    char name[MAX_FILENAME_CHARS];
    int16_t parent = 0;
    if (path_getname(sub, name, &parent) != 0)
        return nullptr;
    char folder[MAX_FILENAME_CHARS];
    int16_t grand = 0;
    if (path_getname(parent, folder, &grand) != 0)
        return nullptr;
    t_dictionary *info = nullptr;
    std::string pname = folder;
    if (dictionary_read("package-info.json", parent, &info) == 0 && info) {
        if (t_symbol *n = getsym(info, "name"))
            pname = n->name;
        object_free(info);
    }
    if (t_entry *e = find_caseless(pname.c_str()))
        return e->name;
    for (const t_entry &e : st().registry)
        if (getlong(e.info, "vol", 0) == parent)
            return e.name;
    cpost("packages: unknown package root found: '%s'\n", folder);
    return nullptr;
}

// A name that is not in the registry counts as disabled, whereas a registered package without an
// "enable" key counts as enabled.
bool enabled(t_symbol *name)
{
    t_entry *e = find(name);
    return e && getlong(e->info, "enable", 1) != 0;
}

void rebuild_searchpath()
{
    // Takes off just the folders recorded in s.added, so search path entries made elsewhere are
    // not this function's to remove. They must go before new ones are added, or folders of a
    // package since disabled would stay.
    t_state &s = st();
    for (int16_t id : s.added)
        path_removepath(id);
    s.added.clear();
    std::vector<const char *> names = {"snippets"};
    names.insert(names.end(), k_search, k_search + k_nsearch);
    for (const char *n : names) {
        t_linklist *list = packages_createsubpathlist(n, 0);
        long count = long(linklist_getsize(list));
        for (long i = 0; i < count; i++) {
            // The list holds folder ids stored directly in its pointer slots, not pointers to ids.
            auto id = int16_t(intptr_t(linklist_getindex(list, i)));
            t_symbol *owner = packagename_frompath(id);
            if (!owner || !enabled(owner))
                continue;
            // A package that extends another depends on it: if A extends an extensible B and B is
            // disabled, A's folders stay off the path even though A itself is enabled.
            t_symbol *logical = packages_getlogicalname(owner);
            if (logical != owner && !enabled(logical))
                continue;
            if (std::strcmp(n, "snippets") == 0)
                continue;
            path_addpath(id, 1, 0);
            s.added.push_back(id);
        }
        object_free(list);
    }
}

// Rebuilds the registry from nothing, so every t_entry pointer and info dictionary obtained
// earlier is invalid afterwards. The steps depend on each other: base names first, then the roots
// in order, translations left over, removals, sorting, and at last the search path and the project
// folders.
void scan()
{
    t_state &s = st();
    make_roots();
    free_registry(s.registry);
    s.logical.clear();
    // Registers the base names without a folder, so they exist even when no root contains them;
    // their "vol" reads as 0. A folder of that name in one of the two roots has the same domain
    // and replaces the placeholder, unless that root is also the install root.
    for (const char *b : k_base) {
        t_dictionary *info = dictionary_new();
        dictionary_appendsym(info, S("name"), S(b));
        append_packageinfo(S(b), info, k_domain_base);
    }
    for (int16_t root : all_roots()) {
        t_folderstate *fs = path_openfolder(root);
        if (!fs)
            continue;
        t_fourcc type = 0;
        char folder[MAX_FILENAME_CHARS];
        // Names are collected and the folder closed before any package is read, so no enumeration
        // is open while the packages are processed.
        std::vector<std::string> folders;
        while (path_foldernextfile(fs, &type, folder, 0))
            if (type == k_fold && folder[0] != '.')
                folders.emplace_back(folder);
        path_closefolder(fs);
        for (const std::string &f : folders) {
            int16_t id = 0;
            if (path_getpath(root, f.c_str(), &id) != 0)
                continue;
            char full[MAX_PATH_CHARS] = "";
            path_topathname(id, "", full);
            t_dictionary *info = nullptr;
            t_fourcc ftype = 0;
            // Tells a missing file from one that cannot be parsed. A folder with no file at all is
            // still a package, named after the folder, but an unreadable file leaves the package
            // out.
            bool present = fileformat_filetype("package-info.json", id, &ftype, nullptr, 0, 0) == 0 ||
                           path_getfilemoddate("package-info.json", id, nullptr) == 0;
            if (dictionary_read("package-info.json", id, &info) != 0 || !info) {
                info = nullptr;
                if (present) {
                    // A broken file is reported and its package left out.
                    error("packages: package-info.json of '%s' is not readable JSON; package skipped",
                          f.c_str());
                    continue;
                }
            }
            t_symbol *name = S(f.c_str());
            if (info) {
                if (t_symbol *n = getsym(info, "name")) {
                    if (std::strcmp(n->name, f.c_str()) != 0) {
                        cpost("packages: package name (%s) is different from folder name (%s)\n", n->name,
                              f.c_str());
                        if (t_entry *e = find(n); e && getlong(e->info, "domain", -1) == domain_of(root, n))
                            cpost("packages: package of the same name (%s) is already installed\n", n->name);
                    }
                    name = n;
                }
            }
            // Adopts the spelling already registered, so copies that differ in case merge into one
            // entry. A folder "vek" without a name in its info becomes "Vek" here, which also lets
            // domain_of recognise it as a base name.
            if (!find(name))
                if (t_entry *e = find_caseless(name->name))
                    name = e->name;
            auto tr = std::find_if(s.translations.begin(), s.translations.end(), [&](const t_entry &t) {
                return lower(t.name->name) == lower(name->name);
            });
            // A translation replaces the package's own info. Its "path" and "vol" keep pointing at
            // the translated folder, and the real folder is recorded as "basepath" and "basevol",
            // where packages_createsubpathlist looks for what the translation lacks. The clone is
            // needed because the template serves later scans too.
            if (tr != s.translations.end()) {
                if (info)
                    object_free(info);
                info = dictionary_clone(tr->info);
                setsym(info, "basepath", S(full));
                setlong(info, "basevol", id);
            } else {
                if (!info) {
                    info = dictionary_new();
                    dictionary_appendsym(info, S("name"), name);
                }
                setsym(info, "path", S(full));
                setlong(info, "vol", id);
            }
            if (!verifyversions(info, name)) {
                object_free(info);
                continue;
            }
            append_packageinfo(name, info, domain_of(root, name));
        }
    }
    // Translations that matched no package in the roots are registered on their own, with domain
    // 0, so they are neither removable nor marked as part of the installation.
    for (const t_entry &t : s.translations)
        if (!find(t.name))
            append_packageinfo(t.name, dictionary_clone(t.info), 0);
    // Names passed to packages_forget are dropped again here, since the roots may still contain
    // their folders. This runs after all registering, so it also catches base names and
    // translations.
    for (auto it = s.registry.begin(); it != s.registry.end();)
        if (s.removed.count(it->name->name)) {
            object_free(it->info);
            it = s.registry.erase(it);
        } else {
            ++it;
        }
    std::stable_sort(s.registry.begin(), s.registry.end(), [](const t_entry &a, const t_entry &b) {
        return lower(a.name->name) < lower(b.name->name);
    });
    // Must be set before rebuild_searchpath, because packages_createsubpathlist returns an empty
    // list until a scan has been recorded and no folder would be added.
    s.scanned = true;
    rebuild_searchpath();
    for (const t_entry &e : s.registry) {
        if (!enabled(e.name))
            continue;
        int16_t vol = int16_t(getlong(e.info, "vol", 0)), projects = 0;
        if (vol && path_getpath(vol, "projects", &projects) == 0)
            filesseam_filedb_addfolder_kind_package(projects, S("project"), packages_getlogicalname(e.name));
    }
    // The calls above filled this cache again through packages_getlogicalname; it is emptied so
    // that later callers resolve names from the finished registry.
    s.logical.clear();
    filesseam_filedb_config();
}

// Every file of a package's subfolder, loaded as a start-up file.
void load_folder(t_entry *e, const char *sub)
{
    // The package folder is read from the entry before any file is loaded, and e is not used after
    // that. A package without a folder, or without this subfolder, is passed over silently.
    int16_t vol = int16_t(getlong(e->info, "vol", 0)), folder = 0;
    if (!vol || path_getpath(vol, sub, &folder) != 0)
        return;
    t_folderstate *fs = path_openfolder(folder);
    if (!fs)
        return;
    std::vector<std::pair<std::string, t_fourcc>> files;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(fs, &type, name, 0))
        if (type != k_fold && name[0] != '.')
            files.emplace_back(name, type);
    path_closefolder(fs);
    for (const auto &f : files)
        startupfile(f.first.c_str(), folder, f.second);
}

// Looks at the files of one level first and goes into subfolders only if none matched. A search
// for k_ilax also accepts k_jar. Folders that cannot be opened count as having no match.
bool has_file_of_type(int16_t folder, t_fourcc want, int depth)
{
    // Bounds the recursion, so folders that lead back to themselves cannot keep it going for ever.
    // Starting from 0, levels 0 to 32 are read.
    if (depth > 32)
        return false;
    t_folderstate *fs = path_openfolder(folder);
    if (!fs)
        return false;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    std::vector<std::string> subs;
    bool found = false;
    while (!found && path_foldernextfile(fs, &type, name, 0)) {
        if (type == k_fold)
            subs.emplace_back(name);
        else if (type == want || (want == k_ilax && type == k_jar))
            found = true;
    }
    path_closefolder(fs);
    for (const std::string &s : subs) {
        int16_t id = 0;
        if (!found && path_getpath(folder, s.c_str(), &id) == 0)
            found = has_file_of_type(id, want, depth + 1);
    }
    return found;
}

// True when any of the agreed subfolders holds a compiled extension or a jar at some depth;
// packages_setactivedomain then leaves the running program as it is. A package without a folder
// gives false.
bool needs_restart(t_entry *e)
{
    int16_t vol = int16_t(getlong(e->info, "vol", 0));
    for (long i = 0; vol && i < k_nsearch; i++) {
        int16_t sub = 0;
        if (path_getpath(vol, k_search[i], &sub) == 0 && has_file_of_type(sub, k_ilax, 0))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- class "packages" and the watcher

struct t_packages {
    t_object ob;
};

t_kivclass *s_class = nullptr, *s_watchclass = nullptr;

t_kiv_err m_getsubpaths(t_packages *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return -1;
    int16_t flag = argc > 1 ? int16_t(atom_getlong(argv + 1)) : 0;
    t_linklist *list = packages_createsubpathlist(atom_getsym(argv)->name, flag);
    long n = long(linklist_getsize(list));
    // With no folders found, rv is left untouched although the method still returns 0, so the
    // caller must not take success as proof of a result.
    if (n > 0 && rv) {
        std::vector<t_atom> paths(static_cast<size_t>(n));
        for (long i = 0; i < n; i++) {
            char full[MAX_PATH_CHARS] = "";
            path_topathname(int16_t(intptr_t(linklist_getindex(list, i))), "", full);
            atom_setsym(&paths[size_t(i)], S(full));
        }
        atom_setobj(rv, atomarray_new(n, paths.data()));
    }
    object_free(list);
    return 0;
}

struct t_packagewatcher {
    t_object ob;
    // A pointer and not a vector by value, because object_alloc hands out raw memory and runs no
    // C++ constructor. watcher_free deletes it.
    std::vector<t_object *> *watchers;
    t_qelem *qelem;
};

// Only marks the queue element; the scan itself happens later in watcher_rescan, outside the file
// watcher's notification.
void watcher_changed(t_packagewatcher *x)
{
    qelem_set(x->qelem);
}

// The registry must be rebuilt first, as the extras and the package manager are told about its new
// contents.
void watcher_rescan(t_packagewatcher *)
{
    scan();
    projects_extras_update();
    packages_notifymanager();
}

// Frees what the object owns: each file watcher is stopped before it is freed, then the vector and
// the queue element go. The null tests cover an object that was not completely set up.
void watcher_free(t_packagewatcher *x)
{
    if (x->watchers)
        for (t_object *w : *x->watchers) {
            filewatcher_stop(w);
            object_free(w);
        }
    delete x->watchers;
    if (x->qelem)
        qelem_free(x->qelem);
}

// Reached from both packages_seams_startup and packages_initpaths; the test of s_class makes later
// calls do nothing. It must run before any object_alloc of these classes.
void init_classes()
{
    if (s_class)
        return;
    s_class = class_new("packages", nullptr, nullptr, sizeof(t_packages), nullptr, 0);
    class_addmethod(s_class, pj_method(m_getsubpaths), "getsubpaths", A_GIMMEBACK, 0);
    class_register(S("nobox"), s_class);
    s_watchclass =
        class_new("packagewatcher", nullptr, pj_method(watcher_free), sizeof(t_packagewatcher), nullptr, 0);
    class_addmethod(s_watchclass, pj_method(watcher_changed), "filechanged", A_CANT, 0);
    class_register(S("nobox"), s_watchclass);
}

// Makes one watcher object with a file watcher for each root known at this moment. Because an
// existing watcher ends the call at once, a root that appears later is not added until
// packages_reset has freed the old object. The roots must be resolved beforehand.
void make_watcher()
{
    t_state &s = st();
    if (s.watcher)
        return;
    auto *w = static_cast<t_packagewatcher *>(object_alloc(s_watchclass));
    if (!w)
        return;
    w->watchers = new std::vector<t_object *>;
    w->qelem = qelem_new(w, pj_method(watcher_rescan));
    for (int16_t root : all_roots())
        if (t_object *fw = filewatcher_new(&w->ob, root, "")) {
            filewatcher_start(fw);
            w->watchers->push_back(fw);
        }
    s.watcher = &w->ob;
}

long svc_getsearchpaths(t_symbol **names, long max)
{
    long n = 0;
    for (long i = 0; i < k_nsearch && n < max; i++)
        names[n++] = S(k_search[i]);
    return n;
}

int16_t svc_package_path(const char *name)
{
    return packages_getpackagepath_caseinsensitive(name);
}

// The subfolder list as the file layer and the preferences take it: the ids
// copied out of the list, which is freed here.
std::vector<int16_t> subpaths(const char *name, long flags)
{
    t_linklist *list = packages_createsubpathlist(name, int16_t(flags));
    std::vector<int16_t> ids;
    const long n = long(linklist_getsize(list));
    for (long i = 0; i < n; i++)
        ids.push_back(int16_t(intptr_t(linklist_getindex(list, i))));
    object_free(list);
    return ids;
}

// Copies at most max ids into the caller's array and returns the number copied, so a result equal
// to max may mean that the list was cut. max must not be negative.
long svc_createsubpathlist(const char *name, long flags, int16_t *ids, long max)
{
    const std::vector<int16_t> found = subpaths(name, flags);
    const long n = std::min(long(found.size()), max);
    std::copy(found.begin(), found.begin() + n, ids);
    return n;
}

// Gives the caller a block from sysmem_newptr that it then has to release. When nothing is found
// or the memory is not available, *ids is null and the result is 0.
long svc_subpathlist(const char *name, int16_t **ids)
{
    const std::vector<int16_t> found = subpaths(name, 0);
    *ids = found.empty() ? nullptr : static_cast<int16_t *>(sysmem_newptr(long(found.size() * sizeof(int16_t))));
    if (!*ids)
        return 0;
    std::copy(found.begin(), found.end(), *ids);
    return long(found.size());
}

// The functions are matched to the members by position, so their order must follow the struct's
// declaration. The tables are handed out by address and therefore live for the whole run.
const t_filesseam_packages k_seam = {svc_getsearchpaths, packages_path_build, packages_suspend_startup,
                                     packages_resume_startup, svc_createsubpathlist};
const t_prefseam_packages k_prefseam = {svc_subpathlist};

} // namespace

// Fixes both roots and keeps make_roots from looking them up. That also skips its search for the
// install root, which is then set by packages_setinstallroot or found by packages_installroot when
// first needed.
void packages_setroots(int16_t approot, int16_t secondroot)
{
    t_state &s = st();
    s.rootsmade = true;
    s.roots[0] = approot;
    s.roots[1] = secondroot;
}

// Does not mark the roots as made, so call it after packages_setroots or once the roots are
// resolved; otherwise the first make_roots overwrites the value.
void packages_setinstallroot(int16_t root)
{
    st().installroot = root;
}

// Returns to the state before the first scan and has the roots looked up again on next use.
// Translations, safe mode and the started and suspended flags are kept. Search path entries are
// removed first, while their ids are still known.
void packages_reset(void)
{
    t_state &s = st();
    for (int16_t id : s.added)
        path_removepath(id);
    s.added.clear();
    free_registry(s.registry);
    if (s.enablefile)
        object_free(s.enablefile);
    s.enablefile = nullptr;
    if (s.watcher)
        object_free(s.watcher);
    s.watcher = nullptr;
    s.rootsmade = false;
    s.roots[0] = s.roots[1] = 0;
    s.installroot = 0;
    s.scanned = false;
    s.removed.clear();
}

void packages_setsafemode(bool on)
{
    st().safemode = on;
}

bool packages_insafemode(void)
{
    return st().safemode;
}

bool packages_startupsuspended(void)
{
    return st().delayed;
}

int16_t packages_installroot(void)
{
    // Must come before the test below: a later make_roots would replace a folder created here with
    // the result of its own search.
    make_roots();
    t_state &s = st();
    // This is the one place that asks for the folder to be created. A failure leaves 0, so the
    // next call tries again.
    if (!s.installroot)
        s.installroot = find_installroot(true);
    return s.installroot;
}

// Marks the layer as started, after which packages_suspend_startup refuses. While the startupwork
// flag is on, enabling a package does not load its "extensions" folder, lessons are not harvested
// and packages_setactivedomain does not ask for a restart.
void packages_beginstartupwork(void)
{
    t_state &s = st();
    s.started = true;
    if (!s.scanned)
        packages_path_build();
    s.startupwork = true;
}

void packages_endstartupwork(void)
{
    st().startupwork = false;
}

// The dictionary still belongs to the registry: do not free it, and do not keep it across a scan
// or a removal. Null for a null or unknown name.
t_dictionary *packages_registryinfo(const char *name)
{
    t_entry *e = name ? find(S(name)) : nullptr;
    return e ? e->info : nullptr;
}

// Drops the stored enable record as well as the entry, and remembers the name so that a scan set
// off by the file watcher does not register it again. The name must not be null.
void packages_forget(const char *name)
{
    t_state &s = st();
    t_symbol *n = S(name);
    dictionary_deleteentry(enablefile(), n);
    write_enablefile();
    s.removed.insert(name);
    for (auto it = s.registry.begin(); it != s.registry.end(); ++it)
        if (it->name == n) {
            object_free(it->info);
            s.registry.erase(it);
            // The erase invalidated the iterator, and a name occurs once in the registry, so the
            // loop has to end here.
            break;
        }
    rebuild_searchpath();
    packages_notifymanager();
}

// Just lifts the block; the package returns with the next scan.
void packages_unforget(const char *name)
{
    st().removed.erase(name);
}

// Stops or restarts the existing file watchers without freeing them. Calls are not counted, so one
// resume ends any number of pauses.
void packages_pausewatchers(bool pause)
{
    auto *w = reinterpret_cast<t_packagewatcher *>(st().watcher);
    if (!w || !w->watchers)
        return;
    for (t_object *fw : *w->watchers)
        if (pause)
            filewatcher_stop(fw);
        else
            filewatcher_start(fw);
}

void packages_seams_startup(void)
{
    init_classes();
    filesseam_set_packages(&k_seam);
    prefseam_set_packages(&k_prefseam);
    path_services_get()->package_path = svc_package_path;
}

extern "C" {

void packages_initpaths(void)
{
    t_state &s = st();
    if (safemode() || s.delayed)
        return;
    // The order matters: the classes must exist before object_alloc, and the roots must be
    // resolved before make_watcher reads them. The instance is made once and outlives
    // packages_reset.
    init_classes();
    static t_object *s_instance = nullptr;
    if (!s_instance)
        s_instance = static_cast<t_object *>(object_alloc(s_class));
    make_roots();
    make_watcher();
}

// Does nothing in safe mode or while start-up is suspended, and then leaves the started flag
// alone; packages_resume_startup calls it again later.
void packages_path_build(void)
{
    t_state &s = st();
    if (safemode() || s.delayed)
        return;
    packages_initpaths();
    s.started = true;
    scan();
}

// Returns a list the caller must free, empty in safe mode, while suspended, before the first scan
// or for a null name. Order counts: the folder chosen by `flag` comes first, then the enabled
// packages in registry order, each id once.
t_linklist *packages_createsubpathlist(const char *foldername, int16_t flag)
{
    t_linklist *list = linklist_new();
    // The slots hold numbers cast to pointers, so the list must treat them as plain data and not
    // as objects it could free.
    linklist_flags(list, CONTAINER_FLAG_DATA);
    t_state &s = st();
    if (safemode() || s.delayed || !s.scanned || !foldername)
        return list;
    std::vector<int16_t> ids;
    auto add = [&](int16_t id) {
        if (id && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    bool dot = std::strcmp(foldername, ".") == 0;
    if (flag) {
        // With the top bit set, the flag is itself a folder id, which is negative as an int16_t:
        // -3 has that bit and is added as it is, while 1 asks for the system's folder of that
        // name.
        if (flag & 0x8000) {
            add(flag);
        } else if (dot) {
            add(path_getsupportpath());
        } else {
            int16_t id = 0;
            if (path_sysnameinpath(foldername, &id) == 0)
                add(id);
        }
    }
    for (const t_entry &e : s.registry) {
        if (getlong(e.info, "enable", 1) == 0)
            continue;
        int16_t vol = int16_t(getlong(e.info, "vol", 0));
        if (!vol)
            continue;
        if (dot) {
            add(vol);
            continue;
        }
        int16_t sub = 0;
        // The first folder that has the subfolder wins: a translation's own "vol" is tried before
        // "basevol", and the two are not combined.
        if (path_getpath(vol, foldername, &sub) == 0) {
            add(sub);
            continue;
        }
        int16_t base = int16_t(getlong(e.info, "basevol", 0));
        if (base && base != vol && path_getpath(base, foldername, &sub) == 0)
            add(sub);
    }
    for (int16_t id : ids)
        linklist_append(list, reinterpret_cast<void *>(intptr_t(id)));
    return list;
}

void packages_getsubpathcontents(const char *foldername, const char *suffix, int16_t flag,
                                 t_linklist **listout, t_dictionary **contents)
{
    t_linklist *list = packages_createsubpathlist(foldername, flag);
    t_dictionary *d = dictionary_new();
    std::vector<std::pair<std::string, t_dictionary *>> found;
    size_t slen = suffix ? std::strlen(suffix) : 0;
    long n = long(linklist_getsize(list));
    for (long i = 0; i < n; i++) {
        auto folder = int16_t(intptr_t(linklist_getindex(list, i)));
        t_folderstate *fs = path_openfolder(folder);
        if (!fs)
            continue;
        t_fourcc type = 0;
        char name[MAX_FILENAME_CHARS];
        while (path_foldernextfile(fs, &type, name, 0)) {
            const char *dot = std::strrchr(name, '.');
            // Compares from the last dot on, so suffix must include the dot, as in ".json".
            // Without a suffix nothing matches.
            if (!dot || !suffix || std::strcmp(dot, suffix) != 0)
                continue;
            // Removes the suffix alone: "a.b.json" with ".json" becomes the key "a.b".
            std::string key(name, std::strlen(name) - slen);
            // The list order decides between files of the same name, so the folder given by `flag`
            // beats the packages, and earlier packages beat later ones.
            if (std::any_of(found.begin(), found.end(), [&](const auto &f) { return f.first == key; })) {
                warn("multiple %s files named '%s', only the first one will be used", foldername,
                     key.c_str());
                continue;
            }
            t_dictionary *rec = dictionary_new();
            dictionary_appendsym(rec, S("filename"), S(name));
            dictionary_appendsym(rec, S("name"), S(key.c_str()));
            dictionary_appendlong(rec, S("path"), folder);
            found.emplace_back(key, rec);
        }
        path_closefolder(fs);
    }
    // Sorts by the first letter only, ignoring case, and a stable sort leaves the rest in the
    // order found: "beta", "Alpha", "bar" becomes "Alpha", "beta", "bar". An empty key is allowed,
    // because its first character reads as the terminating zero.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return char_tolower(a.first[0]) < char_tolower(b.first[0]);
    });
    for (auto &f : found)
        dictionary_appenddictionary(d, S(f.first.c_str()), reinterpret_cast<t_object *>(f.second));
    // Whatever the caller asks for becomes its own to free; a result without an out pointer is
    // freed here.
    if (listout)
        *listout = list;
    else
        object_free(list);
    if (contents)
        *contents = d;
    else
        object_free(d);
}

int16_t packages_getpackagepath(const char *name)
{
    t_entry *e = name ? find(S(name)) : nullptr;
    return e ? int16_t(getlong(e->info, "vol", 0)) : 0;
}

int16_t packages_getpackagepath_caseinsensitive(const char *name)
{
    t_entry *e = name ? find_caseless(name) : nullptr;
    return e ? int16_t(getlong(e->info, "vol", 0)) : 0;
}

// The array is static and shared by all callers, so it must not be freed or changed.
t_symbol **packages_getsearchpaths(long *count)
{
    static t_symbol *s_names[k_nsearch];
    for (long i = 0; i < k_nsearch; i++)
        s_names[i] = S(k_search[i]);
    if (count)
        *count = k_nsearch;
    return s_names;
}

// Asks the enable file and not the registry, so it also answers before a scan and for packages
// that are not installed. Without a stored value the answer is 1.
long packages_getenable(const char *name)
{
    return name ? long(getlong(enable_record(S(name), false), "enable", 1)) : 1;
}

t_dictionary *packages_cloneinfo(long versionsonly)
{
    t_dictionary *d = dictionary_new();
    for (const t_entry &e : st().registry) {
        if (!versionsonly) {
            dictionary_appenddictionary(d, e.name, reinterpret_cast<t_object *>(dictionary_clone(e.info)));
            continue;
        }
        t_symbol *version = getsym(e.info, "version");
        bool ours = getlong(e.info, "vluinstall", 0) == 1 && getlong(e.info, "removable", 0) == 0;
        // In the versions-only form, bundled packages that declare no version are left out, while
        // other packages without one are listed with an empty string.
        if (ours && (!version || !version->name[0]))
            continue;
        dictionary_appendsym(d, e.name, version ? version : S(""));
    }
    return d;
}

// Takes effect once; later calls return at once, even if the first found nothing. The infos are
// kept as templates that scan() clones, so call it before the scan that should use them.
void packages_settranslation(const char *, int16_t folder)
{
    t_state &s = st();
    if (s.translationsset)
        return;
    s.translationsset = true;
    int16_t packages = 0;
    if (path_getpath(folder, "packages", &packages) != 0)
        return;
    t_folderstate *fs = path_openfolder(packages);
    if (!fs)
        return;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(fs, &type, name, 0)) {
        int16_t id = 0;
        if (type != k_fold || path_getpath(packages, name, &id) != 0)
            continue;
        t_dictionary *info = nullptr;
        if (dictionary_read("package-info.json", id, &info) != 0 || !info) {
            info = dictionary_new();
            dictionary_appendsym(info, S("name"), S(name));
        }
        char full[MAX_PATH_CHARS] = "";
        path_topathname(id, "", full);
        setsym(info, "path", S(full));
        setlong(info, "vol", id);
        s.translations.push_back({S(name), info});
    }
    path_closefolder(fs);
}

long packages_suspend_startup(void)
{
    t_state &s = st();
    // Suspending is possible only before the first build or start-up work; afterwards the answer
    // is -1 and nothing changes.
    if (s.started)
        return -1;
    s.delayed = true;
    return 0;
}

void packages_resume_startup(void)
{
    // Must be cleared first, since packages_path_build returns at once while it is set.
    st().delayed = false;
    packages_path_build();
}

t_dictionary *packages_getserverpackages(void)
{
    return nullptr;
}

long packages_hasupdates(void)
{
    return 0;
}

void packages_notifymanager(void)
{
    t_object *pman = gensym("##quorvane_pman##")->thing;
    if (pman)
        object_method(pman, gensym("package_changed"));
}

// Follows "extends" a single step, and only to a registered package that declares itself
// "extensible"; otherwise the name stands for itself. If A extends B and B extends C, A gives B.
// The answer is cached, including for names that are not registered.
t_symbol *packages_getlogicalname(t_symbol *name)
{
    t_state &s = st();
    if (!name)
        return nullptr;
    auto it = s.logical.find(name);
    if (it != s.logical.end())
        return it->second;
    t_symbol *logical = name;
    t_entry *e = find(name);
    if (t_symbol *ext = e ? getsym(e->info, "extends") : nullptr)
        if (t_entry *base = find(ext); base && getlong(base->info, "extensible", 0) != 0)
            logical = base->name;
    s.logical[name] = logical;
    return logical;
}

void packages_enablepackage_internal(const char *name, long value, long notify)
{
    if (!name)
        return;
    t_symbol *n = S(name);
    if (value < 0) {
        // A negative value forgets the stored choice altogether instead of recording "off".
        dictionary_deleteentry(enablefile(), n);
    } else {
        t_dictionary *rec = enable_record(n, true);
        setlong(rec, "enable", value);
    }
    write_enablefile();
    t_entry *e = find(n);
    // The registry has to be changed as well as the file, because rebuild_searchpath reads the
    // state from there without a new scan.
    if (e)
        setlong(e->info, "enable", value > 0 ? 1 : 0);
    t_state &s = st();
    if (value == 1) {
        scan();
        projects_extras_update();
        if (notify)
            packages_notifymanager();
        // scan() freed the old entries, so e must be looked up again; it can be null if the
        // package is no longer found.
        e = find(n);
        if (e) {
            load_folder(e, "init");
            if (!s.startupwork)
                load_folder(e, "extensions");
        }
    } else {
        rebuild_searchpath();
        if (notify)
            packages_notifymanager();
    }
    e = find(n);
    int16_t vol = e ? int16_t(getlong(e->info, "vol", 0)) : 0, lessons = 0;
    // Runs after disabling as well as enabling, provided the package has a folder with lesson
    // files in it.
    if (!s.startupwork && vol && path_getpath(vol, "lessons", &lessons) == 0 &&
        has_file_of_type(lessons, k_klsn, 0))
        projects_lessons_harvest();
}

// Returns -1 without a name, 1 when the choice was saved but a restart is needed for it to apply,
// and 0 when it was applied at once. The restart case returns before the registry is touched, so
// the running program keeps its current copy.
long packages_setactivedomain(const char *name, long domain)
{
    if (!name)
        return -1;
    t_dictionary *rec = enable_record(S(name), true);
    if (!rec)
        return -1;
    setlong(rec, "domain", domain);
    write_enablefile();
    t_entry *e = find(S(name));
    if (e && needs_restart(e) && !st().startupwork)
        return 1;
    if (e)
        setlong(e->info, "domain", domain);
    // Switching off and on again takes the folders off the search path, then rescans with the new
    // domain on record and loads the start-up files. The package ends up enabled, and e must not
    // be used after these calls.
    packages_enablepackage_internal(name, 0, 0);
    packages_enablepackage_internal(name, 1, 0);
    return 0;
}

} // extern "C"
