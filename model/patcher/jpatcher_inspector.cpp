// What a patcher answers the inspector, the menu of the box that holds it,
// the box transforms and the tab bar, and the small messages other parts
// send a patcher (its class namespace, the undo history's position, its
// errors for the window's message bar).
#include "model/patcher/jpatcher_inspector.h"

#include "kiv_atomarray.h"
#include "kiv_jbox.h"
#include "kiv_translation.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"
#include "model/editing/clipboard_edits.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_write.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_names.h"
#include "model/patcher/patchertabimpl.h"

#include <cstdio>
#include <string>

namespace
{

// Answers what others ask of a patcher, mostly by filling out pointers that may be null. The box
// menu works in two calls to one function: item 0 returns the labels and their count, and a later
// call with the chosen item tests the patcher's state again and acts on it. The two transforms
// build a dictionary for a replacement box from the patcher's contents and the text of its present
// box. jpatcher_inspector_addmethods puts most of this on the class by name, and the small
// messages at the end pass on to the error display or the undo controller.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast checks nothing, so functions that may be given another kind of object test
// jpatcher_is_patcher first.
t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

const char *name_of(t_object *x)
{
    t_symbol *name = jp(x)->name;
    return name && name->name ? name->name : "";
}

// ---------------------------------------------------------------- inspector

void *m_inspector_rect(t_object *, t_rect *r)
{
    if (r)
        *r = {100, 100, 560, 500};
    return nullptr;
}

void *m_inspector_color(t_object *, t_jrgba *c)
{
    if (c)
        *c = {243 / 255.0, 237 / 255.0, 235 / 255.0, 1.0};
    return nullptr;
}

void *m_inspector_title(t_object *x, t_symbol **title)
{
    if (title) {
        char text[1024];
        sprintf_tr(text, "%s inspector", name_of(x));
        *title = sym(text);
    }
    return nullptr;
}

void *m_inspector_customize(t_object *, t_object *inspector)
{
    if (inspector)
        object_attr_setlong(inspector, sym("name_width"), 260);
    return nullptr;
}

// Hands back the names of the default font attributes, not their values. Each pointer is tested by
// itself, so a caller may ask for one alone.
void *m_inspector_fontattr(t_object *, t_symbol **name, t_symbol **size, t_symbol **face)
{
    if (name)
        *name = sym("default_fontname");
    if (size)
        *size = sym("default_fontsize");
    if (face)
        *face = sym("default_fontface");
    return nullptr;
}

void *m_inspector_toolbarid(t_object *, t_symbol **id)
{
    if (id)
        *id = sym("patcherinspector");
    return nullptr;
}

// ---------------------------------------------------------------- the holding box's menu

// "[name]" is shown as "name": the leading brackets and the one closing them.
std::string shown_name(const char *name)
{
    std::string s(name ? name : "");
    size_t lead = 0;
    while (lead < s.size() && s[lead] == '[')
        lead++;
    if (lead == 0)
        return s;
    s.erase(0, lead);
    // However many leading brackets were cut, one character is dropped from the end: "[foo]"
    // becomes "foo". For "[" nothing is left by now, and pop_back on an empty string is undefined,
    // hence the test.
    if (!s.empty())
        s.pop_back();
    return s;
}

bool unedited_abstraction(t_object *x)
{
    return jp(x)->box && jp(x)->abstraction && !jp(x)->editedabstraction;
}

// A box that shows its patcher inside itself.
bool shown_in_box(t_object *x)
{
    // The nogood test comes before the class name is asked for. Names are interned symbols, so
    // comparing pointers is enough.
    t_object *box = jp(x)->box;
    return box && !object_isnogood(box) && object_classname(box) == sym("bpatcher");
}

t_atomarray *labels_of(std::initializer_list<std::string> texts)
{
    t_atomarray *a = atomarray_new(0, nullptr);
    for (const std::string &t : texts) {
        t_atom at;
        atom_setsym(&at, sym(t.c_str()));
        atomarray_appendatom(a, &at);
    }
    return a;
}

void open_new_view(t_object *x)
{
    t_atom args[2];
    atom_setobj(args, x);
    atom_setsym(args + 1, sym("jwind"));
    if (auto *view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, args)))
        object_method(view, sym("vis"));
}

