/*
 * Keeps two lists, recent files and recent projects, and fills menus from them and from the
 * "extras" folders. The lists live in one static state: recent_init() loads them through messages
 * that come back to m_recent(), recent_add() and a successful open put an entry first, and
 * recent_save() writes both out. Building a menu ties entries to its items, which the "fromcmd"
 * calls then look up. Extras keep no entries of their own; a table filled along with each menu
 * turns an item or a name back into a file. The message methods have to be registered before the
 * first recent_init().
 */
#include "app/recent_items.h"

#include "docs/lessons/examples.h"

#include "kiv_fileformat.h"
#include "kiv_globalsym.h"
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"
#include "kiv_loader.h"
#include "kiv_locate.h"
#include "kiv_prefs.h"
#include "kiv_systime.h"
#include "kiv_translation.h"
#include "projects/packages.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr const char *k_file = "recentitems.txt";
// More would make the menu longer than a screen.
constexpr size_t k_most = 20;
constexpr t_fourcc k_project = KIV_FOURCC('k', 'P', 'r', 'j');
constexpr t_fourcc k_zipproject = KIV_FOURCC('k', 'Z', 'p', 'j');

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The pathname is compared as a pointer, which works because gensym() gives one symbol per text.
struct t_recententry {
    t_symbol *pathname = nullptr; // absolute, the entry's identity
    t_fourcc type = 0;
    // Plays no part in the order, which is the position in the list. Entries read back from a file
    // written by recent_save() have 0 here.
    uint32_t time = 0;
    // Set by enumerate() and null before it. Recording a file again makes a new entry, so the link
    // is gone until the menu is next built.
    t_jmenuitem *item = nullptr;
};

using t_recentlist = std::vector<t_recententry>;

struct t_recentstate {
    t_recentlist files, projects;
    bool initialised = false;
    // True only while the preference file is read; it makes m_recent() append instead of putting
    // entries first.
    bool reading = false;
};

t_recentstate &rs()
{
    static t_recentstate s;
    return s;
}

bool is_project(t_fourcc type)
{
    return type == k_project || type == k_zipproject;
}

// A folder answers false as well, so an entry whose path has become a folder counts as gone.
bool exists(t_symbol *pathname)
{
    return pathname && juce::File(juce::String::fromUTF8(pathname->name)).existsAsFile();
}

// The list keeps one entry per file, newest first.
void record(t_recentlist &list, t_symbol *pathname, t_fourcc type, uint32_t time, bool first)
{
    // The old entry goes before the new one is placed, so reopening the last of A, B, C gives C,
    // A, B and not a second C.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [pathname](const t_recententry &e) { return e.pathname == pathname; }),
               list.end());
    t_recententry e{pathname, type, time, nullptr};
    if (first)
        list.insert(list.begin(), e);
    else
        list.push_back(e);
    // With 20 entries, a new first one pushes the oldest off the end. While reading, the 21st
    // different path is appended and cut off again at once, so the newest 20 stay.
    if (list.size() > k_most)
        list.resize(k_most);
}

void drop_gone(t_recentlist &list)
{
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const t_recententry &e) { return !exists(e.pathname); }),
        list.end());
}

// The list is a reference into the static state, so it stays valid while recent_init() fills it.
// Without a command nothing more happens; without a menu the old items are still cleared and
// missing files dropped.
void enumerate(t_recentlist &list, t_jmenu *menu, t_jcommand *command)
{
    recent_init();
    if (!command)
        return;
    jmenu_clearenums(command);
    // Done before the return for a null menu, so that no entry stays tied to an item of the
    // enumeration just cleared.
    for (t_recententry &e : list)
        e.item = nullptr;
    drop_gone(list);
    if (!menu)
        return;
    for (t_recententry &e : list)
        e.item = jmenu_addenum(menu, command, e.pathname->name);
}

