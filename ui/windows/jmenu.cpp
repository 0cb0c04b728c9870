// Commands, menus, menu bars, toolbars, controls and command groups of the
// interface definition, and running a chosen menu line. The definition's
// reader (interface_reader.cpp) fills these tables; the menu-bar model and
// the pop-up menus show them.
#include "ui/windows/jmenu_internal.h"

#include "kiv.h"
#include "kiv_jmenu.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// The copy comes from new[], so whoever owns it must release it with delete[]. Null stays null
// instead of becoming an empty string, and the terminator is copied too: "Open" takes 5 bytes.
char *dupstr(const char *s)
{
    if (!s)
        return nullptr;
    size_t n = std::strlen(s);
    char *d = new char[n + 1];
    std::memcpy(d, s, n + 1);
    return d;
}

// The old string is released before the new one is copied, so s must not point into the string
// that field already holds. The field must hold null or a string from dupstr.
void setstr(char *&field, const char *s)
{
    delete[] field;
    field = dupstr(s);
}

// The maps are keyed by symbol pointer, which works because gensym gives one pointer per name.
// Commands sit both in a map for lookup and in command_order, which keeps the order of definition
// for searches and for freeing.
struct Tables {
    std::map<t_symbol *, t_jcommand *> commands;
    std::vector<t_jcommand *> command_order;
    std::map<t_symbol *, t_jmenu *> menus;
    std::map<t_symbol *, t_jcontrol *> controls;
    std::map<t_symbol *, t_jtoolbar *> toolbars;
    std::map<t_symbol *, t_jtoolbargroup *> toolbargroups;
    std::map<t_symbol *, std::set<t_symbol *>> commandgroups;
    // An index from id to line across all menus. The order and lifetime of the lines belong to
    // each menu's own list, so a line must enter and leave both together.
    std::unordered_map<long, t_jmenuitem *> items;
    // Each command's label as defined, before a window's enabler renamed
    // it for its selection ("Open trigger Reference").
    std::map<t_symbol *, std::string> defined_labels;
    t_jmenubar *mainbar = nullptr;
    // Ids start at 1 and jmenu_init does not reset the counter, so an id kept from before the
    // definition was read again finds no line instead of a wrong one.
    long nextid = 1;
    long hold = 0;
};

// Never destroyed: the commands, menus and toolbars are read once and live
// as long as the process, and windows closing at exit still look them up.
Tables &tables()
{
    static Tables &t = *new Tables;
    return t;
}

t_symbol *empty()
{
    return gensym("");
}

// Takes the line out of the id index but not out of its menu's list. The caller must erase that
// pointer or drop the whole list, or the menu keeps a dangling entry.
void free_item(t_jmenuitem *item)
{
    tables().items.erase(item->id);
    delete[] item->text;
    delete item;
}

// Zero-initialised, so a separator has null command, submenu and text, and code that walks the
// lines can test those pointers. The line is added at the end of the menu and is enabled until
// jmenu_update works out its real state.
t_jmenuitem *new_item(t_jmenu *m, long kind)
{
    auto *item = new t_jmenuitem{};
    item->kind = kind;
    item->id = tables().nextid++;
    item->menu = m;
    item->enabled = 1;
    tables().items[item->id] = item;
    kiv::menu_lines(m).push_back(item);
    return item;
}

// Frees only the command and its strings. The map, command_order and any menu lines that point at
// it are the caller's to clear, as jmenu_init does.
void free_command(t_jcommand *c)
{
    delete[] c->label;
    delete[] c->caption;
    delete[] c->downcaption;
    delete c;
}

void free_toolbar(t_jtoolbar *t)
{
    delete[] t->items;
    delete t;
}

void free_control(t_jcontrol *c)
{
    delete[] c->label;
    delete c;
}

// The object currently bound to the name, or null when the symbol is null or nothing is bound to
// it.
t_object *bound(t_symbol *s)
{
    return s && s->thing ? s->thing : nullptr;
}

} // namespace

// The bar refers to its menus without owning them: freeing a bar leaves them in the table, and the
// same menu can stand in several bars.
struct _jmenubar {
    t_symbol *name;
    std::vector<t_jmenu *> menus;
};

