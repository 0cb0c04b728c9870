// The snapshots sidebar in the started program, driven through the X server
// with the real pointer and keys: the View menu's "Snapshots" command shows
// the drawer's Snapshots tab, which follows the window's selection; a click
// on "New..." takes a snapshot, a click on a row's left icon brings its
// values back, a double click renames it in place, a drag moves a row,
// Delete deletes one, the pop-up click offers the same as a menu, the
// toolbar exports, imports and undoes, and Ctrl+S saves the document with
// its snapshots, which a load restores.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_parameter.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_window.h"
#include "objects/objects.h"
#include "params/param_knob.h"
#include "patcher/frame/BasicMenu.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/SnapshotsSidebar.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jwind_juce.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

long word_of(void *w)
{
    return long(reinterpret_cast<intptr_t>(w));
}

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A document of one value-capable box that is a parameter named "level".
const char *k_document = R"({
  "patcher": {
    "fileversion": 1,
    "rect": [100.0, 100.0, 620.0, 340.0],
    "boxes": [ { "box": {
      "kivclass": "newobj", "text": "paramknob", "id": "obj-1",
      "numinlets": 1, "numoutlets": 0, "patching_rect": [40.0, 40.0, 80.0, 22.0],
      "saved_object_attributes": { "parameter_enable": 1 },
      "saved_attribute_attributes": { "valueof": {
        "parameter_longname": "level", "parameter_type": 0, "parameter_invisible": 0,
        "parameter_mmin": 0.0, "parameter_mmax": 100.0 } } } } ],
    "lines": []
  }
})";

struct Shown {
    fs::path file;
    t_object *patcher = nullptr, *view = nullptr;
    kiv::KivTopLevelWindow *window = nullptr;

