// The project dictionary: writing and reading it, and the relative paths
// with which it keeps folders relative to the project folder.

#include "projects/project.h"
#include "projects/project_internal.h"

#include "kiv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Stores a project as a dictionary and rebuilds it from one, keeping folders both as full paths
// and as paths relative to the project folder. project_write builds the dictionary through
// project_serialize, which draws the items and the search path from two helpers, and writes it to
// disk. project_deserialize goes the other way in a fixed order: settings, device folder, search
// path, path cache, then items, since each stage leans on the ones before. Folder id 0 stands for
// no folder, and the relative paths need a project folder whose id is negative. Keys are interned
// symbols, so names are compared by pointer.
t_symbol *S(const char *s)
{
    return gensym(s);
}

// The file database's form of a folder's path.
std::string bootpath(int16_t id)
{
    std::string p = project_folderpath(id);
    if (p.empty())
        return {};
    char out[MAX_PATH_CHARS] = "";
    // When conforming fails or gives nothing, the plain path is used. The result is therefore
    // empty only for an id without a path, and callers then write no "bootpath".
    if (path_nameconform(p.c_str(), out, 0, 10) == 0 && out[0])
        return out;
    return p;
}

// Adds the relative path beside an absolute one already written. Nothing is added when the project
// folder's id is not negative, when the path begins with "VLU:/" or "vlu:/", or when no relative
// path can be made; the reader then has the absolute path alone.
void write_relative(t_project *x, t_dictionary *d, const std::string &boot)
{
    if (x->folder >= 0 || boot.rfind("VLU:/", 0) == 0 ||
        boot.rfind("vlu:/", 0) == 0)
        return;
    char rel[MAX_PATH_CHARS];
    if (path_torelativepath(x->folder, boot.c_str(), rel) == 0)
        dictionary_appendstring(d, S("projectrelativepath"), rel);
}

// Gives the folder id for a path text, or 0. If the direct lookup fails, the path is split into
// folder and last name: an empty name means the folder itself was meant, any other name is tried
// as a subfolder of it.
int16_t resolve_folder(const char *text)
{
    if (!text || !text[0])
        return 0;
    int16_t id = project_folderid(text);
    if (id)
        return id;
    char name[MAX_PATH_CHARS] = "";
    if (path_frompathname(text, &id, name) == 0) {
        if (!name[0])
            return id;
        int16_t sub = 0;
        if (path_getpath(id, name, &sub) == 0)
            return sub;
    }
    return 0;
}

// Resolves against the project folder, so x->folder must be set before this is called. Where
// path_fromrelativepath leaves a name, the path was not an existing directory, and the name gets
// one more try as a folder.
int16_t resolve_relative(t_project *x, const char *rel)
{
    if (!rel || x->folder >= 0)
        return 0;
    char name[MAX_PATH_CHARS];
    int16_t id = 0;
    if (path_fromrelativepath(x->folder, rel, name, &id, 0) != 0)
        return 0;
    if (name[0]) {
        int16_t sub = 0;
        return path_getpath(id, name, &sub) == 0 ? sub : 0;
    }
    return id;
}

long getlong(t_dictionary *d, const char *key, long def)
{
    // The default is loaded first and the lookup's result is ignored, so a lookup that leaves v
    // alone yields def.
    t_atom_long v = def;
    dictionary_getlong(d, S(key), &v);
    return long(v);
}

// Ties a setting's name to its field, so that project_getsetting and project_setsetting share one
// table. A new row serves those two only; project_serialize and project_deserialize spell out
// their own keys.
struct t_setting {
    const char *name;
    long _project::*field;
};
const t_setting k_settings[] = {
    {"preferlocal", &_project::preferlocal},       {"autoorganize", &_project::autoorganize},
    {"hideprojectwindow", &_project::hideprojectwindow}, {"showdependencies", &_project::showdependencies},
    {"autolocalize", &_project::autolocalize},     {"detailsvisible", &_project::detailsvisible},
    {"readonly", &_project::readonly},             {"devpathtype", &_project::devpathtype},
    {"sortmode", &_project::sortmode},             {"viewmode", &_project::viewmode},
    {"okvdtype", &_project::okvdtype},
};

} // namespace

