// The started program with a page lesson: opening the lesson file opens its
// work patcher with the player in the side drawer of the window; the
// player's next and previous buttons walk the lesson's pages (each page has
// a colour of its own); reaching the last page records the lesson as
// completed in the event calendar; closing the work window ends the player
// and the program goes on.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::Kivapp;
using kivtest::run;

// The lesson fixture copied into a scratch folder that is also the home.
struct LessonHome {
    LessonHome()
    {
        folder = fs::temp_directory_path() / ("kivapp_lesson_home_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(kivtest::test_data("lessons"), folder / "lessons", fs::copy_options::recursive);
    }
    ~LessonHome()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path lesson() const { return folder / "lessons" / "page_lesson.kivlesson"; }
    fs::path folder;
};

// The screen's pixels along a row (or a column) as "r,g,b" texts.
std::vector<std::string> pixels(int x, int y, int w, int h)
{
    const std::string out =
        run("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
            std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
    std::vector<std::string> all;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find('('), close = line.find(')');
        if (line.empty() || line[0] == '#' || open == std::string::npos)
            continue;
        all.push_back(line.substr(open + 1, close - open - 1));
    }
    return all;
}

// The pages' colours.
const std::string k_intro = "192,48,48", k_step1 = "48,160,48", k_step2 = "48,48,192", k_step3 = "192,192,48";

// Where the player's page shows on the screen: found by the intro page's
// colour along a row through the drawer, then down a column of it.
struct Player {
    int left = -1, right = -1, top = -1, bottom = -1;
    bool found() const { return left >= 0 && right > left && bottom > top; }
    // The step buttons sit 45.5 below the page, the previous one 25 from the
    // player's left, the next one 75 from its right.
    int buttonsY() const { return bottom + 45; }
    int prevX() const { return left + 25; }
    int nextX() const { return right - 75; }
    std::string colour() const { return pixels((left + right) / 2, (top + bottom) / 2, 1, 1).front(); }
};

Player find_player(Kivapp &app, const std::string &window, const std::string &colour)
{
    Player p;
    for (int attempt = 0; attempt < 100 && !p.found(); ++attempt) {
        const Geometry g = geometry(window);
        const int row = g.y + g.height / 3;
        const std::vector<std::string> across = pixels(g.x, row, g.width, 1);
        for (int i = 0; i < int(across.size()); ++i)
            if (across[size_t(i)] == colour) {
                if (p.left < 0)
                    p.left = g.x + i;
                p.right = g.x + i + 1;
            }
        if (p.left >= 0) {
            const int column = (p.left + p.right) / 2;
            const std::vector<std::string> down = pixels(column, g.y, 1, g.height);
            for (int i = 0; i < int(down.size()); ++i)
                if (down[size_t(i)] == colour) {
                    if (p.top < 0)
                        p.top = g.y + i;
                    p.bottom = g.y + i + 1;
                }
        }
        if (!p.found()) {
            p = Player{};
            app.drain(200);
        }
    }
    return p;
}

void click(Kivapp &app, int x, int y)
{
    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    // Away from the button, so that it is drawn as it is, not as hovered.
    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y + 60));
    app.drain(100);
}

// Waits until the page shows that colour.
bool shows(Kivapp &app, const Player &p, const std::string &colour)
{
    for (int i = 0; i < 100; ++i) {
        if (p.colour() == colour)
            return true;
        app.drain(100);
    }
    return false;
}

std::string calendar(const fs::path &home)
{
    for (const auto &e :
         fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied))
        if (e.path().filename() == "kivcalendar.json") {
            std::ifstream in(e.path());
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    return {};
}

} // namespace

TEST(LessonStory, APageLessonShowsItsPlayerInTheWorkWindowsDrawer)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    LessonHome home;
    Kivapp app({home.lesson().string()}, false, home.folder);
    const std::string window = app.waitForWindow("lesson Counting", 20000);
    ASSERT_FALSE(window.empty()) << app.log;
    const Player p = find_player(app, window, k_intro);
    ASSERT_TRUE(p.found()) << app.log;
    // The drawer is at the window's right, beside the canvas.
    const Geometry g = geometry(window);
    EXPECT_GT(p.left, g.x + g.width / 2);
    EXPECT_LT(p.right, g.x + g.width);
    run("import -window root " + kivtest::screenshot_path("LessonStory.Introduction.png").string());
    EXPECT_TRUE(app.alive());
}