    explicit Shown(const char *document = k_document)
    {
        paramtest::knob_class();
        const fs::path folder = fs::temp_directory_path() / ("kiv_snapshots_" + std::to_string(getpid()));
        fs::create_directories(folder);
        file = folder / "levels.kivpat";
        std::ofstream(file) << document;
        load();
    }
    void load()
    {
        char filename[MAX_PATH_CHARS];
        short vol = 0;
        if (path_frompathname(file.string().c_str(), &vol, filename) != 0)
            return;
        patcher = jpatcher_load(filename, vol, 0, nullptr);
        // The loadbangs the program's file opening runs once the load ends.
        loadbang_dequeue();
        view = patcher ? jpatcher_vis_imp(patcher, 1) : nullptr;
        if (!view)
            return;
        jpatcher_flushnotifications(patcher);
        window = jwind_getwindow(patcherview_get_window(view));
        if (window)
            window->toFront(true);
        kivtest::pump(200);
    }
    void close()
    {
        if (view)
            object_method(view, gensym("close"));
        view = nullptr;
        patcher = nullptr;
        kivtest::pump(100);
    }
    ~Shown()
    {
        close();
        std::error_code ec;
        fs::remove_all(file.parent_path(), ec);
    }
    // The first box whose object is of the class.
    t_object *boxOf(const char *classname) const
    {
        for (t_object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
             b = jbox_get_nextobject(b))
            if (jbox_get_object(b) && object_classname(jbox_get_object(b)) == gensym(classname))
                return b;
        return nullptr;
    }
    t_object *knob() const
    {
        t_object *b = boxOf("paramknob");
        return b ? jbox_get_object(b) : nullptr;
    }
    double value() const { return reinterpret_cast<paramtest::Knob *>(knob())->value; }
    void set(double v) const
    {
        double d = 0, real = v;
        object_parameter_value_set(knob(), 1, &d, &real, 0);
    }
    long count() const
    {
        return long(reinterpret_cast<intptr_t>(object_method(patcher, gensym("getnumsnapshots"))));
    }
    std::string name(long i) const
    {
        auto *s = static_cast<t_symbol *>(
            object_method(patcher, gensym("getsnapshotname"), reinterpret_cast<void *>(intptr_t(i))));
        return s ? s->name : "";
    }
    PatcherFrameComponent *frame() const
    {
        return window ? dynamic_cast<PatcherFrameComponent *>(window->getContentComponent()) : nullptr;
    }
    // The sidebar the drawer shows now, or null.
    SnapshotsSidebarComponent *shownSidebar() const
    {
        PatcherFrameComponent *f = frame();
        return f && f->isDrawerOpen() ? dynamic_cast<SnapshotsSidebarComponent *>(f->getDrawerComponent())
                                      : nullptr;
    }
    // The View menu's "Snapshots" command.
    SnapshotsSidebarComponent *openSidebar() const
    {
        t_atom a;
        atom_setsym(&a, gensym("showsnapshots"));
        object_method_typed(view, gensym("command"), 1, &a, nullptr);
        SnapshotsSidebarComponent *shown = nullptr;
        kivtest::pump_until([&] {
            shown = shownSidebar();
            return shown && shown->isShowing() && shown->getList().getListBox().getHeight() > 0;
        });
        kivtest::pump(200);
        return shown;
    }
    // The box's component on the canvas.
    juce::Component *boxComponent() const
    {
        PatcherFrameComponent *f = frame();
        juce::Component *canvas = f ? f->getPatcherComponent() : nullptr;
        std::vector<juce::Component *> todo{canvas};
        while (!todo.empty()) {
            juce::Component *c = todo.back();
            todo.pop_back();
            if (!c)
                continue;
            if (dynamic_cast<BoxComponent *>(c))
                return c;
            for (auto *child : c->getChildren())
                todo.push_back(child);
        }
        return nullptr;
    }
    // A point of the canvas below its box, where a click selects nothing.
    juce::Point<int> emptyCanvasPoint() const
    {
        return frame()->getPatcherComponent()->getScreenBounds().getBottomLeft() + juce::Point<int>(10, -50);
    }
    // Edit mode, from the window with the keyboard.
    void unlock() const
    {
        if (!object_attr_getlong(view, gensym("locked")))
            return;
        ASSERT_TRUE(kivtest::take_input_focus(*window));
        xdotool("key --clearmodifiers ctrl+e");
        kivtest::pump_until([this] { return !object_attr_getlong(view, gensym("locked")); });
    }
};

// The screen point of a row of the sidebar, at x from the row's left edge.
juce::Point<int> row_point(SnapshotsSidebarComponent &w, int row, int x)
{
    juce::ListBox &list = w.getList().getListBox();
    const juce::Rectangle<int> r = list.getRowPosition(row, true);
    return list.localPointToGlobal(juce::Point<int>(x, r.getCentreY()));
}

void click(juce::Point<int> at, int clicks = 1)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y));
    kivtest::pump(60);
    xdotool("click --repeat " + juce::String(clicks) + " --delay 80 1");
    kivtest::pump(300);
}

