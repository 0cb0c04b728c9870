/*
 * Shows the folders of the search path as numbered slots in a window and lets the user edit them.
 * A filepreferences object builds a patcher with an fpviewer box, whose table goes into a
 * component and a window. The table asks the box for its cells, and the box asks the pathslot
 * functions, which send a message to an owner object or, without one, use the global preferences.
 * Edits return the same way through setters that refuse read-only slots, then bring the rows up to
 * date. Pointers to the editing objects are checked against live() wherever the object may have
 * gone first.
 */
#include "ui/dataview/filepreferences.h"

#include "kernel/files/files_seams.h"
#include "model/document/patcher_load.h"
#include "ui/dataview/FilePreferencesComponent.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/windows/has_display.h"
#include "ui/windows/jwind_juce.h"

#include "kiv_jcolor.h"
#include "kiv_jdataview.h"
#include "kiv_jgraphics.h"
#include "kiv_jnewobj.h"
#include "kiv_jwind.h"
#include "kiv_locate.h"
#include "kiv_obex.h"
#include "kiv_path.h"
#include "kiv_preferences.h"
#include "kiv_translation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace
{

// Drops the signature, so each class_addmethod call has to state the argument types its function
// expects.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The marker for a slot without a path or a name. gensym gives one symbol for each text, so it can
// be compared by pointer.
t_symbol *none()
{
    return sym("<none>");
}

// Null, the marker and an empty name all count as unset, so callers may pass on whatever a lookup
// gave them.
bool is_none(t_symbol *s)
{
    return !s || s == none() || !*s->name;
}

// Carries a slot number or a set of flags through a message argument, which has the size of a
// pointer; aslong turns it back.
void *asarg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

long aslong(void *v)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(v));
}

// A global slot as the user set it: stored and written at once in every
// edition, since the window is where a user keeps folders for later runs.
void storeglobal(long slot, t_symbol *path, long flags, t_symbol *name)
{
    // A slot is written whole, so a caller that changes one part has to read the other two first
    // and pass them again.
    path_setprefstring(PATH_PREF_SEARCH, slot, path, flags, name, 0);
    path_writeprefpaths();
}

// The editing objects that exist now. fp_new adds to it and fp_free takes away, which lets late
// callbacks and orphaned boxes test a pointer without reading through it.
std::set<t_filepreferences *> &live()
{
    static std::set<t_filepreferences *> s;
    return s;
}

t_kivclass *s_class = nullptr;
t_kivclass *s_viewerclass = nullptr;
// The one object without an owner, which edits the global list; null until kiv_fileprefs first
// needs it.
t_filepreferences *s_global = nullptr;
// Place and size shared by all these windows: fp_close stores them and the next window made starts
// from them.
t_rect s_rect{200, 100, 585, 380};

const char *translated(const char *text)
{
    const char *t = str_tr(text);
    return t ? t : text;
}

// ---------------------------------------------------------------- the viewer box

// The table's rows are the slot numbers, from 1.
long slot_of(t_rowref row)
{
    // The reference is the number itself cast to a pointer: slot 3 is reference 3, with nothing to
    // allocate or free. Counting from 1 keeps a row apart from null, which
    // filepreferences_updatepaths passes to redraw them all.
    return aslong(row);
}

// The object behind a box, or null when the box has no owner yet or the owner has been freed. The
// cell functions below then show and change nothing.
t_filepreferences *editor_of(t_fpviewer *v)
{
    return v && v->owner && live().count(reinterpret_cast<t_filepreferences *>(v->owner))
               ? reinterpret_cast<t_filepreferences *>(v->owner)
               : nullptr;
}

void fpviewer_getcelltext(t_fpviewer *v, t_symbol *column, t_rowref row, char *text, long maxlen)
{
    t_filepreferences *x = editor_of(v);
    if (!text || maxlen <= 0)
        return;
    *text = 0;
    if (!x)
        return;
    // Stays null for the slot number, written directly, and for the checkbox columns, whose text
    // remains empty.
    t_symbol *value = nullptr;
    if (column == sym("slot"))
        std::snprintf(text, size_t(maxlen), "%ld", slot_of(row));
    else if (column == sym("name"))
        pathslot_getname(x->owner, slot_of(row), &value);
    else if (column == sym("path"))
        pathslot_getpath(x->owner, slot_of(row), &value);
    if (value)
        std::snprintf(text, size_t(maxlen), "%s", value->name);
}

// The flag a checkbox column stands for. The 0 for other columns also serves as the test for
// whether a column has checkboxes.
long flag_of(t_symbol *column)
{
    return column == sym("recursive")             ? PATHSLOT_SUBFOLDERS
           : column == sym("includeincollective") ? PATHSLOT_EMBEDDED
                                                  : 0;
}

