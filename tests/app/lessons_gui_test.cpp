// The started program's examples and lessons: Help ▸ Examples lists the
// Examples folder of the support folder and opens an example once; Window ▸
// Lessons shows the lessons found in the "lessons" folders, sorted, and
// opens the one clicked.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

void shoot(const char *name)
{
    run("import -window root " + kivtest::screenshot_path(name).string() + " 2>/dev/null");
}

// A scratch home whose support folder holds what a story puts there.
struct Home {
    fs::path root = fs::temp_directory_path() / ("kivapp_lessons_home_" + std::to_string(getpid()));
    Home()
    {
        fs::remove_all(root);
        fs::create_directories(support());
    }
    ~Home()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The program's own folder in the support folder, named after it.
    fs::path support() const { return root / ".config" / "Verdalune" / "kivapp"; }
};

void copy_demo(const fs::path &to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat", to, fs::copy_options::overwrite_existing);
}

long count_of(const std::string &text, const std::string &part)
{
    long n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// Help is the last menu of the console window's bar; Examples is its fourth
// line, and its pop-up's first line the first entry of the folder.
void choose_first_example(const std::string &console)
{
    const Geometry g = geometry(console);
    run("xdotool mousemove " + std::to_string(g.x + 483) + " " +
        std::to_string(g.y + kivtest::k_menubar / 2) + " click 1");
    settle(600);
    run("xdotool key Down Down Down Down");
    settle(200);
    run("xdotool key Right");
    settle(400);
    shoot("ExamplesMenu.Shown.png");
    run("xdotool key Return");
}

} // namespace

TEST(ExamplesMenu, ListsTheFolderAndOpensAnExampleOnce)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Home home;
    const fs::path examples = home.support() / "Examples";
    copy_demo(examples / "demo.kivpat");
    copy_demo(examples / "lib" / "hidden.kivpat");
    Kivapp app({}, false, home.root);
    const std::string console = app.waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app.log;
    // On a loaded machine the menu may not be up when the keys come: the
    // choice is made again until the example prints.
    bool printed = false;
    for (int attempt = 0; attempt < 3 && !printed; attempt++) {
        choose_first_example(console);
        printed = app.waitFor("sum: 7", 8000);
    }
    ASSERT_TRUE(printed) << app.log;
    const std::string demo = app.waitForWindow("demo");
    ASSERT_FALSE(demo.empty()) << app.log;
    shoot("ExamplesMenu.Opened.png");
    // Chosen again, the open example comes forward: no second copy loads.
    choose_first_example(console);
    app.drain(1500);
    EXPECT_EQ(count_of(app.log, "sum: 7"), 1) << app.log;
    EXPECT_EQ(app.window("hidden"), "");
    EXPECT_TRUE(app.alive()) << app.log;
}

namespace
{

// A package of three lessons whose start patchers print their sum.
fs::path install_lessons(const Home &home)
{
    const fs::path package = home.root / "Documents" / "kivapp" / "Packages" / "Teach";
    const fs::path lessons = package / "lessons";
    fs::create_directories(lessons);
    std::ofstream(package / "package-info.json") << R"({ "name" : "Teach", "version" : "1.0" })";
    const struct {
        const char *file, *title;
        long sequence;
        const char *level;
    } k_lessons[] = {{"b.kivlesson", "b", 3, "intro"},
                     {"a.kivlesson", "a", 1, "intro"},
                     {"z.kivlesson", "Z", -1, "advanced"}};
    for (const auto &l : k_lessons) {
        std::ofstream(lessons / l.file)
            << R"({ "metadata" : { "title" : ")" << l.title << R"(", "sequence" : )" << l.sequence
            << R"(, "level" : ")" << l.level
            << R"(", "estimated_time" : 5, "description" : "Adds two numbers.",)"
            << R"( "topics" : [ "arithmetic" ] },)"
            << R"( "files" : { "start_patcher" : "sum_start.kivpat" },)"
            << R"( "steps" : [ { "start" : 0, "description" : "Look." } ] })";
    }
    copy_demo(lessons / "sum_start.kivpat");
    return lessons;
}

// Window is the menu at 416 of the console window's bar; Lessons its fourth
// line (its pop-up opens leftwards at the screen's edge).
void choose_lessons(const std::string &console)
{
    const Geometry g = geometry(console);
    run("xdotool mousemove " + std::to_string(g.x + 416) + " " +
        std::to_string(g.y + kivtest::k_menubar / 2) + " click 1");
    settle(600);
    run("xdotool mousemove " + std::to_string(g.x + 376) + " " +
        std::to_string(g.y + kivtest::k_menubar + 4 + 22 * 3 + 11));
    settle(300);
    shoot("LessonBrowser.Menu.png");
    run("xdotool click 1");
}

} // namespace

TEST(LessonBrowser, WindowLessonsListsThePackagesLessonsSortedAndOpensTheOneClicked)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Home home;
    install_lessons(home);
    Kivapp app({}, false, home.root);
    const std::string console = app.waitForWindow("Kiv Console");
    ASSERT_FALSE(console.empty()) << app.log;
    std::string browser;
    for (int attempt = 0; attempt < 3 && browser.empty(); attempt++) {
        choose_lessons(console);
        browser = app.waitForWindow("Lessons", 6000);
    }
    ASSERT_FALSE(browser.empty()) << app.log;
    settle(800);
    shoot("LessonBrowser.Shown.png");
    const Geometry g = geometry(browser);
    // Over the first square of the first level a bubble shows its lesson;
    // off the bar it goes.
    const long windows = app.shownWindows();
    bool bubble = false;
    for (int attempt = 0; attempt < 3 && !bubble; attempt++) {
        run("xdotool mousemove " + std::to_string(g.x + 200) + " " +
            std::to_string(g.y + kivtest::k_menubar + 10));
        app.drain(300);
        run("xdotool mousemove " + std::to_string(g.x + 26) + " " +
            std::to_string(g.y + kivtest::k_menubar + 40));
        app.drain(200);
        run("xdotool mousemove " + std::to_string(g.x + 28) + " " +
            std::to_string(g.y + kivtest::k_menubar + 41));
        for (int waited = 0; waited < 2000 && !bubble; waited += 100) {
            app.drain(100);
            bubble = app.shownWindows() > windows;
        }
    }
    EXPECT_TRUE(bubble) << app.log;
    shoot("LessonBrowser.Bubble.png");
    run("xdotool mousemove " + std::to_string(g.x + 200) + " " +
        std::to_string(g.y + kivtest::k_menubar + 10));
    for (int waited = 0; waited < 5000 && app.shownWindows() > windows; waited += 100)
        app.drain(100);
    EXPECT_EQ(app.shownWindows(), windows);
    // One level of two and one of one, the topic menu, then the list: its
    // first row is the lesson without a number, Z.
    const int listtop = g.y + kivtest::k_menubar + 6 + 46 * 2 + 64;
    run("xdotool mousemove " + std::to_string(g.x + 60) + " " + std::to_string(listtop + 40));
    settle(400);
    shoot("LessonBrowser.Hovered.png");
    // A click that came before the list was laid out is made again; the
    // lesson then only comes forward.
    std::string work;
    for (int attempt = 0; attempt < 3 && work.empty(); attempt++) {
        run("xdotool click 1");
        work = app.waitForWindow("lesson Z", 6000);
    }
    EXPECT_FALSE(work.empty()) << app.log;
    EXPECT_TRUE(app.waitFor("sum: 7")) << app.log;
    settle(500);
    shoot("LessonBrowser.Opened.png");
    EXPECT_TRUE(app.alive()) << app.log;
}
