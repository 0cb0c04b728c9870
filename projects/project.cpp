// The project object: its categories, items, search path and path cache.
//
// Items live in one ordered list per category (the manual order) and in one
// hash keyed by the lower-cased name, so that finding an item or a file is a
// hash lookup whatever the size of the project.

#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_internal.h"
#include "projects/xpcoll.h"

#include "kernel/files/files_seams.h"
#include "kernel/files/path_services.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "kiv_folder.h"
#include "kiv_locate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

// Sorts files into six fixed categories by kind, keeps the ordered search path, and answers where
// a named file lies. Folders travel through the code as negative 16-bit ids, with 0 for none, and
// the small path helpers convert between ids and path text. Walking the search path fills a cache
// keyed by lower-cased file name; the first lookup builds it, and later lookups are plain hash
// finds. A location request tries the project's own items, then that cache, then the wider path
// system, with the global search moved to the front when the caller asks for it or the name has a
// folder part.
struct t_category {
    const char *name;
    std::vector<const char *> kinds; // empty: "other", which refuses every kind of the others
};

// The position in this table is the category number, so reordering rows renumbers the categories.
// "other" must stay last, because the kind lookup skips that row and uses it as the fallback. The
// names must stay lower-case, since name lookups fold only the text they are given.
const t_category k_categories[PROJECT_CATEGORY_COUNT] = {
    {"patchers", {"patcher", "helpfile", "clipping", "snippetfile", "kivfortarn"}},
    {"media", {"audiofile", "moviefile", "imagefile", "vectorimagefile", "material", "model"}},
    {"code", {"javascript", "shader", "pass", "java", "lua", "vekvzt", "vekdsp"}},
    {"data", {"textfile", "xmlfile", "json", "kivsnapshot", "kivdatafile", "glimradatafile"}},
    {"externals", {"object"}},
    {"other", {}},
};

t_symbol *S(const char *s)
{
    return gensym(s);
}

} // namespace

// Folds byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which a plain char can hold for bytes outside ASCII.
std::string project_lower(const std::string &s)
{
    std::string r(s);
    for (char &c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Only negative ids stand for real folders here, so 0 and PROJECT_NOFOLDER both give the empty
// text. Callers use that empty answer as their test for "no folder".
std::string project_folderpath(int16_t id)
{
    if (id >= 0)
        return {};
    char buf[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(id, "", buf) != 0)
        return {};
    std::string s(buf);
    // Trailing slashes go so that paths can be compared as text and joined with a name, but the
    // size test keeps a lone "/" intact.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The reverse of project_folderpath: 0 when the text is empty, is not an existing directory or
// cannot be turned into an id.
int16_t project_folderid(const std::string &path)
{
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec))
        return 0;
    int16_t id = 0;
    char name[MAX_PATH_CHARS] = "";
    if (path_frompathname(path.c_str(), &id, name) != 0)
        return 0;
    if (name[0]) // the folder came back as a file of its parent
        path_getpath(id, name, &id);
    return id;
}

// True only when path lies strictly below root; a folder is not inside itself. Both sides are made
// canonical first, so links and ".." parts cannot disguise the real place, and an error on either
// side answers false.
bool project_inside(const std::string &root, const std::string &path)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(root, ec);
    if (ec)
        return false;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto rs = r.string(), ps = p.string();
    // The character after the prefix must be a slash, or siblings would match. With root "/p/a",
    // "/p/a/x" has '/' at position 4 and is inside, while "/p/ab" has 'b' there and is not.
    return ps.size() > rs.size() && ps.compare(0, rs.size(), rs) == 0 && ps[rs.size()] == '/';
}

extern "C" {

// Null outside 0 to 5, which callers can use as the range check.
t_symbol *project_category_name(long index)
{
    return index >= 0 && index < PROJECT_CATEGORY_COUNT ? S(k_categories[index].name) : nullptr;
}

// Searches rows 0 to 4 and falls back to 5. "shader" gives 2 (code), while a null, empty or
// unlisted kind gives 5 (other), so the answer is a valid index for any input. A kind listed in
// two rows would go to the earlier one.
long project_category_forkind(const char *kind)
{
    const char *k = kind ? kind : "";
    for (long i = 0; i < PROJECT_CATEGORY_COUNT - 1; i++)
        for (const char *n : k_categories[i].kinds)
            if (!std::strcmp(n, k))
                return i;
    return PROJECT_CATEGORY_COUNT - 1;
}

} // extern "C"