namespace kiv
{

// The list hides behind an untyped pointer that jmenu_new fills. The menu must not be null, and
// the reference holds until the menu is freed.
std::vector<t_jmenuitem *> &menu_lines(t_jmenu *m)
{
    return *static_cast<std::vector<t_jmenuitem *> *>(m->lines);
}

char *menu_strdup(const char *s)
{
    return dupstr(s);
}

void menu_setstring(char *&field, const char *s)
{
    setstr(field, s);
}

// Replacing a toolbar frees the old one, so a pointer from an earlier jtoolbar_lookup is dead
// afterwards.
void toolbar_store(t_symbol *name, long flags, const std::vector<t_symbol *> &names)
{
    Tables &t = tables();
    if (auto it = t.toolbars.find(name); it != t.toolbars.end()) {
        free_toolbar(it->second);
        t.toolbars.erase(it);
    }
    auto *tb = new t_jtoolbar{};
    tb->name = name;
    tb->flags = flags;
    tb->count = static_cast<long>(names.size());
    // An empty toolbar still gets one zeroed slot, while count stays 0 and keeps loops away from
    // it.
    tb->items = new t_jtoolbaritem[names.size() ? names.size() : 1]{};
    for (size_t i = 0; i < names.size(); i++) {
        tb->items[i].name = names[i];
        // Names are resolved to pointers here, once. Commands, menus and controls must therefore
        // be defined before the toolbar that names them; a name defined later leaves null in this
        // item.
        tb->items[i].command = jcommand_lookup(names[i]);
        tb->items[i].menu = jmenu_lookup(names[i]);
        tb->items[i].control = jcontrol_lookup(names[i]);
    }
    t.toolbars[name] = tb;
}

// Unlike a toolbar, an existing group is reset in place, so pointers to it stay valid but see its
// fields emptied.
t_jtoolbargroup *toolbargroup_make(t_symbol *name)
{
    Tables &t = tables();
    auto *&g = t.toolbargroups[name];
    if (!g)
        g = new t_jtoolbargroup{};
    *g = t_jtoolbargroup{};
    g->name = name;
    return g;
}

t_jcontrol *control_make(t_symbol *name)
{
    Tables &t = tables();
    // A reference to the map's slot: a name seen for the first time gets a null entry here, which
    // the next lines fill with a new control.
    auto *&c = t.controls[name];
    if (!c)
        c = new t_jcontrol{};
    // Must come before the reset below, which overwrites the label pointer and would leak the
    // string.
    delete[] c->label;
    *c = t_jcontrol{};
    c->name = name;
    c->length = 100;
    c->minlength = 100;
    return c;
}

// The whole group is replaced, not extended, and a command listed twice counts once.
void commandgroup_store(t_symbol *name, const std::vector<t_symbol *> &commands)
{
    tables().commandgroups[name] = std::set<t_symbol *>(commands.begin(), commands.end());
}

// Takes ownership of the bar and frees the one it replaces.
void mainbar_set(t_jmenubar *b)
{
    Tables &t = tables();
    // Setting the current bar again must do nothing, or the bar still in use would be freed below.
    if (t.mainbar == b)
        return;
    t_jmenubar *old = t.mainbar;
    // Stored before the old bar is freed: jmenubar_free clears mainbar only when it still points
    // at the bar being freed, so the new one survives.
    t.mainbar = b;
    if (old)
        jmenubar_free(old);
}

// Turns the target's name into an object each time, because the answer depends on the window
// passed in and on what is bound at that moment. Null means that nobody can receive the command
// now.
t_object *command_target(t_jcommand *c, t_object *window)
{
    t_symbol *target = c->target;
    if (!target || target == empty() || target == gensym("kiv"))
        return bound(gensym("kiv"));
    if (target == gensym("window"))
        return window;
    if (target == gensym("owner") || target == gensym("view")) {
        if (!window)
            return nullptr;
        // The window's commandtarget attribute wins; only when it gives nothing is the window
        // asked for its associated object through getassoc. A window with neither yields null.
        if (t_object *commandtarget = object_attr_getobj(window, gensym("commandtarget")))
            return commandtarget;
        if (zgetfn(window, gensym("getassoc")))
            return static_cast<t_object *>(object_method(window, gensym("getassoc")));
        return nullptr;
    }
    // Any other name is taken as that of a bound object, and jmenu_process then passes it the
    // line's id.
    return bound(target);
}

} // namespace kiv

// ---------------------------------------------------------------- the definition