void fpviewer_getcellvalue(t_fpviewer *v, t_symbol *column, t_rowref row, long *count, t_atom *atoms)
{
    // Text columns end with a count of 0, which says that they have no value here; their content
    // comes from fpviewer_getcelltext.
    t_filepreferences *x = editor_of(v);
    *count = 0;
    if (!x || !flag_of(column))
        return;
    long flags = 0;
    pathslot_getflags(x->owner, slot_of(row), &flags);
    // The comparison makes the value 1 or 0, whichever bit the flag uses.
    atom_setlong(atoms, (flags & flag_of(column)) != 0);
    *count = 1;
}

// A read-only slot edits nothing; an embedded folder goes into the
// collective whole, so its subfolders are no choice then.
long fpviewer_getcelleditable(t_fpviewer *v, t_symbol *column, t_rowref row)
{
    t_filepreferences *x = editor_of(v);
    if (!x || column == sym("slot") || pathslot_isreadonly(x->owner, slot_of(row)))
        return 0;
    // This applies to lists with an owner: in the global list the subfolders can be chosen for
    // each slot that is not read-only.
    if (column == sym("recursive") && x->owner) {
        long flags = 0;
        pathslot_getflags(x->owner, slot_of(row), &flags);
        return !(flags & PATHSLOT_EMBEDDED);
    }
    return 1;
}

void fpviewer_getcelltextcolor(t_fpviewer *v, t_symbol *, t_rowref row, t_jrgba *colour)
{
    t_filepreferences *x = editor_of(v);
    jcolor_getcolor(sym("kivwindow_posttext"), colour, nullptr);
    // Read-only slots are drawn at half strength: an alpha of 1 becomes 0.5.
    if (x && pathslot_isreadonly(x->owner, slot_of(row)))
        colour->alpha *= 0.5;
}

long fpviewer_rowcomponent(t_fpviewer *, t_symbol *column, t_rowref, long *options)
{
    if (flag_of(column))
        return JCOLUMN_COMPONENT_CHECKBOX;
    // The text has to arrive as one symbol, spaces included, because fpviewer_setvalue reads the
    // first atom and no more.
    if (column == sym("name")) {
        *options = JCOLUMN_TEXT_ONESYMBOL;
        return JCOLUMN_COMPONENT_TEXTEDITOR;
    }
    if (column == sym("path")) {
        // Typed in place, or chosen with the folder chooser at the right.
        *options = JCOLUMN_TEXT_ONESYMBOL | JCOLUMN_TEXT_FILECHOOSE | JCOLUMN_TEXT_FOLDERS;
        return JCOLUMN_COMPONENT_TEXTEDITOR;
    }
    return JCOLUMN_COMPONENT_NONE;
}

// Sends an edited cell to the setter of its column. Each setter checks for a read-only slot again
// and redraws the table; the slot column has no setter, so an edit there changes nothing.
void fpviewer_setvalue(t_fpviewer *v, t_symbol *column, t_rowref row, long ac, t_atom *av)
{
    t_filepreferences *x = editor_of(v);
    if (!x || ac <= 0 || !av)
        return;
    const long slot = slot_of(row);
    if (column == sym("name"))
        filepreferences_name_setvalue(x, slot, atom_getsym(av));
    else if (column == sym("path"))
        filepreferences_path_setvalue(x, slot, atom_getsym(av));
    else if (column == sym("recursive"))
        filepreferences_recursive_setvalue(x, slot, long(atom_getlong(av)));
    else if (column == sym("includeincollective"))
        filepreferences_includeincollective_setvalue(x, slot, long(atom_getlong(av)));
}

// The column's own name is the key of its clue, and the cells use the same clue as their header.
void fpviewer_columnclue(t_fpviewer *, t_symbol *column, t_symbol **category, t_symbol **key)
{
    *category = sym("filepreferenceswindow");
    *key = column;
}

void fpviewer_cellclue(t_fpviewer *v, t_symbol *column, t_rowref, t_symbol **category, t_symbol **key)
{
    fpviewer_columnclue(v, column, category, key);
}

// Removing and revealing depend on the selected rows, so each change of selection has the commands
// enabled or disabled anew.
void fpviewer_selection(t_fpviewer *v)
{
    if (t_filepreferences *x = editor_of(v))
        object_method(&x->ob, sym("refreshcommands"));
}

void fpviewer_selectedrow(t_fpviewer *v, t_rowref)
{
    fpviewer_selection(v);
}

