// The reader of the interface definition, a JSON file whose dictionary
// "interface" holds the colours, the style defaults, the commands, menus,
// the menu bar, the toolbar controls, command groups, toolbars and toolbar
// groups. A definition with faults still gives the program every entry that
// could be read; each fault is posted with the file and the entry.
#include "ui/windows/jmenu_internal.h"

#include "kiv.h"
#include "kiv_jkeyboard.h"
#include "kiv_jmenu.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Turns JSON text into the program's commands, menus, toolbars and colours, and shortcut texts
// into key codes. The file function reads the text and passes it to the text function, which makes
// a Reader for that one pass. The Reader checks the outer shape first, and then goes through the
// sections in an order that lets later ones look up names made by earlier ones. A fault inside a
// section is posted and skipped, while a wrong outer shape ends the reading and leaves the
// previous definition in place. The dictionary read last is kept here and owned here.
t_dictionary *s_interface = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Lives for one reading; the file name serves only for the messages.
struct Reader {
    std::string file;

    void fault(const char *what, const std::string &entry) const
    {
        error("%s: %s %s", file.c_str(), entry.c_str(), what);
    }

    // The entries of an array value of the dictionary, or nothing (with a
    // fault when the key holds something else).
    bool array(t_dictionary *d, const char *key, long *ac, t_atom **av) const
    {
        *ac = 0;
        *av = nullptr;
        // A missing key is no fault: the sections are optional.
        if (!dictionary_hasentry(d, sym(key)))
            return false;
        t_atom one;
        if (dictionary_entryisatomarray(d, sym(key))) {
            return dictionary_getatoms(d, sym(key), ac, av) == 0;
        }
        if (dictionary_getatom(d, sym(key), &one) == 0 && atom_gettype(&one) == A_SYM) {
            // A list of one name: the JSON reader keeps a one-entry array as
            // the entry itself.
            if (dictionary_getatoms(d, sym(key), ac, av) == 0)
                return true;
        }
        // A lone dictionary passes as a list of one for the same reason as a lone name above. A
        // lone number is a fault.
        if (dictionary_entryisdictionary(d, sym(key)) && dictionary_getatoms(d, sym(key), ac, av) == 0)
            return true;
        fault("is not a list", std::string("\"") + key + "\"");
        return false;
    }

    // Checks the object's class before the cast and gives null for anything else, so callers need
    // just one test.
    static t_dictionary *as_dictionary(const t_atom *a)
    {
        if (atom_gettype(a) != A_OBJ)
            return nullptr;
        t_object *o = static_cast<t_object *>(atom_getobj(a));
        return o && object_classname(o) == gensym("dictionary") ? reinterpret_cast<t_dictionary *>(o)
                                                                : nullptr;
    }

    // Null both for a missing key and for a value that isn't a symbol; orempty turns that into the
    // empty symbol where a field needs one.
    static t_symbol *getsym(t_dictionary *d, const char *key)
    {
        t_atom a;
        if (dictionary_getatom(d, sym(key), &a) != 0)
            return nullptr;
        if (atom_gettype(&a) == A_SYM)
            return atom_getsym(&a);
        return nullptr;
    }

    // Accepts a symbol as well as a string object. The text is borrowed, so callers must not free
    // it.
    static const char *gettext(t_dictionary *d, const char *key)
    {
        t_symbol *s = getsym(d, key);
        if (s)
            return s->name;
        const char *text = nullptr;
        if (dictionary_entryisstring(d, sym(key)) && dictionary_getstring(d, sym(key), &text) == 0)
            return text;
        return nullptr;
    }

    // A missing key and a value that is no number both give the default.
    static long getlong(t_dictionary *d, const char *key, long def)
    {
        t_atom a;
        if (dictionary_getatom(d, sym(key), &a) != 0)
            return def;
        if (atom_gettype(&a) == A_LONG || atom_gettype(&a) == A_FLOAT)
            return static_cast<long>(atom_getlong(&a));
        return def;
    }

    // Keeps null out of the symbol fields, so that they can be compared with gensym("") directly.
    static t_symbol *orempty(t_symbol *s) { return s ? s : gensym(""); }

    // The names of a list of names; entries that are no names are faults.
    std::vector<t_symbol *> names(t_dictionary *d, const char *key, const std::string &entry) const
    {
        // Order and repeats are kept, and a faulty entry doesn't cost the others. A missing list
        // gives an empty result.
        std::vector<t_symbol *> out;
        long ac = 0;
        t_atom *av = nullptr;
        if (!array(d, key, &ac, &av))
            return out;
        for (long i = 0; i < ac; i++) {
            if (atom_gettype(av + i) == A_SYM)
                out.push_back(atom_getsym(av + i));
            else
                fault("holds an entry that is no name", entry);
        }
        return out;
    }

