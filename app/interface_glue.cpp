/*
 * Answers menu and application messages sent to the global receiver, and works out which menu
 * commands are enabled, checked or listed. interface_glue_initclass binds the handlers to the
 * receiver's class by message name; a chosen menu item comes in through interface_process, and the
 * handler it reaches acts on windows, browser, scheduler or preferences. Menus that are filled on
 * demand send a list message, whose handler finds its own command line in the menu and adds items
 * there. The state between calls sits in one t_glue: window records, key commands with their
 * instructions, snippet tables and the edit menu override. Key commands have to be defined before
 * instructions can be attached to them.
 */
#include "app/interface_glue.h"

#include "ui/windows/prefeditors.h"

#include "docs/clue/jclue.h"

#include "app/app_seams.h"
#include "app/debugger_commands.h"
#include "app/kiv_receiver.h"
#include "app/startup.h"
#include "app/sysabout.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/frame/PatcherMagnifierComponent.h"
#include "model/periphery/jpatchline_probes.h"
#include "model/periphery/wiretap.h"
#include "model/periphery/prototypes_templates.h"
#include "projects/packages.h"
#include "projects/project.h"
#include "ui/windows/interface_startup.h"
#include "ui/windows/kivmenumodel.h"

#include "kiv_atomarray.h"
#include "kiv_atomtext.h"
#include "kiv_charset.h"
#include "kiv_dictfiles.h"
#include "kiv_folder.h"
#include "kiv_jbox.h"
#include "kiv_jkeyboard.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"
#include "kiv_loader.h"
#include "kiv_locate.h"
#include "kiv_osutils.h"
#include "kiv_preferences.h"
#include "kiv_registry.h"
#include "kiv_sched.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Holds 0 or 1, written by kiv_snaptogrid. interface_init also publishes its address through a
// symbol, so code that finds it by that name reads a long there: keep the type and the static
// storage.
long g_kiv_snaptogrid = 0;

namespace
{

// The cast drops the signature, so the compiler can't check a handler against the argument types
// it is registered with in interface_glue_initclass; the two have to be kept in step by hand.
// Going through void (*)(void) makes the conversion between unlike function types explicit.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Symbols are unique per text, which is why names are compared by pointer throughout and why the
// maps in t_glue can use the pointer as key.
t_symbol *sym(const char *s)
{
    return gensym(s);
}
t_symbol *empty()
{
    return gensym("");
}
// Null as long as nothing is bound to the symbol, so callers test the result before sending
// anything.
t_object *kivreceiver()
{
    return gensym("kiv")->thing;
}
t_object *activewindow()
{
    t_object *kiv = kivreceiver();
    return kiv ? object_attr_getobj(kiv, sym("activewindow")) : nullptr;
}

// Holds everything the handlers remember between messages. The raw pointers in it are owned by
// hand: whoever replaces an entry frees the old one first.
struct t_glue {
    // While set, interface_setmenus_default turns the six edit commands back on whatever the
    // window would allow.
    long editmenuoverride = 0;
    // Owned records of the last fill; free_windowlist releases them before the next one is
    // collected.
    std::vector<t_windowitem *> windowlist;
    // context -> key -> command record
    std::map<t_symbol *, std::map<t_symbol *, t_atomarray *>> keycommands;
    // Filled only by commands whose action is insertobj, and read through
    // interface_lookupinsertobj. When two keys insert the same class, the one defined last is the
    // one found.
    std::map<t_symbol *, t_symbol *> inserts;          // class name -> key
    // Keyed by the record's address, so an entry has to go before its record is freed; otherwise a
    // new record at the same address would inherit the old text.
    std::map<t_atomarray *, t_symbol *> instructions;  // record -> text
    // True means that the paste-from list has already been invalidated since the last dbupdated,
    // not that it is waiting for it. Index as in k_snippets.
    bool pastefromdirty[3] = {false, false, false};
    // One owned table per snippet context, replaced whole each time list_clippings fills that
    // context's menu.
    t_jmenu_enumtable *snippetitems[3] = {nullptr, nullptr, nullptr}; // menu item -> file
};
// Never destroyed, like the menus its records point into: the Window
// menu's items and the key commands live as long as the process.
t_glue &glue()
{
    static t_glue &s = *new t_glue;
    return s;
}

// The three snippet contexts, their context menus and their paste-from lists.
struct t_snippetcontext {
    const char *context, *contextmenu, *pastefrom;
};
// The row number is shared: pastefromdirty, snippetitems and the 0, 1 and 2 passed by the three
// kiv_listclippings handlers all index by it, so the rows can't be reordered alone.
const t_snippetcontext k_snippets[3] = {
    {"box", "patchercontextmenu_box", "pastefrom_box"},
    {"dsp.vek", "patchercontextmenu_dsp.vek", "pastefrom_dsp.vek"},
    {"vzt.vek", "patchercontextmenu_vzt.vek", "pastefrom_vzt.vek"},
};

// The command whose line in the menu fills it with the given enum message.
t_jcommand *enum_command(t_jmenu *m, t_symbol *enummsg)
{
    // The first matching line wins, and null comes back when the menu has none; the list handlers
    // then add nothing.
    for (long i = 0, n = jmenu_getcount(m); i < n; ++i) {
        t_jmenuitem *item = jmenu_getitem(m, i);
        if (item && item->kind == JMENUITEM_COMMAND && item->command && item->command->enummsg == enummsg)
            return item->command;
    }
    return nullptr;
}

// ---------------------------------------------------------------- menu update and command state

void kiv_updatemenu(t_object *, t_jmenu *m)
{
    // The first time a snippet context menu comes up after a dbupdated, its paste-from command is
    // invalidated; later openings leave it alone, so the list is not rebuilt each time the menu
    // shows.
    if (m) {
        for (int i = 0; i < 3; ++i) {
            if (m->name == sym(k_snippets[i].contextmenu) && !glue().pastefromdirty[i]) {
                glue().pastefromdirty[i] = true;
                jmenu_command_invalidate(sym(k_snippets[i].pastefrom), nullptr, nullptr);
            }
        }
    }
    // Runs for a null menu too, since the command states depend on the active window and not just
    // on the menu.
    interface_setmenus_forwindow(activewindow(), m);
}

// Clears the three marks, so the next opening of each snippet context menu invalidates its
// paste-from list once more.
void kiv_dbupdated(t_object *)
{
    for (bool &dirty : glue().pastefromdirty)
        dirty = false;
}

// The cords that carry a watchpoint, from the probes' own list.
std::vector<t_object *> probed_cords()
{
    // Probes without a cord are skipped, and the walk ends at the first null probe. The result is
    // a copy, so kiv_removeallwiretaps does not walk the probes' own list while it takes
    // watchpoints off.
    std::vector<t_object *> cords;
    for (long i = 0; t_object *probe = wiretap_nth(i); i++)
        if (t_object *cord = wiretap_cord(probe))
            cords.push_back(cord);
    return cords;
}

// Debug > Remove All Probes: each cord's watchpoint goes as an undoable
// step of its patcher.
void kiv_removeallwiretaps(t_object *)
{
    for (t_object *cord : probed_cords())
        jpatchline_setwatchpoint(cord, 0, 0, "Remove Watchpoint");
}

// Declared ahead of its body because reaches_standin compares method addresses with it.
long kiv_nothing(t_object *, t_symbol *, long, t_atom *);

// Whether the command, chosen, reaches only a stand-in of a subsystem this
// build does not have yet: its line would promise what nothing does. (A
// message nothing takes at all is the menus' own check.)
bool reaches_standin(t_object *x, t_symbol *name)
{
    // A command may send a message other than its own name; the method that counts is the one
    // behind that message. With no command record or an empty message, the name itself is looked
    // up.
    t_symbol *message = name;
    if (const t_jcommand *c = jcommand_lookup(name); c && c->message && c->message != gensym(""))
        message = c->message;
    return zgetfn(x, message) == reinterpret_cast<method>(reinterpret_cast<void (*)()>(kiv_nothing));
}

// Answers through flag: 0 disables, a positive value enables, and -1 is left for commands that
// none of the cases decides. The order matters, as the first case that fits ends the search.
void kiv_updatecommand(t_object *x, t_symbol *name, long *flag)
{
    if (!flag || !name)
        return;
    // These commands stand for lists that change between openings, so they are invalidated
    // whenever their state is asked for, before any of the early ways out.
    if (name == sym("openrecent") || name == sym("openrecentproject") || name == sym("subwindow") ||
        name == sym("subwindow2"))
        jmenu_command_invalidate(name, nullptr, nullptr);
    if (reaches_standin(x, name)) {
        *flag = 0;
        return;
    }
    // Zero is a real answer here, a debugger command that is disabled; only a negative value means
    // the name is not one and lets the later cases try.
    if (const long enabled = debugger_command_enabled(name); enabled >= 0) {
        *flag = enabled;
    } else if (name == sym("stopscheduler")) {
        *flag = preferences_getlong("disableschedstop") ? 0 : (sched_isstopped() ? 0 : 1);
    } else if (name == sym("resume")) {
        *flag = sched_isstopped() ? 1 : 0;
    } else if (name == sym("removeallwiretaps")) {
        *flag = long(probed_cords().size());
    } else if (name == sym("reference")) {
        // The active window decides whether it has a reference to show. Without a window the
        // command stays enabled, because kiv_reference then falls back on the browser.
        t_object *w = activewindow();
        *flag = w ? reinterpret_cast<intptr_t>(object_method(w, sym("reference_enable"), name)) : 1;
    } else if (name == sym("preferences")) {
        // The preferences show in the inspector, which a build may lack.
        *flag = class_findbyname(sym("nobox"), sym("singleinspector")) ? 1 : 0;
    } else {
        // A command named like an attribute of the receiver shows that attribute as its check
        // mark: a first value of 0 clears it, 1 or 5 sets it. Values that are not integers leave
        // the mark as it was.
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_get(x, name) && object_attr_getvalueof(x, name, &ac, &av) == 0 && ac > 0 &&
            atom_gettype(av) == A_LONG)
            jmenu_command_setstate(name, atom_getlong(av) ? 1 : 0);
        // With av passed in as null, the getter allocates the atoms and they are released here,
        // even when the value turned out to be of no use.
        if (av)
            sysmem_freeptr(av);
        *flag = -1;
    }
}

