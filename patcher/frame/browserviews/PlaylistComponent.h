// A tree list of an owner's items, one row each (the item's file name), at
// the item size the list is given: the list half of a `draglist`.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlaylistComponent : public juce::TreeView
{
  public:
    PlaylistComponent(t_object *view, t_object *list, t_object *owner);
    ~PlaylistComponent() override;

    // Rebuilds the rows from the owner's "getnumitems" and "getitem_source".
    void regenerateTree();
    juce::TreeViewItem *getRoot() { return root.get(); }
    void repaintItem(int index);
    void setItemSize(double size);
    double getItemSize() const { return itemSize; }
    void setBackground(juce::Colour c);
    juce::Colour getBackground() const { return background; }
    t_object *getOwner() const { return owner; }
    void paint(juce::Graphics &g) override;

  private:
    t_object *view, *list, *owner;
    double itemSize = 30;
    juce::Colour background = juce::Colours::transparentBlack;
    std::unique_ptr<juce::TreeViewItem> root;
};

// What an owner answers: its item count and the path of an item (the
// empty symbol when it has none).
long draglist_owner_count(t_object *owner);
t_symbol *draglist_owner_item(t_object *owner, long index);
