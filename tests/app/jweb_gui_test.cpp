// The started program with web boxes, local pages only: a box in a locked
// view shows its page and reports its title and address; its links reach
// the box's outlet ("kivmessage:") and the global receiver ("kiv:"); back and
// forward walk the box's own history; a failed load sends `error` and keeps
// the page; a page script's call of the script object answers at once, even
// with 10 MB; the helper process ending is an error, not a crash; an
// unlocked view shows the grey placeholder with "jweb".
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using kivtest::Kivapp;
using kivtest::run;

// The box's cells, 150 by 50 each, from its top left.
struct Cell {
    int x, y;
};
constexpr Cell k_msg{75, 25}, k_kiv{225, 25}, k_pageb{75, 75}, k_back{225, 75}, k_fwd{75, 125},
    k_bad{225, 125}, k_script{37, 175}, k_fragment{112, 175}, k_hide{225, 175};

std::string page(const char *title, const char *colour, const fs::path &missing)
{
    const auto cell = [](int x, int y, const std::string &href, const char *text) {
        return "<a href=\"" + href + "\" style=\"position:absolute;display:block;left:" + std::to_string(x) +
               "px;top:" + std::to_string(y) + "px;width:150px;height:50px\">" + text + "</a>\n";
    };
    std::string missingLink = "kivmessage:read/file:";
    for (char c : missing.string())
        missingLink += c == '/' ? std::string("%2F") : std::string(1, c);
    return std::string("<html><head><title>") + title +
           "</title></head><body style=\"margin:0;background:" + colour + "\">\n" +
           cell(0, 0, "kivmessage:hello/1/2.5", "message") + cell(150, 0, "kiv:webprobe", "kiv") +
           cell(0, 50, "page_b.html", "page B") + cell(150, 50, "kivmessage:back", "back") +
           cell(0, 100, "kivmessage:forward", "forward") + cell(150, 100, missingLink, "missing") +
           cell(150, 150, "kivmessage:hidden/1", "hide") +
           "<a href=\"#part\" "
           "style=\"position:absolute;display:block;left:75px;top:150px;width:75px;height:50px\">part</a>"
           "<button style=\"position:absolute;left:0;top:150px;width:75px;height:50px\" "
           "onclick=\"document.title=KivScript.exec('x'.repeat(10*1024*1024))\">script</button>\n</body></"
           "html>\n";
}

std::string box(const char *id, const char *cls, const std::string &extra, double x, double y, double w,
                double h)
{
    return std::string("{\"box\":{\"kivclass\":\"") + cls + "\",\"id\":\"" + id + "\"," + extra +
           "\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
           "," + std::to_string(h) + "]}}";
}

