// The started program's message debugger, through the menu bar and the
// keyboard: View ▸ Enable Message Tracing, then a key whose message
// crosses a cord with a breaking watchpoint stops in the Debugger window;
// Step lets one delivery through and stops at the next; Continue runs the
// rest. The prints show that nothing passed the stops before Continue.
// Closing the Debugger window while stopped lets the message run on.
#include "support/x_story.h"

#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace
{

using kivtest::Geometry;
using kivtest::geometry;
using kivtest::Kivapp;
using kivtest::run;
using kivtest::settle;

void click_at(int x, int y)
{
    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

size_t count_of(const std::string &log, const std::string &text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// Asks the window to close as a window manager's close button does.
bool ask_to_close(const std::string &window)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = std::stoul(window);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", 0);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", 0));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, e.xclient.window, 0, NoEventMask, &e) != 0;
    XCloseDisplay(d);
    return sent;
}

// View ▸ Enable Message Tracing in the console, then the key x into the
// patcher (a key typed there goes to "key") until the watchpoint stops it
// in the Debugger window.
std::string stop_at_the_watchpoint(Kivapp &app)
{
    const std::string console = app.waitForWindow("Kiv Console");
    const std::string patch = app.waitForWindow("stepper");
    if (console.empty() || patch.empty())
        return {};
    // View is the console bar's third menu; Enable Message Tracing the
    // line under its fourth separator (below Snapshots, MIDI and key
    // mapping). On a loaded machine the menu may come late: the line is
    // clicked once it shows, and the bar clicked again only when it did not.
    const Geometry c = geometry(console);
    for (int attempt = 0; attempt < 2 && app.window("menu").empty(); ++attempt) {
        click_at(c.x + 127, c.y + kivtest::k_menubar / 2);
        app.waitForWindow("menu", 8000);
    }
    settle(200);
    click_at(c.x + 160, c.y + 319);
    for (int i = 0; i < 50 && !app.window("menu").empty(); ++i)
        app.drain(100);
    settle(300);
    const Geometry p = geometry(patch);
    std::string debugger;
    for (int attempt = 0; attempt < 5 && debugger.empty(); ++attempt) {
        click_at(p.x + 300, p.y + 300);
        settle(300);
        run("xdotool key x");
        debugger = app.waitForWindow("Debugger", 2000);
    }
    return debugger;
}

} // namespace

TEST(Debugger, ClosingTheWindowWhileStoppedLetsTheMessageRunOn)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Kivapp app({kivtest::test_data("app/stepper.kivpat").string()});
    const std::string debugger = stop_at_the_watchpoint(app);
    ASSERT_FALSE(debugger.empty()) << "the debugger stopped and shows: " << app.log;
    settle(400);
    EXPECT_EQ(count_of(app.log, "a: bang") + count_of(app.log, "b: bang"), 0u) << "stopped";
    ASSERT_TRUE(ask_to_close(debugger));
    EXPECT_TRUE(app.waitFor("a: bang", 5000)) << "no window shows the stop, so it ends: " << app.log;
    EXPECT_NE(app.log.find("b: bang"), std::string::npos) << app.log;
    for (int i = 0; i < 30 && !app.window("Debugger").empty(); ++i)
        app.drain(100);
    EXPECT_TRUE(app.window("Debugger").empty()) << "the window went";
    kill(app.pid, SIGINT);
    EXPECT_EQ(app.exitCode(10000), 0) << "nothing was left waiting: " << app.log;
}

TEST(Debugger, AWatchpointStopsTheKeysMessageAndTheWindowStepsAndContinues)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // key -> [watchpoint 1, break] -> t b b -> print a, print b
    Kivapp app({kivtest::test_data("app/stepper.kivpat").string()});
    const std::string debugger = stop_at_the_watchpoint(app);
    ASSERT_FALSE(debugger.empty()) << "the debugger stopped and shows: " << app.log;
    settle(400);
    run("import -window root " + kivtest::screenshot_path("Debugger.Stopped.png").string() + " 2>/dev/null");
    EXPECT_EQ(count_of(app.log, "a: bang") + count_of(app.log, "b: bang"), 0u) << "nothing got through yet";

    // Step: the key's message reaches the trigger, which stops at its right
    // outlet's delivery; the next step lets "print b" have its bang and
    // stops before "print a". (While stopped the console's rows wait for
    // the main-thread queue, so the prints are checked after Continue.)
    const Geometry d = geometry(debugger);
    const int buttons = d.y + d.height - 23;
    for (int step = 0; step < 2; ++step) {
        click_at(d.x + 55, buttons);
        settle(700);
    }
    run("import -window root " + kivtest::screenshot_path("Debugger.Stepped.png").string() + " 2>/dev/null");
    app.drain(300);
    EXPECT_EQ(count_of(app.log, "a: bang"), 0u) << "still stopped before print a: " << app.log;
    // Continue runs the rest without stopping, in the trigger's order.
    click_at(d.x + 155, buttons);
    EXPECT_TRUE(app.waitFor("a: bang", 5000)) << app.log;
    const size_t b = app.log.find("b: bang"), a = app.log.find("a: bang");
    EXPECT_NE(b, std::string::npos) << app.log;
    EXPECT_LT(b, a) << "print b had its bang first";
    // The program still quits cleanly with the Debugger window made.
    kill(app.pid, SIGINT);
    EXPECT_EQ(app.exitCode(10000), 0) << app.log;
}
