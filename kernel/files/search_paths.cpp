// The search path and the other path lists, the filters that keep folders
// out of them, the numbered preference slots that the File Preferences
// window shows and edits, their file "kivsearchpaths.txt", and the start-up
// builds of the lists.

#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kiv_atoms.h"
#include "kiv_binbuf.h"
#include "kiv_dispatch.h"
#include "kiv_folder.h"
#include "kiv_locate.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_prefs.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

// The addresses of these heads serve as identities: several functions compare a list pointer with
// &s_searchlist to decide whether the path cache and the sync object are involved.
t_pathlink *s_searchlist = nullptr;
t_pathlink *s_startuplist = nullptr;
t_pathlink *s_helplist = nullptr;
t_pathlink *s_supportlist = nullptr;

struct Slot {
    t_symbol *path;
    t_symbol *label;
    long flags;
};
std::vector<Slot> s_slots; // slot n is s_slots[n - 1]
t_symbol *s_helppath = nullptr;
t_symbol *s_startuppath = nullptr;
// Set while saved settings are replayed and the start-up lists are built. It moves saved entries
// past the start-up slots and makes path_message pass no save request.
bool s_reading = false;

// Created by the first added name and consulted only while s_skipon is set.
std::set<std::string> *s_skiplist = nullptr;
bool s_skipon = false;

t_symbol *none()
{
    return gensym("<none>");
}

bool is_none(t_symbol *s)
{
    return !s || s == none() || !s->name[0];
}

// Publishes the addresses of three list heads through symbols. Each thing holds a t_pathlink **,
// not a real object, so it must be cast back before use. Publishing the head rather than the first
// entry keeps it valid as the list changes.
void init_symbols()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    gensym("__pathlist_search__")->thing = (t_object *)(void *)&s_searchlist;
    gensym("__pathlist_startup__")->thing = (t_object *)(void *)&s_startuplist;
    gensym("__pathlist_help__")->thing = (t_object *)(void *)&s_helplist;
}

t_object *pathsync()
{
    return gensym("##remotekivpathsync_instance##")->thing;
}

// Without withflag only the id is sent and the second atom is ignored. Nothing happens when no
// sync instance is bound to the symbol.
void notify_sync(const char *selector, int16_t id, long recursive, bool withflag)
{
    t_object *sync = pathsync();
    if (!sync)
        return;
    t_atom a[2];
    atom_setlong(a, id);
    atom_setlong(a + 1, recursive);
    object_method_typed(sync, gensym(selector), withflag ? 2 : 1, a, nullptr);
}

void leave_cache(int16_t id)
{
    if (t_pathcache_fast *cache = path_getcache())
        pathcache_fast_removefolder(cache, id);
}

// Unlinks the entry of `id`; true when there was one.
bool unlink_entry(t_pathlink **list, int16_t id)
{
    // Walking the links rather than the entries lets the first entry be removed like any other.
    // The entry is freed here, so a caller must not be standing on it in a loop of its own.
    for (t_pathlink **p = list; *p; p = &(*p)->next) {
        if ((*p)->path == id) {
            t_pathlink *gone = *p;
            *p = gone->next;
            if (list == &s_searchlist)
                leave_cache(id);
            sysmem_freeptr(gone);
            return true;
        }
    }
    return false;
}

t_pathlink *find(t_pathlink *list, int16_t id)
{
    for (t_pathlink *l = list; l; l = l->next)
        if (l->path == id)
            return l;
    return nullptr;
}

int16_t folder_from_text(const char *text)
{
    if (!text || !*text || strcmp(text, "<none>") == 0)
        return 0;
    t_pathobject po;
    if (pathobject_fromstring(&po, text) != 0)
        return 0;
    return pathobject_genpath(&po);
}

// An empty string stands for an id whose path cannot be had, and callers test for it before
// filling a slot.
std::string absolute_text(int16_t id)
{
    char text[MAX_PATH_CHARS];
    if (path_topathname(id, "", text) != 0)
        return {};
    return text;
}

// Kind 2 shares the start-up list. Any other unknown kind gives null, which build_text checks.
t_pathlink **list_of_kind(long kind)
{
    switch (kind) {
    case PATH_PREF_STARTUP:
    case 2:
        return &s_startuplist;
    case PATH_PREF_SEARCH:
        return &s_searchlist;
    case PATH_PREF_HELP:
        return &s_helplist;
    }
    return nullptr;
}

