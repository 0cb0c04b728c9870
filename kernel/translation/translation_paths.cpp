// A translation's own "help", "docs", "content", "tours", "extras" and
// "interfaces" folders take the place of the application's on the search
// path, so that every lookup by name finds the translated file.
#include "kernel/translation/translation.h"

#include <string>
#include <vector>

namespace
{

constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

// The translation whose folders were last put on the search path. The next switch takes its
// recorded folders off first; a switch to null leaves it as it is.
_translation *s_switched = nullptr;
int16_t s_translation_interfacespath = 0;
t_hashtab *s_translation_interfacetab = nullptr;
int16_t s_extras_path = 0;

struct Entry {
    std::string name;
    bool folder;
};

// The listing is read to its end and the folder closed before the caller sees it, so callers can
// recurse to any depth and change the search path without holding a folder open. A folder that
// cannot be opened gives an empty list.
std::vector<Entry> entries_of(int16_t folder)
{
    std::vector<Entry> out;
    if (t_folderstate *fs = path_openfolder(folder)) {
        t_fourcc type = 0;
        char name[MAX_FILENAME_CHARS];
        while (path_foldernextfile(fs, &type, name, 0))
            out.push_back({name, type == k_fold});
        path_closefolder(fs);
    }
    return out;
}

// Zero means "no folder" here and in the callers: a zero parent is not looked up and a failed
// lookup gives zero, so a missing counterpart can be passed down level by level unchecked.
int16_t subfolder(int16_t folder, const char *name)
{
    int16_t id = 0;
    return (folder && path_getpath(folder, name, &id) == 0) ? id : 0;
}

int16_t systemfolder(const char *name)
{
    int16_t id = 0;
    return path_sysnameinpath(name, &id) == 0 ? id : 0;
}

void add(int16_t folder)
{
    path_addpath(folder, 1, 0);
}

void remove(int16_t folder, long children)
{
    path_remove(path_searchlist(), folder, children);
}

void translation_addtransubstantiation(_translation *t, int16_t folder, const char *name)
{
    // The list is made with the first entry. A later push_back may move the entries, so a pointer
    // from transubstantiation_findbyname must not be kept across a call to this.
    if (!t->substitutions)
        t->substitutions = new std::vector<_transubstantiation>;
    t->substitutions->push_back({folder, gensym(name), 0});
}

// Symbols are compared by address, which works because gensym gives one symbol per text. Only the
// name counts, so two subfolders of the same name at different depths match alike.
const _transubstantiation *transubstantiation_findbyname(const _translation *t, t_symbol *name)
{
    if (!t || !t->substitutions)
        return nullptr;
    for (const _transubstantiation &s : *t->substitutions)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Each subfolder of `folder` displaces its counterpart inside `counterpart`
// (when there is one), at every depth. `place` is false when the folder's
// own name was not known: its subfolders are then recorded only.
void translation_substitutesubpaths_sub(_translation *t, int16_t folder, int16_t counterpart, bool place)
{
    for (const Entry &e : entries_of(folder)) {
        if (!e.folder)
            continue;
        const int16_t s = subfolder(folder, e.name.c_str());
        if (!s)
            continue;
        // Recorded even when `place` is false: translation_switchpaths and translation_restorepath
        // undo the work from this list alone.
        translation_addtransubstantiation(t, s, e.name.c_str());
        int16_t c = 0;
        if (place) {
            // With no counterpart one level up this is 0, so nothing is displaced but the
            // translated folder is still added, and the same holds for everything below it.
            c = subfolder(counterpart, e.name.c_str());
            if (c)
                remove(c, 1);
            add(s);
        }
        translation_substitutesubpaths_sub(t, s, c, place);
    }
}

void translation_substitutesubpaths(_translation *t, int16_t folder)
{
    char name[MAX_FILENAME_CHARS];
    int16_t parent = 0;
    // The folder's own name selects its counterpart: a translation's "help" is matched with the
    // "help" that the application has on the path. `folder` itself is not added here, only its
    // subfolders.
    const bool named = path_getname(folder, name, &parent) == 0;
    translation_substitutesubpaths_sub(t, folder, named ? systemfolder(name) : 0, named);
}

// Only the last swapped pair is remembered, so undoing restores that one.
void translation_substitutehierarchy(_translation *t, int16_t docs, int16_t appdocs)
{
    for (const Entry &e : entries_of(appdocs)) {
        if (!e.folder)
            continue;
        const int16_t df = subfolder(docs, e.name.c_str());
        if (!df)
            continue;
        if (const int16_t displaced = systemfolder(e.name.c_str())) {
            t->docdisplaced = displaced;
            remove(displaced, 1);
        }
        add(df);
        t->docadded = df;
    }
}

void translation_switchdocpaths(_translation *t, int16_t docs)
{
    if (const int16_t appdocs = systemfolder("docs"))
        translation_substitutehierarchy(t, docs, appdocs);
}

void translation_restorehierarchy(_translation *t)
{
    // Each field is zeroed once undone, so a second call changes nothing.
    if (t->docdisplaced) {
        add(t->docdisplaced);
        t->docdisplaced = 0;
    }
    if (t->docadded) {
        remove(t->docadded, 1);
        t->docadded = 0;
    }
}

void translation_restorepath(_transubstantiation &s, const _translation *to, int16_t support)
{
    // A name that the incoming translation substitutes too is left alone, since the application's
    // folder must stay displaced. With `to` null no name is skipped.
    if (transubstantiation_findbyname(to, s.name))
        return;
    // translation_switchpaths may already have taken the folder off the path and set the mark; it
    // is then not removed twice.
    if (!s.removed) {
        remove(s.folder, 1);
        s.removed = 1;
    }
    if (const int16_t own = subfolder(support, s.name->name))
        add(own);
}

void translation_interfacetab_addfolder(int16_t folder)
{
    // The tree is flattened into one table keyed by bare file name, so files of the same name in
    // different subfolders share an entry. The value is the name's own symbol, stored as data
    // because the table does not own it.
    for (const Entry &e : entries_of(folder)) {
        if (e.folder) {
            if (const int16_t s = subfolder(folder, e.name.c_str()))
                translation_interfacetab_addfolder(s);
        } else {
            t_symbol *n = gensym(e.name.c_str());
            hashtab_storeflags(s_translation_interfacetab, n, reinterpret_cast<t_object *>(n),
                               CONTAINER_FLAG_DATA);
        }
    }
}

void translation_buildinterfacetab(int16_t folder)
{
    // A new table is started each time so that no file name of an earlier translation can still be
    // found.
    if (s_translation_interfacetab)
        hashtab_chuck(s_translation_interfacetab);
    s_translation_interfacetab = hashtab_new(0);
    translation_interfacetab_addfolder(folder);
}

// Steps 5 and 6: the translation's folder is added whole, and the
// application's folder alone leaves the search path.
int16_t replace_whole(_translation *t, int16_t folder, const char *name)
{
    // Must come before the removal below: the application's folder is found by name on the search
    // path in order to pair the subfolders.
    translation_substitutesubpaths(t, folder);
    if (const int16_t own = systemfolder(name))
        remove(own, 0);
    add(folder);
    return folder;
}

} // namespace

// Puts the folders of `t` on the path, then undoes those of the loaded translation if that is a
// different one. Null runs only the second half and so returns to the application's folders. At
// start-up `t` is the loaded translation itself and only the first half runs.
void translation_switchpaths(_translation *t)
{
    if (t) {
        if (s_switched && s_switched->substitutions)
            for (_transubstantiation &s : *s_switched->substitutions) {
                remove(s.folder, 1);
                s.removed = 1;
            }
        if (const int16_t help = subfolder(t->folder, "help"))
            translation_substitutesubpaths(t, help);
        if (const int16_t docs = subfolder(t->folder, "docs"))
            translation_switchdocpaths(t, docs);
        if (const int16_t content = subfolder(t->folder, "content"))
            translation_substitutesubpaths(t, content);
        if (const int16_t tours = subfolder(t->folder, "tours"))
            replace_whole(t, tours, "tours");
        if (const int16_t extras = subfolder(t->folder, "extras"))
            s_extras_path = replace_whole(t, extras, "extras");
        if (const int16_t interfaces = subfolder(t->folder, "interfaces")) {
            s_translation_interfacespath = interfaces;
            translation_buildinterfacetab(interfaces);
        }
        s_switched = t;
    }
    _translation *loaded = translation::loaded();
    // Runs after `t` has recorded its folders, because translation_restorepath asks that list
    // which names are taken. If the old translation replaced "a" and "b" and the new one has only
    // "a", just "b" goes back to the application's folder.
    if (loaded && loaded != t) {
        const int16_t support = path_getsupportpath();
        if (loaded->substitutions) {
            for (_transubstantiation &s : *loaded->substitutions)
                translation_restorepath(s, t, support);
            // Cleared as well as deleted, since `s_switched` may still point to this record and
            // its list is tested for null on the next switch.
            delete loaded->substitutions;
            loaded->substitutions = nullptr;
        }
        translation_restorehierarchy(loaded);
        translation::set_loaded(nullptr);
    }
}

void translation_initpaths(void)
{
    if (_translation *t = translation::loaded())
        translation_switchpaths(t);
}

// Returns 0 on success. A file known to the translation gives the top of its "interfaces" folder,
// even when the file lies in a subfolder; any other name falls back to the application's. `path`
// may be null and is left untouched on failure.
short translation_getinterfacepath(const char *name, int16_t *path)
{
    t_object *found = nullptr;
    if (name && s_translation_interfacetab && s_translation_interfacespath &&
        hashtab_lookup(s_translation_interfacetab, gensym(name), &found) == 0) {
        if (path)
            *path = s_translation_interfacespath;
        return 0;
    }
    int16_t id = 0;
    const short err = path_sysnameinpath("interfaces", &id);
    if (err == 0 && path)
        *path = id;
    return err;
}

int16_t translation_getextraspath(void)
{
    return s_extras_path;
}

namespace translation
{
// Forgets the records only; the search path keeps whatever folders are on it.
void reset_paths(void)
{
    s_switched = nullptr;
    s_translation_interfacespath = 0;
    if (s_translation_interfacetab)
        hashtab_chuck(s_translation_interfacetab);
    s_translation_interfacetab = nullptr;
    s_extras_path = 0;
}
} // namespace translation
