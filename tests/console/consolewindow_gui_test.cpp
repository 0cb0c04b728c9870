// The console window on a real display: it lists what was posted, its
// commands (only errors, clear, copy, save as text) act on the rows it
// shows, and closing it by hand turns the start-up switch off.
#include "kernel/console/kivwindow.h"
#include "console/EventViewerComponent.h"
#include "console/EventViewerModel.h"
#include "console/kivviewerbox.h"
#include "console/kivwindowcontroller.h"
#include "model/document/jpatcher_paste.h"
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"
#include "tests/model/objbox_fixture.h"
#include "ui/windows/jwind_juce.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_path.h"
#include "kiv_preferences.h"

#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

class ConsoleWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static bool up = [] {
            objbox::classes_up();
            // The console window is its patcher's view.
            kivtest::view_layer_startup();
            kivwindow_initclass();
            kivviewerbox_initclass();
            kivwindowcontroller_initclass();
            return true;
        }();
        (void)up;
        kivwindow_clear(kivwindow_instance());
        ASSERT_TRUE(kivwindowcontroller_showstandalone());
        controller = kivwindowcontroller_standalone();
        ASSERT_TRUE(controller && controller->viewer && list());
        window = windowOf(controller);
        ASSERT_TRUE(window);
        // The suite reads no interface definition: the box gets the
        // colours a theme would give it.
        struct Colour {
            const char *name;
            double r, g, b;
        };
        for (const Colour &c : {Colour{"bgcolor", 1, 1, 1}, Colour{"stripe2", 0.95, 0.95, 0.95},
                                Colour{"errorbg1", 0.8, 0, 0}, Colour{"errorbg2", 0.8, 0, 0},
                                Colour{"posttext", 0, 0, 0}, Colour{"errortext", 1, 1, 1},
                                Colour{"postobject", 0.3, 0.3, 0.3}}) {
            double rgba[4] = {c.r, c.g, c.b, 1};
            object_attr_setdouble_array(&controller->viewer->b.ob, sym(c.name), 4, rgba);
        }
        list()->repaint();
        kivtest::pump(200);
    }
    void TearDown() override { kivwindowcontroller_shutdown(); }

    static t_object *windowOf(t_kivwindowcontroller *c) { return kivwindowcontroller_window(c); }
    // The views follow the model's box changes once its notifications are
    // passed on (the program's queue does it between events).
    void settle()
    {
        jpatcher_flushnotifications(controller->patcher);
        kivtest::pump(50);
    }
    EventViewerComponent *list() const
    {
        return controller->viewer ? controller->viewer->component : nullptr;
    }

    void post(long kind, const char *text, t_object *poster = nullptr)
    {
        std::string t = text;
        kivwindow_poststring(kivwindow_instance(), poster, kind, POST_FLAGS_LINE, t.data());
        while (kivwindow_qfn(kivwindow_instance()) > 0) {
        }
        kivwindow_pvqfn(kivwindow_instance());
    }
    // The rows the window's list shows, as their text.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list()->getNumRows(); ++i) {
            juce::String device, name, text;
            controller->viewer->model->getDataForRow(i, device, name, text);
            out.push_back(text.toStdString());
        }
        return out;
    }
    void command(const char *name) { object_method_typed(&controller->ob, sym(name), 0, nullptr, nullptr); }
    // The controller's answer, which it always gives (its out-flag set).
    long enabled(const char *name)
    {
        long flag = -1;
        const long answer = long(reinterpret_cast<intptr_t>(
            object_method(&controller->ob, sym("updatecommand"), sym(name), &flag)));
        EXPECT_EQ(flag, 1) << name;
        return answer;
    }
    void selectAll() { command("selectall"); }

    t_object *window = nullptr;
    t_kivwindowcontroller *controller = nullptr;
};