// Replaces the caller's symbol by its default-style form; if the conversion fails, the symbol
// stays as it was.
void conform(t_symbol *&s)
{
    if (is_none(s))
        return;
    char out[MAX_PATH_CHARS];
    if (path_nameconform(s->name, out, PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE) == 0)
        s = gensym(out);
}

// A slot is empty only when both path and label are unset, so a label without a path still holds
// its place. Returns 0 when there is no empty slot from `from` on.
long first_empty(long from)
{
    for (long i = std::max(from, 1L); i <= (long)s_slots.size(); i++)
        if (is_none(s_slots[(size_t)i - 1].path) && is_none(s_slots[(size_t)i - 1].label))
            return i;
    return 0;
}

// Never shrinks the vector. Growing may move its storage, so a Slot reference taken earlier must
// not be used afterwards.
void grow_to(long n)
{
    while ((long)s_slots.size() < n)
        s_slots.push_back(Slot{none(), none(), 0});
}

// Builds a folder given by its path text into the list of a kind.
void build_text(long kind, const char *text, int16_t recursive)
{
    t_pathlink **list = list_of_kind(kind);
    int16_t id = folder_from_text(text);
    if (list && id)
        path_build(list, id, recursive);
}

// A folder made (when missing) inside `parent`, built recursively into the
// search list and stored in the next start-up slot.
long startup_slot(long slot, int16_t id, const char *label)
{
    // A missing folder returns the same slot number, so the next one takes it and no gap appears:
    // without a Global Library, Examples lands in slot 2 instead of 3.
    if (!id)
        return slot;
    path_build(&s_searchlist, id, 1);
    std::string text = absolute_text(id);
    if (text.empty())
        return slot;
    // PATH_SLOT_STARTUP is needed here: s_reading is on during start-up, and without the flag
    // path_expandsearchnames would move the entry to slot 5 or later.
    path_setprefstring(PATH_PREF_SEARCH, slot, gensym(text.c_str()), PATH_SLOT_RECURSIVE | PATH_SLOT_STARTUP,
                       gensym(label), 0);
    return slot + 1;
}

// Looks for an existing folder first and makes one only when create is set. A parent of 0 or a
// failure gives 0, which startup_slot passes over.
int16_t subfolder(int16_t parent, const char *name, bool create)
{
    int16_t id = 0;
    if (!parent)
        return 0;
    if (path_getpath(parent, name, &id) == 0)
        return id;
    if (create && path_createfolder(parent, name, &id) == 0)
        return id;
    return 0;
}

} // namespace

// ---------------------------------------------------------------- hooks of the list code

void path_list_appended(t_pathlink **list, t_pathlink *link)
{
    if (list != &s_searchlist || !link)
        return;
    if (t_pathcache_fast *cache = path_getcache())
        pathcache_fast_addfolder(cache, link->path);
    // Only the top folder of a build is announced. Folders below it carry a different root, and
    // the recursive argument tells the receiver about them.
    if (link->root == link->path)
        notify_sync("notifypathadded", link->path, link->recursive, true);
}

// ---------------------------------------------------------------- lists

t_pathlink **path_searchlist(void)
{
    init_symbols();
    return &s_searchlist;
}

t_pathlink **path_startuplist(void)
{
    init_symbols();
    return &s_startuplist;
}

t_pathlink **path_helplist(void)
{
    init_symbols();
    return &s_helplist;
}

t_pathlink **path_supportlist(void)
{
    // This list is not published through a symbol, so init_symbols is not needed first.
    return &s_supportlist;
}

void path_addtolist(t_pathlink **list, int16_t id, int16_t recursive)
{
    init_symbols();
    path_build(list, id, recursive);
}

void path_removefromlist(t_pathlink **list, int16_t root)
{
    if (!list)
        return;
    // Sent before anything is unlinked, so the receiver can still find the folder in the list. It
    // is sent only when the root itself is listed.
    if (list == &s_searchlist && find(s_searchlist, root))
        notify_sync("notifypathwillberemoved", root, 0, false);
    // The ids are gathered first because unlink_entry frees entries, which would break a walk of
    // the same list.
    std::vector<int16_t> gone;
    for (t_pathlink *l = *list; l; l = l->next)
        if (l->root == root || l->path == root)
            gone.push_back(l->path);
    for (int16_t id : gone)
        unlink_entry(list, id);
}