// ---------------------------------------------------------------- the Window menu

void free_windowlist()
{
    for (t_windowitem *w : glue().windowlist)
        windowitem_free(w);
    glue().windowlist.clear();
}

// Takes a window only if it asks to be listed and is visible. The new record belongs to the list
// from here on, and free_windowlist releases it.
long collect_window(t_object *window, void *data)
{
    auto *list = static_cast<std::vector<t_windowitem *> *>(data);
    if (object_attr_getlong(window, sym("listwindow")) && object_attr_getlong(window, sym("visible")))
        if (t_windowitem *item = windowitem_new(window))
            list->push_back(item);
    return 0;
}

// Rebuilds the records from scratch at each fill: free, collect, sort, then add the menu items in
// sorted order.
void kiv_listwindows(t_object *, t_jmenu *m)
{
    free_windowlist();
    std::vector<t_windowitem *> &list = glue().windowlist;
    windowlist_traverse(collect_window, &list);
    // Stable, so windows whose titles compare equal keep the order in which they were traversed
    // and don't swap places between openings.
    std::stable_sort(list.begin(), list.end(), [](const t_windowitem *a, const t_windowitem *b) {
        return windowitem_comparetitles(a, b) < 0;
    });
    t_jcommand *c = m ? enum_command(m, sym("listwindows")) : nullptr;
    if (c) {
        for (t_windowitem *w : list) {
            char title[512];
            windowitem_makemenutitle(w, title, sizeof title);
            // The item keeps the window itself and not the record, so freeing the records at the
            // next fill does not leave the item pointing at one. kiv_window reads this object
            // back.
            if (t_jmenuitem *item = jmenu_addenum(m, c, title))
                item->object = w->window;
        }
    }
    // Outside the test for the command, so the system's own Window menu is refreshed even if this
    // menu has no list line.
    cocoa_utils_updatewindowsmenu();
}

// Serves window, subwindow and subwindow2 alike. The argument is a menu item's id, not a window;
// an id without an item, or an item without an object, is ignored.
void kiv_window(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1)
        return;
    const long id = static_cast<long>(atom_getlong(argv));
    t_jmenuitem *item = jmenuitem_fromid(id);
    if (!item || !item->object)
        return;
    t_object *window = item->object;
    // The listed object may stand for a window held elsewhere; if it answers getwind with
    // something, that is what gets moved and raised, otherwise the object itself.
    if (zgetfn(window, sym("getwind")))
        if (auto *w = static_cast<t_object *>(object_method(window, sym("getwind"))))
            window = w;
    if (OptionKeyDown())
        object_method(window, sym("movetomainscreen"));
    object_method(window, sym("bringtofront"));
    interface_menubar_process(id);
}

// ---------------------------------------------------------------- grid, colours, engines

long snaptogrid_one(t_object *patcher, void *)
{
    object_method(patcher, sym("snaptogrid_notify"));
    return 0;
}