TEST(LessonStory, NextAndPreviousWalkThePagesAndTheLastOneCompletesTheLesson)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    LessonHome home;
    Kivapp app({home.lesson().string()}, false, home.folder);
    const std::string window = app.waitForWindow("lesson Counting", 20000);
    ASSERT_FALSE(window.empty()) << app.log;
    const Player p = find_player(app, window, k_intro);
    ASSERT_TRUE(p.found()) << app.log;
    // Next leaves the introduction for the first step's page, then goes on.
    click(app, p.nextX(), p.buttonsY());
    ASSERT_TRUE(shows(app, p, k_step1)) << p.colour();
    click(app, p.nextX(), p.buttonsY());
    ASSERT_TRUE(shows(app, p, k_step2)) << p.colour();
    run("import -window root " + kivtest::screenshot_path("LessonStory.SecondStep.png").string());
    click(app, p.prevX(), p.buttonsY());
    ASSERT_TRUE(shows(app, p, k_step1)) << p.colour();
    EXPECT_EQ(calendar(home.folder).find("completed_lesson"), std::string::npos);
    click(app, p.nextX(), p.buttonsY());
    ASSERT_TRUE(shows(app, p, k_step2)) << p.colour();
    click(app, p.nextX(), p.buttonsY());
    ASSERT_TRUE(shows(app, p, k_step3)) << p.colour();
    run("import -window root " + kivtest::screenshot_path("LessonStory.LastStep.png").string());
    // The last page reached: the calendar holds the completion.
    std::string events;
    for (int i = 0; i < 50 && events.find("completed_lesson") == std::string::npos; ++i) {
        app.drain(100);
        events = calendar(home.folder);
    }
    EXPECT_NE(events.find("completed_lesson"), std::string::npos) << events;
    EXPECT_NE(events.find("page_lesson.kivlesson"), std::string::npos) << events;
    // Next at the last page stays there.
    click(app, p.nextX(), p.buttonsY());
    app.drain(500);
    EXPECT_EQ(p.colour(), k_step3);
    EXPECT_TRUE(app.alive());
}

TEST(LessonStory, ClosingTheWorkWindowEndsThePlayerAndTheProgramGoesOn)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    LessonHome home;
    Kivapp app({home.lesson().string()}, false, home.folder);
    const std::string window = app.waitForWindow("lesson Counting", 20000);
    ASSERT_FALSE(window.empty()) << app.log;
    const Player p = find_player(app, window, k_intro);
    ASSERT_TRUE(p.found()) << app.log;
    click(app, p.nextX(), p.buttonsY());
    ASSERT_TRUE(shows(app, p, k_step1)) << p.colour();
    // The work is untitled and unchanged: it closes without a question.
    for (int attempt = 0; attempt < 5 && !app.window("lesson Counting").empty(); ++attempt) {
        run("xdotool mousemove --window " + window + " 200 300 click 1");
        run("xdotool key --clearmodifiers ctrl+w");
        for (int i = 0; i < 20 && !app.window("lesson Counting").empty(); ++i)
            app.drain(100);
    }
    EXPECT_TRUE(app.window("lesson Counting").empty());
    app.drain(500);
    EXPECT_TRUE(app.alive()) << app.log;
}

namespace
{

// The program's shown window of that width that has no name (a pop-up).
Geometry popup(Kivapp &app, int width)
{
    for (int i = 0; i < 100; ++i) {
        const std::string shown =
            run("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null");
        std::istringstream ids(shown);
        for (std::string id; std::getline(ids, id);) {
            if (run("xdotool getwindowname " + id + " 2>/dev/null") != "\n")
                continue;
            const Geometry g = geometry(id);
            if (g.width == width)
                return g;
        }
        app.drain(100);
    }
    return {};
}

// The player of a movie lesson found by its background: the comment area
// along its bottom, then a column near its right edge from the title down.
struct Drawer {
    int left = -1, right = -1, top = -1, bottom = -1;
    bool found() const { return left >= 0 && right > left && bottom > top; }
    // The boxes' rows and columns as the layout places them for a movie
    // without a size of its own (640 by 800).
    int row() const { return top + int(800.0 * (right - left) / 640) + 60; }
    int playX() const { return left + 71; }
    int playY() const { return row() + 21; }
    int nextX() const { return right - 75; }
    int nextY() const { return row() + 21; }
};

Drawer find_drawer(Kivapp &app, const std::string &window)
{
    const std::string bg = "230,230,232";
    Drawer d;
    for (int attempt = 0; attempt < 100 && !d.found(); ++attempt) {
        const Geometry g = geometry(window);
        const std::vector<std::string> across =
            pixels(g.x, g.y + g.height - kivtest::k_toolbar - 20, g.width, 1);
        for (int i = 0; i < int(across.size()); ++i)
            if (across[size_t(i)] == bg) {
                if (d.left < 0)
                    d.left = g.x + i;
                d.right = g.x + i + 1;
            }
        if (d.left >= 0) {
            const std::vector<std::string> down = pixels(d.right - 3, g.y, 1, g.height);
            for (int i = 0; i < int(down.size()); ++i)
                if (down[size_t(i)] == bg) {
                    if (d.top < 0)
                        d.top = g.y + i;
                    d.bottom = g.y + i + 1;
                }
        }
        if (!d.found() || d.right - d.left < 100) {
            d = Drawer{};
            app.drain(200);
        }
    }
    return d;
}

void drag(Kivapp &app, int x, int y, int dx, int dy)
{
    const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    run("xdotool mousemove " + at(x, y) + " mousedown 1");
    for (int step = 1; step <= 10; ++step)
        run("xdotool mousemove " + at(x + dx * step / 10, y + dy * step / 10));
    run("xdotool mouseup 1");
    app.drain(200);
}

} // namespace

