// The started program's browser windows: a click on a message to `kiv`
// opens the documentation window on the program's own page set, which
// shows the place asked for and fills the window as it is resized; asking
// again moves the open window, "openunibrowser" makes a second one, and a
// window closes as any other.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Kivapp;
using kivtest::run;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry(const std::string &window)
{
    Geometry g;
    const std::string shell = run("xdotool getwindowgeometry --shell " + window);
    std::sscanf(shell.c_str() + shell.find("X="), "X=%d", &g.x);
    std::sscanf(shell.c_str() + shell.find("Y="), "Y=%d", &g.y);
    std::sscanf(shell.c_str() + shell.find("WIDTH="), "WIDTH=%d", &g.width);
    std::sscanf(shell.c_str() + shell.find("HEIGHT="), "HEIGHT=%d", &g.height);
    return g;
}

// The pixel of the screen at a point of the window, as "r,g,b".
std::string pixel(const std::string &window, int x, int y)
{
    const Geometry g = geometry(window);
    std::string out = run("import -window root -crop 1x1+" + std::to_string(g.x + x) + "+" +
                          std::to_string(g.y + y) + " -depth 8 txt:- 2>/dev/null | tail -1");
    const size_t open = out.find('('), close = out.find(')');
    return open == std::string::npos ? out : out.substr(open + 1, close - open - 1);
}

// Waits, bounded, until the window's pixel has the colour.
bool waitForPixel(Kivapp &app, const std::string &window, int x, int y, const std::string &colour)
{
    for (int i = 0; i < 60; i++) {
        if (pixel(window, x, y) == colour)
            return true;
        app.drain(250);
    }
    return false;
}

// The page sets' heading colour.
const std::string k_heading = "46,94,140";

// A locked patcher whose message boxes, one under the other, send `kiv`
// the browser's messages.
struct BrowserHome {
    BrowserHome()
    {
        folder = fs::temp_directory_path() / ("kivapp_unibrowser_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "metro.kivref.xml") << "<c74object name=\"metro\"/>\n";
        const char *const texts[] = {"; kiv showunibrowser", "; kiv showdoc metro.kivref.xml",
                                     "; kiv openunibrowser"};
        std::ofstream f(folder / "launch.kivpat");
        f << "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[900.0,500.0,300.0,"
             "200.0],\"locked\":1,\"boxes\":[";
        for (int i = 0; i < 3; i++)
            f << (i ? "," : "") << "{\"box\":{\"kivclass\":\"message\",\"id\":\"obj-" << i + 1
              << "\",\"text\":\"" << texts[i]
              << "\",\"numinlets\":2,\"numoutlets\":1,\"patching_rect\":[20.0," << 20 + 40 * i
              << ".0,200.0,22.0]}}";
        f << "],\"lines\":[]}}\n";
    }
    ~BrowserHome()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

void click_message(Kivapp &app, const std::string &window, int index)
{
    run("xdotool mousemove --window " + window + " " + std::to_string(kivtest::k_toolbar + 60) + " " +
        std::to_string(kivtest::k_menubar + kivtest::k_toolbar + 31 + 40 * index) + " click 1");
    app.drain(200);
}

// The program's visible windows whose names begin with the text.
long windows_named(const Kivapp &app, const std::string &prefix)
{
    long n = 0;
    const std::string shown =
        run("xdotool search --onlyvisible --pid " + std::to_string(app.pid) + " 2>/dev/null");
    for (size_t at = 0; at < shown.size();) {
        const size_t end = shown.find('\n', at);
        n +=
            run("xdotool getwindowname " + shown.substr(at, end - at) + " 2>/dev/null").rfind(prefix, 0) == 0;
        at = end + 1;
    }
    return n;
}

} // namespace

TEST(BrowserWindow, KivOpensTheDocumentationWindowOnThePlaceAsked)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    BrowserHome home;
    Kivapp app({(home.folder / "launch.kivpat").string()}, false, home.folder);
    const std::string launcher = app.waitForWindow("launch");
    ASSERT_FALSE(launcher.empty()) << app.log;
    app.drain(500);

    // The window opens on the page set's start page, which fills it.
    click_message(app, launcher, 0);
    const std::string docs = app.waitForWindow("Documentation", 15000);
    ASSERT_FALSE(docs.empty()) << app.log;
    EXPECT_TRUE(waitForPixel(app, docs, 200, kivtest::k_menubar + 15, k_heading))
        << "the page's heading shows\n"
        << app.log;
    run("import -window root " + kivtest::screenshot_path("BrowserWindow.Opened.png").string() +
        " 2>/dev/null");
    // Where the kind's rectangle says, under the window's menu bar.
    const Geometry g = geometry(docs);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, kivtest::k_menubar + 600);

    // Wider, the page follows to the window's new edge.
    run("xdotool windowsize " + docs + " 1000 600");
    app.drain(500);
    EXPECT_TRUE(waitForPixel(app, docs, 980, kivtest::k_menubar + 15, k_heading))
        << "the page follows the window's width\n"
        << app.log;

    // A reference page asked for moves the open window there.
    run("xdotool windowsize " + docs + " 800 600"); // the launcher shows again
    app.drain(500);
    click_message(app, launcher, 1);
    EXPECT_FALSE(app.waitForWindow("Documentation: kivobject/metro", 15000).empty()) << app.log;
    EXPECT_EQ(windows_named(app, "Documentation"), 1);

    // "openunibrowser" asks for a window of its own.
    click_message(app, launcher, 2);
    EXPECT_FALSE(app.waitForWindow("Documentation", 15000).empty()) << app.log;
    app.drain(1000);
    EXPECT_EQ(windows_named(app, "Documentation"), 2);
    run("import -window root " + kivtest::screenshot_path("BrowserWindow.Two.png").string() + " 2>/dev/null");

    // Closed, a window takes its page with it and the other stays.
    const std::string front = app.window("Documentation");
    ASSERT_FALSE(front.empty());
    // The keys go to the window, not the page: a click on its menu bar's
    // empty end first.
    run("xdotool mousemove --window " + front + " 780 12 click 1");
    run("xdotool key --clearmodifiers ctrl+w");
    for (int i = 0; i < 40 && windows_named(app, "Documentation") != 1; i++)
        app.drain(250);
    EXPECT_EQ(windows_named(app, "Documentation"), 1) << "a closed browser window goes\n" << app.log;
    EXPECT_TRUE(app.alive()) << app.log;
}
