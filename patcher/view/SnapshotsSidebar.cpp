// The snapshots sidebar. The list asks the client for everything it shows
// (count, names, embed flags, the current position) each time it paints, so
// it keeps no copy of the client's list. The sidebar object
// ("snapshotwindow") follows a patcher view's selection and the client's
// notifications, and carries the commands of the sidebar's toolbar.

#include "patcher/view/SnapshotsSidebar.h"

#include "kernel/seams/app_services.h"
#include "kiv_dialog.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_translation.h"
#include "kiv_undo.h"
#include "model/editing/snapshot_edits.h"
#include "ui/windows/jcolor_juce.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Casting by way of void (*)() lets functions of differing signatures go into the class's method
// table. The compiler no longer checks them, so a function's parameters, its registered argument
// types and its callers have to be kept in step by hand.
template <typename F> method meth(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// object_method answers with a pointer-sized value even when the method returns a number. Going
// through the signed intptr_t keeps a -1 a -1; as_word does the reverse for numbers passed as
// arguments.
long word(void *w)
{
    return long(reinterpret_cast<intptr_t>(w));
}

void *as_word(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The variant of the user-interface context that makes snapshot requests
// undoable.
constexpr t_atom_long k_snapshot_variant = 772;

// Runs a request to the client as a user's own, so that it is undoable.
template <typename F> void as_user(t_object *client, F request)
{
    // The request runs to its end before this returns, so the lambdas passed in may capture locals
    // such as the atom array by reference.
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, k_snapshot_variant, nullptr, client);
    request();
    eventcontext_end();
}

void send(t_object *client, const char *msg, long position)
{
    t_atom a;
    atom_setlong(&a, position);
    object_method_typed(client, sym(msg), 1, &a, nullptr);
}

juce::String tr(const char *text)
{
    return juce::String::fromUTF8(str_tr(text));
}

// An interface colour (the sidebar follows the inspector's).
juce::Colour colour(const char *name, juce::Colour fallback = juce::Colours::grey)
{
    // c starts as the fallback, so that colour stands if the lookup writes nothing.
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), &c);
    return c;
}

// Snapshot names: the system font at 13 points, italic.
juce::Font item_font()
{
    return juce::Font(13.0f, juce::Font::italic);
}

bool understands_valid(t_object *client)
{
    // A client without this attribute has no notion of being changed since its snapshot;
    // paintListBoxItem then treats it as valid.
    return client && object_attr_get(client, gensym("snapshotvalid"));
}

} // namespace

// ---------------------------------------------------------------- the list

SnapshotListComponent::SnapshotListComponent() : list(*this)
{
    list.setRowHeight(k_rowHeight);
    list.setColour(juce::ListBox::backgroundColourId, colour("inspector_background"));
    // Passing true also brings the mouse events of nested children, so drags that begin on a row
    // reach mouseDrag and mouseUp here. Their coordinates belong to the child, which is why those
    // methods convert them first.
    list.addMouseListener(this, true);
    addAndMakeVisible(list);
}

SnapshotListComponent::~SnapshotListComponent()
{
    // The editor goes while the rest of this object still exists, because this object is its
    // listener.
    editor.reset();
}

void SnapshotListComponent::setClient(t_object *c)
{
    // The same client again is a quick return that keeps the selection; set_client relies on this,
    // as it calls here even when the client stays.
    if (c == client)
        return;
    client = c;
    // The row was a position in the old client's list and means nothing in the new one, where
    // addSnapshot would otherwise use it as the base for a name.
    lastSelectedRow = -1;
    list.deselectAllRows();
    refresh();
}

void SnapshotListComponent::refresh()
{
    // Makes the list box ask getNumRows again. The selected row number can then stand for
    // something else: with three snapshots and row 2 selected, deleting that one leaves two, row 2
    // becomes "New..." and the selection moves to row 1.
    list.updateContent();
    // The "New..." row never stays selected.
    const int selected = list.getSelectedRow();
    if (selected >= 0 && isNewRow(selected)) {
        if (count() > 0)
            list.selectRow(count() - 1);
        else
            list.deselectAllRows();
    }
    list.repaint();
}

// Gives 0 without a client and for a client that doesn't know the message, so range checks against
// the count also turn away those cases.
int SnapshotListComponent::count() const
{
    if (!client || !zgetfn(client, sym("getnumsnapshots")))
        return 0;
    return int(word(object_method(client, sym("getnumsnapshots"))));
}

// Gives an empty string when there is no client or the client has no name to give. The position is
// passed on unchecked.
juce::String SnapshotListComponent::nameOf(int position) const
{
    auto *s = client
                  ? static_cast<t_symbol *>(object_method(client, sym("getsnapshotname"), as_word(position)))
                  : nullptr;
    return s ? juce::String::fromUTF8(s->name) : juce::String();
}

int SnapshotListComponent::getNumRows()
{
    // The extra row is "New...". A client with no snapshots shows that row alone, while no client
    // shows no rows at all.
    return client ? count() + 1 : 0;
}

void SnapshotListComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    const juce::Colour ground = colour(row % 2 == 0 ? "refbar_stripe2" : "inspector_background");
    g.fillAll(ground);
    // The highlight drops to half strength while neither the list nor a child of it has the
    // keyboard focus.
    if (selected)
        g.fillAll(
            colour("inspector_selectedrow").withMultipliedAlpha(list.hasKeyboardFocus(true) ? 1.0f : 0.5f));
    const juce::Colour text = colour("kivwindow_posttext");
    const juce::Font font(item_font());
    if (isNewRow(row)) {
        g.setColour(text);
        g.setFont(font.boldened().withStyle(juce::Font::bold));
        g.drawText(tr("New..."), k_nameIndent, 0, width - k_nameIndent - 2, height,
                   juce::Justification::centredLeft);
    } else {
        // The restore icon: the current snapshot's in the text colour (the
        // modified colour once the client changed since it), the others
        // dimmed; the embed icon: a dot for an embedded snapshot, a ring
        // for one held in a file.
        const bool current = word(object_method(client, sym("getcurrentsnapshot"))) == row;
        const bool valid =
            !understands_valid(client) || object_attr_getlong(client, sym("snapshotvalid")) != 0;
        // The triangle's side scales with the row and is cut to whole pixels. At a height of 18
        // the side is int(18 / 2.25) = 8, its left edge 18 + int(9 - 4) = 23 and its top 5. The
        // column starts at 18 here and at 36 for the embed icon; listBoxItemClicked tests clicks
        // against its own limits, so moving an icon means moving those too.
        const float side = float(int(float(height) / 2.25f));
        const float ix = 18.0f + float(int(float(height) / 2.0f - side / 2.0f));
        juce::Path tri;
        const float top = float(height) / 2.0f - side / 2.0f;
        tri.addTriangle(ix, top, ix, top + side, ix + side, top + side / 2.0f);
        g.setColour(current ? colour(valid ? "kivwindow_posttext" : "toolbar_enabled_modified",
                                     juce::Colour(0xffe0a030))
                            : colour("toolbar_disabled_inactive"));
        g.fillPath(tri);
        const bool embedded = word(object_method(client, sym("getembedsnapshot"), as_word(row))) != 0;
        // At a height of 18 the dot is 6 across, with its left edge at 36 + int(9 - 3) = 42.
        const float dside = float(int(float(height) / 3.0f));
        const juce::Rectangle<float> dot(36.0f + float(int(float(height) / 2.0f - dside / 2.0f)),
                                         float(height) / 2.0f - dside / 2.0f, dside, dside);
        g.setColour(text);
        // The ring is drawn inside the dot's square by half its line width, so both shapes cover
        // the same area.
        if (embedded)
            g.fillEllipse(dot);
        else
            g.drawEllipse(dot.reduced(0.5f), 1.0f);
        g.setFont(font);
        g.drawText(nameOf(row), k_nameIndent, 0, width - k_nameIndent - 2, height,
                   juce::Justification::centredLeft);
    }
    // The line along the top edge shows that a drop would go in before this row. Under "New..."
    // the index equals the count, which means after the last snapshot. Outside a drag the index is
    // -1 and matches no row.
    if (insertionIndex == row && draggedRow != row) {
        g.setColour(juce::Colours::steelblue);
        g.fillRect(0, 0, width, 2);
    } else if (isNewRow(row) && insertionIndex > row) {
        g.setColour(juce::Colours::steelblue);
        g.fillRect(0, height - 2, width, 2);
    }
}

