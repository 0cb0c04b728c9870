/*
 * Keeps the selection twice, as a vector for order and a hash set for quick membership tests, and
 * updates both before an item hears of its change. Adding or removing an item sends the change
 * message, edits the containers, then runs itemSelected or itemDeselected, which set the
 * "selected" property and end in notifySelectionChanged. From there a cord comes to the front, the
 * view's attribute is reported as modified, a box's sizing handles are rebuilt, and the canvas's
 * hook runs or, while setSelectedComponents applies a list, waits.
 */
#include "patcher/view/SelectedComponentSet.h"

#include "patcher/view/BoxComponent.h"
#include "patcher/view/BoxSizingComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"

#include "model/editing/boxgroups.h"

#include <algorithm>
#include <unordered_set>

namespace
{

bool is_box(SelectableComponent *item)
{
    return item->getType() == gensym("box");
}

// The handles a selected box shows, as (position, action) sizing modes, in
// the order they are made.
using HandleRow = std::vector<std::pair<int, int>>;

// With neither grow flag outside presentation, the box still shows four corners, but they act on
// the sides: {0, 7} is the top-left handle dragging the left edge. In presentation the test for
// both flags must come before the one for growboth alone, or the side handles 3 and 7 would appear
// too.
const HandleRow &handles_for(bool presentation, bool growy, bool growboth)
{
    static const HandleRow corners = {{0, 0}, {2, 2}, {4, 4}, {6, 6}};
    static const HandleRow widthonly = {{0, 7}, {2, 3}, {4, 3}, {6, 7}};
    static const HandleRow sides = {{3, 3}, {7, 7}};
    static const HandleRow all = {{3, 3}, {7, 7}, {1, 1}, {5, 5}, {0, 0}, {2, 2}, {4, 4}, {6, 6}};
    static const HandleRow tallcorners = {{1, 1}, {5, 5}, {0, 0}, {2, 2}, {4, 4}, {6, 6}};
    if (!presentation)
        return growy || growboth ? corners : widthonly;
    if (growy && growboth)
        return tallcorners;
    if (growboth)
        return all;
    return growy ? corners : sides;
}

} // namespace

void SelectedComponentSet::addToSelection(SelectableComponent *item)
{
    if (!item || isSelected(item))
        return;
    sendChangeMessage();
    // Both containers are filled before itemSelected runs, because it may refuse the item by
    // calling deselect, which does nothing for an item it can't find.
    order.push_back(item);
    members.insert(item);
    itemSelected(item);
}

void SelectedComponentSet::deselect(SelectableComponent *item)
{
    if (!item || !isSelected(item))
        return;
    sendChangeMessage();
    removeFromOrder(item);
    itemDeselected(item);
}

void SelectedComponentSet::deselectAll()
{
    if (order.empty())
        return;
    sendChangeMessage();
    // An item told may change the set; the walk goes on from what is left.
    while (!order.empty()) {
        // The item leaves both containers before it is told, so isSelected is already false in its
        // callbacks and updateComponent takes its handles away instead of making new ones.
        SelectableComponent *item = order.back();
        order.pop_back();
        members.erase(item);
        itemDeselected(item);
    }
}

void SelectedComponentSet::setSelectedComponents(const std::vector<SelectableComponent *> &list)
{
    const std::unordered_set<const SelectableComponent *> wanted(list.begin(), list.end());
    // Collected first, because deselect edits the order being walked here. With A, B, C selected
    // and the list C, D, first A and B leave, then D joins behind C.
    std::vector<SelectableComponent *> leaving;
    for (SelectableComponent *item : order)
        if (!wanted.count(item))
            leaving.push_back(item);
    // The canvas's own hook refreshes what depends on the whole selection
    // (every selected cord's badge); within one change of many items it
    // runs once at the end, with the same outcome as once per item.
    t_symbol *deferred = nullptr;
    // deferredKind points at a local, so it must be put back before this returns. Restoring the
    // outer value, not null, keeps an outer call deferring if a callback sets another list
    // meanwhile.
    t_symbol **outer = deferredKind;
    deferredKind = &deferred;
    for (SelectableComponent *item : leaving)
        deselect(item);
    for (SelectableComponent *item : list)
        addToSelection(item);
    deferredKind = outer;
    // Still null when nothing changed, and then the hook is not run; otherwise it holds the type
    // of the last item told.
    if (deferred)
        owner->notifySelectionChanged(deferred);
}