// Pages A and B, the patcher of a locked view whose box loads A and sends
// what comes out of it to "print web", its link messages back in; and an
// unlocked patcher with an empty box.
struct WebHome {
    WebHome()
    {
        folder = fs::temp_directory_path() / ("kivapp_web_home_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "page_a.html") << page("Page A", "#30a030", folder / "missing.html");
        std::ofstream(folder / "page_b.html") << page("Page B", "#3030a0", folder / "missing.html");
        const std::string url =
            "\"url\":\"file://" + (folder / "page_a.html").string() + "\",\"res_report\":1,";
        std::ofstream(folder / "web.kivpat")
            << "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[100.0,100.0,500.0,400.0]"
               ","
               "\"locked\":1,\"boxes\":["
            << box("obj-1", "jweb", url + "\"numinlets\":1,\"numoutlets\":1,", 20, 20, 300, 200) << ","
            << box("obj-2", "newobj", "\"text\":\"print web\",\"numinlets\":1,\"numoutlets\":0,", 20, 260, 70,
                   22)
            << ","
            << box("obj-3", "newobj", "\"text\":\"route kivmessage\",\"numinlets\":1,\"numoutlets\":2,", 200,
                   260, 110, 22)
            << "],\"lines\":[{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-2\",0]}},"
               "{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-3\",0]}},"
               "{\"patchline\":{\"source\":[\"obj-3\",0],\"destination\":[\"obj-1\",0]}}]}}\n";
        std::ofstream(folder / "titled.kivpat")
            << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   100.0,\n   100.0,\n   500.0,\n   400.0\n  ],\n  \"locked\": 1,\n"
               "  \"boxes\": [\n   {\n    \"box\": {\n     \"kivclass\": \"jweb\",\n     \"id\": \"obj-1\",\n"
               "     \"patcher_title\": 1,\n     \"patcher_title_prefix\": \"Help\",\n     \"url\": \"file://"
            << (folder / "page_a.html").string()
            << "\",\n     \"patching_rect\": [\n      20.0,\n      20.0,\n      300.0,\n      200.0\n     ]\n"
               "    }\n   }\n  ],\n  \"lines\": []\n }\n}";
        std::ofstream(folder / "find.kivpat")
            << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   100.0,\n   100.0,\n   500.0,\n   400.0\n  ],\n  \"locked\": 1,\n"
               "  \"boxes\": [\n   {\n    \"box\": {\n     \"kivclass\": \"jweb\",\n     \"id\": \"obj-1\",\n"
               "     \"enablefind\": 1,\n     \"url\": \"file://"
            << (folder / "page_a.html").string()
            << "\",\n     \"patching_rect\": [\n      20.0,\n      20.0,\n      300.0,\n      200.0\n     ]\n"
               "    }\n   }\n  ],\n  \"lines\": []\n }\n}";
        std::ofstream(folder / "auto.kivpat")
            << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   100.0,\n   100.0,\n   500.0,\n   400.0\n  ],\n  \"locked\": 1,\n"
               "  \"boxes\": [\n   {\n    \"box\": {\n     \"kivclass\": \"jweb\",\n     \"id\": \"obj-1\",\n"
               "     \"autosize\": 1,\n     \"url\": \"file://"
            << (folder / "page_a.html").string()
            << "\",\n     \"patching_rect\": [\n      20.0,\n      20.0,\n      300.0,\n      200.0\n     ]\n"
               "    }\n   }\n  ],\n  \"lines\": []\n }\n}";
        // Written as the program writes documents, one value a line.
        std::ofstream(folder / "placeholder.kivpat")
            << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
               "  \"rect\": [\n   100.0,\n   100.0,\n   500.0,\n   400.0\n  ],\n  \"boxes\": [\n   {\n"
               "    \"box\": {\n     \"kivclass\": \"jweb\",\n     \"id\": \"obj-1\",\n"
               "     \"numinlets\": 1,\n     \"numoutlets\": 1,\n"
               "     \"patching_rect\": [\n      20.0,\n      20.0,\n      300.0,\n      200.0\n     ]\n"
               "    }\n   }\n  ],\n  \"lines\": []\n }\n}";
    }
    ~WebHome()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

void click(Kivapp &app, const std::string &window, Cell c)
{
    // The box's top left in the window: the left toolbar, the menu bar and
    // the top toolbar, then the box's place on the canvas.
    const int x = kivtest::k_toolbar + 20 + c.x, y = kivtest::k_menubar + kivtest::k_toolbar + 20 + c.y;
    run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
    app.drain(100);
}

// The pixel of the screen at a point of the window, as "r,g,b".
std::string pixel(const std::string &window, int x, int y)
{
    int wx = 0, wy = 0;
    const std::string geometry = run("xdotool getwindowgeometry --shell " + window);
    std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &wx);
    std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &wy);
    std::string out = run("import -window root -crop 1x1+" + std::to_string(wx + x) + "+" +
                          std::to_string(wy + y) + " -depth 8 txt:- 2>/dev/null | tail -1");
    const size_t open = out.find('('), close = out.find(')');
    return open == std::string::npos ? out : out.substr(open + 1, close - open - 1);
}

// A picture of the screen's area of the window's canvas, saved as `file`.
void shoot_canvas(const std::string &window, const fs::path &file)
{
    int wx = 0, wy = 0;
    const std::string geometry = run("xdotool getwindowgeometry --shell " + window);
    std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &wx);
    std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &wy);
    run("import -window root -crop 400x300+" + std::to_string(wx + kivtest::k_toolbar) + "+" +
        std::to_string(wy + kivtest::k_menubar + kivtest::k_toolbar) + " +repage " + file.string() +
        " 2>/dev/null");
}

