// The inspector's window: its tabs ("Basic", the common tab, "Recent" and
// all attributes), a search field, and the sectioned table of rows whose
// values a double click edits. The nobox class "inspectorcontroller", made
// with the objects to inspect, owns one such window.
#pragma once

#include "ui/dataview/HierarchicalTableListBox.h"
#include "ui/dataview/inspector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class InspectorComponent : public juce::Component,
                           public HierarchicalTableListBoxModel,
                           private juce::AsyncUpdater,
                           private juce::ChangeListener,
                           private juce::TableHeaderComponent::Listener
{
  public:
    // The inspector stays its owner's; the component only listens to it.
    explicit InspectorComponent(t_jinspector *inspector);
    ~InspectorComponent() override;

    void resized() override;
    void paint(juce::Graphics &) override;
    void paintOverChildren(juce::Graphics &) override;

    // Before the table, which asks the model while it is built.
    t_jinspector *inspector;
    juce::TabbedButtonBar tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::TextEditor search;
    HierarchicalTableListBox table{"inspector", this};

    // The label that edits a row's value, or null when the row is not shown.
    juce::Label *valueEditor(t_symbol *name);

    int getNumSections() override;
    void *getSectionAtIndex(int) override;
    bool isSectionOpen(void *) override;
    void sectionSetOpen(void *, bool) override;
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *) override { return true; }
    bool sectionHeaderDrawsGradient(void *) override { return false; }
    int getNumRowsForSection(void *) override;
    juce::String getSectionHeaderName(void *) override;
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    juce::Image getSectionHeaderIcon(void *) override;
    juce::Font getSectionHeaderFont(void *) override;
    void paintSectionCell(juce::Graphics &, void *, int, int, int, int, bool) override;
    void paintSectionRowBackground(juce::Graphics &, void *, int, int, int, bool) override;
    juce::Component *refreshComponentForSectionCell(void *, int, int, bool, juce::Component *) override;
    void sectionCellClicked(void *, int, int, const juce::MouseEvent &) override;
    void sectionCellDoubleClicked(void *, int, int, const juce::MouseEvent &) override {}
    void backgroundClicked(const juce::MouseEvent &) override {}
    void sortOrderChanged(int, bool) override {}
    juce::String getSectionCellTooltip(void *, int, int) override;
    // A row dragged out makes its attribute's message box where it drops.
    juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) override;
    void mouseEnteredSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void mouseExitedSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void mouseMovedInSectionCell(void *, int, int, const juce::MouseEvent &) override {}
    void paintBackground(juce::Graphics &, int, int, int, int) override;
    void returnKeyPressedInSection(void *, int) override;
    void deleteKeyPressedInSection(void *, int) override {}
    bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) override { return false; }
    bool keyPressedWhenNothingSelected(const juce::KeyPress &) override { return false; }
    bool ignoreAllKeyPresses() override { return false; }
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *, int, bool) override;
    void getSectionHeaderOutline(bool &top, bool &bottom) override;
    juce::Colour getSectionHeaderOutlineColour(void *, bool) override;
    int getRowHeight() override { return inspector->rowheight > 0 ? int(inspector->rowheight) : 24; }
    void selectedRowsChangedInSection(void *, int) override;
    void allRowsUnselected() override;
    int getColumnAutoSizeWidthForSection(void *, int) override { return 0; }

    static constexpr int k_attrname = 1, k_name = 2, k_value = 3;

  private:
    static void heard(void *ctx, t_symbol *what, t_attreditor *row);
    static long text(void *ctx, t_symbol *what);
    void tableColumnsChanged(juce::TableHeaderComponent *) override {}
    void tableColumnsResized(juce::TableHeaderComponent *) override;
    void tableSortOrderChanged(juce::TableHeaderComponent *) override {}
    void handleAsyncUpdate() override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    bool allTabWasCurrent = false;
    bool emptied = false;
    t_object *dragItem = nullptr; // made at the first drag
};

// The classes "inspectorcontroller" and "singleinspector" in nobox.
void inspectorcontroller_initclass(void);
// Closes the inspector window (at quit, before the toolkit goes).
void inspectorcontroller_closeall(void);
// What an inspector of the view shows: its selected boxes, else its patcher.
std::vector<t_object *> inspectorcontroller_selection(t_object *view);
// The window of the controller now open, or null (tests).
juce::Component *inspectorcontroller_current(void);
// The patcher view the controller follows, and its inspector (tests).
t_object *inspectorcontroller_getview(t_object *controller);
t_jinspector *inspectorcontroller_getinspector(t_object *controller);
// The controller follows the view of the first atom (none without atoms)
// and reads its selection again.
void inspectorcontroller_setactiveview(t_object *controller, void *unused, long argc, t_atom *argv);
extern "C" {
// Reads the followed view's selection again; forced, even when it is the
// one inspected.
KIV_API void inspectorcontroller_checkselection(t_object *controller, long force);
// The patcher's inspector of the view's selection, opened; or null.
KIV_API t_object *inspectorcontroller_open(t_object *patcherview, long flag, long unused);
// The quick reference's box for the selected row's attribute, made beside
// the inspected box and wired to its first inlet; null without a selected
// row of a box.
KIV_API t_object *inspectorcontroller_makeselectedattr(t_object *controller);
}
// The search text, keeping the open state of the sections.
void inspectorcontroller_searchtext(t_object *controller, t_symbol *text);

// The class "singleinspector" in nobox, made with the object to inspect
// (one window per object: a second ask brings the first forward), and what
// it does: the client's inspector state is restored when the window is made
// and kept with the client when it goes ("inspectorstate": the category as
// "tabcategory", the search as "filtertext", the closed sections), and the
// window's rectangle is kept for the client.
t_object *singleinspector_of(t_object *client);
juce::Component *singleinspector_window(t_object *client);
void singleinspector_performsearch(t_object *controller, t_symbol *text);
void singleinspector_gettoolbarid(t_object *client, t_symbol **id);
void singleinspector_setcategory(t_object *controller, t_symbol *category);
void singleinspector_change_category(t_object *controller, t_symbol *category);
void singleinspector_setsearchbartext(t_object *controller, t_symbol *text);
void singleinspector_restorestate(t_object *controller);
void singleinspector_cachestate(t_object *controller);
// The client's font attributes, as it names them, to the controller's and
// the font panel; true when the changed attribute's row is to be redrawn.
long singleinspector_fontupdate(t_object *controller, t_symbol *changed);
