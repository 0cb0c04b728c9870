// The snapshots sidebar. The list asks the client for everything it shows
// (count, names, embed flags, the current position) each time it paints, so
// it keeps no copy of the client's list; the client's "snapshotlistchanged"
// reaches it through a small listener object attached to the client.

#include "patcher/view/SnapshotsSidebar.h"

#include "kernel/seams/app_services.h"

#include <map>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <typename F> method meth(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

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
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, k_snapshot_variant, nullptr, client);
    request();
    eventcontext_end();
}

// ---------------------------------------------------------------- the listener

struct t_snapshotwindow {
    t_object ob;
    juce::Component::SafePointer<SnapshotListComponent> *list;
};

t_kivclass *s_listener_class = nullptr;

void listener_notify(t_snapshotwindow *x, t_symbol *, t_symbol *msg, void *, void *)
{
    SnapshotListComponent *list = x->list ? x->list->getComponent() : nullptr;
    if (!list)
        return;
    if (msg == sym("snapshotlistchanged") || msg == sym("snapshotvalid"))
        list->refresh();
}

void listener_free(t_snapshotwindow *x)
{
    delete x->list;
}

t_object *listener_new(SnapshotListComponent *list)
{
    if (!s_listener_class) {
        s_listener_class = class_new("snapshotwindow", nullptr, meth(listener_free),
                                     long(sizeof(t_snapshotwindow)), nullptr, 0);
        class_addmethod(s_listener_class, meth(listener_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), s_listener_class);
    }
    auto *x = static_cast<t_snapshotwindow *>(object_alloc(s_listener_class));
    if (x)
        x->list = new juce::Component::SafePointer<SnapshotListComponent>(list);
    return &x->ob;
}

std::map<t_object *, SnapshotsSidebarWindow *> &open_sidebars()
{
    static std::map<t_object *, SnapshotsSidebarWindow *> m;
    return m;
}

} // namespace

// ---------------------------------------------------------------- the list

SnapshotListComponent::SnapshotListComponent() : list("snapshots", this)
{
    list.setRowHeight(k_rowHeight);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff2b2b2b));
    list.addMouseListener(this, true);
    addAndMakeVisible(list);
    listener = listener_new(this);
}

SnapshotListComponent::~SnapshotListComponent()
{
    setClient(nullptr);
    if (listener)
        object_free(listener);
}

void SnapshotListComponent::setClient(t_object *c)
{
    if (c == client)
        return;
    if (client && listener)
        object_detach_byptr(listener, client);
    client = c;
    if (client && listener)
        object_attach_byptr(listener, client);
    refresh();
}

void SnapshotListComponent::refresh()
{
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

int SnapshotListComponent::count() const
{
    if (!client || !zgetfn(client, sym("getnumsnapshots")))
        return 0;
    return int(word(object_method(client, sym("getnumsnapshots"))));
}

juce::String SnapshotListComponent::nameOf(int position) const
{
    auto *s = client ? static_cast<t_symbol *>(object_method(client, sym("getsnapshotname"), as_word(position)))
                     : nullptr;
    return s ? juce::String::fromUTF8(s->name) : juce::String();
}

int SnapshotListComponent::getNumRows()
{
    return client ? count() + 1 : 0;
}

void SnapshotListComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll(juce::Colour(0xff3d5a80));
    const bool isnew = isNewRow(row);
    g.setFont(juce::Font(13.0f));
    if (isnew) {
        g.setColour(juce::Colours::lightgrey);
        g.drawText("New...", k_nameIndent, 0, width - k_nameIndent - 2, height, juce::Justification::centredLeft);
    } else {
        const bool current = word(object_method(client, sym("getcurrentsnapshot"))) == row;
        // The restore icon: a triangle, filled for the current snapshot.
        juce::Path tri;
        const float cy = float(height) / 2.0f;
        tri.addTriangle(14.0f, cy - 6.0f, 14.0f, cy + 6.0f, 26.0f, cy);
        g.setColour(current ? juce::Colour(0xff8fd18f) : juce::Colours::grey);
        if (current)
            g.fillPath(tri);
        else
            g.strokePath(tri, juce::PathStrokeType(1.2f));
        // The embed icon: a dot for an embedded snapshot, a ring for a file.
        const bool embedded = word(object_method(client, sym("getembedsnapshot"), as_word(row))) != 0;
        g.setColour(juce::Colours::lightgrey);
        const juce::Rectangle<float> dot(43.0f, cy - 3.0f, 6.0f, 6.0f);
        if (embedded)
            g.fillEllipse(dot);
        else
            g.drawEllipse(dot, 1.0f);
        g.setColour(juce::Colours::white);
        g.drawText(nameOf(row), k_nameIndent, 0, width - k_nameIndent - 2, height,
                   juce::Justification::centredLeft);
    }
    if (insertionIndex == row && draggedRow != row) {
        g.setColour(juce::Colours::steelblue);
        g.fillRect(0, 0, width, 2);
    } else if (isnew && insertionIndex > row) {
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
    const int x = e.getEventRelativeTo(&list).x;
    if (x <= k_restoreIconRight)
        restoreSnapshot(row);
    else if (x <= k_embedIconRight) {
        t_atom av[2];
        atom_setlong(av, row);
        atom_setlong(av + 1, word(object_method(client, sym("getembedsnapshot"), as_word(row))) ? 0 : 1);
        object_method_typed(client, sym("setembedsnapshot"), 2, av, nullptr);
    }
}

void SnapshotListComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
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

juce::var SnapshotListComponent::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    if (rows.isEmpty() || isNewRow(rows[0]))
        return {};
    draggedRow = rows[0];
    return "snapshotrow";
}