// The helper processes the program started.
std::vector<pid_t> helpers(pid_t app)
{
    std::vector<pid_t> out;
    if (DIR *d = opendir("/proc")) {
        while (dirent *e = readdir(d)) {
            const pid_t p = std::atoi(e->d_name);
            if (p <= 0)
                continue;
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            int ppid = 0;
            if (close != std::string::npos && std::sscanf(line.c_str() + close + 2, "%*c %d", &ppid) == 1 &&
                ppid == app && line.find("(kivwebhelper)") != std::string::npos)
                out.push_back(p);
        }
        closedir(d);
    }
    return out;
}

} // namespace

TEST(WebBox, ALockedViewShowsThePageAndItsLinksReachThePatcher)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    Kivapp app({(home.folder / "web.kivpat").string()}, false, home.folder);
    ASSERT_TRUE(app.waitFor("web: title Page A")) << app.log;
    EXPECT_TRUE(app.waitFor("web: url file://" + (home.folder / "page_a.html").string())) << app.log;
    // The box reports its resources: one requested, then one done.
    EXPECT_TRUE(app.waitFor("web: resource 1 1 0", 5000)) << app.log;
    const std::string window = app.waitForWindow("web");
    ASSERT_FALSE(window.empty()) << app.log;
    app.drain(500);
    run("import -window root " + kivtest::screenshot_path("WebBox.LockedPage.png").string() + " 2>/dev/null");
    // The page's own green, inside the box.
    EXPECT_EQ(
        pixel(window, kivtest::k_toolbar + 20 + 225, kivtest::k_menubar + kivtest::k_toolbar + 20 + 175),
        "48,160,48");

    click(app, window, k_msg);
    EXPECT_TRUE(app.waitFor("web: kivmessage hello 1 2.5", 5000)) << app.log;
    click(app, window, k_kiv);
    EXPECT_TRUE(app.waitFor("doesn't understand \"webprobe\"", 5000)) << app.log;

    // Back and forward through the box's own history.
    click(app, window, k_pageb);
    ASSERT_TRUE(app.waitFor("web: title Page B", 8000)) << app.log;
    app.log.clear();
    click(app, window, k_back);
    EXPECT_TRUE(app.waitFor("web: title Page A", 8000)) << app.log;
    app.drain(300);
    app.log.clear();
    click(app, window, k_fwd);
    EXPECT_TRUE(app.waitFor("web: title Page B", 8000)) << app.log;

    // A failed load says why and keeps the page.
    app.drain(300);
    app.log.clear();
    click(app, window, k_bad);
    EXPECT_TRUE(app.waitFor("web: error", 8000)) << app.log;
    app.drain(1000);
    EXPECT_EQ(app.log.find("web: title"), std::string::npos) << app.log;

    // The script object answers at once, whatever the page hands it.
    app.drain(300);
    app.log.clear();
    click(app, window, k_script);
    EXPECT_TRUE(app.waitFor("web: title A String", 8000)) << app.log;
    run("import -window root " + kivtest::screenshot_path("WebBox.AfterLinks.png").string() + " 2>/dev/null");

    // A move within the page reports its address, the page staying.
    app.log.clear();
    click(app, window, k_fragment);
    EXPECT_TRUE(app.waitFor("web: url file://" + (home.folder / "page_b.html").string() + "#part", 5000))
        << app.log;

    // The helper ending is an error on the box, and the program goes on.
    const std::vector<pid_t> running = helpers(app.pid);
    ASSERT_EQ(running.size(), 1u);
    kill(running[0], SIGKILL);
    EXPECT_TRUE(app.waitFor("web: error the web view's process ended", 8000)) << app.log;
    app.drain(500);
    // Locking the view again reloads the page in a fresh helper.
    app.log.clear();
    run("xdotool mousemove --window " + window + " 400 380 click 1");
    run("xdotool key --clearmodifiers ctrl+e");
    app.drain(600);
    run("xdotool key --clearmodifiers ctrl+e");
    EXPECT_TRUE(app.waitFor("web: title", 10000)) << app.log;
    EXPECT_EQ(helpers(app.pid).size(), 1u);

    // Hidden, the page's window goes at once.
    const std::string pageColour =
        pixel(window, kivtest::k_toolbar + 20 + 225, kivtest::k_menubar + kivtest::k_toolbar + 20 + 175);
    click(app, window, k_hide);
    app.drain(800);
    run("import -window root " + kivtest::screenshot_path("WebBox.Hidden.png").string() + " 2>/dev/null");
    EXPECT_NE(
        pixel(window, kivtest::k_toolbar + 20 + 225, kivtest::k_menubar + kivtest::k_toolbar + 20 + 175),
        pageColour);

    EXPECT_TRUE(app.alive()) << app.log;
}