// Empty both for a number out of range and for "other", which lists no kinds of its own.
std::vector<std::string> project_category_kinds(long category)
{
    std::vector<std::string> kinds;
    if (category >= 0 && category < PROJECT_CATEGORY_COUNT)
        for (const char *k : k_categories[category].kinds)
            kinds.emplace_back(k);
    return kinds;
}

// Matches without regard to case, so "Media" gives 1. Unlike the kind lookup this one can fail,
// with -1 for a null or unknown name.
long project_category_index(const char *name)
{
    std::string l = project_lower(name ? name : "");
    for (long i = 0; i < PROJECT_CATEGORY_COUNT; i++)
        if (l == k_categories[i].name)
            return i;
    return -1;
}

// Asks about the file in its folder first, when there is a folder, and then goes by the file name
// alone. The last resort, "file", is in no category's list and so lands in "other".
std::string project_kindof(const char *name, int16_t folder)
{
    t_symbol *kind = nullptr;
    if (folder < 0 && filekind_getname(name, folder, &kind) == 0 && kind && kind->name[0])
        return kind->name;
    if (filekind_getname_fromfilename(name, 0, &kind) == 0 && kind && kind->name[0])
        return kind->name;
    return "file";
}

// ---------------------------------------------------------------- path cache

void project_pathcache_addfolder(t_project *x, const std::string &dir, bool recursive)
{
    int16_t id = project_folderid(dir);
    // The insert also serves as the visited test: a folder reached a second time, by another entry
    // or another route, is not read again.
    if (!id || !x->cachedfolders.insert(id).second)
        return;
    std::error_code ec;
    std::vector<std::string> subs;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string leaf = it->path().filename().string();
        if (it->is_directory(ec)) {
            // Subfolders are only collected here and walked after the loop, so files lying
            // directly in a folder beat files of the same name further down.
            if (recursive && !project_folder_filtered(x, dir.c_str(), leaf.c_str(), 1))
                subs.push_back(it->path().string());
            continue;
        }
        // The first folder along the search path holding a name wins.
        x->pathcache.emplace(project_lower(leaf), t_cachedfile{id, leaf});
    }
    // The order in which a directory is read is unspecified. Since the first holder of a name
    // wins, sorting makes the choice between two subfolders the same on each rebuild.
    std::sort(subs.begin(), subs.end());
    for (const std::string &s : subs)
        project_pathcache_addfolder(x, s, true);
}

