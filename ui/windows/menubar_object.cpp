/*
 * Builds a menu bar from a script and reports chosen lines as numbers at outlets. Script messages
 * fill records; switching on turns the records into commands and lines, shows the bar through
 * sysmenu_setbar and attaches the object to one shared receiver, whose notifications m_notify
 * turns into outlet numbers. The bar shown before is held in file-wide state until a stop puts it
 * back. Order matters: "#X" must name the object while its script runs, destroy must come before
 * initrecords, and a shown bar is stopped before it is destroyed.
 */
#include "ui/windows/menubar_object.h"
#include "ui/windows/jmenu_internal.h"

#include "kiv_atomtext.h"
#include "kiv_binbuf.h"
#include "kiv_jdialog.h"
#include "kiv_jmenu.h"
#include "kiv_jpatcher_api.h"
#include "kiv_obex.h"
#include "kiv_translation.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The cast drops the function's type, so nothing checks that the argument types given at
// registration match its parameters; they have to be kept in step by hand.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

constexpr long k_fixed = 4; // Application, File, Edit, Window
// The size of the record array. The count asked for at creation is clamped to it, which keeps
// every menu number up to `count` a valid index plus one.
constexpr long k_most = 64;

// One item of the script. `number` is what the outlet sends; it is chosen by the script and not
// checked for duplicates. `command` and `line` are null until addline has run for the item.
struct t_mbitem {
    long menu; // record index, from 0
    long number;
    t_symbol *text;
    char shortcut;
    char enabled;
    // Added by "append": left out of the saved script, and gone from the menu at the next build.
    char temporary;
    // Set on a temporary item appended while the bar is off, so that the next build shows it once
    // instead of skipping it.
    char isnew;
    t_jcommand *command;
    t_jmenuitem *line;
};

struct t_mbmenu {
    // Held by pointer so that items keep their address as the vector grows; the line table and
    // addline's callers hold plain pointers to them.
    std::vector<std::unique_ptr<t_mbitem>> items;
    bool haslist = false;
    t_symbol *menuname = nullptr;
    bool inuse = false;
    void *outlet = nullptr;
    // The commands the last build made for this menu. The File and Edit menus also hold lines of
    // the interface definition, and this list lets the object's own be taken out without touching
    // those.
    std::vector<t_jcommand *> commands;
    t_symbol *title = nullptr;
};

} // namespace

struct t_menubar_state {
    t_symbol *about = nullptr;
    // The numbers to send for Open, New and Save As; 0 leaves the program's own action in force.
    long openitem = 0, newitem = 0, saveasitem = 0;
    char closeflag = 1;
    long count = k_fixed;
    long flags = 0;
    t_mbmenu menus[k_most];
    // From the id of a menu line to its item, without ownership. Rebuilt by every build, since the
    // lines and their ids are new each time.
    std::map<long, t_mbitem *> table;
    t_jmenubar *bar = nullptr;
    bool installed = false, reading = false, complete = false, editing = false;
    // What "#P" named at creation; marked as changed when the script is edited.
    t_object *patcher = nullptr;
    // What "#X" named before the object took it for its script.
    t_object *previousX = nullptr;
};

namespace
{

t_kivclass *s_class = nullptr;
t_kivclass *s_receiverclass = nullptr;
t_object *s_receiver = nullptr;
// The bar shown before the first menubar was switched on.
t_jmenubar *s_saved = nullptr;
// While set, s_saved is taken, so a second menubar switched on meanwhile doesn't save the first
// one's bar over the program's.
bool s_hassaved = false;
// Whether the console's command stays in the Window menu while a menubar
// shows; and where it stood when one took it out (-1: it is in).
bool s_consoleinmenu = true;
long s_consoleat = -1;

t_symbol *consolecommand()
{
    return gensym("kivwindow");
}

// The Window menu's console line taken out, remembering its place.
void takeconsole(t_jmenu *window)
{
    auto &lines = kiv::menu_lines(window);
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i]->command && lines[i]->command->name == consolecommand()) {
            // A rebuild may take the line out again before it was given back; the first place
            // noted stays.
            if (s_consoleat < 0)
                s_consoleat = long(i);
            // This changes the very list being walked, so the search ends here.
            jmenu_clearcommands(window, lines[i]->command);
            return;
        }
}

// And put back where it was, for the program's own menus.
void giveconsole()
{
    t_jmenu *window = jmenu_lookup(sym("windowmenu"));
    t_jcommand *c = jcommand_lookup(consolecommand());
    // The place is used up at once, even if the menu or the command turns out to be gone, so that
    // the next takeconsole notes a fresh one.
    const long at = s_consoleat;
    s_consoleat = -1;
    if (at < 0 || !window || !c)
        return;
    auto &lines = kiv::menu_lines(window);
    for (t_jmenuitem *line : lines)
        if (line->command == c)
            return;
    if (!jmenu_add(window, c))
        return;
    // jmenu_add put the line last; the rotation moves it to its old place and shifts the rest
    // down. With place 2 and five lines, the one at 4 goes to 2, and those at 2 and 3 go to 3 and
    // 4. A place beyond the end of a menu that has shrunk becomes the last one.
    std::rotate(lines.begin() + std::min<long>(at, long(lines.size()) - 1), lines.end() - 1, lines.end());
    jmenu_invalidate(window, nullptr);
}