void jmenu_init(void)
{
    Tables &t = tables();
    // The bar goes first because it holds pointers to the menus freed below.
    kiv::mainbar_set(nullptr);
    sysmenu_setbar(nullptr);
    for (auto &[name, m] : t.menus) {
        // The list itself is deleted right after the loop, so its entries need not be erased one
        // by one.
        for (t_jmenuitem *item : kiv::menu_lines(m))
            free_item(item);
        delete static_cast<std::vector<t_jmenuitem *> *>(m->lines);
        delete[] m->label;
        delete[] m->caption;
        delete[] m->downcaption;
        delete m;
    }
    t.menus.clear();
    // Each command was added to command_order once, when it was created, so this loop frees each
    // one exactly once.
    for (t_jcommand *c : t.command_order)
        free_command(c);
    t.commands.clear();
    t.command_order.clear();
    for (auto &[name, tb] : t.toolbars)
        free_toolbar(tb);
    t.toolbars.clear();
    for (auto &[name, g] : t.toolbargroups)
        delete g;
    t.toolbargroups.clear();
    for (auto &[name, c] : t.controls)
        free_control(c);
    t.controls.clear();
    t.commandgroups.clear();
    t.items.clear();
    t.defined_labels.clear();
    kiv::enumerate_forget(nullptr);
    kiv::interface_forget();
}

// ---------------------------------------------------------------- commands

t_jcommand *jcommand_new(t_symbol *name, const char *label, t_symbol *target, t_symbol *message,
                         const char *shortcut, long flags)
{
    // A command needs a name that is not empty, since the name is its key and the fallback for its
    // label and message.
    if (!name || !name->name[0])
        return nullptr;
    Tables &t = tables();
    // Defining a name again updates the same object, so menu lines and toolbar items that point at
    // it stay valid. Its enabled, checked and id values carry over; label, target, message, flags
    // and shortcut are set anew.
    t_jcommand *&c = t.commands[name];
    if (!c) {
        c = new t_jcommand{};
        c->name = name;
        c->enabled = 1;
        c->icon = c->downicon = c->color = c->enummsg = c->enabler = empty();
        c->shortcut = empty();
        t.command_order.push_back(c);
    }
    setstr(c->label, label ? label : name->name);
    t.defined_labels[name] = c->label;
    c->target = target ? target : gensym("kiv");
    // A command without a message sends its own name: one named "save" with an empty message sends
    // "save" to its target.
    c->message = message && message->name[0] ? message : name;
    c->flags = flags;
    // Cleared first so that a new definition without a shortcut drops the old key.
    c->key = c->modifiers = 0;
    c->shortcut = empty();
    if (shortcut && *shortcut)
        jcommand_setshortcut(c, shortcut);
    return c;
}

t_jcommand *jcommand_lookup(t_symbol *name)
{
    auto it = name ? tables().commands.find(name) : tables().commands.end();
    return it == tables().commands.end() ? nullptr : it->second;
}

// 0 means that no id was given. Ids are not checked for uniqueness; with duplicates, the command
// defined first is found.
t_jcommand *jcommand_fromid(long id)
{
    if (!id)
        return nullptr;
    for (t_jcommand *c : tables().command_order)
        if (c->id == id)
            return c;
    return nullptr;
}

void jcommand_enable(t_jcommand *c, long enable)
{
    if (c)
        c->enabled = enable ? 1 : 0;
}

namespace
{
// Whether the target has a method (or an attribute) for the command's
// message, or takes any message.
bool takes(t_object *target, t_jcommand *c)
{
    if (!target)
        return false;
    // The same fallback that jmenu_processshortcut uses when it sends.
    t_symbol *message = (c->message && c->message != empty()) ? c->message : c->name;
    return zgetfn(target, message) || zgetfn(target, gensym("anything")) || object_attr_get(target, message);
}
} // namespace

// The target has the first word through updatecommand, then comes the test whether it can take the
// message, and last the stored flag. With a null target the stored flag alone decides.
long jcommand_getenable(t_jcommand *c, t_object *target)
{
    if (!c)
        return 0;
    if (target && zgetfn(target, gensym("updatecommand"))) {
        // -1 stands for "no answer": a target that leaves it untouched falls through to the tests
        // below. An answer of 0 or 1 is also stored in the command and so outlives this call.
        long flag = -1;
        object_method(target, gensym("updatecommand"), c->name, &flag);
        if (flag != -1) {
            c->enabled = flag ? 1 : 0;
            return c->enabled;
        }
    }
    // A target that cannot take the command's message would only say it
    // does not understand: the line cannot run there.
    if (target && !takes(target, c))
        return 0;
    return c->enabled;
}

// Null or empty text removes the shortcut and succeeds. Unreadable text returns -1 but removes it
// as well, so an old key does not stay active after a failed change.
t_kiv_err jcommand_setshortcut(t_jcommand *c, const char *shortcut)
{
    if (!c)
        return -1;
    long key = 0, modifiers = 0;
    if (!shortcut || !*shortcut) {
        c->key = c->modifiers = 0;
        c->shortcut = empty();
        return 0;
    }
    if (!kiv::shortcut_parse(shortcut, &key, &modifiers)) {
        c->key = c->modifiers = 0;
        c->shortcut = empty();
        return -1;
    }
    c->key = key;
    c->modifiers = modifiers;
    c->shortcut = gensym(shortcut);
    return 0;
}