extern "C" {

// Starts from nothing and walks the entries in search path order, which is also their precedence.
// Both containers must be cleared together: a folder id left in cachedfolders would make the walk
// skip that folder and lose its files.
void project_pathcache_rebuild(t_project *x)
{
    x->pathcache.clear();
    x->cachedfolders.clear();
    std::string root = project_folderpath(x->folder);
    for (t_searchentry &e : x->searchpath) {
        // An entry whose folder could not be found holds on to its dictionary. Each rebuild tries
        // it again, so a folder that has since appeared joins the search without the project being
        // reloaded.
        if (!e.folder && e.kept) {
            project_searchpath_getproperties(x, e.kept, &e);
            if (e.folder) {
                // With the folder known, the dictionary has done its work. The pointer must be
                // cleared along with the release, because replacing the entry later frees whatever
                // kept still points to.
                object_free(e.kept);
                e.kept = nullptr;
            }
        }
        if (!e.enabled || !e.folder)
            continue;
        std::string p = project_folderpath(e.folder);
        // Folders inside the project folder are reached through it.
        if (!e.self && !root.empty() && project_inside(root, p))
            continue;
        project_pathcache_addfolder(x, p, e.recursive);
    }
    x->cachebuilt = true;
}

// Answers 1 for a folder to leave out. The cheap tests on the name come first, then those that
// touch the disk; deep adds the costlier ones, and x may be null, which skips the search path
// test.
long project_folder_filtered(t_project *x, const char *parentpath, const char *name, long deep)
{
    std::string n = name ? name : "";
    // A search from position 0 that answers 0 is a prefix test, so "discarded2" is left out as
    // well. These comparisons respect case.
    if (n.empty() || n[0] == '.' || n == "CVS" || n == "_DeletedItems" || n == "node_modules" ||
        n.rfind("discarded", 0) == 0 || n.rfind("duplicates", 0) == 0)
        return 1;
    fs::path p = fs::path(parentpath ? parentpath : "") / n;
    std::error_code ec;
    // Anything that is not an existing directory also counts as filtered, so callers need not
    // check first.
    if (!fs::is_directory(p, ec) || fs::exists(p / ".kivignore", ec))
        return 1;
    // A link leading out of its folder is never walked into.
    if (fs::is_symlink(p, ec))
        return 1;
    if (deep) {
        if (fs::exists(p / "package.json", ec)) {
            int16_t id = project_folderid(p.string());
            t_dictionary *d = nullptr;
            if (id && dictionary_read("package.json", id, &d) == 0 && d) {
                // The file name alone is not enough: only a package.json with both a name and a
                // version marks the folder as a package. The dictionary is released before the
                // answer is used, so both outcomes free it.
                bool pkg = dictionary_hasentry(d, S("name")) && dictionary_hasentry(d, S("version"));
                object_free(d);
                if (pkg)
                    return 1;
            }
        }
        if (x)
            for (const t_searchentry &e : x->searchpath) {
                if (e.self || !e.folder)
                    continue;
                std::string ep = project_folderpath(e.folder);
                // A folder that is, or holds, an entry of its own is reached
                // through that entry.
                if (ep == p.string() || project_inside(p.string(), ep))
                    return 1;
            }
    }
    return 0;
}

// ---------------------------------------------------------------- search path

long project_searchpath_doadd(t_project *x, t_symbol *path, long recursive, long index, long enabled,
                              long includeincollective, t_symbol *label, t_dictionary *entry)
{
    t_searchentry e;
    const char *text = path ? path->name : "";
    if (!text[0] || !std::strcmp(text, "<none>")) {
        e.path = S("<none>");
    } else {
        e.path = path;
        e.folder = project_folderid(text);
        if (!e.folder) {
            int16_t id = 0;
            char name[MAX_PATH_CHARS] = "";
            if (path_frompathname(text, &id, name) == 0 && !name[0])
                e.folder = id;
        }
        if (e.folder) {
            // A folder appears in the list at most once. The old entry goes before the index is
            // applied, so the index counts positions without it: with A, B, C, adding A again at 2
            // gives B, C, A.
            auto it = std::find_if(x->searchpath.begin(), x->searchpath.end(),
                                   [&](const t_searchentry &o) { return o.folder == e.folder; });
            if (it != x->searchpath.end()) {
                if (it->kept)
                    object_free(it->kept);
                x->searchpath.erase(it);
            }
        } else if (!entry) {
            return -1;
        }
    }
    e.recursive = recursive != 0;
    e.enabled = enabled != 0;
    e.includeincollective = includeincollective != 0;
    e.label = label ? label : S("");
    // The project's own folder is forced to the front, recursive and enabled, whatever the caller
    // passed, and is kept out of collectives.
    if (e.folder && e.folder == x->folder) {
        e.recursive = e.enabled = e.self = true;
        e.includeincollective = false;
        index = 0;
    }
    if (!e.folder && entry) {
        // The entry owns this dictionary, separate from the caller's. It is released when the
        // folder is found or the entry is replaced.
        e.kept = dictionary_new();
        dictionary_copyunique(e.kept, entry);
    }
    // An index below 0 or past the end appends. The end itself is a valid place to insert.
    if (index < 0 || index > long(x->searchpath.size()))
        x->searchpath.push_back(e);
    else
        x->searchpath.insert(x->searchpath.begin() + index, e);
    x->cachedirty = true;
    return 0;
}

// Drops the old own-folder entry before adding the present one, so a project whose folder has
// changed does not keep both. The -1 passed as index does not matter, since adding the own folder
// always puts it first. Without a folder, nothing is added.
void project_searchpath_addself(t_project *x)
{
    x->searchpath.erase(std::remove_if(x->searchpath.begin(), x->searchpath.end(),
                                       [](const t_searchentry &e) { return e.self; }),
                        x->searchpath.end());
    std::string root = project_folderpath(x->folder);
    if (!root.empty())
        project_searchpath_doadd(x, S(root.c_str()), 1, -1, 1, 0, nullptr, nullptr);
}

long project_searchpath_count(t_project *x)
{
    return long(x->searchpath.size());
}

} // extern "C"

// ---------------------------------------------------------------- location

