/*
 * Builds a class at run time with a row for each colour it finds, and reads, writes, saves and
 * loads colours through those rows. The map in attributes() ties the code together: makeclass()
 * fills it through addattr(), the shared getter and setter look up in it which colour a row stands
 * for, and the file functions use it to choose what to write and accept. Editors hold no colours
 * themselves; values live in the colour table and the global style. coloreditor_get() must come
 * first, since it makes the class. The menu list leaves a table behind that a later load reads.
 */
#include "ui/windows/coloreditor.h"

#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_jcolor.h"
#include "kiv_jdialog.h"
#include "kiv_jmenu.h"
#include "kiv_locate.h"
#include "kiv_obex.h"
#include "kiv_path.h"
#include "kiv_preferences.h"
#include "kiv_style.h"
#include "kiv_translation.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Passes callbacks of differing signatures as the one type the class calls take. The cast drops
// all checking, so each function's parameters must be matched by hand to the way its message or
// attribute is called.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Falls back to the given text when there is no translation. The result may therefore be the
// argument itself and is valid only as long as that buffer, which is why labels built in local
// arrays are copied at once.
const char *tr(const char *text)
{
    const char *t = str_tr(text);
    return t ? t : text;
}

// An interface row and its off row carry the same key, the colour's id; only the kind tells which
// half of the record is meant.
enum class Kind { interface, off, style };

t_kivclass *s_class = nullptr;
// What each attribute stands for: an interface colour (on or off) by id,
// or a style default colour by key.
std::map<t_symbol *, std::pair<Kind, t_symbol *>> &attributes()
{
    // Built at the first call and kept for the whole run. The map is sorted by symbol address, so
    // going through it gives no alphabetical or otherwise stable order.
    static std::map<t_symbol *, std::pair<Kind, t_symbol *>> s;
    return s;
}
short s_savefolder = 0;
// Turns the entry numbers of the last menu list into files. It has to outlive the listing, because
// an entry is chosen later.
t_jmenu_enumtable *s_table = nullptr;

// One getter and one setter serve every row, so the attribute's name is their only clue to which
// colour is asked for.
t_symbol *attrname(t_object *attr)
{
    return reinterpret_cast<t_attr *>(attr)->name;
}

// Hands a colour out as four floats in the order red, green, blue, alpha, the order the setter
// takes back. An array allocated here passes to the caller, as coloreditor_savefile() shows by
// freeing it.
t_kiv_err put(const t_jrgba &c, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, v[i]);
    *ac = 4;
    return 0;
}

t_kiv_err colour_get(t_object *, t_object *attr, long *ac, t_atom **av)
{
    auto found = attributes().find(attrname(attr));
    if (found == attributes().end())
        return KIV_ERR_GENERIC;
    auto [kind, key] = found->second;
    t_jrgba on{}, off{};
    if (kind == Kind::style) {
        long n = 0;
        t_atom *v = nullptr;
        // Opaque black stands in when the style has no value or one of fewer than four atoms.
        t_jrgba c{0, 0, 0, 1};
        if (style_getvalueof(style_getglobal(), key, key, sym("default"), &n, &v, nullptr) == 0 && n >= 4)
            jcolor_atoms2color(n, v, &c);
        // The style's atoms can go here because the colour has already been converted into c.
        if (v)
            sysmem_freeptr(v);
        return put(c, ac, av);
    }
    if (jcolor_getcolor(key, &on, &off) != 0)
        return KIV_ERR_GENERIC;
    return put(kind == Kind::off ? off : on, ac, av);
}

// Four numbers are a colour; anything else is refused.
t_kiv_err colour_set(t_object *, t_object *attr, long ac, t_atom *av)
{
    // Unknown names and any count but four are turned away before anything is touched, so a
    // malformed entry in a colour file leaves that colour as it was.
    auto found = attributes().find(attrname(attr));
    if (found == attributes().end() || ac != 4 || !av)
        return KIV_ERR_GENERIC;
    auto [kind, key] = found->second;
    if (kind == Kind::style)
        return style_setvalueof(style_getglobal(), key, sym("default"), ac, av);
    t_jrgba c{};
    jcolor_atoms2color(ac, av, &c);
    if (kind == Kind::off) {
        // The off colour changes quietly: nothing bound to it is told.
        if (t_jcolor *record = jcolor_lookup(key)) {
            record->offcolor = c;
            return 0;
        }
        return KIV_ERR_GENERIC;
    }
    t_jrgba off{};
    // jcolor_setcolor() takes both halves, so the present off colour is fetched and passed back;
    // otherwise a change of the on colour would overwrite it.
    jcolor_getcolor(key, nullptr, &off);
    return jcolor_setcolor(key, &c, &off);
}

