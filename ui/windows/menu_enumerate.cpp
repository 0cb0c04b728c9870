// Menus filled from the files of a folder (the snippet, template and
// example menus), the table from their lines back to the files, and the
// folders whose changes make a command's entries rebuild.
#include "ui/windows/jmenu_internal.h"

#include "model/periphery/prototypes_templates.h"
#include "kernel/platform/folderwatch.h"
#include "ui/windows/helpers_startup.h"

#include "kiv.h"
#include "kiv_jmenu.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// The type code path_foldernextfile reports for a subfolder; fill compares against it to choose
// between recursing and adding a line.
const t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

// What a menu line stands for. The name keeps its suffix even when the line's text drops it, so
// the file can still be found from the line.
struct FileEntry {
    t_fourcc type;
    t_symbol *name;
    short path;
    t_object *extra;
};

// Submenus made for a command's folder entries, so that clearing the
// command's entries removes them as well.
std::map<t_jmenu *, t_jcommand *> &enum_submenus()
{
    static std::map<t_jmenu *, t_jcommand *> m;
    return m;
}

struct Watch {
    t_symbol *command;
    long token;
};

// Keyed by command and folder together: one command may watch several folders, and several
// commands the same one, each with its own subscription.
std::map<std::pair<t_jcommand *, short>, Watch> &watches()
{
    static std::map<std::pair<t_jcommand *, short>, Watch> w;
    return w;
}

void folder_changed(void *arg)
{
    // On the watcher's thread: the command is marked on the main thread,
    // and only when it still exists.
    t_symbol *name = static_cast<t_symbol *>(arg);
    juce::MessageManager::callAsync([name] {
        if (t_jcommand *c = jcommand_lookup(name))
            c->invalid = 1;
    });
}

} // namespace

// The map answers by line id. It has no order of its own, so `order` keeps the ids as they were
// listed, for searches where the first match counts.
struct _jmenu_enumtable {
    std::unordered_map<long, FileEntry> entries;
    std::vector<long> order;
};

namespace kiv
{

t_jcommand *enumsubmenu_owner(t_jmenu *m)
{
    auto it = enum_submenus().find(m);
    return it == enum_submenus().end() ? nullptr : it->second;
}

// Subscribes once for each pair of command and folder; a repeated call returns early. A folder
// without a system path, or a subscription that yields no positive token, is not recorded, so a
// later call tries again.
void folder_watch(t_jcommand *c, short path)
{
    auto key = std::make_pair(c, path);
    if (watches().count(key))
        return;
    char sys[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, "", sys) != 0)
        return;
    int err = 0;
    long token = folderwatch_subscribe(sys, folder_changed, c->name, &err);
    if (token > 0)
        watches()[key] = Watch{c->name, token};
}

void enumerate_forget(t_jmenu *m)
{
    if (m) {
        enum_submenus().erase(m);
        return;
    }
    // Everything: the tables of the definition are being emptied.
    enum_submenus().clear();
    // The tokens live only in this map, so each is given back before the map is cleared.
    for (auto &[key, w] : watches())
        folderwatch_unsubscribe(w.token);
    watches().clear();
}

bool folder_iswatched(t_jcommand *c, short path)
{
    return watches().count(std::make_pair(c, path)) > 0;
}

} // namespace kiv

t_jmenu_enumtable *jmenu_enumtable_new(void)
{
    return new t_jmenu_enumtable;
}

void jmenu_enumtable_free(t_jmenu_enumtable *t)
{
    delete t;
}

namespace
{

// The settings of one run, shared by the whole recursion. `prefix` is a copy of its own because
// the filters receive a pointer into it.
struct Enumeration {
    t_jcommand *command;
    long flags;
    t_jmenu_filefilter filefilter;
    t_jmenu_filefilter folderfilter;
    const t_fourcc *types;
    short typecount;
    t_jmenu_enumtable *table;
    std::string prefix;
    // The folders open on the way down to the current one. Each is taken out again when its
    // listing ends, so a folder may appear in two separate branches but not inside itself.
    std::set<short> visiting;

    std::string item_text(const char *name) const
    {
        std::string text = name;
        // Cuts at the last dot: "bass.v2.txt" becomes "bass.v2". A dot in first place is no
        // suffix, and the text stays whole.
        if (flags & JMENU_ENUMERATE_STRIPSUFFIX) {
            size_t dot = text.rfind('.');
            if (dot != std::string::npos && dot > 0)
                text.erase(dot);
        }
        if (flags & JMENU_ENUMERATE_ELLIPSIS)
            text += "...";
        return text;
    }

    long fill(t_jmenu *m, short path)
    {
        // A folder reached again through a link is not listed twice.
        if (!visiting.insert(path).second)
            return 0;
        // A folder that can't be opened counts as empty, and its mark is taken back so that it
        // doesn't block a later attempt.
        t_folderstate *folder = path_openfolder(path);
        if (!folder) {
            visiting.erase(path);
            return 0;
        }
        long added = 0;
        char name[MAX_FILENAME_CHARS];
        t_fourcc type = 0;
        void *data = const_cast<char *>(prefix.c_str());
        while (path_foldernextfile(folder, &type, name, 0)) {
            if (name[0] == '.')
                continue;
            // Folders are settled before the type list is looked at, so `types` restricts files
            // and not the folders that hold them.
            if (type == k_fold) {
                if (!(flags & JMENU_ENUMERATE_RECURSE))
                    continue;
                if (folderfilter && folderfilter(name, path, type, data))
                    continue;
                short sub = 0;
                if (path_getpath(path, name, &sub) != 0)
                    continue;
                added += subfolder(m, name, path, sub);
                continue;
            }
            // Without a list, or with a count of zero, files of every type pass.
            if (types && typecount > 0 && !typelist_included(type, types, typecount))
                continue;
            if (filefilter && filefilter(name, path, type, data))
                continue;
            t_jmenuitem *item = nullptr;
            if (jmenu_addenum2(m, command, item_text(name).c_str(), &item) != 0 || !item)
                continue;
            // Entered under the id of the new line, with the full file name and the folder it was
            // found in. In a recursive run that is the subfolder, not the folder the run began
            // with.
            if (table) {
                table->entries[item->id] = FileEntry{type, gensym(name), path, nullptr};
                table->order.push_back(item->id);
            }
            added++;
        }
        path_closefolder(folder);
        visiting.erase(path);
        return added;
    }