TEST_F(ConsoleWindow, ListsThePostedRowsInItsOwnWindow)
{
    post(0, "sum: 7");
    post(1, "something went wrong");
    kivtest::pump(300);
    EXPECT_EQ(shown(), (std::vector<std::string>{"sum: 7", "something went wrong"}));

    kiv::KivTopLevelWindow *w = jwind_getwindow(window);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(jwind_gettitle(window), juce::String("Kiv Console"));
    // The window shows the console's patcher through its view, which the
    // controller owns: the view box's list is held by the view.
    EXPECT_EQ(object_method(window, sym("getassoc")), controller->patcherview);
    EXPECT_EQ(object_attr_getobj(controller->patcherview, sym("owner")), &controller->ob);
    EXPECT_EQ(jpatcher_get_firstview(controller->patcher), controller->patcherview);
    EXPECT_TRUE(list()->isShowing());
    EXPECT_GT(list()->getWidth(), 100);
    // The list fills the window as it grows.
    w->setContentScreenBounds(w->getContentScreenBounds().withSize(500, 300));
    kivtest::pump(200);
    settle();
    EXPECT_EQ(list()->getWidth(), 500);
    EXPECT_EQ(list()->getHeight(), 300);
    // The rectangle the preferences save follows the window.
    EXPECT_EQ(kivwindowcontroller_saverect().width, 500);
    EXPECT_EQ(kivwindowcontroller_saverect().height, 300);

    // What the user sees: the post, then the error on its own background.
    juce::Image image = kivtest::save_screenshot(*list());
    kivtest::save_screen();
    const int rowHeight = list()->getList().getRowPosition(1).getY();
    ASSERT_GT(rowHeight, 0);
    const juce::Colour post = image.getPixelAt(3, rowHeight / 2);
    const juce::Colour error = image.getPixelAt(3, rowHeight + rowHeight / 2);
    EXPECT_EQ(post, juce::Colours::white);
    EXPECT_GT(error.getRed(), 150);
    EXPECT_LT(error.getGreen(), 50);

    // A second show raises the same console.
    EXPECT_EQ(kivwindowcontroller_showstandalone(), controller->patcherview);
    EXPECT_EQ(kivwindowcontroller_standalone(), controller);
}

TEST_F(ConsoleWindow, OnlyErrorsAndClearing)
{
    post(0, "a post");
    post(1, "an error");
    post(2, "a warning");
    kivtest::pump(100);

    command("showonlyerrors");
    EXPECT_EQ(shown(), std::vector<std::string>{"an error"});
    post(1, "a later error");
    post(0, "a later post");
    EXPECT_EQ(shown(), (std::vector<std::string>{"an error", "a later error"}));
    command("showonlyerrors");
    EXPECT_EQ(shown().size(), 5u);

    // Clearing deletes the selected rows only, and needs a selection.
    EXPECT_EQ(enabled("clr"), 0);
    list()->getList().selectRow(0);
    list()->getList().selectRow(2, true);
    EXPECT_EQ(enabled("clr"), 1);
    command("clr");
    EXPECT_EQ(shown(), (std::vector<std::string>{"an error", "a later error", "a later post"}));
    EXPECT_EQ(kivwindow_getsize(kivwindow_instance()), 3);

    command("kivclearall");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(kivwindow_getsize(kivwindow_instance()), 0);
}

TEST_F(ConsoleWindow, CopyPutsTheSelectedRowsOnTheClipboard)
{
    post(0, "first");
    post(1, "second");
    post(0, "third");
    juce::SystemClipboard::copyTextToClipboard("before");
    EXPECT_EQ(enabled("copy"), 0);
    // A patcher window's commands, typed while the console has the keys,
    // are not the console's.
    for (const char *theirs : {"editmode", "paste", "dup", "midimap"})
        EXPECT_EQ(enabled(theirs), 0) << theirs;
    EXPECT_EQ(enabled("selectall"), 1);
    command("copy");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), juce::String("before"));

    list()->getList().selectRow(0);
    list()->getList().selectRow(2, true);
    command("copy");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), juce::String("first\nthird\n"));

    // Cut copies, then deletes.
    selectAll();
    command("cut");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), juce::String("first\nsecond\nthird\n"));
    EXPECT_TRUE(shown().empty());
}