// Follows the parent links, where path_removefromlist goes by root, and sends no notice. With
// children set, the deepest folders go first.
void path_remove(t_pathlink **list, int16_t id, long children)
{
    if (!list)
        return;
    if (children) {
        std::vector<int16_t> kids;
        // An entry that is its own parent must be left out, or the recursion would never end. The
        // children are copied out because each recursive call frees entries.
        for (t_pathlink *l = *list; l; l = l->next)
            if (l->parent == id && l->path != id)
                kids.push_back(l->path);
        for (int16_t k : kids)
            path_remove(list, k, 1);
    }
    unlink_entry(list, id);
}

void path_settemp(t_pathlink **list, int16_t id, long children, int16_t mark)
{
    if (!list)
        return;
    t_pathlink *e = find(*list, id);
    if (e)
        e->mark = mark;
    if (!children)
        return;
    // Marking changes no links, so the list can be walked directly while recursing. Children are
    // marked even when id itself has no entry.
    for (t_pathlink *l = *list; l; l = l->next)
        if (l->parent == id && l->path != id)
            path_settemp(list, l->path, 1, mark);
}

// Slot 0 adds the folder to the list alone. Otherwise its path is also stored in that slot with a
// request to save.
void path_addpath(int16_t id, int16_t recursive, long slot)
{
    path_addtolist(&s_searchlist, id, recursive);
    if (!slot)
        return;
    std::string text = absolute_text(id);
    if (!text.empty())
        path_setprefstring(PATH_PREF_SEARCH, slot, gensym(text.c_str()), recursive ? PATH_SLOT_RECURSIVE : 0,
                           none(), 1);
}

void path_addsearchpath(int16_t id, int16_t parent)
{
    // The first entry's path is passed on to the new entry, so an empty list has nothing to offer
    // and the call does nothing.
    if (!s_searchlist || !id)
        return;
    init_symbols();
    pathlink_append(&s_searchlist, id, s_searchlist->path, parent, 0, nullptr);
}

// Only the list changes; a preference slot holding this path keeps it.
void path_removepath(int16_t id)
{
    path_removefromlist(&s_searchlist, id);
}

// The text must still lead to an existing folder to yield an id; otherwise nothing is removed.
void path_removenamed(const char *text)
{
    int16_t id = folder_from_text(text);
    if (id)
        path_removepath(id);
}

void path_addnamed(long kind, const char *text, int16_t recursive)
{
    // Kind 2, which list_of_kind accepts, is turned away here; path_makefromsymbol lets it
    // through.
    if (kind == PATH_PREF_STARTUP || kind == PATH_PREF_SEARCH || kind == PATH_PREF_HELP)
        build_text(kind, text, recursive);
}

void path_makefromsymbol(long kind, t_symbol *s, int16_t recursive)
{
    if (s)
        build_text(kind, s->name, recursive);
}

void path_addtoskiplist(const char *name)
{
    if (!name)
        return;
    if (!s_skiplist)
        s_skiplist = new std::set<std::string>;
    s_skiplist->insert(name);
}

// Names match exactly, including case, and only while the list is switched on.
short path_checkskiplist(const char *name)
{
    return s_skipon && s_skiplist && name && s_skiplist->count(name) ? 1 : 0;
}

namespace
{

void skiplist_on(bool on)
{
    s_skipon = on;
    // Switching off also discards the names, so each build that wants a filter must add its names
    // again.
    if (!on) {
        delete s_skiplist;
        s_skiplist = nullptr;
    }
}

} // namespace

// Every name starting with a dot is filtered, hidden folders included. A null name is not.
short path_folder_filtered_by_name(const char *name)
{
    return name && (name[0] == '.' || strcmp(name, "node_modules") == 0) ? 1 : 0;
}

short path_folder_filtered(int16_t id)
{
    char name[MAX_PATH_CHARS];
    // A folder whose name cannot be read counts as not filtered.
    if (path_getname(id, name, nullptr) != 0)
        return 0;
    return path_folder_filtered_by_name(name);
}

void path_setpermanent(void) {}

// ---------------------------------------------------------------- queries

short path_nameinpath(const char *name, int16_t root, int16_t *id)
{
    if (!name || !*name)
        return -1;
    for (t_pathlink *l = s_searchlist; l; l = l->next) {
        // A root narrows the search to that folder and its direct children; deeper folders are
        // passed over.
        if (root && l->path != root && l->parent != root)
            continue;
        char own[MAX_PATH_CHARS];
        // Compares the last part of each listed folder exactly. The first match in list order
        // wins, and id is written only then.
        if (path_getname(l->path, own, nullptr) == 0 && strcmp(own, name) == 0) {
            if (id)
                *id = l->path;
            return 0;
        }
    }
    return -1;
}

