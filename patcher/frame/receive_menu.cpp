// The box menu of a receive box: one item, "Create send <name>", which
// places a matching send box 25 pixels right of and below the receive.
#include "patcher/frame/receive_menu.h"

#include "objects/objects.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"

#include <string>

namespace
{

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void nothing(t_object *) {}

void enumerate(t_object *x, long *count, t_symbol ***items)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    t_symbol *name = objects::receive_channelname(x);
    if (!name || !*name->name)
        return;
    auto **out = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *))));
    if (!out)
        return;
    out[0] = gensym(("Create send " + std::string(name->name)).c_str());
    *count = 1;
    *items = out;
}

void itemchosen(t_object *x, long)
{
    t_symbol *name = objects::receive_channelname(x);
    t_object *patcher = nullptr, *box = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    object_obex_lookup(x, gensym("#B"), &box);
    if (!name || !patcher || !box)
        return;
    t_object *view = jpatcher_get_firstview(patcher);
    t_rect r{};
    if (!view || jbox_get_rect_for_view(box, view, &r) != 0)
        jbox_get_patching_rect(box, &r);
    const std::string text = "send " + std::string(name->name);
    // Made in the patcher as one undoable insertion (the patcher views have
    // no insertion message of their own).
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    if (c)
        jpatchercontroller_begintransaction(c, "insertobject");
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("kivclass"), gensym("newobj"));
    dictionary_appendstring(d, gensym("text"), text.c_str());
    t_atom rect[4];
    atom_setfloat(rect, r.x + 25);
    atom_setfloat(rect + 1, r.y + 25);
    atom_setfloat(rect + 2, 0);
    atom_setfloat(rect + 3, 0);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    newobject_fromdictionary(patcher, d);
    object_free(d);
    if (c)
        jpatchercontroller_endtransaction(c);
}

} // namespace

void receive_ui_initclass(void)
{
    t_kivclass *c = class_findbyname(gensym("box"), gensym("receive"));
    if (!c)
        return;
    class_addmethod(c, fn(nothing), "dblclick", A_CANT, 0);
    class_addmethod(c, fn(enumerate), "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, fn(itemchosen), "objectspecific_itemchosen", A_CANT, 0);
}
