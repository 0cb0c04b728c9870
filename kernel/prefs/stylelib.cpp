// Style dictionaries and the style library: what a ".kivstyle" file holds,
// the folders such files are read from at start-up, the move of styles out
// of the older location, and the user's library files.

#include "kernel/prefs/prefs_seams.h"
#include "kernel/prefs/style_generation.h"
#include "kernel/prefs/style_internal.h"
#include "kiv.h"
#include "kiv_stylelib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr const char *k_suffix = ".kivstyle";
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
// Deeper than any folder of styles is nested; a loop of links ends here.
constexpr int k_max_depth = 16;

t_symbol *ps_default()
{
    return gensym("default");
}

// A symbol entry, or a text entry as a symbol; null for anything else.
t_symbol *symbol_entry(t_dictionary *d, const char *key)
{
    t_symbol *k = gensym(key);
    if (!dictionary_hasentry(d, k))
        return nullptr;
    t_atom a;
    if (dictionary_getatom(d, k, &a) == 0 && atom_gettype(&a) == A_SYM)
        return atom_getsym(&a);
    const char *text = nullptr;
    if (dictionary_entryisstring(d, k) && dictionary_getstring(d, k, &text) == 0 && text)
        return gensym(text);
    return nullptr;
}

bool has_object_atom(long n, const t_atom *av)
{
    // style_fromdictionary passes over a list with an object in it; a dictionary standing alone is
    // taken before that test, as a fill.
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == A_OBJ)
            return true;
    return false;
}

std::vector<t_symbol *> ordered_keys(t_dictionary *d)
{
    long n = 0;
    t_symbol **keys = nullptr;
    // Callers get a copy of the keys, so the library's array can be freed here. A null dictionary
    // gives an empty list.
    std::vector<t_symbol *> out;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == 0 && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

t_dictionary *sub_dictionary(t_dictionary *d, t_symbol *key)
{
    t_object *o = nullptr;
    if (!d || !dictionary_entryisdictionary(d, key) || dictionary_getdictionary(d, key, &o) != 0)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(o);
}

// A name that can only mean a file of the user's folder itself.
bool plain_file_name(const char *name)
{
    // The strict comparison leaves room for the terminator, so the buffers that take name and
    // suffix hold both whole. The suffix has 9 characters, so the longest name has
    // MAX_FILENAME_CHARS - 10.
    return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") &&
           strlen(name) + strlen(k_suffix) < MAX_FILENAME_CHARS;
}

// Why a style file cannot be used, or empty when it can.
std::string load_file(const char *name, int16_t path, long factory, long brackenfold)
{
    t_dictionary *d = nullptr;
    t_kiv_err err = dictionary_read(name, path, &d);
    if (err || !d) {
        if (d)
            object_free(d);
        // An error of -1 is reported as bad JSON and other errors as a file that did not open;
        // success without a dictionary is the third case.
        return err == -1 ? "it is not valid JSON"
               : err     ? "it cannot be opened"
                         : "it is not a style dictionary";
    }
    // A file without a name is accepted, and style_fromdictionary makes one up. A name entry that
    // is neither a symbol nor a text is refused.
    if (dictionary_hasentry(d, gensym("name")) && !symbol_entry(d, "name")) {
        object_free(d);
        return "its \"name\" is not a text";
    }
    t_style *s = style_fromdictionary(d);
    object_free(d);
    if (!s)
        return "no style could be made of it";
    // Factory styles go to a table picked by brackenfold; the others go to the library, which is
    // the table asked for with a null patcher.
    t_hashtab *table = factory ? style_factorytable(brackenfold) : style_gethashtab(nullptr, 0);
    // A later file of the same name replaces the earlier style.
    hashtab_store(table, s->name, &s->ob);
    style_generation_bump();
    return {};
}

// Loads a folder and its subfolders and counts the files that became a style. A bad file is
// reported and the rest go on; a file that replaces an earlier style counts too.
long load_folder(int16_t path, long factory, long brackenfold, int depth)
{
    if (depth > k_max_depth)
        return 0;
    t_folderstate *f = path_openfolder(path);
    if (!f)
        return 0;
    // The listing is read to its end and the folder closed before anything is loaded, so the
    // recursion does not hold a folder open at each level.
    std::vector<std::pair<std::string, t_fourcc>> entries;
    char name[MAX_FILENAME_CHARS];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0))
        entries.emplace_back(name, type);
    path_closefolder(f);
    long count = 0;
    for (const auto &[entry, kind] : entries) {
        if (!strstr(entry.c_str(), k_suffix)) {
            int16_t sub = 0;
            // The brackenfold flag is decided afresh from each subfolder's own name and not passed
            // down: files in brackenfold/extra are loaded with 0.
            if (kind == k_fold && path_getpath(path, entry.c_str(), &sub) == 0)
                count += load_folder(sub, factory, entry == "brackenfold", depth + 1);
            continue;
        }
        std::string why = load_file(entry.c_str(), path, factory, brackenfold);
        if (why.empty())
            count++;
        else
            error("style file %s cannot be read (%s); it is skipped", entry.c_str(), why.c_str());
    }
    return count;
}

} // namespace