void SelectedComponentSet::forgetAll()
{
    order.clear();
    members.clear();
}

SelectableComponent *SelectedComponentSet::getSelectedItem(int index) const
{
    return index >= 0 && index < int(order.size()) ? order[size_t(index)] : nullptr;
}

void SelectedComponentSet::removeFromOrder(SelectableComponent *item)
{
    members.erase(item);
    // Recent members go first, so look from the end.
    for (size_t i = order.size(); i-- > 0;)
        if (order[i] == item) {
            order.erase(order.begin() + long(i));
            break;
        }
}

void SelectedComponentSet::itemSelected(SelectableComponent *item)
{
    if (!item->canSelect()) {
        deselect(item);
        return;
    }
    item->getProperties().set("selected", true);
    item->selectionStatusChanged(true);
    item->repaint();
    notifySelectionChanged(item);
}

void SelectedComponentSet::itemDeselected(SelectableComponent *item)
{
    item->getProperties().set("selected", false);
    item->selectionStatusChanged(false);
    item->repaint();
    notifySelectionChanged(item);
}

void SelectedComponentSet::notifySelectionChanged(SelectableComponent *item)
{
    const bool box = is_box(item);
    if (!box)
        if (auto *line = dynamic_cast<PatchlineComponent *>(item))
            owner->bringLineToFront(line);
    if (t_object *view = owner->view)
        if (auto *attr = static_cast<t_object *>(
                object_attr_get(view, gensym(box ? "selectedboxes" : "selectedlines"))))
            object_notify(view, gensym("attr_modified"), attr);
    updateComponent(item);
    if (deferredKind)
        *deferredKind = item->getType();
    else
        owner->notifySelectionChanged(item->getType());
}

void SelectedComponentSet::updateSelectionForView()
{
    if (owner->getLocked()) {
        deselectAll();
        return;
    }
    if (owner->getPresentation())
        for (size_t i = order.size(); i-- > 0;) {
            // Callbacks run by deselect may remove further items, so the index is checked again
            // before it is used.
            if (i >= order.size())
                continue;
            SelectableComponent *item = order[i];
            if (!is_box(item) || !jbox_get_presentation(item->getObject()))
                deselect(item);
        }
    for (size_t i = order.size(); i-- > 0;)
        if (i < order.size())
            updateComponent(order[i]);
}

void SelectedComponentSet::updateComponent(SelectableComponent *item)
{
    if (!is_box(item))
        return;
    auto *c = dynamic_cast<BoxComponent *>(item);
    if (!c)
        return;
    t_object *box = c->getObject();
    const bool grouped = jboxgroup_boxisgrouped(box) != 0 && owner->getGroupIndividualSelection() != c;
    // Old handles go first in all cases, so a box that is deselected, grouped or under the scaling
    // tool ends up with none, and repeated calls never stack handles.
    owner->freeBoxSizingComponentsForBoxComponent(c);
    if (!isSelected(c) || owner->isScalingToolActive() || grouped)
        return;
    // The box's frame is read once for all its handles: a paste selects
    // thousands of boxes at once.
    const BoxSizingComponent::Frame frame = BoxSizingComponent::frameOf(c);
    for (auto [position, action] :
         handles_for(owner->getPresentation(), jbox_get_growy(box) != 0, jbox_get_growboth(box) != 0))
        owner->createBoxSizingComponent(c, action, position, &frame);
}

long SelectedComponentSet::getSelectedObjects(long *count, t_atom **atoms, long before, long after) const
{
    if (!count || !atoms)
        return -1;
    before = std::max(0L, before);
    after = std::max(0L, after);
    // With before 1, three items and after 2 the total is 6: atoms 1 to 3 hold objects, while 0, 4
    // and 5 are A_NOTHING. A caller's own array keeps its *count, even when it is larger than the
    // total.
    const long total = before + long(order.size()) + after;
    if (*count == 0) {
        *atoms = total > 0 ? static_cast<t_atom *>(sysmem_newptr(total * long(sizeof(t_atom)))) : nullptr;
        if (total > 0 && !*atoms)
            return -1;
        *count = total;
    } else if (*count < total) {
        return -1;
    }
    t_atom *out = *atoms;
    for (long i = 0; i < total; i++) {
        const long k = i - before;
        if (k >= 0 && k < long(order.size())) {
            atom_setobj(out + i, order[size_t(k)]->getObject());
        } else {
            out[i].type = A_NOTHING;
            out[i].value.w_obj = nullptr;
        }
    }
    return 0;
}