TEST(SnapshotsSidebar, TakeChangeRestoreRenameAndSaveWithTheSnapshot)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.window && s.knob());
    ASSERT_TRUE(zgetfn(s.patcher, gensym("getnumsnapshots"))) << "a loaded patcher has its snapshot list";
    SnapshotsSidebarComponent *w = s.openSidebar();
    ASSERT_TRUE(w) << "the Snapshots command showed no sidebar in the drawer";
    EXPECT_EQ(w->getTitle(), "patcher snapshots");
    EXPECT_EQ(w->getList().getNumRows(), 1) << "only the \"New...\" row";

    s.set(25);
    click(row_point(*w, 0, 100));
    ASSERT_EQ(s.count(), 1) << "a click on \"New...\" takes a snapshot";
    kivtest::save_screenshot(*w, ".taken");

    s.set(80);
    EXPECT_DOUBLE_EQ(s.value(), 80);
    click(row_point(*w, 0, 20));
    EXPECT_DOUBLE_EQ(s.value(), 25) << "the left icon restores the snapshot's values";

    click(row_point(*w, 0, 100), 2);
    ASSERT_EQ(w->getList().getRowToEdit(), 0) << "a double click opens the name editor";
    xdotool("key --clearmodifiers ctrl+a");
    xdotool("type --delay 30 Verse");
    xdotool("key --clearmodifiers Return");
    kivtest::pump(300);
    EXPECT_EQ(s.name(0), "Verse");
    kivtest::save_screenshot(*w, ".renamed");

    // Saved from the document's window with the keyboard.
    ASSERT_TRUE(kivtest::take_input_focus(*s.window));
    xdotool("key --clearmodifiers ctrl+s");
    kivtest::pump(400);
    const std::string saved = read(s.file);
    EXPECT_NE(saved.find("\"snapshot\""), std::string::npos) << "the document holds its snapshots";
    EXPECT_NE(saved.find("Verse"), std::string::npos);

    // Opened again, the patcher restores its current snapshot once.
    juce::Component::SafePointer<SnapshotsSidebarComponent> was(w);
    s.close();
    EXPECT_TRUE(kivtest::pump_until([&] { return was == nullptr; })) << "the sidebar goes with its window";
    s.load();
    ASSERT_TRUE(s.knob());
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.name(0), "Verse");
    EXPECT_DOUBLE_EQ(s.value(), 25);
}

TEST(SnapshotsSidebar, RowsAreMovedByDragDeletedAndTheEditsUndone)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.window && s.knob());
    SnapshotsSidebarComponent *w = s.openSidebar();
    ASSERT_TRUE(w);
    for (double v : {10.0, 20.0, 30.0}) {
        s.set(v);
        click(row_point(*w, s.count(), 100));
    }
    ASSERT_EQ(s.count(), 3);
    const std::string first = s.name(0), second = s.name(1), third = s.name(2);
    EXPECT_NE(first, second) << "each new snapshot gets a name of its own";
    // The arrow keys move through the snapshots but not on to "New...".
    xdotool("key --clearmodifiers Up");
    kivtest::pump(200);
    EXPECT_EQ(w->getList().getSelectedSnapshot(), 1);
    xdotool("key --clearmodifiers Down Down");
    kivtest::pump(200);
    EXPECT_EQ(w->getList().getSelectedSnapshot(), 2);
    // Selecting the "New..." row selects the row above.
    w->getList().setSelectedSnapshot(0);
    w->getList().setSelectedSnapshot(3);
    EXPECT_EQ(w->getList().getSelectedSnapshot(), 2);

    // The first row dragged below the third goes to the end.
    const juce::Point<int> from = row_point(*w, 0, 100), to = row_point(*w, 3, 100);
    xdotool("mousemove " + juce::String(from.x) + " " + juce::String(from.y) + " mousedown 1");
    kivtest::pump(100);
    for (int y = from.y; y <= to.y - 4; y += 6) {
        xdotool("mousemove " + juce::String(from.x) + " " + juce::String(y));
        kivtest::pump(20);
    }
    xdotool("mousemove " + juce::String(to.x) + " " + juce::String(to.y - 10));
    kivtest::pump(60);
    kivtest::save_screenshot(*w, ".dragging");
    xdotool("mouseup 1");
    kivtest::pump(300);
    EXPECT_EQ(s.name(0), second);
    EXPECT_EQ(s.name(1), third);
    EXPECT_EQ(s.name(2), first);

    // Delete removes the selected snapshot.
    click(row_point(*w, 1, 100));
    xdotool("key --clearmodifiers Delete");
    kivtest::pump(300);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.name(1), first);
    kivtest::save_screenshot(*w, ".deleted");

    // Both edits are steps of the document's undo: the sidebar's own Undo
    // takes back the deletion, the window's Ctrl+Z the move.
    juce::Button *undo = w->getButton("undo");
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->isEnabled()) << "the latest edit is a snapshot edit";
    click(undo->getScreenBounds().getCentre());
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.name(1), third);
    ASSERT_TRUE(kivtest::take_input_focus(*s.window));
    xdotool("key --clearmodifiers ctrl+z");
    kivtest::pump(300);
    EXPECT_EQ(s.name(0), first);
    // The sidebar's window goes with the patcher's.
    s.close();
    kivtest::pump(100);
}