long open_entry(t_recentlist &list, t_recentlist::iterator it)
{
    if (it == list.end())
        return -1;
    // Kept apart from the entry, which both the erase below and record() remove from the list.
    t_symbol *pathname = it->pathname;
    if (!exists(pathname)) {
        error("Kiv: %s is no longer there; it leaves the recent list", pathname->name);
        list.erase(it);
        return -1;
    }
    char name[MAX_FILENAME_CHARS] = "";
    int16_t path = 0;
    // A path that cannot be resolved is no proof that the file is gone, so the entry stays.
    if (path_frompathname(pathname->name, &path, name) != 0)
        return -1;
    const t_fourcc type = it->type;
    it->time = static_cast<uint32_t>(recent_openfile(name, path, type));
    // Moves the entry to the front under the same pathname and type.
    record(list, pathname, type, it->time, true);
    // 0 says that the entry was found and its path resolved. It does not say that the document
    // loaded, since recent_openfile() answers only a time.
    return 0;
}

t_recentlist::iterator by_item(t_recentlist &list, t_jmenuitem *item)
{
    // Entries outside a menu hold a null item. Without the test for null, a null argument would
    // match the first of them and open the wrong file.
    return std::find_if(list.begin(), list.end(),
                        [item](const t_recententry &e) { return item && e.item == item; });
}

// Finds only the exact absolute path that was recorded; another spelling of the same path is
// another symbol and does not match.
t_recentlist::iterator by_name(t_recentlist &list, t_symbol *pathname)
{
    return std::find_if(list.begin(), list.end(),
                        [pathname](const t_recententry &e) { return pathname && e.pathname == pathname; });
}

void getlist(const t_recentlist &list, long *count, t_atom **atoms)
{
    if (count)
        *count = 0;
    if (!count || !atoms || list.empty())
        return;
    auto *out = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(sizeof(t_atom) * list.size())));
    // The count is still 0 here, so a caller that goes by the count sees an empty list.
    if (!out)
        return;
    for (size_t i = 0; i < list.size(); ++i)
        atom_setsym(out + i, list[i].pathname);
    *count = static_cast<long>(list.size());
    *atoms = out;
}

// "recentfile" / "recentproject" type pathname [time]: how the preference
// file hands its entries back.
void m_recent(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    if (argc < 2 || atom_gettype(argv + 1) != A_SYM)
        return;
    // Stays 0 when the first atom is no symbol. Such an entry is still listed, but
    // recent_openfile() loads nothing for type 0.
    t_fourcc type = 0;
    if (atom_gettype(argv) == A_SYM)
        fileformat_symtofiletype(atom_getsym(argv), &type);
    t_symbol *pathname = atom_getsym(argv + 1);
    const auto time = static_cast<uint32_t>(argc > 2 ? atom_getlong(argv + 2) : 0);
    // One method serves both selectors, and the selector alone picks the list; the type read above
    // is not asked.
    t_recentlist &list = s == sym("recentproject") ? rs().projects : rs().files;
    // Entries are read in the order the file keeps: newest first.
    record(list, pathname, type, time, !rs().reading);
}

t_jmenuitem *item_of(long argc, t_atom *argv)
{
    // A message without arguments gives null, which the lookups answer with "no such entry".
    return argc > 0 ? jmenuitem_fromid(static_cast<long>(atom_getlong(argv))) : nullptr;
}

t_symbol *name_of(long argc, t_atom *argv)
{
    return argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
}

void m_openrecent(t_object *, t_symbol *, long argc, t_atom *argv)
{
    recent_fromcmd(item_of(argc, argv));
}

void m_openrecentproject(t_object *, t_symbol *, long argc, t_atom *argv)
{
    recent_project_fromcmd(item_of(argc, argv));
}

void m_recentbyname(t_object *, t_symbol *, long argc, t_atom *argv)
{
    recent_fromname(name_of(argc, argv));
}

void m_recentprojectbyname(t_object *, t_symbol *, long argc, t_atom *argv)
{
    recent_project_fromname(name_of(argc, argv));
}

void m_listrecent(t_object *, t_jmenu *m)
{
    // Before the interface defines the command there is nothing to attach items to, and the menu
    // is left alone.
    if (t_jcommand *c = jcommand_lookup(sym("openrecent")))
        recent_enumerate(m, c);
}

void m_listrecentprojects(t_object *, t_jmenu *m)
{
    if (t_jcommand *c = jcommand_lookup(sym("openrecentproject")))
        recent_project_enumerate(m, c);
}

