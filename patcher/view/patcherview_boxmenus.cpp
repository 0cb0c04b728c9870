// What the patcher view answers to a box's action menu and inlet menu: the
// attributes and messages of the box's object as enumerated entries, and
// what choosing one of them does.
#include "patcher/view/patcherview_internal.h"

#include "kiv_atomarray.h"
#include "kiv_attributes.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include "model/boxes/jbox_quickref.h"
#include "model/boxes/jbox_transforms.h"
#include "model/editing/textentry.h"
#include "model/undo/jpatcher_editops.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The inlet the inlet menu showing now was opened for.
long s_menuinlet = 0;

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_object *inner_of(t_object *box)
{
    t_object *o = box ? jbox_get_object(box) : nullptr;
    return o ? o : box;
}

// A user sees the names a patcher can send: no private ones, no "anything"
// or other catch-alls, nothing only code may call.
bool user_message(const t_messlist *m)
{
    const char *name = m->sym ? m->sym->name : "";
    if (!*name || *name == '_' || m->type[0] == A_CANT)
        return false;
    static const char *const hidden[] = {"anything", "free", "notify", "assist", "inletinfo", "dumpout"};
    for (const char *h : hidden)
        if (!std::strcmp(name, h))
            return false;
    return true;
}

std::vector<std::string> message_names(t_object *o)
{
    std::vector<std::string> names;
    t_kivclass *c = o ? object_class(o) : nullptr;
    if (!c || !c->messlist)
        return names;
    // Entry 0 holds the class record.
    for (t_messlist *m = c->messlist + 1; m->sym; ++m)
        if (user_message(m))
            names.emplace_back(m->sym->name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The enumeration's answer: texts the menu frees, and the same names as
// the data array the choice comes back with.
void answer(const std::vector<std::string> &names, long *count, char ***texts, t_jsurface ***images,
            char ***shortcuts, t_atomarray **data, long *keep)
{
    *count = long(names.size());
    *images = nullptr;
    *shortcuts = nullptr;
    *keep = 0;
    *texts = nullptr;
    *data = nullptr;
    if (names.empty())
        return;
    *texts = static_cast<char **>(sysmem_newptrclear(long(sizeof(char *) * names.size())));
    std::vector<t_atom> atoms(names.size());
    for (size_t i = 0; i < names.size(); i++) {
        (*texts)[i] = static_cast<char *>(sysmem_newptr(long(names[i].size() + 1)));
        std::memcpy((*texts)[i], names[i].c_str(), names[i].size() + 1);
        atom_setsym(&atoms[i], gensym(names[i].c_str()));
    }
    *data = atomarray_new(long(atoms.size()), atoms.data());
}

void m_listboxattributes(t_patcherview *, t_symbol *, t_object *box, long *count, char ***texts,
                         t_jsurface ***images, char ***shortcuts, t_atomarray **data, long *keep)
{
    answer(jbox_quickref_attributenames(inner_of(box)), count, texts, images, shortcuts, data, keep);
}

void m_listboxmessages(t_patcherview *, t_symbol *, t_object *box, long *count, char ***texts,
                       t_jsurface ***images, char ***shortcuts, t_atomarray **data, long *keep)
{
    answer(message_names(inner_of(box)), count, texts, images, shortcuts, data, keep);
}

void m_enumitemtrack(t_patcherview *, t_symbol *, t_object *, t_symbol *, long, long, long) {}

// The name a choice stands for: the data array's entry, else the item text.
t_symbol *chosen_name(long argc, t_atom *argv)
{
    if (argc < 2)
        return nullptr;
    const long index = atom_getlong(argv);
    if (argc >= 4 && atom_gettype(argv + 3) == A_OBJ) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(static_cast<t_atomarray *>(atom_getobj(argv + 3)), &ac, &av);
        if (index >= 0 && index < ac && atom_gettype(av + index) == A_SYM)
            return atom_getsym(av + index);
    }
    t_symbol *text = atom_getsym(argv + 1);
    return text && *text->name ? text : nullptr;
}

t_object *chosen_box(long argc, t_atom *argv)
{
    return argc >= 3 && atom_gettype(argv + 2) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv + 2)) : nullptr;
}