TEST(WebBox, AnUnlockedViewShowsTheGreyPlaceholder)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    Kivapp app({(home.folder / "placeholder.kivpat").string()}, false, home.folder);
    const std::string window = app.waitForWindow("placeholder");
    ASSERT_FALSE(window.empty()) << app.log;
    app.drain(1000);
    // Unlocked, the page hides and the box shows where it is.
    run("xdotool mousemove --window " + window + " 400 400 click 1");
    run("xdotool key --clearmodifiers ctrl+e");
    app.drain(1000);
    run("import -window root " + kivtest::screenshot_path("WebBox.Placeholder.png").string() +
        " 2>/dev/null");
    EXPECT_EQ(pixel(window, kivtest::k_toolbar + 20 + 20, kivtest::k_menubar + kivtest::k_toolbar + 20 + 150),
              "221,221,221");
    // Deleted, the box takes its page and helper with it; the view stays.
    run("xdotool mousemove --window " + window + " " + std::to_string(kivtest::k_toolbar + 20 + 150) + " " +
        std::to_string(kivtest::k_menubar + kivtest::k_toolbar + 20 + 100) + " click 1");
    app.drain(300);
    run("xdotool key --clearmodifiers BackSpace");
    app.drain(1000);
    run("import -window root " + kivtest::screenshot_path("WebBox.Deleted.png").string() + " 2>/dev/null");
    EXPECT_NE(pixel(window, kivtest::k_toolbar + 20 + 20, kivtest::k_menubar + kivtest::k_toolbar + 20 + 150),
              "221,221,221");
    EXPECT_TRUE(helpers(app.pid).empty());
    // Undone, it comes back with its placeholder.
    run("xdotool key --clearmodifiers ctrl+z");
    app.drain(1500);
    EXPECT_EQ(pixel(window, kivtest::k_toolbar + 20 + 20, kivtest::k_menubar + kivtest::k_toolbar + 20 + 150),
              "221,221,221");
    EXPECT_TRUE(app.alive()) << app.log;
}

TEST(WebBox, AnAutosizedBoxFollowsItsWindow)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    Kivapp app({(home.folder / "auto.kivpat").string()}, false, home.folder);
    const std::string window = app.waitForWindow("auto");
    ASSERT_FALSE(window.empty()) << app.log;
    app.drain(1500);
    // Wider than the box was saved: the box grows to the canvas's edge.
    run("xdotool windowsize " + window + " 760 520");
    app.drain(1500);
    run("import -window root " + kivtest::screenshot_path("WebBox.Autosized.png").string() + " 2>/dev/null");
    EXPECT_EQ(
        pixel(window, kivtest::k_toolbar + 20 + 420, kivtest::k_menubar + kivtest::k_toolbar + 20 + 180),
        "48,160,48");
    // Much smaller than the floor: the program goes on.
    run("xdotool windowsize " + window + " 160 140");
    app.drain(1000);
    EXPECT_TRUE(app.alive()) << app.log;
}

TEST(WebBox, ThePageTitleBecomesTheWindowTitleAfterItsPrefix)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    Kivapp app({(home.folder / "titled.kivpat").string()}, false, home.folder);
    EXPECT_FALSE(app.waitForWindow("Help: Page A", 15000).empty()) << app.log;
    EXPECT_TRUE(app.alive()) << app.log;
}