// ---------------------------------------------------------------- extras

struct t_extrasstate {
    // Set by the first search even if it fails, so the search path is walked once and a folder
    // added later is not noticed.
    bool looked = false;
    int16_t folder = 0;
    // Belongs to the latest enumeration of the application's menu; fill() frees it and makes a new
    // one each time.
    t_jmenu_enumtable *table = nullptr;
    // Holds path ids cast to pointers, not objects; read them back through intptr_t.
    t_linklist *packagefolders = nullptr;
    t_jmenu_enumtable *packagetable = nullptr;
};

t_extrasstate &xs()
{
    static t_extrasstate s;
    return s;
}

long only_patchers(const char *name, short, t_fourcc, void *)
{
    return name && std::strstr(name, ".kivpat") ? 0 : 1;
}

bool english_interface()
{
    // With no global object yet, the interface counts as English.
    t_object *kiv = sym("kiv")->thing;
    t_symbol *t = kiv ? object_attr_getsym(kiv, sym("translation")) : nullptr;
    // Without a translation the interface is the English one.
    return !t || t == sym("") || std::strstr(t->name, "(en)");
}

int16_t app_extras_folder()
{
    // Under a translation the menu lists the translation's own folder (none
    // when it has no "extras"), never the English patchers.
    if (!english_interface())
        return translation_getextraspath();
    t_extrasstate &s = xs();
    if (!s.looked) {
        s.looked = true;
        int16_t id = 0;
        if (path_sysnameinpath("extras", &id) == 0 || nameinpath("extras", &id) == 0)
            s.folder = id;
    }
    return s.folder;
}

// The suffix is stripped from what the menu shows, which is why open_extra() may have to add it
// again.
constexpr long k_extras_flags = JMENU_ENUMERATE_RECURSE | JMENU_ENUMERATE_STRIPSUFFIX;

// The table is passed by reference so that a new one lands in the shared state. A call with
// replace false adds to the menu and table of an earlier call, so the first call of a series must
// pass true.
void fill(t_jmenu *menu, t_jcommand *command, int16_t folder, t_jmenu_enumtable *&table, bool replace)
{
    if (replace) {
        // Items of the previous menu can no longer be resolved after this, so their enumeration is
        // cleared in the same step.
        if (table)
            jmenu_enumtable_free(table);
        table = jmenu_enumtable_new();
        jmenu_clearenums(command);
    }
    jmenu_enumerate_path(menu, command, folder, k_extras_flags | (replace ? 0 : JMENU_ENUMERATE_KEEP),
                         only_patchers, nullptr, 0, table, nullptr);
}

void *open_extra(t_jmenu_enumtable *table, t_jmenuitem *item, t_symbol *name)
{
    // No table exists until the menu has been enumerated once, so opening by name finds nothing
    // before that.
    if (!table)
        return nullptr;
    t_fourcc type = 0;
    char file[MAX_FILENAME_CHARS] = "";
    short path = 0;
    // Nonzero means not found. An item is looked up by its id and comes with a null name, which
    // keeps it out of the retry below; the name "Mixer" is tried as given, then as "Mixer.kivpat".
    long missing = item ? jmenu_enumerate_getfile(table, item->id, &type, file, &path, nullptr)
                        : jmenu_enumerate_getfilebyname(table, name, &type, file, &path, nullptr);
    // The menu shows the names without their suffix, and so may a user.
    if (missing && name && !std::strstr(name->name, ".kivpat"))
        missing = jmenu_enumerate_getfilebyname(table, sym((std::string(name->name) + ".kivpat").c_str()),
                                                &type, file, &path, nullptr);
    // An extra opens as an example does, out of the Window menu.
    return missing ? nullptr : examples_openfile(file, path);
}

void m_listextras(t_object *, t_jmenu *m)
{
    if (t_jcommand *c = jcommand_lookup(sym("extra")))
        extras_enumerate(m, c);
}

void m_listextras_packages(t_object *, t_jmenu *m)
{
    if (t_jcommand *c = jcommand_lookup(sym("extrapackage")))
        extras_packages_enumerate(m, c);
}

void m_extra(t_object *, t_symbol *, long argc, t_atom *argv)
{
    extras_fromcmd(item_of(argc, argv));
}