// The pop-up click on a row of the sidebar; the entry of its menu by
// position, once the menu shows.
juce::Component *menu_entry(SnapshotListComponent &list, juce::Point<int> at, int index)
{
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y) + " click 3");
    if (!kivtest::pump_until([&list] { return list.isMenuShowing(); }))
        return nullptr;
    juce::Component *entry = nullptr;
    kivtest::pump_until([&] {
        // The newest menu window is the last one on the desktop.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0 && !entry;) {
            juce::Component *c = juce::Desktop::getInstance().getComponent(i);
            if (c && c->getName() == "menu" && c->isShowing() && c->getNumChildComponents() > index)
                entry = c->getChildComponent(index);
        }
        return entry != nullptr;
    });
    // A menu takes no release in its first moments (the click that opened it).
    kivtest::pump(400);
    return entry;
}

TEST(SnapshotsSidebar, FollowsTheSelectionOfItsWindow)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.window && s.knob());
    SnapshotsSidebarComponent *w = s.openSidebar();
    ASSERT_TRUE(w);
    s.set(40);
    click(row_point(*w, 0, 100));
    ASSERT_EQ(s.count(), 1);
    EXPECT_EQ(w->getList().getNumRows(), 2);

    // One selected box whose object takes no snapshots: nothing to show.
    s.unlock();
    juce::Component *box = s.boxComponent();
    ASSERT_TRUE(box);
    click(box->getScreenBounds().getCentre());
    ASSERT_TRUE(kivtest::pump_until([w] { return w->getList().getNumRows() == 0; }))
        << "a selected box that cannot take snapshots shows no list";
    EXPECT_EQ(w->getTitle(), "snapshots");
    EXPECT_FALSE(w->getButton("snapshotwindowaddsnapshot")->isEnabled());
    kivtest::save_screenshot(*w, ".boxselected");

    // Nothing selected: the patcher's own again.
    click(s.emptyCanvasPoint());
    ASSERT_TRUE(kivtest::pump_until([w] { return w->getList().getNumRows() == 2; }));
    EXPECT_EQ(w->getTitle(), "patcher snapshots");

    // The patcher-snapshots option off, nothing shows; on, it comes back.
    juce::Button *option = w->getButton("sidebarpatchersnapshots");
    ASSERT_TRUE(option && option->getToggleState());
    click(option->getScreenBounds().getCentre());
    EXPECT_EQ(w->getList().getNumRows(), 0);
    EXPECT_EQ(w->getTitle(), "snapshots");
    click(option->getScreenBounds().getCentre());
    EXPECT_EQ(w->getList().getNumRows(), 2);

    // Moving the box is no snapshot edit: the sidebar's Undo leaves it.
    const juce::Point<int> from = box->getScreenBounds().getCentre();
    xdotool("mousemove " + juce::String(from.x) + " " + juce::String(from.y) + " mousedown 1");
    kivtest::pump(100);
    for (int d = 6; d <= 30; d += 6) {
        xdotool("mousemove " + juce::String(from.x + d) + " " + juce::String(from.y + d));
        kivtest::pump(30);
    }
    xdotool("mouseup 1");
    kivtest::pump(300);
    click(s.emptyCanvasPoint());
    ASSERT_TRUE(kivtest::pump_until([w] { return w->getList().getNumRows() == 2; }));
    EXPECT_FALSE(w->getButton("undo")->isEnabled()) << "the latest edit moved a box";

    // A script taking a snapshot while a name is edited leaves the editor.
    click(row_point(*w, 0, 100), 2);
    ASSERT_EQ(w->getList().getRowToEdit(), 0);
    object_method_typed(s.patcher, gensym("addsnapshot"), 0, nullptr, nullptr);
    ASSERT_TRUE(kivtest::pump_until([&s] { return s.count() == 2; }));
    EXPECT_EQ(w->getList().getRowToEdit(), 0) << "the list's change does not close the editor";
    EXPECT_EQ(w->getList().getClient(), s.patcher);
    xdotool("key --clearmodifiers Escape");
    kivtest::pump(200);
    EXPECT_EQ(w->getList().getRowToEdit(), -1);

    // The toolbar's Auto-save switches the patcher's own flag.
    juce::Button *autosave = w->getButton("autosavesnapshotenabler");
    ASSERT_TRUE(autosave && autosave->isEnabled());
    const long was = long(object_attr_getlong(s.patcher, gensym("autosave")));
    click(autosave->getScreenBounds().getCentre());
    EXPECT_EQ(object_attr_getlong(s.patcher, gensym("autosave")), was ? 0 : 1);
    EXPECT_EQ(autosave->getToggleState(), was == 0);
    click(autosave->getScreenBounds().getCentre());
    EXPECT_EQ(object_attr_getlong(s.patcher, gensym("autosave")), was);

    // The Snapshots command again hides the tab.
    t_atom a;
    atom_setsym(&a, gensym("showsnapshots"));
    object_method_typed(s.view, gensym("command"), 1, &a, nullptr);
    EXPECT_TRUE(kivtest::pump_until([&s] { return !s.frame()->isDrawerOpen(); }));
}