TEST(WebBox, TheFindBarSearchesTheLockedPage)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    Kivapp app({(home.folder / "find.kivpat").string()}, false, home.folder);
    const std::string window = app.waitForWindow("find");
    ASSERT_FALSE(window.empty()) << app.log;
    app.drain(1500);
    run("xdotool mousemove --window " + window + " 400 380 click 1");
    run("xdotool key --clearmodifiers ctrl+f");
    app.drain(500);
    run("xdotool type --delay 40 forward");
    app.drain(800);
    const fs::path before = home.folder / "before.png", after = home.folder / "after.png";
    shoot_canvas(window, before);
    run("xdotool key Return");
    app.drain(1200);
    shoot_canvas(window, after);
    run("import -window root " + kivtest::screenshot_path("WebBox.Found.png").string() + " 2>/dev/null");
    // The match is marked on the page: the page's picture changed.
    const std::string differing =
        run("compare -metric AE " + before.string() + " " + after.string() + " null: 2>&1");
    EXPECT_GT(std::atol(differing.c_str()), 20) << differing;
    EXPECT_TRUE(app.alive()) << app.log;
}

// The page is a window of its own over the canvas: where the box reaches
// past the canvas's edge, or the canvas scrolls it under the edge, the part
// outside must not draw over the window's toolbars.
TEST(WebBox, APagePartlyOutsideTheCanvasIsCutAtItsEdges)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    // The box from canvas y 300 to 800 in a canvas 400 high; a box far below
    // lets the canvas scroll.
    std::ofstream(home.folder / "clipped.kivpat")
        << "{\n \"patcher\": {\n  \"fileversion\": 1,\n  \"classnamespace\": \"box\",\n"
           "  \"rect\": [\n   100.0,\n   100.0,\n   500.0,\n   400.0\n  ],\n  \"locked\": 1,\n"
           "  \"boxes\": [\n   {\n    \"box\": {\n     \"kivclass\": \"jweb\",\n     \"id\": \"obj-1\",\n"
           "     \"url\": \"file://"
        << (home.folder / "page_a.html").string()
        << "\",\n     \"patching_rect\": [\n      20.0,\n      300.0,\n      300.0,\n      500.0\n     ]\n"
           "    }\n   },\n   {\n    \"box\": {\n     \"kivclass\": \"newobj\",\n     \"id\": \"obj-2\",\n"
           "     \"text\": \"t b\",\n     \"numinlets\": 1,\n     \"numoutlets\": 1,\n"
           "     \"patching_rect\": [\n      20.0,\n      1200.0,\n      40.0,\n      22.0\n     ]\n"
           "    }\n   }\n  ],\n  \"lines\": []\n }\n}";
    Kivapp app({(home.folder / "clipped.kivpat").string()}, false, home.folder);
    const std::string window = app.waitForWindow("clipped");
    ASSERT_FALSE(window.empty()) << app.log;
    const int left = kivtest::k_toolbar, top = kivtest::k_menubar + kivtest::k_toolbar, bottom = top + 400;
    const std::string green = "48,160,48";
    // The page shows down to the canvas's bottom edge (its scroll bar
    // there stays over the page)...
    bool shown = false;
    for (int i = 0; i < 60 && !shown; i++) {
        shown = pixel(window, left + 170, bottom - 20) == green;
        if (!shown)
            app.drain(250);
    }
    run("import -window root " + kivtest::screenshot_path("WebBox.CutAtTheBottom.png").string() +
        " 2>/dev/null");
    ASSERT_TRUE(shown) << "the page shows in the canvas\n" << app.log;
    // ...and not over the bottom toolbar under it, nor over its right edge.
    EXPECT_NE(pixel(window, left + 170, bottom - 5), green) << "the page draws over the canvas's scroll bar";
    EXPECT_NE(pixel(window, left + 170, bottom + 10), green) << "the page draws over the bottom toolbar";
    EXPECT_NE(pixel(window, left + 170, bottom + 30), green);

    // Scrolled up past the canvas's top edge: cut there, shown below it.
    bool under = false;
    for (int i = 0; i < 40 && !under; i++) {
        run("xdotool mousemove --window " + window + " " + std::to_string(left + 450) + " " +
            std::to_string(top + 200) + " click 5");
        app.drain(100);
        under = pixel(window, left + 170, top + 5) == green;
    }
    app.drain(500);
    run("import -window root " + kivtest::screenshot_path("WebBox.CutAtTheTop.png").string() +
        " 2>/dev/null");
    ASSERT_TRUE(under) << "the canvas scrolled the page under its top edge";
    EXPECT_NE(pixel(window, left + 170, top - 10), green) << "the page draws over the top toolbar";
    EXPECT_NE(pixel(window, left + 170, kivtest::k_menubar - 8), green) << "nor over the menu bar";
    EXPECT_TRUE(app.alive()) << app.log;
}