void SnapshotListComponent::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    if (!client)
        return;
    if (isNewRow(row)) {
        addSnapshot();
        return;
    }
    // The event comes from a row's component, so x is converted to the list's coordinates before
    // the columns are tested. The icon columns come first: a right click on an icon acts as a
    // plain click does, and only one on the name opens the menu.
    const int x = e.getEventRelativeTo(&list).x;
    if (x <= k_restoreIconRight)
        restoreSnapshot(row);
    else if (x <= k_embedIconRight)
        toggleEmbed(row);
    else if (e.mods.isPopupMenu())
        popUpMenu(row, e.getScreenPosition());
    else {
        // A plain click on the name leaves an edit and selects the row.
        if (rowToEdit >= 0)
            endRename(true);
        // Called by hand because a click on the row already selected changes nothing in the list
        // box and so sends no change; the last row and the toolbar are brought up to date either
        // way.
        selectedRowsChanged(row);
    }
}

void SnapshotListComponent::popUpMenu(int row, juce::Point<int> screen)
{
    // The row is selected first, so the toolbar and the menu refer to the same snapshot while the
    // menu is open.
    list.selectRow(row);
    const bool embedded = word(object_method(client, sym("getembedsnapshot"), as_word(row))) != 0;
    juce::PopupMenu menu;
    // The menu answers 0 when it is dismissed, so the entries' ids have to stay above 0 for the
    // callback to tell the two apart.
    menu.addItem(restoreEntry, tr("Restore Snapshot"));
    menu.addItem(snapshotEntry, tr("Snapshot"));
    menu.addItem(addEntry, tr("Add Snapshot"));
    menu.addItem(embedEntry, tr(embedded ? "Unembed Snapshot" : "Embed Snapshot"));
    menu.addItem(renameEntry, tr("Rename Snapshot"));
    menu.addItem(deleteEntry, tr("Delete Snapshot"));
    menu.addItem(revealEntry, tr("Show in File Manager"));
    // Stays set until the callback, which clears it whether or not something was chosen.
    menuShowing = true;
    juce::Component::SafePointer<SnapshotListComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({screen.x, screen.y, 1, 1}),
                       [self, row](int chosen) {
                           // The menu is asynchronous, so the sidebar may have been closed and
                           // this component deleted before the answer arrives.
                           if (!self)
                               return;
                           self->menuShowing = false;
                           // The list may have changed while the menu showed.
                           if (chosen > 0 && row < self->count())
                               self->menuChosen(row, chosen);
                       });
}

void SnapshotListComponent::menuChosen(int row, int entry)
{
    // Checked here as well as in the menu's callback, so the commands below get a position that
    // exists whichever way this is called.
    if (!client || row < 0 || row >= count())
        return;
    switch (entry) {
    case restoreEntry:
        return restoreSnapshot(row);
    case snapshotEntry:
        return replaceSnapshot(row);
    case addEntry:
        return addSnapshot();
    case embedEntry:
        return toggleEmbed(row);
    case renameEntry: {
        // The menu hands the focus back as it goes: the editor opens after.
        juce::Component::SafePointer<SnapshotListComponent> self(this);
        // beginRename checks the row again when it runs, so a list that shrank in the meantime
        // simply opens no editor.
        juce::MessageManager::callAsync([self, row] {
            if (self)
                self->beginRename(row);
        });
        return;
    }
    case deleteEntry:
        return deleteSnapshot(row);
    case revealEntry:
        return revealSnapshot(row);
    default:
        return;
    }
}

void SnapshotListComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    // The column plays no part here: a double click on the icons opens the name editor too.
    if (client && !isNewRow(row))
        beginRename(row);
}

void SnapshotListComponent::deleteKeyPressed(int row)
{
    if (client && row >= 0 && !isNewRow(row))
        deleteSnapshot(row);
}

void SnapshotListComponent::returnKeyPressed(int row)
{
    if (!client || row < 0)
        return;
    if (isNewRow(row))
        addSnapshot();
    else
        restoreSnapshot(row);
}

juce::var SnapshotListComponent::getDragSourceDescription(const juce::SparseSet<int> &)
{
    // Rows move within the list only (see mouseDrag): a drag the window's
    // container carried would take the pointer, and the keys, elsewhere.
    return {};
}

void SnapshotListComponent::selectedRowsChanged(int row)
{
    // The "New..." row is not a place to stay (the arrow keys skip it).
    if (row >= 0 && isNewRow(row) && list.getNumSelectedRows() == 1) {
        // Selecting another row calls this method again with a snapshot's row, or with -1 after
        // deselecting. That inner call records the row and reports the change, so the outer one
        // returns without reporting it twice.
        if (count() > 0)
            list.selectRow(count() - 1);
        else
            list.deselectAllRows();
        return;
    }
    // Losing the selection leaves lastSelectedRow as it was, so addSnapshot can still propose a
    // name from the row last used.
    if (row >= 0 && !isNewRow(row))
        lastSelectedRow = row;
    if (onSelectionChanged)
        onSelectionChanged();
}

int SnapshotListComponent::getSelectedSnapshot() const
{
    // Gives -1 both for no selection and for the "New..." row, so callers can take any answer from
    // 0 up as a real snapshot.
    const int row = list.getSelectedRow();
    return row >= 0 && row < count() ? row : -1;
}

void SnapshotListComponent::setSelectedSnapshot(int position)
{
    // The "New..." row (at the count) gives its selection to the row above.
    if (position >= 0 && position < count())
        list.selectRow(position);
    else if (position == count() && count() > 0)
        list.selectRow(count() - 1);
    else
        list.deselectAllRows();
}

