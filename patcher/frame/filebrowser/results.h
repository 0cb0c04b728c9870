// The results list box `results`: a list whose rows live entirely in
// another object, its controller. Every question the list has (how many
// rows, what a row says, its colours, its preview, its drag, its menus) is
// a message to the controller named by the box's prefix and a fixed name
// ("results_count", "filtertab_getitem"). The box knows nothing of files.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"
#include "patcher/frame/browserviews/PreviewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct t_results;
class ResultsComponent;


// The list box's model: it asks the controller and caches the selectors it
// formed, so that a later change of the box's prefix leaves this list's
// questions as they were.
class Results : public juce::ListBoxModel
{
  public:
    Results(t_object *controller, t_results *box, ResultsComponent &owner);

    // The selector of a plain name, formed with the prefix on first use.
    t_symbol *selector(const char *name);
    // Nonzero when the controller answers that name.
    bool answers(const char *name);
    long count();
    long submenuCount(int row);
    // Paints one row; the row component passes its preview's width.
    void paintRow(int row, juce::Graphics &g, int width, int height, bool selected, int previewWidth);
    juce::String dragDescriptionOf(const juce::SparseSet<int> &rows);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    void forget() { controller = nullptr, box = nullptr; }
    t_object *getController() const { return controller; }
    t_results *getBox() const { return box; }

    bool suppressSelection = false;
    int lastPaintedWidth = 0;

  private:
    t_object *controller;
    t_results *box;
    ResultsComponent &owner;
    std::map<std::string, t_symbol *> selectors;
};

// One row's own component: the preview at its left, the row's painting, and
// the mouse (details on entering, double clicks, the context menu, the
// submenu strip at the left edge, drags of the selected rows).
class ResultsRowComponent : public juce::Component
{
  public:
    ResultsRowComponent(Results &model, ResultsComponent &owner, juce::Component *preview);
    void setRow(int row, bool selected);
    int getRow() const { return row; }
    juce::Component *getPreview() const { return preview.get(); }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    bool dragging = false;

  private:
    void contextMenu();
    Results &model;
    ResultsComponent &owner;
    std::unique_ptr<juce::Component> preview;
    int row = -1;
    bool selected = false;
    bool dragTried = false;
};

class ResultsComponent : public juce::Component
{
  public:
    ResultsComponent(t_object *controller, t_results *box);
    ~ResultsComponent() override;
    void resized() override;
    juce::ListBox &getList() { return list; }
    Results &getModel() { return model; }
    // Deselects, reloads the row count, scrolls to the top and tells the
    // box's clients ("results_refreshed").
    void refresh();

  private:
    Results model;
    juce::ListBox list;
};

struct t_results {
    t_jbox b;
    t_symbol *prefix;
    t_symbol *kind;
    t_symbol *controllername;
    char multiselect;
    t_object *controller;
    juce::Component::SafePointer<ResultsComponent> *component;
    // The selection while no view shows the box, given to its list when
    // one does.
    std::vector<int> *selection;
};

void results_initclass(void);
// The box's list on screen, or null (the last view's).
ResultsComponent *results_component(t_object *box);
