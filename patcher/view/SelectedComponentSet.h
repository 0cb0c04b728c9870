// The boxes or the cords selected on one canvas. Members stay in the order
// they were added; every change tells the member, the view's clients and
// the canvas. Membership changes only through these operations, so a
// component's "selected" property always matches it.
#pragma once

#include <juce_events/juce_events.h>

#include "kiv.h"

#include <unordered_set>
#include <vector>

class PatcherComponent;
class SelectableComponent;

class SelectedComponentSet : public juce::ChangeBroadcaster
{
  public:
    explicit SelectedComponentSet(PatcherComponent *owner) : owner(owner) {}
    ~SelectedComponentSet() override = default;

    // Nothing when present; else a change message, the item appended, then
    // itemSelected.
    void addToSelection(SelectableComponent *item);
    // Nothing when absent; else a change message, the item removed, then
    // itemDeselected.
    void deselect(SelectableComponent *item);
    // Nothing when empty; else a change message, then every item from the
    // last to the first is removed and told.
    void deselectAll();
    // The set becomes the list: the items not in it leave in selection
    // order, then the list's new items join in list order. Items that stay
    // keep their place and hear nothing.
    void setSelectedComponents(const std::vector<SelectableComponent *> &list);
    // Forgets every member without telling anyone: for a canvas going away.
    void forgetAll();

    bool isSelected(const SelectableComponent *item) const { return members.count(item) != 0; }
    int getNumSelected() const { return int(order.size()); }
    SelectableComponent *getSelectedItem(int index) const;
    const std::vector<SelectableComponent *> &getItemArray() const { return order; }

    virtual void itemSelected(SelectableComponent *item);
    virtual void itemDeselected(SelectableComponent *item);

    // The view follows its lock and presentation: locked, nothing stays
    // selected; in presentation only boxes in presentation stay. The rest
    // update their sizing handles.
    void updateSelectionForView();
    // The sizing handles of a selected box; nothing for a cord.
    void updateComponent(SelectableComponent *item);
    // The selection as object atoms between `before` and `after` empty
    // atoms. With *count 0 a new array is made (none for no atoms); a
    // caller's array that is too small, or a null pointer: -1, nothing
    // written. Else 0.
    long getSelectedObjects(long *count, t_atom **atoms, long before, long after) const;

    PatcherComponent *owner;

  private:
    void notifySelectionChanged(SelectableComponent *item);
    void removeFromOrder(SelectableComponent *item);

    std::vector<SelectableComponent *> order;
    std::unordered_set<const SelectableComponent *> members;
    // While a list is being applied: where the kind for the canvas's hook
    // waits.
    t_symbol **deferredKind = nullptr;
};
