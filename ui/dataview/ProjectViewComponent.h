// The on-screen tree of a project view: category headers with their items
// and, in the hierarchical mode, each item's dependencies one level deeper.
#pragma once

#include "ui/dataview/projectview.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ProjectViewComponent;

class ProjectViewTreeView : public juce::TreeView
{
  public:
    explicit ProjectViewTreeView(ProjectViewComponent &owner);
    juce::String getTooltip() override;
    bool keyPressed(const juce::KeyPress &key) override;

  private:
    ProjectViewComponent &owner;
};

class ProjectViewComponent : public juce::Component, public juce::DragAndDropContainer
{
  public:
    ProjectViewComponent(t_projectview *box, t_object *view);
    ~ProjectViewComponent() override;

    // Rebuilds the tree from the project's answers.
    void rebuild();
    void rowHeightChanged();
    void resized() override;
    void paintOverChildren(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;

    // The selected item's category and name (false for none or a header).
    bool selection(t_symbol **category, t_symbol **name) const;
    void restoreSelection(t_symbol *category, t_symbol *name);
    void deselect();

    t_projectview *box() const { return x; }
    t_object *project() const { return x ? x->model : nullptr; }
    t_object *patcherView() const { return view; }
    bool flat() const;
    ProjectViewTreeView &tree() { return treeView; }
    // The number of header rows shown.
    int headerCount() const;
    // The item row under a point of the component (null for headers and
    // empty space), for the suites and the tooltips.
    juce::TreeViewItem *rowAt(juce::Point<int> p) const;

  private:
    t_projectview *x;
    t_object *view;
    ProjectViewTreeView treeView;
    std::unique_ptr<juce::TreeViewItem> root;
};