void addattr(t_kivclass *c, t_symbol *name, Kind kind, t_symbol *key, const std::string &label,
             const char *category, const t_jrgba &deflt)
{
    // The first row to claim a name keeps it. Interface colours are added before style colours, so
    // they win when both use the same key.
    if (attributes().count(name))
        return;
    // The map entry and the class attribute must share this name, or the getter and setter would
    // refuse the row.
    attributes()[name] = {kind, key};
    class_addattr(c, attribute_new(name->name, sym("atom"), 0, fm(colour_get), fm(colour_set)));
    class_attr_addattr_parse(c, name->name, "style", sym("symbol"), 0, "rgba");
    class_attr_addattr_format(c, name->name, "label", sym("symbol"), 0, "s", sym(label.c_str()));
    if (category && *category)
        class_attr_addattr_format(c, name->name, "category", sym("symbol"), 0, "s", sym(category));
    char text[128];
    // The default is parsed from text, so it is rounded to four decimals: opaque black becomes
    // "0.0000 0.0000 0.0000 1.0000".
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", deflt.red, deflt.green, deflt.blue, deflt.alpha);
    class_attr_addattr_parse(c, name->name, "default", sym("atom"), 0, text);
}

// Runs its body once. The rows are fixed at that moment, so colours added to the table afterwards
// get none.
void makeclass()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("coloreditor", fm(+[]() -> void * {
                                  // s_class is read when an object is made, not when the class is
                                  // defined, so it has to be set before the first object_new().
                                  t_object *x = static_cast<t_object *>(object_alloc(s_class));
                                  if (x) {
                                      object_register_unique(sym("nobox"), sym("__coloreditor__"), x);
                                      sym("__coloreditor__")->thing = x;
                                  }
                                  return x;
                              }),
                              fm(+[](t_object *x) {
                                  // Cleared only if it still points to this object: freeing an
                                  // older editor must not hide a newer one.
                                  if (sym("__coloreditor__")->thing == x)
                                      sym("__coloreditor__")->thing = nullptr;
                              }),
                              sizeof(t_object), nullptr, 0);
    if (!c)
        return;
    // What an inspector opened on the editor asks: the "Interface Colors"
    // window.
    class_addmethod(c, fm(+[](t_object *, t_symbol **s) -> void * {
                        if (s)
                            *s = sym(tr("Interface Colors"));
                        return nullptr;
                    }),
                    "inspector_title", A_CANT, 0);
    class_addmethod(c, fm(+[](t_object *, t_object *inspector) -> void * {
                        if (inspector)
                            object_attr_setlong(inspector, sym("name_width"), 260);
                        return nullptr;
                    }),
                    "inspector_customize", A_CANT, 0);
    class_addmethod(c, fm(+[](t_object *, t_symbol **s) -> void * {
                        if (s)
                            *s = sym("coloreditorwindow");
                        return nullptr;
                    }),
                    "inspector_toolbarid", A_CANT, 0);
    long n = 0;
    t_symbol **ids = nullptr;
    if (jcolor_getnames(&n, &ids) == 0 && ids) {
        for (long i = 0; i < n; i++) {
            t_jcolor *record = jcolor_lookup(ids[i]);
            if (!record)
                continue;
            const std::string label = tr(record->label && *record->label ? record->label : ids[i]->name);
            const char *category = record->category && *record->category ? tr(record->category) : nullptr;
            addattr(c, ids[i], Kind::interface, ids[i], label, category, record->oncolor);
            // A record with the lowest flag bit set gets no off row. Otherwise an id "x" labelled
            // "X" gives a second row, "x_off", labelled "X (off)".
            if (!(record->flags & 1)) {
                char off[256];
                std::snprintf(off, sizeof off, "%s_off", ids[i]->name);
                char offlabel[512];
                std::snprintf(offlabel, sizeof offlabel, "%s (off)", label.c_str());
                addattr(c, sym(off), Kind::off, ids[i], tr(offlabel), category, record->offcolor);
            }
        }
        sysmem_freeptr(ids);
    }
    // A temporary dictionary that serves only to list the style colours and their defaults; keys
    // and dictionary are both released below.
    if (t_dictionary *d = dictionary_new()) {
        style_defaultcolors_appendtodictionary(d);
        long count = 0;
        t_symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(d, &count, &keys) == 0 && keys) {
            for (long i = 0; i < count; i++) {
                // Keys containing this text get no row, so they are neither saved nor loaded.
                if (std::strstr(keys[i]->name, "bgfillcolor_"))
                    continue;
                long ac = 0;
                t_atom *av = nullptr;
                t_jrgba value{0, 0, 0, 1};
                if (dictionary_getatoms(d, keys[i], &ac, &av) == 0 && ac >= 4)
                    jcolor_atoms2color(ac, av, &value);
                addattr(c, keys[i], Kind::style, keys[i], tr(keys[i]->name), tr("Style"), value);
            }
            dictionary_freekeys(d, count, keys);
        }
        object_free(d);
    }
    class_register(sym("nobox"), c);
    // Set last, so a failed class_new() leaves it null and the next call tries again.
    s_class = c;
}

