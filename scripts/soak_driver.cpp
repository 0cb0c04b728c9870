// The soak's event generator: seeded random clicks, double clicks, drags,
// shortcuts, typed words, menu picks, pop-up clicks on boxes still being
// typed into and window closes (as a window manager's close button sends
// them) sent through the X server (XTest) into the windows of one running
// process, as a user would make them.
//
// Every event is written to the log before it is sent, one line each, so
// that `--replay LOG` sends the same events in the same order and rhythm.
// About once a second the driver checks that the program still answers: it
// takes the keyboard focus away, asks one of the program's windows to take
// it (WM_TAKE_FOCUS, as a window manager does, again each second) and waits
// for the program to do so; the program has read every event sent before by
// then. A failure's log line names the window asked and the windows shown.
//
// Exit codes: 0 the budget ran out (or the program ended: its parent judges
// how), 3 the program stopped answering for the hang limit, 2 bad arguments
// or no display.
//
// Built by scripts/soak-gui.sh: c++ -O2 soak_driver.cpp -lXtst -lX11
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Options {
    long pid = 0;
    unsigned long seed = 1;
    double seconds = 60;
    double hangLimit = 5;
    std::string log, replay;
    bool doubleClicks = true;
};

struct Rect {
    Window w = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // Menus, tooltips and pop-ups: they never take the keyboard focus.
    bool temporary = false;
};

Display *g_dpy = nullptr;
Atom g_pidAtom, g_protocols, g_takeFocus;

bool process_alive(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

long window_pid(Window w)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(g_dpy, w, g_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long *>(data);
        XFree(data);
    }
    return pid;
}

// The mapped top-level windows of the process, in stacking order, with their
// bounds on the screen.
std::vector<Rect> windows_of(long pid)
{
    std::vector<Rect> out;
    Window root = DefaultRootWindow(g_dpy), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(g_dpy, root, &root, &parent, &children, &n))
        return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(g_dpy, children[i], &a) || a.map_state != IsViewable || a.width < 8 ||
            a.height < 8)
            continue;
        if (window_pid(children[i]) != pid)
            continue;
        out.push_back(Rect{children[i], a.x, a.y, a.width, a.height, a.override_redirect != 0});
    }
    if (children)
        XFree(children);
    return out;
}

int ignore_errors(Display *, XErrorEvent *)
{
    return 0;
}

// ---------------------------------------------------------------- events

// One event as logged and replayed: a verb and its numbers or text.
struct Event {
    double at = 0; // seconds since the start
    std::string verb;
    int a = 0, b = 0, c = 0, d = 0;
    std::string text;
};

std::string to_line(const Event &e)
{
    char head[128];
    std::snprintf(head, sizeof head, "%.3f %s %d %d %d %d", e.at, e.verb.c_str(), e.a, e.b, e.c, e.d);
    return e.text.empty() ? std::string(head) : std::string(head) + " " + e.text;
}

bool from_line(const std::string &line, Event &e)
{
    std::istringstream in(line);
    if (!(in >> e.at >> e.verb >> e.a >> e.b >> e.c >> e.d))
        return false;
    std::getline(in, e.text);
    if (!e.text.empty() && e.text[0] == ' ')
        e.text.erase(0, 1);
    return true;
}