// "snaptogrid 0/1" sets it; the menu line sends it bare, which turns it over.
void kiv_snaptogrid(t_object *, t_symbol *, long argc, t_atom *argv)
{
    // An argument is reduced to 0 or 1 first, so "snaptogrid 5" while the grid is on compares as 1
    // with 1 and returns without notifying anyone.
    const long on = argc > 0 ? (atom_getlong(argv) ? 1 : 0) : !g_kiv_snaptogrid;
    if (on == g_kiv_snaptogrid)
        return;
    // Set before the patchers are told: snaptogrid_notify carries no value, so a patcher that
    // looks at the setting then must already find the new one.
    g_kiv_snaptogrid = on;
    jmenu_command_setstate(sym("snaptogrid"), on);
    patcher_eachdo(snaptogrid_one, nullptr);
}

void kiv_listcolors(t_object *, t_jmenu *m)
{
    t_jcommand *c = m ? enum_command(m, sym("listcolors")) : nullptr;
    if (!c)
        return;
    // Seventeen items with empty titles, told apart only by their icon: the first gets index 143,
    // the last 143 + 16 = 159.
    for (long i = 0; i < 17; ++i)
        if (t_jmenuitem *item = jmenu_addenum(m, c, ""))
            sysmenu_cmdid_seticonindex(item->id, 143 + i);
}

// Adds an engine's name to the values the attribute offers, unless it is there already. The name
// comes first in the message, optionally followed by a platform.
void install_engine(t_object *x, t_symbol *attr, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    // With a second argument the engine is meant for one platform, and anything but "mac" is
    // dropped here without an error.
    if (argc > 1 && atom_getsym(argv + 1) != sym("mac"))
        return;
    t_symbol *name = atom_getsym(argv);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_attr_getvalueof(x, attr, sym("enumvals"), &ac, &av);
    for (long i = 0; i < ac; ++i) {
        if (atom_gettype(av + i) == A_SYM && atom_getsym(av + i) == name) {
            sysmem_freeptr(av);
            return;
        }
    }
    // Keeps at most 31 of the old values so that the list never passes 32 with the new one: of 40
    // values the last 9 would be dropped, and the new name still gets in.
    std::vector<t_atom> vals(av, av + std::min<long>(ac, 31));
    t_atom a;
    atom_setsym(&a, name);
    vals.push_back(a);
    object_attr_attr_setvalueof(x, attr, sym("enumvals"), static_cast<long>(vals.size()), vals.data());
    if (av)
        sysmem_freeptr(av);
}

void kiv_installvideoengine(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    install_engine(x, sym("videoengine"), argc, argv);
}
void kiv_installglengine(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    install_engine(x, sym("glengine"), argc, argv);
}

// ---------------------------------------------------------------- snippet menus

constexpr t_fourcc fourcc(const char (&c)[5])
{
    // Taking a reference to five chars admits just four-letter literals with their terminator. The
    // first letter lands in the highest byte, so "gDSP" becomes 0x67445350.
    return (t_fourcc(c[0]) << 24) | (t_fourcc(c[1]) << 16) | (t_fourcc(c[2]) << 8) | t_fourcc(c[3]);
}

// The type a snippet file names for itself ("patcher" > "snippetinfo" >
// "type"); the empty symbol when it names none or cannot be read.
t_symbol *snippet_type(const char *name, short path)
{
    // Only d is released; patcher and info are parts of it that must not be used or freed
    // afterwards. The type found is a symbol, which outlives the dictionary.
    t_dictionary *d = nullptr;
    t_symbol *type = empty();
    if (dictionary_read(name, path, &d) != 0 || !d)
        return type;
    t_dictionary *patcher = nullptr, *info = nullptr;
    t_symbol *found = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), reinterpret_cast<t_object **>(&patcher)) == 0 && patcher &&
        dictionary_getdictionary(patcher, sym("snippetinfo"), reinterpret_cast<t_object **>(&info)) == 0 && info &&
        dictionary_getsym(info, sym("type"), &found) == 0 && found)
        type = found;
    object_free(d);
    return type;
}

} // namespace

// Answers 0 for a file that belongs in the menu of the context and 1 for one that does not. data
// has to be the context as a C string, as list_folder passes it; any text other than "box" or
// "dsp.vek" is treated as the vzt.vek context.
long interface_snippetfilter(const char *name, short path, t_fourcc type, void *data)
{
    const std::string context = static_cast<const char *>(data);
    const bool snippet = std::strstr(name, ".kivsnip") != nullptr;
    if (context == "box") {
        if (std::strstr(name, ".kivpat"))
            return 0;
        // A snippet belongs to the box context only if it names no type, or can't be read. The
        // file is opened only when the name has the snippet suffix, since that test comes first.
        return snippet && snippet_type(name, path) == empty() ? 0 : 1;
    }
    const bool audio = context == "dsp.vek";
    // Decided by the file type alone, which saves reading the file; a snippet has to be opened to
    // learn its type.
    if (type == fourcc(audio ? "gDSP" : "gVZT"))
        return 0;
    return snippet && snippet_type(name, path) == sym(audio ? "vekaudio" : "vekglimra") ? 0 : 1;
}

