// The snapshots sidebar in the started program, driven through the X server
// with the real pointer and keys: a document's patcher shows its snapshots
// (opened by the View menu's "Snapshots" command), a click on "New..." takes
// one, a click on a row's left icon brings its values back, a double click
// renames it in place, a drag moves a row, Delete deletes one, and Ctrl+S
// saves the document with its snapshots, which a load restores.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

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
    "rect": [100.0, 100.0, 320.0, 240.0],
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

    Shown()
    {
        paramtest::knob_class();
        const fs::path folder = fs::temp_directory_path() / ("kiv_snapshots_" + std::to_string(getpid()));
        fs::create_directories(folder);
        file = folder / "levels.kivpat";
        std::ofstream(file) << k_document;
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
    t_object *knob() const
    {
        t_object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr;
        return b ? jbox_get_object(b) : nullptr;
    }
    double value() const { return reinterpret_cast<paramtest::Knob *>(knob())->value; }
    void set(double v) const
    {
        double d = 0, real = v;
        object_parameter_value_set(knob(), 1, &d, &real, 0);
    }
    long count() const { return long(reinterpret_cast<intptr_t>(object_method(patcher, gensym("getnumsnapshots")))); }
    std::string name(long i) const
    {
        auto *s = static_cast<t_symbol *>(
            object_method(patcher, gensym("getsnapshotname"), reinterpret_cast<void *>(intptr_t(i))));
        return s ? s->name : "";
    }
    // The View menu's "Snapshots" command.
    SnapshotsSidebarWindow *openSidebar() const
    {
        t_atom a;
        atom_setsym(&a, gensym("showsnapshots"));
        object_method_typed(view, gensym("command"), 1, &a, nullptr);
        SnapshotsSidebarWindow *w = snapshots_sidebar_of(patcher);
        if (w) {
            kivtest::pump_until([w] { return w->isShowing() && w->getPeer(); });
            kivtest::pump(200);
        }
        return w;
    }
};

// The screen point of a row of the sidebar, at x from the row's left edge.
juce::Point<int> row_point(SnapshotsSidebarWindow &w, int row, int x)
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
    SnapshotsSidebarWindow *w = s.openSidebar();
    ASSERT_TRUE(w) << "the Snapshots command opened no sidebar";
    EXPECT_EQ(w->getName(), "patcher snapshots");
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
    t_object *was = s.patcher;
    s.close();
    EXPECT_EQ(snapshots_sidebar_of(was), nullptr) << "the sidebar goes with its patcher";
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
    SnapshotsSidebarWindow *w = s.openSidebar();
    ASSERT_TRUE(w);
    for (double v : {10.0, 20.0, 30.0}) {
        s.set(v);
        click(row_point(*w, s.count(), 100));
    }
    ASSERT_EQ(s.count(), 3);
    const std::string first = s.name(0), second = s.name(1), third = s.name(2);
    EXPECT_NE(first, second) << "each new snapshot gets a name of its own";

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

    // Both edits are steps of the document's undo.
    ASSERT_TRUE(kivtest::take_input_focus(*s.window));
    xdotool("key --clearmodifiers ctrl+z");
    kivtest::pump(300);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.name(1), third);
    xdotool("key --clearmodifiers ctrl+z");
    kivtest::pump(300);
    EXPECT_EQ(s.name(0), first);
    // The sidebar's window goes with the patcher's.
    s.close();
    kivtest::pump(100);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