int SnapshotListComponent::targetRowAt(juce::Point<int> local) const
{
    const juce::Point<int> inList = list.getLocalPoint(this, local);
    // A point outside the list gives a negative index, taken as the end. The limit keeps a drop
    // below "New..." from landing after it: with three snapshots the list box can answer 4, which
    // becomes 3.
    int row = list.getInsertionIndexForPosition(inList.x, inList.y);
    if (row < 0)
        row = count();
    return juce::jlimit(0, count(), row);
}

void SnapshotListComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The dragged row is settled once, from where the button went down rather than where the
    // pointer is now. A press on "New..." or on empty ground leaves draggedRow at -1, and the drag
    // does nothing.
    if (draggedRow < 0 && e.mouseWasDraggedSinceMouseDown()) {
        const juce::Point<int> start = list.getLocalPoint(e.eventComponent, e.getMouseDownPosition());
        const int row = list.getRowContainingPosition(start.x, start.y);
        if (row >= 0 && !isNewRow(row))
            draggedRow = row;
    }
    if (draggedRow < 0)
        return;
    insertionIndex = targetRowAt(e.getEventRelativeTo(this).getPosition());
    list.repaint();
}

void SnapshotListComponent::mouseUp(const juce::MouseEvent &e)
{
    if (draggedRow < 0)
        return;
    int target = targetRowAt(e.getEventRelativeTo(this).getPosition());
    if (target >= draggedRow)
        target = std::max(0, target - 1);
    const int from = draggedRow;
    // The drag is over before the client hears of the move, so its notifications, which can
    // refresh the list, no longer find a row being dragged.
    draggedRow = insertionIndex = -1;
    moveSnapshot(from, target);
    refresh();
}

void SnapshotListComponent::resized()
{
    list.setBounds(getLocalBounds());
    // Also called from beginRename to place a new editor. The row's rectangle is relative to the
    // list box, which fills this component from its corner, so it serves here unchanged. The left
    // trim puts the editor over the name and leaves the icons showing.
    if (editor && rowToEdit >= 0) {
        const juce::Rectangle<int> r = list.getRowPosition(rowToEdit, true);
        editor->setBounds(r.withTrimmedLeft(k_nameIndent).reduced(2));
    }
}

void SnapshotListComponent::paint(juce::Graphics &g)
{
    g.fillAll(colour("inspector_background"));
}

void SnapshotListComponent::paintOverChildren(juce::Graphics &g)
{
    // The hint is painted over the list, and only when there is nothing to list.
    if (client && count() > 0)
        return;
    const juce::String why = client ? tr("No snapshots yet: New... takes one of the patcher's settings")
                                    : tr("No patcher whose settings could be kept");
    g.setColour(colour("kivwindow_posttext").withMultipliedAlpha(0.7f));
    g.setFont(item_font());
    // Starts the text 6 pixels under the rows shown. At a row height of 18 that is 6 without a
    // client, where there are no rows, and 24 with an empty client, which shows "New..." alone.
    const int top = list.getRowHeight() * getNumRows() + 6;
    g.drawFittedText(why, getLocalBounds().withTrimmedTop(top).reduced(k_nameIndent / 2, 0).withHeight(40),
                     juce::Justification::centredTop, 2);
}

// ---------------------------------------------------------------- commands

void SnapshotListComponent::addSnapshot()
{
    // The client has to know the message and also answer yes at this moment; otherwise clicking
    // "New..." does nothing.
    if (!client || !zgetfn(client, sym("cansnapshot")) || !object_method(client, sym("cansnapshot")))
        return;
    // The count before adding is also the position of the new snapshot, which puts it at the end.
    // The base for its name is the last selected row if that still exists, else -1.
    const int n = count();
    const int base = lastSelectedRow >= 0 && lastSelectedRow < n ? lastSelectedRow : -1;
    auto *name = static_cast<t_symbol *>(object_method(client, sym("proposename"), as_word(base)));
    t_atom av[2];
    atom_setlong(av, n);
    // A client that proposes nothing, or an empty name, gets a plain default.
    atom_setsym(av + 1, name && name->name[0] ? name : sym("Snapshot"));
    as_user(client, [&] { object_method_typed(client, sym("addsnapshot"), 2, av, nullptr); });
    // The list box has to learn of the new row before the row can be selected. Which row that is
    // comes from the client, as its current snapshot; a negative answer leaves the selection
    // alone.
    refresh();
    const long current = word(object_method(client, sym("getcurrentsnapshot")));
    if (current >= 0)
        list.selectRow(int(current));
}

void SnapshotListComponent::restoreSnapshot(int position)
{
    if (!client)
        return;
    // Restoring adds and removes no rows, so a repaint is enough for the icons to show the new
    // current snapshot.
    as_user(client, [&] { send(client, "restore", position); });
    list.repaint();
}

void SnapshotListComponent::replaceSnapshot(int position)
{
    if (!client || position < 0 || position >= count())
        return;
    // Both messages go out within one context: the settings are taken into this position, then the
    // position is made the current one.
    as_user(client, [&] {
        send(client, "snapshot", position);
        send(client, "setcurrentsnapshot", position);
    });
    refresh();
}

void SnapshotListComponent::deleteSnapshot(int position)
{
    if (!client)
        return;
    as_user(client, [&] { send(client, "deletesnapshot", position); });
    refresh();
}

void SnapshotListComponent::toggleEmbed(int position)
{
    if (!client)
        return;
    t_atom av[2];
    atom_setlong(av, position);
    // Sends the opposite of what the client answers now. Unlike adding, deleting or renaming, this
    // goes out without the as_user context.
    atom_setlong(av + 1, word(object_method(client, sym("getembedsnapshot"), as_word(position))) ? 0 : 1);
    object_method_typed(client, sym("setembedsnapshot"), 2, av, nullptr);
    list.repaint();
}

void SnapshotListComponent::revealSnapshot(int position)
{
    t_symbol *file = nullptr;
    short path = 0;
    // The client fills in the file's name and folder and answers 0 on success. If it doesn't know
    // the message, answers otherwise or gives no name, nothing is shown.
    if (!client || !zgetfn(client, sym("getfileinfo")) ||
        word(object_method(client, sym("getfileinfo"), as_word(position), &file, &path)) != 0 || !file)
        return;
    // The workspace object is made for this one request and freed straight after it.
    if (auto *ws = static_cast<t_object *>(object_new(sym("nobox"), sym("workspace")))) {
        object_method(ws, sym("revealinfinder"), as_word(path), const_cast<char *>(file->name));
        object_free(ws);
    }
}

void SnapshotListComponent::moveSnapshot(int from, int to)
{
    t_atom av[2];
    atom_setlong(av, from);
    atom_setlong(av + 1, to);
    // Neither position is checked and the list isn't refreshed here; mouseUp does both around this
    // call.
    as_user(client, [&] { object_method_typed(client, sym("movesnapshot"), 2, av, nullptr); });
}