// A message chosen from the menu goes to the box's object as if a message
// box without arguments had sent it.
void m_boxmessages(t_patcherview *, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *name = chosen_name(argc, argv);
    t_object *box = chosen_box(argc, argv);
    if (!name || !box || object_isnogood(box))
        return;
    t_atom rv;
    object_method_typed(inner_of(box), name, 0, nullptr, &rv);
}

// A message or attribute chosen from an inlet's menu makes the box that sends
// it, above that inlet and connected to it.
void m_inletchoice(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *name = chosen_name(argc, argv);
    t_object *box = chosen_box(argc, argv);
    if (!name || !box || object_isnogood(box))
        return;
    jbox_quickref_makeobject(box, &x->ob, s_menuinlet, name);
}

// An attribute chosen from the menu opens the inspector on the box.
void m_boxattributes(t_patcherview *, t_symbol *, long argc, t_atom *argv)
{
    t_object *box = chosen_box(argc, argv);
    if (!box || object_isnogood(box))
        return;
    if (!class_findbyname(gensym("nobox"), gensym("singleinspector"))) {
        object_error(box, "no inspector to show %s in", chosen_name(argc, argv) ? chosen_name(argc, argv)->name : "");
        return;
    }
    object_new(gensym("nobox"), gensym("singleinspector"), box);
}

// ---------------------------------------------------------------- transforms

// A transform a box offers: its own class's, or one of the object it holds
// (a patcher's transforms are registered for the box that holds it).
struct t_offered {
    t_object *target;
    t_symbol *name, *label;
    bool enabled;
};

std::vector<t_offered> transforms_of(t_object *box)
{
    std::vector<t_offered> out;
    if (!box || object_isnogood(box))
        return out;
    t_object *inner = jbox_get_object(box);
    for (t_object *o : {box, inner == box ? nullptr : inner}) {
        if (!o)
            continue;
        t_kivclass *c = object_class(o);
        for (t_symbol *name : class_transform_names(c)) {
            if (!zgetfn(o, name))
                continue;
            t_symbol *label = class_transform_getproperty(c, name, gensym("transformlabel"));
            t_symbol *enabler = class_transform_getproperty(c, name, gensym("transformenabler"));
            // A transform whose enabler is missing always applies.
            long on = 1;
            if (enabler && zgetfn(o, enabler)) {
                on = 0;
                object_method(o, enabler, &on);
            }
            out.push_back({o, name, label && *label->name ? label : name, on != 0});
        }
    }
    return out;
}

void m_listboxtransform(t_patcherview *, t_symbol *, t_object *box, long *count, char ***texts,
                        t_jsurface ***images, char ***shortcuts, t_atomarray **data, long *keep)
{
    std::vector<std::string> labels, names;
    for (const t_offered &t : transforms_of(box)) {
        // "(" shows the entry disabled.
        labels.push_back((t.enabled ? "" : "(") + std::string(t.label->name));
        names.emplace_back(t.name->name);
    }
    answer(names, count, texts, images, shortcuts, data, keep);
    for (size_t i = 0; i < labels.size(); i++) {
        sysmem_freeptr((*texts)[i]);
        (*texts)[i] = static_cast<char *>(sysmem_newptr(long(labels[i].size() + 1)));
        std::memcpy((*texts)[i], labels[i].c_str(), labels[i].size() + 1);
    }
}

// The box the transform's dictionary describes, as the template a
// replacement takes: {"boxes": [{"box": ...}]}.
t_dictionary *replacement_of(t_dictionary *boxdict)
{
    t_dictionary *entry = dictionary_new();
    t_dictionary *tmpl = dictionary_new();
    if (!entry || !tmpl) {
        if (entry)
            object_free(entry);
        if (tmpl)
            object_free(tmpl);
        object_free(boxdict);
        return nullptr;
    }
    dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<t_object *>(boxdict));
    t_atom a;
    atom_setobj(&a, entry);
    dictionary_appendatoms(tmpl, gensym("boxes"), 1, &a);
    return tmpl;
}