// Copies by way of a dictionary: x is written into d and pasted into a new default patcher, which
// is shown last so that its window opens with the contents in place.
void new_patcher_with_contents(t_object *x)
{
    t_object *made = jpatcher_newdefault();
    t_dictionary *d = dictionary_new();
    if (!made || !d || jpatcher_appendtodictionary(x, d) != 0) {
        if (d)
            object_free(d);
        return;
    }
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(made));
    if (c)
        jpatchercontroller_pastefromdictionary(c, d, 0);
    else
        jpatcher_pastefromdictionary(made, d);
    object_free(d);
    object_method(made, sym("vis"));
}

// ---------------------------------------------------------------- transforms

std::string box_text(t_object *x)
{
    // The text field is tried first; the atoms serve when there is no field or its text is empty.
    // Without a box both are null and the result is empty.
    t_object *box = jp(x)->box;
    t_object *field = box ? jbox_get_textfield(box) : nullptr;
    char *text = nullptr;
    long size = 0;
    if (field)
        object_method(field, sym("gettextptr"), &text, &size);
    // Passing the string on through c_str() cuts it at the first zero byte, so a size that counts
    // the terminator adds nothing to the text.
    if (text && size > 0)
        return std::string(text, size_t(size)).c_str();
    // A box that was never shown keeps its text as atoms only.
    t_atombuf *atoms = box ? reinterpret_cast<t_jbox *>(box)->boxtext : nullptr;
    std::string out;
    char *made = nullptr;
    long length = 0;
    if (atoms && atoms->count > 0 && atom_gettext(long(atoms->count), atoms->atoms, &length, &made, 0) == 0 && made)
        out = made;
    // Tested apart from the conversion's result, so that a buffer left by a failed call is freed
    // too.
    if (made)
        sysmem_freeptr(made);
    return out;
}

// Makes one quoted token for dictionary_sprintf, so spaces do not split it: a"b becomes "a\"b".
std::string quoted(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

void jpatcher_transform_tobpatcher(t_object *x, t_symbol *, t_dictionary **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!jpatcher_is_patcher(x))
        return;
    long ac = 0;
    t_atom *av = nullptr;
    const std::string text = box_text(x);
    if (!text.empty())
        atom_setparse(&ac, &av, text.c_str());
    // An abstraction can be named and found again through its file; a patcher without a path has
    // to carry its contents, which are appended below.
    const bool abstraction = jp(x)->path != 0;
    t_dictionary *d = abstraction ? dictionary_sprintf("@kivclass bpatcher @name %s", quoted(name_of(x)).c_str())
                                  : dictionary_sprintf("@kivclass bpatcher @embed 1");
    if (d && !abstraction)
        jpatcher_appendtodictionary(x, d);
    // The first atom is the object's name and is left out: the box text "foo 1 2" gives three
    // atoms and args of 1 2. With a single atom no args entry is made.
    if (d && ac > 1)
        dictionary_appendatoms(d, sym("args"), ac - 1, av + 1);
    if (av)
        sysmem_freeptr(av);
    *out = d;
}

// Embeds the contents whether or not the patcher has a path. The box text "foo 1" becomes "patcher
// foo 1", so the old name and arguments follow the new object name.
void jpatcher_transform_tosubpatcher(t_object *x, t_symbol *, t_dictionary **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!jpatcher_is_patcher(x))
        return;
    const std::string text = "patcher " + box_text(x);
    t_dictionary *d = dictionary_sprintf("@kivclass newobj @text %s", quoted(text).c_str());
    if (d)
        jpatcher_appendtodictionary(x, d);
    *out = d;
}

void *jpatcher_transfprm_subpatcher_enable(t_object *x, long *out)
{
    if (out)
        *out = jpatcher_is_patcher(x) && jp(x)->path != 0 ? 1 : 0;
    return nullptr;
}

long jpatcher_contextmenu(t_object *x, long item, t_atomarray **labels)
{
    if (!jpatcher_is_patcher(x))
        return 0;
    if (item == 0) {
        // Cleared first, so a caller that gets 0 finds null and not an old pointer.
        if (labels)
            *labels = nullptr;
        if (unedited_abstraction(x)) {
            if (labels)
                *labels = labels_of({std::string(str_tr("Open Original")) + " " + quoted(shown_name(name_of(x)))});
            return 1;
        }
        // Reached after the abstraction test, so an unedited abstraction in a bpatcher offers its
        // original and not these two.
        if (shown_in_box(x)) {
            char first[1024], second[1024];
            sprintf_tr(first, "New Patcher With Contents of %s", name_of(x));
            sprintf_tr(second, "New View of %s", name_of(x));
            if (labels)
                *labels = labels_of({first, second});
            return 2;
        }
        return 0;
    }
    // The tests keep the order used for item 0, so that the numbers fit the labels shown. An
    // unedited abstraction has one label, so the item's value is not looked at there.
    if (unedited_abstraction(x))
        object_method(x, sym("openoriginal"));
    else if (shown_in_box(x) && item == 2)
        open_new_view(x);
    else if (shown_in_box(x) && item == 1)
        new_patcher_with_contents(x);
    return 0;
}