// Fills e from a stored entry. The relative path is tried before the absolute one, so a project
// moved together with its folders finds them at the new place even if the old place still exists.
void project_searchpath_getproperties(t_project *x, t_dictionary *d, t_searchentry *e)
{
    int16_t id = 0;
    // A frozen device takes its files from its collective: the folders it
    // was developed with are not searched.
    const bool frozen = project_is_frozendevice(x, nullptr);
    char *rel = frozen ? nullptr : project_dictionary_getconformedstring(d, S("projectrelativepath"));
    if (rel) {
        id = resolve_relative(x, rel);
        sysmem_freeptr(rel);
    }
    if (frozen) {
        e->path = S("");
    } else if (!id) {
        // "path" wins when an entry has both keys. The returned text is a fresh allocation and has
        // to be freed here.
        char *abs = project_dictionary_getconformedstring(d, S(dictionary_hasentry(d, S("path")) ? "path" : "bootpath"));
        if (abs) {
            id = resolve_folder(abs);
            if (!e->path || e->path == S("<none>") || !e->path->name[0])
                e->path = S(abs);
            sysmem_freeptr(abs);
        }
    }
    e->folder = id;
    // A resolved id overrides whatever text was stored, so that path and folder name the same
    // place.
    if (id)
        e->path = S(project_folderpath(id).c_str());
    t_symbol *label = nullptr;
    e->label = dictionary_getsym(d, S("label"), &label) == 0 && label ? label : S("");
    // A missing flag reads as false, which also replaces the initial enabled = true of
    // t_searchentry. project_serialize_searchpath writes all three flags for each entry it stores.
    e->recursive = getlong(d, "recursive", 0) != 0;
    e->enabled = getlong(d, "enabled", 0) != 0;
    e->includeincollective = getlong(d, "includeincollective", 0) != 0;
}