t_symbol *hashX()
{
    return sym("#X");
}

void bindX(t_menubar *x)
{
    x->st->previousX = hashX()->thing;
    hashX()->thing = &x->ob;
}

// Gives "#X" back only if it still names this object, so one that took it later isn't displaced. A
// second call does no harm, which m_dblclick relies on: the script's own "end" has usually unbound
// it already.
void unbindX(t_menubar *x)
{
    if (hashX()->thing == &x->ob)
        hashX()->thing = x->st->previousX;
    x->st->previousX = nullptr;
}

// Joins the atoms with single spaces: the symbol Take, the integer 2 and the float 1.5 give "Take
// 2 1.5". Floats keep six significant digits.
std::string textof(long ac, t_atom *av)
{
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i)
            out += ' ';
        char buf[64];
        switch (atom_gettype(av + i)) {
        case A_LONG:
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(atom_getlong(av + i)));
            out += buf;
            break;
        case A_FLOAT:
            std::snprintf(buf, sizeof buf, "%g", atom_getfloat(av + i));
            out += buf;
            break;
        case A_SYM:
            out += atom_getsym(av + i)->name;
            break;
        default:
            break;
        }
    }
    return out;
}

// "(Text" is a disabled item; "Text/K" (more than two characters) has the
// shortcut K.
void parse(t_mbitem *it, const std::string &raw)
{
    std::string t = raw;
    it->enabled = 1;
    it->shortcut = 0;
    if (!t.empty() && t[0] == '(') {
        it->enabled = 0;
        t.erase(0, 1);
    }
    const size_t n = t.size();
    // "(Print/P" arrives here as "Print/P", seven characters: the slash at index 5 makes P the
    // shortcut and leaves "Print". "/K" is too short and stays text.
    if (n > 2 && t[n - 2] == '/' && std::isprint(static_cast<unsigned char>(t[n - 1]))) {
        it->shortcut = t[n - 1];
        t.resize(n - 2);
    }
    it->text = sym(t.c_str());
}

// The reverse of parse. It uses the present enabled state, so an item switched off by "enableitem"
// is written to the script with its parenthesis.
std::string format(const t_mbitem *it)
{
    std::string t = it->enabled ? "" : "(";
    t += it->text ? it->text->name : "";
    if (it->shortcut) {
        t += '/';
        t += it->shortcut;
    }
    return t;
}

// Resets all the records, beyond `count` as well, but leaves the outlets alone: they are made
// once, at creation. On an object already in use destroy must have run, because the custom menus
// can be found only through the names replaced here.
void initrecords(t_menubar *x)
{
    t_menubar_state &s = *x->st;
    for (long i = 0; i < k_most; i++) {
        t_mbmenu &m = s.menus[i];
        m.items.clear();
        m.commands.clear();
        m.haslist = false;
        m.inuse = i < k_fixed;
        m.title = nullptr;
        m.menuname = nullptr;
    }
    s.menus[0].title = sym("Application");
    s.menus[1].title = sym("File");
    s.menus[1].menuname = sym("customfilemenu");
    s.menus[2].title = sym("Edit");
    s.menus[2].menuname = sym("customeditmenu");
    s.menus[3].title = sym("Window");
    s.menus[1].haslist = s.menus[2].haslist = true;
    // File and Edit keep the names of the definition's menus. The others get a name of their own,
    // so two menubars don't fill each other's menus; the menu itself is made only when "menutitle"
    // comes.
    for (long i = 0; i < s.count; i++) {
        if (i == 1 || i == 2)
            continue;
        if (i >= k_fixed)
            s.menus[i].haslist = true;
        s.menus[i].menuname = symbol_unique();
    }
    s.table.clear();
}

// `index` is the record index from 0, and the atoms are the text alone, without the numbers before
// it. The record owns the item; the pointer returned is valid until the record's items are
// cleared.
t_mbitem *additem(t_menubar *x, long index, long number, long ac, t_atom *av, bool temporary)
{
    auto it = std::make_unique<t_mbitem>();
    it->menu = index;
    it->number = number;
    parse(it.get(), textof(ac, av));
    it->temporary = temporary ? 1 : 0;
    it->isnew = 0;
    it->command = nullptr;
    it->line = nullptr;
    t_mbitem *raw = it.get();
    x->st->menus[index].items.push_back(std::move(it));
    return raw;
}

// ---------------------------------------------------------------- building and installing