short project_doresolvefile(t_project *x, std::string &name, int16_t *path)
{
    char buf[MAX_PATH_CHARS];
    t_object *coll = nullptr;
    // A frozen device runs on the copies it was frozen with, not on what
    // the disk holds now.
    if (project_is_frozendevice(x, &coll)) {
        int16_t vol = xpcoll_getvol(reinterpret_cast<t_xpcoll *>(coll));
        std::snprintf(buf, sizeof buf, "%s", name.c_str());
        if (vol > 0 && path_findfile(buf, &vol, nullptr, nullptr, nullptr, 0, 0, 1) == 0) {
            name = buf;
            *path = vol;
            return 0;
        }
    }
    // The cache is built on first use, so only this first lookup pays for walking the folders.
    if (!x->cachebuilt)
        project_pathcache_rebuild(x);
    auto it = x->pathcache.find(project_lower(name));
    if (it != x->pathcache.end()) {
        // No look at the disk here: the folder watchers rebuild the cache
        // when its folders change, and a lookup must cost the same for any
        // count.
        name = it->second.name;
        *path = it->second.folder;
        return 0;
    }
    // A device's files may lie beside its device file.
    t_object *devicevol = nullptr;
    if (!project_is_device(x) || object_obex_lookup(x->devicepatcher, S("vol"), &devicevol) != 0)
        return -1;
    // The folder id is stored in a pointer-sized slot, so it is narrowed back to 16 bits. Only a
    // negative id, a real folder, is tried.
    auto vol = int16_t(reinterpret_cast<intptr_t>(devicevol));
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    if (vol < 0 && path_resolvefile(buf, &vol, nullptr) == 0 && buf[0]) {
        name = buf;
        *path = vol;
        return 0;
    }
    return -1;
}

// The suffixes the file-type registry gives the wanted types, each once, in
// the order of the types and of their registration.
std::vector<std::string> project_wanted_suffixes(const t_fourcc *types, short count)
{
    std::vector<std::string> out;
    for (short i = 0; types && i < count; i++) {
        t_symbol *suffixes[FILEFORMAT_MAXSUFFIXES];
        long n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        // The count reported is capped at the array's size, so the loop cannot read past the
        // array.
        for (long j = 0; j < std::min(n, long(FILEFORMAT_MAXSUFFIXES)); j++)
            if (suffixes[j] && suffixes[j]->name[0] && fileformat_subok(suffixes[j]) &&
                std::find(out.begin(), out.end(), suffixes[j]->name) == out.end())
                out.push_back(suffixes[j]->name);
    }
    return out;
}

// The wanted suffix the name ends in (compared without regard to case), or
// the empty text.
std::string project_wanted_suffixof(const std::string &name, const std::vector<std::string> &suffixes)
{
    const std::string lower = project_lower(name);
    for (const std::string &s : suffixes) {
        const std::string l = project_lower(s);
        // The name must be longer than the suffix, so a file called just ".pat" counts as having
        // none. The first match in list order is returned, not the longest.
        if (lower.size() > l.size() && lower.compare(lower.size() - l.size(), l.size(), l) == 0)
            return l;
    }
    return {};
}

// Resolves a name against the wanted types; without types it answers -1. A name with none of the
// suffixes is tried with each in turn, so "foo" may be found as "foo.kivpat".
short project_resolvefile_extended(t_project *x, std::string &name, int16_t *path, const t_fourcc *types,
                                   short count)
{
    if (!types || count <= 0)
        return -1;
    auto tryname = [&](const std::string &n) {
        // Works on a copy, so a failed try leaves the caller's name alone for the next one.
        std::string t = n;
        if (project_doresolvefile(x, t, path) == 0) {
            name = t;
            return true;
        }
        return false;
    };
    const std::vector<std::string> suffixes = project_wanted_suffixes(types, count);
    const std::string suffix = project_wanted_suffixof(name, suffixes);
    if (suffix.empty()) {
        for (const std::string &s : suffixes)
            if (tryname(name + s))
                return 0;
        return -1;
    }
    // The suffix comes back lower-cased but equally long, so cutting by its length suits any
    // spelling: "Foo.PAT" gives the stem "Foo".
    const std::string stem = name.substr(0, name.size() - suffix.size());
    // Old suffixes find the file saved under the current one first.
    if (suffix == ".pat")
        return tryname(stem + ".kivpat") || tryname(stem + ".pat") ? 0 : -1;
    if (suffix == ".help")
        return tryname(stem + ".kivhelp") || tryname(stem + ".help") ? 0 : -1;
    return tryname(name) ? 0 : -1;
}