    // Calls fn(entry, name) for each dictionary of the list that has a
    // name; the others are faults.
    template <class F> void each_named(t_dictionary *d, const char *key, const char *kind, F &&fn) const
    {
        long ac = 0;
        t_atom *av = nullptr;
        if (!array(d, key, &ac, &av))
            return;
        for (long i = 0; i < ac; i++) {
            t_dictionary *entry = as_dictionary(av + i);
            t_symbol *name = entry ? getsym(entry, "name") : nullptr;
            if (!name || !name->name[0]) {
                // Counted from 1, as a reader of the file would: the third menu without a name is
                // "menu 3".
                fault("has no name", std::string(kind) + " " + std::to_string(i + 1));
                continue;
            }
            // fn can rely on a dictionary that isn't null and a name that isn't empty.
            fn(entry, name);
        }
    }

    void colors(t_dictionary *d) const
    {
        long ac = 0;
        t_atom *av = nullptr;
        if (!array(d, "colors", &ac, &av))
            return;
        // Done only when there are colours to read, and before the first of them is made.
        jcolor_initclass();
        for (long i = 0; i < ac; i++) {
            t_dictionary *c = as_dictionary(av + i);
            // The id must be a name; a number counts as missing.
            if (!c || !getsym(c, "id")) {
                fault("has no \"id\"", "colour " + std::to_string(i + 1));
                continue;
            }
            jcolor_fromdictionary(c);
        }
    }

    void styledefaults(t_dictionary *d) const
    {
        if (!dictionary_hasentry(d, sym("styledefaults")))
            return;
        t_object *defaults = nullptr;
        if (!dictionary_entryisdictionary(d, sym("styledefaults")) ||
            dictionary_getdictionary(d, sym("styledefaults"), &defaults) != 0 || !defaults) {
            fault("is not a dictionary", "\"styledefaults\"");
            return;
        }
        style_defaultcolors_fromdictionary(reinterpret_cast<t_dictionary *>(defaults));
    }

    void commands(t_dictionary *d) const
    {
        each_named(d, "commands", "command", [this](t_dictionary *c, t_symbol *name) {
            const char *shortcut = gettext(c, "shortcut");
            t_jcommand *cmd = jcommand_new(name, gettext(c, "label"), getsym(c, "target"),
                                           getsym(c, "message"), nullptr, getlong(c, "flags", 0));
            if (!cmd)
                return;
            // A shortcut that can't be read is a fault, but the command itself is kept.
            if (shortcut && *shortcut && jcommand_setshortcut(cmd, shortcut) != 0)
                fault((std::string("has a shortcut that cannot be read: \"") + shortcut + "\"").c_str(),
                      std::string("command \"") + name->name + "\"");
            // Without an "id" the command keeps the one it already has.
            cmd->id = getlong(c, "id", cmd->id);
            cmd->icon = orempty(getsym(c, "icon"));
            cmd->downicon = orempty(getsym(c, "downicon"));
            kiv::menu_setstring(cmd->caption, gettext(c, "caption"));
            kiv::menu_setstring(cmd->downcaption, gettext(c, "downcaption"));
            cmd->color = orempty(getsym(c, "color"));
            cmd->enummsg = orempty(getsym(c, "enummsg"));
            // Entries that were never listed are listed at the first showing.
            if (cmd->enummsg != gensym(""))
                cmd->invalid = 1;
            cmd->enabler = orempty(getsym(c, "enabler"));
            cmd->checked = getlong(c, "checked", 0) ? 1 : 0;
        });
    }

    void menus(t_dictionary *d) const
    {
        // Every menu first, so that a submenu may be defined after the menu
        // that opens it.
        std::vector<std::pair<t_jmenu *, t_dictionary *>> made;
        // Each menu is remembered with its dictionary, since its lines are added in the second
        // pass. The dictionaries stay alive throughout, as they belong to the definition being
        // read.
        each_named(d, "menus", "menu", [&made](t_dictionary *m, t_symbol *name) {
            t_jmenu *menu = jmenu_new(name, gettext(m, "label"));
            kiv::menu_clear(menu);
            menu->icon = orempty(getsym(m, "icon"));
            menu->downicon = orempty(getsym(m, "downicon"));
            kiv::menu_setstring(menu->caption, gettext(m, "caption"));
            kiv::menu_setstring(menu->downcaption, gettext(m, "downcaption"));
            menu->defaultcommand = orempty(getsym(m, "defaultcommand"));
            menu->flags = getlong(m, "flags", 0);
            made.emplace_back(menu, m);
        });
        // With the menus all made, menu A can open menu B even if B comes later in the file.
        for (auto &[menu, m] : made)
            lines(menu, m);
    }