void refreshshortcuts(t_jmenu *m, int depth = 0)
{
    for (long i = 0; m && i < jmenu_getcount(m); i++) {
        t_jmenuitem *line = jmenu_getitem(m, i);
        // The depth limit ends the walk if a submenu leads back to a menu above it.
        if (line->kind == JMENUITEM_SUBMENU && line->submenu && depth < 8)
            refreshshortcuts(line->submenu, depth + 1);
        else
            jmenuitem_setshortcut(line);
    }
}

// Makes a command of its own for the item, aimed at the symbol "menubar", which receiver_initclass
// binds to the shared receiver; that is the way a choice comes back. `m` must be the menu of the
// item's record.
void addline(t_menubar *x, t_jmenu *m, t_mbitem *it)
{
    char shortcut[16] = "";
    if (it->shortcut)
        std::snprintf(shortcut, sizeof shortcut, "Ctrl+%c", it->shortcut);
    t_jcommand *c = jcommand_new(symbol_unique(), it->text->name, sym("menubar"), nullptr, shortcut, 0);
    if (!c)
        return;
    jcommand_enable(c, it->enabled);
    t_jmenuitem *line = jmenu_add(m, c);
    if (line && !it->enabled)
        jmenuitem_enable(line, 0);
    it->command = c;
    it->line = line;
    // Noted even if no line came of it, so that the next fill clears the command too. The table
    // gets only real lines.
    x->st->menus[it->menu].commands.push_back(c);
    if (line)
        x->st->table[line->id] = it;
}

void fillmenu(t_menubar *x, long index, t_jmenu *m)
{
    t_mbmenu &rec = x->st->menus[index];
    // Takes out what the last build added; otherwise each switching on would double the lines in
    // menus that outlive the bar.
    for (t_jcommand *c : rec.commands)
        jmenu_clearcommands(m, c);
    rec.commands.clear();
    refreshshortcuts(m);
    for (auto &it : rec.items) {
        // A temporary item appended while the bar was off is shown by this build and loses its
        // mark; the next build finds it merely temporary and skips it.
        if (it->isnew)
            it->isnew = 0;
        else if (it->temporary)
            continue;
        addline(x, m, it.get());
    }
}

// Makes the bar anew from the definition's "menubar" dictionary and fills the menus from the
// records. It may run again after a stop, which leaves the old bar standing until it is replaced
// here.
void build(t_menubar *x)
{
    t_menubar_state &s = *x->st;
    // Without an about text of its own the object shows the program's, which also undoes what
    // another menubar may have set.
    if (s.about && *s.about->name) {
        jmenu_command_settext(sym("customabout"), s.about->name);
    } else if (t_jcommand *about = jcommand_lookup(sym("about"))) {
        jmenu_command_settext(sym("customabout"), about->label);
    }
    t_dictionary *interface = jmenu_interface_getdictionary();
    t_dictionary *bardict = nullptr;
    if (interface)
        dictionary_getdictionary(interface, sym("menubar"), reinterpret_cast<t_object **>(&bardict));
    if (bardict) {
        if (s.bar)
            jmenubar_free(s.bar);
        s.bar = jmenubar_fromdictionary(bardict, symbol_unique(), sym("menus_menubar"));
    }
    // The ids in it belong to the previous build's lines; the fillmenu calls below enter the new
    // ones.
    s.table.clear();
    if (t_jmenu *file = jmenu_lookup(sym("customfilemenu"))) {
        jmenu_command_enable(sym("close"), s.closeflag);
        fillmenu(x, 1, file);
    }
    if (t_jmenu *edit = jmenu_lookup(sym("customeditmenu")))
        fillmenu(x, 2, edit);
    // Custom menus join the bar in record order, ahead of Window and Help, which are added last.
    // File and Edit are filled above but not added by this function.
    for (long i = k_fixed; i < k_most; i++) {
        t_mbmenu &rec = s.menus[i];
        // Unused records have no menu yet: "menutitle" both marks the record and makes the menu.
        if (!rec.inuse || !rec.menuname)
            continue;
        if (t_jmenu *m = jmenu_lookup(rec.menuname)) {
            fillmenu(x, i, m);
            if (s.bar)
                jmenubar_addmenu(s.bar, m);
        }
    }
    if (s.bar) {
        if (t_jmenu *window = jmenu_lookup(sym("windowmenu"))) {
            jmenu_invalidate(window, nullptr);
            jmenubar_addmenu(s.bar, window);
            if (!s_consoleinmenu)
                takeconsole(window);
        }
        if (t_jmenu *help = jmenu_lookup(sym("customhelpmenu"))) {
            jmenu_invalidate(help, nullptr);
            jmenubar_addmenu(s.bar, help);
        }
    }
}