extern "C" {

// Accepts a value held either as a string or as a symbol. The caller owns the result and frees it
// with sysmem_freeptr; null means that the key gave neither.
char *project_dictionary_getconformedstring(t_dictionary *d, t_symbol *key)
{
    const char *text = nullptr;
    t_symbol *sym = nullptr;
    if (dictionary_getstring(d, key, &text) != 0 || !text) {
        if (dictionary_getsym(d, key, &sym) != 0 || !sym)
            return nullptr;
        text = sym->name;
    }
    char *out = nullptr;
    long size = 0;
    if (kivstring_conform(text, long(std::strlen(text)), &out, &size) == 0 && out)
        return out;
    // Without a conformed form the text is copied as it is, terminator included ("abc" takes 4
    // bytes), so callers can free the result the same way in both cases.
    long n = long(std::strlen(text)) + 1;
    out = static_cast<char *>(sysmem_newptr(n));
    std::memcpy(out, text, size_t(n));
    return out;
}

// An unknown name gives 0, the same as a setting that is 0.
long project_getsetting(t_project *x, t_symbol *name)
{
    for (const t_setting &s : k_settings)
        if (name == S(s.name))
            return x->*s.field;
    return 0;
}

// The value is stored without a range check, and an unknown name changes nothing.
void project_setsetting(t_project *x, t_symbol *name, long value)
{
    for (const t_setting &s : k_settings)
        if (name == S(s.name))
            x->*s.field = value;
}

// Builds one sub-dictionary for each category, keyed by item name. Only explicit items are stored,
// and a nonzero exclude_toplevel leaves out the top-level ones too.
t_dictionary *project_serialize_contents(t_project *x, long exclude_toplevel)
{
    t_dictionary *contents = dictionary_new();
    for (long c = 0; c < PROJECT_CATEGORY_COUNT; c++) {
        t_dictionary *cat = nullptr;
        for (t_dataspec *i : x->items[c]) {
            if (i->folder == PROJECT_NOFOLDER || !i->explicit_ || (exclude_toplevel && i->toplevel))
                continue;
            t_dictionary *d = dictionary_new();
            dictionary_appendsym(d, S("kind"), S(i->kind.c_str()));
            // The flags are written only when set, because project_deserialize_contents reads an
            // absent one as 0.
            if (i->local)
                dictionary_appendlong(d, S("local"), 1);
            if (i->toplevel)
                dictionary_appendlong(d, S("toplevel"), 1);
            // Folder 0 means that the item is found through the project's search. No "singleton"
            // is written for it, and on reading its bound folder stays 0.
            if (i->folder) {
                std::string boot = bootpath(i->folder);
                if (!boot.empty()) {
                    t_dictionary *single = dictionary_new();
                    dictionary_appendstring(single, S("bootpath"), boot.c_str());
                    write_relative(x, single, boot);
                    dictionary_appenddictionary(d, S("singleton"), &single->ob);
                }
            }
            // Created at the first stored item, so a category with nothing to store leaves no
            // empty entry.
            if (!cat)
                cat = dictionary_new();
            dictionary_appenddictionary(cat, i->name, &d->ob);
        }
        if (cat)
            dictionary_appenddictionary(contents, project_category_name(c), &cat->ob);
    }
    return contents;
}

t_dictionary *project_serialize_searchpath(t_project *x)
{
    t_dictionary *sp = dictionary_new();
    long n = 0;
    for (const t_searchentry &e : x->searchpath) {
        // The project's own entry is not stored, since project_deserialize adds it again through
        // project_searchpath_addself.
        if (e.self || !e.folder || e.path == S("<none>"))
            continue;
        t_dictionary *d = dictionary_new();
        std::string boot = bootpath(e.folder);
        if (!boot.empty()) {
            dictionary_appendstring(d, S("bootpath"), boot.c_str());
            write_relative(x, d, boot);
        }
        dictionary_appendsym(d, S("label"), e.label ? e.label : S(""));
        dictionary_appendlong(d, S("recursive"), e.recursive);
        dictionary_appendlong(d, S("enabled"), e.enabled);
        dictionary_appendlong(d, S("includeincollective"), e.includeincollective);
        // The counter moves only for written entries, so the keys run without gaps: with the list
        // self, A, B, where A and B are stored, A gets "0" and B gets "1".
        dictionary_appenddictionary(sp, S(std::to_string(n++).c_str()), &d->ob);
    }
    return sp;
}

t_dictionary *project_serialize(t_project *x)
{
    t_dictionary *d = dictionary_new();
    // A device project stores no name, because project_deserialize takes it from the device
    // patcher.
    if (!project_is_device(x))
        dictionary_appendsym(d, S("name"), x->name);
    dictionary_appendlong(d, S("version"), 1);
    dictionary_appendlong(d, S("creationdate"), x->creationdate);
    dictionary_appendlong(d, S("modificationdate"), x->modificationdate);
    t_atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, x->viewrect[i]);
    dictionary_appendatoms(d, S("viewrect"), 4, rect);
    dictionary_appendlong(d, S("autoorganize"), x->autoorganize);
    dictionary_appendlong(d, S("hideprojectwindow"), x->hideprojectwindow);
    dictionary_appendlong(d, S("showdependencies"), x->showdependencies);
    dictionary_appendlong(d, S("autolocalize"), x->autolocalize);
    if (x->browsertext && x->browsertext->name[0])
        dictionary_appendsym(d, S("browsertext"), x->browsertext);
    // The sub-dictionaries are handed over when appended: nothing here frees them, and
    // project_write frees only the outermost one.
    dictionary_appenddictionary(d, S("contents"), &project_serialize_contents(x, 0)->ob);
    dictionary_appenddictionary(d, S("layout"), &dictionary_new()->ob);
    dictionary_appenddictionary(d, S("searchpath"), &project_serialize_searchpath(x)->ob);
    dictionary_appendlong(d, S("detailsvisible"), x->detailsvisible);
    dictionary_appendlong(d, S("okvdtype"), x->okvdtype);
    dictionary_appendlong(d, S("readonly"), x->readonly);
    dictionary_appendlong(d, S("devpathtype"), x->devpathtype);
    dictionary_appendsym(d, S("devpath"), x->devpath ? x->devpath : S("."));
    dictionary_appendlong(d, S("sortmode"), x->sortmode);
    dictionary_appendlong(d, S("viewmode"), x->viewmode);
    return d;
}

