// What a box under the pointer offers a drag in an unlocked view, and how
// the action chosen there runs: the windows layer's half of the box's drag
// protocol (the box's "acceptsdrag" and "dragdrop" ask it).
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jdrag.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jkeyboard.h"
#include "model/boxes/jbox_order.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/periphery/prototypes_templates.h"
#include "kiv_translation.h"
#include "ui/windows/helpers_startup.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jdrag *as_drag(t_object *drag)
{
    return reinterpret_cast<t_jdrag *>(drag);
}

bool every_attribute_of(t_object *o, const std::vector<t_symbol *> &names)
{
    if (!o)
        return false;
    for (t_symbol *name : names)
        if (!object_attr_get(o, name))
            return false;
    return true;
}

// An attribute or a message dragged onto a box: a message box connected to
// it when the names are its attributes (or the box's), or the first name
// that is not one of them is a message of the target.
long attribute_or_message(t_object *box, t_object *target, t_jdrag *drag)
{
    std::vector<t_symbol *> names;
    const long n = jdrag_itemcount(drag);
    for (long i = 0; i < n; i++) {
        t_symbol *s = jdrag_getitemsymbol(drag, i);
        if (s && *s->name)
            names.push_back(s);
    }
    if (names.empty() || !target)
        return 0;
    const char *label = "Connect a message box to this object";
    const bool alsobox = target != box;
    if (every_attribute_of(target, names) || (alsobox && every_attribute_of(box, names))) {
        jdrag_add(drag, box, sym("drag_attr_connectmessage"), label, 0);
        return 1;
    }
    for (t_symbol *name : names) {
        if (object_attr_get(target, name) || (alsobox && object_attr_get(box, name)))
            continue;
        if (!zgetfn(target, name))
            return 0;
        jdrag_add(drag, box, sym("drag_connectmessage"), label, 0);
        return 1;
    }
    return 0;
}

// A prototype of the target's class named by the first item: applied to
// the box when dropped.
long prototype_offered(t_object *box, t_object *target, t_jdrag *drag)
{
    t_symbol *name = jdrag_getitemsymbol(drag, 0);
    t_symbol *cls = target ? object_classname(target) : nullptr;
    if (!name || !*name->name || !cls)
        return 0;
    if (!prototype_getnamed(cls, name) && !prototype_getnamed(jbox_get_kivclass(box), name))
        return 0;
    char label[2048];
    std::snprintf(label, sizeof label, str_tr("Apply the %s prototype to this object"), name->name);
    jdrag_add(drag, box, sym("drag_applyprototype"), label, 0);
    return 1;
}

// A colour dropped on a box: one action per colour attribute the user can
// see, the one the colour was taken from first; without that match the
// user picks from the menu.
long colours_offered(t_object *box, t_jdrag *drag)
{
    t_object *swatch = jdrag_getobject(drag, 0);
    t_symbol *wanted =
        swatch && object_attr_get(swatch, sym("label")) ? object_attr_getsym(swatch, sym("label")) : nullptr;
    long n = 0;
    t_symbol **names = nullptr;
    object_attr_getnames(box, &n, &names);
    std::vector<t_symbol *> order(names, names + (names ? n : 0));
    if (names)
        sysmem_freeptr(names);
    const auto match = wanted && *wanted->name ? std::find(order.begin(), order.end(), wanted) : order.end();
    if (match != order.end())
        std::rotate(order.begin(), match, match + 1);
    else
        object_attr_setchar(reinterpret_cast<t_object *>(drag), sym("forcemenu"), 1);
    long added = 0;
    for (t_symbol *name : order) {
        t_object *attr = object_attr_get(box, name);
        if (!attr)
            continue;
        t_symbol *style = object_attr_attr_getsym(box, name, sym("style"));
        if (style != sym("rgba") || object_attr_attr_getlong(box, name, sym("invisible")) ||
            object_attr_attr_get(box, name, sym("alias")))
            continue;
        t_symbol *label = object_attr_attr_getsym(box, name, sym("label"));
        char text[2048];
        std::snprintf(text, sizeof text, str_tr("Set %s"), label && *label->name ? label->name : name->name);
        jdrag_add(drag, box, sym("drag_applycolor"), text, reinterpret_cast<t_atom_long>(name));
        added++;
    }
    return added ? 1 : 0;
}

long box_acceptsdrag_roles(t_object *box, t_object *target, t_object *drag, t_object *)
{
    t_jdrag *d = as_drag(drag);
    if (!d || !box)
        return -1;
    // An inspector's row: the row makes its message box above the box and
    // connects it, through the patcher's own drop action.
    if (jdrag_matchdragrole(d, sym("attreditor"), 0)) {
        t_object *patcher = jbox_get_patcher(box);
        if (!patcher || jbox_numinlets(box) < 1)
            return 0;
        jdrag_add(d, patcher, sym("drag_attreditor"), "Connect a message box to this object", 0);
        return 1;
    }
    if (jdrag_matchdragrole(d, sym("attribute"), 0) || jdrag_matchdragrole(d, sym("message"), 0))
        return attribute_or_message(box, target, d);
    if (jdrag_matchdragrole(d, sym("prototype"), 0))
        return prototype_offered(box, target, d);
    if (jdrag_matchdragrole(d, sym("color"), 0))
        return colours_offered(box, d);
    return -1;
}

long box_drop_process(t_object *drag, t_object *box, t_symbol *selector)
{
    t_jdrag *d = as_drag(drag);
    if (!d || !box)
        return 0;
    t_object *patcher = jbox_get_patcher(box);
    t_object *view = reinterpret_cast<t_jbox *>(box)->dropview;
    long x = 0, y = 0;
    jdrag_getlocation(d, 0, &x, &y);
    // The box it lands on is the drop's target while its action runs.
    t_object *saved = kiv::dragTargetBox(d);
    kiv::setDragTargetBox(d, box);
    jdrag_process_drop(d, box, view, selector, x, y, jkeyboard_getcurrentmodifiers());
    const bool freed = !jpatcher_hasbox(patcher, box);
    kiv::setDragTargetBox(d, saved == box ? (freed ? nullptr : box) : saved);
    return freed ? 1 : 0;
}

} // namespace

namespace kiv
{

const t_patcher_drag_services *boxDragServices()
{
    // The box's context menu is another part's: an entry installed before
    // this table is kept.
    static t_patcher_drag_services s_services = {
        .acceptsdrag_roles = box_acceptsdrag_roles,
        .drop_process = box_drop_process,
        .contextmenu = nullptr,
    };
    return &s_services;
}

} // namespace kiv