// Without the outside movie box the movie and the timeline are placeholders
// and nothing plays, but the buttons and the step pop-up work.
TEST(LessonStory, AMovieLessonsStepPopUpKeepsThePlaceItWasDraggedTo)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    LessonHome home;
    Kivapp app({(home.folder / "lessons" / "movie_lesson.kivlesson").string()}, false, home.folder);
    const std::string window = app.waitForWindow("lesson Filtering", 20000);
    ASSERT_FALSE(window.empty()) << app.log;
    const Drawer d = find_drawer(app, window);
    ASSERT_TRUE(d.found()) << app.log;
    // Play leaves the introduction: the first step's pop-up, 220 wide, at
    // the player's left edge.
    Geometry first;
    for (int attempt = 0; attempt < 5 && first.width == 0; ++attempt) {
        click(app, d.playX(), d.playY());
        first = popup(app, 220);
    }
    ASSERT_EQ(first.width, 220) << app.log;
    EXPECT_NEAR(first.x + first.width, d.left + 20, 40);
    run("import -window root " + kivtest::screenshot_path("LessonStory.StepPopUp.png").string());
    // Dragged by its title strip, it stays where it was left...
    drag(app, first.x + 30, first.y + 10, -100, 200);
    Geometry moved;
    for (int i = 0; i < 50 && std::abs(moved.y - (first.y + 200)) > 2; ++i) {
        moved = popup(app, 220);
        app.drain(100);
    }
    EXPECT_NEAR(moved.x, first.x - 100, 2);
    EXPECT_NEAR(moved.y, first.y + 200, 2);
    // ...and the next step's pop-up opens there too.
    click(app, d.nextX(), d.nextY());
    Geometry next;
    for (int i = 0; i < 50; ++i) {
        next = popup(app, 220);
        if (next.width == 220 && next.y != 0)
            break;
        app.drain(100);
    }
    // The offset is kept from the view's right edge and applied from the
    // drawer's edge, which the divider sets a few pixels apart.
    EXPECT_NEAR(next.x + next.width, moved.x + moved.width, 5);
    EXPECT_NEAR(next.y, moved.y, 2);
    run("import -window root " + kivtest::screenshot_path("LessonStory.MovedPopUp.png").string());
    // Quitting with the lesson and its pop-up open ends cleanly.
    kill(app.pid, SIGTERM);
    EXPECT_EQ(app.exitCode(), 0) << app.log;
}

// A window made lower leaves the page too little room under it: the page
// gives up its height so that the buttons and the comment keep 98 pixels.
TEST(LessonStory, ThePlayerFollowsItsWindowsSize)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    LessonHome home;
    Kivapp app({home.lesson().string()}, false, home.folder);
    const std::string window = app.waitForWindow("lesson Counting", 20000);
    ASSERT_FALSE(window.empty()) << app.log;
    const Player before = find_player(app, window, k_intro);
    ASSERT_TRUE(before.found()) << app.log;
    const Geometry g = geometry(window);
    run("xdotool windowsize " + window + " " + std::to_string(g.width) + " 560");
    // The drawer ends at the bottom toolbar; the page and its window's
    // parts settle after the window does.
    Player after;
    int room = -1, height = 0;
    for (int i = 0; i < 100 && std::abs(room - 98) > 2; ++i) {
        app.drain(100);
        after = find_player(app, window, k_intro);
        const Geometry h = geometry(window);
        height = h.height;
        room = after.found() ? h.y + h.height - kivtest::k_toolbar - after.bottom : -1;
    }
    ASSERT_TRUE(after.found());
    EXPECT_EQ(height, 560);
    EXPECT_NEAR(room, 98, 2);
    EXPECT_EQ(after.left, before.left);
    run("import -window root " + kivtest::screenshot_path("LessonStory.LowerWindow.png").string());
    EXPECT_TRUE(app.alive());
}