    void lines(t_jmenu *menu, t_dictionary *m) const
    {
        std::string entry = std::string("menu \"") + menu->name->name + "\"";
        long ac = 0;
        t_atom *av = nullptr;
        if (!array(m, "items", &ac, &av))
            return;
        for (long i = 0; i < ac; i++) {
            // A plain name is a command, or a separator if it is "-". Submenus are written as
            // dictionaries instead, so a menu's name given here is reported as an unknown command.
            if (atom_gettype(av + i) == A_SYM) {
                t_symbol *name = atom_getsym(av + i);
                if (!std::strcmp(name->name, "-")) {
                    jmenu_addseparator(menu);
                } else if (t_jcommand *c = jcommand_lookup(name)) {
                    jmenu_add(menu, c);
                } else {
                    fault((std::string("names the unknown command \"") + name->name + "\"").c_str(), entry);
                }
                continue;
            }
            t_dictionary *line = as_dictionary(av + i);
            t_symbol *sub = line ? getsym(line, "submenu") : nullptr;
            if (!sub) {
                fault("has a line that is neither a command nor a submenu", entry);
                continue;
            }
            t_jmenu *submenu = jmenu_lookup(sub);
            // A menu that names itself as its submenu is refused with the same message.
            if (!submenu || submenu == menu)
                fault((std::string("names the unknown submenu \"") + sub->name + "\"").c_str(), entry);
            else
                jmenu_addsubmenu(menu, submenu);
        }
    }

    void menubar(t_dictionary *d) const
    {
        if (!dictionary_hasentry(d, sym("menubar")))
            return;
        t_object *bar = nullptr;
        if (!dictionary_entryisdictionary(d, sym("menubar")) ||
            dictionary_getdictionary(d, sym("menubar"), &bar) != 0 || !bar) {
            fault("is not a dictionary", "\"menubar\"");
            return;
        }
        auto *bd = reinterpret_cast<t_dictionary *>(bar);
        // This pass only reports unknown names; the bar is built from the whole dictionary below,
        // not from the names checked here.
        for (t_symbol *name : names(bd, "menus", "\"menubar\""))
            if (!jmenu_lookup(name))
                fault((std::string("names the unknown menu \"") + name->name + "\"").c_str(), "\"menubar\"");
        // If no bar can be made, mainbar_set isn't called.
        if (t_jmenubar *b = jmenubar_fromdictionary(bd, sym("kivmenubar"), sym("menus")))
            kiv::mainbar_set(b);
    }

    void controls(t_dictionary *d) const
    {
        each_named(d, "controls", "control", [](t_dictionary *c, t_symbol *name) {
            t_jcontrol *ctl = kiv::control_make(name);
            kiv::menu_setstring(ctl->label, gettext(c, "label"));
            ctl->classname = orempty(getsym(c, "classname"));
            // A control that gives no lengths gets 100 for both.
            ctl->length = getlong(c, "length", 100);
            ctl->minlength = getlong(c, "minlength", 100);
            ctl->extra = orempty(getsym(c, "extra"));
            ctl->color = orempty(getsym(c, "color"));
            ctl->enabler = orempty(getsym(c, "enabler"));
        });
    }

    void commandgroups(t_dictionary *d) const
    {
        // The names are stored as read, without checking that such commands exist.
        each_named(d, "commandgroups", "command group", [this](t_dictionary *g, t_symbol *name) {
            kiv::commandgroup_store(
                name, names(g, "commands", std::string("command group \"") + name->name + "\""));
        });
    }

    void toolbars(t_dictionary *d) const
    {
        each_named(d, "toolbars", "toolbar", [this](t_dictionary *t, t_symbol *name) {
            const std::string entry = std::string("toolbar \"") + name->name + "\"";
            // An item names a command, a menu, a control or a layout item
            // (spacer, separator); any other name is a fault, said once, and
            // is left out.
            std::vector<t_symbol *> items;
            // The lookups find only what has been made by now, so commands, menus and controls
            // have to be read before the toolbars.
            for (t_symbol *item : names(t, "commands", entry)) {
                const std::string n = item->name;
                if (n == "spacer" || n == "separator" || n == "-" || jcommand_lookup(item) ||
                    jmenu_lookup(item) || jcontrol_lookup(item))
                    items.push_back(item);
                else
                    fault((std::string("names the unknown command \"") + item->name + "\"").c_str(), entry);
            }
            kiv::toolbar_store(name, getlong(t, "flags", 0), items);
        });
    }