short nameinpath(const char *name, int16_t *id)
{
    return path_nameinpath(name, 0, id);
}

// Tries the support folder, the application folder, the "support" subfolder where the edition asks
// for it, and last the whole search path. The first hit ends the search, so this order decides
// between equal names.
short path_sysnameinpath(const char *name, int16_t *id)
{
    if (!name || !*name)
        return -1;
    int16_t found = 0;
    if ((path_getsupportpath() < 0 && path_getpath(path_getsupportpath(), name, &found) == 0) ||
        (path_getapppath() && path_getpath(path_getapppath(), name, &found) == 0)) {
        if (id)
            *id = found;
        return 0;
    }
    if (g_kiv_target_flags & KIV_EDITION_SUPPORT_SEARCH) {
        int16_t support = 0;
        // path_nameinpath also matches its root, so the name "support" could return the subfolder
        // itself; found != support keeps such a match from counting here.
        if (path_getsupportpath() < 0 && path_getpath(path_getsupportpath(), "support", &support) == 0 &&
            path_nameinpath(name, support, &found) == 0 && found != support) {
            if (id)
                *id = found;
            return 0;
        }
    }
    return nameinpath(name, id);
}

void path_printlist(t_pathlink *list)
{
    for (t_pathlink *l = list; l; l = l->next)
        post(" %s", absolute_text(l->path).c_str());
}

// Puts each path on its own line and ends with a zero byte: two paths of 2 characters take 3 + 3 +
// 1 = 7 bytes. The new handle passes to the caller.
char **path_tobuffer(t_pathlink *list)
{
    std::string text;
    for (t_pathlink *l = list; l; l = l->next)
        text += absolute_text(l->path) + "\n";
    char **h = sysmem_newhandle((long)text.size() + 1);
    if (!h)
        return nullptr;
    memcpy(*h, text.c_str(), text.size() + 1);
    return h;
}

void path_printnamed(const char *name)
{
    int16_t id = 0;
    if (nameinpath(name, &id) == 0)
        post(" %s", absolute_text(id).c_str());
    else
        post(" <no named path>");
}

// ---------------------------------------------------------------- preference slots

long path_expandsearchnames(long index, long reading, long flags)
{
    if (s_slots.empty())
        grow_to(std::max(16L, index));
    if (reading && !(flags & PATH_SLOT_STARTUP)) {
        // Saved settings never land in the slots that start-up fills.
        long from = std::max(index, 5L);
        // The search starts at slot 5 or at the saved number, whichever is higher. A saved 2
        // becomes 5 if that is empty; a saved 20 with 16 slots finds none, and max(17, 20) gives
        // 20.
        long slot = first_empty(from);
        if (!slot)
            slot = std::max((long)s_slots.size() + 1, from);
        grow_to(slot);
        return slot;
    }
    // An explicit number is used as it stands, so a filled slot is overwritten.
    if (index >= 1) {
        grow_to(index);
        return index;
    }
    long slot = first_empty(1);
    // With no number and no empty slot, the list grows by ten: 16 full slots give slot 17 and a
    // size of 26.
    if (!slot) {
        slot = (long)s_slots.size() + 1;
        grow_to((long)s_slots.size() + 10);
    }
    return slot;
}

void path_setprefstring(long kind, long index, t_symbol *path, long flags, t_symbol *label, long save)
{
    t_symbol *p = path ? path : none();
    conform(p);
    if (kind == PATH_PREF_HELP) {
        s_helppath = p;
    } else if (kind == PATH_PREF_STARTUP) {
        s_startuppath = p;
    } else if (kind == PATH_PREF_SEARCH) {
        long slot = path_expandsearchnames(index, s_reading ? 1 : 0, flags);
        // Taken only after path_expandsearchnames, which may grow the vector and move its
        // elements.
        Slot &s = s_slots[(size_t)slot - 1];
        s.path = p;
        s.flags = flags;
        s.label = label ? label : none();
        // When the entry lands in another slot than asked for, a save is requested even if the
        // caller wanted none, so that the file takes up the new number.
        if (slot != index)
            save = 1;
        if (slot > 1)
            filesseam_filepreferences_update();
    } else {
        return;
    }
    if (save && (g_kiv_target_flags & KIV_EDITION_AUTHORING))
        path_saveprefpaths();
}