// ---------------------------------------------------------------- style dictionaries

t_style *style_fromdictionary(t_dictionary *d)
{
    if (!d)
        return nullptr;
    t_symbol *name = symbol_entry(d, "name");
    // An unnamed style still needs a key to be stored under, so it gets a unique symbol.
    if (!name || !*name->name)
        name = symbol_unique();
    t_style *s = style_new(name);
    if (!s)
        return nullptr;
    t_atom_long multi = 0;
    if (dictionary_getlong(d, gensym("multi"), &multi) == 0)
        s->multi = multi;
    t_symbol *classname = symbol_entry(d, "classname");
    t_symbol *parent = symbol_entry(d, "parentstyle");
    // Values go under the class key the file gives them, whatever the multi
    // flag says, so that what was read is what is written again.
    const t_atom_long keep_multi = s->multi;
    s->multi = 1;
    // A top-level entry that is a dictionary is a class key; plain entries such as name and multi
    // are passed over. {"button": {"bgcolor": [1, 0, 0, 1]}} reaches style_setvalueof as bgcolor,
    // button and 4 atoms.
    for (t_symbol *classkey : ordered_keys(d)) {
        t_dictionary *values = sub_dictionary(d, classkey);
        if (!values)
            continue;
        for (t_symbol *attr : ordered_keys(values)) {
            if (t_dictionary *fill = sub_dictionary(values, attr)) {
                t_atom a;
                atom_setobj(&a, fill);
                style_setvalueof(s, attr, classkey, 1, &a);
            } else {
                long n = 0;
                t_atom *av = nullptr;
                if (dictionary_getatoms(values, attr, &n, &av) != 0 || n <= 0 || !av ||
                    has_object_atom(n, av))
                    continue;
                style_setvalueof(s, attr, classkey, n, av);
            }
            // Without this bit the value would be left out when style_appendtodictionary writes
            // the style.
            inheritab_setflag(&s->ob, attr, 1, 1, 0);
        }
    }
    s->multi = keep_multi;
    s->classname = classname && *classname->name ? classname : ps_default();
    s->parent = parent ? parent : gensym("");
    return s;
}