// The boxes a transform chosen for this box applies to: the selection when
// the box is in it (each selected box of the same class), else the box.
std::vector<t_object *> transform_boxes(t_patcherview *x, t_object *box)
{
    std::vector<t_object *> out;
    long ac = 0;
    t_atom *av = nullptr;
    bool inselection = false;
    if (object_attr_getvalueof(&x->ob, gensym("selectedboxes"), &ac, &av) == 0 && av) {
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i) == box)
                inselection = true;
        for (long i = 0; inselection && i < ac; i++) {
            auto *b = static_cast<t_object *>(atom_getobj(av + i));
            if (atom_gettype(av + i) == A_OBJ && b && object_class(b) == object_class(box))
                out.push_back(b);
        }
        sysmem_freeptr(av);
    }
    if (out.empty())
        out.push_back(box);
    return out;
}

} // namespace

// "transform_object" (index, label, box, names): each box the choice applies
// to is replaced by the dictionary its transform gives, in one undoable step
// under the transform's label. -1 when nothing was replaced.
long patcherview_transform_object(t_patcherview *x, t_symbol *, long argc, t_atom *argv, t_atom *)
{
    t_symbol *name = chosen_name(argc, argv);
    t_object *box = chosen_box(argc, argv);
    if (!x || !name || !box || object_isnogood(box) || !x->patcher)
        return -1;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->patcher));
    if (!c)
        return -1;
    // Each box's own transform, asked before any box is replaced.
    std::vector<std::pair<t_object *, t_dictionary *>> made;
    t_symbol *label = name;
    for (t_object *b : transform_boxes(x, box)) {
        for (const t_offered &t : transforms_of(b)) {
            if (t.name != name || !t.enabled)
                continue;
            t_dictionary *d = nullptr;
            object_method(t.target, name, name, &d);
            if (t_dictionary *tmpl = d ? replacement_of(d) : nullptr)
                made.emplace_back(b, tmpl);
            label = t.label;
            break;
        }
    }
    if (made.empty())
        return -1;
    jpatchercontroller_setpatcherview(c, &x->ob);
    jpatchercontroller_begintransaction(c, label->name);
    for (auto &[b, tmpl] : made) {
        t_atom a;
        atom_setobj(&a, b);
        jpatchercontroller_replaceboxes(c, tmpl, 1, &a, JPC_NEW_SELECT);
        object_free(tmpl);
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

void patcherview_boxmenus_addmethods(t_kivclass *c)
{
    class_addmethod(c, meth(m_listboxattributes), "listboxattributes", A_CANT, 0);
    class_addmethod(c, meth(m_listboxmessages), "listboxmessages", A_CANT, 0);
    class_addmethod(c, meth(m_listboxmessages), "listinletmessages", A_CANT, 0);
    class_addmethod(c, meth(m_enumitemtrack), "enumitemtrack", A_CANT, 0);
    class_addmethod(c, meth(m_boxattributes), "boxattributes", A_GIMME, 0);
    class_addmethod(c, meth(m_boxmessages), "boxmessages", A_GIMME, 0);
    class_addmethod(c, meth(m_listboxattributes), "listinletattributes", A_CANT, 0);
    class_addmethod(c, meth(m_inletchoice), "inletmessages", A_GIMME, 0);
    class_addmethod(c, meth(m_inletchoice), "inletattributes", A_GIMME, 0);
    class_addmethod(c, meth(m_listboxtransform), "listboxtransform", A_CANT, 0);
}

void patcherview_boxmenus_setinlet(long inlet)
{
    s_menuinlet = inlet < 0 ? 0 : inlet;
}