short path_getprefstring(long kind, long index, t_symbol **result)
{
    if (!result)
        return 1;
    t_symbol *s = none();
    if (kind == PATH_PREF_HELP) {
        s = s_helppath ? s_helppath : none();
    } else if (kind == PATH_PREF_SEARCH) {
        // An index out of range is clamped: 0 reads the first slot and a too large one reads the
        // last.
        if (!s_slots.empty())
            s = s_slots[(size_t)std::clamp(index, 1L, (long)s_slots.size()) - 1].path;
    } else if (kind == PATH_PREF_STARTUP) {
        s = gensym("kiv-startup");
    }
    if (!is_none(s)) {
        char out[MAX_PATH_CHARS];
        if (path_nameconform(s->name, out, PATH_STYLE_DEFAULT, PATH_TYPE_IGNORE) == 0)
            s = gensym(out);
        else
            post("path_getprefstring: path_nameconform");
    }
    *result = s;
    return s == none() ? 1 : 0;
}

void path_getpreflabel(long, long index, t_symbol **result)
{
    if (result)
        *result =
            s_slots.empty() ? none() : s_slots[(size_t)std::clamp(index, 1L, (long)s_slots.size()) - 1].label;
}

void path_getprefflags(long, long index, long *result)
{
    if (result)
        *result =
            s_slots.empty() ? 0 : s_slots[(size_t)std::clamp(index, 1L, (long)s_slots.size()) - 1].flags;
}

// Gives the number of the last used slot, counting gaps before it: with slots 2 and 6 in use the
// size is 6. It is never below 1.
long path_getprefsize(long kind)
{
    if (kind != PATH_PREF_SEARCH)
        return 1;
    long n = 1;
    for (long i = 1; i <= (long)s_slots.size(); i++)
        if (!is_none(s_slots[(size_t)i - 1].path) || !is_none(s_slots[(size_t)i - 1].label))
            n = i;
    return n;
}

// The edition check sits here; path_writeprefpaths itself writes in any edition.
short path_saveprefpaths(void)
{
    if (!(g_kiv_target_flags & KIV_EDITION_AUTHORING))
        return 0;
    return path_writeprefpaths();
}

short path_writeprefpaths(void)
{
    int16_t folder = 0;
    if (preferences_path(nullptr, 1, &folder) != 0)
        return -1;
    t_binbuf *b = binbuf_new();
    if (!b)
        return -4;
    // Slots 1 to 4 are refilled by the four startup_slot calls at each start, so only later ones
    // are written. This 5 must agree with the one in path_expandsearchnames.
    for (long i = 5; i <= (long)s_slots.size(); i++) {
        const Slot &s = s_slots[(size_t)i - 1];
        if (is_none(s.path) && is_none(s.label))
            continue;
        // Each slot becomes one message: kiv, selector, slot number, path, label. path_message
        // reads the last three back in this order. Of the flags only the recursive one survives,
        // through the choice of selector.
        t_atom a[5];
        atom_setsym(a, gensym("kiv"));
        atom_setsym(a + 1,
                    gensym((s.flags & PATH_SLOT_RECURSIVE) ? "setsearchpath" : "setsearchpath_nonrecursive"));
        atom_setlong(a + 2, i);
        t_symbol *p = s.path;
        conform(p);
        atom_setsym(a + 3, p);
        atom_setsym(a + 4, s.label);
        binbuf_insert(b, nullptr, 5, a);
    }
    short err = binbuf_write(b, "kivsearchpaths.txt", folder, 0);
    object_free(b);
    return err ? -1 : 0;
}