namespace
{

// Fills one submenu of m from one folder. filled collects the submenus already begun during this
// fill and has to be the same vector for all its folders.
void list_folder(t_jmenu *m, t_jcommand *c, short folder, int which, std::vector<t_jmenu *> &filled)
{
    const char *context = k_snippets[which].context;
    // The submenu is named after the folder that holds this one (a
    // package's folder, say).
    char own[MAX_FILENAME_CHARS] = "";
    // path_getname yields both the folder's own name and the id of the folder above it; only the
    // id is used, as the title comes from the holder.
    int16_t holderpath = 0;
    path_getname(folder, own, &holderpath);
    const int16_t user = path_userkivfolder(), support = path_getsupportpath();
    std::string title;
    // The test for zero matters: a folder that could not be determined must not match a holder
    // whose id is also 0.
    if (user && holderpath == user) {
        title = "User Snippets";
    } else if (support && holderpath == support) {
        title = "VLU";
    } else {
        char holder[MAX_FILENAME_CHARS] = "";
        int16_t above = 0;
        path_getname(holderpath, holder, &above);
        title = holder;
    }
    // The id at the end keeps apart two holders with the same name, and the context keeps apart
    // the three menus. Holder id 12 with the title VLU in the box context gives
    // "enumeratepath_VLU_box_12".
    char menuname[MAX_PATH_CHARS + 64];
    std::snprintf(menuname, sizeof menuname, "enumeratepath_%s_%s_%d", title.c_str(), context, int(holderpath));
    t_jmenu *sub = jmenu_lookup(gensym(menuname));
    const bool isnew = !sub;
    if (isnew)
        sub = jmenu_new(gensym(menuname), title.c_str());
    // Folders of one holder share its submenu, so it is emptied only at
    // its first folder of this fill, not before every folder; kept from the
    // last fill it would list each file again.
    if (std::find(filled.begin(), filled.end(), sub) == filled.end()) {
        filled.push_back(sub);
        if (!isnew)
            jmenu_clearcommands(sub, nullptr);
    }
    jmenu_enumerate_path(sub, c, folder, JMENU_ENUMERATE_RECURSE | JMENU_ENUMERATE_STRIPSUFFIX | JMENU_ENUMERATE_KEEP,
                         interface_snippetfilter, nullptr, 0, glue().snippetitems[which], context);
    // A submenu found by name was attached when it was first made; adding it again would show it
    // twice.
    if (isnew)
        jmenu_addsubmenu(m, sub);
}

// Does nothing unless the menu has this context's list line. Otherwise it drops the old item
// table, gathers the folders in display order and lets list_folder fill a submenu for each holder.
void list_clippings(t_jmenu *m, int which)
{
    t_jcommand *c = m ? enum_command(m, gensym((std::string("listclippings_") + k_snippets[which].context).c_str()))
                      : nullptr;
    if (!c)
        return;
    t_jmenu_enumtable *&table = glue().snippetitems[which];
    if (table)
        jmenu_enumtable_free(table);
    // The new table is in place before any folder is listed, because list_folder hands
    // glue().snippetitems[which] to the enumeration, and all folders of one fill share it.
    table = jmenu_enumtable_new();
    std::vector<short> folders;
    auto take = [&folders](t_linklist *list) {
        if (!list)
            return;
        // The list carries folder ids in place of pointers, hence the cast back to a number. The
        // ids are copied out before the list itself is freed.
        for (t_atom_long i = 0, n = linklist_getsize(list); i < n; ++i)
            folders.push_back(static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, i))));
        object_free(list);
    };
    take(packages_createsubpathlist("clippings", 1));
    int16_t own = 0;
    if (int16_t user = path_userkivfolder(); user && path_getpath(user, "snippets", &own) == 0 && own)
        folders.push_back(own);
    take(packages_createsubpathlist("snippets", 0));
    // Starts empty at each fill, which is what makes list_folder clear the submenus kept from the
    // last one.
    std::vector<t_jmenu *> filled;
    for (short folder : folders)
        list_folder(m, c, folder, which, filled);
}

void kiv_listclippings_box(t_object *, t_jmenu *m)
{
    list_clippings(m, 0);
}
void kiv_listclippings_dsp(t_object *, t_jmenu *m)
{
    list_clippings(m, 1);
}
void kiv_listclippings_vzt(t_object *, t_jmenu *m)
{
    list_clippings(m, 2);
}

void kiv_listtemplates(t_object *, t_jmenu *m)
{
    if (t_jcommand *c = m ? enum_command(m, sym("listtemplates")) : nullptr)
        templates_enumerate(m, c);
}

// ---------------------------------------------------------------- key commands

t_symbol *atom_sym_or_text(const t_atom *a)
{
    // Keys can arrive as numbers: the integer 1 becomes the symbol "1", with trailing spaces
    // trimmed. Definitions and lookups both go through here, so they meet at the same symbol.
    if (atom_gettype(a) == A_SYM)
        return atom_getsym(a);
    char buf[128] = "";
    appendatom(a, buf);
    std::string s = buf;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return gensym(s.c_str());
}

// Uses find and not the index operator, so asking for an unknown context or key leaves no empty
// entry behind.
t_atomarray *find_command(t_symbol *context, t_symbol *key)
{
    auto &tables = glue().keycommands;
    auto t = tables.find(context);
    if (t == tables.end())
        return nullptr;
    auto r = t->second.find(key);
    return r == t->second.end() ? nullptr : r->second;
}

// Takes key, context, action and then the action's arguments; note that the lookups take the
// context before the key. A second definition for the same pair replaces the first.
void kiv_definecommand(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 3)
        return;
    t_symbol *key = atom_sym_or_text(argv);
    t_symbol *context = atom_getsym(argv + 1);
    t_symbol *action = atom_getsym(argv + 2);
    // The record starts with the argument count, a zero and the action, followed by the arguments:
    // "n patcher insertobj slider" is stored as 1, 0, insertobj, slider.
    std::vector<t_atom> rec(3);
    atom_setlong(&rec[0], argc - 3);
    atom_setlong(&rec[1], 0);
    atom_setsym(&rec[2], action);
    rec.insert(rec.end(), argv + 3, argv + argc);
    t_atomarray *&slot = glue().keycommands[context][key];
    if (slot) {
        // The instructions go first, while the address still identifies this record. A redefined
        // command therefore starts without instructions until they are sent again.
        glue().instructions.erase(slot);
        object_free(slot);
    }
    // slot is a reference into the map, so this assignment is what stores the record. The index
    // operator above left it null for a new key.
    slot = atomarray_new(static_cast<long>(rec.size()), rec.data());
    if (action == sym("insertobj") && argc > 3)
        glue().inserts[atom_getsym(argv + 3)] = key;
}

t_kiv_err kiv_lookupcommand(t_object *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_atomarray *r = argc >= 2 ? find_command(atom_getsym(argv), atom_sym_or_text(argv + 1)) : nullptr;
    // The caller frees what it is answered (the server does for its
    // peers); the table keeps the record, so the caller gets a reference.
    if (r && object_retain(reinterpret_cast<t_object *>(r)) == 0)
        atom_setobj(rv, r);
    else
        atom_setsym(rv, empty());
    return 0;
}

// Takes context, key and text. Without a matching command the message is dropped silently, so the
// definition has to come first.
void kiv_definecommandinstructions(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 3)
        return;
    t_atomarray *r = find_command(atom_getsym(argv), atom_sym_or_text(argv + 1));
    if (!r)
        return;
    t_symbol *text = nullptr;
    // A single symbol is kept as it is; several atoms, or one number, are turned into one text
    // first, whose buffer is freed once the symbol is made.
    if (argc == 3 && atom_gettype(argv + 2) == A_SYM) {
        text = atom_getsym(argv + 2);
    } else {
        long size = 0;
        char *t = nullptr;
        atom_gettext(argc - 2, argv + 2, &size, &t, 0);
        text = gensym(t ? t : "");
        if (t)
            sysmem_freeptr(t);
    }
    glue().instructions[r] = text;
}