void SnapshotListComponent::renameSnapshot(int position, const juce::String &name)
{
    t_atom av[2];
    atom_setlong(av, position);
    atom_setsym(av + 1, gensym(name.toRawUTF8()));
    as_user(client, [&] { object_method_typed(client, sym("setsnapshotname"), 2, av, nullptr); });
    refresh();
}

void SnapshotListComponent::beginRename(int position)
{
    if (position < 0 || position >= count())
        return;
    // The order matters: rowToEdit is what resized places the editor by, and selecting the row
    // scrolls it into view, so it has a visible place when resized runs further down.
    rowToEdit = position;
    list.selectRow(position);
    editor = std::make_unique<juce::TextEditor>("snapshotname");
    editor->setText(nameOf(position), false);
    editor->setColour(juce::TextEditor::backgroundColourId,
                      colour("inspector_texteditor_background", juce::Colours::white));
    editor->setColour(juce::TextEditor::highlightColourId,
                      colour("inspector_selection", juce::Colour(0xffb5d5ff)));
    editor->setColour(juce::TextEditor::textColourId, colour("kivwindow_posttext"));
    editor->setFont(item_font());
    editor->addListener(this);
    addAndMakeVisible(*editor);
    resized();
    editor->selectAll();
    // Opened from a menu, the window may not hold the input focus yet.
    if (auto *peer = getPeer(); peer && !peer->isFocused())
        peer->grabFocus();
    editor->grabKeyboardFocus();
}

// The list component holds this list box as a member, so the owner reference stays good for the
// list box's whole life.
SnapshotListBox::SnapshotListBox(SnapshotListComponent &o) : juce::ListBox("snapshots", &o), owner(o) {}

void SnapshotListBox::focusGained(FocusChangeType)
{
    // Not from inside the focus change itself.
    juce::Component::SafePointer<SnapshotListComponent> self(&owner);
    // The message may run after the component has been deleted, hence the safe pointer instead of
    // owner.
    juce::MessageManager::callAsync([self] {
        if (self)
            self->listFocused();
    });
}

void SnapshotListComponent::listFocused()
{
    // The window given the focus back hands it to the list it had last:
    // while a name is edited the editor takes it.
    if (editor && rowToEdit >= 0 && list.hasKeyboardFocus(true))
        editor->grabKeyboardFocus();
}

void SnapshotListComponent::endRename(bool keep)
{
    if (!editor || rowToEdit < 0)
        return;
    // The row and text are read and rowToEdit is cleared before the editor goes. A second call on
    // the way finds no row being edited and returns, so a name is stored once.
    const int row = rowToEdit;
    const juce::String text = editor->getText();
    rowToEdit = -1;
    // Removing the editor takes its focus away: it must not call back.
    editor->removeListener(this);
    auto gone = std::move(editor);
    gone.reset();
    // An empty or unchanged name is treated as no edit, which avoids an undo step that changes
    // nothing. renameSnapshot refreshes by itself, so the other branch has to do it here.
    if (keep && text.isNotEmpty() && text != nameOf(row))
        renameSnapshot(row, text);
    else
        refresh();
    // Comes last, when no edit is going on any more, because the sidebar answers by running
    // check_selection, which holds back during an edit.
    if (onEditEnded)
        onEditEnded();
}

void SnapshotListComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    endRename(true);
}

void SnapshotListComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    endRename(false);
}

// Clicking elsewhere keeps the typed name as Return does; only Escape drops it.
void SnapshotListComponent::textEditorFocusLost(juce::TextEditor &)
{
    endRename(true);
}

// ---------------------------------------------------------------- the sidebar object

struct t_snapshotwindow {
    // Has to stay the first member, as the code casts between pointers to this and to the whole
    // struct.
    t_object ob;
    SnapshotsSidebarComponent *component; // owned
    SnapshotsSidebarWindow *window;       // owned, when shown without a drawer
    t_object *patcher;                    // the patcher whose window it is, without a drawer
    t_object *holder;                     // the patcher view whose drawer shows it, or null
    t_object *activeview;                 // attached
    t_object *client;                     // attached, or null
    t_object *kiv;                        // attached, with a holder
    // While this is set, changes of the selection are passed over; the end of the drag looks at
    // the selection once.
    char dragging;                        // boxes are being dragged in the active view
};