void pause_ms(int ms)
{
    XFlush(g_dpy);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void move(int x, int y)
{
    XTestFakeMotionEvent(g_dpy, -1, x, y, CurrentTime);
}

void button(int b, bool down)
{
    XTestFakeButtonEvent(g_dpy, static_cast<unsigned>(b), down ? True : False, CurrentTime);
}

void click(int x, int y, int b, int count)
{
    move(x, y);
    for (int i = 0; i < count; ++i) {
        button(b, true);
        button(b, false);
        if (i + 1 < count)
            pause_ms(40);
    }
}

void drag(int x0, int y0, int x1, int y1)
{
    move(x0, y0);
    button(1, true);
    pause_ms(10);
    for (int step = 1; step <= 6; ++step) {
        move(x0 + (x1 - x0) * step / 6, y0 + (y1 - y0) * step / 6);
        pause_ms(8);
    }
    button(1, false);
}

KeyCode code_of(KeySym s)
{
    return XKeysymToKeycode(g_dpy, s);
}

void key(KeySym s, bool down)
{
    if (KeyCode k = code_of(s))
        XTestFakeKeyEvent(g_dpy, k, down ? True : False, CurrentTime);
}

// A key with modifiers written as "ctrl+shift+z", "super+e", "Delete".
void chord(const std::string &spec)
{
    std::vector<KeySym> mods;
    std::string rest = spec;
    for (;;) {
        const size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        const std::string m = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        if (m == "ctrl")
            mods.push_back(XK_Control_L);
        else if (m == "shift")
            mods.push_back(XK_Shift_L);
        else if (m == "alt")
            mods.push_back(XK_Alt_L);
        else if (m == "super")
            mods.push_back(XK_Super_L);
    }
    const KeySym s = XStringToKeysym(rest.c_str());
    if (s == NoSymbol)
        return;
    for (KeySym m : mods)
        key(m, true);
    key(s, true);
    key(s, false);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m)
        key(*m, false);
}

void type_text(const std::string &text)
{
    for (unsigned char ch : text) {
        KeySym s = NoSymbol;
        bool shift = false;
        if (ch == ' ')
            s = XK_space;
        else if (ch == '\n')
            s = XK_Return;
        else {
            const char name[2] = {static_cast<char>(ch), 0};
            s = XStringToKeysym(name);
            if (s == NoSymbol) {
                static const struct {
                    char c;
                    KeySym s;
                } punct[] = {{'+', XK_plus},        {'-', XK_minus},       {'*', XK_asterisk},
                             {'/', XK_slash},       {'.', XK_period},      {'$', XK_dollar},
                             {'#', XK_numbersign},  {';', XK_semicolon},   {',', XK_comma},
                             {'[', XK_bracketleft}, {']', XK_bracketright}};
                for (const auto &p : punct)
                    if (p.c == static_cast<char>(ch))
                        s = p.s;
            }
        }
        if (s == NoSymbol)
            continue;
        const KeyCode k = code_of(s);
        if (!k)
            continue;
        // The key's shifted level when the symbol is not its first.
        shift = XkbKeycodeToKeysym(g_dpy, k, 0, 0) != s && XkbKeycodeToKeysym(g_dpy, k, 0, 1) == s;
        if (shift)
            key(XK_Shift_L, true);
        XTestFakeKeyEvent(g_dpy, k, True, CurrentTime);
        XTestFakeKeyEvent(g_dpy, k, False, CurrentTime);
        if (shift)
            key(XK_Shift_L, false);
        pause_ms(4);
    }
}

// A window manager's request to a window (WM_PROTOCOLS).
void send_protocol(Window w, Atom protocol)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = g_protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(protocol);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(g_dpy, w, False, NoEventMask, &ev);
}

// A window manager's close button: WM_DELETE_WINDOW to the frontmost
// window of the program under the point.
long g_pid = 0;
Atom g_deleteWindow;