void fpviewer_maketable(t_fpviewer *x)
{
    t_object *dv = jdataview_new();
    x->dv = dv;
    if (!dv)
        return;
    // The box is the client, so the messages named below arrive at methods that fpviewer_initclass
    // registers; the names have to agree in both places.
    jdataview_setclient(dv, &x->b.ob);
    jdataview_setheight(dv, long(x->rowheight > 0 ? x->rowheight : 22));
    jdataview_setfontname(dv, x->b.fontname);
    jdataview_setusesystemfont(dv, 0);
    // The table's text is a little smaller than the box's font: 14 gives 12.6.
    jdataview_setfontsize(dv, x->b.fontsize > 0 ? x->b.fontsize * 0.9 : 13);
    jdataview_setdragenabled(dv, 0);
    jdataview_setcanselectmultiple(dv, 1);
    jdataview_setautosizerightcolumn(dv, 1);
    jdataview_setcolumnheadercluemsg(dv, sym("columnclue"));
    jdataview_linktoolcolors(dv);
    struct {
        const char *name, *label;
        long width, minimum, maximum;
    } const columns[] = {{"slot", "#", 35, 20, 100},
                         {"name", "Name", 120, 35, 250},
                         {"path", "Path", 350, 35, 1000},
                         {"recursive", "Subfolders", 60, 20, 100},
                         {"includeincollective", "Embedded", 60, 20, 100}};
    for (const auto &c : columns) {
        t_object *col = jdataview_addcolumn(dv, sym(c.name), nullptr, 0);
        // "slot" is the one name here that begins with s, so its "#" is used as it is and the
        // other labels are translated.
        jcolumn_setlabel(col, sym(c.name[0] == 's' ? c.label : translated(c.label)));
        jcolumn_setminwidth(col, c.minimum);
        jcolumn_setmaxwidth(col, c.maximum);
        jcolumn_setwidth(col, c.width);
        // The slots follow their numbers' order.
        jcolumn_setsortable(col, 0);
        jcolumn_setdraggable(col, 0);
        jcolumn_setrowcomponentmsg(col, sym("fp_rowcomponent"));
        jcolumn_setvaluemsg(col, sym("fp_setvalue"), nullptr, nullptr);
        jcolumn_setcelltextcolormsg(col, sym("getcelltextcolor"));
        jcolumn_setcellcluemsg(col, sym("cellclue"));
    }
    // Hidden at first; makeWindow shows it for an object whose showincludeincollective is set.
    jdataview_colname_setvisible(dv, sym("includeincollective"), 0);
}

void *fpviewer_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_viewerclass)
        return nullptr;
    auto *x = static_cast<t_fpviewer *>(object_alloc(s_viewerclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 71, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->dv = nullptr;
    x->owner = nullptr;
    x->rowheight = 14;
    // The theme's colours come before the dictionary, so colours saved with the box replace them.
    jcolor_getcolor(sym("inspector_background"), &x->brgba, nullptr);
    jcolor_getcolor(sym("refbar_stripe2"), &x->frgba, nullptr);
    jcolor_getcolor(sym("inspector_selectedrow"), &x->frgba2, nullptr);
    attr_dictionary_process(&x->b.ob, d);
    // The table follows theme changes of these colours.
    jcolor_linkcolor(&x->b.ob, sym("inspector_background"), sym("brgba"));
    jcolor_linkcolor(&x->b.ob, sym("refbar_stripe2"), sym("frgba"));
    jcolor_linkcolor(&x->b.ob, sym("inspector_selectedrow"), sym("frgba2"));
    // Made after the attributes are applied, because the table takes its row height and font from
    // the box.
    fpviewer_maketable(x);
    jbox_ready(&x->b);
    return x;
}

void fpviewer_free(t_fpviewer *x)
{
    // The table goes while the box, its client, still exists.
    if (x->dv)
        object_free(x->dv);
    x->dv = nullptr;
    jbox_free(&x->b);
}

void fpviewer_paint(t_fpviewer *, t_object *) {}

void fpviewer_initclass()
{
    if (s_viewerclass)
        return;
    t_kivclass *c =
        class_new("fpviewer", fm(fpviewer_new), fm(fpviewer_free), sizeof(t_fpviewer), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // fpviewer_new needs the dictionary among its arguments and makes no box without it.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FONTATTR);
    class_addmethod(c, fm(fpviewer_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_getcelltext), "getcelltext", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_getcellvalue), "getcellvalue", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_getcelleditable), "getcelleditable", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_getcelltextcolor), "getcelltextcolor", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_rowcomponent), "fp_rowcomponent", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_setvalue), "fp_setvalue", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_columnclue), "columnclue", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_cellclue), "cellclue", A_CANT, 0);
    // Selecting and unselecting both end in fpviewer_selection, so the commands also follow when
    // the last row is let go.
    class_addmethod(c, fm(fpviewer_selectedrow), "selectedrow", A_CANT, 0);
    class_addmethod(c, fm(fpviewer_selection), "unselected", A_CANT, 0);
    for (auto [name, offset] :
         {std::pair{"brgba", offsetof(t_fpviewer, brgba)}, std::pair{"frgba", offsetof(t_fpviewer, frgba)},
          std::pair{"frgba2", offsetof(t_fpviewer, frgba2)}}) {
        class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr,
                                               fm(jgraphics_attr_setrgba), 0, long(offset)));
        class_attr_addattr_parse(c, name, "style", sym("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
    }
    class_addattr(c,
                  attr_offset_new("dv", sym("object"), 0, nullptr, nullptr, long(offsetof(t_fpviewer, dv))));
    class_addattr(c, attr_offset_new("rowheight", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_fpviewer, rowheight))));
    class_addattr(
        c, attr_offset_new("owner", sym("object"), 0, nullptr, nullptr, long(offsetof(t_fpviewer, owner))));
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_attr_addattr_parse(c, "rowheight", "default", sym("float64"), 0, "14.");
    class_register(sym("box"), c);
    // Set last, so a class that could not be made leaves it null and a later call can try again.
    s_viewerclass = c;
}