// Tabs are tried from index 0 and the first match wins when names repeat. No tab list or no match
// gives null.
t_object *jpatcher_gettabpatcherbyname(t_object *x, t_symbol *name)
{
    t_linklist *tabs = jpatcher_is_patcher(x) ? jp(x)->tabs : nullptr;
    for (long i = 0; tabs && i < linklist_getsize(tabs); i++) {
        auto *tab = static_cast<t_patchertabimpl *>(linklist_getindex(tabs, i));
        if (jpatcher_matchtabname(tab, name))
            return tab->patcher;
    }
    return nullptr;
}

t_object *jpatcher_gettabpatcherbyindex(t_object *x, long index)
{
    t_linklist *tabs = jpatcher_is_patcher(x) ? jp(x)->tabs : nullptr;
    if (!tabs || index < 0 || index >= linklist_getsize(tabs))
        return nullptr;
    auto *tab = static_cast<t_patchertabimpl *>(linklist_getindex(tabs, index));
    return tab ? tab->patcher : nullptr;
}

namespace
{

// A null symbol is ignored, so the namespace cannot be cleared this way.
void m_setclassnamespace(t_object *x, t_symbol *s)
{
    if (jpatcher_is_patcher(x) && s)
        jp(x)->classnamespace = s;
}

// The position is truncated toward zero: 3.9 goes to 3. Without a controller nothing happens.
void m_setundoredopos(t_object *x, double position)
{
    if (auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x)))
        jpatchercontroller_undo_or_redo_to_position(c, t_atom_long(position));
}

void m_origin(t_object *, t_atom_long, t_atom_long) {}

std::string text_of(long argc, t_atom *argv)
{
    char *text = nullptr;
    long size = 0;
    std::string out;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) == 0 && text)
        out = text;
    if (text)
        sysmem_freeptr(text);
    return out;
}

void m_error(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    const std::string text = text_of(argc, argv);
    if (!text.empty())
        jpatcher_error_obtrusive(x, x, text.c_str(), nullptr, nullptr, nullptr);
}

// The last atom is the link and those before it are the message: "file missing foo" gives the text
// "file missing" and the link "foo". Fewer than two atoms cannot hold both and are ignored.
void m_errorwithlink(t_object *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv)
        return;
    const std::string text = text_of(argc - 1, argv), link = text_of(1, argv + argc - 1);
    jpatcher_error_obtrusive(x, x, text.c_str(), link.c_str(), nullptr, nullptr);
}

} // namespace

// The argument types listed must agree with each function's parameters, because jp_method casts
// the real signature away and the C++ compiler can no longer compare them.
void jpatcher_inspector_addmethods(t_kivclass *c)
{
    class_addmethod(c, jp_method(m_inspector_rect), "inspector_rect", A_CANT, 0);
    class_addmethod(c, jp_method(m_inspector_color), "inspector_color", A_CANT, 0);
    class_addmethod(c, jp_method(m_inspector_title), "inspector_title", A_CANT, 0);
    class_addmethod(c, jp_method(m_inspector_customize), "inspector_customize", A_CANT, 0);
    class_addmethod(c, jp_method(m_inspector_fontattr), "inspector_fontattr", A_CANT, 0);
    class_addmethod(c, jp_method(m_inspector_toolbarid), "inspector_toolbarid", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_contextmenu), "contextmenu", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_transfprm_subpatcher_enable), "transfprm_subpatcher_enable", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_gettabpatcherbyname), "gettabpatcherbyname", A_CANT, 0);
    class_addmethod(c, jp_method(jpatcher_gettabpatcherbyindex), "gettabpatcherbyindex", A_CANT, 0);
    class_addmethod(c, jp_method(m_setclassnamespace), "setclassnamespace", A_SYM, 0);
    class_addmethod(c, jp_method(m_setundoredopos), "setundoredopos", A_FLOAT, 0);
    class_addmethod(c, jp_method(m_origin), "origin", A_LONG, A_LONG, 0);
    class_addmethod(c, jp_method(m_error), "error", A_GIMME, 0);
    class_addmethod(c, jp_method(m_errorwithlink), "errorwithlink", A_GIMME, 0);
}