void insertmenus(t_menubar *x)
{
    t_menubar_state &s = *x->st;
    if (s.installed)
        return;
    // Must come before the bar is cleared and replaced, while sysmenu_getbar still gives the one
    // to go back to.
    if (!s_hassaved) {
        s_saved = sysmenu_getbar();
        s_hassaved = true;
    }
    // The windows show no menus while build frees and refills them; sysmenu_setbar below ends
    // that.
    sysmenu_clearbar(sysmenu_getbar());
    build(x);
    // Linux has no global bar: the windows' own bars show the object's.
    sysmenu_setbar(s.bar ? s.bar : sysmenu_getbar());
    s.installed = true;
    // From here on the receiver's notifications reach m_notify.
    if (s_receiver)
        object_attach_byptr(&x->ob, s_receiver);
}

// Callers check `installed` first. The records, their commands and the bar are kept, so the object
// can be switched on again without reading its script.
void stop(t_menubar *x)
{
    t_menubar_state &s = *x->st;
    // Detached first, so that no choice is reported while the bar is being taken down.
    if (s_receiver)
        object_detach_byptr(&x->ob, s_receiver);
    s.installed = false;
    if (s_hassaved) {
        sysmenu_clearbar(sysmenu_getbar());
        sysmenu_setbar(s_saved);
        s_saved = nullptr;
        s_hassaved = false;
    }
    // After the program's bar is back, since this restores the console line to the Window menu
    // that bar shows.
    giveconsole();
}

void destroy(t_menubar *x)
{
    t_menubar_state &s = *x->st;
    // The bar goes first: it lists the custom menus freed below.
    if (s.bar) {
        jmenubar_free(s.bar);
        s.bar = nullptr;
    }
    for (long i = 0; i < k_most; i++) {
        t_mbmenu &rec = s.menus[i];
        if (!rec.inuse)
            continue;
        if (t_jmenu *m = rec.menuname ? jmenu_lookup(rec.menuname) : nullptr) {
            // The File and Edit menus belong to the definition and lose just this object's lines;
            // from index 4 on the menus are the object's own and are freed whole.
            for (t_jcommand *c : rec.commands)
                jmenu_clearcommands(m, c);
            if (i >= k_fixed)
                jmenu_free(m);
        }
        rec.commands.clear();
        rec.items.clear();
        // All the records end up unused, the fixed ones too, so initrecords has to run before a
        // script can fill them again.
        rec.inuse = false;
    }
    s.table.clear();
}

void deferred_insert(t_menubar *x, t_symbol *, short, t_atom *)
{
    insertmenus(x);
}

void deferred_stop(t_menubar *x, t_symbol *, short, t_atom *)
{
    // Tested again because the bar may have been switched off between the queuing and now. The
    // insert needs no such test: insertmenus makes it itself.
    if (x->st->installed)
        stop(x);
}

// ---------------------------------------------------------------- the script

bool customindex(t_menubar *x, long n)
{
    // Menu numbers count from 1: with a count of 6, numbers 5 and 6 pass and stand for records 4
    // and 5.
    return n >= k_fixed + 1 && n <= x->st->count;
}

void m_about(t_menubar *x, t_symbol *s, long ac, t_atom *av)
{
    if (ac < 1) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return;
    }
    // "about" opens the script: "file", "edit", "menutitle" and "item" are refused until it has
    // come, and again after "end".
    x->st->reading = true;
    x->st->about = sym(textof(ac, av).c_str());
}

void m_standard(t_menubar *x, t_symbol *s, long n)
{
    if (s == sym("open"))
        x->st->openitem = n;
    else if (s == sym("newitem"))
        x->st->newitem = n;
    else
        x->st->saveasitem = n;
}

void m_open(t_menubar *x, long n)
{
    m_standard(x, sym("open"), n);
}
void m_newitem(t_menubar *x, long n)
{
    m_standard(x, sym("newitem"), n);
}
void m_saveas(t_menubar *x, long n)
{
    m_standard(x, sym("saveas"), n);
}

void m_closeitem(t_menubar *x)
{
    x->st->closeflag = 1;
}

bool reading(t_menubar *x, t_symbol *s)
{
    if (!x->st->reading)
        object_error(&x->ob, "%s: not reading a script", s->name);
    return x->st->reading;
}

void m_fileedit(t_menubar *x, t_symbol *s, long ac, t_atom *av)
{
    if (!reading(x, s))
        return;
    if (ac < 2 || atom_gettype(av) != A_LONG) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return;
    }
    // The selector picks the record, the first atom is the item's number and the rest its text.
    additem(x, s == sym("file") ? 1 : 2, long(atom_getlong(av)), ac - 1, av + 1, false);
}