    void toolbargroups(t_dictionary *d) const
    {
        each_named(d, "toolbargroups", "toolbar group", [](t_dictionary *g, t_symbol *name) {
            t_jtoolbargroup *group = kiv::toolbargroup_make(name);
            // Unlike the fields of commands and menus, a toolbar not named here is null and not
            // the empty symbol.
            group->toolbar = getsym(g, "toolbar");
            group->toptoolbar = getsym(g, "toptoolbar");
            group->lefttoolbar = getsym(g, "lefttoolbar");
            group->righttoolbar = getsym(g, "righttoolbar");
        });
    }

    // Gives 0 when the sections could be gone through, even if single entries had faults, and -1
    // when the text isn't JSON or lacks the \"interface\" dictionary.
    t_kiv_err read(const char *text)
    {
        t_jsonreader *reader = jsonreader_new();
        if (!reader)
            return -1;
        t_atom result;
        // A number to start with, so that as_dictionary finds no object if the parser leaves the
        // atom alone.
        atom_setlong(&result, 0);
        if (jsonreader_parse(reader, text, &result) != 0) {
            char why[JSONREADER_ERRORSTRING_SIZE];
            // Asked for before the reader is freed, since the message comes from it.
            jsonreader_errorstring(reader, text, why);
            error("%s: the interface definition is not JSON: %s", file.c_str(), why);
            object_free(reader);
            return -1;
        }
        object_free(reader);
        t_dictionary *top = as_dictionary(&result);
        if (!top) {
            error("%s: the interface definition is not a JSON dictionary", file.c_str());
            // Valid JSON may still be something else, such as a list; whatever object was made
            // must be freed here.
            if (atom_gettype(&result) == A_OBJ && atom_getobj(&result))
                object_free(atom_getobj(&result));
            return -1;
        }
        t_object *iface = nullptr;
        if (!dictionary_entryisdictionary(top, sym("interface")) ||
            dictionary_getdictionary(top, sym("interface"), &iface) != 0 || !iface) {
            error("%s: the interface definition has no dictionary \"interface\"", file.c_str());
            // Frees the whole tree; nothing has been taken out of it yet.
            object_free(top);
            return -1;
        }
        // The definition's dictionary is kept for whoever asks for it; the
        // file's outer dictionary is dropped.
        dictionary_chuckentry(top, sym("interface"));
        // Only after the entry has been taken out: freeing the outer dictionary first would take
        // the definition with it.
        object_free(top);
        auto *d = reinterpret_cast<t_dictionary *>(iface);
        // The order matters: menu lines look up commands, the menu bar looks up menus, and
        // toolbars look up commands, menus and controls.
        colors(d);
        styledefaults(d);
        commands(d);
        controls(d);
        menus(d);
        menubar(d);
        commandgroups(d);
        toolbars(d);
        toolbargroups(d);
        // The old definition is freed only now, when the new one has been gone through. A failed
        // reading returns earlier and never gets here.
        if (s_interface)
            object_free(s_interface);
        s_interface = d;
        // Told last, when the new menus and the bar are in place.
        kiv::menubar_changed();
        return 0;
    }
};

struct NamedKey {
    const char *name;
    long key;
};

// The names are in lower case because shortcut_parse lowers the text before comparing. Codes must
// not be 0, which means "not found" there. Function keys are worked out and not listed.
const NamedKey k_keys[] = {
    {"space", JKEY_SPACEBAR},
    {"escape", JKEY_ESC},
    {"esc", JKEY_ESC},
    {"return", JKEY_RETURN},
    {"enter", JKEY_ENTER},
    {"tab", JKEY_TAB},
    {"delete", JKEY_DELETE},
    {"del", JKEY_DELETE},
    {"backspace", JKEY_BACKSPACE},
    {"insert", JKEY_INSERT},
    {"up", JKEY_UPARROW},
    {"down", JKEY_DOWNARROW},
    {"left", JKEY_LEFTARROW},
    {"right", JKEY_RIGHTARROW},
    {"pageup", JKEY_PAGEUP},
    {"pagedown", JKEY_PAGEDOWN},
    {"home", JKEY_HOME},
    {"end", JKEY_END},
    {"plus", '+'},
    {"minus", '-'},
};