short path_readprefpaths(void)
{
    int16_t folder = 0;
    t_pathobject po;
    t_fileref ref;
    if (preferences_path(nullptr, 0, &folder) != 0 || pathobject_frompath(&po, folder) != 0 ||
        pathobject_getfileref_name(&po, &ref, "kivsearchpaths.txt") != 0)
        return -1;
    t_binbuf *b = binbuf_new();
    if (!b)
        return -4;
    short err = binbuf_read(b, "kivsearchpaths.txt", folder, 0);
    if (!err) {
        // The old value is put back afterwards because path_getprefpaths has already set it and
        // needs it to stay on.
        bool was = s_reading;
        s_reading = true;
        long ti = 0, vi = 0;
        std::vector<t_atom> msg;
        t_atom a;
        bool more = true;
        while (more) {
            // When the atoms run out, the code falls through once more, so a last message without
            // a semicolon is still handled.
            more = binbuf_getatom(b, &ti, &vi, &a) == 0;
            if (more && atom_gettype(&a) != A_SEMI) {
                msg.push_back(a);
                continue;
            }
            // Only the search-path messages of `kiv` are taken from this file.
            if (msg.size() >= 2 && atom_gettype(&msg[0]) == A_SYM && atom_getsym(&msg[0]) == gensym("kiv") &&
                atom_gettype(&msg[1]) == A_SYM) {
                t_symbol *sel = atom_getsym(&msg[1]);
                // The first two atoms, receiver and selector, are stripped, so path_message sees
                // only the arguments.
                if (sel == gensym("setsearchpath") || sel == gensym("setsearchpath_nonrecursive"))
                    path_message(sel, (long)msg.size() - 2, msg.data() + 2);
            }
            msg.clear();
        }
        s_reading = was;
    }
    object_free(b);
    return err ? -1 : 0;
}

void path_getprefpaths(void)
{
    init_symbols();
    int16_t app = path_getapppath();
    if (app && !path_isapplicationfolder(app))
        path_build(&s_searchlist, app, 0);
    s_reading = true;
    path_readprefpaths();
    if (g_kiv_target_flags & KIV_EDITION_HOSTDEVICE)
        path_addtoskiplist("docs");
    // The skip list covers just the two Library builds. Its names must be added before them, and
    // skiplist_on(false) drops them before Examples and Snapshots are built.
    s_skipon = true;
    long slot = 1;
    slot = startup_slot(slot, subfolder(path_userkivfolder(), "Library", true), "User Library");
    slot = startup_slot(slot, subfolder(path_systemkivfolder(), "Library", true), "Global Library");
    skiplist_on(false);
    slot = startup_slot(slot, subfolder(path_appsupport_kivfolder(), "examples", false), "Examples");
    slot = startup_slot(slot, subfolder(path_userkivfolder(), "Snapshots", false), "Snapshots");
    // A support folder counts only when its id is negative; 0 makes the help lookup give nothing.
    int16_t support = path_getsupportpath() < 0 ? path_getsupportpath() : 0;
    int16_t help = subfolder(support, "help", false);
    if (help) {
        path_build(&s_helplist, help, 1);
        std::string text = absolute_text(help);
        path_setprefstring(PATH_PREF_HELP, 0, gensym(text.c_str()), PATH_SLOT_RECURSIVE | PATH_SLOT_STARTUP,
                           gensym("Help"), 0);
    }
    s_reading = false;
    filesseam_packages_path_build();
}

void path_initprefs(void)
{
    path_getprefpaths();
}

void path_getapppaths(void)
{
    init_symbols();
    int16_t app = path_getapppath();
    t_pathobject po;
    // pathobject_isroot is also nonzero for a folder that is gone. For the root, the recursive
    // build below would take in the whole disk.
    if (!app || pathobject_frompath(&po, app) != 0 || pathobject_isroot(&po))
        return;
    // A standalone carries a collective named after the application in its
    // resources folder; without the collective layer it is never one.
    path_build(&s_searchlist, app, 1);
}

void path_buildresources(void)
{
    init_symbols();
    int16_t support = path_getsupportpath();
    if (support >= 0)
        return;
    // The support folder is added as its own root, without a parent, before the package folders
    // that hang below it.
    pathlink_append(&s_searchlist, support, support, 0, 1, nullptr);
    t_symbol *names[256];
    long n = filesseam_packages_getsearchpaths(names, 256);
    if (n <= 0)
        return;
    path_addtoskiplist("unibrowser");
    s_skipon = true;
    for (long i = 0; i < n; i++) {
        int16_t sub = 0;
        if (!names[i] || path_getpath(support, names[i]->name, &sub) != 0)
            continue;
        // The children are built only when the append returns 1; any other result leaves them out.
        if (pathlink_append(&s_searchlist, sub, support, support, 1, nullptr) == 1)
            path_build_children(&s_searchlist, sub, support);
    }
    skiplist_on(false);
}