void m_menutitle(t_menubar *x, t_symbol *s, long ac, t_atom *av)
{
    if (!reading(x, s))
        return;
    if (ac < 2 || atom_gettype(av) != A_LONG) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return;
    }
    const long n = long(atom_getlong(av));
    if (n <= k_fixed) {
        object_error(&x->ob, "menutitle: index must be >= 5 (was %ld)", n);
        return;
    }
    if (n > x->st->count) {
        object_error(&x->ob, "menutitle: index must be <= %ld (was %ld)", x->st->count, n);
        return;
    }
    t_mbmenu &rec = x->st->menus[n - 1];
    rec.title = sym(textof(ac - 1, av + 1).c_str());
    rec.inuse = true;
    // The menu is made on the first title; a later "menutitle" for the same number finds it and
    // makes no second one.
    if (!jmenu_lookup(rec.menuname))
        jmenu_new(rec.menuname, rec.title->name);
}

// The checks "item", "append" and "appendpermanent" share: the record
// index, or -1 after the error was posted.
long itemmenu(t_menubar *x, t_symbol *s, long ac, t_atom *av, const char *illegal, const char *uninit)
{
    if (ac < 3 || (atom_gettype(av) != A_LONG && atom_gettype(av + 1) != A_LONG)) {
        object_error(&x->ob, "%s: bad or missing arguments", s->name);
        return -1;
    }
    const long n = long(atom_getlong(av));
    // Both error texts are used as formats with the number as argument, so each must hold exactly
    // one %ld.
    if (!customindex(x, n)) {
        object_error(&x->ob, illegal, n);
        return -1;
    }
    if (!x->st->menus[n - 1].inuse) {
        object_error(&x->ob, uninit, n);
        return -1;
    }
    return n - 1;
}

void m_item(t_menubar *x, t_symbol *s, long ac, t_atom *av)
{
    if (!reading(x, s))
        return;
    const long index = itemmenu(x, s, ac, av, "item: %ld illegal as item number",
                                "item: menu %ld not initialized with menutitle message");
    // "item 5 3 Play/P" goes to record 4 as number 3, with text "Play" and shortcut P.
    if (index >= 0)
        additem(x, index, long(atom_getlong(av + 1)), ac - 2, av + 2, false);
}

void m_end(t_menubar *x)
{
    if (x->st->reading)
        x->st->complete = true;
    unbindX(x);
    x->st->reading = false;
}

void m_append(t_menubar *x, t_symbol *s, long ac, t_atom *av)
{
    const long index =
        itemmenu(x, s, ac, av, "append: %ld illegal as item number", "append: menu %ld not initialized");
    if (index < 0)
        return;
    const bool temporary = s == sym("append");
    t_mbitem *it = additem(x, index, long(atom_getlong(av + 1)), ac - 2, av + 2, temporary);
    // With the bar on, the line is added at once. With it off, a permanent item simply waits for
    // the next build, while a temporary one needs the mark to be shown at all.
    if (x->st->installed) {
        if (t_jmenu *m = jmenu_lookup(x->st->menus[index].menuname)) {
            addline(x, m, it);
            sysmenu_update();
        }
    } else if (temporary) {
        it->isnew = 1;
    }
}

// Menu 1 is the File menu here, 2 the Edit menu, 5 and up the custom ones.
t_mbitem *finditem(t_menubar *x, long menu, long number)
{
    long index = -1;
    if (menu == 1 || menu == 2)
        index = menu;
    else if (customindex(x, menu))
        index = menu - 1;
    if (index < 0)
        return nullptr;
    // Items without a line are passed over, so before the first build there is nothing to find. Of
    // items with the same number the first one wins.
    for (auto &it : x->st->menus[index].items)
        if (it->number == number && it->line)
            return it.get();
    return nullptr;
}

void m_checkitem(t_menubar *x, long menu, long number, long flag)
{
    // The mark is set on the line and its command, both of which the next build replaces; the
    // record doesn't keep it.
    if (t_mbitem *it = finditem(x, menu, number)) {
        jmenuitem_setcheck(it->line, flag);
        if (it->command)
            it->command->checked = flag ? 1 : 0;
    }
    if (x->st->installed)
        sysmenu_update();
}

void m_enableitem(t_menubar *x, long menu, long number, long flag)
{
    if (t_mbitem *it = finditem(x, menu, number)) {
        // Kept in the record as well, so the state outlives a rebuild and is saved with the
        // script.
        it->enabled = flag ? 1 : 0;
        jmenuitem_enable(it->line, flag);
        if (it->command)
            jcommand_enable(it->command, flag);
    }
    if (x->st->installed)
        sysmenu_update();
}

void m_markitem(t_menubar *x, long, long, long)
{
    object_post(&x->ob, "markitem no longer supported");
}

// Queues the switch through defer instead of changing the menus inside the caller's message. A
// number that matches the present state does nothing.
void m_int(t_menubar *x, long n)
{
    if (n && !x->st->installed)
        defer(x, fm(deferred_insert), nullptr, 0, nullptr);
    else if (!n && x->st->installed)
        defer(x, fm(deferred_stop), nullptr, 0, nullptr);
}

void m_stop(t_menubar *x)
{
    if (x->st->installed)
        stop(x);
}