void jcommand_watchpath(t_jcommand *c, short path)
{
    if (c && path)
        kiv::folder_watch(c, path);
}

long jcommand_iswatchingpath(t_jcommand *c, short path)
{
    return c && kiv::folder_iswatched(c, path) ? 1 : 0;
}

long jcommandgroup_contains(t_symbol *group, t_symbol *command)
{
    auto it = group ? tables().commandgroups.find(group) : tables().commandgroups.end();
    return it != tables().commandgroups.end() && it->second.count(command) ? 1 : 0;
}

namespace
{

// Walks every line of all menus, as a command can stand in several. The callback must not add or
// free lines, because that changes the map being walked.
template <class F> void each_line_of(t_jcommand *c, F &&fn)
{
    for (auto &[id, item] : tables().items)
        if (item->command == c)
            fn(item);
}

} // namespace

// Returns -1 for an unknown command and also while jmenu_holdupdates is on; the state is then
// dropped, not kept for later.
long jmenu_command_setstate(t_symbol *command, long state)
{
    t_jcommand *c = jcommand_lookup(command);
    if (!c || tables().hold)
        return -1;
    char checked = state ? 1 : 0;
    bool changed = c->checked != checked;
    c->checked = checked;
    // Runs even if the command's own flag did not change, because jmenu_checkitem and
    // jmenuitem_setcheck can have set a line differently. Entries of an enumeration keep their own
    // check marks.
    each_line_of(c, [&](t_jmenuitem *item) {
        if (item->kind == JMENUITEM_COMMAND)
            item->checked = checked;
    });
    if (changed)
        kiv::menubar_changed();
    return 0;
}

// Changes the current label but not the one in defined_labels. For a command aimed at the owner or
// view, jmenu_update therefore puts the defined label back before it asks for the enabled state.
long jmenu_command_settext(t_symbol *command, const char *text)
{
    t_jcommand *c = jcommand_lookup(command);
    if (!c)
        return -1;
    setstr(c->label, text ? text : "");
    kiv::menubar_changed();
    return 0;
}

long jmenu_command_enable(t_symbol *command, long enable)
{
    t_jcommand *c = jcommand_lookup(command);
    if (!c)
        return -1;
    jcommand_enable(c, enable);
    return 0;
}

void jmenu_command_enableall_fortarget(t_symbol *target, long enable)
{
    for (t_jcommand *c : tables().command_order)
        if (c->target == target)
            c->enabled = enable ? 1 : 0;
}

// Only sets a mark; the entries are rebuilt at the next jmenu_update of a menu that holds the
// command. The menu and object arguments are ignored.
void jmenu_command_invalidate(t_symbol *command, t_jmenu *, t_object *)
{
    if (t_jcommand *c = jcommand_lookup(command))
        c->invalid = 1;
}

void jmenu_command_setid(t_symbol *command, long id)
{
    if (t_jcommand *c = jcommand_lookup(command))
        c->id = id;
}

// ---------------------------------------------------------------- menus

t_jmenu *jmenu_new(t_symbol *name, const char *label)
{
    if (!name || !name->name[0])
        return nullptr;
    // An existing menu keeps its pointer and its lines and only gets a new label; a caller who
    // wants it empty must clear it.
    t_jmenu *&m = tables().menus[name];
    if (!m) {
        m = new t_jmenu{};
        m->name = name;
        m->lines = new std::vector<t_jmenuitem *>;
        m->icon = m->downicon = m->defaultcommand = empty();
    }
    setstr(m->label, label ? label : name->name);
    return m;
}

t_jmenu *jmenu_lookup(t_symbol *name)
{
    auto it = name ? tables().menus.find(name) : tables().menus.end();
    return it == tables().menus.end() ? nullptr : it->second;
}