// Adds the stored entries to x->searchpath without clearing it; project_deserialize empties the
// list beforehand.
void project_deserialize_searchpath(t_project *x, t_dictionary *d)
{
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long k = 0; k < count; k++) {
        t_object *o = nullptr;
        if (dictionary_getdictionary(d, keys[k], &o) != 0 || !o)
            continue;
        auto *entry = reinterpret_cast<t_dictionary *>(o);
        t_searchentry e;
        project_searchpath_getproperties(x, entry, &e);
        // project_searchpath_doadd may add nothing. Comparing sizes keeps the step below from
        // changing an earlier entry, or from calling back() on an empty list.
        const long before = long(x->searchpath.size());
        project_searchpath_doadd(x, e.folder ? e.path : S("<none>"), e.recursive, -1, e.enabled,
                                 e.includeincollective, e.label, entry);
        // An unresolved entry keeps its stored text for the next rebuild.
        if (!e.folder && long(x->searchpath.size()) > before)
            x->searchpath.back().path = S("<none>");
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
}

// Needs the search path and path cache in place, as project_deserialize arranges, because items
// without a bound folder are found through the project's search.
void project_deserialize_contents(t_project *x, t_dictionary *d)
{
    long count = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long k = 0; k < count; k++) {
        // An unknown category only draws a warning. Its items are still read, and the category key
        // is not passed on when they are created.
        if (project_category_index(keys[k]->name) < 0)
            object_warn(&x->ob, "invalid category %s in project %s", keys[k]->name, x->name->name);
        t_object *o = nullptr;
        if (dictionary_getdictionary(d, keys[k], &o) != 0 || !o)
            continue;
        auto *cat = reinterpret_cast<t_dictionary *>(o);
        long n = 0;
        t_symbol **names = nullptr;
        dictionary_getkeys_ordered(cat, &n, &names);
        for (long i = 0; i < n; i++) {
            t_object *io = nullptr;
            if (dictionary_getdictionary(cat, names[i], &io) != 0 || !io)
                continue;
            auto *item = reinterpret_cast<t_dictionary *>(io);
            char *conformed = nullptr;
            long size = 0;
            const char *raw = names[i]->name;
            // The conformed name is the one the item gets, so the check below judges it and not
            // the raw key. It is interned before its buffer is freed.
            t_symbol *name = kivstring_conform(raw, long(std::strlen(raw)), &conformed, &size) == 0 && conformed
                                 ? S(conformed)
                                 : names[i];
            if (conformed)
                sysmem_freeptr(conformed);
            // A stored name never names a file outside its folder.
            if (std::strchr(name->name, '/') || !std::strcmp(name->name, "..") || !std::strcmp(name->name, ".")) {
                // Only this item is dropped and the loop goes on. "sub/a.txt", "." and ".." are
                // refused, while "..a" is an ordinary name and passes.
                object_error(&x->ob, "project: item %s names a file outside its folder", name->name);
                continue;
            }
            long local = getlong(item, "local", 0), toplevel = getlong(item, "toplevel", 0);
            t_symbol *kind = nullptr;
            dictionary_getsym(item, S("kind"), &kind);
            int16_t bound = 0;
            t_object *so = nullptr;
            if (dictionary_getdictionary(item, S("singleton"), &so) == 0 && so) {
                auto *single = reinterpret_cast<t_dictionary *>(so);
                if (char *boot = project_dictionary_getconformedstring(single, S("bootpath"))) {
                    // The absolute path comes first here, unlike in search entries, and the
                    // relative one is tried only if it fails. If both fail, bound stays 0 and the
                    // item is left to the search.
                    bound = resolve_folder(boot);
                    sysmem_freeptr(boot);
                    if (!bound)
                        if (char *rel = project_dictionary_getconformedstring(single, S("projectrelativepath"))) {
                            bound = resolve_relative(x, rel);
                            sysmem_freeptr(rel);
                        }
                }
            }
            // A name the project already holds is not added twice. An item that is present takes
            // over the stored flags and keeps its kind and folder; a missing one is deleted and
            // built afresh from the stored data.
            if (t_dataspec *had = project_finditem(x, name->name)) {
                if (!had->missing) {
                    had->explicit_ = 1;
                    had->local = local != 0;
                    had->toplevel = toplevel != 0;
                    continue;
                }
                project_delete_dataspec(x, had, 1);
            }
            t_dataspec *spec =
                project_create_dataspec(x, name, kind ? kind->name : nullptr, 1, local, toplevel, bound);
            if (!spec)
                continue;
            project_add_dataspec(x, spec, nullptr);
            project_watch_dataspec(x, spec);
            // The kind is read from the new item and not from the dictionary, where it may be
            // absent. Opening is deferred, so it does not happen inside this loop.
            if (!(x->flags & PROJECT_FLAG_DONTOPEN) && spec->toplevel &&
                (spec->kind == "patcher" || spec->kind == "helpfile"))
                project_open_deferred(x, spec);
        }
        if (names)
            dictionary_freekeys(cat, n, names);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
}