// One message of the script: "#X", the selector, then the atoms.
void put(t_binbuf *b, const char *selector, std::vector<t_atom> atoms)
{
    t_atom head[2];
    atom_setsym(head, hashX());
    atom_setsym(head + 1, sym(selector));
    atoms.insert(atoms.begin(), head, head + 2);
    binbuf_insert(b, nullptr, long(atoms.size()), atoms.data());
}

// Parses text into atoms. The parser allocates the array, so it is copied and then freed; empty
// text gives no atoms.
std::vector<t_atom> atomsof(const char *text)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (text && *text && atom_setparse(&ac, &av, text) == 0)
        out.assign(av, av + ac);
    if (av)
        sysmem_freeptr(av);
    return out;
}

t_atom along(long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

void writescript(t_menubar *x, t_binbuf *b, bool header)
{
    t_menubar_state &s = *x->st;
    if (header)
        binbuf_vinsert(b, const_cast<char *>("ssll"), sym("#N"), sym("menubar"), s.count, s.flags);
    // The order is what reading needs: "about" opens the script, each "menutitle" precedes its
    // items, and "end" closes it.
    put(b, "about", atomsof(s.about ? s.about->name : ""));
    if (s.openitem)
        put(b, "open", {along(s.openitem)});
    if (s.newitem)
        put(b, "newitem", {along(s.newitem)});
    if (s.saveasitem)
        put(b, "saveas", {along(s.saveasitem)});
    if (s.closeflag)
        put(b, "closeitem", {});
    // Temporary items are left out. Only "item" carries the menu number, counted from 1: record 4,
    // number 3, "Play/P" becomes "#X item 5 3 Play/P". For "file" and "edit" the selector says it.
    auto items = [&](long index, const char *selector, bool withmenu) {
        for (auto &it : s.menus[index].items) {
            if (it->temporary)
                continue;
            std::vector<t_atom> a;
            if (withmenu)
                a.push_back(along(index + 1));
            a.push_back(along(it->number));
            std::vector<t_atom> text = atomsof(format(it.get()).c_str());
            a.insert(a.end(), text.begin(), text.end());
            put(b, selector, a);
        }
    };
    items(1, "file", false);
    items(2, "edit", false);
    for (long i = k_fixed; i < s.count; i++) {
        if (!s.menus[i].inuse)
            continue;
        std::vector<t_atom> a{along(i + 1)};
        std::vector<t_atom> title = atomsof(s.menus[i].title ? s.menus[i].title->name : "");
        a.insert(a.end(), title.begin(), title.end());
        put(b, "menutitle", a);
        items(i, "item", true);
    }
    put(b, "end", {});
}

void m_save(t_menubar *x, t_binbuf *b)
{
    if (b)
        writescript(x, b, !x->st->editing);
}

void m_dblclick(t_menubar *x)
{
    const std::string before = menubar_scripttext(x);
    char *edited = nullptr;
    if (jdialog_boxeditorwindow(nullptr, nullptr, "menubar script", before.c_str(), 0, &edited) != 0 ||
        !edited)
        return;
    const std::string after = edited;
    sysmem_freeptr(edited);
    // Unchanged text leaves the object and its patcher as they are.
    if (after == before)
        return;
    if (x->st->patcher)
        jpatcher_set_dirty(x->st->patcher, 1);
    // The bar has to be off before destroy frees it; whether it was on is remembered for the end.
    const bool was = x->st->installed;
    if (was)
        stop(x);
    // The edited messages are addressed to "#X", so it must name this object before they are
    // evaluated.
    bindX(x);
    destroy(x);
    initrecords(x);
    if (t_binbuf *b = binbuf_new()) {
        char *text = const_cast<char *>(after.c_str());
        // binbuf_text takes a handle, a pointer to the text pointer, hence the extra level.
        char **h = &text;
        if (binbuf_text(b, &h, long(after.size())) == 0)
            binbuf_eval(b, 0, nullptr, nullptr);
        freeobject(reinterpret_cast<t_object *>(b));
    }
    // The edited text may lack its "end"; this closes the script in any case.
    unbindX(x);
    x->st->reading = false;
    if (was)
        insertmenus(x);
}

void m_assist(t_menubar *x, void *, long m, long a, char *s)
{
    if (m == 1) {
        std::snprintf(s, 512, "1 Enables Menus, 0 Disables Menus");
        return;
    }
    // Outlet `a` belongs to record `a`. Without a usable title the text falls back to the number
    // counted from 1.
    const t_symbol *title = a >= 0 && a < k_most ? x->st->menus[a].title : nullptr;
    if (title && *title->name)
        std::snprintf(s, 512, "%s Menu Item Index Chosen", title->name);
    else
        std::snprintf(s, 512, "Menu %ld Item Index Chosen", a + 1);
}

void out(t_menubar *x, long index, long n)
{
    // Records beyond the object's count have no outlet, so a number for them is dropped.
    if (index >= 0 && index < k_most && x->st->menus[index].outlet)
        outlet_int(x->st->menus[index].outlet, n);
}

void send(t_object *to, const char *message)
{
    if (to)
        object_method_typed(to, sym(message), 0, nullptr, nullptr);
}

t_object *targetpatcher()
{
    t_object *w = jmenu_gettargetwind();
    // Asks the window in front for its patcher, but only if it knows "getassoc"; otherwise the
    // result is null and send does nothing.
    return w && zgetfn(w, sym("getassoc")) ? static_cast<t_object *>(object_method(w, sym("getassoc")))
                                           : nullptr;
}

t_kiv_err m_notify(t_menubar *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (!s_receiver || sender != s_receiver)
        return 0;
    t_menubar_state &s = *x->st;
    // The number travels inside the data pointer; notifyreceiver packs it the same way.
    const long n = long(reinterpret_cast<intptr_t>(data));
    if (msg == sym("itemchosen")) {
        // The receiver reports the id of a line, and the table turns it into the script's own
        // number at the outlet of its menu. An id that isn't this object's is ignored.
        auto found = s.table.find(n);
        if (found != s.table.end() && s.menus[found->second->menu].inuse)
            out(x, found->second->menu, found->second->number);
    } else if (msg == sym("customabout")) {
        out(x, 0, 1);
    } else if (msg == sym("customnew")) {
        // The pattern for New, Open and Save As: with a number from the script the File outlet
        // sends it, without one the program's own action runs.
        if (s.newitem)
            out(x, 1, s.newitem);
        else
            send(sym("kiv")->thing, "newjpatcher");
    } else if (msg == sym("customopen")) {
        if (s.openitem)
            out(x, 1, s.openitem);
        else
            send(sym("kiv")->thing, "jopen");
    } else if (msg == sym("customsaveas")) {
        if (s.saveasitem)
            out(x, 1, s.saveasitem);
        else
            send(targetpatcher(), "windsaveas");
    } else if (msg == sym("customsave")) {
        // Save shares the Save As setting and sends one less: with "saveas 5", Save As sends 5 and
        // Save sends 4.
        if (s.saveasitem)
            out(x, 1, s.saveasitem - 1);
        else
            send(targetpatcher(), "windsave");
    } else if (msg == sym("backtokiv")) {
        // Put off because stop detaches the object from the receiver whose notification is being
        // handled right now.
        defer_low(x, fm(deferred_stop), nullptr, 0, nullptr);
    } else if (msg == sym("windowmenuindex")) {
        out(x, 3, n);
    }
    return 0;
}

void *menubar_new(long count, long flags)
{
    auto *x = s_class ? static_cast<t_menubar *>(object_alloc(s_class)) : nullptr;
    if (!x)
        return nullptr;
    x->st = new t_menubar_state;
    t_menubar_state &s = *x->st;
    s.about = sym("About Kiv");
    // Asking for 0 gives the four fixed menus, and asking for 100 gives 64.
    s.count = std::clamp(count, k_fixed, k_most);
    s.flags = flags;
    s.patcher = sym("#P")->thing;
    // Bound from creation on, so that the script messages that follow reach this object, until
    // "end".
    bindX(x);
    // Outlets are made from the last record down to the first, while m_assist counts them from 0
    // in record order.
    for (long i = s.count; i >= 1; i--)
        s.menus[i - 1].outlet = intout(x);
    initrecords(x);
    return x;
}

void menubar_free(t_menubar *x)
{
    // Stopping first puts the earlier bar back before destroy frees this one; the state goes last,
    // since all three steps use it.
    if (x->st->installed)
        stop(x);
    unbindX(x);
    destroy(x);
    delete x->st;
    x->st = nullptr;
}

// ---------------------------------------------------------------- the shared receiver

void notifyreceiver(t_object *r, const char *what, long n)
{
    object_notify(r, sym(what), reinterpret_cast<void *>(static_cast<intptr_t>(n)));
}

// The first atom is the id of the chosen line; whatever the selector, it goes out as "itemchosen".
void r_anything(t_object *r, t_symbol *, long ac, t_atom *av)
{
    if (ac >= 1)
        notifyreceiver(r, "itemchosen", long(atom_getlong(av)));
}

// Passes its own selector on as the notification's name, so one function serves all the names
// registered for it below. A message without arguments is ignored.
void r_named(t_object *r, t_symbol *s, long ac, t_atom *)
{
    if (ac >= 1)
        notifyreceiver(r, s->name, 0);
}

void r_windowmenuindex(t_object *r, long n)
{
    notifyreceiver(r, "windowmenuindex", n);
}

void receiver_initclass()
{
    if (s_receiverclass)
        return;
    t_kivclass *c = class_new("mbreceiver", fm(+[]() -> void * { return object_alloc(s_receiverclass); }),
                              nullptr, sizeof(t_object), nullptr, 0);
    class_addmethod(c, fm(r_anything), "anything", A_GIMME, 0);
    for (const char *n :
         {"customabout", "customnew", "customopen", "customclose", "customsaveas", "customsave", "backtokiv"})
        class_addmethod(c, fm(r_named), n, A_GIMME, 0);
    class_addmethod(c, fm(r_windowmenuindex), "windowmenuindex", A_LONG, 0);
    class_register(sym("nobox"), c);
    // Must be set before object_new, because the constructor above allocates from this variable
    // when it is called.
    s_receiverclass = c;
    s_receiver = static_cast<t_object *>(object_new(sym("nobox"), sym("mbreceiver")));
    if (s_receiver) {
        object_register(sym("nobox"), symbol_unique(), s_receiver);
        // The commands that addline makes name this symbol as their target, which leads their
        // choices to the receiver.
        sym("menubar")->thing = s_receiver;
    }
}

} // namespace