// References go before the object: lines in other menus, the main bar, and what the enumerations
// keep. Only then are the menu's own lines and strings freed.
void jmenu_free(t_jmenu *m)
{
    if (!m)
        return;
    Tables &t = tables();
    // Lines of other menus that open this one go with it.
    for (auto &[name, other] : t.menus) {
        auto &lines = kiv::menu_lines(other);
        for (auto it = lines.begin(); it != lines.end();) {
            if ((*it)->submenu == m) {
                free_item(*it);
                it = lines.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (t.mainbar) {
        auto &bm = t.mainbar->menus;
        bm.erase(std::remove(bm.begin(), bm.end(), m), bm.end());
    }
    for (t_jmenuitem *item : kiv::menu_lines(m))
        free_item(item);
    delete static_cast<std::vector<t_jmenuitem *> *>(m->lines);
    kiv::enumerate_forget(m);
    // The key is read from the menu itself, so this must precede the delete.
    t.menus.erase(m->name);
    delete[] m->label;
    delete[] m->caption;
    delete[] m->downcaption;
    delete m;
    kiv::menubar_changed();
}

t_jmenuitem *jmenu_add(t_jmenu *m, t_jcommand *c)
{
    if (!m || !c)
        return nullptr;
    t_jmenuitem *item = new_item(m, JMENUITEM_COMMAND);
    item->command = c;
    // The line starts with the check mark the command has now; later changes reach it through
    // jmenu_command_setstate or jmenu_update.
    item->checked = c->checked;
    return item;
}

// The submenu is only referred to, so several menus can open the same one. A menu cannot be added
// to itself.
t_jmenuitem *jmenu_addsubmenu(t_jmenu *m, t_jmenu *sub)
{
    if (!m || !sub || sub == m)
        return nullptr;
    t_jmenuitem *item = new_item(m, JMENUITEM_SUBMENU);
    item->submenu = sub;
    return item;
}

t_jmenuitem *jmenu_addseparator(t_jmenu *m)
{
    return m ? new_item(m, JMENUITEM_SEPARATOR) : nullptr;
}

t_kiv_err jmenu_addenum2(t_jmenu *m, t_jcommand *c, const char *text, t_jmenuitem **out)
{
    if (out)
        *out = nullptr;
    if (!m || !c)
        return -1;
    // Entries are numbered from 1 for each command within this menu: with two entries of c already
    // there, the new one gets 3. Entries of other commands do not count.
    long number = 1;
    for (t_jmenuitem *line : kiv::menu_lines(m))
        if (line->kind == JMENUITEM_ENUM && line->command == c)
            number++;
    t_jmenuitem *item = new_item(m, JMENUITEM_ENUM);
    item->command = c;
    item->number = number;
    item->text = dupstr(text ? text : "");
    if (out)
        *out = item;
    return 0;
}

t_jmenuitem *jmenu_addenum(t_jmenu *m, t_jcommand *c, const char *text)
{
    t_jmenuitem *item = nullptr;
    jmenu_addenum2(m, c, text, &item);
    return item;
}

namespace
{

// The test sees each line while it is still alive; a chosen one is freed and then erased, and the
// iterator that erase returns keeps the walk valid.
void remove_lines(t_jmenu *m, const std::function<bool(t_jmenuitem *)> &which)
{
    auto &lines = kiv::menu_lines(m);
    for (auto it = lines.begin(); it != lines.end();) {
        if (which(*it)) {
            free_item(*it);
            it = lines.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

// Clears the entries in all menus, while the command's own line stays in place.
void jmenu_clearenums(t_jcommand *c)
{
    if (!c)
        return;
    for (auto &[name, m] : tables().menus)
        remove_lines(m, [c](t_jmenuitem *i) { return i->kind == JMENUITEM_ENUM && i->command == c; });
    // Submenus that a folder enumeration made for the command go too.
    for (auto &[name, m] : tables().menus)
        remove_lines(m, [c](t_jmenuitem *i) {
            return i->kind == JMENUITEM_SUBMENU && kiv::enumsubmenu_owner(i->submenu) == c;
        });
}

namespace kiv
{
void menu_clear(t_jmenu *m)
{
    if (m)
        remove_lines(m, [](t_jmenuitem *) { return true; });
}

void menu_remove_if(t_jmenu *m, const std::function<bool(t_jmenuitem *)> &which)
{
    if (m)
        remove_lines(m, which);
}
} // namespace kiv

// A null command empties the menu. Otherwise every line of that command goes, its own line as well
// as its enumerated entries.
void jmenu_clearcommands(t_jmenu *m, t_jcommand *c)
{
    if (m)
        remove_lines(m, [c](t_jmenuitem *i) { return !c || i->command == c; });
}

long jmenu_getcount(t_jmenu *m)
{
    return m ? static_cast<long>(kiv::menu_lines(m).size()) : 0;
}

t_jmenuitem *jmenu_getitem(t_jmenu *m, long index)
{
    if (!m || index < 0 || index >= jmenu_getcount(m))
        return nullptr;
    return kiv::menu_lines(m)[static_cast<size_t>(index)];
}

// Marks this one line and not its command, so on a command line the next jmenu_update overwrites
// it.
void jmenu_checkitem(t_jmenu *m, long index, long check)
{
    if (t_jmenuitem *item = jmenu_getitem(m, index))
        item->checked = check ? 1 : 0;
}

void jmenu_enableitem(t_jmenu *m, long index, long enable)
{
    if (t_jmenuitem *item = jmenu_getitem(m, index))
        item->enabled = enable ? 1 : 0;
}

void jmenu_invalidate(t_jmenu *m, t_object *)
{
    if (!m)
        return;
    // The menu's mark makes jmenu_update rebuild every enumeration in it; the marks on the
    // commands also reach other menus that hold them.
    m->invalid = 1;
    for (t_jmenuitem *item : kiv::menu_lines(m))
        if (item->command && item->command->enummsg != empty())
            item->command->invalid = 1;
}

// Brings a menu up to date in two passes: first the enumerated entries are rebuilt, then each
// command line gets its label, enabled state and check mark. Submenus are handled by recursion
// with the same view.
void jmenu_update(t_jmenu *m, t_object *view)
{
    if (!m)
        return;
    // Collected beforehand because the enum methods change the list that is walked here. A set, so
    // a command with two lines in the menu is enumerated once.
    std::set<t_jcommand *> rebuild;
    for (t_jmenuitem *item : kiv::menu_lines(m))
        if (item->kind == JMENUITEM_COMMAND && item->command && item->command->enummsg != empty() &&
            (item->command->invalid || m->invalid))
            rebuild.insert(item->command);
    for (t_jcommand *c : rebuild) {
        c->invalid = 0;
        t_object *target = kiv::command_target(c, jmenu_gettargetwind());
        if (!target || !zgetfn(target, c->enummsg))
            continue;
        // The entries go right after the command's own line: the enum
        // method appends them, and they are moved into place.
        auto &lines = kiv::menu_lines(m);
        // The old entries must go first, or the new ones would appear beside them and their
        // numbers would not start at 1.
        remove_lines(m, [c](t_jmenuitem *i) { return i->kind == JMENUITEM_ENUM && i->command == c; });
        size_t before = lines.size();
        object_method(target, c->enummsg, m);
        auto at = std::find_if(lines.begin(), lines.end(), [c](t_jmenuitem *i) {
            return i->kind == JMENUITEM_COMMAND && i->command == c;
        });
        // Example: lines [C, Q] give before = 2; the method appends X and Y, making [C, Q, X, Y].
        // With C at index 0, the rotation starts at index 1 and brings index 2 there: [C, X, Y,
        // Q].
        if (at != lines.end() && lines.size() > before)
            std::rotate(at + 1, lines.begin() + static_cast<long>(before), lines.end());
    }
    // Cleared only now, because the test for rebuilding reads it.
    m->invalid = 0;
    t_object *window = jmenu_gettargetwind();
    for (t_jmenuitem *item : kiv::menu_lines(m)) {
        if (item->kind == JMENUITEM_COMMAND && item->command) {
            t_jcommand *c = item->command;
            t_object *target = view ? view : kiv::command_target(c, window);
            // A window's own line starts from its definition in each window:
            // the label another window's enabler gave it for its selection
            // ("Open trigger Reference") is that window's, and the enabler
            // of the window in front names the line anew if it wants to.
            const bool own = c->target == gensym("owner") || c->target == gensym("view");
            // Must run before jcommand_getenable, whose updatecommand call gives the target the
            // chance to rename the line.
            if (own) {
                auto defined = tables().defined_labels.find(c->name);
                if (defined != tables().defined_labels.end() && defined->second != (c->label ? c->label : ""))
                    setstr(c->label, defined->second.c_str());
            }
            item->enabled = static_cast<char>(jcommand_getenable(c, target));
            // Nor does a line that cannot run in this window show the check
            // mark another window left on it.
            item->checked = own && !item->enabled ? 0 : c->checked;
        } else if (item->kind == JMENUITEM_SUBMENU && item->submenu && item->submenu != m) {
            jmenu_update(item->submenu, view);
        }
    }
}

namespace
{
// A line named after an attribute of its target (Snap to Grid) turns the
// attribute on or off, as its check mark shows; any other message goes as
// it stands.
t_kiv_err send_command(t_object *target, t_symbol *message, long ac, t_atom *av)
{
    t_atom rv;
    // Applies only without arguments and when the target has no method of that name. A value of 0
    // becomes 1 and any other value becomes 0, so 5 turns into 0.
    if (!ac && !zgetfn(target, message) && object_attr_get(target, message))
        return object_attr_setlong(target, message, object_attr_getlong(target, message) ? 0 : 1);
    return object_method_typed(target, message, ac, av, &rv);
}
} // namespace

// Runs a line by its id. Returns 0 on success and -1 for an unknown id, a line without a command
// such as a separator, a missing target or an error from the receiver.
long jmenu_process(long itemid, t_object *window)
{
    t_jmenuitem *item = jmenuitem_fromid(itemid);
    if (!item || !item->command)
        return -1;
    t_jcommand *c = item->command;
    t_object *target = kiv::command_target(c, window);
    if (!target)
        return -1;
    t_symbol *t = c->target;
    bool plain = !t || t == empty() || t == gensym("kiv") || t == gensym("window") || t == gensym("owner") ||
                 t == gensym("view");
    t_atom av[2];
    long ac = 0;
    if (item->kind == JMENUITEM_ENUM) {
        // The receiver learns which entry was chosen: a command's third entry with id 57 sends its
        // message with 57 and 3.
        atom_setlong(av, item->id);
        atom_setlong(av + 1, item->number);
        ac = 2;
    } else if (!plain) {
        // A target bound by name (a menubar object, say) tells its lines
        // apart by their ids.
        atom_setlong(av, item->id);
        ac = 1;
    }
    return send_command(target, c->message, ac, ac ? av : nullptr) == 0 ? 0 : -1;
}

// Returns 1 when the key is used up and 0 when the caller may treat it as ordinary input.
long jmenu_processshortcut(long key, long modifiers, t_object *window)
{
    if (!key)
        return 0;
    // Only these four modifiers count; any other bits are masked out on both sides so that they
    // cannot spoil a match.
    const long mods = modifiers & (eCommandKey | eShiftKey | eControlKey | eAltKey);
    for (t_jcommand *c : tables().command_order) {
        if (!c || c->key != key || (c->modifiers & (eCommandKey | eShiftKey | eControlKey | eAltKey)) != mods)
            continue;
        t_object *target = kiv::command_target(c, window);
        // Without a target the search goes on, so two commands can share a key and the first in
        // definition order that has a receiver gets it.
        if (!target)
            continue;
        // A disabled command keeps its key: nothing else runs on it.
        if (!jcommand_getenable(c, target))
            return 1;
        send_command(target, (c->message && c->message != empty()) ? c->message : c->name, 0, nullptr);
        return 1;
    }
    return 0;
}

long jmenu_processitem(t_jmenu *m, long index, t_object *window)
{
    t_jmenuitem *item = jmenu_getitem(m, index);
    return item ? jmenu_process(item->id, window) : -1;
}

// Freed lines leave the index, so a stale id gives null rather than a dangling pointer.
t_jmenuitem *jmenuitem_fromid(long id)
{
    auto it = tables().items.find(id);
    return it == tables().items.end() ? nullptr : it->second;
}

void jmenuitem_enable(t_jmenuitem *item, long enable)
{
    if (item)
        item->enabled = enable ? 1 : 0;
}

long jmenuitem_getcheck(t_jmenuitem *item)
{
    return item ? item->checked : 0;
}

void jmenuitem_setcheck(t_jmenuitem *item, long check)
{
    if (item)
        item->checked = check ? 1 : 0;
}

// Copies the key from the command to the line and, for a submenu, to all lines below it. It is a
// copy: after the command's shortcut changes, this must be called again.
void jmenuitem_setshortcut(t_jmenuitem *item)
{
    if (!item)
        return;
    if (item->command) {
        item->key = item->command->key;
        item->modifiers = item->command->modifiers;
    }
    if (item->kind == JMENUITEM_SUBMENU && item->submenu && item->submenu != item->menu)
        for (t_jmenuitem *line : kiv::menu_lines(item->submenu))
            jmenuitem_setshortcut(line);
}

// The active window as the object bound to "kiv" reports it, or null when no such object exists.
t_object *jmenu_gettargetwind(void)
{
    t_object *kiv = bound(gensym("kiv"));
    return kiv ? object_attr_getobj(kiv, gensym("activewindow")) : nullptr;
}

// A switch and not a counter: one call with 0 ends the hold however many calls set it.
void jmenu_holdupdates(long hold)
{
    tables().hold = hold ? 1 : 0;
}

// ---------------------------------------------------------------- menu bars

t_jmenubar *jmenubar_new(t_symbol *name)
{
    // The new bar is entered in no table. The caller owns it until it goes to mainbar_set or
    // jmenubar_free.
    return new t_jmenubar{name ? name : empty(), {}};
}

void jmenubar_free(t_jmenubar *b)
{
    if (!b)
        return;
    // Both the table and the menu-bar model must let go of the bar before it is deleted.
    if (tables().mainbar == b)
        tables().mainbar = nullptr;
    kiv::menubar_forget(b);
    delete b;
}

t_jmenubar *jmenubar_fromdictionary(t_dictionary *d, t_symbol *name, t_symbol *key)
{
    if (!d || !key)
        return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (!dictionary_entryisatomarray(d, key) && !dictionary_hasentry(d, key))
        return nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0)
        return nullptr;
    t_jmenubar *b = jmenubar_new(name);
    // Atoms that are not symbols and names of unknown menus are skipped, so the menus must be
    // defined first. The bar can end up with fewer menus than the entry lists, even none, and is
    // still returned.
    for (long i = 0; i < ac; i++)
        if (atom_gettype(av + i) == A_SYM)
            if (t_jmenu *m = jmenu_lookup(atom_getsym(av + i)))
                jmenubar_addmenu(b, m);
    return b;
}

void jmenubar_addmenu(t_jmenubar *b, t_jmenu *m)
{
    if (b && m) {
        b->menus.push_back(m);
        kiv::menubar_changed();
    }
}

long jmenubar_getcount(t_jmenubar *b)
{
    return b ? static_cast<long>(b->menus.size()) : 0;
}

t_jmenu *jmenubar_getmenu(t_jmenubar *b, long index)
{
    if (!b || index < 0 || index >= jmenubar_getcount(b))
        return nullptr;
    return b->menus[static_cast<size_t>(index)];
}

t_jmenubar *jmenubar_main(void)
{
    return tables().mainbar;
}

// ---------------------------------------------------------------- toolbars, controls

t_jtoolbar *jtoolbar_lookup(t_symbol *name)
{
    auto it = name ? tables().toolbars.find(name) : tables().toolbars.end();
    return it == tables().toolbars.end() ? nullptr : it->second;
}

// The callback gets pointers into the toolbar's own array, so it must not store a toolbar of the
// same name, which would free that array during the loop.
void jtoolbar_funall(t_jtoolbar *t, void (*fn)(t_jtoolbaritem *item, void *arg), void *arg)
{
    if (!t || !fn)
        return;
    for (long i = 0; i < t->count; i++)
        fn(&t->items[i], arg);
}

t_jtoolbargroup *jtoolbargroup_lookup(t_symbol *name)
{
    auto it = name ? tables().toolbargroups.find(name) : tables().toolbargroups.end();
    return it == tables().toolbargroups.end() ? nullptr : it->second;
}

t_jcontrol *jcontrol_lookup(t_symbol *name)
{
    auto it = name ? tables().controls.find(name) : tables().controls.end();
    return it == tables().controls.end() ? nullptr : it->second;
}

// Both results are optional. The enabled value is written only when somebody answers for the
// command, so the caller must give it a starting value; the return value is 0 in every case.
long jtoolbaritem_getstatus(t_jtoolbaritem *item, t_object *view, long *checked, long *enabled)
{
    if (!item || !item->command)
        return 0;
    t_jcommand *c = item->command;
    // A command of the global receiver (New, Open) is its to enable, as in
    // the menus; the view does not take its message.
    if (c->target == gensym("kiv")) {
        if (enabled)
            *enabled = jcommand_getenable(c, kiv::command_target(c, nullptr));
    } else if (view && zgetfn(view, gensym("updatecommand"))) {
        long flag = -1;
        // The answer goes only to the caller; unlike jcommand_getenable, this does not store it in
        // the command.
        object_method(view, gensym("updatecommand"), c->name, &flag);
        if (flag != -1 && enabled)
            *enabled = flag ? 1 : 0;
    }
    if (checked)
        *checked = c->checked;
    return 0;
}

// A nonzero menu argument asks for the item's menu; if the item has none, the click falls through
// to its command. Returns 0 when the click was handled and -1 otherwise.
long jtoolbaritem_processclick(t_jtoolbaritem *item, t_object *window, t_object *view, long menu, long x,
                               long y)
{
    if (!item)
        return -1;
    if (menu && item->menu) {
        // Marked as out of date before it is shown, so that its enumerated entries are rebuilt at
        // the next update.
        jmenu_invalidate(item->menu, view);
        if (!(item->menu->flags & 8))
            kiv::menu_popup_at(item->menu, view, x, y, window);
        return 0;
    }
    if (item->command) {
        // A given view receives every command except those aimed at "kiv", even one whose target
        // names something else. Without a view, command_target decides from the window.
        t_object *target = view && item->command->target != gensym("kiv")
                               ? view
                               : kiv::command_target(item->command, window);
        if (!target)
            return -1;
        t_atom rv;
        return object_method_typed(target, item->command->message, 0, nullptr, &rv) == 0 ? 0 : -1;
    }
    error("click, but no command object!");
    return -1;
}