// Needs x->name and x->folder to be set. Returns 0 both for a nameless project, where nothing is
// read, and for a frozen device; otherwise the result of project_organize_setup.
long project_deserialize(t_project *x, t_dictionary *d)
{
    if (!x->name || !x->name->name[0]) {
        object_warn(nullptr, "project has invalid name (project_deserialize()): what went wrong?");
        return 0;
    }
    t_symbol *stored = nullptr;
    if (project_is_device(x)) {
        t_object *dn = nullptr;
        if (object_obex_lookup(x->devicepatcher, S("##devicename##"), &dn) == 0 && dn &&
            reinterpret_cast<t_symbol *>(dn)->name[0])
            x->name = reinterpret_cast<t_symbol *>(dn);
        else
            object_warn(&x->ob, "missing device name");
    } else if (dictionary_getsym(d, S("name"), &stored) == 0 && stored && stored != x->name) {
        // The project's current name stands; the stored one serves only for this warning.
        object_warn(&x->ob, "project '%s' has been renamed to '%s'", stored->name, x->name->name);
    }
    // A newer file is still read after the warning, and a file without a version counts as version
    // 1.
    if (getlong(d, "version", 1) > 1)
        object_warn(&x->ob, "project %s created with a newer version of Kiv", x->name->name);
    t_atom_long date = 0;
    if (dictionary_getlong(d, S("creationdate"), &date) == 0)
        x->creationdate = uint32_t(date);
    if (dictionary_getlong(d, S("modificationdate"), &date) == 0)
        x->modificationdate = uint32_t(date);
    long ac = 0;
    t_atom *av = nullptr;
    // A stored rectangle with fewer than four values is ignored, and the current one stays.
    if (dictionary_getatoms(d, S("viewrect"), &ac, &av) == 0 && ac >= 4)
        for (int i = 0; i < 4; i++)
            x->viewrect[i] = atom_getfloat(av + i);
    // Keys absent from the file leave the current values alone. The remaining settings follow
    // separately because they have defaults, limits or an order of their own.
    for (const char *key : {"preferlocal", "hideprojectwindow", "showdependencies", "autolocalize", "detailsvisible"})
        if (dictionary_hasentry(d, S(key)))
            project_setsetting(x, S(key), getlong(d, key, 0));
    t_symbol *text = nullptr;
    x->browsertext = dictionary_getsym(d, S("browsertext"), &text) == 0 && text ? text : S("");
    // A nonzero value already in the project wins over the file's.
    if (!x->okvdtype)
        x->okvdtype = getlong(d, "okvdtype", 0);
    // A file written before the setting existed is read-only.
    x->readonly = getlong(d, "readonly", 1) != 0;
    t_symbol *devpath = nullptr;
    x->devpath = dictionary_getsym(d, S("devpath"), &devpath) == 0 && devpath ? devpath : S(".");
    // Forgets the folder resolved for an earlier path before the new devpath is applied.
    x->devfolder = 0;
    x->devpathtype = project_is_device(x) ? getlong(d, "devpathtype", 0) : 0;
    // Valid types are 0 to 2, so a stored 3 or -1 becomes 0. Projects that are not devices get 0
    // whatever the file says.
    if (x->devpathtype < 0 || x->devpathtype >= 3)
        x->devpathtype = 0;
    // A development path type other than 0 switches auto-organizing off and remembers the value it
    // had.
    if (x->devpathtype) {
        x->rememberedautoorganize = x->autoorganize;
        x->autoorganize = 0;
    }
    if (dictionary_hasentry(d, S("autoorganize"))) {
        // The file's value replaces the remembered one but takes effect only for type 0. With
        // autoorganize 1 and devpathtype 1, the remembered value is 1 and autoorganize stays 0.
        x->rememberedautoorganize = getlong(d, "autoorganize", 1);
        if (!x->devpathtype)
            x->autoorganize = x->rememberedautoorganize;
    }
    // A device project's folder follows its development path.
    if (project_is_device(x))
        project_set_devpath(x, x->devpath, 0);
    else
        x->devpath = S(".");
    // The entries hold plain pointers, which clear() would drop without freeing.
    for (t_searchentry &e : x->searchpath)
        if (e.kept)
            object_free(e.kept);
    x->searchpath.clear();
    t_object *o = nullptr;
    if (dictionary_getdictionary(d, S("searchpath"), &o) == 0 && o)
        project_deserialize_searchpath(x, reinterpret_cast<t_dictionary *>(o));
    // The project's own entry must be in the list before the cache is rebuilt, and the cache must
    // be rebuilt before the items are read.
    project_searchpath_addself(x);
    project_pathcache_rebuild(x);
    if (dictionary_getdictionary(d, S("contents"), &o) == 0 && o)
        project_deserialize_contents(x, reinterpret_cast<t_dictionary *>(o));
    if (dictionary_hasentry(d, S("sortmode")))
        x->sortmode = getlong(d, "sortmode", 0);
    // Only the low eight bits are kept: a stored 259 becomes 3.
    if (dictionary_hasentry(d, S("viewmode")))
        x->viewmode = getlong(d, "viewmode", 0) & 0xff;
    // A frozen device's folder is not its own to rearrange.
    return project_is_frozendevice(x, nullptr) ? 0 : project_organize_setup(x, 1);
}