namespace
{

// Shared by every sidebar: with nothing selected, show the patcher's own.
char s_patchersnapshots = 1;
// Null until the first sidebar is made. snapshotwindow_component tests it before looking at an
// object's class.
t_kivclass *s_class = nullptr;

// Holds the sidebars with a window of their own, one for each patcher; those in a drawer are not
// entered. snapshots_sidebar_open adds an entry and sidebar_free takes it out.
std::map<t_object *, t_snapshotwindow *> &open_windows()
{
    static std::map<t_object *, t_snapshotwindow *> m;
    return m;
}

t_symbol *attr_name(void *data)
{
    // For an attr_modified notification the data is the attribute object. Without data the name is
    // null, which equals none of the names it is compared with.
    return data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")))
                : nullptr;
}

t_object *patcher_of_view(t_object *view)
{
    return view ? object_attr_getobj(view, sym("patcher")) : nullptr;
}

bool understands(t_object *o, const char *msg)
{
    return o && zgetfn(o, sym(msg));
}

bool can_snapshot(t_object *o)
{
    return understands(o, "cansnapshot") && word(object_method(o, sym("cansnapshot"))) != 0;
}

juce::String title_of(t_object *client)
{
    if (!client)
        return tr("snapshots");
    juce::String what;
    if (object_classname(client) == sym("jpatcher"))
        what = tr("patcher");
    else {
        // The object writes its own name into this buffer. If it leaves it empty, the class name
        // is used.
        char help[512] = "";
        if (understands(client, "helpname"))
            object_method(client, sym("helpname"), help);
        what = juce::String::fromUTF8(*help ? help : object_classname(client)->name);
    }
    char text[1024];
    // The translated text is itself the format, so each translation has to keep exactly one %s. A
    // title too long for the buffer is cut.
    std::snprintf(text, sizeof text, str_tr("%s snapshots"), what.toRawUTF8());
    return juce::String::fromUTF8(text);
}

// How many of the sidebar's links lead to the object.
int links_to(t_snapshotwindow *x, t_object *o)
{
    // Only the four attached links count. The patcher field is a lookup key and is not listened
    // to.
    int n = 0;
    for (t_object *f : {x->holder, x->activeview, x->client, x->kiv})
        n += o && f == o ? 1 : 0;
    return n;
}

// Points one link elsewhere: an object is listened to once, however many
// links lead to it (the holder is often the view followed), and let go
// when none does.
void relink(t_snapshotwindow *x, t_object **link, t_object *to)
{
    // The link is changed before the counting. If holder and activeview are both V and activeview
    // moves to W, V still has one link and stays attached, while W now has its first and is
    // attached. Moving back finds V with two links and attaches nothing.
    t_object *old = *link;
    if (old == to)
        return;
    *link = to;
    if (old && links_to(x, old) == 0)
        object_detach_byptr(&x->ob, old);
    if (to && links_to(x, to) == 1)
        object_attach_byptr_register(&x->ob, to, sym("nobox"));
}

// A freed object: every link to it is forgotten.
void forget(t_snapshotwindow *x, t_object *gone)
{
    // Nothing is detached, as the object is going away. All links are cleared together because one
    // object can be behind several, and a link left over would later make relink detach a freed
    // object.
    for (t_object **f : {&x->holder, &x->activeview, &x->client, &x->kiv})
        if (*f == gone)
            *f = nullptr;
}

void set_client(t_snapshotwindow *x, t_object *client)
{
    // The link changes first because the calls below end in refreshCommands, which reads x->client
    // to decide which buttons are enabled.
    relink(x, &x->client, client);
    if (x->component) {
        x->component->getList().setClient(client);
        x->component->setTitle(title_of(client));
        x->component->refreshCommands();
    }
    if (x->window)
        x->window->setName(title_of(client));
}

// The client the selection of the followed view asks for.
void check_selection(t_snapshotwindow *x)
{
    // A hidden window isn't kept up to date, which is why snapshots_sidebar_open shows the window
    // before it calls this.
    if (!x->component || (x->window && !x->window->isVisible()))
        return;
    t_object *candidate = nullptr;
    long n = 0;
    t_atom *av = nullptr;
    if (x->activeview)
        object_attr_getvalueof(x->activeview, sym("selectedboxes"), &n, &av);
    // One selected box offers its object, or the box itself if it has none, provided that can take
    // snapshots now. Two or more boxes give no client, so the list empties. With nothing selected
    // the patcher is offered, if the shared switch allows it.
    if (n > 0) {
        t_object *box =
            n == 1 && atom_gettype(av) == A_OBJ ? static_cast<t_object *>(atom_getobj(av)) : nullptr;
        t_object *o = box ? jbox_get_object(box) : nullptr;
        if (!o)
            o = box;
        candidate = can_snapshot(o) ? o : nullptr;
    } else if (s_patchersnapshots) {
        t_object *patcher = patcher_of_view(x->activeview);
        // The patcher only has to know the message, not answer yes, so its existing snapshots stay
        // listed even when it can't take a new one.
        candidate = understands(patcher, "cansnapshot") ? patcher : nullptr;
    }
    // The attribute call allocates the array of atoms, and it is the caller's to free. It isn't
    // needed beyond this point, as the candidate has been worked out.
    if (av)
        sysmem_freeptr(av);
    // A name being edited is not disturbed.
    if (candidate == x->client && x->component->getList().getRowToEdit() >= 0)
        return;
    set_client(x, candidate);
}

void follow(t_snapshotwindow *x, t_object *view)
{
    if (view == x->activeview)
        return;
    relink(x, &x->activeview, view);
    // A drag in the old view would never report its end here, so the flag is cleared rather than
    // left to block the new view's selection.
    x->dragging = 0;
}

t_object *current_tab_view(t_object *holder)
{
    t_object *tab = nullptr;
    if (understands(holder, "currenttabpatcherview"))
        object_method(holder, sym("currenttabpatcherview"), &tab);
    // A holder that doesn't know the message, or names no tab, is followed itself.
    return tab ? tab : holder;
}

t_jpatchercontroller *controller_of(t_snapshotwindow *x)
{
    // Taken from the view followed, not from the client, which may be an object inside that
    // patcher.
    t_object *patcher = patcher_of_view(x->activeview);
    return patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
}

// The client's auto-save flag: the attribute a class may define for the
// toolbar, else the snapshot list's own.
t_symbol *autosave_attr(t_object *client)
{
    return client && object_attr_get(client, sym("autosavesnapshot")) ? sym("autosavesnapshot")
                                                                      : sym("autosave");
}

long autosave_state(t_snapshotwindow *x)
{
    // Reads 0 when there is no client or it lacks the attribute, so the button shows as off.
    return x->client && object_attr_get(x->client, autosave_attr(x->client))
               ? long(object_attr_getlong(x->client, autosave_attr(x->client)))
               : 0;
}

void set_autosave_state(t_snapshotwindow *x, long state)
{
    if (!x->client)
        return;
    t_jpatchercontroller *pc = controller_of(x);
    // A class with its own toolbar attribute is set through the patcher's controller, which gets
    // the state as passed. Otherwise, or without a controller, the attribute is set directly to 0
    // or 1.
    if (pc && autosave_attr(x->client) == sym("autosavesnapshot"))
        jpatchercontroller_autosavesnapshot(pc, x->client, state);
    else
        object_attr_setlong(x->client, autosave_attr(x->client), state ? 1 : 0);
}

void window_gone(void *p);

void sidebar_notify(t_snapshotwindow *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (!sender)
        return;
    // One sender can be behind several links, so this block doesn't return and the tests below
    // still run for the same message.
    if (sender == x->client) {
        if (msg == sym("free")) {
            // Forgetting comes first: set_client then finds the link already null and doesn't try
            // to detach an object that is being freed.
            forget(x, x->client);
            set_client(x, nullptr);
        } else if (msg == sym("attr_modified") && attr_name(data) == autosave_attr(x->client)) {
            if (x->component)
                x->component->refreshCommands();
        } else if (msg == sym("snapshotlistchanged") || msg == sym("snapshotvalid") ||
                   (msg == sym("attr_modified") && attr_name(data) == sym("snapshotvalid"))) {
            // The client may be replaced here, so the list and buttons are refreshed afterwards,
            // for whichever client there is then.
            check_selection(x);
            if (x->component) {
                x->component->getList().refresh();
                x->component->refreshCommands();
            }
        }
    }
    if (sender == x->holder && msg == sym("activetabviewchanged")) {
        // The holder's window shows another tab's view.
        if (data && data != x->activeview) {
            follow(x, static_cast<t_object *>(data));
            check_selection(x);
        }
        return;
    }
    if (sender == x->activeview) {
        if (msg == sym("free")) {
            // Clears the holder too when it is the same view. With a window of its own the sidebar
            // is freed later, since freeing it here would pull it away in the middle of its own
            // notification. In a drawer it stays, with no view and so no client.
            forget(x, x->activeview);
            // A window of its own goes with the view it follows.
            if (x->window)
                defer_low(&x->ob, meth(window_gone), nullptr, 0, nullptr);
            else
                check_selection(x);
        } else if (msg == sym("startdrag"))
            x->dragging = 1;
        else if (msg == sym("enddrag")) {
            // The flag goes down before the check, which catches up with the selection changes
            // passed over during the drag.
            x->dragging = 0;
            check_selection(x);
        } else if (msg == sym("attr_modified") && attr_name(data) == sym("selectedboxes") && !x->dragging)
            check_selection(x);
    } else if (sender == x->kiv && msg == sym("attr_modified") && attr_name(data) == sym("activewindow")) {
        // The active window changed, so the holder's current tab is looked up again. Without a
        // holder there is nothing to look up, and sidebar_new doesn't link kiv then.
        t_object *tab = x->holder ? current_tab_view(x->holder) : nullptr;
        if (tab && tab != x->activeview) {
            follow(x, tab);
            check_selection(x);
        }
    } else if (sender == x->holder && msg == sym("free")) {
        // Reached only when the holder isn't also the view followed; in that case the branch for
        // the view has already cleared both links.
        forget(x, x->holder);
    }
}

void sidebar_free(t_snapshotwindow *x)
{
    // Taken out of the map at once, so lookups no longer find a sidebar that is going. close_all
    // also depends on this to come to an end.
    if (x->patcher)
        open_windows().erase(x->patcher);
    // The links are let go before anything is deleted, so no notification can arrive for a
    // component that is gone.
    for (t_object **link : {&x->client, &x->activeview, &x->kiv, &x->holder})
        relink(x, link, nullptr);
    // The window shows the component: it goes first.
    delete x->window;
    x->window = nullptr;
    delete x->component;
    x->component = nullptr;
}

void window_gone(void *p)
{
    object_free(static_cast<t_object *>(p));
}

// The caller gets the component to show but doesn't own it; sidebar_free deletes it.
void sidebar_getdrawercomponent(t_snapshotwindow *x, juce::Component **out)
{
    if (out)
        *out = x->component;
}

void sidebar_close(t_snapshotwindow *x)
{
    object_free(&x->ob);
}

// ---------------------------------------------------------------- commands

struct Command {
    const char *name;
    const char *label; // toolbar label, or null for no button
    bool toggle;
};

// The buttons appear in this order. The name does double duty as the button's component ID and as
// the command passed to run, so it has to match the strings tested in enabled and run.
const Command k_commands[] = {
    {"snapshotwindowrestore", "Restore", false},
    {"snapshotwindowsnapshot", "Snapshot", false},
    {"snapshotwindowaddsnapshot", "Add", false},
    {"snapshotwindoweditsnapshot", "Rename", false},
    {"snapshotwindowtoggleembedsnapshot", nullptr, false},
    {"snapshotwindowdeletesnapshot", "Delete", false},
    {"exportsnapshot", "Export", false},
    {"exportallsnapshots", "Export All", false},
    {"importsnapshots", "Import", false},
    {"undo", "Undo", false},
    {"redo", "Redo", false},
    {"sidebarpatchersnapshots", "Patcher", true},
    {"autosavesnapshotenabler", "Auto-save", true},
    {"closesidebar", nullptr, false},
};

constexpr t_fourcc k_snapshot_type = KIV_FOURCC('k', 'v', '@', 's');

int selected(t_snapshotwindow *x)
{
    return x->component ? x->component->getList().getSelectedSnapshot() : -1;
}

long count_of(t_object *client)
{
    return understands(client, "getnumsnapshots") ? word(object_method(client, sym("getnumsnapshots"))) : 0;
}

// A snapshot written to a file of the user's folder and name.
void export_to(t_object *client, long position, short path, const char *name)
{
    char full[MAX_PATH_CHARS] = "";
    // A name and folder that give no absolute path end the export without a message.
    if (path_toabsolutesystempath(path, name, full) != 0 || !*full)
        return;
    t_atom av[2];
    atom_setlong(av, position);
    atom_setsym(av + 1, sym(full));
    object_method_typed(client, sym("exportsnapshot"), 2, av, nullptr);
}

juce::String file_name_for(t_object *client, long position)
{
    auto *s = static_cast<t_symbol *>(object_method(client, sym("getsnapshotname"), as_word(position)));
    // A snapshot without a name becomes "snapshot". Characters not allowed in file names are
    // removed and the extension is added unless it is there in any case, so "Loud/soft" gives
    // "Loudsoft.kivsnap".
    juce::String name = s && *s->name ? juce::String::fromUTF8(s->name) : juce::String("snapshot");
    name = juce::File::createLegalFileName(name);
    return name.endsWithIgnoreCase(".kivsnap") ? name : name + ".kivsnap";
}

void export_one(t_snapshotwindow *x, long position)
{
    char name[MAX_FILENAME_CHARS] = "";
    // The buffer starts with the suggested name, cut if too long, and holds the user's choice
    // after the dialog. An answer other than 0 writes nothing.
    std::snprintf(name, sizeof name, "%s", file_name_for(x->client, position).toRawUTF8());
    short path = 0;
    t_fourcc type = k_snapshot_type, types[1] = {k_snapshot_type};
    if (saveasdialog_extended(name, &path, &type, types, 1) == 0)
        export_to(x->client, position, path, name);
}

void export_all(t_snapshotwindow *x)
{
    // A client with its own command for this does the whole job, including any choice of folder.
    if (understands(x->client, "exportallsnapshots")) {
        object_method(x->client, sym("exportallsnapshots"));
        return;
    }
    // Every snapshot as a file of its name in one chosen folder.
    short path = 0;
    if (getfolder(&path) != 0)
        return;
    // The count is read once, before the loop. The temporary string lives until export_to returns,
    // so the raw pointer into it stays good for the call.
    for (long i = 0, n = count_of(x->client); i < n; ++i)
        export_to(x->client, i, path, file_name_for(x->client, i).toRawUTF8());
}

void import_some(t_snapshotwindow *x)
{
    if (understands(x->client, "importsnapshots")) {
        object_method(x->client, sym("importsnapshots"));
        return;
    }
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    t_fourcc type = 0, types[1] = {k_snapshot_type};
    if (open_dialog(name, &path, &type, types, 1) != 0)
        return;
    char full[MAX_PATH_CHARS] = "";
    if (path_toabsolutesystempath(path, name, full) != 0 || !*full)
        return;
    t_atom av[2];
    atom_setlong(av, -1);
    atom_setsym(av + 1, sym(full));
    // Importing changes the client's list and so goes through as_user, which the exports do not
    // need.
    as_user(x->client, [&] { object_method_typed(x->client, sym("importsnapshot"), 2, av, nullptr); });
}

long enabled(t_snapshotwindow *x, t_symbol *command)
{
    // A null command becomes an empty string, which matches nothing and gives 0. run depends on
    // this, as it reads the command's name after asking here.
    const std::string c = command ? command->name : "";
    const bool sel = x->client && selected(x) >= 0;
    if (c == "snapshotwindowrestore" || c == "snapshotwindowsnapshot" || c == "snapshotwindoweditsnapshot" ||
        c == "snapshotwindowtoggleembedsnapshot" || c == "snapshotwindowdeletesnapshot" ||
        c == "exportsnapshot")
        return sel;
    if (c == "snapshotwindowaddsnapshot")
        return can_snapshot(x->client);
    if (c == "exportallsnapshots")
        return count_of(x->client) > 0;
    if (c == "importsnapshots" || c == "autosavesnapshotenabler")
        return x->client != nullptr;
    if (c == "undo" || c == "redo") {
        t_jpatchercontroller *pc = controller_of(x);
        if (!pc)
            return 0;
        // Only a snapshot list change on top of the patcher's undo or redo stack counts; otherwise
        // the sidebar's button would undo some other edit in the patcher.
        return c == "undo" ? jpatchercontroller_canundo(pc) &&
                                 jpatchercontroller_topundocategory(pc) == sym("snapshotlist")
                           : jpatchercontroller_canredo(pc) &&
                                 jpatchercontroller_topredocategory(pc) == sym("snapshotlist");
    }
    return c == "sidebarpatchersnapshots" || c == "closesidebar" || c == "titleenabler";
}

long run(t_snapshotwindow *x, t_symbol *command)
{
    // This test is what lets the branches below go without checks of their own: commands on a
    // snapshot have a valid position and the importing and exporting ones have a client.
    if (!enabled(x, command))
        return 0;
    const std::string c = command->name;
    SnapshotListComponent *list = x->component ? &x->component->getList() : nullptr;
    // Is -1 for commands that need no selected snapshot, which don't use it.
    const int pos = selected(x);
    if (c == "snapshotwindowrestore" && list)
        list->restoreSnapshot(pos);
    else if (c == "snapshotwindowsnapshot" && list)
        list->replaceSnapshot(pos);
    else if (c == "snapshotwindowaddsnapshot" && list)
        list->addSnapshot();
    else if (c == "snapshotwindoweditsnapshot" && list)
        list->beginRename(pos);
    else if (c == "snapshotwindowtoggleembedsnapshot" && list)
        list->toggleEmbed(pos);
    else if (c == "snapshotwindowdeletesnapshot" && list)
        list->deleteSnapshot(pos);
    else if (c == "exportsnapshot")
        export_one(x, pos);
    else if (c == "exportallsnapshots")
        export_all(x);
    else if (c == "importsnapshots")
        import_some(x);
    else if (c == "undo" || c == "redo") {
        if (t_jpatchercontroller *pc = controller_of(x))
            c == "undo" ? jpatchercontroller_undo(pc) : jpatchercontroller_redo(pc);
    } else if (c == "autosavesnapshotenabler") {
        set_autosave_state(x, autosave_state(x) ? 0 : 1);
    } else if (c == "sidebarpatchersnapshots") {
        // The switch is shared, but only this sidebar looks at its selection again now; others
        // take it up at their next check.
        s_patchersnapshots = s_patchersnapshots ? 0 : 1;
        check_selection(x);
    } else if (c == "closesidebar") {
        // Returns without the refresh below, because a holder that closes its sidebar may already
        // have freed this object. A window of its own is freed later, after the event in progress.
        if (x->holder)
            object_method_typed(x->holder, sym("closesidebar"), 0, nullptr, nullptr);
        else if (x->window)
            defer_low(&x->ob, meth(window_gone), nullptr, 0, nullptr);
        return 1;
    }
    if (list)
        list->refresh();
    if (x->component)
        x->component->refreshCommands();
    return 1;
}

long sidebar_updatecommand(t_snapshotwindow *x, t_symbol *command, long *flag)
{
    if (flag)
        *flag = 1;
    return enabled(x, command);
}

void sidebar_refreshcommands(t_snapshotwindow *x)
{
    if (x->component)
        x->component->refreshCommands();
}

void sidebar_doubleclicked(t_snapshotwindow *x)
{
    run(x, sym("snapshotwindowrestore"));
}

void sidebar_deleteselectedsnapshot(t_snapshotwindow *x)
{
    run(x, sym("snapshotwindowdeletesnapshot"));
}

long sidebar_toolbarcommandvisible(t_snapshotwindow *x, t_symbol *command)
{
    // The button chooses whether the patcher stands in when nothing is selected, so it is hidden
    // while some other object is the client.
    if (command == sym("sidebarpatchersnapshots"))
        return !x->client || object_classname(x->client) == sym("jpatcher");
    return 1;
}

long sidebar_getautosavesnapshotstate(t_snapshotwindow *x)
{
    return autosave_state(x);
}

void sidebar_setautosavesnapshotstate(t_snapshotwindow *x, long state)
{
    set_autosave_state(x, state);
    if (x->component)
        x->component->refreshCommands();
}

void initclass()
{
    if (s_class)
        return;
    // There is no creation function: sidebar_new allocates the objects itself. s_class is set
    // last, so it is non-null only once the class is registered.
    t_kivclass *c =
        class_new("snapshotwindow", nullptr, meth(sidebar_free), long(sizeof(t_snapshotwindow)), nullptr, 0);
    class_addmethod(c, meth(sidebar_notify), "notify", A_CANT, 0);
    class_addmethod(c, meth(sidebar_getdrawercomponent), "getdrawercomponent", A_CANT, 0);
    class_addmethod(c, meth(sidebar_close), "close", A_CANT, 0);
    class_addmethod(c, meth(sidebar_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, meth(sidebar_refreshcommands), "refreshcommands", 0);
    class_addmethod(c, meth(sidebar_doubleclicked), "doubleclicked", 0);
    class_addmethod(c, meth(sidebar_deleteselectedsnapshot), "deleteselectedsnapshot", 0);
    class_addmethod(c, meth(sidebar_toolbarcommandvisible), "toolbarcommandvisible", A_CANT, 0);
    class_addmethod(c, meth(sidebar_getautosavesnapshotstate), "getautosavesnapshotstate", A_CANT, 0);
    class_addmethod(c, meth(sidebar_setautosavesnapshotstate), "setautosavesnapshotstate", A_LONG, 0);
    class_register(sym("nobox"), c);
    s_class = c;
}

t_snapshotwindow *sidebar_new(t_object *holder, t_object *view)
{
    initclass();
    auto *x = static_cast<t_snapshotwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // The component's constructor already asks enabled about this object, so the links not yet set
    // have to read as null; the code counts on object_alloc for that.
    x->component = new SnapshotsSidebarComponent(x);
    if (holder) {
        relink(x, &x->holder, holder);
        // Only a sidebar in a drawer listens to kiv, to notice that another tab came to the front.
        // Callers run check_selection afterwards, as nothing here sets a client.
        relink(x, &x->kiv, static_cast<t_object *>(sym("kiv")->thing));
    }
    follow(x, view);
    return x;
}

} // namespace

// ---------------------------------------------------------------- the sidebar's component

SnapshotsSidebarComponent::SnapshotsSidebarComponent(t_snapshotwindow *o) : owner(o)
{
    title.setFont(juce::Font(15.0f, juce::Font::bold));
    title.setColour(juce::Label::textColourId, colour("kivwindow_posttext"));
    title.setText(tr("snapshots"), juce::dontSendNotification);
    addAndMakeVisible(title);
    for (const Command &c : k_commands) {
        if (!c.label)
            continue;
        auto *b = buttons.add(new juce::TextButton(tr(c.label)));
        b->setComponentID(c.name);
        // A click must not flip the button by itself: refreshCommands sets the toggles from the
        // real state after the command has run.
        b->setClickingTogglesState(false);
        // The keys stay with the list.
        b->setWantsKeyboardFocus(false);
        b->setColour(juce::TextButton::buttonOnColourId, colour("inspector_selectedrow"));
        t_symbol *command = sym(c.name);
        b->onClick = [this, command] {
            if (owner)
                run(owner, command);
        };
        addAndMakeVisible(b);
    }
    list.onSelectionChanged = [this] { refreshCommands(); };
    // Catches up with the check that is skipped while a name is edited.
    list.onEditEnded = [this] {
        if (owner)
            check_selection(owner);
    };
    addAndMakeVisible(list);
    refreshCommands();
}

SnapshotsSidebarComponent::~SnapshotsSidebarComponent()
{
    // The members are destroyed after this, and callbacks they might still send find no owner and
    // do nothing.
    owner = nullptr;
}

void SnapshotsSidebarComponent::setTitle(const juce::String &text)
{
    title.setText(text, juce::dontSendNotification);
}

juce::Button *SnapshotsSidebarComponent::getButton(const char *command)
{
    for (auto *b : buttons)
        if (b->getComponentID() == command)
            return b;
    return nullptr;
}

void SnapshotsSidebarComponent::refreshCommands()
{
    if (!owner)
        return;
    for (auto *b : buttons) {
        t_symbol *command = sym(b->getComponentID().toRawUTF8());
        b->setEnabled(enabled(owner, command) != 0);
        b->setVisible(sidebar_toolbarcommandvisible(owner, command) != 0);
        if (command == sym("sidebarpatchersnapshots"))
            b->setToggleState(s_patchersnapshots != 0, juce::dontSendNotification);
        else if (command == sym("autosavesnapshotenabler"))
            b->setToggleState(autosave_state(owner) != 0, juce::dontSendNotification);
    }
    // Buttons may have been shown or hidden, so the toolbar's rows and the space left for the list
    // are worked out again.
    resized();
}

void SnapshotsSidebarComponent::resized()
{
    juce::Rectangle<int> r = getLocalBounds();
    title.setBounds(r.removeFromTop(k_titleHeight).withTrimmedLeft(8));
    // The toolbar's buttons flow in rows across the width.
    juce::FlexBox flow;
    flow.flexWrap = juce::FlexBox::Wrap::wrap;
    flow.alignContent = juce::FlexBox::AlignContent::flexStart;
    for (auto *b : buttons)
        if (b->isVisible()) {
            const float w = float(b->getBestWidthForHeight(k_buttonHeight)) + 6.0f;
            flow.items.add(juce::FlexItem(*b).withWidth(w).withHeight(k_buttonHeight).withMargin(1.0f));
        }
    // Places the buttons at once, so their bottoms can be read below. The list starts 2 pixels
    // under the lowest one: a bottom of 70 gives 72. With no visible button it takes the whole
    // area under the title.
    flow.performLayout(r.toFloat());
    int bottom = r.getY();
    for (auto *b : buttons)
        if (b->isVisible())
            bottom = std::max(bottom, b->getBottom() + 2);
    list.setBounds(r.withTop(bottom));
}

void SnapshotsSidebarComponent::paint(juce::Graphics &g)
{
    g.fillAll(colour("inspector_background"));
}

// ---------------------------------------------------------------- the window

SnapshotsSidebarWindow::SnapshotsSidebarWindow(t_snapshotwindow *o, SnapshotsSidebarComponent *c)
    : juce::DocumentWindow(c->getTitle(), juce::Colour(0xff2b2b2b), juce::DocumentWindow::closeButton),
      owner(o), content(c)
{
    setUsingNativeTitleBar(true);
    // The sidebar object owns the component, so the window must not delete it; sidebar_free
    // deletes the window first, then the component.
    setContentNonOwned(content, false);
    setResizable(true, false);
    setBounds(600, 100, 250, 600);
}

void SnapshotsSidebarWindow::closeButtonPressed()
{
    // Freed after the event that asked, not inside it.
    defer_low(&owner->ob, meth(window_gone), nullptr, 0, nullptr);
}

namespace
{

// Sidebars still open when the program quits close before the toolkit goes.
void close_all(void *)
{
    // Each object_free erases its own entry through sidebar_free, so begin() is asked again every
    // time instead of stepping an iterator that would no longer be valid.
    while (!open_windows().empty())
        object_free(&open_windows().begin()->second->ob);
}

} // namespace

SnapshotsSidebarWindow *snapshots_sidebar_of(t_object *patcher)
{
    auto it = open_windows().find(patcher);
    return it == open_windows().end() ? nullptr : it->second->window;
}

SnapshotsSidebarWindow *snapshots_sidebar_open(t_object *patcher)
{
    if (!patcher || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;
    // The static's initialiser runs once, so the quit task is installed with the first sidebar and
    // not again.
    static bool installed = [] {
        app_quittask_install(close_all, nullptr);
        return true;
    }();
    (void)installed;
    if (SnapshotsSidebarWindow *w = snapshots_sidebar_of(patcher)) {
        w->toFront(true);
        return w;
    }
    t_object *view = jpatcher_get_firstview(patcher);
    if (!view)
        return nullptr;
    t_snapshotwindow *x = sidebar_new(nullptr, view);
    if (!x)
        return nullptr;
    // The field and the map entry go together: sidebar_free finds the entry to erase by this
    // patcher.
    x->patcher = patcher;
    open_windows()[patcher] = x;
    x->window = new SnapshotsSidebarWindow(x, x->component);
    x->window->setVisible(true);
    check_selection(x);
    return x->window;
}

void snapshots_sidebar_close(t_object *patcher)
{
    auto it = open_windows().find(patcher);
    if (it != open_windows().end())
        object_free(&it->second->ob);
}

t_object *snapshotwindow_drawerview(t_object *patcherview)
{
    if (!patcherview)
        return nullptr;
    // The view is both the holder and, unless a tab is in front, the view followed. No window is
    // made and no map entry added.
    t_snapshotwindow *x = sidebar_new(patcherview, current_tab_view(patcherview));
    if (x)
        check_selection(x);
    return x ? &x->ob : nullptr;
}

SnapshotsSidebarComponent *snapshotwindow_component(t_object *sidebar)
{
    // The class is checked before the cast, so another kind of object gives null. The functions
    // below use this as their test that the object is a sidebar.
    return sidebar && s_class && object_classname(sidebar) == sym("snapshotwindow")
               ? reinterpret_cast<t_snapshotwindow *>(sidebar)->component
               : nullptr;
}

long snapshotwindow_command(t_object *sidebar, t_symbol *command)
{
    return snapshotwindow_component(sidebar) ? run(reinterpret_cast<t_snapshotwindow *>(sidebar), command)
                                             : 0;
}

long snapshotwindow_enabled(t_object *sidebar, t_symbol *command)
{
    return snapshotwindow_component(sidebar) ? enabled(reinterpret_cast<t_snapshotwindow *>(sidebar), command)
                                             : 0;
}

t_object *snapshotwindow_client(t_object *sidebar)
{
    return snapshotwindow_component(sidebar) ? reinterpret_cast<t_snapshotwindow *>(sidebar)->client
                                             : nullptr;
}