// The item a name names: itself, or, when none is and the name has no suffix
// of the wanted types, the name with the first of those suffixes that names
// one.
t_dataspec *project_docontainsfile(t_project *x, const std::string &name, const t_fourcc *types, short count)
{
    if (t_dataspec *item = project_finditem(x, name.c_str()))
        return item;
    if (!types || count <= 0)
        return nullptr;
    const std::vector<std::string> suffixes = project_wanted_suffixes(types, count);
    // A name that already ends in a wanted suffix has had its exact lookup above, so no second
    // suffix is added to it.
    if (!project_wanted_suffixof(name, suffixes).empty())
        return nullptr;
    for (const std::string &s : suffixes)
        if (t_dataspec *item = project_finditem(x, (name + s).c_str()))
            return item;
    return nullptr;
}

// The global search without the project: the path system's own locator.
short project_globallocate(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types, short count)
{
    path_services *ps = path_services_get();
    if (!ps->locatefile)
        return -1;
    // The service table is shared, so the hook must be put back on every way out. A return added
    // between here and the restore would leave other searches without the project.
    bool (*saved)() = ps->project_current;
    ps->project_current = nullptr; // keeps the global search from asking the project again
    t_fourcc ignored = 0; // the locator wants somewhere to put the type
    short r = ps->locatefile(name, path, type ? type : &ignored, types, count);
    ps->project_current = saved;
    return r;
}

namespace
{

// True when the folder itself holds a project file.
bool holds_projectfile(int16_t id)
{
    t_folderstate *st = id < 0 ? path_openfolder(id) : nullptr;
    if (!st)
        return false;
    bool found = false;
    t_fourcc type = 0;
    char name[MAX_PATH_CHARS];
    // Stops at the first project file. The folder state must be closed afterwards whether or not
    // one was found.
    while (!found && path_foldernextfile(st, &type, name, 0))
        found = type == KIV_FOURCC('k', 'P', 'r', 'j');
    path_closefolder(st);
    return found;
}

// The path system's search without the asking patcher's folder and the
// default path, which the project searches on its own terms.
short project_globallocate_nodefault(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                     short count)
{
    t_fourcc ignored = 0;
    return locatefile_extended_flags_internal(name, path, type ? type : &ignored, types, count,
                                              LOCATE_SKIP_DEFAULT);
}

} // namespace