// What the file panels answer in the story: the user's choice.
std::string s_answer_folder, s_answer_name;

short answer_save(char *name, short *path, t_fourcc *, const t_fourcc *, long, short, const char *,
                  const char *, const char *, long)
{
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", s_answer_name.c_str());
    char ignored[MAX_FILENAME_CHARS];
    return path_frompathname(s_answer_folder.c_str(), path, ignored) == 0 ? 0 : 1;
}

short answer_open(char *name, short *path, t_fourcc *, const t_fourcc *, long, short, const char *,
                  const char *)
{
    return answer_save(name, path, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0);
}

// The file panels answer as the user would have.
struct AnsweredPanels {
    const t_windows_services *was = windows_services_get();
    t_windows_services mine{};
    AnsweredPanels(const fs::path &folder, const std::string &name)
    {
        s_answer_folder = folder.string() + "/";
        s_answer_name = name;
        if (was)
            mine = *was;
        mine.savefile = answer_save;
        mine.getfile = answer_open;
        windows_services_set(&mine);
    }
    ~AnsweredPanels() { windows_services_set(was); }
};

// The file manager's stand-in: what it was asked to show.
std::string s_revealed;

void workspace_reveal(t_object *, void *, char *name)
{
    s_revealed = name ? name : "";
}

void workspace_class()
{
    // The program's own class would ask the desktop: its method is taken over.
    if (t_kivclass *existing = class_findbyname(gensym("nobox"), gensym("workspace"))) {
        class_replacemethod(existing,
                            reinterpret_cast<method>(reinterpret_cast<void (*)()>(workspace_reveal)),
                            "revealinfinder", A_CANT, 0);
        return;
    }
    t_kivclass *c =
        class_new("workspace", reinterpret_cast<method>(reinterpret_cast<void (*)()>(+[]() -> void * {
                      return object_alloc(class_findbyname(gensym("nobox"), gensym("workspace")));
                  })),
                  nullptr, long(sizeof(t_object)), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(workspace_reveal)),
                    "revealinfinder", A_CANT, 0);
    class_register(gensym("nobox"), c);
}

