// The box menus of the channel boxes: a receive box's one item, "Create
// send <name>", places a matching send box 25 pixels right of and below the
// receive, and a send box's "Create receive <name>" a receive box.
#include "patcher/frame/receive_menu.h"

#include "objects/objects.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_translation.h"
#include "kiv_undo.h"

#include <string>

namespace
{

// The signature is lost in the cast, so each function must match the way its message is called.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Installed as the "dblclick" method of both classes, so that message has no effect on them.
void nothing(t_object *) {}

// The two channel boxes offer each other: a receive "Create send <name>",
// a send "Create receive <name>".
struct t_counterpart {
    // `channel` reads the name from the box's object. `other` is the class to create, and `item`
    // is a format whose single %s takes that name.
    t_symbol *(*channel)(t_object *);
    const char *other, *item;
};

const t_counterpart k_of_receive = {objects::receive_channelname, "send", "Create send %s"};
const t_counterpart k_of_send = {objects::send_channelname, "receive", "Create receive %s"};

// Both outputs are cleared first and set only at the end, so a nameless channel or a failed
// allocation reads as an empty menu. On success the caller receives a newly allocated array of one
// symbol: a receive named "foo" gives "Create send foo".
void enumerate_for(const t_counterpart &k, t_object *x, long *count, t_symbol ***items)
{
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    t_symbol *name = k.channel(x);
    if (!name || !*name->name)
        return;
    auto **out = static_cast<t_symbol **>(sysmem_newptr(long(sizeof(t_symbol *))));
    if (!out)
        return;
    char text[1024];
    sprintf_tr(text, k.item, name->name);
    out[0] = gensym(text);
    *count = 1;
    *items = out;
}

// Creates the counterpart in one of two ways: through the patcher's first view when that view has
// "insertobj", otherwise directly in the patcher from a dictionary. The name is read again here,
// so the new box gets the channel's present name, not the one the menu showed.
void itemchosen_for(const t_counterpart &k, t_object *x)
{
    t_symbol *name = k.channel(x);
    t_object *patcher = nullptr, *box = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    object_obex_lookup(x, gensym("#B"), &box);
    if (!name || !patcher || !box)
        return;
    t_object *view = jpatcher_get_firstview(patcher);
    // The rectangle for the view is preferred, since the new box is placed in that view. The
    // patching rectangle stands in when there is no view or the lookup fails.
    t_rect r{};
    if (!view || jbox_get_rect_for_view(box, view, &r) != 0)
        jbox_get_patching_rect(box, &r);
    const std::string text = std::string(k.other) + " " + name->name;
    // Shown, the box is the view's undoable insertion.
    if (view && zgetfn(view, gensym("insertobj"))) {
        t_atom av[4];
        atom_setsym(av, gensym("newobj"));
        atom_setsym(av + 1, gensym("@text"));
        atom_setsym(av + 2, gensym(k.other));
        atom_setsym(av + 3, name);
        // The 4 is the number of atoms. The position travels as whole numbers, so a receive at x =
        // 100.5 gives 125; the dictionary path below keeps 125.5.
        object_method(view, gensym("insertobj"), reinterpret_cast<void *>(4), av,
                      reinterpret_cast<void *>(intptr_t(r.x + 25)), reinterpret_cast<void *>(intptr_t(r.y + 25)));
        return;
    }
    // The transaction groups the insertion under one name. A patcher without a controller still
    // gets its box, only without a transaction.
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
    // The dictionary was made here and is released here, after the box has been built from it.
    object_free(d);
    if (c)
        jpatchercontroller_endtransaction(c);
}

void receive_enumerate(t_object *x, long *count, t_symbol ***items)
{
    enumerate_for(k_of_receive, x, count, items);
}

// The item index is ignored because the menu has a single entry.
void receive_itemchosen(t_object *x, long)
{
    itemchosen_for(k_of_receive, x);
}

void send_enumerate(t_object *x, long *count, t_symbol ***items)
{
    enumerate_for(k_of_send, x, count, items);
}

void send_itemchosen(t_object *x, long)
{
    itemchosen_for(k_of_send, x);
}

// Does nothing when the class is not registered yet, so it has to run after the class has been set
// up.
void install(const char *cls, method enumerate, method itemchosen)
{
    t_kivclass *c = class_findbyname(gensym("box"), gensym(cls));
    if (!c)
        return;
    class_addmethod(c, fn(nothing), "dblclick", A_CANT, 0);
    class_addmethod(c, enumerate, "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, itemchosen, "objectspecific_itemchosen", A_CANT, 0);
}

} // namespace

void receive_ui_initclass(void)
{
    install("receive", fn(receive_enumerate), fn(receive_itemchosen));
}

void send_ui_initclass(void)
{
    install("send", fn(send_enumerate), fn(send_itemchosen));
}