// ---------------------------------------------------------------- the window

std::string quoted(const char *title)
{
    // Quotes a title that has a space, so that it is read as one value: File Preferences gets
    // quotes, Paths stays bare.
    std::string t = title ? title : "";
    return t.find(' ') == std::string::npos ? t : "\"" + t + "\"";
}

// The application's default font, or Arial when the application object is missing or names none.
const char *systemfont()
{
    t_symbol *s = nullptr;
    if (t_object *k = sym("kiv")->thing)
        s = object_attr_getsym(k, sym("default_fontname"));
    return s && *s->name ? s->name : "Arial";
}

// Makes the patcher and the box inside it. False means that there is no patcher; a box that could
// not be made still gives true, with x->viewer null, which the code that needs the table checks
// for.
bool buildPatcher(t_filepreferences *x)
{
    x->patcher =
        jpatcher_newwindowpatcher(dictionary_fromtext(filepreferences_patchertext(x).c_str()), 1, &x->ob);
    if (!x->patcher)
        return false;

    char text[512];
    std::snprintf(text, sizeof text,
                  "@kivclass fpviewer @patching_rect %.6f %.6f %.6f %.6f @fontname \"%s\"\t\t@fontsize 14. "
                  "@rowheight 22.",
                  0.0, 0.0, s_rect.width, s_rect.height, systemfont());
    t_dictionary *bd = dictionary_fromtext(text);
    t_object *box = bd ? newobject_fromdictionary(x->patcher, bd) : nullptr;
    if (bd)
        object_free(bd);
    if (!box) {
        error("could not make fpviewer");
        return true;
    }
    x->viewer = reinterpret_cast<t_fpviewer *>(box);
    // A pointer cannot be written in the text above, so the owner is set here; until then
    // editor_of finds no object and the cells are empty.
    x->viewer->owner = &x->ob;
    // Lets fp_notify hear when the box is freed, even if the patcher stays.
    object_attach_byptr_register(&x->ob, box, sym("nobox"));
    return true;
}

// Takes the window and its content down in order: the window lets go of the component, which it
// does not own, then the component is deleted, then the window freed. Either may be missing
// already.
void dropWindow(t_filepreferences *x)
{
    if (kiv::KivTopLevelWindow *w = x->window ? jwind_getwindow(x->window) : nullptr)
        w->clearContentComponent();
    delete x->component;
    x->component = nullptr;
    if (x->window) {
        t_object *window = x->window;
        // Cleared before the free, so anything called during it finds no window.
        x->window = nullptr;
        object_free(window);
    }
}

void makeWindow(t_filepreferences *x)
{
    // A table made for a viewer that went (its patcher was freed) is made
    // again for the new one.
    if (x->component && x->component->getView().getDataView() != (x->viewer ? x->viewer->dv : nullptr))
        dropWindow(x);
    if (!x->component) {
        x->component = new FilePreferencesComponent(x);
        x->component->setSize(int(s_rect.width), int(s_rect.height));
    }
    // Set at each show, since the attribute may have changed after the component was made.
    x->component->setEmbeddedColumnShown(x->showincludeincollective != 0);
    // Without a display the component is still made and its table can be filled; just the window
    // is left out.
    if (x->window || !kiv::canShowWindows())
        return;
    jwind_initclass();
    x->window = static_cast<t_object *>(object_new(sym("nobox"), sym("jwind"), &x->ob));
    if (!x->window)
        return;
    jwind_settitle(x->window, juce::String::fromUTF8(x->title ? x->title->name : ""));
    object_method(x->window, sym("setrect"), &s_rect);
    // The window does not take ownership, so dropWindow has to delete the component. The false
    // keeps the window from following the component's size.
    if (kiv::KivTopLevelWindow *w = jwind_getwindow(x->window))
        w->setContentNonOwned(x->component, false);
}

// ---------------------------------------------------------------- messages

void fp_updatecommand(t_filepreferences *x, t_symbol *name, long *flag)
{
    if (flag && name)
        *flag = filepreferences_commandenabled(x, name);
}

// Brings both places that show the commands up to date: the component and the patcher's first
// view.
void fp_refreshcommands(t_filepreferences *x)
{
    if (x->component)
        x->component->refreshCommands();
    if (x->patcher)
        if (t_object *view = object_attr_getobj(x->patcher, sym("firstview")))
            object_method(view, sym("commandupdate"));
}