void menubar_setconsoleinwindowmenu(long inmenu)
{
    // Read when a bar is built, so a bar already showing changes only the next time it is switched
    // on.
    s_consoleinmenu = inmenu != 0;
}

void menubar_initclass()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("menubar", fm(menubar_new), fm(menubar_free), sizeof(t_menubar), nullptr,
                              A_DEFLONG, A_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, fm(m_int), "int", A_LONG, 0);
    class_addmethod(c, fm(m_dblclick), "dblclick", A_CANT, 0);
    class_addmethod(c, fm(m_stop), "stop", A_CANT, 0);
    class_addmethod(c, fm(m_about), "about", A_GIMME, 0);
    class_addmethod(c, fm(m_about), "apple", A_GIMME, 0);
    class_addmethod(c, fm(m_open), "open", A_LONG, 0);
    class_addmethod(c, fm(m_newitem), "newitem", A_LONG, 0);
    class_addmethod(c, fm(m_saveas), "saveas", A_LONG, 0);
    class_addmethod(c, fm(m_closeitem), "closeitem", 0);
    class_addmethod(c, fm(m_fileedit), "file", A_GIMME, 0);
    class_addmethod(c, fm(m_fileedit), "edit", A_GIMME, 0);
    class_addmethod(c, fm(m_menutitle), "menutitle", A_GIMME, 0);
    class_addmethod(c, fm(m_item), "item", A_GIMME, 0);
    class_addmethod(c, fm(m_end), "end", 0);
    class_addmethod(c, fm(m_append), "append", A_GIMME, 0);
    // Shares its function with "append", which tells the two apart by the selector.
    class_addmethod(c, fm(m_append), "appendpermanent", A_GIMME, 0);
    class_addmethod(c, fm(m_checkitem), "checkitem", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, fm(m_enableitem), "enableitem", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, fm(m_markitem), "markitem", A_LONG, A_LONG, A_LONG, 0);
    class_addmethod(c, fm(m_save), "save", A_CANT, 0);
    class_addmethod(c, fm(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(m_assist), "assist", A_CANT, 0);
    class_register(sym("box"), c);
    s_class = c;
    receiver_initclass();
}