// The "interfaces" folder on the search path, or in the support folder.
short interfacesfolder()
{
    int16_t interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) == 0 && interfaces)
        return interfaces;
    const int16_t support = path_getsupportpath();
    if (support && path_getpath(support, "interfaces", &interfaces) == 0)
        return interfaces;
    return 0;
}

// Gives 0 for names with the suffix anywhere in them and 1 for all others.
long notcolors(const char *name, short, t_fourcc, void *)
{
    return std::strstr(name, ".kivcolors") ? 0 : 1;
}

std::string withsuffix(const char *name)
{
    std::string file = name;
    // The suffix is ten characters long. Testing the size first keeps the unsigned subtraction
    // from wrapping on short names: "dark" becomes "dark.kivcolors", while "dark.kivcolors" stays
    // as it is.
    if (file.size() < 10 || file.compare(file.size() - 10, 10, ".kivcolors") != 0)
        file += ".kivcolors";
    return file;
}

void kiv_savecolors(t_object *)
{
    const short folder = coloreditor_savefolder();
    if (!folder)
        return;
    char full[MAX_PATH_CHARS] = "";
    path_topathname(folder, "", full);
    std::fprintf(stderr, "path is %s\n", full);
    char *name = nullptr;
    // A cancelled dialog or an empty name ends the command without writing or reporting anything.
    if (!jdialog_showtext(tr("Color Filename"), "untitled", 0, &name) || !name)
        return;
    const std::string given = name;
    sysmem_freeptr(name);
    if (given.empty())
        return;
    if (coloreditor_savefile(coloreditor_get(), given.c_str(), folder) != 0)
        error("savecolors: %s could not be written", withsuffix(given.c_str()).c_str());
    jmenu_command_invalidate(sym("loadcolorfile"), nullptr, nullptr);
}

// From the menu: the entry's id and number; by message: a file name.
void kiv_loadcolorfile(t_object *, t_symbol *, long ac, t_atom *av)
{
    if (ac < 1)
        return;
    std::string file;
    short folder = 0;
    if (atom_gettype(av) == A_SYM) {
        file = withsuffix(atom_getsym(av)->name);
    } else if (s_table) {
        char name[MAX_FILENAME_CHARS] = "";
        t_fourcc type = 0;
        if (jmenu_enumerate_getfile(s_table, long(atom_getlong(av)), &type, name, &folder, nullptr) != 0)
            return;
        file = name;
    }
    t_object *editor = coloreditor_get();
    // Only a menu choice brings a folder. A name sent by message leaves it 0 and goes on to the
    // interfaces folder, then the save folder, so a file in the first hides its namesake in the
    // second.
    if (folder && coloreditor_loadfile(editor, file.c_str(), folder) == 0)
        return;
    if (coloreditor_loadfile(editor, file.c_str(), interfacesfolder()) != 0 &&
        coloreditor_loadfile(editor, file.c_str(), coloreditor_savefolder()) != 0)
        error("loadcolorfile: %s could not be read", file.c_str());
}

// Options > Interface Colors...: the editor in an inspector window of its
// own (the data views' inspector, found by its class name).
void kiv_interfacecolors(t_object *)
{
    t_object *editor = coloreditor_get();
    if (!editor || !class_findbyname(sym("nobox"), sym("inspectorcontroller")))
        return;
    t_atom a;
    atom_setobj(&a, editor);
    object_new_typed(sym("nobox"), sym("inspectorcontroller"), 1, &a);
}