void close_window_at(int x, int y)
{
    Window w = 0;
    for (const Rect &r : windows_of(g_pid))
        if (!r.temporary && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            w = r.w;
    if (w)
        send_protocol(w, g_deleteWindow);
}

void send(const Event &e)
{
    if (e.verb == "click")
        click(e.a, e.b, e.c, 1);
    else if (e.verb == "double")
        click(e.a, e.b, 1, 2);
    else if (e.verb == "drag")
        drag(e.a, e.b, e.c, e.d);
    else if (e.verb == "key")
        chord(e.text);
    else if (e.verb == "type")
        type_text(e.text);
    else if (e.verb == "menu") {
        // The bar's title, then an item of the menu it opens.
        click(e.a, e.b, 1, 1);
        pause_ms(120);
        click(e.c, e.d, 1, 1);
    } else if (e.verb == "edit-popup") {
        // A new box, typed into, and the pop-up click on its left edge
        // before the text is entered.
        click(e.a, e.b, 1, 2);
        pause_ms(120);
        type_text(e.text);
        move(e.a + 4, e.b + 8);
        pause_ms(e.c);
        move(e.a + 2, e.b + 8);
        click(e.a + 2, e.b + 8, 3, 1);
    } else if (e.verb == "close")
        close_window_at(e.a, e.b);
    else if (e.verb == "move")
        move(e.a, e.b);
    XFlush(g_dpy);
}

// ---------------------------------------------------------------- the random user

const char *const k_shortcuts[] = {"ctrl+z",       "ctrl+shift+z", "ctrl+c",       "ctrl+v",       "ctrl+x",
                                   "ctrl+d",       "ctrl+a",       "ctrl+e",       "ctrl+s",       "ctrl+n",
                                   "ctrl+w",       "ctrl+o",       "ctrl+shift+s", "ctrl+i",       "ctrl+k",
                                   "ctrl+j",       "ctrl+m",       "ctrl+f",       "ctrl+r",       "ctrl+t",
                                   "ctrl+b",       "ctrl+y",       "ctrl+l",       "ctrl+g",       "ctrl+1",
                                   "ctrl+2",       "ctrl+shift+a", "ctrl+shift+d", "ctrl+shift+v", "ctrl+Up",
                                   "ctrl+Down",    "ctrl+Left",    "ctrl+Right",   "alt+x",        "super+e",
                                   "ctrl+shift+i", "ctrl+shift+h", "ctrl+shift+m", "ctrl+shift+k"};
const char *const k_keys[] = {"Delete",      "BackSpace", "Return", "Escape",   "Tab",        "Up",
                              "Down",        "Left",      "Right",  "shift+Up", "shift+Down", "shift+Left",
                              "shift+Right", "n",         "b",      "t",        "m",          "i",
                              "f",           "space",     "Home",   "End"};
const char *const k_words[] = {
    "print hi", "t 2 5",   "+ 1",     "loadbang",     "metro 100", "bang",        "pack 0 0", "zl rev",
    "sel 1",    "1 2 3",   "foo bar", "route a b",    "p sub",     "trigger b b", "message",  "gate 2",
    "counter",  "unpack",  "$1",      "* 2",          "int",       "float",       "toggle",   "slider",
    "number",   "comment", "button",  "coll",         "dict",      "js",          "textedit", "umenu",
    "bpatcher", "inlet",   "outlet",  "noSuchClass 3"};

struct RandomUser {
    std::mt19937 rng;
    bool doubleClicks;
    explicit RandomUser(unsigned long seed, bool doubles) : rng(seed), doubleClicks(doubles) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    int within(int from, int size) { return from + pick(size > 1 ? size : 1); }

    Event next(const std::vector<Rect> &shown)
    {
        Event e;
        const Rect &r = shown[static_cast<size_t>(pick(static_cast<int>(shown.size())))];
        const int x = within(r.x, r.width), y = within(r.y, r.height);
        const int roll = pick(100);
        if (roll < 24) {
            e.verb = "click";
            e.a = x, e.b = y, e.c = pick(10) == 0 ? 3 : 1;
        } else if (roll < 34) {
            e.verb = doubleClicks ? "double" : "click";
            e.a = x, e.b = y, e.c = 1;
        } else if (roll < 46) {
            e.verb = "drag";
            e.a = x, e.b = y, e.c = within(r.x, r.width), e.d = within(r.y, r.height);
        } else if (roll < 60) {
            e.verb = "key";
            e.text = k_shortcuts[pick(sizeof k_shortcuts / sizeof *k_shortcuts)];
        } else if (roll < 72) {
            e.verb = "key";
            e.text = k_keys[pick(sizeof k_keys / sizeof *k_keys)];
        } else if (roll < 86) {
            e.verb = "type";
            e.text = k_words[pick(sizeof k_words / sizeof *k_words)];
            if (pick(2))
                e.text += "\n";
        } else if (roll < 93) {
            // The menu bar runs along the window's top.
            e.verb = "menu";
            e.a = within(r.x, r.width < 400 ? r.width : 400), e.b = r.y + 8;
            e.c = e.a + pick(120), e.d = r.y + 24 + pick(360);
        } else if (roll < 97) {
            e.verb = "edit-popup";
            e.a = x, e.b = y, e.c = pick(400);
            e.text = k_words[pick(sizeof k_words / sizeof *k_words)];
        } else if (roll < 99) {
            e.verb = "close";
            e.a = x, e.b = y;
        } else {
            e.verb = "move";
            e.a = x, e.b = y;
        }
        return e;
    }
};

// ---------------------------------------------------------------- answering

bool still_shown(long pid, Window w)
{
    for (const Rect &r : windows_of(pid))
        if (r.w == w)
            return true;
    return false;
}

// What the last question asked, for the log of a failure: the window asked
// and the program's windows shown then, frontmost last.
std::string g_asked;

std::string window_name(Window w)
{
    char *name = nullptr;
    std::string out;
    if (XFetchName(g_dpy, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

std::string describe(const std::vector<Rect> &shown, Window asked)
{
    std::ostringstream s;
    s << "asked 0x" << std::hex << asked << std::dec << " \"" << window_name(asked) << "\"; shown:";
    for (const Rect &r : shown)
        s << " 0x" << std::hex << r.w << std::dec << " \"" << window_name(r.w) << "\" " << r.width << "x" << r.height
          << "+" << r.x << "+" << r.y << (r.temporary ? " (temporary)" : "");
    return s.str();
}

// Takes the focus away, then asks a window of the program to take it; true
// once the program has, within the limit.
bool answers(long pid, double limit)
{
    const auto end = Clock::now() + std::chrono::duration<double>(limit);
    std::vector<Rect> shown = windows_of(pid);
    // A program with no window left (all closed, or quitting) has nothing to
    // answer with; its end is judged by the caller.
    // The frontmost window that can take the focus; a program showing only
    // a menu or a tooltip has none to ask.
    std::vector<Window> askable;
    for (const Rect &r : shown)
        if (!r.temporary)
            askable.push_back(r.w);
    if (askable.empty())
        return true;
    // Frontmost first. A window that never takes the focus by design (a
    // floating lens that leaves the keys where they were) lets the next one
    // be asked a second later; a hung program answers none of them.
    size_t next = askable.size() - 1;
    Window w = askable[next];
    g_asked = describe(windows_of(pid), w);
    XSetInputFocus(g_dpy, None, RevertToNone, CurrentTime);
    send_protocol(w, g_takeFocus);
    XFlush(g_dpy);
    // A window just made or just shown may let one request pass unanswered
    // while it settles, and answers the next at once: as a window manager
    // asks again at the user's next click, the request is sent again each
    // second (to the next window back, when there is one).
    auto resend = Clock::now() + std::chrono::seconds(1);
    bool ok = false;
    while (Clock::now() < end) {
        if (Clock::now() >= resend) {
            if (askable.size() > 1 && still_shown(pid, w)) {
                next = next == 0 ? askable.size() - 1 : next - 1;
                w = askable[next];
            }
            send_protocol(w, g_takeFocus);
            XFlush(g_dpy);
            resend = Clock::now() + std::chrono::seconds(1);
        }
        Window focus = None;
        int revert = 0;
        XGetInputFocus(g_dpy, &focus, &revert);
        if (focus != None) {
            ok = true;
            break;
        }
        if (!process_alive(pid))
            return true; // its end is judged by the caller
        // The window went away meanwhile: ask another.
        if (!still_shown(pid, w))
            return answers(pid, std::chrono::duration<double>(end - Clock::now()).count());
        pause_ms(20);
    }
    // Keys go to the window under the pointer again, as without a manager.
    XSetInputFocus(g_dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(g_dpy);
    return ok;
}

bool ends_within(long pid, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (process_alive(pid) && Clock::now() < end)
        pause_ms(50);
    return !process_alive(pid);
}

int usage()
{
    std::fprintf(stderr, "usage: soak_driver --pid P --log FILE [--seed N] [--seconds S] [--hang S] "
                         "[--no-double-clicks] [--replay FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--pid" && more)
            o.pid = std::atol(argv[++i]);
        else if (a == "--seed" && more)
            o.seed = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--seconds" && more)
            o.seconds = std::atof(argv[++i]);
        else if (a == "--hang" && more)
            o.hangLimit = std::atof(argv[++i]);
        else if (a == "--log" && more)
            o.log = argv[++i];
        else if (a == "--replay" && more)
            o.replay = argv[++i];
        else if (a == "--no-double-clicks")
            o.doubleClicks = false;
        else
            return usage();
    }
    if (o.pid <= 0 || o.log.empty())
        return usage();
    g_dpy = XOpenDisplay(nullptr);
    int ev = 0, er = 0, major = 0, minor = 0;
    if (!g_dpy || !XTestQueryExtension(g_dpy, &ev, &er, &major, &minor)) {
        std::fprintf(stderr, "soak_driver: no display with the XTest extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    g_pidAtom = XInternAtom(g_dpy, "_NET_WM_PID", False);
    g_protocols = XInternAtom(g_dpy, "WM_PROTOCOLS", False);
    g_takeFocus = XInternAtom(g_dpy, "WM_TAKE_FOCUS", False);
    g_deleteWindow = XInternAtom(g_dpy, "WM_DELETE_WINDOW", False);
    g_pid = o.pid;

    std::vector<Event> script;
    if (!o.replay.empty()) {
        std::ifstream in(o.replay);
        std::string line;
        while (std::getline(in, line)) {
            Event e;
            if (!line.empty() && line[0] != '#' && from_line(line, e))
                script.push_back(e);
        }
    }
    std::ofstream log(o.log);
    log << "# soak_driver seed " << o.seed << (o.replay.empty() ? "" : " replaying " + o.replay) << "\n";
    log.flush();

    // The program's first window, before the clock starts.
    const auto shownBy = Clock::now() + std::chrono::seconds(60);
    while (windows_of(o.pid).empty() && process_alive(o.pid) && Clock::now() < shownBy)
        pause_ms(50);
    if (windows_of(o.pid).empty() || !answers(o.pid, 60)) {
        std::fprintf(stderr, "soak_driver: the program showed no window that answers (%s)\n", g_asked.c_str());
        return process_alive(o.pid) ? 3 : 0;
    }
    RandomUser user(o.seed, o.doubleClicks);
    const auto start = Clock::now();
    auto lastCheck = start;
    long sent = 0;
    size_t next = 0;
    double unshownSince = 0;
    for (;;) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (!process_alive(o.pid))
            break;
        if (o.replay.empty() ? now >= o.seconds : next >= script.size())
            break;
        Event e;
        if (o.replay.empty()) {
            const std::vector<Rect> shown = windows_of(o.pid);
            if (shown.empty()) {
                // Every window closed: nothing is left to drive.
                if (!unshownSince)
                    unshownSince = now;
                if (now - unshownSince > 2) {
                    log << "# no window is left\n";
                    break;
                }
                pause_ms(50);
                continue;
            }
            unshownSince = 0;
            e = user.next(shown);
            e.at = now;
        } else {
            e = script[next++];
            const double wait = e.at - now;
            if (wait > 0)
                pause_ms(static_cast<int>(wait * 1000));
        }
        log << to_line(e) << "\n";
        log.flush();
        send(e);
        ++sent;
        pause_ms(o.replay.empty() ? 15 + user.pick(40) : 1);
        if (Clock::now() - lastCheck > std::chrono::seconds(1)) {
            // A program that is ending (the random user quit it) stops
            // answering too: it is hung only if it has not ended 10 s later.
            if (!answers(o.pid, o.hangLimit) && !ends_within(o.pid, 10)) {
                log << "# the program stopped answering for " << o.hangLimit << " s; " << g_asked << "\n";
                std::fprintf(stderr, "soak_driver: the program stopped answering X events for %.0f s\n",
                             o.hangLimit);
                return 3;
            }
            lastCheck = Clock::now();
        }
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    log << "# " << sent << " events in " << took << " s\n";
    std::printf("%ld events in %.1f s (%.1f per second)\n", sent, took, took > 0 ? sent / took : 0.0);
    return 0;
}
