// The view's box groups: Arrange > Group and Ungroup as undoable steps of the
// patcher's editing controller, and "boxgroup_show", by which the model
// shows a group in this view.
#include "patcher/view/BoxGroupComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview_internal.h"

#include "kiv_undo.h"
#include "model/editing/boxgroup_edits.h"

#include <algorithm>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_jpatchercontroller *controller_of(t_patcherview *x)
{
    return x->patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->patcher))
                      : nullptr;
}

std::vector<t_atom> selected_boxes(t_patcherview *x)
{
    long n = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> out;
    if (x->patchercomponent && x->patchercomponent->getSelectedBoxes(&n, &av) == 0 && av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    return out;
}

std::vector<t_jboxgroup *> groups_touching(t_patcherview *x, std::vector<t_atom> &boxes)
{
    std::vector<t_jboxgroup *> out;
    t_linklist *l = patcherview_getgroupsforboxes(&x->ob, long(boxes.size()), boxes.data());
    for (t_atom_long i = 0; l && i < linklist_getsize(l); i++)
        out.push_back(static_cast<t_jboxgroup *>(linklist_getindex(l, i)));
    if (l)
        object_free(l);
    return out;
}

bool holds_all(t_jboxgroup *g, const std::vector<t_atom> &boxes)
{
    const std::vector<t_atom> members = jboxgroup_boxatoms(g);
    return !members.empty() && std::all_of(boxes.begin(), boxes.end(), [&](const t_atom &b) {
        return std::any_of(members.begin(), members.end(),
                           [&](const t_atom &m) { return atom_getobj(&m) == atom_getobj(&b); });
    });
}

bool editable(t_patcherview *x)
{
    return x->patcher && !x->locked && !object_attr_getlong(x->patcher, sym("noedit")) &&
           !jpatchercontroller_insidetransaction(controller_of(x));
}

// Two boxes or more that do not already make one group together.
long group_enable(t_patcherview *x, t_symbol *)
{
    std::vector<t_atom> boxes = selected_boxes(x);
    if (!editable(x) || boxes.size() < 2)
        return 0;
    for (t_jboxgroup *g : groups_touching(x, boxes))
        if (holds_all(g, boxes))
            return 0;
    return 1;
}

long ungroup_enable(t_patcherview *x, t_symbol *)
{
    std::vector<t_atom> boxes = selected_boxes(x);
    return editable(x) && !groups_touching(x, boxes).empty() ? 1 : 0;
}

// A selection that touches one group joins it; otherwise it becomes a new
// group.
long cmd_group(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    std::vector<t_atom> boxes = selected_boxes(x);
    if (!c || !group_enable(x, nullptr))
        return 0;
    if (patcherview_appendtogroup(&x->ob) != 0)
        jpatchercontroller_jboxgroup_create(c, long(boxes.size()), boxes.data());
    return 0;
}

// Every group the selection touches is dissolved with all its boxes, so that
// undo makes each whole again; one step for all of them.
long cmd_ungroup(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    std::vector<t_atom> boxes = selected_boxes(x);
    if (!c || !ungroup_enable(x, nullptr))
        return 0;
    jpatchercontroller_begintransaction_command(c, sym("ungroup"));
    for (t_jboxgroup *g : groups_touching(x, boxes))
        if (std::vector<t_atom> members = jboxgroup_boxatoms(g); !members.empty())
            jpatchercontroller_jboxgroup_delete(c, long(members.size()), members.data());
    jpatchercontroller_endtransaction(c);
    return 0;
}

void m_boxgroup_show(t_patcherview *x, t_jboxgroup *group)
{
    jboxgroup_show(group, &x->ob);
}

} // namespace

void patcherview_groups_addmethods(t_kivclass *c)
{
    patcherview_addcommand(c, meth(cmd_group), meth(group_enable), "group", 0);
    patcherview_addcommand(c, meth(cmd_ungroup), meth(ungroup_enable), "ungroup", 0);
    class_addmethod(c, meth(m_boxgroup_show), "boxgroup_show", A_CANT, 0);
    boxgroupcomponent_fill_seams();
}