void SnapshotListComponent::selectedRowsChanged(int row)
{
    if (row >= 0 && !isNewRow(row))
        lastSelectedRow = row;
}

int SnapshotListComponent::targetRowAt(juce::Point<int> local) const
{
    const juce::Point<int> inList = list.getLocalPoint(this, local);
    int row = list.getInsertionIndexForPosition(inList.x, inList.y);
    if (row < 0)
        row = count();
    return juce::jlimit(0, count(), row);
}

void SnapshotListComponent::mouseDrag(const juce::MouseEvent &e)
{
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
    draggedRow = insertionIndex = -1;
    moveSnapshot(from, target);
    refresh();
}

void SnapshotListComponent::resized()
{
    list.setBounds(getLocalBounds());
    if (editor && rowToEdit >= 0) {
        const juce::Rectangle<int> r = list.getRowPosition(rowToEdit, true);
        editor->setBounds(r.withTrimmedLeft(k_nameIndent).reduced(2));
    }
}

void SnapshotListComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(0xff2b2b2b));
}

// ---------------------------------------------------------------- commands

void SnapshotListComponent::addSnapshot()
{
    if (!client || !zgetfn(client, sym("cansnapshot")) || !object_method(client, sym("cansnapshot")))
        return;
    const int n = count();
    const int base = lastSelectedRow >= 0 && lastSelectedRow < n ? lastSelectedRow : -1;
    auto *name = static_cast<t_symbol *>(object_method(client, sym("proposename"), as_word(base)));
    t_atom av[2];
    atom_setlong(av, n);
    atom_setsym(av + 1, name && name->name[0] ? name : sym("Snapshot"));
    as_user(client, [&] { object_method_typed(client, sym("addsnapshot"), 2, av, nullptr); });
    refresh();
    const long current = word(object_method(client, sym("getcurrentsnapshot")));
    if (current >= 0)
        list.selectRow(int(current));
}

void SnapshotListComponent::restoreSnapshot(int position)
{
    t_atom a;
    atom_setlong(&a, position);
    as_user(client, [&] { object_method_typed(client, sym("restore"), 1, &a, nullptr); });
    list.repaint();
}

void SnapshotListComponent::deleteSnapshot(int position)
{
    t_atom a;
    atom_setlong(&a, position);
    as_user(client, [&] { object_method_typed(client, sym("deletesnapshot"), 1, &a, nullptr); });
    refresh();
}

void SnapshotListComponent::moveSnapshot(int from, int to)
{
    t_atom av[2];
    atom_setlong(av, from);
    atom_setlong(av + 1, to);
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
    rowToEdit = position;
    list.selectRow(position);
    editor = std::make_unique<juce::TextEditor>("snapshotname");
    editor->setText(nameOf(position), false);
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff1e1e1e));
    editor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff3d5a80));
    editor->addListener(this);
    addAndMakeVisible(*editor);
    resized();
    editor->selectAll();
    editor->grabKeyboardFocus();
}