void m_extrapackage(t_object *, t_symbol *, long argc, t_atom *argv)
{
    extras_packages_fromcmd(item_of(argc, argv));
}

void m_extrabyname(t_object *, t_symbol *, long argc, t_atom *argv)
{
    extras_fromname(name_of(argc, argv));
}

method M(auto f)
{
    // The cast drops all type checking. The argument types at registration must fit the function:
    // A_GIMME for symbol, count and atoms, A_CANT for the methods that take a menu pointer.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

void recent_init(void)
{
    t_recentstate &s = rs();
    if (s.initialised)
        return;
    // Set before the read, so that a call arriving during it returns at once instead of reading
    // again. It also stays set when there is no preferences folder, and the lists then start
    // empty.
    s.initialised = true;
    int16_t folder = 0;
    if (preferences_path(nullptr, 0, &folder) == 0) {
        // The file holds the newest entry first. Lines A, B, C are appended in that order; put
        // first one by one, they would end as C, B, A.
        s.reading = true;
        textpreferences_read(k_file, 0, 0);
        s.reading = false;
    }
}

long recent_initializing(void)
{
    return rs().initialised ? 0 : 1;
}

long recent_add(const char *name, short path)
{
    if (!name || !*name)
        return 0;
    // The stored entries must be in before the new one, because recent_save() below rewrites the
    // whole file from the lists.
    recent_init();
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path, name, full) != 0 || !full[0])
        return 0;
    // Remains 0 if no type is found, and the entry then goes to the files, not the projects.
    t_fourcc type = 0;
    fileformat_filetype(name, path, &type, nullptr, 0, 0);
    t_recentlist &list = is_project(type) ? rs().projects : rs().files;
    record(list, sym(full), type, systime_seconds(), true);
    jmenu_command_invalidate(sym(is_project(type) ? "openrecentproject" : "openrecent"), nullptr, nullptr);
    // Written at once: a run that ends by a crash keeps what it opened.
    recent_save();
    return 0;
}

void recent_enumerate(t_jmenu *menu, t_jcommand *command)
{
    enumerate(rs().files, menu, command);
}

void recent_project_enumerate(t_jmenu *menu, t_jcommand *command)
{
    enumerate(rs().projects, menu, command);
}

long recent_fromcmd(t_jmenuitem *item)
{
    // Needs no recent_init(): an item can match only after enumerate() has run, and that reads the
    // lists.
    return open_entry(rs().files, by_item(rs().files, item));
}

long recent_project_fromcmd(t_jmenuitem *item)
{
    return open_entry(rs().projects, by_item(rs().projects, item));
}

long recent_fromname(t_symbol *pathname)
{
    // Has to come before by_name(), since reading the file changes the vector and would invalidate
    // the iterator.
    recent_init();
    return open_entry(rs().files, by_name(rs().files, pathname));
}

long recent_project_fromname(t_symbol *pathname)
{
    recent_init();
    return open_entry(rs().projects, by_name(rs().projects, pathname));
}

t_atom_long recent_openfile(const char *name, short path, t_fourcc type)
{
    if (name && type) {
        // A file of any other kind loads as a patcher does, unless its name
        // says it is a lesson.
        const t_fourcc as = std::strstr(name, ".kivlesson") ? KIV_FOURCC('k', 'L', 's', 'n') : type;
        // A lesson is loaded as a lesson whatever its type, while the type itself is passed on
        // unchanged.
        if (void *x = menuload_doload(name, path, as, type))
            object_method(static_cast<t_object *>(x), sym("vis"));
    }
    return static_cast<t_atom_long>(systime_seconds());
}

void recent_getlist(long *count, t_atom **atoms)
{
    recent_init();
    getlist(rs().files, count, atoms);
}

void recent_project_getlist(long *count, t_atom **atoms)
{
    recent_init();
    getlist(rs().projects, count, atoms);
}