extern "C" {

short project_locatefile_defaultsearchpath(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                           short count)
{
    // A default path among the projects, or in another project's folder,
    // would hand this project files that belong to another one.
    const int16_t def = path_getdefault();
    const std::string defpath = project_folderpath(def);
    if (!defpath.empty()) {
        for (long device : {0L, 1L}) {
            const std::string root = project_folderpath(project_getdefaultpotentialvol(device));
            if (!root.empty() && (root == defpath || project_inside(root, defpath)))
                return -1;
        }
        if (holds_projectfile(def) ||
            holds_projectfile(project_folderid(fs::path(defpath).parent_path().string())))
            return -1;
    }
    t_fourcc ignored = 0;
    return path_locatefile_defaultsearchpath(name, path, type ? type : &ignored, types, count);
}

// Finds a file for the project and writes its name, folder and type back. When given, local is
// both a wish and an answer: 0 on entry asks for the global search first, and on success it tells
// whether the file counts as the project's. The name buffer must hold MAX_PATH_CHARS.
short project_locatefile_flags(t_project *x, char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                               short count, long *local, long)
{
    if (!x || !name || !name[0])
        return -1;
    std::string saved(name);
    // A name with a folder part is looked up by its file part in the project.
    const auto slash = saved.find_last_of("/\\");
    const std::string folderpart = slash == std::string::npos ? "" : saved.substr(0, slash);
    const std::string filepart = slash == std::string::npos ? saved : saved.substr(slash + 1);
    bool wantglobal = local && !*local;
    if (type)
        *type = 0;
    if (!folderpart.empty() || wantglobal) {
        // A folder part also puts the global search first, because the project's own lookups see
        // only the file part and would lose it.
        if (project_globallocate(name, path, type, types, count) == 0) {
            if (local)
                *local = 0;
            return 0;
        }
    }
    const std::string file = filepart;
    auto answer = [&](const std::string &n, int16_t folder, long islocal) -> short {
        std::snprintf(name, MAX_PATH_CHARS, "%s", n.c_str());
        *path = folder;
        if (local)
            *local = islocal;
        if (type && fileformat_filetype(name, folder, type, nullptr, 0, 0) == 0)
            *type = 0;
        return 0;
    };
    t_dataspec *item = project_docontainsfile(x, file, types, count);
    if (item && item->folder && item->folder != PROJECT_NOFOLDER) {
        // An item whose local flag differs from the caller's wish is passed over for now. It is
        // still the answer further down if the cache finds nothing.
        if (!local || item->local == *local)
            return answer(item->name->name, item->folder, item->local);
    }
    std::string n = item ? item->name->name : file;
    int16_t found = 0;
    // Without wanted types the name is looked up exactly as it stands. With types, the next step
    // handles their suffixes.
    if ((!types || !count) && project_doresolvefile(x, n, &found) == 0)
        return answer(n, found, 1);
    n = item ? item->name->name : file;
    if (project_resolvefile_extended(x, n, &found, types, count) == 0)
        return answer(n, found, 1);
    if (item && item->folder && item->folder != PROJECT_NOFOLDER)
        return answer(item->name->name, item->folder, item->local);
    // The searches write into the caller's buffer, so the full original name is put back before
    // each further try and before the final failure.
    std::snprintf(name, MAX_PATH_CHARS, "%s", saved.c_str());
    // Skipped when the caller asked for global, since that search has already run and failed
    // above.
    if (!wantglobal && project_globallocate_nodefault(name, path, type, types, count) == 0) {
        if (local)
            *local = 0;
        return 0;
    }
    std::snprintf(name, MAX_PATH_CHARS, "%s", saved.c_str());
    if (project_locatefile_defaultsearchpath(name, path, type, types, count) == 0) {
        if (local)
            *local = 1;
        return 0;
    }
    std::snprintf(name, MAX_PATH_CHARS, "%s", saved.c_str());
    return -1;
}

short project_object_locatefile(t_project *x, char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                short count, long flags)
{
    return project_locatefile_flags(x, name, path, type, types, count, nullptr, flags);
}

// Lists each folder once, items' folders before the search path's. The array is newly allocated
// for the caller and the count is returned; with no folders it still has room for one id, so the
// allocation is never of size zero.
long project_getsearchpath(t_project *x, int16_t **list)
{
    std::vector<int16_t> ids;
    auto add = [&](int16_t id) {
        if (id < 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    for (const auto &cat : x->items)
        for (auto it = cat.rbegin(); it != cat.rend(); ++it)
            if (!(*it)->missing && (*it)->folder != PROJECT_NOFOLDER) {
                int16_t f = (*it)->folder;
                // An item without a stored folder is looked up by name. If that fails, f stays 0
                // and add drops it, as it does any id that is not negative.
                if (!f) {
                    std::string n = (*it)->name->name;
                    project_doresolvefile(x, n, &f);
                }
                add(f);
            }
    for (const t_searchentry &e : x->searchpath)
        if (e.enabled && e.folder) {
            add(e.folder);
            if (e.recursive) {
                std::error_code ec;
                std::string root = project_folderpath(e.folder);
                for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
                    if (it->is_directory(ec)) {
                        if (project_folder_filtered(x, it->path().parent_path().c_str(),
                                                    it->path().filename().c_str(), 1))
                            it.disable_recursion_pending();
                        else
                            add(project_folderid(it->path().string()));
                    }
            }
        }
    *list = static_cast<int16_t *>(sysmem_newptr(long(ids.size() ? ids.size() : 1) * long(sizeof(int16_t))));
    std::copy(ids.begin(), ids.end(), *list);
    return long(ids.size());
}

// Answers the category's folder inside the project, making it when missing; 0 when the project has
// no folder, the index is out of range or the folder cannot be had.
int16_t project_getpathforcategory(t_project *x, long category)
{
    std::string root = project_folderpath(x->folder);
    t_symbol *c = project_category_name(category);
    if (root.empty() || !c)
        return 0;
    fs::path p = fs::path(root) / c->name;
    std::error_code ec;
    if (fs::is_symlink(p, ec))
        return 0; // a category folder must not lead out of the project
    if (!fs::is_directory(p, ec)) {
        // The watchers are stopped while the folder is made, so that the project does not react to
        // its own change.
        project_filewatchers_stop(x);
        fs::create_directory(p, ec);
        project_filewatchers_start(x);
    }
    return project_folderid(p.string());
}

} // extern "C"