// The window's close box: the window goes, the object and its patcher stay
// for the next show; the owner hears that the editing is over.
void fp_close(t_filepreferences *x)
{
    // Read while the window still exists, for the next one to open in the same place.
    if (x->window)
        object_method(x->window, sym("getrect"), &s_rect);
    // The window goes after its own close callback has returned, unless the
    // object went first.
    juce::MessageManager::callAsync([x] {
        // The callback holds a bare pointer, and fp_free may have run since it was queued.
        if (!live().count(x))
            return;
        dropWindow(x);
        object_notify(&x->ob, sym("wclose"), nullptr);
    });
}

t_kiv_err fp_notify(t_filepreferences *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg != sym("free"))
        return 0;
    if (sender == x->patcher) {
        // The patcher was freed by someone else: the editing is over, and the box went with it.
        // The next filepreferences_doshow builds both again.
        object_notify(&x->ob, sym("wclose"), nullptr);
        object_detach_byptr(&x->ob, x->patcher);
        x->patcher = nullptr;
        x->viewer = nullptr;
    } else if (x->viewer && sender == &x->viewer->b.ob) {
        x->viewer = nullptr;
    }
    return 0;
}

void *fp_new(t_object *owner)
{
    auto *x = s_class ? static_cast<t_filepreferences *>(object_alloc(s_class)) : nullptr;
    if (!x)
        return nullptr;
    x->patcher = nullptr;
    x->viewer = nullptr;
    x->owner = owner;
    x->title = sym(translated("File Preferences"));
    x->showincludeincollective = 0;
    x->window = nullptr;
    x->component = nullptr;
    // Listed once every field has a value, as whoever finds it there may use it at once.
    live().insert(x);
    return x;
}

void fp_free(t_filepreferences *x)
{
    // Taken off the list first, so that a queued close or a cell request during the steps below no
    // longer reaches it.
    live().erase(x);
    dropWindow(x);
    if (x == s_global)
        s_global = nullptr;
    if (x->patcher) {
        t_object *p = x->patcher;
        // Detached before the free, so that fp_notify is not called for a patcher this function
        // frees itself.
        object_detach_byptr(&x->ob, p);
        x->patcher = nullptr;
        x->viewer = nullptr;
        object_free(p);
    }
}

// Opens the window for the global list. One object is kept and shown again each time; fp_free
// clears the pointer, so a freed one is replaced.
void kiv_fileprefs(t_object *)
{
    if (!s_global)
        s_global = filepreferences_new(nullptr);
    if (s_global)
        filepreferences_doshow(s_global);
}

// Handed to the files layer by filepreferences_initclass, so that it can ask for the global table
// to be refreshed.
const t_filesseam_filepreferences s_pathseam = {filepreferences_update};

} // namespace

// ---------------------------------------------------------------- path slots

void pathslot_getname(t_object *owner, long slot, t_symbol **name)
{
    if (!name)
        return;
    *name = none();
    if (owner)
        object_method(owner, sym("pathslot_getname"), asarg(slot), name);
    else
        path_getpreflabel(PATH_PREF_SEARCH, slot, name);
    // Only a null becomes the marker here; an empty name is returned as it is, whereas
    // pathslot_getpath turns an empty path into the marker too.
    if (!*name)
        *name = none();
}

void pathslot_getpath(t_object *owner, long slot, t_symbol **path)
{
    if (!path)
        return;
    *path = none();
    if (owner)
        object_method(owner, sym("pathslot_getpath"), asarg(slot), path);
    else
        path_getprefstring(PATH_PREF_SEARCH, slot, path);
    if (!*path || !*(*path)->name)
        *path = none();
}

void pathslot_getflags(t_object *owner, long slot, long *flags)
{
    if (!flags)
        return;
    *flags = 0;
    // An owner answers with the flags as the message's result, where name and path come back
    // through a pointer.
    if (owner)
        *flags = aslong(object_method(owner, sym("pathslot_getflags"), asarg(slot)));
    else
        path_getprefflags(PATH_PREF_SEARCH, slot, flags);
}

void pathslot_setname(t_object *owner, long slot, t_symbol *name)
{
    if (owner) {
        object_method(owner, sym("pathslot_setname"), asarg(slot), name);
        return;
    }
    t_symbol *path = none();
    long flags = 0;
    // Path and flags are read so that storing the new name does not lose them.
    pathslot_getpath(nullptr, slot, &path);
    pathslot_getflags(nullptr, slot, &flags);
    storeglobal(slot, path, flags, name);
}

