// What the patcher view answers to a box's action menu and inlet menu: the
// attributes and messages of the box's object as enumerated entries, and
// what choosing one of them does.
#include "patcher/view/patcherview_internal.h"

#include "kiv_atomarray.h"
#include "kiv_attributes.h"
#include "kiv_jpatcher_api.h"

#include "model/boxes/jbox_quickref.h"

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

} // namespace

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
}

void patcherview_boxmenus_setinlet(long inlet)
{
    s_menuinlet = inlet < 0 ? 0 : inlet;
}