// Turns the style inside out: its values are kept by attribute and then class key, while the
// dictionary has class key and then attribute. A bgcolor held for button and default comes out as
// button with a bgcolor and default with a bgcolor. Attributes go in order of name, whatever order
// they were set in.
t_kiv_err style_appendtodictionary(t_style *s, t_dictionary *d)
{
    if (!s || !d || !s->values)
        return -2;
    std::vector<t_symbol *> attrs = ordered_keys(s->values);
    std::sort(attrs.begin(), attrs.end(),
              [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    std::vector<t_symbol *> classkeys;
    std::vector<t_dictionary *> out;
    // Finds the dictionary being built for a class key or starts one. A symbol is unique for its
    // text, so comparing pointers compares names. Class keys come out in the order they were first
    // met.
    auto out_for = [&](t_symbol *key) {
        for (size_t i = 0; i < classkeys.size(); i++)
            if (classkeys[i] == key)
                return out[i];
        classkeys.push_back(key);
        out.push_back(dictionary_new());
        return out.back();
    };
    for (t_symbol *attr : attrs) {
        if (strstr(attr->name, "_dictionary") || attr == gensym("style") || attr == gensym("parentstyle"))
            continue;
        if (!(inheritab_getflags(&s->ob, attr) & 1))
            continue;
        t_dictionary *sub = sub_dictionary(s->values, attr);
        for (t_symbol *classkey : ordered_keys(sub)) {
            t_dictionary *target = out_for(classkey);
            // The fill is cloned because the style keeps its own dictionary.
            if (t_dictionary *fill = sub_dictionary(sub, classkey)) {
                dictionary_appenddictionary(target, attr,
                                            reinterpret_cast<t_object *>(dictionary_clone(fill)));
                continue;
            }
            long n = 0;
            t_atom *av = nullptr;
            if (dictionary_getatoms(sub, classkey, &n, &av) == 0 && n > 0)
                dictionary_appendatoms(target, attr, n, av);
        }
    }
    for (size_t i = 0; i < classkeys.size(); i++)
        dictionary_appenddictionary(d, classkeys[i], reinterpret_cast<t_object *>(out[i]));
    dictionary_appendsym(d, gensym("parentstyle"), s->parent ? s->parent : gensym(""));
    dictionary_appendsym(d, gensym("name"), s->name);
    dictionary_appendlong(d, gensym("multi"), s->multi);
    return 0;
}

// ---------------------------------------------------------------- the library folders

long style_loadstylesfromfolder(int16_t path, long factory, long brackenfold)
{
    style_initclass();
    return load_folder(path, factory, brackenfold, 0);
}

int16_t style_prefslibrarypath(void)
{
    // A result of 0 stands for no usable folder, and callers test for it.
    int16_t prefs = 0, styles = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || preferences_subpath("styles", prefs, 1, &styles) != 0)
        return 0;
    return styles;
}

// Moves what it can on each call and removes the old folders once they are empty. With a
// destination of 0 nothing is moved, but an empty Kiv folder is still removed.
void style_fixup(int16_t destination)
{
    int16_t product = path_appsupport_kivfolder();
    int16_t packages = 0, kiv = 0, styles = 0;
    if (!product || path_getpath(product, "Packages", &packages) != 0 ||
        path_getpath(packages, "Kiv", &kiv) != 0)
        return;
    if (destination && path_getpath(kiv, "styles", &styles) == 0) {
        t_folderstate *f = path_openfolder(styles);
        // Names are gathered first, because moving files changes the folder being listed.
        // Subfolders are left where they are.
        std::vector<std::string> names;
        char name[MAX_FILENAME_CHARS];
        t_fourcc type = 0;
        while (f && path_foldernextfile(f, &type, name, 0))
            if (type != k_fold)
                names.emplace_back(name);
        if (f)
            path_closefolder(f);
        // One file left behind, because its name is taken or the move failed, keeps the old folder
        // in place.
        bool all_moved = true;
        for (const std::string &n : names) {
            // The user's own file of that name is newer than the old one.
            if (path_exists(destination, n.c_str()) ||
                path_movefile(styles, n.c_str(), destination, n.c_str()))
                all_moved = false;
        }
        if (all_moved && path_folder_is_essentially_empty(styles))
            path_deletefolder(kiv, "styles");
    }
    if (path_folder_is_essentially_empty(kiv))
        path_deletefolder(packages, "Kiv");
}

t_kiv_err style_removelibraryfile(t_symbol *name)
{
    if (!name || !plain_file_name(name->name))
        return -2;
    int16_t folder = style_prefslibrarypath();
    if (!folder)
        return -1;
    // A file that is still just in the older folder is moved over first and so deleted below;
    // otherwise the next start would move it and bring the style back.
    style_fixup(folder);
    char file[MAX_FILENAME_CHARS];
    snprintf(file, sizeof file, "%s%s", name->name, k_suffix);
    // Deletes the file alone; the style tables in memory are not touched here.
    short err = path_deletefile(file, folder);
    if (err)
        error("error %d deleting style %s", (int)err, name->name);
    return err;
}

t_kiv_err style_savelibraryfile(t_style *s)
{
    if (!s || !s->name || !plain_file_name(s->name->name))
        return -2;
    int16_t folder = style_prefslibrarypath();
    if (!folder)
        return -1;
    t_dictionary *d = dictionary_new();
    style_appendtodictionary(s, d);
    char file[MAX_FILENAME_CHARS];
    snprintf(file, sizeof file, "%s%s", s->name->name, k_suffix);
    // The file layer writes a temporary file and renames it over the old.
    t_kiv_err err = dictionary_write(d, file, folder);
    object_free(d);
    if (err)
        error("error %d writing %s", (int)err, file);
    return err;
}

void style_restorelibrary(void)
{
    style_initclass();
    int16_t factory = 0;
    if (path_sysnameinpath("styles", &factory) == 0 && factory)
        style_loadstylesfromfolder(factory, 1, 0);
    // The older files are moved before the package folders are listed, since the older location
    // itself lies under Packages.
    int16_t user = style_prefslibrarypath();
    style_fixup(user);
    int16_t *ids = nullptr;
    long n = prefseam_packages_subpathlist("styles", &ids);
    // The factory folder would otherwise load a second time, into the library, and the user's
    // folder would load before its turn.
    for (long i = 0; i < n; i++)
        if (ids[i] && ids[i] != factory && ids[i] != user)
            style_loadstylesfromfolder(ids[i], 0, 0);
    if (ids)
        sysmem_freeptr(ids);
    // Last, so that the user's files win over the packages'.
    if (user)
        style_loadstylesfromfolder(user, 0, 0);
}
