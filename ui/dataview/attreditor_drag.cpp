/*
 * Carries an inspector row through a drag as text and turns it into a message box when a patcher
 * takes the drop. attreditor_dragtext notes the row's attribute name on the inspector's drag item,
 * adds that item to a fresh drag and hands out the drag's string. On the drop, the item's
 * "makeobject" method finds the row again by that name and passes it to attreditor_makeobject. The
 * item's class is registered once, and the last drag's text is kept so that freeing an item can
 * find the drag that still holds it.
 */
#include "ui/dataview/attreditor_drag.h"

#include "kiv_dictfiles.h"
#include "kiv_jdrag.h"
#include "kiv_jpatcher_api.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/jpatcher_drop.h"
#include "model/undo/jpatcher_editops.h"

#include <cstddef>
#include <string>

namespace
{

// The t_object stays the first member, because pointers to the item and to its ob are cast into
// each other.
struct t_attreditor_dragitem {
    t_object ob;
    t_jinspector *inspector;
    t_symbol *name;
    t_symbol *dragrole;
};

t_kivclass *s_class = nullptr;
// The text of the last drag made, to find it again when an item goes.
std::string s_lasttext;

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *item_getname(t_attreditor_dragitem *x)
{
    return x->name;
}

void item_makeobject(t_attreditor_dragitem *x, t_object *patcher, t_object *box)
{
    // The row is looked up at the drop, not stored; a lookup that gives null makes
    // attreditor_makeobject return null.
    if (x->inspector && x->name)
        attreditor_makeobject(jinspector_getrow(x->inspector, x->name), patcher, box);
}

void initclass()
{
    if (s_class)
        return;
    t_kivclass *c =
        class_new("attreditordrag", nullptr, nullptr, long(sizeof(t_attreditor_dragitem)), nullptr, 0);
    class_addmethod(c, fn(item_getname), "getname", A_CANT, 0);
    class_addmethod(c, fn(item_makeobject), "makeobject", A_CANT, 0);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_attreditor_dragitem, dragrole))));
    class_register(gensym("nobox"), c);
    s_class = c;
}

t_attreditor_dragitem *as_item(t_object *o)
{
    // Before the first item exists s_class is null, and every object is then refused.
    return o && s_class && object_class(o) == s_class ? reinterpret_cast<t_attreditor_dragitem *>(o)
                                                      : nullptr;
}

} // namespace

extern "C" {

t_object *attreditor_makeobject(t_attreditor *row, t_object *patcher, t_object *box)
{
    t_object *drag = nullptr;
    if (!row || !row->name || !patcher || !jpatcher_isindrop(patcher, &drag) || !drag)
        return nullptr;
    // The attribute's own message with its value to come.
    const std::string text = std::string(row->name->name) + " $1";
    // For an attribute named "fontsize" the string is: @kivclass message @text "fontsize $1"
    // @fixwidth 1. The quotes keep the space inside the one @text value.
    const std::string dict = "@kivclass message @text \"" + text + "\" @fixwidth 1";
    t_object *made = jdrag_createobject(drag, nullptr, dict.c_str(), 0);
    if (made && box) {
        auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
        if (c)
            jpatchercontroller_connectobjects(c, made, 0, box, 0, gensym("connect"));
    }
    return made;
}

t_object *attreditor_dragitem_new(t_jinspector *inspector)
{
    initclass();
    auto *x = static_cast<t_attreditor_dragitem *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->inspector = inspector;
    // With no name yet, "makeobject" does nothing until attreditor_dragtext has set one.
    x->name = nullptr;
    x->dragrole = gensym("attreditor");
    return &x->ob;
}

void attreditor_dragitem_free(t_object *item)
{
    if (!as_item(item))
        return;
    // A drag still carrying the item is emptied, so that a drop later
    // finds no freed item in it.
    t_jdrag *last = jdrag_fromstring(s_lasttext.c_str(), 0);
    // Looking at entry 0 is enough, since attreditor_dragtext adds one source to each drag.
    if (last && jdrag_itemcount(last) > 0 && jdrag_getobject(last, 0) == item)
        jdrag_new();
    object_free(item);
}

} // extern "C"

juce::String attreditor_dragtext(t_object *item, t_attreditor *row)
{
    t_attreditor_dragitem *x = as_item(item);
    if (!x || !row || !row->name)
        return {};
    x->name = row->name;
    t_jdrag *d = jdrag_new();
    if (!d)
        return {};
    jdrag_addsource(d, item, 0);
    s_lasttext = jdrag_tostring(d);
    return juce::String::fromUTF8(s_lasttext.c_str());
}