// Returns 0 once the new file is in place and -1 on failure. A project whose folder id is not
// negative is not written.
long project_write(t_project *x)
{
    if (x->folder >= 0)
        return -1;
    t_dictionary *d = project_serialize(x);
    std::string file = std::string(x->name->name) + ".kivproj";
    // Written beside the old file and moved over it, so that a failed write
    // leaves the old file whole.
    std::string tmp = file + ".tmp";
    long r = dictionary_write(d, tmp.c_str(), x->folder) == 0 ? 0 : -1;
    object_free(d);
    if (r == 0) {
        std::string dir = project_folderpath(x->folder);
        std::error_code ec;
        // Both names lie in the project folder, so the move stays within one directory and
        // replaces an existing file. The ec form reports failure without throwing.
        fs::rename(fs::path(dir) / tmp, fs::path(dir) / file, ec);
        r = ec ? -1 : 0;
    }
    // Reached by a failed write as well as a failed move, so neither leaves the temporary file as
    // the result.
    if (r != 0)
        path_deletefile(tmp.c_str(), x->folder);
    return r;
}

// A leading slash or backslash means absolute, and a leading dot means relative before anything
// else is looked at. Otherwise ":/" or ":\" anywhere makes the text absolute: "C:/a" gives 0,
// "a/b" gives 1.
short path_isrelativepath(const char *text)
{
    if (!text || !text[0] || text[0] == '/' || text[0] == '\\')
        return 0;
    if (text[0] == '.')
        return 1;
    return std::strstr(text, ":/") || std::strstr(text, ":\\") ? 0 : 1;
}