// Answers the empty symbol both for an unknown command and for one without instructions, so the
// caller can't tell the two apart.
t_kiv_err kiv_lookupcommandinstructions(t_object *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_atomarray *r = argc >= 2 ? find_command(atom_getsym(argv), atom_sym_or_text(argv + 1)) : nullptr;
    auto it = r ? glue().instructions.find(r) : glue().instructions.end();
    atom_setsym(rv, it != glue().instructions.end() ? it->second : empty());
    return 0;
}

// ---------------------------------------------------------------- documentation and browser windows

// The documentation system is there when its object is bound.
bool docs_present()
{
    return gensym("##quorvane_docs##")->thing != nullptr;
}

void launchbrowser(const char *url)
{
    t_atom a;
    atom_setsym(&a, gensym(url));
    if (t_object *kiv = kivreceiver())
        object_method_typed(kiv, sym("launchbrowser"), 1, &a, nullptr);
}

// Both forms end in kiv_showbrowserwindow, which reads the selector: the open form asks for a new
// window.
void open_query(const std::string &query, bool newwindow)
{
    t_atom a;
    atom_setsym(&a, gensym(query.c_str()));
    kiv_showbrowserwindow(nullptr, newwindow ? sym("openunibrowser") : sym("showunibrowser"), 1, &a);
}

// Returns 0 when the request was dealt with, including the complaint about a bad argument, and -1
// when the name led nowhere, so that the sender can tell.
long kiv_opendoc(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM) {
        error("kiv showdoc needs URL/filename and optional style arg");
        return 0;
    }
    const char *name = atom_getsym(argv)->name;
    // The search gets a writable copy, because the text of a symbol is shared by everyone who uses
    // it and must not be altered.
    char found[MAX_PATH_CHARS];
    std::snprintf(found, sizeof found, "%s", name);
    short path = 0;
    t_fourcc type = 0;
    const bool isfile = locatefile_extended(found, &path, &type, nullptr, 0) == 0;
    if (isfile && docs_present()) {
        std::string q = name;
        const size_t ref = q.find(".kivref.xml");
        // A reference page is asked for by object name, anything else by file name:
        // "slider.kivref.xml" turns into "#kivobject/slider", while "intro.kivvig.xml" turns into
        // "#documentation/intro.kivvig.xml". A third argument is appended after another "#".
        q = ref != std::string::npos ? "#kivobject/" + q.substr(0, ref) : "#documentation/" + q;
        if (argc >= 3 && atom_gettype(argv + 2) == A_SYM && atom_getsym(argv + 2)->name[0])
            q += std::string("#") + atom_getsym(argv + 2)->name;
        // opendoc always asks for a new window; showdoc, bound to this same method, does so only
        // with the Option key down.
        open_query(q, s == sym("opendoc") || OptionKeyDown());
        return 0;
    }
    // Only names that are not files are tried as addresses, so a file on the search path takes
    // precedence. A file found without the documentation system present also ends at -1.
    if (!isfile) {
        for (const char *scheme : {"http:", "https:", "file:", "ftp:"}) {
            if (std::strstr(name, scheme)) {
                launchbrowser(name);
                return 0;
            }
        }
    }
    return -1;
}

void kiv_docintro(t_object *, t_symbol *)
{
    kiv_showbrowserwindow(nullptr, OptionKeyDown() ? sym("openunibrowser") : sym("showunibrowser"), 0, nullptr);
}

// The message's own name is the page's file name: kivindex opens
// "#documentation/kivindex.kivtut.xml" and shortcuts opens "#documentation/shortcuts.kivvig.xml".
// A new tutorial page needs its name both here and in the registration list.
void kiv_docpage(t_object *, t_symbol *s)
{
    const bool tutorial = s == sym("vztindex") || s == sym("kivindex") || s == sym("ulqindex");
    open_query(std::string("#documentation/") + s->name + (tutorial ? ".kivtut.xml" : ".kivvig.xml"),
               OptionKeyDown());
}

void kiv_webpage(t_object *, t_symbol *s)
{
    // Start at zero so that a version text with fewer than three numbers still gives a complete
    // address. Only doctesting uses them.
    long major = 0, minor = 0, fix = 0;
    std::sscanf(KIV_VERSION_STRING, "%ld.%ld.%ld", &major, &minor, &fix);
    char url[256];
    if (s == sym("doctesting"))
        std::snprintf(url, sizeof url, "https://kiv.example/releasenotes/%ld.%ld.%ld", major, minor, fix);
    else if (s == sym("supportpage"))
        std::snprintf(url, sizeof url, "https://kiv.example/support");
    else
        std::snprintf(url, sizeof url, "https://kiv.example/community");
    launchbrowser(url);
}

// An active window with a reference method of its own gets the whole message, arguments included;
// otherwise the browser opens with an empty query.
void kiv_reference(t_object *, t_symbol *, long argc, t_atom *argv)
{
    t_object *w = activewindow();
    if (w && zgetfn(w, sym("reference"))) {
        object_method_typed(w, sym("reference"), argc, argv, nullptr);
        return;
    }
    kiv_showbrowserwindow(nullptr, sym("showunibrowser"), 0, nullptr);
}

void openhelp_deferred(t_object *, t_symbol *, short argc, t_atom *argv)
{
    if (argc < 1)
        return;
    t_symbol *cls = atom_getsym(argv);
    // The second argument names a help file. If it is missing or empty, help is looked up by class
    // name instead.
    if (argc < 2 || !atom_getsym(argv + 1)->name[0]) {
        classname_openhelp(cls->name);
        return;
    }
    if (openhelp(nullptr, atom_getsym(argv + 1)->name) != 0)
        error("no help file found for %s", cls->name);
}

void kiv_openhelp(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    // Deferred, so the help opens outside the message that asked for it. The count is cut to two,
    // all that openhelp_deferred reads, which also keeps it within a short.
    defer_low(x, M(openhelp_deferred), nullptr, static_cast<short>(std::min<long>(argc, 2)), argv);
}

// ---------------------------------------------------------------- the remaining application commands

void kiv_refreshmenu(t_object *, t_symbol *name)
{
    if (name && name->name[0])
        jmenu_command_invalidate(name, nullptr, nullptr);
}

void kiv_newtext(t_object *)
{
    if (t_object *ed = jed_new("", nullptr))
        object_attr_setsym(ed, sym("title"), jwind_nextuntitled());
}

void kiv_newtable(t_object *, t_symbol *, long, t_atom *)
{
    bug("kiv_newtable: no longer supported");
}

// The open dialogs run outside the event that chose them, so that what
// they load is not taken for that event's doing.
template <class Fn> void without_event(Fn fn)
{
    // The saved context is put back only after fn returns, so this fits calls that do their work
    // before returning and not ones that merely schedule it.
    t_eventcontext *saved = eventcontext_get();
    eventcontext_set(nullptr);
    fn();
    eventcontext_set(saved);
}