// An owner is told of the new path and does the rest. For the global list the slot is stored
// first, then the running search path is changed to match: the old folder leaves it and the new
// one joins.
void pathslot_setpath(t_object *owner, long slot, t_symbol *path)
{
    if (owner) {
        object_method(owner, sym("pathslot_setpath"), asarg(slot), path);
        return;
    }
    t_symbol *old = none(), *name = none();
    long flags = 0;
    pathslot_getpath(nullptr, slot, &old);
    pathslot_getname(nullptr, slot, &name);
    pathslot_getflags(nullptr, slot, &flags);
    if (!path)
        path = none();
    storeglobal(slot, path, flags, name);
    // Symbols are compared by pointer; the same path again leaves the search path alone.
    if (old == path)
        return;
    if (!is_none(old))
        path_removenamed(old->name);
    // Any flag at all is passed on as 1, none as 0.
    if (!is_none(path))
        path_addnamed(PATH_PREF_SEARCH, path->name, int16_t(flags ? 1 : 0));
}

void pathslot_setflags(t_object *owner, long slot, long flags)
{
    if (owner) {
        object_method(owner, sym("pathslot_setflags"), asarg(slot), asarg(flags));
        return;
    }
    t_symbol *path = none(), *name = none();
    long old = 0;
    pathslot_getpath(nullptr, slot, &path);
    pathslot_getname(nullptr, slot, &name);
    pathslot_getflags(nullptr, slot, &old);
    storeglobal(slot, path, flags, name);
    // With the flags unchanged or no folder in the slot, the search path has nothing to update.
    if (old == flags || is_none(path))
        return;
    // The folder is taken out and added again, which is how the search path gets the new flag.
    path_removenamed(path->name);
    path_addnamed(PATH_PREF_SEARCH, path->name, int16_t(flags ? 1 : 0));
}

long pathslot_isreadonly(t_object *owner, long slot)
{
    if (owner)
        return aslong(object_method(owner, sym("pathslot_isreadonly"), asarg(slot)));
    // In the global list slots up to 4 are read-only, and 5 is the first the user can change.
    return slot < 5;
}

long pathslot_getprefsize(t_object *owner)
{
    if (owner)
        return aslong(object_method(owner, sym("pathslot_getprefsize")));
    return path_getprefsize(PATH_PREF_SEARCH);
}

void pathslot_addslot(t_object *owner, long slot, t_symbol *path, long flags, t_symbol *name, long embedded)
{
    if (owner) {
        // An owner gets the embedded choice folded into the flags: set or cleared by the last
        // argument, whatever the flags said before.
        const long f = embedded ? (flags | PATHSLOT_EMBEDDED) : (flags & ~long(PATHSLOT_EMBEDDED));
        object_method(owner, sym("pathslot_addslot"), asarg(slot), path ? path : none(), asarg(f), name);
        return;
    }
    char label[64];
    // A global slot added without a name gets one from its number: slot 7 becomes userpath_7.
    std::snprintf(label, sizeof label, "userpath_%ld", slot);
    storeglobal(slot, path ? path : none(), flags, name ? name : sym(label));
}

// Removes a slot from an owner's list. Without an owner nothing happens, because
// filepreferences_removepath clears global slots itself.
void pathslot_removeslot(t_object *owner, long slot)
{
    if (owner)
        object_method(owner, sym("pathslot_removeslot"), asarg(slot));
}

// The paths as text in a handle that the caller has to free, as filepreferences_listpaths does. It
// may be null.
t_handle pathslot_listpaths(t_object *owner)
{
    if (owner)
        return static_cast<t_handle>(object_method(owner, sym("pathslot_listpaths")));
    t_pathlink **list = path_searchlist();
    return path_tobuffer(list ? *list : nullptr);
}

// ---------------------------------------------------------------- File Preferences

std::string filepreferences_patchertext(t_filepreferences *x)
{
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid filepreferenceswindow",
        s_rect.x, s_rect.y, s_rect.width, s_rect.height, quoted(x && x->title ? x->title->name : "").c_str(),
        1.0, 1.0, 1.0, 1.0);
    return text;
}

t_filepreferences *filepreferences_new(t_object *owner)
{
    // The class has to be registered before object_new can find it; later calls return early from
    // the class set-up.
    filepreferences_initviews();
    return static_cast<t_filepreferences *>(object_new(sym("nobox"), sym("filepreferences"), owner));
}

t_filepreferences *filepreferences_global()
{
    return s_global;
}

// Builds what is missing and shows it. The order matters: the table comes with the patcher's box,
// the component needs the table, the rows need both, and the commands are judged last by the rows
// and their selection.
void filepreferences_doshow(t_filepreferences *x)
{
    if (!x)
        return;
    if (!x->patcher && !buildPatcher(x))
        return;
    makeWindow(x);
    if (x->window)
        object_method(x->window, sym("vis"));
    filepreferences_updatepaths(x);
    fp_refreshcommands(x);
}

void filepreferences_update()
{
    // While the global window is closed there is no component and nothing to refresh; the next
    // show reads the slots again.
    if (s_global && s_global->component)
        filepreferences_updatepaths(s_global);
}