long path_addfolders(long count, t_symbol **paths)
{
    if (!path_getcache() || !paths)
        return 0;
    long added = 0;
    for (long i = 0; i < count; i++) {
        int16_t id = paths[i] ? folder_from_text(paths[i]->name) : 0;
        if (!id || !path_canaddpath(id))
            continue;
        // The label is the last part of the path: "/a/b" gives "b". A path ending in a slash gives
        // an empty label, which counts as none.
        const char *slash = strrchr(paths[i]->name, '/');
        t_atom a[2];
        atom_setsym(a, paths[i]);
        atom_setsym(a + 1, gensym(slash ? slash + 1 : paths[i]->name));
        // No slot number is passed, so path_message uses 0 and path_expandsearchnames picks a free
        // slot.
        path_message(gensym("setsearchpath"), 2, a);
        added++;
    }
    return added;
}

// ---------------------------------------------------------------- messages of `kiv`

short path_message(t_symbol *s, long argc, t_atom *argv)
{
    if (!s)
        return -1;
    const char *sel = s->name;
    bool recursive = strcmp(sel, "setsearchpath") == 0;
    if (recursive || strcmp(sel, "setsearchpath_nonrecursive") == 0) {
        // Each argument is optional and is consumed only if its type fits, so a path may come
        // first without a number. "setsearchpath 7" alone empties slot 7, while folders already in
        // the search list stay there.
        long slot = 0, i = 0;
        if (i < argc && atom_gettype(argv + i) == A_LONG)
            slot = (long)atom_getlong(argv + i++);
        t_symbol *path = (i < argc && atom_gettype(argv + i) == A_SYM) ? atom_getsym(argv + i++) : none();
        t_symbol *label = (i < argc && atom_gettype(argv + i) == A_SYM) ? atom_getsym(argv + i++) : none();
        if (!is_none(path))
            build_text(PATH_PREF_SEARCH, path->name, recursive ? 1 : 0);
        path_setprefstring(PATH_PREF_SEARCH, slot, path, recursive ? PATH_SLOT_RECURSIVE : 0, label,
                           s_reading ? 0 : 1);
        return 0;
    }
    if (strcmp(sel, "sethelppath") == 0) {
        t_symbol *path = (argc > 0 && atom_gettype(argv) == A_SYM) ? atom_getsym(argv) : none();
        if (!is_none(path))
            build_text(PATH_PREF_HELP, path->name, 1);
        path_setprefstring(PATH_PREF_HELP, 0, path, PATH_SLOT_RECURSIVE, none(), s_reading ? 0 : 1);
        return 0;
    }
    // Accepted without effect, so that the sender does not get the -1 of an unknown message.
    if (strcmp(sel, "setactionpath") == 0)
        return 0;
    if (strcmp(sel, "sendapppath") == 0) {
        t_object *o = (argc > 0 && atom_gettype(argv) == A_OBJ) ? (t_object *)atom_getobj(argv) : nullptr;
        std::string text = absolute_text(path_getapppath());
        if (o && !text.empty()) {
            if (text.back() != '/')
                text += '/';
            // The path travels as the message name itself, with no arguments and with a closing
            // slash.
            object_method_typed(o, gensym(text.c_str()), 0, nullptr, nullptr);
        }
        return 0;
    }
    if (strcmp(sel, "pathtest") == 0) {
        if (argc > 0 && atom_gettype(argv) == A_SYM)
            path_test(atom_getsym(argv)->name);
        return 0;
    }
    if (strcmp(sel, "dumppathcache") == 0) {
        path_dumppathcache();
        return 0;
    }
    if (strcmp(sel, "useslowbutcompletesearching") == 0) {
        // Without an argument the option is switched on.
        path_setcompletesearch(argc > 0 ? (long)atom_getlong(argv) : 1);
        return 0;
    }
    if (strcmp(sel, "enablepathcache") == 0) {
        path_setenablepathcache(argc > 0 ? (long)atom_getlong(argv) : 1);
        return 0;
    }
    if (strcmp(sel, "getenablepathcache") == 0) {
        post("enablepathcache %ld", path_getenablepathcache());
        return 0;
    }
    return -1;
}

// Tests start each case with empty slots and lists.
void path_searchpaths_reset()
{
    // The lists are freed through their heads, so the addresses published by init_symbols stay
    // valid.
    path_freelist(&s_searchlist);
    path_freelist(&s_helplist);
    path_freelist(&s_startuplist);
    path_freelist(&s_supportlist);
    s_slots.clear();
    s_helppath = s_startuppath = nullptr;
    s_reading = false;
}