void SnapshotListComponent::endRename(bool keep)
{
    if (!editor || rowToEdit < 0)
        return;
    const int row = rowToEdit;
    const juce::String text = editor->getText();
    rowToEdit = -1;
    // Removing the editor takes its focus away: it must not call back.
    editor->removeListener(this);
    auto gone = std::move(editor);
    gone.reset();
    if (keep && text.isNotEmpty() && text != nameOf(row))
        renameSnapshot(row, text);
    else
        refresh();
}

void SnapshotListComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    endRename(true);
}

void SnapshotListComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    endRename(false);
}

void SnapshotListComponent::textEditorFocusLost(juce::TextEditor &)
{
    endRename(true);
}

// ---------------------------------------------------------------- the window

namespace
{

juce::String title_for(t_object *patcher)
{
    juce::ignoreUnused(patcher);
    return "patcher snapshots";
}

} // namespace

SnapshotsSidebarWindow::SnapshotsSidebarWindow(t_object *patcher)
    : juce::DocumentWindow(title_for(patcher), juce::Colour(0xff2b2b2b), juce::DocumentWindow::closeButton),
      content(new SnapshotListComponent())
{
    setUsingNativeTitleBar(true);
    setContentOwned(content, false);
    setResizable(true, false);
    setBounds(600, 100, 250, 600);
    content->setClient(patcher);
}

SnapshotsSidebarWindow::~SnapshotsSidebarWindow()
{
    for (auto it = open_sidebars().begin(); it != open_sidebars().end(); ++it)
        if (it->second == this) {
            open_sidebars().erase(it);
            break;
        }
}

void SnapshotsSidebarWindow::closeButtonPressed()
{
    for (auto it = open_sidebars().begin(); it != open_sidebars().end(); ++it)
        if (it->second == this) {
            snapshots_sidebar_close(it->first);
            return;
        }
}

namespace
{

// The patcher's freeing closes its sidebar.
struct t_sidebarwatch {
    t_object ob;
};

t_kivclass *s_watch_class = nullptr;
t_object *s_watch = nullptr;

void watch_notify(t_object *, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg == sym("free"))
        snapshots_sidebar_close(static_cast<t_object *>(sender));
}

t_object *watch()
{
    if (!s_watch) {
        s_watch_class =
            class_new("snapshotsidebarwatch", nullptr, nullptr, long(sizeof(t_sidebarwatch)), nullptr, 0);
        class_addmethod(s_watch_class, meth(watch_notify), "notify", A_CANT, 0);
        class_register(sym("nobox"), s_watch_class);
        s_watch = static_cast<t_object *>(object_alloc(s_watch_class));
    }
    return s_watch;
}

} // namespace

SnapshotsSidebarWindow *snapshots_sidebar_of(t_object *patcher)
{
    auto it = open_sidebars().find(patcher);
    return it == open_sidebars().end() ? nullptr : it->second;
}

namespace
{

// Sidebars still open when the program quits close before the toolkit goes.
void close_all(void *)
{
    while (!open_sidebars().empty())
        snapshots_sidebar_close(open_sidebars().begin()->first);
}

} // namespace

SnapshotsSidebarWindow *snapshots_sidebar_open(t_object *patcher)
{
    if (!patcher || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;
    static bool installed = [] {
        app_quittask_install(close_all, nullptr);
        return true;
    }();
    (void)installed;
    if (SnapshotsSidebarWindow *w = snapshots_sidebar_of(patcher)) {
        w->toFront(true);
        return w;
    }
    auto *w = new SnapshotsSidebarWindow(patcher);
    open_sidebars()[patcher] = w;
    object_attach_byptr(watch(), patcher);
    w->setVisible(true);
    return w;
}

void snapshots_sidebar_close(t_object *patcher)
{
    SnapshotsSidebarWindow *w = snapshots_sidebar_of(patcher);
    if (!w)
        return;
    open_sidebars().erase(patcher);
    if (s_watch)
        object_detach_byptr(s_watch, patcher);
    // The list lets go of the client before the patcher goes.
    w->getList().setClient(nullptr);
    delete w;
}
