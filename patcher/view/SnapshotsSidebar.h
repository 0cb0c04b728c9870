// The snapshots sidebar: the snapshots of one client, one row each and a
// "New..." row last. A click on the "New..." row takes a snapshot, a click
// on a row's left icon restores it, a double click renames it in place,
// Delete deletes it, a drag moves it and the pop-up click offers a menu of
// the same. Every request goes to the client inside a user-interface
// context opened for it, so that the patcher's editing controller records
// it.
//
// The sidebar follows a patcher view: the object of the one selected box
// when it can take snapshots, the view's patcher when nothing is selected
// and the patcher-snapshots option is on, else nothing. It shows in the
// side drawer's Snapshots tab, or (for a view without a drawer) in a small
// window of its own.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SnapshotListComponent;

// The list box of the sidebar: while a name is edited, the focus that the
// window hands back to it goes on to the editor.
class SnapshotListBox : public juce::ListBox
{
  public:
    explicit SnapshotListBox(SnapshotListComponent &owner);
    void focusGained(FocusChangeType cause) override;

  private:
    SnapshotListComponent &owner;
};

class SnapshotListComponent : public juce::Component, public juce::ListBoxModel, private juce::TextEditor::Listener
{
  public:
    // Left icon up to this x, the embed icon up to the next, the name after.
    static constexpr int k_restoreIconRight = 41;
    static constexpr int k_embedIconRight = 53;
    static constexpr int k_nameIndent = 54;
    static constexpr int k_rowHeight = 24;

    // The entries of a row's pop-up menu, by their ids.
    enum MenuEntry {
        restoreEntry = 1,
        snapshotEntry,
        addEntry,
        embedEntry,
        renameEntry,
        deleteEntry,
        revealEntry
    };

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
    // Under the rows, a line that says why the list is empty.
    void paintOverChildren(juce::Graphics &g) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    // The list box got the keyboard focus.
    void listFocused();

    // The commands of the sidebar, for its rows, its menu and its toolbar.
    void addSnapshot();
    void restoreSnapshot(int position);
    // Takes the snapshot again at its position and makes it current.
    void replaceSnapshot(int position);
    void deleteSnapshot(int position);
    void moveSnapshot(int from, int to);
    void renameSnapshot(int position, const juce::String &name);
    void toggleEmbed(int position);
    // Shows a file snapshot's file in the desktop's file manager.
    void revealSnapshot(int position);
    void beginRename(int position);
    int getRowToEdit() const { return rowToEdit; }
    // What a choice of the row's pop-up menu does.
    void menuChosen(int position, int entry);
    // Whether the row's pop-up menu shows now (its choice is pending).
    bool isMenuShowing() const { return menuShowing; }

    // The selected snapshot's position, -1 for none.
    int getSelectedSnapshot() const;
    void setSelectedSnapshot(int position);

    juce::ListBox &getListBox() { return list; }
    int count() const;

    // Told when the selection changes and when a name edit ends.
    std::function<void()> onSelectionChanged, onEditEnded;

  private:
    bool isNewRow(int row) const { return row == count(); }
    juce::String nameOf(int position) const;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void endRename(bool keep);
    int targetRowAt(juce::Point<int> local) const;
    void popUpMenu(int row, juce::Point<int> screen);

    t_object *client = nullptr;
    SnapshotListBox list;
    std::unique_ptr<juce::TextEditor> editor;
    int rowToEdit = -1;
    int draggedRow = -1;
    int insertionIndex = -1;
    int lastSelectedRow = -1;
    bool menuShowing = false;
};

struct t_snapshotwindow;

// The sidebar as a user sees it: its title, its toolbar and the list.
class SnapshotsSidebarComponent : public juce::Component
{
  public:
    static constexpr int k_titleHeight = 24;
    static constexpr int k_buttonHeight = 22;

    explicit SnapshotsSidebarComponent(t_snapshotwindow *owner);
    ~SnapshotsSidebarComponent() override;

    SnapshotListComponent &getList() { return list; }
    juce::String getTitle() const { return title.getText(); }
    void setTitle(const juce::String &text);
    // The toolbar button of a command, or null.
    juce::Button *getButton(const char *command);
    // Enables the toolbar's buttons by their commands' enablers.
    void refreshCommands();

    void resized() override;
    void paint(juce::Graphics &g) override;

  private:
    t_snapshotwindow *owner;
    juce::Label title;
    juce::OwnedArray<juce::TextButton> buttons;
    SnapshotListComponent list;
};

// The window of a sidebar shown without a drawer.
class SnapshotsSidebarWindow : public juce::DocumentWindow
{
  public:
    SnapshotsSidebarWindow(t_snapshotwindow *owner, SnapshotsSidebarComponent *content);
    void closeButtonPressed() override;
    SnapshotsSidebarComponent &getSidebar() { return *content; }
    SnapshotListComponent &getList() { return content->getList(); }

  private:
    t_snapshotwindow *owner;
    SnapshotsSidebarComponent *content;
};

KIV_EXTERN_C_BEGIN
// Opens (or brings to the front) the sidebar window that follows the view
// of the patcher; null without a display.
KIV_API SnapshotsSidebarWindow *snapshots_sidebar_open(t_object *patcher);
// The open sidebar window of the patcher, or null.
KIV_API SnapshotsSidebarWindow *snapshots_sidebar_of(t_object *patcher);
KIV_API void snapshots_sidebar_close(t_object *patcher);
// The drawer's Snapshots tab: a sidebar that follows the view's current
// tab view (answers "getdrawercomponent" and "close"); null without a view.
KIV_API t_object *snapshotwindow_drawerview(t_object *patcherview);
// The component a sidebar object shows, or null.
KIV_API SnapshotsSidebarComponent *snapshotwindow_component(t_object *sidebar);
// Runs a sidebar command by name ("snapshotwindowrestore", "undo", ...);
// nonzero when it is enabled.
KIV_API long snapshotwindow_command(t_object *sidebar, t_symbol *command);
KIV_API long snapshotwindow_enabled(t_object *sidebar, t_symbol *command);
// The client the sidebar shows now, or null.
KIV_API t_object *snapshotwindow_client(t_object *sidebar);
KIV_EXTERN_C_END