// Writes the way from base to target into out, which must hold MAX_PATH_CHARS characters. Callers
// must check the result: across volumes it is -1 although out then holds the target itself.
short path_torelativepath(int16_t base, const char *target, char *out)
{
    out[0] = 0;
    std::string b = project_folderpath(base);
    if (b.empty() || !target)
        return -1;
    char cb[MAX_PATH_CHARS] = "", ct[MAX_PATH_CHARS] = "";
    if (path_nameconform(b.c_str(), cb, 0, 3) != 0)
        path_nameconform(b.c_str(), cb, 0, 1);
    if (path_nameconform(target, ct, 0, 3) != 0)
        path_nameconform(target, ct, 0, 1);
    std::string sb = cb, st = ct;
    if (sb.empty() || st.empty())
        return -1;
    if (!(sb[0] == '/' && st[0] == '/')) {
        // The volume is the text up to and including the first slash, such as "C:/". Without a
        // slash, npos + 1 wraps to 0 and the volume is empty. Two paths that both start with a
        // slash skip this test.
        auto vol = [](const std::string &s) { return s.substr(0, s.find('/') + 1); };
        if (vol(sb) != vol(st)) {
            std::snprintf(out, MAX_PATH_CHARS, "%s", target);
            return -1;
        }
    }
    std::error_code ec;
    // Existing directories get a closing slash, so that the comparison ends on whole names and
    // "/a/b" does not count as the parent of "/a/bc".
    auto slashdir = [&](std::string &s) {
        if (s.back() != '/' && fs::is_directory(s, ec))
            s += '/';
    };
    slashdir(sb);
    slashdir(st);
    size_t i = 0, common = 0;
    while (i < sb.size() && i < st.size() && sb[i] == st[i]) {
        // Remembers the position after the last shared slash, so half-equal names do not count:
        // "/a/bar" and "/a/baz" share only "/a/", and common is 3.
        if (sb[i] == '/')
            common = i + 1;
        i++;
    }
    std::string result;
    if (i == sb.size() && i == st.size()) {
        result = ".";
    } else if (common == sb.size()) {
        // The target lies below the base: "/p/one/" and "/p/one/img/" give "./img/", which is
        // trimmed below to "./img".
        result = "./" + st.substr(common);
    } else {
        std::string restbase = sb.substr(common), resttarget = st.substr(common);
        // Each slash left in the base is one folder to climb. From "/a/b/c/" to "/a/d/", common is
        // 3, the rest "b/c/" has two slashes, and the result is "../../d/" before trimming.
        long ups = long(std::count(restbase.begin(), restbase.end(), '/'));
        if (!ups)
            result = "./" + resttarget;
        else
            for (long k = 0; k < ups; k++)
                result += "../";
        if (ups)
            result += resttarget;
    }
    // "../" becomes "..", a bare form that path_fromrelativepath handles by itself.
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    std::snprintf(out, MAX_PATH_CHARS, "%s", result.c_str());
    return 0;
}

// For an existing directory, outpath is its id and outname is empty. Otherwise path_frompathname
// splits the path into folder and name, so callers tell the cases apart by outname.
short path_fromrelativepath(int16_t base, const char *relative, char *outname, int16_t *outpath, long create)
{
    if (!relative || !relative[0])
        return -1;
    // The prefixes follow the separator the text uses. A result of 0 is treated like a forward
    // slash; anything else is refused before the outputs are touched.
    char sep = path_getseparator(relative);
    std::string up, here;
    if (sep == '/' || sep == 0) {
        up = "../";
        here = "./";
    } else if (sep == '\\') {
        up = "..\\";
        here = ".\\";
    } else {
        return -1;
    }
    outname[0] = 0;
    *outpath = 0;
    std::string rest = relative;
    long levels = 0;
    // Bare ".." and "." have no separator after them, so the prefix tests below would not match
    // them.
    if (rest == "..") {
        levels = 1;
        rest.clear();
    } else if (rest == ".") {
        rest.clear();
    } else {
        if (rest.compare(0, here.size(), here) == 0)
            rest.erase(0, here.size());
        // Only leading steps are counted, after at most one "./": "./../x" gives one level and the
        // rest "x". Steps further inside remain in the rest.
        while (rest.compare(0, up.size(), up) == 0) {
            levels++;
            rest.erase(0, up.size());
        }
    }
    fs::path folder = project_folderpath(base);
    if (folder.empty())
        return -1;
    for (long k = 0; k < levels; k++) {
        // The root is its own parent, so a path that climbs past it fails here instead of silently
        // stopping at the root.
        if (folder == folder.parent_path())
            return -1;
        folder = folder.parent_path();
    }
    // Done only after the prefixes are stripped, since those were matched with the original
    // separator.
    if (sep == '\\')
        std::replace(rest.begin(), rest.end(), '\\', '/');
    std::string full = folder.string();
    if (!rest.empty()) {
        // The root already ends in a slash and must not get a second one.
        if (full.back() != '/')
            full += '/';
        full += rest;
    }
    std::error_code ec;
    // The whole rest is created as folders, its last part included, so create suits only paths
    // that mean a folder. A failure shows in the directory test that follows.
    if (create && !rest.empty() && !fs::exists(full, ec))
        fs::create_directories(full, ec);
    if (fs::is_directory(full, ec)) {
        int16_t id = project_folderid(full);
        if (!id)
            return -1;
        *outpath = id;
        return 0;
    }
    return path_frompathname(full.c_str(), outpath, outname);
}

} // extern "C"
