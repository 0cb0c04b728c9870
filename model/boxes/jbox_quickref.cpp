// A box made from a box's inlet menu: a button for "bang", a number box for
// "int", a decimal number box for "float", an attribute box for one of the
// object's attributes, else a message box holding the message with a
// placeholder per argument its method takes. It is placed just above the
// inlet, connected to it, and a message box is opened with its placeholders
// selected, all as one undoable step.
#include "model/boxes/jbox_quickref.h"

#include "kiv.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include "model/document/jpatcher_paste.h"
#include "model/undo/jpatcher_editops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

constexpr size_t k_textmax = 1023;

std::string limited(std::string s)
{
    if (s.size() > k_textmax)
        s.resize(k_textmax);
    return s;
}

std::string quoted(const std::string &s)
{
    return limited("\"" + s + "\"");
}

// The placeholders of a method: one "$n" per declared argument type, at most
// five; none for a method without arguments; "$1" for a name the object's
// own table does not hold.
std::string placeholders(t_object *o, t_symbol *selector, bool *known)
{
    *known = false;
    t_kivclass *c = o ? object_class(o) : nullptr;
    t_messlist *m = c ? class_mess(c, selector) : nullptr;
    if (m && m->sym == selector) {
        *known = true;
            long n = 0;
        while (n < long(sizeof m->type) && m->type[n])
            n++;
        std::string out;
        for (long i = 1; i <= std::min(n, 5L); i++)
            out += (i > 1 ? " $" : "$") + std::to_string(i);
        return out;
    }
    return "$1";
}

// The format values an attribute's message takes ("$1 $2"), or "$1".
std::string format_text(t_object *attr, t_object *owner)
{
    long count = 0;
    t_atom *atoms = nullptr;
    std::string out = "$1";
    object_method(attr, sym("getformat"), owner, &count, &atoms);
    if (atoms && count > 0) {
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(count, atoms, &size, &text, 0) == 0 && text && *text)
            out = text;
        if (text)
            sysmem_freeptr(text);
    }
    if (atoms)
        sysmem_freeptr(atoms);
    return out;
}

struct t_made {
    std::string description; // box attributes as text
    std::string edittext;    // the enclosed text the editor selects in
    bool edit = false;
};

t_made describe(t_object *box, t_symbol *selector, double x, double y)
{
    char at[96];
    std::snprintf(at, sizeof at, "@patching_position %.6f %.6f", x, y);
    t_made m;
    if (selector == sym("bang") || selector == sym("int") || selector == sym("float")) {
        const char *cls = selector == sym("bang") ? "button" : selector == sym("int") ? "number" : "flonum";
        m.description = std::string("@kivclass ") + cls + " " + at;
        return m;
    }
    t_object *object = jbox_get_object(box);
    t_object *held = object ? object : box;
    t_object *owner = held;
    t_object *attr = object ? object_attr_get(object, selector) : nullptr;
    const bool ofbox = !attr;
    if (!attr) {
        owner = box;
        attr = object_attr_get(box, selector);
    }
    if (attr) {
        t_symbol *name = object_attr_attr_getsym(owner, selector, sym("msgattrname"));
        if (!name || !*name->name)
            name = selector;
        m.description = std::string("@kivclass attrui ") + at + " @attr " + name->name;
        m.edittext = quoted(std::string(ofbox ? "sendbox " : "") + name->name + " " + format_text(attr, owner));
        m.edit = true;
        return m;
    }
    bool known = false;
    const std::string marks = placeholders(held, selector, &known);
    const std::string name = selector == sym("anything") ? "" : selector->name;
    std::string text;
    if (known && marks.empty())
        text = name;
    else if (name.empty())
        text = marks;
    else
        text = name + " " + marks;
    m.edittext = quoted(text);
    m.edit = !(known && marks.empty());
    m.description = std::string("@kivclass message ") + at + " @text " + m.edittext;
    return m;
}

// The box classes take their whole dictionary as attributes after the box
// has placed itself, so a class's default rectangle would move a box given
// only a position back to (0, 0): the position is given as the rectangle of
// the class's default size.
void at_position(t_dictionary *d, double x, double y, const std::string &text)
{
    t_symbol *cls = nullptr;
    double w = 0, h = 0;
    // A class without a size of its own (the message box) gets one for its
    // text in the default font.
    if (dictionary_getsym(d, sym("kivclass"), &cls) != 0 || !jbox_class_defaultsize(cls, &w, &h)) {
        w = std::max(50.0, 7.0 * double(text.size()) + 12);
        h = 22;
    }
    t_atom rect[4];
    atom_setfloat(rect, x);
    atom_setfloat(rect + 1, y);
    atom_setfloat(rect + 2, w);
    atom_setfloat(rect + 3, h);
    dictionary_deleteentry(d, sym("patching_position"));
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
}

} // namespace