// The rows are the slots 1 to n: rows come and go at the end, the others
// are drawn again.
void filepreferences_updatepaths(t_filepreferences *x)
{
    t_object *dv = x && x->viewer ? x->viewer->dv : nullptr;
    if (!dv)
        return;
    const long n = pathslot_getprefsize(x->owner);
    const long before = jdataview_getnumrows(dv);
    // With 6 rows and 4 slots, rows 6 and 5 go; with 4 rows and 6 slots, rows 5 and 6 are added
    // below and the table moves to row 6.
    for (long slot = before; slot > n; --slot)
        jdataview_deleterow(dv, asarg(slot));
    for (long slot = before + 1; slot <= n; ++slot)
        jdataview_addrow(dv, asarg(slot));
    if (n > before)
        jdataview_showrow(dv, asarg(n));
    jdataview_redrawrow(dv, nullptr);
}

// The slots of the selected rows, lowest first; empty when there is no table or no selection. The
// array from the table is this function's to free.
std::vector<long> filepreferences_selectedslots(t_filepreferences *x)
{
    std::vector<long> slots;
    t_object *dv = x && x->viewer ? x->viewer->dv : nullptr;
    long n = 0;
    t_rowref *rows = dv ? jdataview_getselectedrows(dv, &n) : nullptr;
    for (long i = 0; rows && i < n; ++i)
        slots.push_back(slot_of(rows[i]));
    if (rows)
        sysmem_freeptr(rows);
    // Callers depend on this order: front() is taken as the lowest slot, and removal goes from the
    // back.
    std::sort(slots.begin(), slots.end());
    return slots;
}

long filepreferences_commandenabled(t_filepreferences *x, t_symbol *command)
{
    if (!x || !command)
        return 0;
    if (command == sym("addpath"))
        return 1;
    const std::vector<long> selected = filepreferences_selectedslots(x);
    // Testing the lowest slot is enough for the global list, where the read-only slots come first:
    // 3 and 6 selected disables the command, 5 and 6 enables it.
    if (command == sym("removepath"))
        return !selected.empty() && !pathslot_isreadonly(x->owner, selected.front());
    if (command == sym("listpaths")) {
        // A global list always has its first slot; it counts once it is set.
        const long n = pathslot_getprefsize(x->owner);
        if (x->owner)
            return n > 0;
        t_symbol *first = none();
        pathslot_getpath(nullptr, 1, &first);
        return n > 1 || !is_none(first);
    }
    if (command == sym("revealinfinder"))
        return !selected.empty();
    return 0;
}

void filepreferences_name_setvalue(t_filepreferences *x, long slot, t_symbol *name)
{
    if (!x || pathslot_isreadonly(x->owner, slot))
        return;
    // An empty name is stored as the marker, so clearing the cell unsets the name.
    pathslot_setname(x->owner, slot, name && *name->name ? name : none());
    filepreferences_updatepaths(x);
}

void filepreferences_path_setvalue(t_filepreferences *x, long slot, t_symbol *path)
{
    if (!x || pathslot_isreadonly(x->owner, slot))
        return;
    if (!is_none(path)) {
        // Only folders can be searched.
        const juce::File f(juce::String::fromUTF8(path->name));
        // An existing file is refused, and the redraw puts the old path back in the cell. A path
        // that does not exist at present is accepted.
        if (f.existsAsFile()) {
            error("%s is not a folder", path->name);
            filepreferences_updatepaths(x);
            return;
        }
    }
    pathslot_setpath(x->owner, slot, is_none(path) ? none() : path);
    filepreferences_updatepaths(x);
}

void filepreferences_recursive_setvalue(t_filepreferences *x, long slot, long on)
{
    if (!x || pathslot_isreadonly(x->owner, slot))
        return;
    long flags = 0;
    // The flags are read first, so that changing this one keeps the others.
    pathslot_getflags(x->owner, slot, &flags);
    pathslot_setflags(x->owner, slot,
                      on ? (flags | PATHSLOT_SUBFOLDERS) : (flags & ~long(PATHSLOT_SUBFOLDERS)));
    filepreferences_updatepaths(x);
}

void filepreferences_includeincollective_setvalue(t_filepreferences *x, long slot, long on)
{
    if (!x || pathslot_isreadonly(x->owner, slot))
        return;
    long flags = 0;
    pathslot_getflags(x->owner, slot, &flags);
    pathslot_setflags(x->owner, slot, on ? (flags | PATHSLOT_EMBEDDED) : (flags & ~long(PATHSLOT_EMBEDDED)));
    filepreferences_updatepaths(x);
}

void filepreferences_addpath(t_filepreferences *x)
{
    if (!x)
        return;
    // The new slot goes one past the end: after 7 comes 8. In the global list a size of 2 would
    // give 3, which is raised to 5.
    long slot = pathslot_getprefsize(x->owner) + 1;
    // The global slots below 5 are start-up's, read-only and never saved: a
    // slot added there could be neither edited nor kept.
    if (!x->owner)
        slot = std::max(slot, 5L);
    // It starts without a folder, with its subfolders included, and the user fills in the path
    // afterwards.
    pathslot_addslot(x->owner, slot, none(), PATHSLOT_SUBFOLDERS, nullptr, 0);
    filepreferences_updatepaths(x);
    fp_refreshcommands(x);
}