TEST(SnapshotsSidebar, TheRowMenuRenamesAndTheToolbarExportsAndImports)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s;
    ASSERT_TRUE(s.window && s.knob());
    SnapshotsSidebarComponent *w = s.openSidebar();
    ASSERT_TRUE(w);
    s.set(20);
    click(row_point(*w, 0, 100));
    ASSERT_EQ(s.count(), 1);

    // The toolbar's Snapshot takes the selected one again and keeps it current.
    s.set(60);
    juce::Button *again = w->getButton("snapshotwindowsnapshot");
    ASSERT_TRUE(again && again->isEnabled()) << "the new snapshot is selected";
    click(again->getScreenBounds().getCentre());
    EXPECT_EQ(s.count(), 1);
    s.set(0);
    click(row_point(*w, 0, 20));
    EXPECT_DOUBLE_EQ(s.value(), 60) << "the snapshot holds the value it was taken again with";
    kivtest::pump(300);
    EXPECT_EQ(object_attr_getlong(s.patcher, gensym("snapshotvalid")), 1)
        << "a restored snapshot is the state";

    // The pop-up click on the name: "Rename Snapshot" opens the editor.
    juce::Component *rename =
        menu_entry(w->getList(), row_point(*w, 0, 120), SnapshotListComponent::renameEntry - 1);
    ASSERT_TRUE(rename) << "the row's pop-up menu shows";
    kivtest::save_screen(".menu");
    click(rename->getScreenBounds().getCentre());
    // The closed menu leaves the display's input focus nowhere.
    ASSERT_TRUE(kivtest::take_input_focus(*s.window));
    ASSERT_TRUE(kivtest::pump_until([w] { return w->getList().getRowToEdit() == 0; }));
    xdotool("key --clearmodifiers ctrl+a");
    xdotool("type --delay 30 Chorus");
    xdotool("key --clearmodifiers Return");
    kivtest::pump(300);
    EXPECT_EQ(s.name(0), "Chorus");

    // Export writes the selected snapshot to the file the panel names.
    const fs::path folder = s.file.parent_path();
    click(row_point(*w, 0, 120));
    {
        AnsweredPanels panels(folder, "Chorus.kivsnap");
        juce::Button *exportButton = w->getButton("exportsnapshot");
        ASSERT_TRUE(exportButton && exportButton->isEnabled());
        click(exportButton->getScreenBounds().getCentre());
    }
    ASSERT_TRUE(fs::exists(folder / "Chorus.kivsnap")) << "the snapshot was exported";
    EXPECT_NE(read(folder / "Chorus.kivsnap").find("VLUSnapshot"), std::string::npos);

    // Deleted, then imported back from that file.
    xdotool("key --clearmodifiers Delete");
    kivtest::pump(300);
    ASSERT_EQ(s.count(), 0);
    EXPECT_FALSE(w->getButton("snapshotwindowsnapshot")->isEnabled()) << "nothing to take again";
    s.set(5);
    {
        AnsweredPanels panels(folder, "Chorus.kivsnap");
        click(w->getButton("importsnapshots")->getScreenBounds().getCentre());
    }
    ASSERT_TRUE(kivtest::pump_until([&s] { return s.count() == 1; })) << "the file's snapshot came back";
    EXPECT_EQ(s.name(0), "Chorus");
    click(row_point(*w, 0, 20));
    EXPECT_DOUBLE_EQ(s.value(), 60) << "the imported snapshot restores its values";
    kivtest::save_screenshot(*w, ".imported");

    // A snapshot held in a file (a script takes it) is shown in the file
    // manager from the row's menu.
    workspace_class();
    s_revealed.clear();
    t_atom file;
    atom_setsym(&file, gensym((folder / "Bridge.kivsnap").string().c_str()));
    object_method_typed(s.patcher, gensym("addsnapshot"), 1, &file, nullptr);
    ASSERT_TRUE(kivtest::pump_until([&s] { return s.count() == 2; }));
    ASSERT_EQ(word_of(object_method(s.patcher, gensym("getembedsnapshot"), reinterpret_cast<void *>(1))), 0);
    juce::Component *reveal =
        menu_entry(w->getList(), row_point(*w, 1, 120), SnapshotListComponent::revealEntry - 1);
    ASSERT_TRUE(reveal);
    click(reveal->getScreenBounds().getCentre());
    EXPECT_EQ(s_revealed, "Bridge.kivsnap");
}