bool jbox_class_defaultsize(t_symbol *kivclass, double *width, double *height)
{
    *width = *height = 0;
    t_kivclass *c = kivclass ? class_findbyname(sym("box"), kivclass) : nullptr;
    t_dictionary *proto = c ? dictionary_prototypefromclass(c) : nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (proto && dictionary_getatoms(proto, sym("patching_rect"), &ac, &av) == 0 && ac >= 4 && av) {
        *width = atom_getfloat(av + 2);
        *height = atom_getfloat(av + 3);
    }
    return *width > 0 && *height > 0;
}

namespace
{

void send_long(t_object *view, const char *message, long value)
{
    t_atom a;
    atom_setlong(&a, value);
    object_method_typed(view, sym(message), 1, &a, nullptr);
}

} // namespace

t_object *jbox_quickref_makeobject(t_object *box, t_object *view, long inlet, t_symbol *selector)
{
    t_object *patcher = box ? jbox_get_patcher(box) : nullptr;
    if (!patcher || !selector || !*selector->name)
        return nullptr;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    if (!c)
        return nullptr;
    t_rect r{};
    if (!view || jbox_get_rect_for_view(box, view, &r) != 0)
        jbox_get_patching_rect(box, &r);
    double x = r.x;
    t_rect port{};
    if (inlet > 0 && jbox_ioplacement(box, view, inlet, &port, nullptr, 0) == 0) {
        const double inset =
            object_attr_get(patcher, sym("inletinset")) ? object_attr_getfloat(patcher, sym("inletinset")) : 6.0;
        x = std::max(r.x, r.x + port.x - inset);
    }
    const t_made made = describe(box, selector, x, r.y - 30);
    t_dictionary *d = dictionary_sprintf("%s", made.description.c_str());
    if (!d)
        return nullptr;
    at_position(d, x, r.y - 30, made.edittext);
    t_dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, sym("box"), reinterpret_cast<t_object *>(d));
    jpatchercontroller_begintransaction_localized(c, sym("insertobject"));
    jpatchercontroller_setpatcherview(c, view);
    t_atom entry;
    atom_setobj(&entry, wrapper);
    const t_atom_long keep = c->keepnewobjects;
    jpatchercontroller_setkeepnewobjects(c, 1);
    jpatchercontroller_newobjects(c, made.edit ? 32 : 48, 1, &entry);
    long n = 0;
    t_atom *atoms = nullptr;
    t_object *made_box = nullptr;
    if (jpatcher_getnewobjects(patcher, &n, &atoms) == 0 && atoms) {
        if (n > 0)
            made_box = static_cast<t_object *>(atom_getobj(atoms));
        sysmem_freeptr(atoms);
    }
    jpatchercontroller_setkeepnewobjects(c, long(keep));
    jpatcher_endlognewobjects(patcher);
    jpatchercontroller_setpatcherview(c, nullptr);
    if (made_box)
        jpatchercontroller_connectobjects(c, made_box, 0, box, inlet, nullptr);
    // Only a box with a text field can be opened (this attribute box has
    // none: opened, it would hold the keys with nothing to edit).
    if (made_box && made.edit && view && jbox_get_textfield(made_box)) {
        t_atom a;
        atom_setobj(&a, made_box);
        // The view makes the box's component when the patcher's notices of
        // the new box arrive; the editor needs it now.
        jpatcher_flushnotifications(patcher);
        object_method_typed(view, sym("begineditbox"), 1, &a, nullptr);
        const long len = long(made.edittext.size());
        const size_t found = made.edittext.find(" $");
        const long p = found == std::string::npos ? len : long(found);
        send_long(view, "seteditboxcaretposition", p + len - 2);
        t_atom region[2];
        atom_setlong(region, p);
        atom_setlong(region + 1, len - 2);
        object_method_typed(view, sym("seteditboxhighlightedregion"), 2, region, nullptr);
    }
    jpatchercontroller_endtransaction(c);
    object_free(wrapper);
    return made_box;
}

std::vector<std::string> jbox_quickref_attributenames(t_object *o)
{
    std::vector<std::string> names;
    long n = 0;
    t_symbol **syms = nullptr;
    if (o && object_attr_getnames(o, &n, &syms) == 0 && syms) {
        for (long i = 0; i < n; i++)
            if (syms[i] && *syms[i]->name && *syms[i]->name != '_')
                names.emplace_back(syms[i]->name);
        sysmem_freeptr(syms);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