std::string lower(std::string s)
{
    // Goes through unsigned char because std::tolower is undefined for negative values, which a
    // plain char may hold.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

namespace kiv
{

void interface_forget()
{
    if (s_interface)
        object_free(s_interface);
    // Cleared so that a second call does nothing and jmenu_interface_getdictionary answers null.
    s_interface = nullptr;
}

bool shortcut_parse(const char *text, long *key, long *modifiers)
{
    *key = 0;
    *modifiers = 0;
    // The outputs were set to 0 above and are filled only at the very end, so a refused text
    // leaves both at 0.
    if (!text || !*text)
        return false;
    std::string s = text;
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a trailing plus add an empty last part, which is refused below. With < the text
    // "A+" would pass as the key A.
    while (start <= s.size()) {
        size_t plus = s.find('+', start);
        // "Ctrl++" names the plus key itself.
        if (plus == start && plus + 1 == s.size()) {
            parts.push_back("+");
            break;
        }
        if (plus == std::string::npos) {
            parts.push_back(s.substr(start));
            break;
        }
        parts.push_back(s.substr(start, plus - start));
        start = plus + 1;
    }
    if (parts.empty() || parts.back().empty())
        return false;
    long mods = 0;
    // All parts but the last are modifiers: "Ctrl+Shift+S" gives two of them and the key "S". An
    // empty part, as in "Ctrl++S", matches none and refuses the text.
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        std::string m = lower(parts[i]);
        // Ctrl and Cmd share one modifier, so a definition can use either; Super is the one that
        // maps to eControlKey.
        if (m == "ctrl" || m == "control" || m == "cmd" || m == "command")
            mods |= eCommandKey;
        else if (m == "shift")
            mods |= eShiftKey;
        else if (m == "super" || m == "meta")
            mods |= eControlKey;
        else if (m == "alt" || m == "option")
            mods |= eAltKey;
        else
            return false;
    }
    std::string k = parts.back();
    long code = 0;
    if (k.size() == 1) {
        // Letters are lowered, so "Ctrl+S" and "Ctrl+s" are the same shortcut; Shift counts only
        // when it is written out.
        code = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(k[0])));
        // Only printable ASCII can be a single-character key.
        if (code < 32 || code > 126)
            return false;
    } else {
        std::string lk = lower(k);
        for (const NamedKey &n : k_keys)
            if (lk == n.name)
                code = n.key;
        // Function key codes count downwards: "F3" is JKEY_F1 - 2. Comparing with the number
        // written out again refuses "f01" and "f5x", which atoi alone would accept.
        if (!code && lk.size() >= 2 && lk[0] == 'f' && std::isdigit(static_cast<unsigned char>(lk[1]))) {
            int f = std::atoi(lk.c_str() + 1);
            if (f >= 1 && f <= 16 && lk == "f" + std::to_string(f))
                code = JKEY_F1 - (f - 1);
        }
        if (!code)
            return false;
    }
    *key = code;
    *modifiers = mods;
    return true;
}

} // namespace kiv

t_kiv_err jmenu_interface_fromtext(const char *text, const char *fromname)
{
    if (!text)
        return -1;
    // The name is only shown in messages, so a missing one gets a general description.
    Reader r{fromname && *fromname ? fromname : "interface definition"};
    return r.read(text);
}

t_kiv_err jmenu_interface_fromfile(const char *name, short path)
{
    // Copied first because name may be null, which a std::string can't be built from.
    std::string shown = name ? name : "";
    char sys[MAX_PATH_CHARS];
    if (!name || !*name || path_toabsolutesystempath(path, name, sys) != 0) {
        error("%s: can't find the interface definition", shown.empty() ? "kivinterface.json" : shown.c_str());
        return -1;
    }
    std::ifstream in(sys, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    // Catches a file that couldn't be opened as well as a failed read. An empty file gets through
    // and is left to the JSON parser.
    if (!in || in.bad()) {
        error("%s: can't read the interface definition", sys);
        return -1;
    }
    // The temporary string lives until the call returns, so its c_str() stays good for the whole
    // reading. Faults are posted with the full system path.
    return jmenu_interface_fromtext(text.str().c_str(), sys);
}

// Null until a definition has been read. The dictionary stays owned here, and the next successful
// reading or interface_forget frees it, so callers should ask again and not keep the pointer.
t_dictionary *jmenu_interface_getdictionary(void)
{
    return s_interface;
}
