// Bpatchers in the started program: the menu of a bpatcher that shows a
// patcher file offers to open that file and to open another view of what
// it shows; a patcher file dropped on a bpatcher from a file manager lands
// in the patcher around it, never inside the file the bpatcher shows; and
// the round button at a box's edge and a selected box's sizing handles say
// in the clue window what they do.
#include "support/x_story.h"
#include "support/xdnd_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The inner document: one box that a drop inside it would add to.
const char *k_inner = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
 "rect" : [ 500.0, 100.0, 300.0, 200.0 ],
 "boxes" : [ { "box" : { "kivclass" : "newobj", "id" : "obj-1", "text" : "print inner", "numinlets" : 1,
   "numoutlets" : 0, "patching_rect" : [ 10.0, 10.0, 80.0, 22.0 ] } } ], "lines" : [ ] } })";

class BpatcherStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_bpatcher_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        std::ofstream(folder / "inner.kivpat") << k_inner;
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A document holding a bpatcher of inner.kivpat at (40, 40), 200 by 120,
    // and a print box below it; unlocked when asked.
    fs::path outer(int locked)
    {
        const fs::path file = folder / "outer.kivpat";
        std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
 "rect" : [ 60.0, 60.0, 640.0, 420.0 ], "locked" : )"
                            << locked << R"(,
 "boxes" : [
  { "box" : { "kivclass" : "bpatcher", "id" : "obj-1", "name" : "inner.kivpat", "numinlets" : 0,
    "numoutlets" : 0, "patching_rect" : [ 40.0, 40.0, 200.0, 120.0 ] } },
  { "box" : { "kivclass" : "newobj", "id" : "obj-2", "text" : "print outer", "numinlets" : 1,
    "numoutlets" : 0, "patching_rect" : [ 40.0, 250.0, 80.0, 22.0 ] } } ],
 "lines" : [ ] } })";
        return file;
    }

    void start(const std::vector<std::string> &args)
    {
        app = std::make_unique<Kivapp>(args, false, folder / "home");
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
    }

    // The screen point of a canvas point of the window.
    static std::string canvas(const std::string &window, int x, int y)
    {
        const Geometry g = kivtest::geometry(window);
        return std::to_string(g.x + k_toolbar + x) + " " + std::to_string(g.y + k_menubar + k_toolbar + y);
    }

    static void keys(const std::string &combo)
    {
        kivtest::xdotool("key --clearmodifiers " + combo);
        settle(250);
    }

    // The bpatcher's menu, from a right click on its empty part; then the
    // items chosen with the keys: the first, or the one below it.
    void chooseFromMenu(const std::string &window, int item)
    {
        kivtest::xdotool("mousemove " + canvas(window, 200, 130) + " click 3");
        settle(700);
        kivtest::shoot_screen(".menu" + std::to_string(item));
        for (int i = 0; i < item; i++)
            keys("Down");
        keys("Return");
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

} // namespace

// Right-clicked in an unlocked window, a bpatcher showing a patcher file
// offers "Open Original inner.kivpat", which opens the file in its own
// window, and "New View of inner.kivpat", which opens another view of the
// patcher the box shows.
TEST_F(BpatcherStory, TheMenuOfAFileBackedBpatcherOpensItsOriginalAndAnotherView)
{
    start({outer(0).string()});
    const std::string w = app->waitForWindow("outer");
    ASSERT_FALSE(w.empty()) << app->log;
    app->drain(800);
    chooseFromMenu(w, 1);
    EXPECT_FALSE(app->waitForWindow("inner", 5000).empty()) << "Open Original opened no window\n" << app->log;
    settle(500);
    kivtest::shoot_screen(".original");
    kivtest::xdotool("windowfocus --sync " + w);
    settle(300);
    chooseFromMenu(w, 2);
    EXPECT_FALSE(app->waitForWindow("[inner]", 5000).empty()) << "New View opened no window\n" << app->log;
    settle(500);
    kivtest::shoot_screen(".view");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A patcher file dropped from a file manager on the patcher a bpatcher
// shows, in a locked window where the shown patcher takes the pointer, goes
// to the patcher around the box: the outer document takes the dropped boxes
// and the file the bpatcher shows is not edited in place.
TEST_F(BpatcherStory, AFileDroppedOnABpatcherLandsInThePatcherAroundIt)
{
    const fs::path file = outer(1);
    const fs::path dropped = folder / "dropped.kivpat";
    std::ofstream(dropped) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0.0, 0.0, 200.0, 100.0 ],
 "boxes" : [ { "box" : { "kivclass" : "newobj", "id" : "obj-1", "text" : "print dropped", "numinlets" : 1,
   "numoutlets" : 0, "patching_rect" : [ 0.0, 0.0, 90.0, 22.0 ] } } ], "lines" : [ ] } })";
    start({file.string()});
    const std::string w = app->waitForWindow("outer");
    ASSERT_FALSE(w.empty()) << app->log;
    const Geometry g = kivtest::geometry(w);
    // Over the empty part of the patcher the bpatcher shows.
    const int x = g.x + k_toolbar + 200, y = g.y + k_menubar + k_toolbar + 130;
    const auto title = [&] { return run("xdotool getwindowname " + w + " 2>/dev/null"); };
    bool took = false;
    for (int attempt = 0; attempt < 3 && !took; attempt++) {
        settle(attempt ? 1000 : 300);
        took = kivtest::xdnd_drop_files(std::stoul(w), x, y, {dropped.string()}) ||
               kivtest::wait_until([&] { return title() == "*outer\n"; }, 1000);
    }
    ASSERT_TRUE(took) << "the window took no drop: " << app->log;
    EXPECT_TRUE(kivtest::wait_until([&] { return title() == "*outer\n"; })) << title();
    kivtest::shoot_screen(".dropped");
    kivtest::xdotool("windowfocus --sync " + w);
    keys("ctrl+s");
    EXPECT_TRUE(kivtest::wait_until([&] { return read(file).find("print dropped") != std::string::npos; }))
        << read(file);
    EXPECT_EQ(read(folder / "inner.kivpat"), k_inner);
    EXPECT_TRUE(app->alive()) << app->log;
}

// In an unlocked window, a Command double click on a bpatcher's empty part
// opens the patcher it shows in a window of its own; on one of the boxes it
// shows, it does not.
TEST_F(BpatcherStory, ACommandDoubleClickOnABpatchersEmptyPartOpensItsPatcher)
{
    start({outer(0).string()});
    const std::string w = app->waitForWindow("outer");
    ASSERT_FALSE(w.empty()) << app->log;
    app->drain(800);
    const auto commandDoubleClick = [&](int x, int y) {
        kivtest::xdotool("mousemove " + canvas(w, x, y) +
                         " keydown ctrl click --repeat 2 --delay 80 1 keyup ctrl");
    };
    const long before = app->shownWindows();
    commandDoubleClick(90, 60); // "print inner", inside the bpatcher
    app->drain(1500);
    EXPECT_EQ(app->shownWindows(), before) << "a double click on an inner box opened a window";
    commandDoubleClick(200, 140);
    EXPECT_FALSE(app->waitForWindow("[inner]", 5000).empty()) << "no window of the shown patcher\n"
                                                              << app->log;
    kivtest::shoot_screen(".opened");
    EXPECT_TRUE(app->alive()) << app->log;
}