void kiv_open(t_object *)
{
    without_event([] { menuload(); });
}

void kiv_openastext(t_object *)
{
    without_event([] { jed_open(); });
}

void kiv_stopscheduler(t_object *)
{
    sched_stop();
}

void kiv_resume(t_object *)
{
    sched_restart();
}

void kiv_optionsdirty(t_object *)
{
    app_runentry("optionsdirty");
}

void kiv_hidesubs(t_object *, t_symbol *, long argc, t_atom *argv)
{
    windowlist_hidesubwindows();
    // The argument is the id of the menu item chosen. A message sent without one passes 0, and
    // interface_menubar_process does nothing for an id that has no item. The three commands below
    // do the same.
    interface_menubar_process(argc ? static_cast<long>(atom_getlong(argv)) : 0);
}

void kiv_closeall(t_object *, t_symbol *, long argc, t_atom *argv)
{
    t_kivclass *c = class_findbyname(sym("nobox"), sym("jwind"));
    // closeall is looked up on the window class and not on a window, as it concerns them all; it
    // is called directly with null because there is no instance to pass.
    if (method closeall = c ? class_method(c, sym("closeall")) : nullptr)
        reinterpret_cast<long (*)(void *)>(reinterpret_cast<void (*)(void)>(closeall))(nullptr);
    interface_menubar_process(argc ? static_cast<long>(atom_getlong(argv)) : 0);
}

void kiv_minimizeall(t_object *, t_symbol *, long argc, t_atom *argv)
{
    cocoa_utils_miniaturizeall();
    interface_menubar_process(argc ? static_cast<long>(atom_getlong(argv)) : 0);
}

long bring_one(t_object *window, void *)
{
    // Hidden windows are passed over, so that bringing all to the front does not involve those the
    // user can't see.
    if (object_attr_getlong(window, sym("visible")))
        object_method(window, sym("bringtofront"));
    return 0;
}

void kiv_bringalltofront(t_object *, t_symbol *, long argc, t_atom *argv)
{
    windowlist_traverse(bring_one, nullptr);
    interface_menubar_process(argc ? static_cast<long>(atom_getlong(argv)) : 0);
}

void kiv_preferences(t_object *x)
{
    // The same test greys out the command in kiv_updatecommand; it is repeated here because the
    // message can also be sent without the menu.
    if (!class_findbyname(sym("nobox"), sym("singleinspector")))
        return; // no inspector in this build
    t_atom a;
    atom_setobj(&a, x);
    object_new_typed(sym("nobox"), sym("singleinspector"), 1, &a);
}

// Passes its selector on, which is how openunibrowser and showunibrowser can share this method and
// still differ.
void kiv_showunibrowser(t_object *, t_symbol *s, long argc, t_atom *argv)
{
    kiv_showbrowserwindow(nullptr, s, argc, argv);
}

// The selector is the preference's name: "glengine x" stores x under glengine, and
// defaultglcontext works the same way through its own registration.
void kiv_setenginepref(t_object *, t_symbol *s, t_symbol *name)
{
    if (name)
        preferences_setsym(s->name, name);
}

// The reply is a message whose name is the value: with the preference at x, the object bound to
// the given symbol receives x without arguments. Nothing is sent if no object is bound there.
void kiv_getglengine(t_object *, t_symbol *to)
{
    t_symbol *value = preferences_getsym("glengine");
    if (to && to->thing && value)
        object_method_typed(to->thing, value, 0, nullptr, nullptr);
}

void kiv_relaunchkiv(t_object *)
{
    cocoa_utils_relaunchkiv();
}

// Its address matters more than its body: reaches_standin recognises it and so disables the
// commands bound to it. Binding a working command here would grey out its menu line.
long kiv_nothing(t_object *, t_symbol *, long, t_atom *)
{
    return 0;
}

// A new project has no folder until its first file is saved somewhere:
// its window opens empty.
long kiv_newproject(t_object *, t_symbol *, long, t_atom *)
{
    // A failed creation leaves nothing to show, and the answer is 0 either way.
    if (t_project *p = project_newuntitled())
        object_method(reinterpret_cast<t_object *>(p), gensym("vis"));
    return 0;
}

long kiv_magnifier(t_object *, t_symbol *, long, t_atom *)
{
    magnifier_toggle();
    return 0;
}

// An item of the preference-editor menu sends its id and number.
void kiv_editor(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc > 0 && argv)
        prefeditors_fromcmd(static_cast<long>(atom_getlong(argv)));
}

void kiv_listeditors(t_object *, t_jmenu *m)
{
    if (t_jcommand *c = m ? enum_command(m, sym("listeditors")) : nullptr)
        prefeditors_enumerate(m, c);
}

void kiv_about(t_object *, t_symbol *, long, t_atom *)
{
    sysabout_show();
}

// A window of its own showing the web page or file in a web box.
void kiv_openweb(t_object *, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *address = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    if (!address || !*address->name) {
        error("kiv showweb needs URL/filename");
        return;
    }
    // An address is read as it is; a file by its absolute name, a plain name
    // found on the search path.
    const std::string given = address->name;
    t_symbol *file = nullptr;
    // Text with "://" in it or beginning with "file:" is an address. Everything else is taken for
    // a file, even a bare host name, and gives an error if it isn't found.
    if (given.find("://") == std::string::npos && given.rfind("file:", 0) != 0) {
        if (given[0] == '/') {
            file = address;
        } else {
            char name[MAX_PATH_CHARS], full[MAX_PATH_CHARS];
            std::snprintf(name, sizeof name, "%s", given.c_str());
            int16_t id = 0;
            t_fourcc type = 0;
            // Both steps have to succeed, the search and the conversion to an absolute path, or
            // file stays null and the error below is reported.
            if (locatefile_extended(name, &id, &type, nullptr, 0) == 0 &&
                path_topathname(id, name, full) == 0)
                file = sym(full);
        }
        if (!file) {
            error("openweb: %s: can't find file", given.c_str());
            return;
        }
    }
    t_dictionary *d = dictionary_sprintf(
        "@defrect 50.0 50.0 600.0 700.0 @title \"Web Page\" @bgcolor 1.0 1.0 1.0 1.0 @noedit 1 @presentation "
        "0 "
        "@workspacedisabled 1 @lefttoolbarpinned 2 @righttoolbarpinned 2 @toptoolbarpinned 2 "
        "@bottomtoolbarpinned 2");
    t_object *p = d ? jpatcher_newwindowpatcher(d, 1, nullptr) : nullptr;
    if (!p)
        return;
    t_object *box =
        newobject_sprintf(p, "@kivclass jweb @patching_rect 0.0 0.0 600.0 700.0 @scrollbars 1 @autosize 1");
    // The address is the attribute's value as given, never part of the box's
    // text, where a space, a quote or an "@" in it would make other attributes.
    if (t_object *web = box ? jbox_get_object(box) : nullptr) {
        // The two cases need different calls: an absolute file name goes through the readfile
        // message, an address through the url attribute.
        if (file)
            object_method(web, sym("readfile"), file);
        else
            object_attr_setsym(web, sym("url"), address);
    }
    // Shown last, once the box is in place and has been told what to load.
    object_method(p, sym("vis"));
}

