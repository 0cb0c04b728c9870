// The reference list box `refbar`: the documentation items of one class in
// collapsible categories (inlets, outlets, arguments, messages...), or the
// operators of a code-generation patcher's namespace by category. Rows show
// an icon, the item's name and its digest; filters by contained text or by
// name prefix only flip the items' visible flags and the categories' counts.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/dataview/HierarchicalListBox.h"

#include <memory>
#include <vector>

// One item: the row object of class "obc_objectinfo" (made by name; null
// where that class is not registered) and what the list keeps of it.
struct t_refbar_item {
    t_object *info;
    t_symbol *name;
    t_symbol *classnamespace;
    t_symbol *dragrole; // null: no kind
    t_symbol *digest;   // null: none
    t_symbol *displayname;
    t_dictionary *classinfo; // found by the row text lookup, or null
    char visible;
};

struct t_refbar_category {
    t_symbol *key;
    t_symbol *label;
    long visiblecount;
    std::vector<t_refbar_item> items;
    char open;
    char showsall;
};

class refbarComponent;

struct t_refbar {
    t_jbox b;
    refbarComponent *component;
    char contains[64];
    char prefix[64];
    t_symbol *selectedname;
    t_symbol *fontname;
    double scrollpos;
    t_symbol *objectname;
    t_symbol *classnamespace;
    std::vector<t_refbar_category *> *categories;
    t_hashtab *categorytable;
    t_atom selecteditem[2];
};

// The list model over a refbar box: asks the box for everything it shows.
class refbar : public HierarchicalListBoxModel
{
  public:
    explicit refbar(t_refbar *x) : box(x) {}

    int getNumSections() override;
    void *getSectionAtIndex(int i) override;
    bool isSectionOpen(void *s) override;
    void sectionSetOpen(void *s, bool open) override;
    bool sectionShowsAll(void *s) override;
    void sectionSetShowsAll(void *s, bool all) override;
    bool isSectionHeaderVisible(void *s) override;
    int getNumRowsForSection(void *s) override;
    juce::String getSectionHeaderName(void *s) override;
    int getSectionDefaultShowingItemCount(void *) override { return 150; }
    bool getSectionHeaderShowItemCount(void *) override { return false; }
    juce::Font getSectionHeaderFont(void *) override;
    void getSectionItem(void *s, int index, juce::Image &icon, juce::Image *secondIcon, juce::String &text,
                        juce::String &detail) override;
    void sectionItemClicked(void *, int, const juce::MouseEvent &) override {}
    void sectionItemDoubleClicked(void *s, int index, const juce::MouseEvent &) override;
    void selectedRowsChangedInSection(void *s, int index) override;
    bool paintSectionRowItem(void *s, int index, juce::Graphics &g, int w, int h, bool selected) override;
    bool paintSectionHeader(void *s, juce::Graphics &g, int w, int h, bool selected) override;
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    int getRowHeight() override { return 24; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
    juce::String getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override;

    // The r-th visible item of a category, or null.
    static t_refbar_item *visibleItem(void *section, int r);

  private:
    t_refbar *box;
};

class refbarComponent : public juce::Component
{
  public:
    explicit refbarComponent(t_refbar *x);
    ~refbarComponent() override;
    void resized() override;
    HierarchicalListBox *getList() { return list.get(); }

  private:
    // The list does not delete its model; the component does, after it.
    std::unique_ptr<refbar> model;
    std::unique_ptr<HierarchicalListBox> list;
};

// The class "refbar" in "box"; once.
void refbar_initclass(void);