t_jmenubar *menubar_installedbar(t_menubar *x)
{
    // The bar itself may outlive a stop, so the flag decides and not the pointer.
    return x && x->st->installed ? x->st->bar : nullptr;
}

long menubar_menucount(t_menubar *x)
{
    return x ? x->st->count : 0;
}

t_symbol *menubar_itemtext(t_menubar *x, long menu, long number)
{
    if (!x || menu < 1 || menu > k_most)
        return nullptr;
    // Menus count from 1 over all the records here, so File is 2 and Edit 3, unlike in finditem,
    // where they are 1 and 2. The text comes in script form, such as "(Print/P", and the item
    // needs no line yet.
    for (auto &it : x->st->menus[menu - 1].items)
        if (it->number == number)
            return sym(format(it.get()).c_str());
    return nullptr;
}

// The script as the editor shows it, without the "#N" header. `x` must not be null; if no binbuf
// can be made the text is empty.
std::string menubar_scripttext(t_menubar *x)
{
    std::string text;
    t_binbuf *b = binbuf_new();
    if (!b)
        return text;
    x->st->editing = true;
    writescript(x, b, false);
    x->st->editing = false;
    char **h = nullptr;
    long length = 0;
    if (binbuf_totext(b, &h, &length) == 0 && h) {
        text.assign(*h, size_t(length));
        sysmem_freehandle(h);
    }
    freeobject(reinterpret_cast<t_object *>(b));
    return text;
}

// Uses finditem's numbering, and gives null for an item that hasn't been built into a menu.
t_jmenuitem *menubar_itemline(t_menubar *x, long menu, long number)
{
    t_mbitem *it = x ? finditem(x, menu, number) : nullptr;
    return it ? it->line : nullptr;
}