void filepreferences_removepath(t_filepreferences *x)
{
    // The command may arrive as a message while nothing is selected, so the test is made here
    // again.
    if (!x || !filepreferences_commandenabled(x, sym("removepath")))
        return;
    std::vector<long> selected = filepreferences_selectedslots(x);
    if (x->owner) {
        // From the last, so that the numbers of the others stay what they
        // were when they were selected.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            if (!pathslot_isreadonly(x->owner, *it))
                pathslot_removeslot(x->owner, *it);
    } else {
        // Global slots are cleared in place, and the ones after them keep their numbers.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            const long slot = *it;
            if (pathslot_isreadonly(nullptr, slot))
                continue;
            t_symbol *path = none(), *name = none();
            long flags = 0;
            pathslot_getpath(nullptr, slot, &path);
            pathslot_getname(nullptr, slot, &name);
            pathslot_getflags(nullptr, slot, &flags);
            // The folder leaves the running search path while the slot still tells which one it
            // was.
            if (!is_none(path))
                path_removenamed(path->name);
            // The size is asked for at each step, since clearing the last slot may change it. The
            // last slot loses its name and flags too; one in the middle keeps them and loses just
            // its path.
            if (slot == pathslot_getprefsize(nullptr))
                storeglobal(slot, none(), 0, none());
            else
                storeglobal(slot, none(), flags, name);
        }
    }
    // The selected numbers may now belong to other slots or to none, and a second removal would
    // act on them.
    if (x->viewer && x->viewer->dv)
        jdataview_selectnone(x->viewer->dv);
    filepreferences_updatepaths(x);
    fp_refreshcommands(x);
}

void filepreferences_listpaths(t_filepreferences *x)
{
    if (!x || !filepreferences_commandenabled(x, sym("listpaths")))
        return;
    t_handle h = pathslot_listpaths(x->owner);
    if (!h)
        return;
    t_object *ed = jed_new(*h ? *h : "", nullptr);
    // The editor has been given the text by now, and the handle belongs to this function.
    sysmem_freehandle(h);
    if (ed)
        if (t_object *w = object_attr_getobj(ed, sym("wind")))
            jwind_settitle(w, juce::String::fromUTF8(translated("Path List")));
}

void filepreferences_revealinfinder(t_filepreferences *x)
{
    if (!x)
        return;
    for (long slot : filepreferences_selectedslots(x)) {
        t_symbol *path = none();
        pathslot_getpath(x->owner, slot, &path);
        // Slots without a path, and below those whose path cannot be resolved, are passed over,
        // and the rest are still shown.
        if (is_none(path))
            continue;
        int16_t id = 0;
        char name[MAX_FILENAME_CHARS] = "";
        if (path_frompathname(path->name, &id, name) != 0)
            continue;
        t_object *ws = static_cast<t_object *>(object_new(sym("nobox"), sym("workspace")));
        if (!ws)
            continue;
        // The folder is given as its path number and name, to a workspace object made for this one
        // call.
        object_method(ws, sym("revealinfinder"), asarg(id), name);
        object_free(ws);
    }
}

void filepreferences_initclass()
{
    if (s_class)
        return;
    t_kivclass *c =
        class_new("filepreferences", fm(fp_new), fm(fp_free), sizeof(t_filepreferences), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, fm(filepreferences_addpath), "addpath", 0);
    class_addmethod(c, fm(filepreferences_removepath), "removepath", 0);
    class_addmethod(c, fm(filepreferences_listpaths), "listpaths", 0);
    class_addmethod(c, fm(filepreferences_revealinfinder), "revealinfinder", 0);
    class_addmethod(c, fm(fp_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, fm(fp_refreshcommands), "refreshcommands", A_CANT, 0);
    class_addmethod(c, fm(fp_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(fp_close), "close", A_CANT, 0);
    class_addattr(c, attr_offset_new("owner", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_filepreferences, owner))));
    class_addattr(c, attr_offset_new("title", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_filepreferences, title))));
    class_addattr(c, attr_offset_new("showincludeincollective", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_filepreferences, showincludeincollective))));
    class_register(sym("nobox"), c);
    s_class = c;
    // Comes after the class is set. filepreferences_update does nothing without a global window,
    // so the files layer may call it from now on.
    filesseam_set_filepreferences(&s_pathseam);
}

// Registers both classes and puts this window behind the preferences object's "fileprefs" message.
// It may be called again: the classes are made once, and the method is replaced by the same
// function.
void filepreferences_initviews()
{
    filepreferences_initclass();
    fpviewer_initclass();
    if (t_kivclass *k = preferences_class())
        class_replacemethod(k, fm(kiv_fileprefs), "fileprefs", 0);
}