TEST_F(ConsoleWindow, ItsViewerBoxDeletedLeavesTheWindowEmptyWithNothingToCopyAndTheRowsKept)
{
    post(0, "first");
    list()->getList().selectRow(0);
    ASSERT_EQ(enabled("copy"), 1);
    // The console's patcher edited in a window of its own: its box deleted.
    jpatcher_deleteobj(controller->patcher, &controller->viewer->b.ob);
    EXPECT_EQ(controller->viewer, nullptr);
    kiv::KivTopLevelWindow *w = jwind_getwindow(window);
    ASSERT_TRUE(w && w->isVisible()) << "the window stays";
    // A row added afterwards lays out without the box.
    object_method_typed(&controller->ob, sym("addsearchrow"), 0, nullptr, nullptr);
    kivtest::pump(100);
    EXPECT_EQ(enabled("copy"), 0);
    command("selectall");
    command("copy");
    post(0, "second");
    EXPECT_EQ(kivwindow_getsize(kivwindow_instance()), 2);
}

// The console's patcher is the program's own: what a user types or picks
// in its window (Ctrl+E, New Object, Paste, Duplicate, Undo) neither unlocks
// it nor changes its boxes, and the menus show those lines disabled; closing
// it asks nothing.
TEST_F(ConsoleWindow, ItsPatcherCannotBeEditedThroughItsWindow)
{
    t_object *view = controller->patcherview;
    const long boxes = jpatcher_get_count(controller->patcher);
    juce::SystemClipboard::copyTextToClipboard("{ \"boxes\" : [ ] }");
    for (const char *line : {"editmode", "newobject", "newcomment", "paste", "duplicate", "undo", "redo"}) {
        long flag = -1;
        object_method(view, sym("updatecommand"), sym(line), &flag);
        EXPECT_EQ(flag, 0) << line;
        object_method_typed(view, sym(line), 0, nullptr, nullptr);
        EXPECT_EQ(object_attr_getlong(view, sym("locked")), 1) << line;
        EXPECT_EQ(jpatcher_get_count(controller->patcher), boxes) << line;
    }
    EXPECT_EQ(object_attr_getlong(controller->patcher, sym("dirty")), 0);
    // The rows' own commands still reach the controller through the view.
    long flag = -1;
    object_method(view, sym("updatecommand"), sym("selectall"), &flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(ConsoleWindow, SavesTheShownRowsAsText)
{
    t_kivclass *c = class_new("cwtest_poster", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(sym("nobox"), c);
    t_object *poster = static_cast<t_object *>(object_alloc(c));
    post(0, "kept one", poster);
    post(1, "an error");
    post(0, "kept two");
    // A row with a poster is filtered by its poster's name.
    object_method(&controller->viewer->b.ob, sym("textfilter"), const_cast<char *>("/^(cwtest_poster|kept)/"));
    EXPECT_EQ(shown().size(), 2u);

    // The save panel asks the window's view for the file type, and the view
    // asks its owner: text, and the view is left whole.
    char ext[64] = "";
    object_method(controller->patcherview, sym("getdefext"), ext);
    EXPECT_STREQ(ext, ".txt");
    long count = 0;
    t_fourcc *types = nullptr;
    object_method(controller->patcherview, sym("gettypelist"), &count, &types);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], KIV_FOURCC('T', 'E', 'X', 'T'));
    sysmem_freeptr(types);
    t_fourcc type = 0;
    object_method(controller->patcherview, sym("getdeftype"), &type);
    EXPECT_EQ(type, KIV_FOURCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(object_classname(controller->patcherview), sym("patcherview"));

    juce::File folder = juce::File::createTempFile("consolesave");
    ASSERT_TRUE(folder.createDirectory());
    int16_t path = 0;
    char name[MAX_FILENAME_CHARS] = {};
    ASSERT_EQ(path_frompathname(folder.getFullPathName().toRawUTF8(), &path, name), 0);
    char file[] = "console.txt";
    object_method(&controller->ob, sym("saveto"), file, path);
    EXPECT_EQ(folder.getChildFile("console.txt").loadFileAsString(),
              juce::String("cwtest_poster: kept one\nkept two\n"));

    // An empty view writes no file.
    object_method(&controller->viewer->b.ob, sym("textfilter"), const_cast<char *>("nothing matches this"));
    char other[] = "empty.txt";
    object_method(&controller->ob, sym("saveto"), other, path);
    EXPECT_FALSE(folder.getChildFile("empty.txt").exists());
    folder.deleteRecursively();

    // A folder where no file can be made: the console says so and keeps
    // every row.
    object_method(&controller->viewer->b.ob, sym("textfilter"), const_cast<char *>(""));
    int16_t proc = 0;
    ASSERT_EQ(path_frompathname("/proc", &proc, name), 0);
    char denied[] = "console.txt";
    object_method(&controller->ob, sym("saveto"), denied, proc);
    while (kivwindow_qfn(kivwindow_instance()) > 0) {
    }
    kivwindow_pvqfn(kivwindow_instance());
    const std::vector<std::string> rows = shown();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "kept one");
    EXPECT_NE(rows[3].find("can't create file console.txt"), std::string::npos) << rows[3];
    EXPECT_FALSE(juce::File("/proc/console.txt").exists());
    object_free(poster);
}

TEST_F(ConsoleWindow, ClosingByHandTurnsTheStartupSwitchOffButQuittingKeepsIt)
{
    char *startup = preferences_optionswitch("kivatstartup");
    t_object *kiv = sym("kiv")->thing;
    ASSERT_TRUE(startup && kiv);
    for (const bool quitting : {true, false}) {
        ASSERT_TRUE(kivwindowcontroller_showstandalone());
        window = windowOf(kivwindowcontroller_standalone());
        ASSERT_TRUE(window);
        EXPECT_EQ(*startup, 1);
        object_attr_setchar(kiv, sym("quitting"), quitting ? 1 : 0);
        EXPECT_EQ(jwind_close(window), 0);
        kivtest::pump(100);
        object_attr_setchar(kiv, sym("quitting"), 0);
        EXPECT_EQ(kivwindowcontroller_standalone(), nullptr);
        EXPECT_EQ(*startup, quitting ? 1 : 0) << quitting;
    }
    // The next start shows the console only while the switch is on.
    kivwindow_mayshow();
    EXPECT_EQ(kivwindowcontroller_standalone(), nullptr);
    *startup = 1;
    kivwindow_mayshow();
    EXPECT_NE(kivwindowcontroller_standalone(), nullptr);

    // The Window menu's Console command reaches the console through kiv.
    *startup = 0;
    kivwindowcontroller_shutdown();
    object_method_typed(kiv, sym("kivwindow"), 0, nullptr, nullptr);
    EXPECT_NE(kivwindowcontroller_standalone(), nullptr);
    EXPECT_EQ(*startup, 1);
}

TEST_F(ConsoleWindow, PreferencesOfTheStandAloneConsole)
{
    // A saved rectangle narrower or lower than 100 comes back at 100.
    t_atom r[4];
    for (auto [i, v] : {std::pair{0, 20.0}, std::pair{1, 30.0}, std::pair{2, 50.0}, std::pair{3, 60.0}})
        atom_setfloat(r + i, v);
    ASSERT_EQ(preferences_setatoms("kivwindow_rect", 4, r), 0);
    const t_rect saved = kivwindowcontroller_saverect();
    EXPECT_EQ(saved.width, 100);
    EXPECT_EQ(saved.height, 100);
    EXPECT_EQ(saved.x, 20);

    // Toggling time stamps or only errors in the stand-alone console is
    // kept in its preference.
    EXPECT_EQ(preferences_getchar("kivwindow_showtime"), 0);
    command("showtimestamps");
    EXPECT_EQ(preferences_getchar("kivwindow_showtime"), 1);
    EXPECT_TRUE(controller->viewer->model->getShowTimes());
    command("showtimestamps");
    EXPECT_EQ(preferences_getchar("kivwindow_showtime"), 0);
    command("showonlyerrors");
    EXPECT_EQ(preferences_getchar("kivwindow_showonlyerrors"), 1);
    command("showonlyerrors");

    // Font sizes not above 0 and empty names leave the font as it was.
    kivwindowcontroller_setfont(controller, sym("Courier"), 0);
    kivwindowcontroller_setfont(controller, sym(""), 14);
    EXPECT_EQ(kivwindowcontroller_fontname(), sym("Courier"));
    EXPECT_EQ(kivwindowcontroller_fontsize(), 14);
    EXPECT_EQ(preferences_getlong("kivwindow_fontsize"), 14);
    EXPECT_EQ(controller->viewer->b.fontsize, 14);
    EXPECT_EQ(controller->viewer->model->getFont().getHeight(), 14);
}

} // namespace
