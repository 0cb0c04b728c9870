// The tree a dictionary viewer box shows in one patcher view: nested
// dictionaries and arrays with objects as branches, numbers, symbols and
// arrays of plain atoms as "key: value" rows.
#pragma once

#include "ui/dataview/dictionaryview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DictionaryViewComponent : public juce::Component
{
  public:
    explicit DictionaryViewComponent(t_dictview *box);
    ~DictionaryViewComponent() override;

    // Builds the tree again from a copy of the box's named dictionary taken
    // now, scrolled back to the top left.
    void regenerateTree();
    void paint(juce::Graphics &g) override;
    void resized() override;

    juce::TreeView &getTreeView() { return *tree; }
    juce::TreeViewItem *getRootItem() const { return root.get(); }

  private:
    void showTreeView();
    void addDictionaryToItem(t_dictionary *d, juce::TreeViewItem *parent);
    void addAtomArrayToItem(t_atomarray *a, const juce::String &label, juce::TreeViewItem *parent);

    t_dictview *box;
    std::unique_ptr<juce::TreeViewItem> root;
    std::unique_ptr<juce::TreeView> tree;
};

// True when none of the array's atoms is an object atom.
bool atomarray_terminalsonly(t_atomarray *a);