// The menu's line shows the clue window, and hides it when it shows.
void kiv_showclue(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (jclue_isshown())
        jclue_hide();
    else
        jclue_show();
    interface_menubar_process(argc ? static_cast<long>(atom_getlong(argv)) : 0);
}

} // namespace

// ---------------------------------------------------------------- interface

long interface_init(void)
{
    // Bound before the startup runs, so the setting can already be found by name during it.
    gensym("g_kiv_snaptogrid")->thing = reinterpret_cast<t_object *>(&g_kiv_snaptogrid);
    const long err = kiv::interface_startup();
    // Installed even if the startup reported an error; the error is only handed back to the
    // caller. From here on, items chosen in the menu model go to interface_process.
    KivMenuModel::instance().setProcessor(interface_process);
    return err;
}

long interface_process(long itemid, t_object *window)
{
    // The command runs first, as it may change states and windows that the menu bar update then
    // has to reflect.
    const long r = jmenu_process(itemid, window);
    sysmenu_update();
    return r;
}

t_object *interface_gettopnonfloatingwindow(void)
{
    t_object *kiv = kivreceiver();
    return kiv ? object_attr_getobj(kiv, sym("activenonfloatingwindow")) : nullptr;
}

// Switches off the commands that need an owner or a window. The override comes last because it
// must win over that for the six edit commands.
void interface_setmenus_default(void)
{
    jmenu_command_enableall_fortarget(sym("owner"), 0);
    jmenu_command_enableall_fortarget(sym("window"), 0);
    if (glue().editmenuoverride)
        for (const char *c : {"cut", "copy", "paste", "undo", "redo", "selectall"})
            jmenu_command_enable(sym(c), 1);
}

void interface_setmenus_forwindow(t_object *window, t_jmenu *menu)
{
    if (glue().editmenuoverride) {
        interface_setmenus_default();
        return;
    }
    // A target set by the menus takes precedence over the window passed in, which only serves when
    // there is none.
    t_object *target = jmenu_gettargetwind();
    if (!target)
        target = window;
    if (target) {
        if (object_classname(target) == sym("jwind"))
            jmenu_command_enableall_fortarget(sym("window"), 1);
        else
            interface_setmenus_default();
        // Set after the general step, which may have just enabled or disabled it. A target without
        // a canclose method counts as one that can't be closed.
        jmenu_command_enable(sym("close"),
                             zgetfn(target, sym("canclose")) && object_method(target, sym("canclose")) ? 1 : 0);
        // Pointless for the window already on top, so it is enabled only for another one.
        jmenu_command_enable(sym("selectwindow"), target != interface_gettopwindow() ? 1 : 0);
    } else {
        interface_setmenus_default();
    }
    // Makes the window list fill afresh when one of the two menus that show it is about to appear,
    // through kiv_listwindows.
    if (menu && (menu->name == sym("windowmenu") || menu->name == sym("windowsubmenu")))
        jmenu_command_invalidate(sym("window"), nullptr, nullptr);
    jmenu_command_setstate(sym("showmatrixprobe"), gensym("__vzt_matrix_probe_receive")->thing ? 1 : 0);
}

// Tells the menubar object which item was chosen by its number, not its id. Without an item or
// without such an object the call has no effect.
void interface_menubar_process(long itemid)
{
    t_jmenuitem *item = jmenuitem_fromid(itemid);
    t_object *menubar = gensym("menubar")->thing;
    if (item && menubar)
        object_method(menubar, sym("windowmenuindex"), reinterpret_cast<void *>(item->number));
}

void interface_editmenuoverride_enable(long flag)
{
    glue().editmenuoverride = flag ? 1 : 0;
}

long interface_editmenuoverride_get(void)
{
    return glue().editmenuoverride;
}

// Unlike the lookups by key, this answers null and not the empty symbol when no key inserts the
// class.
t_symbol *interface_lookupinsertobj(t_symbol *classname)
{
    auto it = glue().inserts.find(classname);
    return it == glue().inserts.end() ? nullptr : it->second;
}

void kiv_showbrowserwindow(t_symbol *kind, t_symbol *selector, long argc, t_atom *argv)
{
    if (!class_findbyname(sym("nobox"), sym("unibrowser")))
        return; // no file browser in this build
    // The browser takes three arguments in this order: the query, the kind, and 1 for a new
    // window. Missing ones become the empty symbol, so open_query's "#documentation/intro" with a
    // new window is passed as that text, an empty symbol and 1.
    t_atom av[3];
    atom_setsym(av, argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : empty());
    atom_setsym(av + 1, kind ? kind : empty());
    atom_setlong(av + 2, selector == sym("openunibrowser") || OptionKeyDown() ? 1 : 0);
    object_new_typed(sym("nobox"), sym("unibrowser"), 3, av);
}

void kiv_showpackagebrowser(t_symbol *name)
{
    // Stays empty without a name, which opens the package browser with no package chosen.
    std::string query;
    if (name && name->name[0]) {
        // Encoding can turn one byte into three characters, so the buffer allows for that plus the
        // terminator: a name of 3 bytes gets 3 * 3 + 1 = 10.
        std::vector<char> encoded(std::strlen(name->name) * 3 + 1);
        charset_urlencode(name->name, encoded.data());
        query = std::string("#/store/packages/") + encoded.data();
    }
    t_atom a;
    atom_setsym(&a, gensym(query.c_str()));
    kiv_showbrowserwindow(sym("pman"), sym("showunibrowser"), 1, &a);
}

void kiv_refreshall(void)
{
    // Goes from the last window to the first, so a window that drops out of the list during its
    // refresh does not shift those still to be visited.
    for (long i = jwind_getcount(); --i >= 0;)
        if (t_object *w = jwind_getat(i))
            object_method(w, sym("refresh"));
}

void kiv_cancelwelcome(void) {}