namespace
{

// A web server on the loopback address for one page: every request gets it.
class OnePageServer
{
  public:
    explicit OnePageServer(std::string html) : page(std::move(html))
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
        thread = std::thread([this] {
            for (;;) {
                const int c = ::accept(listener, nullptr, nullptr);
                if (c < 0)
                    return;
                char buf[4096];
                (void)::recv(c, buf, sizeof buf, 0);
                const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                          std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" +
                                          page;
                (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~OnePageServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        if (thread.joinable())
            thread.join();
    }
    int port = 0;

  private:
    std::string page;
    int listener = -1;
    std::thread thread;
};

} // namespace

// A local page may command the program with "kiv:" links; a frame from the
// network inside it may not, whether it navigates itself, its parent or
// follows a link: the page's own address is not the frame's.
TEST(WebBox, OnlyAFrameOfLocalFilesSendsKivLinks)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    OnePageServer remote(
        "<html><body style=\"margin:0\"><a href=\"kiv:webprobe_remoteblank\" target=\"_blank\" "
        "style=\"display:block;width:300px;height:150px\">new window</a>"
        "<a id=\"l\" href=\"kiv:webprobe_remotelink\">x</a><script>"
        "document.getElementById('l').click();"
        "setTimeout(function(){try{top.location.href='kiv:webprobe_remotetop'}catch(e){}},200);"
        "setTimeout(function(){location.href='kiv:webprobe_remoteself'},400);"
        "</script></body></html>");
    ASSERT_GT(remote.port, 0);
    WebHome home;
    std::ofstream(home.folder / "framed.html")
        << "<html><head><title>Framed</title></head><body><iframe src=\"http://127.0.0.1:" << remote.port
        << "/\" "
           "onload=\"setTimeout(function(){location.href='kiv:webprobe_local'},1500)\"></iframe></body></"
           "html>";
    std::ofstream(home.folder / "framed.kivpat")
        << "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[100.0,100.0,500.0,400.0],"
           "\"locked\":1,\"boxes\":["
        << box("obj-1", "jweb", "\"url\":\"file://" + (home.folder / "framed.html").string() + "\",", 20, 20,
               300, 200)
        << "],\"lines\":[]}}\n";
    Kivapp app({(home.folder / "framed.kivpat").string()}, false, home.folder);
    ASSERT_TRUE(app.waitFor("doesn't understand \"webprobe_local\"", 20000)) << app.log;
    // A user's click on a link of the remote frame that opens a new window.
    const std::string window = app.waitForWindow("framed");
    ASSERT_FALSE(window.empty()) << app.log;
    click(app, window, {60, 60});
    app.drain(1500);
    EXPECT_EQ(app.log.find("webprobe_remote"), std::string::npos) << app.log;
    EXPECT_TRUE(app.alive()) << app.log;
}

namespace
{

// The processes started under `pid`, with their command lines.
std::vector<std::string> descendants(pid_t pid)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // (process, parent)
    if (DIR *d = opendir("/proc")) {
        while (dirent *e = readdir(d)) {
            const pid_t p = std::atoi(e->d_name);
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            int ppid = 0;
            if (p > 0 && close != std::string::npos &&
                std::sscanf(line.c_str() + close + 2, "%*c %d", &ppid) == 1)
                parents.emplace_back(p, ppid);
        }
        closedir(d);
    }
    std::vector<pid_t> under{pid};
    std::vector<std::string> out;
    for (size_t i = 0; i < under.size(); i++)
        for (auto [p, parent] : parents)
            if (parent == under[i]) {
                under.push_back(p);
                std::ifstream cmd("/proc/" + std::to_string(p) + "/cmdline");
                std::string text((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
                std::replace(text.begin(), text.end(), '\0', ' ');
                out.push_back(text);
            }
    return out;
}

} // namespace

// A page's downloads are refused, whatever they are named: a link with the
// download attribute (one named to climb out of the folder) and a file the
// view cannot show. The engine's web process runs in its sandbox, and its
// folders are the user's alone.
TEST(WebBox, APageSavesNoFilesAndItsEngineRunsInItsSandbox)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    WebHome home;
    // The user's own download folder, where the engine saves by default.
    fs::create_directories(home.folder / "Downloads");
    std::ofstream(home.folder / "blob.bin") << std::string(4096, '\x01');
    std::ofstream(home.folder / "downloads.html")
        << "<html><head><title>Downloads</title></head><body>"
           "<a id=\"a\" download=\"../escape.txt\" href=\"data:text/plain,escaped\">a</a>"
           "<a id=\"b\" download=\"evil.html\" href=\"page_b.html\">b</a><script>"
           "window.onload=function(){document.getElementById('a').click();"
           "document.getElementById('b').click();"
           "setTimeout(function(){location.href='blob.bin'},300);"
           "setTimeout(function(){document.title='Clicked'},1500)}"
           "</script></body></html>";
    std::ofstream(home.folder / "downloads.kivpat")
        << "{\"patcher\":{\"fileversion\":1,\"classnamespace\":\"box\",\"rect\":[100.0,100.0,500.0,400.0],"
           "\"locked\":1,\"boxes\":["
        << box("obj-1", "jweb",
               "\"url\":\"file://" + (home.folder / "downloads.html").string() +
                   "\",\"numinlets\":1,\"numoutlets\":1,",
               20, 20, 300, 200)
        << ","
        << box("obj-2", "newobj", "\"text\":\"print web\",\"numinlets\":1,\"numoutlets\":0,", 20, 260, 70, 22)
        << "],\"lines\":[{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-2\",0]}}]}}\n";
    Kivapp app({(home.folder / "downloads.kivpat").string()}, false, home.folder);
    ASSERT_TRUE(app.waitFor("web: title Clicked", 20000)) << app.log;
    app.drain(1500);