void recent_save(void)
{
    // Lists that were never read are empty, and writing them would wipe the stored entries. The
    // same test protects the file after recent_clear().
    if (!rs().initialised)
        return;
    int16_t folder = 0;
    if (preferences_path(nullptr, 1, &folder) != 0)
        return;
    t_binbuf *b = textpreferences_open();
    if (!b)
        return;
    auto write = [b](const t_recentlist &list, const char *selector) {
        for (const t_recententry &e : list) {
            t_symbol *type = nullptr;
            fileformat_filetypetosym(e.type, &type);
            // The time is left out: the list's order says which is newest.
            textpreferences_add(b, "sss", sym(selector), type ? type : sym("????"), e.pathname);
        }
    };
    write(rs().files, "recentfile");
    write(rs().projects, "recentproject");
    textpreferences_close(b, k_file, folder);
}

void recent_clear(void)
{
    rs().files.clear();
    rs().projects.clear();
    // The next recent_init() reads the file again.
    rs().initialised = false;
}

void extras_enumerate(t_jmenu *menu, t_jcommand *command)
{
    const int16_t folder = app_extras_folder();
    // Folder 0 covers a translation without extras as well as a failed search; the menu and its
    // table then stay as they are.
    if (!folder || !menu || !command)
        return;
    fill(menu, command, folder, xs().table, true);
}

void extras_packages_enumerate(t_jmenu *menu, t_jcommand *command)
{
    t_extrasstate &s = xs();
    if (!menu || !command)
        return;
    if (!s.packagefolders)
        s.packagefolders = packages_createsubpathlist("extras", 0);
    const long n = s.packagefolders ? static_cast<long>(linklist_getsize(s.packagefolders)) : 0;
    // All package folders share one menu and one table. With three folders, the first call
    // replaces both and the other two add to them.
    for (long i = 0; i < n; ++i)
        fill(menu, command,
             static_cast<int16_t>(reinterpret_cast<intptr_t>(linklist_getindex(s.packagefolders, i))),
             s.packagetable, i == 0);
}

void extras_update(void)
{
    t_extrasstate &s = xs();
    t_linklist *old = s.packagefolders;
    // The new list is in place before the refresh is asked for, because rebuilding the menu reads
    // it.
    s.packagefolders = packages_createsubpathlist("extras", 0);
    if (t_object *kiv = sym("kiv")->thing)
        object_method(kiv, sym("refreshmenu"), sym("extrapackage"));
    if (old)
        object_free(old);
}

void *extras_fromcmd(t_jmenuitem *item)
{
    // A null item must stop here: open_extra() would take it for a lookup by name and use the null
    // name.
    return item ? open_extra(xs().table, item, nullptr) : nullptr;
}

void *extras_packages_fromcmd(t_jmenuitem *item)
{
    return item ? open_extra(xs().packagetable, item, nullptr) : nullptr;
}

void *extras_fromname(t_symbol *name)
{
    if (!name)
        return nullptr;
    // The application's extras come first, so they win over a package's extra of the same name.
    if (void *x = open_extra(xs().table, nullptr, name))
        return x;
    return open_extra(xs().packagetable, nullptr, name);
}

void recent_items_initclass(t_kivclass *c)
{
    class_replacemethod(c, M(m_recent), "recentfile", A_GIMME, 0);
    class_replacemethod(c, M(m_recent), "recentproject", A_GIMME, 0);
    class_replacemethod(c, M(m_openrecent), "openrecent", A_GIMME, 0);
    class_replacemethod(c, M(m_openrecentproject), "openrecentproject", A_GIMME, 0);
    class_replacemethod(c, M(m_recentbyname), "recentbyname", A_GIMME, 0);
    class_replacemethod(c, M(m_recentprojectbyname), "recentprojectbyname", A_GIMME, 0);
    class_replacemethod(c, M(m_listrecent), "listrecent", A_CANT, 0);
    class_replacemethod(c, M(m_listrecentprojects), "listrecentprojects", A_CANT, 0);
    class_replacemethod(c, M(m_extra), "extra", A_GIMME, 0);
    class_replacemethod(c, M(m_extrapackage), "extrapackage", A_GIMME, 0);
    class_replacemethod(c, M(m_extrabyname), "extrabyname", A_GIMME, 0);
    class_replacemethod(c, M(m_listextras), "listextras", A_CANT, 0);
    class_replacemethod(c, M(m_listextras_packages), "listextras_packages", A_CANT, 0);
}
