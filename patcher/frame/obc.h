// The object browser box `obc`: object classes listed by category in a
// sectioned list, one collapsible section per category, filled from the
// object catalogue by "performfilter". A row can be chosen, double-clicked
// (the box's clients hear "action" "makeone") or Alt-clicked ("iconaltclicked"
// with the row's name). Which sections are open is kept by category name for
// the run, across refills and boxes.
#pragma once

#include "kiv_jbox.h"
#include "kiv_objdata.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ui/dataview/HierarchicalListBox.h"

struct t_obc;

// One category's section: its classes as `obc_objectinfo` objects, owned.
struct t_obc_category {
    t_symbol *name = nullptr;
    std::vector<t_object *> items;
    char open = 1;
    char showsall = 1;
    long filled = 0;
    long count = 0;
};

struct t_obc {
    t_jbox b;
    std::vector<t_obc_category> *categories;
    t_symbol *selectedname;
    t_symbol *dragrole;
    double scrollpos;
    class ObjectsByCategoryComponent *component;
};

class ObjectsByCategory : public HierarchicalListBoxModel
{
  public:
    explicit ObjectsByCategory(t_obc *x) : obc(x) {}

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    juce::String getSectionHeaderCountText(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return 10; }
    bool getSectionHeaderShowItemCount(void *) override { return true; }
    void getSectionItem(void *section, int index, juce::Image &icon, juce::Image *secondIcon, juce::String &text,
                        juce::String &detail) override;
    juce::Font getSectionItemFont(void *, int) override { return juce::Font(13.0f); }
    void sectionItemClicked(void *section, int index, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int index) override;
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    juce::String getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

    // The box is going: the list asks it nothing more.
    void forget() { obc = nullptr; }

  private:
    t_object *item(void *section, int index) const;
    t_obc *obc;
};

class ObjectsByCategoryComponent : public juce::Component
{
  public:
    explicit ObjectsByCategoryComponent(t_obc *x);
    ~ObjectsByCategoryComponent() override;

    void resized() override;
    HierarchicalListBox &getList() { return list; }
    ObjectsByCategory &getModel() { return model; }
    // Set until the first refill, which then keeps the open states the
    // process remembers instead of saving its own.
    bool fresh = true;

  private:
    ObjectsByCategory model;
    HierarchicalListBox list;
};

void obc_initclass(void);
// The name of an `obc_objectinfo` row object.
t_symbol *obc_objectinfo_name(t_object *info);
