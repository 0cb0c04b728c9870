// The snapshots sidebar: a window listing the snapshots of a patcher (its
// client), one row each and a "New..." row last. A click on the "New..."
// row takes a snapshot, a click on a row's left icon restores it, a double
// click renames it in place, Delete deletes it and a drag moves it. Every
// request goes to the client inside a user-interface context opened for it,
// so that the patcher's editing controller records it.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SnapshotListComponent : public juce::Component, public juce::ListBoxModel, private juce::TextEditor::Listener
{
  public:
    // Left icon up to this x, the embed icon up to the next, the name after.
    static constexpr int k_restoreIconRight = 41;
    static constexpr int k_embedIconRight = 53;
    static constexpr int k_nameIndent = 54;
    static constexpr int k_rowHeight = 24;

    SnapshotListComponent();
    ~SnapshotListComponent() override;

    void setClient(t_object *client);
    t_object *getClient() const { return client; }
    // Reads the client's list again (its notifications call this).
    void refresh();

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &e) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void resized() override;
    void paint(juce::Graphics &g) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

    // The commands of the sidebar, for its rows and its menu.
    void addSnapshot();
    void restoreSnapshot(int position);
    void deleteSnapshot(int position);
    void moveSnapshot(int from, int to);
    void renameSnapshot(int position, const juce::String &name);
    void beginRename(int position);
    int getRowToEdit() const { return rowToEdit; }

    juce::ListBox &getListBox() { return list; }
    int count() const;

  private:
    bool isNewRow(int row) const { return row == count(); }
    juce::String nameOf(int position) const;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void endRename(bool keep);
    int targetRowAt(juce::Point<int> local) const;

    t_object *client = nullptr;
    t_object *listener = nullptr;
    juce::ListBox list;
    std::unique_ptr<juce::TextEditor> editor;
    int rowToEdit = -1;
    int draggedRow = -1;
    int insertionIndex = -1;
    int lastSelectedRow = -1;
};

// The window of the sidebar; it follows one patcher and goes with it.
class SnapshotsSidebarWindow : public juce::DocumentWindow
{
  public:
    explicit SnapshotsSidebarWindow(t_object *patcher);
    ~SnapshotsSidebarWindow() override;
    void closeButtonPressed() override;
    SnapshotListComponent &getList() { return *content; }

  private:
    SnapshotListComponent *content;
};

KIV_EXTERN_C_BEGIN
// Opens (or brings to the front) the snapshots sidebar of the patcher;
// null without a display.
KIV_API SnapshotsSidebarWindow *snapshots_sidebar_open(t_object *patcher);
// The open sidebar of the patcher, or null.
KIV_API SnapshotsSidebarWindow *snapshots_sidebar_of(t_object *patcher);
KIV_API void snapshots_sidebar_close(t_object *patcher);
KIV_EXTERN_C_END
