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
#include <utility>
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

// One class of a catalogue list's row: what a drag of the row carries and
// what the list shows of it.
struct t_obc_objectinfo {
    t_object ob;
    t_symbol *name;
    t_symbol *dragrole;
    t_symbol *digest;
    t_symbol *kind;
};

// A new row object (freed with object_free); the kind "object" when null.
t_object *obc_objectinfo_new(t_symbol *name, t_symbol *digest, t_symbol *kind);
// The drag text of a drag description whose one item is the row object.
juce::String obc_objectinfo_dragtext(t_object *info);
// Hands a box's list to the view, which owns it from then on; without a
// view that can hold it the list is deleted and false answered.
bool obc_handover(t_object *view, t_object *box, juce::Component *list);
// Whether the view holds that component for the box (it deletes what it
// holds when it goes: a box must then forget its component).
bool obc_viewholds(t_object *view, t_object *box, juce::Component *component);
// The names in a new array the caller frees; null and 0 when there are none.
void obc_namesarray(const std::vector<t_symbol *> &names, long *count, t_symbol ***out);

// A component that shows a sectioned list over its model, filling it with a
// see-through background: the component of the catalogue list boxes.
template <class Model> class SectionListComponent : public juce::Component
{
  public:
    template <class... Args>
    explicit SectionListComponent(const char *name, Args &&...args)
        : model(std::forward<Args>(args)...), list(name, &model)
    {
        list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list.setRowHeight(model.getRowHeight());
        addAndMakeVisible(list);
    }
    void resized() override { list.setBounds(getLocalBounds()); }
    HierarchicalListBox &getList() { return list; }
    Model &getModel() { return model; }

  private:
    Model model;
    HierarchicalListBox list;
};

// What the catalogue lists answer alike: ten rows a section at first, rows
// of 22 in the plain system font of 13, a selection that stops at the ends.
class CatalogueListModel : public HierarchicalListBoxModel
{
  public:
    int getSectionDefaultShowingItemCount(void *) override { return 10; }
    juce::Font getSectionItemFont(void *, int) override { return juce::Font(13.0f); }
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
};

class ObjectsByCategory : public CatalogueListModel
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
    bool getSectionHeaderShowItemCount(void *) override { return true; }
    void getSectionItem(void *section, int index, juce::Image &icon, juce::Image *secondIcon,
                        juce::String &text, juce::String &detail) override;
    void sectionItemClicked(void *section, int index, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int index, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int index) override;
    juce::String getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

    // The box is going: the list asks it nothing more.
    void forget() { obc = nullptr; }

  private:
    t_object *item(void *section, int index) const;
    t_obc *obc;
};

class ObjectsByCategoryComponent : public SectionListComponent<ObjectsByCategory>
{
  public:
    explicit ObjectsByCategoryComponent(t_obc *x) : SectionListComponent("obc", x) {}
    // Set until the first refill, which then keeps the open states the
    // process remembers instead of saving its own.
    bool fresh = true;
};

void obc_initclass(void);