    // Fills the submenu of one folder and returns how many files ended up below it, which the
    // caller adds to its own count.
    long subfolder(t_jmenu *m, const char *name, short parent, short sub)
    {
        char menuname[MAX_PATH_CHARS + 64];
        // The parent's number keeps folders of the same name apart: "Bass" under folder 12 with
        // prefix "templates" gives "enumeratepath_Bass_templates_12". The same folder gives the
        // same name next time, so its menu is found and refilled rather than made twice.
        std::snprintf(menuname, sizeof menuname, "enumeratepath_%s_%s_%d", name, prefix.c_str(), parent);
        t_jmenu *submenu = jmenu_lookup(gensym(menuname));
        bool made = !submenu;
        if (made)
            submenu = jmenu_new(gensym(menuname), name);
        else
            kiv::menu_clear(submenu);
        enum_submenus()[submenu] = command;
        long added = fill(submenu, sub);
        bool listed = false;
        // With JMENU_ENUMERATE_KEEP the line from an earlier run may still be in the menu; a
        // second one for the same submenu is not added.
        for (t_jmenuitem *line : kiv::menu_lines(m))
            listed = listed || line->submenu == submenu;
        // A folder without a matching file gets no line, and the menu just made for it is freed.
        // One that existed before this run is left in place, emptied.
        if (added > 0 && !listed)
            jmenu_addsubmenu(m, submenu);
        else if (added == 0 && made)
            jmenu_free(submenu);
        return added;
    }
};

} // namespace

long jmenu_enumerate_path_ext(t_jmenu *m, t_jcommand *c, short path, long flags,
                              t_jmenu_filefilter filefilter, t_jmenu_filefilter folderfilter,
                              const t_fourcc *types, short typecount, t_jmenu_enumtable *table, long,
                              const char *prefix)
{
    if (!m || !c)
        return 0;
    if (!(flags & JMENU_ENUMERATE_KEEP)) {
        // Takes out this command's file lines and its folder submenus, and leaves the lines of
        // other commands in the same menu. The table is emptied along with them, as its ids belong
        // to the removed lines.
        kiv::menu_remove_if(m, [c](t_jmenuitem *line) {
            return (line->kind == JMENUITEM_ENUM && line->command == c) ||
                   (line->kind == JMENUITEM_SUBMENU && kiv::enumsubmenu_owner(line->submenu) == c);
        });
        if (table) {
            table->entries.clear();
            table->order.clear();
        }
    }
    Enumeration e{c, flags, filefilter, folderfilter, types, typecount, table, prefix ? prefix : "", {}};
    return e.fill(m, path);
}

long jmenu_enumerate_path(t_jmenu *m, t_jcommand *c, short path, long flags, t_jmenu_filefilter filter,
                          const t_fourcc *types, short typecount, t_jmenu_enumtable *table,
                          const char *prefix)
{
    return jmenu_enumerate_path_ext(m, c, path, flags, filter, nullptr, types, typecount, table, 0, prefix);
}

// Returns 0 and fills whichever results were asked for, or -1 for an id the table doesn't hold,
// leaving them untouched. `filename` must have room for MAX_FILENAME_CHARS.
long jmenu_enumerate_getfile(t_jmenu_enumtable *t, long itemid, t_fourcc *type, char *filename, short *path,
                             t_object **extra)
{
    if (!t)
        return -1;
    auto it = t->entries.find(itemid);
    if (it == t->entries.end())
        return -1;
    if (type)
        *type = it->second.type;
    if (filename)
        std::snprintf(filename, MAX_FILENAME_CHARS, "%s", it->second.name->name);
    if (path)
        *path = it->second.path;
    if (extra)
        *extra = it->second.extra;
    return 0;
}

long jmenu_enumerate_getfilebyname(t_jmenu_enumtable *t, t_symbol *name, t_fourcc *type, char *filename,
                                   short *path, t_object **extra)
{
    if (!t || !name)
        return -1;
    // Goes by listing order, so of two files with the same name in different folders the first one
    // listed is found. Symbols are unique for their text, so comparing pointers is enough.
    for (long id : t->order) {
        auto it = t->entries.find(id);
        if (it != t->entries.end() && it->second.name == name)
            return jmenu_enumerate_getfile(t, id, type, filename, path, extra);
    }
    return -1;
}

namespace kiv
{

// Hands the menu functions over as a table of pointers. The enumerate entry has no filter and a
// fixed prefix, which becomes part of the names of the submenus it makes.
const t_templates_menu_services *templatesMenuServices()
{
    static const t_templates_menu_services s_services = {
        .enumerate =
            [](t_jmenu *menu, t_jcommand *command, int16_t path, long flags, const t_fourcc *types, short typecount,
               t_jmenu_enumtable *table) {
                return jmenu_enumerate_path(menu, command, path, flags, nullptr, types, typecount, table,
                                            "templates");
            },
        .table_new = jmenu_enumtable_new,
        .table_free = jmenu_enumtable_free,
        .watchpath = jcommand_watchpath,
    };
    return &s_services;
}

} // namespace kiv