// The same document with a snapshot menu box below the knob.
const char *k_menu_document = R"({
  "patcher": {
    "fileversion": 1,
    "rect": [100.0, 100.0, 620.0, 340.0],
    "boxes": [ { "box": {
      "kivclass": "newobj", "text": "paramknob", "id": "obj-1",
      "numinlets": 1, "numoutlets": 0, "patching_rect": [40.0, 40.0, 80.0, 22.0],
      "saved_object_attributes": { "parameter_enable": 1 },
      "saved_attribute_attributes": { "valueof": {
        "parameter_longname": "level", "parameter_type": 0, "parameter_invisible": 0,
        "parameter_mmin": 0.0, "parameter_mmax": 100.0 } } } },
      { "box": { "kivclass": "toolbarsnapshotmenu", "id": "obj-2", "numinlets": 0, "numoutlets": 0,
        "patching_rect": [40.0, 100.0, 160.0, 22.0] } } ],
    "lines": []
  }
})";

TEST(SnapshotsSidebar, TheSnapshotMenuBoxTakesAndRestoresSnapshots)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Shown s(k_menu_document);
    ASSERT_TRUE(s.window && s.knob());
    t_object *menubox = s.boxOf("toolbarsnapshotmenu");
    ASSERT_TRUE(menubox && object_classname(jbox_get_object(menubox)) == gensym("toolbarsnapshotmenu"));
    // The patcher's list is the one it shows (a toolbar hands it over so).
    object_attr_setobj(jbox_get_object(menubox), gensym("snapshotobject"), s.patcher);
    juce::Component *area = nullptr;
    ASSERT_TRUE(kivtest::pump_until([&] {
        // On the canvas, not the toolbar's zoom menu.
        std::vector<juce::Component *> todo{s.frame()->getPatcherComponent()};
        while (!todo.empty() && !area) {
            juce::Component *c = todo.back();
            todo.pop_back();
            if (c && dynamic_cast<BasicMenu *>(c))
                area = c;
            else if (c)
                for (auto *child : c->getChildren())
                    todo.push_back(child);
        }
        return area && area->isShowing();
    })) << "the box shows its menu";
    auto *menu = dynamic_cast<BasicMenu *>(area);
    ASSERT_EQ(menu->items.size(), 1u) << "only \"New...\"";

    // "New..." takes a snapshot with the proposed name as number 0.
    s.set(30);
    const auto choose = [&](int index) {
        click(area->getScreenBounds().getCentre());
        juce::Component *entry = nullptr;
        kivtest::pump_until([&] {
            for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0 && !entry;) {
                juce::Component *c = juce::Desktop::getInstance().getComponent(i);
                if (c && c->getName() == "menu" && c->isShowing() && c->getNumChildComponents() > index)
                    entry = c->getChildComponent(index);
            }
            return entry != nullptr;
        });
        kivtest::pump(400);
        ASSERT_TRUE(entry) << "the box's pop-up menu shows";
        click(entry->getScreenBounds().getCentre());
    };
    choose(0);
    ASSERT_TRUE(kivtest::pump_until([&s] { return s.count() == 1; }));
    EXPECT_EQ(s.name(0), "levels");
    s.set(70);
    choose(1);
    ASSERT_TRUE(kivtest::pump_until([&s] { return s.count() == 2; }));
    ASSERT_EQ(menu->items.size(), 3u) << "two snapshots and \"New...\"";
    EXPECT_EQ(menu->getShownText(), juce::String(s.name(1))) << "the current snapshot is selected";
    kivtest::save_screenshot(*s.window, ".menu");

    // Choosing the first brings its value back.
    choose(0);
    EXPECT_TRUE(kivtest::pump_until([&s] { return s.value() == 30; }));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