    // Nothing in the user's folders (the program's home is the test's
    // folder), nor beside them.
    std::vector<std::string> saved;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(home.folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name == "escape.txt" || name.find("evil") != std::string::npos ||
            (name.find("blob") != std::string::npos && e.path() != home.folder / "blob.bin"))
            saved.push_back(e.path().string());
    }
    if (fs::exists(home.folder.parent_path() / "escape.txt"))
        saved.push_back((home.folder.parent_path() / "escape.txt").string());
    EXPECT_TRUE(saved.empty()) << saved.front();
    const std::vector<pid_t> running = helpers(app.pid);
    ASSERT_EQ(running.size(), 1u) << "the helper goes on";

    if (run("bwrap --ro-bind / / --unshare-pid --unshare-ipc --unshare-uts -- /bin/true >/dev/null 2>&1 && "
            "echo works")
            .find("works") != std::string::npos) {
        bool sandboxed = false;
        for (const std::string &cmd : descendants(running[0]))
            sandboxed |= cmd.find("bwrap") != std::string::npos;
        EXPECT_TRUE(sandboxed) << "the web process runs under bubblewrap";
    }
    for (const fs::path &dir :
         {home.folder / ".local/share/kivwebhelper", home.folder / ".cache/kivwebhelper"}) {
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all) << dir;
    }
    EXPECT_TRUE(app.alive()) << app.log;
}