void kiv_listcolorfiles(t_object *, t_jmenu *menu)
{
    coloreditor_listcolorfiles(menu);
}

} // namespace

void coloreditor_initclass()
{
    // The handlers go onto the preferences class and ignore the object they are called on; without
    // that class nothing is installed.
    if (t_kivclass *k = preferences_class()) {
        class_replacemethod(k, fm(kiv_savecolors), "savecolors", 0);
        class_replacemethod(k, fm(kiv_loadcolorfile), "loadcolorfile", A_GIMME, 0);
        class_replacemethod(k, fm(kiv_listcolorfiles), "listcolorfiles", A_CANT, 0);
        class_replacemethod(k, fm(kiv_interfacecolors), "interfacecolors", 0);
    }
}

t_object *coloreditor_get()
{
    makeclass();
    if (t_object *x = sym("__coloreditor__")->thing)
        return x;
    return static_cast<t_object *>(object_new(sym("nobox"), sym("coloreditor")));
}

short coloreditor_savefolder()
{
    // Only a success is remembered, so a failed lookup is tried again at the next call.
    if (s_savefolder)
        return s_savefolder;
    int16_t prefs = 0, folder = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0 || !prefs)
        return 0;
    if (path_getpath(prefs, "customized-interfaces", &folder) != 0 &&
        path_createfolder(prefs, "customized-interfaces", &folder) != 0)
        return 0;
    s_savefolder = folder;
    return folder;
}

t_kiv_err coloreditor_savefile(t_object *editor, const char *name, short folder)
{
    if (!editor || !name || !*name || !folder)
        return KIV_ERR_GENERIC;
    t_dictionary *d = dictionary_new();
    if (!d)
        return KIV_ERR_OUT_OF_MEM;
    for (auto &[attr, what] : attributes()) {
        long ac = 0;
        t_atom *av = nullptr;
        // Goes through the same getter an inspector would use. A row whose value cannot be read is
        // left out of the file rather than stopping the save.
        if (object_attr_getvalueof(editor, attr, &ac, &av) == 0 && ac > 0)
            dictionary_appendatoms(d, attr, ac, av);
        if (av)
            sysmem_freeptr(av);
    }
    const t_kiv_err err = dictionary_write(d, withsuffix(name).c_str(), folder);
    object_free(d);
    return err;
}

t_kiv_err coloreditor_loadfile(t_object *editor, const char *filename, short folder)
{
    if (!editor || !filename || !folder)
        return KIV_ERR_GENERIC;
    t_dictionary *d = nullptr;
    if (dictionary_read(filename, folder, &d) != 0 || !d)
        return KIV_ERR_GENERIC;
    long count = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys(d, &count, &keys) == 0 && keys) {
        for (long i = 0; i < count; i++) {
            // Restricts a file to the colour rows, so a stray key cannot set some other attribute
            // of the editor.
            if (!attributes().count(keys[i]))
                continue;
            long ac = 0;
            t_atom *av = nullptr;
            // The result is not looked at: one refused colour does not stop the rest, and those
            // already set stay set.
            if (dictionary_getatoms(d, keys[i], &ac, &av) == 0)
                object_attr_setvalueof(editor, keys[i], ac, av);
        }
        dictionary_freekeys(d, count, keys);
    }
    object_free(d);
    return 0;
}

void coloreditor_listcolorfiles(t_jmenu *menu)
{
    if (!menu)
        return;
    // The old table goes before the new list is built, since entry numbers mean something only for
    // the latest list. Both folders below fill the same table.
    if (s_table)
        jmenu_enumtable_free(s_table);
    s_table = jmenu_enumtable_new();
    t_jcommand *c = jcommand_lookup(sym("loadcolorfile"));
    const short interfaces = interfacesfolder();
    const short saved = coloreditor_savefolder();
    if (interfaces)
        jmenu_enumerate_path(menu, c, interfaces, JMENU_ENUMERATE_STRIPSUFFIX, notcolors, nullptr, 0, s_table,
                             nullptr);
    if (saved)
        jmenu_enumerate_path(menu, c, saved, JMENU_ENUMERATE_STRIPSUFFIX | JMENU_ENUMERATE_KEEP, notcolors,
                             nullptr, 0, s_table, nullptr);
}