void interface_overdrive_menu(long on)
{
    // Check mark and enabling are separate: a locked overdrive still shows whether it is on, but
    // can't be changed from the menu.
    jmenu_command_setstate(sym("overdrive"), on ? 1 : 0);
    jmenu_command_enable(sym("overdrive"), kiv_overdrive_locked() ? 0 : 1);
}

void interface_glue_initclass(t_kivclass *c)
{
    // The type list after the name must match the handler's parameters and ends with 0. A_CANT
    // marks methods that take C pointers, such as the menu or the flag, and so can't be called
    // with typed atoms.
    class_replacemethod(c, M(kiv_updatemenu), "updatemenu", A_CANT, 0);
    class_replacemethod(c, M(kiv_dbupdated), "dbupdated", 0);
    class_replacemethod(c, M(kiv_updatecommand), "updatecommand", A_CANT, 0);
    class_replacemethod(c, M(kiv_listwindows), "listwindows", A_CANT, 0);
    // Handlers bound under several names either treat them alike, as here, or read the selector to
    // tell them apart, as kiv_opendoc and kiv_docpage do.
    for (const char *name : {"window", "subwindow", "subwindow2"})
        class_replacemethod(c, M(kiv_window), name, A_GIMME, 0);
    class_replacemethod(c, M(kiv_snaptogrid), "snaptogrid", A_GIMME, 0);
    class_replacemethod(c, M(kiv_removeallwiretaps), "removeallwiretaps", 0);
    class_replacemethod(c, M(kiv_listcolors), "listcolors", A_CANT, 0);
    class_replacemethod(c, M(kiv_listclippings_box), "listclippings_box", A_CANT, 0);
    class_replacemethod(c, M(kiv_listclippings_dsp), "listclippings_dsp.vek", A_CANT, 0);
    class_replacemethod(c, M(kiv_listclippings_vzt), "listclippings_vzt.vek", A_CANT, 0);
    class_replacemethod(c, M(kiv_listtemplates), "listtemplates", A_CANT, 0);
    class_replacemethod(c, M(kiv_installvideoengine), "installvideoengine", A_GIMME, 0);
    class_replacemethod(c, M(kiv_installglengine), "installglengine", A_GIMME, 0);
    class_replacemethod(c, M(kiv_definecommand), "definecommand", A_GIMME, 0);
    // This form hands the handler an atom to answer in, which both lookups fill even when nothing
    // is found.
    class_replacemethod(c, M(kiv_lookupcommand), "lookupcommand", A_GIMMEBACK, 0);
    class_replacemethod(c, M(kiv_definecommandinstructions), "definecommandinstructions", A_GIMME, 0);
    class_replacemethod(c, M(kiv_lookupcommandinstructions), "lookupcommandinstructions", A_GIMMEBACK, 0);
    class_replacemethod(c, M(kiv_opendoc), "opendoc", A_GIMME, 0);
    class_replacemethod(c, M(kiv_opendoc), "showdoc", A_GIMME, 0);
    class_replacemethod(c, M(kiv_docintro), "docintro", 0);
    for (const char *name : {"doctarn", "docnew", "keycommands", "shortcuts", "vztindex", "kivindex", "ulqindex"})
        class_replacemethod(c, M(kiv_docpage), name, 0);
    for (const char *name : {"doctesting", "supportpage", "communitypage"})
        class_replacemethod(c, M(kiv_webpage), name, 0);
    class_replacemethod(c, M(kiv_reference), "reference", A_GIMME, 0);
    class_replacemethod(c, M(kiv_openhelp), "openhelp", A_GIMME, 0);
    class_replacemethod(c, M(kiv_refreshmenu), "refreshmenu", A_SYM, 0);
    class_replacemethod(c, M(kiv_newtext), "newtext", 0);
    class_replacemethod(c, M(kiv_newtext), "runtime_newtext", 0);
    class_replacemethod(c, M(kiv_newtable), "newtable", A_GIMME, 0);
    class_replacemethod(c, M(kiv_open), "open", 0);
    class_replacemethod(c, M(kiv_open), "jopen", 0);
    class_replacemethod(c, M(kiv_openastext), "openastext", 0);
    class_replacemethod(c, M(kiv_stopscheduler), "stopscheduler", 0);
    class_replacemethod(c, M(kiv_resume), "resume", 0);
    class_replacemethod(c, M(kiv_optionsdirty), "optionsdirty", 0);
    class_replacemethod(c, M(kiv_hidesubs), "hidesubs", A_GIMME, 0);
    class_replacemethod(c, M(kiv_closeall), "closeall", A_GIMME, 0);
    class_replacemethod(c, M(kiv_minimizeall), "minimizeall", A_GIMME, 0);
    class_replacemethod(c, M(kiv_bringalltofront), "bringalltofront", A_GIMME, 0);
    class_replacemethod(c, M(kiv_preferences), "preferences", 0);
    class_replacemethod(c, M(kiv_showunibrowser), "openunibrowser", A_GIMME, 0);
    class_replacemethod(c, M(kiv_showunibrowser), "showunibrowser", A_GIMME, 0);
    class_replacemethod(c, M(kiv_setenginepref), "glengine", A_SYM, 0);
    class_replacemethod(c, M(kiv_setenginepref), "defaultglcontext", A_SYM, 0);
    class_replacemethod(c, M(kiv_getglengine), "getglengine", A_SYM, 0);
    class_replacemethod(c, M(kiv_relaunchkiv), "relaunchkiv", 0);
    class_replacemethod(c, M(kiv_openweb), "openweb", A_GIMME, 0);
    class_replacemethod(c, M(kiv_showclue), "showclue", A_GIMME, 0);
    class_replacemethod(c, M(kiv_about), "about", A_GIMME, 0);
    class_replacemethod(c, M(kiv_magnifier), "magnifier", A_GIMME, 0);
    class_replacemethod(c, M(kiv_newproject), "newproject", A_GIMME, 0);
    // The preference editors: the menu lists them, its items open them.
    class_replacemethod(c, M(kiv_editor), "editor", A_GIMME, 0);
    class_replacemethod(c, M(kiv_listeditors), "listeditors", A_CANT, 0);
    // These names are accepted but do nothing, and kiv_updatecommand greys out their menu lines.
    // Since this loop replaces whatever was bound before, a name that gets a real method above has
    // to be taken out of this list.
    for (const char *name :
         {"newpatcher", "newjpatcher", "newproj", "newtimeline", "template", "templatebyname", "newfromclipboard",
          "install", "cascade", "tilehorizontally", "tilevertically", "restoreall", "showwelcomescreen",
          "listfonts", "filepreferences", "defaults", "debugpanel", "editcolors", "checkforupdates"})
        class_replacemethod(c, M(kiv_nothing), name, A_GIMME, 0);
}
