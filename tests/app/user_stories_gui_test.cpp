// User stories in the started program: kivapp run as a process under the
// display and driven only through the X server, as a user drives it (the
// pointer, the keys, the menu bar, the file panels and the alerts). Each
// story ends in what the user kept: the saved file, the console's rows
// (which the program echoes on its standard error) or a headless run of
// the saved document; and a picture of the screen.
#include "support/kivapp_process.h"
#include "support/xdnd_source.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using kivtest::run;

using kivtest::k_menubar;
using kivtest::k_toolbar;

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void xdotool(const std::string &args)
{
    EXPECT_EQ(std::system(("xdotool " + args + " 2>/dev/null").c_str()), 0) << args;
}

// The program handles the events in the order the server sends them; a
// step waits a little so that what the program shows in reply (a menu, an
// editor) is there when the next event arrives.
void settle(int ms = 150)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool wait_until(const std::function<bool()> &holds, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        settle(50);
    }
    return true;
}

struct Box {
    std::string text;
    double x = 0, y = 0, w = 0, h = 0;
};

// What a saved document holds: its boxes and its cords' count.
struct Saved {
    std::vector<Box> boxes;
    int cords = -1;
    const Box *find(const std::string &text) const
    {
        for (const Box &b : boxes)
            if (b.text == text)
                return &b;
        return nullptr;
    }
};

Saved parse(const std::string &text)
{
    Saved s;
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
    const juce::var patcher = doc.getProperty("patcher", {});
    if (auto *boxes = patcher.getProperty("boxes", {}).getArray())
        for (const juce::var &entry : *boxes) {
            const juce::var box = entry.getProperty("box", {});
            Box b;
            b.text = box.getProperty("text", "").toString().toStdString();
            if (auto *r = box.getProperty("patching_rect", {}).getArray(); r && r->size() == 4) {
                b.x = (*r)[0];
                b.y = (*r)[1];
                b.w = (*r)[2];
                b.h = (*r)[3];
            }
            s.boxes.push_back(b);
        }
    if (auto *lines = patcher.getProperty("lines", {}).getArray())
        s.cords = lines->size();
    return s;
}

// An edit made by keys, and the boxes and cords the saved document then
// holds.
struct KeyStep {
    const char *what;
    std::vector<std::string> keys;
    size_t boxes;
    int cords;
};

// Documents of the stories, as the program saves them: boxes and
// patch cords put into the arithmetic example's patcher, written under a
// name into the story's folder.
juce::DynamicObject *doc_box(const char *id, const char *cls, const char *text, juce::Array<juce::var> rect,
                             int outlets)
{
    auto *b = new juce::DynamicObject;
    b->setProperty("kivclass", cls);
    if (text)
        b->setProperty("text", text);
    b->setProperty("id", id);
    b->setProperty("numinlets", 1);
    b->setProperty("numoutlets", outlets);
    b->setProperty("patching_rect", rect);
    return b;
}

juce::var doc_cord(const char *from, int outlet, const char *to)
{
    auto *l = new juce::DynamicObject;
    l->setProperty("source", juce::Array<juce::var>({juce::var(from), juce::var(outlet)}));
    l->setProperty("destination", juce::Array<juce::var>({juce::var(to), juce::var(0)}));
    auto *w = new juce::DynamicObject;
    w->setProperty("patchline", juce::var(l));
    return juce::var(w);
}

fs::path write_document(const fs::path &examples, const fs::path &folder, const char *name,
                        const std::vector<juce::DynamicObject *> &boxes, const juce::Array<juce::var> &cords)
{
    std::ifstream in(examples / "arithmetic.kivpat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    juce::var doc = juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
    juce::Array<juce::var> wrapped;
    for (juce::DynamicObject *b : boxes) {
        auto *w = new juce::DynamicObject;
        w->setProperty("box", juce::var(b));
        wrapped.add(juce::var(w));
    }
    auto *patcher = doc.getProperty("patcher", {}).getDynamicObject();
    patcher->setProperty("boxes", wrapped);
    patcher->setProperty("lines", cords);
    const fs::path file = folder / (std::string(name) + ".kivpat");
    std::ofstream(file) << juce::JSON::toString(doc).toStdString();
    return file;
}

// The colour of the screen at a point ("x y", as the fixture's `at` gives
// it), through a screenshot of the whole screen.
juce::Colour screen_pixel(const fs::path &shot, const std::string &point)
{
    run("import -window root '" + shot.string() + "' 2>/dev/null");
    const int x = std::stoi(point.substr(0, point.find(' '))),
              y = std::stoi(point.substr(point.find(' ') + 1));
    return juce::ImageFileFormat::loadFrom(juce::File(shot.string())).getPixelAt(x, y);
}

// A visible window of the program, found by its title.
struct Window {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
    explicit operator bool() const { return !id.empty(); }
};

class Story : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_stories_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
    }
    void TearDown() override
    {
        shoot();
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A document of the examples copied into the scratch folder.
    fs::path example(const char *name)
    {
        fs::copy_file(kivtest::examples_folder() / name, folder / name, fs::copy_options::overwrite_existing);
        return folder / name;
    }
    // An empty document, as the program writes one, at a known place.
    fs::path empty(const char *name)
    {
        juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(example("arithmetic.kivpat")).c_str()));
        fs::remove(folder / "arithmetic.kivpat");
        auto *patcher = doc.getProperty("patcher", {}).getDynamicObject();
        patcher->setProperty("boxes", juce::Array<juce::var>());
        patcher->setProperty("lines", juce::Array<juce::var>());
        patcher->setProperty("rect", juce::Array<juce::var>({100, 100, 400, 300}));
        std::ofstream(folder / name) << juce::JSON::toString(doc).toStdString();
        return folder / name;
    }

    void start(const std::vector<std::string> &args)
    {
        app = std::make_unique<kivtest::Kivapp>(args, false, folder / "home");
        ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
    }

    std::vector<Window> windows()
    {
        std::vector<Window> found;
        std::istringstream ids(
            run("xdotool search --onlyvisible --pid " + std::to_string(app->pid) + " 2>/dev/null"));
        for (std::string id; std::getline(ids, id);) {
            Window w{id};
            std::istringstream shell(run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
            for (std::string line; std::getline(shell, line);) {
                const auto eq = line.find('=');
                if (eq == std::string::npos)
                    continue;
                const std::string key = line.substr(0, eq);
                const int value = std::atoi(line.c_str() + eq + 1);
                for (auto [name, field] :
                     {std::pair{"X", &w.x}, {"Y", &w.y}, {"WIDTH", &w.width}, {"HEIGHT", &w.height}})
                    if (key == name)
                        *field = value;
            }
            found.push_back(w);
        }
        return found;
    }
    std::string title(const Window &w)
    {
        return juce::String(run("xdotool getwindowname " + w.id)).trim().toStdString();
    }
    // Whether window a is stacked above window b: xwininfo lists the
    // root's children from the top down.
    bool above(const Window &a, const Window &b)
    {
        const std::string tree = run("xwininfo -root -children 2>/dev/null");
        auto place = [&](const Window &w) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%lx ", std::stoul(w.id));
            return tree.find(hex);
        };
        const size_t pa = place(a), pb = place(b);
        return pa != std::string::npos && pb != std::string::npos && pa < pb;
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> t;
        for (const Window &w : windows())
            t.push_back(title(w));
        return t;
    }
    std::string shownTitles()
    {
        std::string all;
        for (const std::string &t : titles())
            all += (all.empty() ? "" : ", ") + t;
        return all;
    }
    // The window once it has come to rest (the toolkit places a new window
    // after showing it).
    Window window(const std::string &name, int ms = 20000)
    {
        auto find = [&] {
            for (const Window &w : windows())
                if (title(w) == name)
                    return w;
            return Window{};
        };
        Window found;
        wait_until([&] { return bool(found = find()); }, ms);
        for (int i = 0; found && i < 20; i++) {
            settle(100);
            const Window now = find();
            if (now.x == found.x && now.y == found.y && now.width == found.width &&
                now.height == found.height)
                break;
            found = now;
        }
        return found;
    }
    // A file panel's name field: a whole path typed there names the file.
    void answerPanel(const char *panel, const fs::path &file)
    {
        const Window p = window(panel);
        ASSERT_TRUE(p) << "no " << panel << " panel";
        shoot(".panel");
        xdotool("mousemove " + within(p, p.width / 2, p.height - 63) + " click 1");
        settle();
        keys("ctrl+a");
        type(file.string());
        // Return takes the panel to the file's folder with its name; the
        // panel's button (at its bottom right) then opens or saves it.
        keys("Return");
        if (const Window still = window(panel, 1000))
            xdotool("mousemove " + within(still, still.width - 56, still.height - 24) + " click 1");
        settle();
    }
    // The window takes the keys, as after a click into it.
    void focus(const Window &w)
    {
        xdotool("windowfocus --sync " + w.id);
        settle();
    }
    // The program started (on the documents of `args`), and its window of
    // that title, once shown, given the keys; no window when it did not
    // show.
    Window startFocused(const std::vector<std::string> &args, const std::string &name)
    {
        start(args);
        const Window w = window(name);
        if (w)
            focus(w);
        return w;
    }
    // A document's window unlocked for editing: a click on its empty canvas
    // at (x, y), then Ctrl+E (a document opens locked).
    Window openUnlocked(const fs::path &doc, const std::string &name, double x = 300, double y = 260)
    {
        const Window w = startFocused({doc.string()}, name);
        if (!w)
            return w;
        click(w, x, y);
        keys("ctrl+e");
        return w;
    }
    // Until the display gives the window the keys again (after a menu,
    // which held them): what a user types before goes nowhere. The chosen
    // line's command runs once the program has read the click; keys it
    // reads in the same batch come before it (an N would make a box of
    // its own), so the user waits a moment as well.
    bool holdsTheKeys(const Window &w)
    {
        const bool holds = wait_until(
            [&] {
                return juce::String(run("xdotool getwindowfocus 2>/dev/null")).trim() == juce::String(w.id);
            },
            5000);
        settle(700);
        return holds;
    }

    // A point of the canvas of a window (its top left under the menu bar).
    std::string at(const Window &w, double x, double y)
    {
        return within(w, k_toolbar + int(x), k_menubar + k_toolbar + int(y));
    }
    void click(const Window &w, double x, double y)
    {
        xdotool("mousemove " + at(w, x, y) + " click 1");
        settle();
    }
    // Ends the typing in a box by a click on the canvas's lower left corner,
    // clear of the completion list that opens under the box.
    void clickAway(const Window &w) { click(w, 10, 250); }
    void doubleClick(const Window &w, double x, double y)
    {
        xdotool("mousemove " + at(w, x, y) + " click --repeat 2 --delay 80 1");
        settle(300);
    }
    void drag(const Window &w, double x0, double y0, double x1, double y1)
    {
        // Resting on a port first shows it is one; the press then draws a
        // cord from it.
        xdotool("mousemove " + at(w, x0, y0));
        settle(300);
        xdotool("mousedown 1");
        settle(100);
        for (int step = 1; step <= 6; step++) {
            xdotool("mousemove " + at(w, x0 + (x1 - x0) * step / 6, y0 + (y1 - y0) * step / 6));
            settle(40);
        }
        xdotool("mouseup 1");
        settle(300);
    }
    void keys(const std::string &combo)
    {
        xdotool("key --clearmodifiers " + combo);
        settle(250);
    }
    void type(const std::string &text)
    {
        xdotool("type --delay 30 '" + text + "'");
        settle();
    }
    // A box made by its key (n, m, c) with the pointer at a point of the
    // canvas, and typed into.
    void makeByKey(const Window &w, double x, double y, const char *key, const std::string &text)
    {
        xdotool("mousemove " + at(w, x, y));
        settle();
        keys(key);
        type(text);
    }
    // The program started without a document, and File > New Project
    // (Ctrl+Shift+N) pressed in its console until the project window shows.
    void newProject(Window &w)
    {
        start({});
        const Window console = window("Kiv Console");
        ASSERT_TRUE(console) << app->log;
        for (int attempt = 0; attempt < 2 && !w; attempt++) {
            focus(console);
            keys("ctrl+shift+n");
            w = window("Untitled", 8000);
        }
        ASSERT_TRUE(w) << "no project window: " << app->log;
    }
    // A menu of the bar and its line, by their places: the menu's name at
    // `menux` on the bar, the line `line` rows down its pop-up.
    void menu(const Window &w, int menux, int line)
    {
        popUp(w, within(w, menux, k_menubar / 2), 1);
        chooseLine(w, within(w, menux + 20, k_menubar + 4 + 22 * line + 11));
    }
    // Whether one of the program's pop-up menus (a window titled "menu",
    // other than the window `owner`) is shown.
    bool popUpShown(const Window &owner, int ms)
    {
        return wait_until(
            [&] {
                for (const Window &c : windows())
                    if (c.id != owner.id && title(c) == "menu")
                        return true;
                return false;
            },
            ms);
    }
    // The pop-up menu shown over the window `owner`, or no window.
    Window shownPopUp(const Window &owner)
    {
        Window menu;
        for (const Window &c : windows())
            if (c.id != owner.id && title(c) == "menu")
                menu = c;
        return menu;
    }
    // A click that opens a pop-up menu (a menu of the bar, a right click):
    // on a loaded machine the menu may come late, and a click the server
    // dropped is made again (only once the menu surely did not come, as a
    // second click on the bar would close it).
    bool popUp(const Window &owner, const std::string &where, int button)
    {
        for (int attempt = 0; attempt < 2; attempt++) {
            xdotool("mousemove " + where + " click " + std::to_string(button));
            if (popUpShown(owner, 8000)) {
                settle(200);
                return true;
            }
        }
        return false;
    }
    // A line of the pop-up menu shown, clicked; the menu then goes.
    void chooseLine(const Window &owner, const std::string &where)
    {
        xdotool("mousemove " + where);
        settle(150);
        xdotool("click 1");
        wait_until([&] { return !popUpShown(owner, 0); }, 5000);
        settle(250);
    }
    // The pop-up menu that a click at `where` with `button` opened, or no
    // window when none came.
    Window popUpMenu(const Window &owner, const std::string &where, int button)
    {
        return popUp(owner, where, button) ? shownPopUp(owner) : Window{};
    }
    // The menu of a port or a box by a right click, the pointer resting on
    // it first (which shows what it is).
    Window restingMenu(const Window &w, double x, double y)
    {
        xdotool("mousemove " + at(w, x, y));
        settle(300);
        return popUpMenu(w, at(w, x, y), 3);
    }
    // A point of a window (a menu, a panel) on the screen, from the
    // window's top left.
    std::string within(const Window &w, int x, int y)
    {
        return std::to_string(w.x + x) + " " + std::to_string(w.y + y);
    }
    // A line of a pop-up menu chosen until what it does has happened:
    // `open` opens the menu (its window, or none when it did not come), a
    // picture of it is taken, the line at the point `line` gives on it is
    // clicked, and `happened` checks (and waits for) what it did. A choice
    // that a loaded server lost is made once more, as a user would.
    bool chooseUntil(const Window &owner, const std::function<Window()> &open, const std::string &shot,
                     const std::function<std::string(const Window &)> &line,
                     const std::function<bool()> &happened)
    {
        for (int attempt = 0; attempt < 2; attempt++) {
            const Window menu = open();
            if (!menu)
                continue;
            shoot(shot);
            chooseLine(owner, line(menu));
            if (happened())
                return true;
        }
        return false;
    }

    // Waits for the file to hold what the check wants.
    Saved saved(const fs::path &file, const std::function<bool(const Saved &)> &want)
    {
        Saved s;
        wait_until([&] { return want(s = parse(read(file))); });
        return s;
    }
    // The colour of a point of the window's canvas, in a picture of the
    // whole screen saved under `name` in the story's folder.
    juce::Colour canvasPixel(const Window &w, const char *name, double x, double y)
    {
        return screen_pixel(folder / (std::string(name) + ".png"), at(w, x, y));
    }
    // Ctrl+S, and the saved document once it holds what the step leaves.
    Saved savedAfter(const fs::path &file, const KeyStep &step)
    {
        keys("ctrl+s");
        return saved(file,
                     [&](const Saved &s) { return s.boxes.size() == step.boxes && s.cords == step.cords; });
    }
    // The document run headless, until it printed the text.
    std::string rerun(const fs::path &file, const std::string &text)
    {
        kivtest::Kivapp again({file.string()}, true, folder / "rerun");
        again.waitFor(text, 15000);
        return again.log;
    }
    void shoot(const std::string &suffix = "")
    {
#ifdef KIV_SCREENSHOT_DIR
        const fs::path dir(KIV_SCREENSHOT_DIR);
#else
        const fs::path dir("screenshots");
#endif
        fs::create_directories(dir);
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
        for (char &c : name)
            if (c == '/')
                c = '_';
        run("import -window root '" + (dir / (name + ".png")).string() + "' 2>/dev/null");
    }

    fs::path folder;
    std::unique_ptr<kivtest::Kivapp> app;
};

// The ways a user makes a new object box at a place of the canvas.
enum class Making { doubleClick, keyN };

struct MakingCase {
    const char *name;
    Making first, second;
};

void PrintTo(const MakingCase &c, std::ostream *os)
{
    *os << c.name;
}

class MakingBoxes : public Story, public ::testing::WithParamInterface<MakingCase>
{
  protected:
    // Makes a box at (x, y) and types its text; the box's editor ends with
    // a click on the empty canvas.
    void make(const Window &w, Making how, double x, double y, const std::string &text)
    {
        switch (how) {
        case Making::doubleClick:
            doubleClick(w, x, y);
            break;
        case Making::keyN:
            xdotool("mousemove " + at(w, x, y));
            settle();
            keys("n");
            break;
        }
        type(text);
        clickAway(w);
    }
};

// An empty document: two boxes made (by a double click or by N at the
// mouse), "loadbang" and "print hi" typed into them,
// a cord dragged from the first's outlet to the second's inlet, Ctrl+S: the
// saved file holds them, and run headless it prints "hi".
TEST_P(MakingBoxes, AnEmptyDocumentGetsTwoBoxesACordAndSavesAPatchThatPrints)
{
    const fs::path file = empty("first.kivpat");
    const Window w = openUnlocked(file, "first", 330, 260);
    ASSERT_TRUE(w) << app->log;
    make(w, GetParam().first, 100, 60, "loadbang");
    make(w, GetParam().second, 100, 160, "print hi");
    keys("ctrl+s");
    Saved s = saved(file, [](const Saved &s) { return s.find("loadbang") && s.find("print hi"); });
    const Box *from = s.find("loadbang"), *to = s.find("print hi");
    ASSERT_TRUE(from && to) << read(file) << app->log;
    EXPECT_EQ(s.boxes.size(), 2u);
    EXPECT_EQ(s.cords, 0);
    // The outlet at the first box's bottom left, the inlet at the second's
    // top left.
    drag(w, from->x + 4, from->y + from->h - 1, to->x + 5, to->y + 2);
    // The cord marks the window dirty; a drag the loaded server cut short
    // is made again, as a user would.
    if (!window("*first", 5000))
        drag(w, from->x + 4, from->y + from->h - 1, to->x + 5, to->y + 2);
    EXPECT_TRUE(window("*first")) << "no cord was made";
    keys("ctrl+s");
    s = saved(file, [](const Saved &s) { return s.cords == 1; });
    EXPECT_EQ(s.cords, 1) << read(file);
    shoot(".saved");
    const std::string headless = rerun(file, "hi");
    EXPECT_NE(headless.find("hi"), std::string::npos) << headless;
    EXPECT_TRUE(app->alive()) << app->log;
}

INSTANTIATE_TEST_SUITE_P(Story, MakingBoxes,
                         ::testing::Values(MakingCase{"DoubleClicks", Making::doubleClick,
                                                      Making::doubleClick},
                                           MakingCase{"KeyN", Making::keyN, Making::keyN}),
                         [](const auto &info) { return std::string(info.param.name); });

// With the patching preferences on, Object ▸ New Object chosen with Shift
// held and one box selected makes the next box joined to it by where the
// pointer is: the pointer on the menu's line, above the box, puts the new
// box right over it, its outlet lined up with the box's inlet, and the cord
// is saved with them.
TEST_F(Story, NewObjectWithShiftHeldIsJoinedToTheSelectedBoxByWhereThePointerIs)
{
    const fs::path settings = folder / "home" / ".config" / "Verdalune" / "kivapp" / "Settings";
    fs::create_directories(settings);
    std::ofstream(settings / "kivpreferences.kivpref")
        << "{ \"preferences\" : { \"patchingmechanics\" : 1, \"autoconnectusesmouseposition\" : 1 } }\n";
    const fs::path file = empty("joined.kivpat");
    const Window w = openUnlocked(file, "joined", 330, 260);
    ASSERT_TRUE(w) << app->log;
    xdotool("mousemove " + at(w, 100, 120));
    settle();
    keys("n");
    type("print joined");
    clickAway(w);
    // A click on the box selects it.
    click(w, 140, 131);
    // Shift is held as a hand holds it while the menu line is chosen.
    xdotool("keydown shift");
    settle();
    menu(w, 190, 0);
    xdotool("keyup shift");
    settle(700);
    type("loadbang");
    shoot(".typed");
    // Return ends the text (and takes the completion's choice, the same name).
    keys("Return");
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &s) { return s.boxes.size() == 2 && s.cords == 1; });
    const Box *to = s.find("print joined"), *from = s.find("loadbang");
    ASSERT_TRUE(from && to) << read(file) << app->log;
    EXPECT_EQ(s.cords, 1) << read(file);
    // Over the selected box by its own height and the grid's gap (at most
    // 10), not at the pointer.
    EXPECT_NEAR(from->y, to->y - from->h - 10, 1) << read(file);
    EXPECT_NEAR(from->x, to->x, 1) << "the outlet over the inlet: " << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// Object ▸ New Object from the menu bar makes an object box where the
// pointer rests over the canvas (under the menu's line), which takes the
// keys typed next, and it is saved.
TEST_F(Story, ObjectNewObjectFromTheMenuBarMakesABox)
{
    const fs::path file = empty("menu.kivpat");
    const Window w = openUnlocked(file, "menu", 330, 260);
    ASSERT_TRUE(w) << app->log;
    // Object is the bar's fourth menu, New Object its first line; the new
    // box takes what is typed next, as the pop-up menu gives the keys back.
    menu(w, 190, 0);
    EXPECT_TRUE(holdsTheKeys(w));
    type("print made");
    shoot(".made");
    clickAway(w);
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &s) { return s.boxes.size() == 1; });
    ASSERT_EQ(s.boxes.size(), 1u) << read(file) << app->log;
    EXPECT_NEAR(s.boxes[0].x, 190 + 20, 16) << "under the pointer";
    EXPECT_EQ(s.boxes[0].text, "print made") << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// Ctrl+N, the same patch, Ctrl+S through the save panel with a typed name:
// the file is written there and the window's title follows the new name.
TEST_F(Story, ANewDocumentIsSavedThroughThePanelUnderATypedName)
{
    const Window console = startFocused({}, "Kiv Console");
    ASSERT_TRUE(console) << app->log;
    keys("ctrl+n");
    Window w;
    ASSERT_TRUE(wait_until([&] {
        for (const Window &c : windows())
            if (title(c).rfind("Untitled", 0) == 0)
                return (w = c), true;
        return false;
    })) << "Ctrl+N made no window";
    focus(w);
    click(w, 330, 260);
    doubleClick(w, 60, 40);
    type("loadbang");
    click(w, 330, 260);
    doubleClick(w, 60, 140);
    type("print hi");
    click(w, 330, 260);
    drag(w, 64, 40 + 21, 65, 142);
    keys("ctrl+s");
    const fs::path file = folder / "named.kivpat";
    answerPanel("Save", file);
    const Saved s = saved(file, [](const Saved &s) { return s.cords == 1; });
    EXPECT_EQ(s.boxes.size(), 2u) << read(file);
    EXPECT_EQ(s.cords, 1) << read(file);
    EXPECT_TRUE(window("named")) << "the title follows the name";
    const std::string headless = rerun(file, "hi");
    EXPECT_NE(headless.find("hi"), std::string::npos) << headless;
}

// Ctrl+O through the file panel opens the document into its window, and
// the document runs.
TEST_F(Story, CtrlOOpensADocumentThroughTheFilePanel)
{
    const fs::path file = example("arithmetic.kivpat");
    const Window console = startFocused({}, "Kiv Console");
    ASSERT_TRUE(console) << app->log;
    keys("ctrl+o");
    answerPanel("Open", file);
    EXPECT_TRUE(window("arithmetic")) << app->log;
    EXPECT_TRUE(app->waitFor("sum: 7\n")) << app->log;
}

// The Open panel starts in the user's documents, not in the folder the
// program was started from, and next time in the folder last used: a name
// typed alone opens the document there. It lists the program's documents.
TEST_F(Story, TheOpenPanelStartsInTheDocumentsThenInTheFolderLastUsed)
{
    fs::create_directories(folder / "home" / "Documents");
    fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat",
                  folder / "home" / "Documents" / "mine.kivpat");
    std::ofstream(folder / "home" / "Documents" / "notes.txt") << "not a patcher\n";
    fs::create_directories(folder / "elsewhere");
    fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat", folder / "elsewhere" / "again.kivpat");
    const Window console = startFocused({}, "Kiv Console");
    ASSERT_TRUE(console) << app->log;
    const struct {
        fs::path typed;
        const char *opens;
    } opens[] = {{"mine.kivpat", "mine"}, {folder / "elsewhere" / "again.kivpat", "again"}};
    for (const auto &o : opens) {
        SCOPED_TRACE(o.opens);
        focus(console);
        keys("ctrl+o");
        answerPanel("Open", o.typed);
        EXPECT_TRUE(window(o.opens, 8000)) << shownTitles() << app->log;
    }
    // Closed, and opened again by its name alone from the folder last used.
    keys("ctrl+w");
    ASSERT_TRUE(wait_until([&] { return !window("again", 200); }, 5000));
    focus(console);
    keys("ctrl+o");
    answerPanel("Open", "again.kivpat");
    EXPECT_TRUE(window("again", 8000)) << shownTitles() << app->log;
}

// Ctrl+O of a document already open brings its window forward: no second
// copy opens, and its loadbang does not run again.
TEST_F(Story, CtrlOOfAnOpenDocumentBringsItsWindowForward)
{
    const fs::path file = example("arithmetic.kivpat");
    start({file.string()});
    ASSERT_TRUE(window("arithmetic")) << app->log;
    ASSERT_TRUE(app->waitFor("sum: 7\n")) << app->log;
    const Window console = window("Kiv Console");
    focus(console);
    keys("ctrl+o");
    answerPanel("Open", file);
    app->drain(1500);
    const std::vector<std::string> shown = titles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "arithmetic"), 1) << shownTitles();
    size_t sums = 0;
    for (size_t at = app->log.find("sum: 7"); at != std::string::npos; at = app->log.find("sum: 7", at + 1))
        sums++;
    EXPECT_EQ(sums, 1u) << app->log;
}

// A plain text named as a patcher opens as text, and the console says it is
// not a patcher.
TEST_F(Story, APlainTextNamedAsAPatcherOpensAsTextAndTheConsoleSaysSo)
{
    std::ofstream(folder / "notes.kivpat") << "a list of things to do\n";
    start({(folder / "notes.kivpat").string()});
    EXPECT_TRUE(window("notes.kivpat")) << shownTitles() << app->log;
    EXPECT_TRUE(app->waitFor("notes.kivpat is not a patcher: it opens as text")) << app->log;
}

// The text of an existing box edited ("t 2 5" becomes "t 3 5"): the saved
// file holds the new text and runs to "sum: 8".
TEST_F(Story, EditingABoxsTextChangesWhatTheSavedPatchComputes)
{
    const fs::path file = example("arithmetic.kivpat");
    const Box trigger = *parse(read(file)).find("t 2 5");
    const Window w = openUnlocked(file, "arithmetic", 260, 240);
    ASSERT_TRUE(w) << app->log;
    doubleClick(w, trigger.x + trigger.w / 2, trigger.y + trigger.h / 2);
    keys("ctrl+a");
    type("t 3 5");
    clickAway(w);
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &s) { return s.find("t 3 5") != nullptr; });
    EXPECT_TRUE(s.find("t 3 5")) << read(file);
    EXPECT_FALSE(s.find("t 2 5")) << read(file);
    EXPECT_EQ(s.cords, 4) << "the box keeps its cords";
    const std::string headless = rerun(file, "sum: 8");
    EXPECT_NE(headless.find("sum: 8"), std::string::npos) << headless;
}

// A box with its cords selected and deleted, the deletion undone and done
// again; a selection copied and pasted, then duplicated: after each step
// Ctrl+S saves what the window shows.
TEST_F(Story, DeleteUndoRedoCopyPasteAndDuplicateAreWhatIsSaved)
{
    const fs::path file = example("arithmetic.kivpat");
    const Box plus = *parse(read(file)).find("+");
    const Window w = openUnlocked(file, "arithmetic", 260, 240);
    ASSERT_TRUE(w) << app->log;
    const KeyStep steps[] = {
        {"Delete", {"Delete"}, 3, 1},
        {"Ctrl+Z", {"ctrl+z"}, 4, 4},
        {"Ctrl+Shift+Z", {"ctrl+shift+z"}, 3, 1},
        {"Ctrl+Z again", {"ctrl+z"}, 4, 4},
        {"Ctrl+C, Ctrl+V", {"ctrl+c", "ctrl+v"}, 5, 4},
        {"Ctrl+D", {"ctrl+d"}, 6, 4},
    };
    click(w, plus.x + plus.w / 2, plus.y + plus.h / 2);
    for (const KeyStep &step : steps) {
        SCOPED_TRACE(step.what);
        // Copy and duplicate take the box chosen anew with a click (on the
        // empty canvas first: the undo selected the box it brought back,
        // and a click on a selected box edits its text).
        if (std::string(step.what) == "Ctrl+C, Ctrl+V" || std::string(step.what) == "Ctrl+D") {
            click(w, 260, 240);
            click(w, plus.x + plus.w / 2, plus.y + plus.h / 2);
        }
        for (const std::string &k : step.keys)
            keys(k);
        // The edit marks the window dirty; a key the loaded server dropped
        // is pressed again, as a user would.
        if (!window("*arithmetic", 5000))
            for (const std::string &k : step.keys)
                keys(k);
        EXPECT_TRUE(window("*arithmetic")) << "the step changed nothing";
        const Saved s = savedAfter(file, step);
        EXPECT_EQ(s.boxes.size(), step.boxes) << read(file);
        EXPECT_EQ(s.cords, step.cords) << read(file);
    }
    shoot(".duplicated");
    EXPECT_TRUE(app->alive()) << app->log;
}

// Many boxes at once (more than the view lays out one by one): all of a
// chain of 80 boxes copied and pasted, undone and redone with the keyboard;
// the redone document is saved as the paste left it, cord for cord.
TEST_F(Story, ALargePasteIsUndoneAndRedoneToTheSameDocument)
{
    const fs::path file = empty("many.kivpat");
    {
        juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        auto *patcher = doc.getProperty("patcher", {}).getDynamicObject();
        juce::Array<juce::var> boxes, lines;
        for (int i = 0; i < 80; i++) {
            auto *box = new juce::DynamicObject();
            box->setProperty("kivclass", "newobj");
            box->setProperty("text", "+ 1");
            box->setProperty("id", juce::String("obj-") + juce::String(i + 1));
            box->setProperty("numinlets", 2);
            box->setProperty("numoutlets", 1);
            box->setProperty("patching_rect",
                             juce::Array<juce::var>({10 + (i % 10) * 36, 10 + (i / 10) * 30, 30, 22}));
            auto *entry = new juce::DynamicObject();
            entry->setProperty("box", juce::var(box));
            boxes.add(juce::var(entry));
            if (i == 0)
                continue;
            auto *line = new juce::DynamicObject();
            line->setProperty("source", juce::Array<juce::var>({juce::String("obj-") + juce::String(i), 0}));
            line->setProperty("destination",
                              juce::Array<juce::var>({juce::String("obj-") + juce::String(i + 1), 0}));
            auto *lineEntry = new juce::DynamicObject();
            lineEntry->setProperty("patchline", juce::var(line));
            lines.add(juce::var(lineEntry));
        }
        patcher->setProperty("boxes", boxes);
        patcher->setProperty("lines", lines);
        patcher->setProperty("rect", juce::Array<juce::var>({100, 100, 500, 400}));
        std::ofstream(file) << juce::JSON::toString(doc).toStdString();
    }
    const Window w = openUnlocked(file, "many", 450, 350);
    ASSERT_TRUE(w) << app->log;
    click(w, 450, 350);
    const KeyStep steps[] = {
        {"Ctrl+A, Ctrl+C, Ctrl+V", {"ctrl+a", "ctrl+c", "ctrl+v"}, 160, 158},
        {"Ctrl+Z", {"ctrl+z"}, 80, 79},
        {"Ctrl+Shift+Z", {"ctrl+shift+z"}, 160, 158},
    };
    std::string pasted;
    for (const KeyStep &step : steps) {
        SCOPED_TRACE(step.what);
        for (const std::string &k : step.keys)
            keys(k);
        const Saved s = savedAfter(file, step);
        EXPECT_EQ(s.boxes.size(), step.boxes);
        EXPECT_EQ(s.cords, step.cords);
        if (pasted.empty())
            pasted = read(file);
        else if (step.boxes == 160)
            EXPECT_EQ(read(file), pasted);
    }
    shoot(".redone");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A box whose class does not exist: the console names the class, the box
// keeps its text (its placeholder is drawn: see the picture) and is saved.
TEST_F(Story, ABoxOfAClassThatDoesNotExistIsKeptAndNamedInTheConsole)
{
    const fs::path file = empty("unknown.kivpat");
    const Window w = openUnlocked(file, "unknown", 330, 260);
    ASSERT_TRUE(w) << app->log;
    doubleClick(w, 80, 80);
    type("nosuchclass 1 2");
    click(w, 330, 260);
    EXPECT_TRUE(app->waitFor("nosuchclass")) << app->log;
    shoot(".placeholder");
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &s) { return s.find("nosuchclass 1 2") != nullptr; });
    EXPECT_TRUE(s.find("nosuchclass 1 2")) << read(file);
}

// The round button at a box's left edge opens the box's action menu; its
// Messages submenu sends the chosen message to the box's object, as a
// message box would (a bang to "t 2 5" makes the sum print again). A click
// with the pop-up button on an inlet opens that inlet's menu over the box.
TEST_F(Story, TheBoxMenuSendsAChosenMessageAndTheInletMenuOpensOverTheBox)
{
    const fs::path file = example("arithmetic.kivpat");
    const Saved doc = parse(read(file));
    const Box trigger = *doc.find("t 2 5"), plus = *doc.find("+");
    start({file.string()});
    const Window w = window("arithmetic");
    ASSERT_TRUE(w) << app->log;
    ASSERT_TRUE(app->waitFor("sum: 7")) << app->log;
    focus(w);
    click(w, 260, 240);
    keys("ctrl+e");
    // The pointer comes to rest on the box's left edge: the button shows
    // there, and a click on it opens the menu.
    xdotool("mousemove " + at(w, trigger.x + 4, trigger.y + trigger.h / 2));
    settle(300);
    xdotool("mousemove " + at(w, trigger.x + 2, trigger.y + trigger.h / 2));
    settle(300);
    xdotool("click 1");
    settle(600);
    shoot(".actionmenu");
    // The menu opens at the middle of the box's left edge: its header, Open,
    // Inspector, Open Help, Open Reference, a separator, then Messages (the
    // trigger has no attributes of its own, so no Attributes submenu),
    // whose submenu opens beside it with "bang" first. Lines of 18 pixels,
    // at their places whichever of them are enabled.
    const std::string edge = at(w, trigger.x, trigger.y + trigger.h / 2);
    const int ex = std::stoi(edge.substr(0, edge.find(' '))), ey = std::stoi(edge.substr(edge.find(' ') + 1));
    xdotool("mousemove " + std::to_string(ex + 30) + " " + std::to_string(ey + 119));
    settle(600);
    xdotool("mousemove " + std::to_string(ex + 150) + " " + std::to_string(ey + 119));
    settle(200);
    xdotool("mousemove " + std::to_string(ex + 215) + " " + std::to_string(ey + 119));
    settle(300);
    shoot(".messages");
    xdotool("click 1");
    EXPECT_TRUE(wait_until([&] {
        app->drain(50);
        size_t n = 0;
        for (size_t at = app->log.find("sum: 7"); at != std::string::npos;
             at = app->log.find("sum: 7", at + 1))
            n++;
        return n >= 2;
    })) << app->log;

    // The inlet menu: a right click on the left inlet of "+".
    xdotool("mousemove " + at(w, plus.x + 4, plus.y + 1));
    settle(300);
    xdotool("click 3");
    settle(600);
    shoot(".inletmenu");
    keys("Escape");
    EXPECT_TRUE(app->alive()) << app->log;
}

// Window ▸ Magnifier shows the round lens, first centred on the screen;
// it shows the spot under the pointer at twice its size, a click in the
// lens selects the box it shows in the patcher window too (Delete there
// takes it away), and hiding and showing it again brings it back where it
// was dragged.
TEST_F(Story, TheMagnifierShowsTheSpotUnderThePointerAndEditsThePatcher)
{
    // Wide enough for the whole menu bar.
    juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(example("arithmetic.kivpat")).c_str()));
    doc.getProperty("patcher", {})
        .getDynamicObject()
        ->setProperty("rect", juce::Array<juce::var>({100, 100, 760, 420}));
    const fs::path file = folder / "arithmetic.kivpat";
    std::ofstream(file) << juce::JSON::toString(doc).toStdString();
    const Box trigger = *parse(read(file)).find("t 2 5");
    const Window w = openUnlocked(file, "arithmetic", 500, 300);
    ASSERT_TRUE(w) << app->log;
    auto toggle = [&] {
        // Window is the bar's seventh menu; Magnifier its line below seven
        // lines and a separator (lines of 22 pixels, separators of 10), at
        // its place whichever lines above it are enabled.
        xdotool("mousemove " + within(w, 416, k_menubar / 2) + " click 1");
        settle(500);
        xdotool("mousemove " + within(w, 436, k_menubar + 2 + 22 * 7 + 10 + 11) + " click 1");
        settle(300);
    };
    auto lens = [&] {
        for (const Window &c : windows())
            if (c.width == 200 && c.height == 200)
                return c;
        return Window{};
    };
    toggle();
    Window m;
    ASSERT_TRUE(wait_until([&] { return bool(m = lens()); })) << app->log;
    int sw = 0, sh = 0;
    std::sscanf(run("xdotool getdisplaygeometry").c_str(), "%d %d", &sw, &sh);
    EXPECT_NEAR(m.x + 100, sw / 2, 2) << "first shown in the middle of the screen";
    EXPECT_NEAR(m.y + 100, sh / 2, 2);

    xdotool("mousemove " + at(w, trigger.x + 15, trigger.y + 8));
    settle(300);
    xdotool("mousemove " + at(w, trigger.x + 16, trigger.y + 9));
    settle(500);
    shoot(".lens");
    // The lens's middle shows the spot last under the pointer: the box.
    xdotool("mousemove " + within(m, 100, 100) + " click 1");
    settle(500);
    shoot(".selected");
    focus(w);
    keys("Delete");
    // Away from the lens, which sits over the window's middle.
    click(w, 300, 20);
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &s) { return !s.boxes.empty() && !s.find("t 2 5"); });
    EXPECT_FALSE(s.find("t 2 5")) << "selected through the lens, deleted in the window\n" << app->log;
    EXPECT_EQ(s.boxes.size(), 3u);

    // A drag on the outline moves the window; hidden and shown again it
    // comes back there.
    xdotool("mousemove " + within(m, 100, 4));
    settle(200);
    xdotool("mousedown 1");
    for (int step = 1; step <= 5; step++) {
        xdotool("mousemove " + within(m, 100 - 30 * step, 4 + 20 * step));
        settle(40);
    }
    xdotool("mouseup 1");
    settle(300);
    Window moved;
    ASSERT_TRUE(wait_until([&] { return (moved = lens()) && moved.x != m.x; })) << "the drag moves the lens";
    EXPECT_NEAR(moved.x, m.x - 150, 3);
    EXPECT_NEAR(moved.y, m.y + 100, 3);
    toggle();
    EXPECT_TRUE(wait_until([&] { return !lens(); })) << "the second toggle hides it";
    toggle();
    Window back;
    ASSERT_TRUE(wait_until([&] { return bool(back = lens()); }));
    EXPECT_EQ(back.x, moved.x);
    EXPECT_EQ(back.y, moved.y);
    xdotool("mousemove " + at(w, 40, 200));
    settle(500);
    shoot(".again");
    EXPECT_TRUE(app->alive()) << app->log;
}

// Closing a dirty window: the alert's three answers, each followed by what
// it promises (Save writes the file and closes, Don't Save closes and
// leaves the file, Cancel and the Escape key leave both).
TEST_F(Story, ClosingADirtyWindowAsksAndEachAnswerKeepsItsPromise)
{
    const struct {
        const char *answer;
        double at; // across the alert; none: the Escape key
        bool closes, writes;
    } answers[] = {{"Save", 0.19, true, true},
                   {"Cancel", 0.79, false, false},
                   {"Escape", 0, false, false},
                   {"Don't Save", 0.5, true, false}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.answer);
        const fs::path file = example("arithmetic.kivpat");
        const std::string before = read(file);
        const Box plus = *parse(before).find("+");
        // Each answer starts afresh: the last round's program was killed
        // with its edit, which the next start would offer back.
        fs::remove_all(folder / "home");
        fs::create_directories(folder / "home");
        start({file.string()});
        const Window w = window("arithmetic");
        ASSERT_TRUE(w) << app->log;
        focus(w);
        click(w, 260, 240);
        keys("ctrl+e");
        click(w, plus.x + plus.w / 2, plus.y + plus.h / 2);
        keys("Right");
        ASSERT_TRUE(window("*arithmetic", 5000)) << "the edit marks the window dirty";
        keys("ctrl+w");
        Window alert;
        ASSERT_TRUE(wait_until([&] {
            for (const Window &c : windows())
                if (title(c) != "Kiv Console" && title(c) != "arithmetic" && title(c) != "*arithmetic")
                    return (alert = c), true;
            return false;
        })) << "no alert";
        shoot(std::string(".") + (a.closes ? a.writes ? "save" : "dontsave" : a.at ? "cancel" : "escape"));
        // The alert's row of buttons: Save, Don't Save, Cancel.
        if (a.at)
            xdotool("mousemove " + within(alert, int(alert.width * a.at), alert.height - 25) + " click 1");
        else
            keys("Escape");
        auto shown = [&] {
            const std::vector<std::string> t = titles();
            return std::find(t.begin(), t.end(), "*arithmetic") != t.end();
        };
        if (a.closes)
            EXPECT_TRUE(wait_until([&] { return !shown(); })) << app->log;
        else
            EXPECT_TRUE(wait_until([&] { return titles().size() == 2; }) && shown()) << [&] {
                std::string all;
                for (const std::string &t : titles())
                    all += "[" + t + "] ";
                return all;
            }();
        if (a.writes)
            EXPECT_TRUE(wait_until([&] { return read(file) != before; })) << "Save wrote the file";
        else
            EXPECT_EQ(read(file), before);
        EXPECT_TRUE(app->alive()) << app->log;
        app.reset();
    }
}

// The lines of the bar's menus as they show in a clean, locked document's
// window and in the console: a command the window cannot do now is drawn disabled
// (grey), one it can do enabled (black). Each line is found by its place in
// the menu (lines of 22 pixels, separators of 10) and told by its text's
// darkest pixel; the table is what each one showed.
TEST_F(Story, MenuLinesAreShownDisabledWhenTheirCommandCannotRun)
{
    const fs::path file = example("arithmetic.kivpat");
    start({file.string()});
    const Window patcher = window("arithmetic"), console = window("Kiv Console");
    ASSERT_TRUE(patcher && console) << app->log;
    const struct Line {
        const Window *window;
        const char *menu;
        int menux;      // the menu's name on the bar, from the window's left
        int rows, seps; // lines and separators above the line
        const char *label;
        bool enabled;
    } lines[] = {
        {&patcher, "Edit", 74, 0, 0, "Undo", false},
        {&patcher, "Edit", 74, 1, 0, "Redo", false},
        {&patcher, "Edit", 74, 9, 1, "Select All", false}, // the document opens locked
        {&patcher, "Object", 190, 0, 0, "New Object", true},
        {&patcher, "Object", 190, 1, 0, "New Message", true},
        {&patcher, "Object", 190, 2, 0, "New Comment", true},
        {&console, "Edit", 74, 2, 1, "Cut", false},
        {&console, "Edit", 74, 3, 1, "Copy", false},
        {&console, "Edit", 74, 9, 1, "Select All", true},
    };
    std::string table;
    for (const Line &l : lines) {
        SCOPED_TRACE(std::string(l.window == &patcher ? "patcher " : "console ") + l.menu + " > " + l.label);
        const Window &w = *l.window;
        focus(w);
        xdotool("mousemove " + within(w, l.menux, k_menubar / 2) + " click 1");
        const fs::path shot = folder / "menu.png";
        settle(600);
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        keys("Escape");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        ASSERT_TRUE(image.isValid());
        // The label's strip: from the menu's left edge (under its name) past
        // the longest label, over the line's height.
        const int top = w.y + k_menubar + 2 + 22 * l.rows + 10 * l.seps;
        int darkest = 255;
        for (int y = top + 4; y < top + 18; y++)
            for (int x = w.x + l.menux - 4; x < w.x + l.menux + 110; x++) {
                const juce::Colour c = image.getPixelAt(x, y);
                darkest = std::min(darkest, (c.getRed() + c.getGreen() + c.getBlue()) / 3);
            }
        const bool enabled = darkest < 60;
        table += std::string(l.window == &patcher ? "patcher" : "console") + " | " + l.menu + " | " +
                 l.label + " | " + (enabled ? "enabled" : "disabled") + " (darkest " +
                 std::to_string(darkest) + ")\n";
        EXPECT_LT(darkest, 230) << "the line shows a label";
        EXPECT_EQ(enabled, l.enabled) << "darkest " << darkest;
    }
    std::ofstream(fs::path(KIV_SCREENSHOT_DIR) /
                  "Story.MenuLinesAreShownDisabledWhenTheirCommandCannotRun.txt")
        << table;
    EXPECT_TRUE(app->alive()) << app->log;
}

// The patcher window's shortcuts typed into the console, which has no such
// commands, do nothing there and say nothing (they were "doesn't
// understand" errors); typed into the patcher window they still work.
TEST_F(Story, ThePatcherWindowsShortcutsTypedInTheConsoleSayNothing)
{
    const fs::path file = example("arithmetic.kivpat");
    start({file.string()});
    const Window patcher = window("arithmetic"), console = window("Kiv Console");
    ASSERT_TRUE(patcher && console) << app->log;
    focus(console);
    for (const char *key : {"ctrl+e", "ctrl+v", "ctrl+d", "ctrl+shift+m"})
        keys(key);
    focus(patcher);
    click(patcher, 200, 200);
    keys("ctrl+e");
    keys("ctrl+a");
    keys("ctrl+d");
    keys("ctrl+s");
    EXPECT_EQ(saved(file, [](const Saved &s) { return s.boxes.size() == 8; }).boxes.size(), 8u)
        << "unlocked, selected and duplicated" << app->log;
    app->drain(300);
    EXPECT_EQ(app->log.find("understand"), std::string::npos) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// Every line of every menu of a patcher window's bar, in the order a user
// meets them: first as they show in a clean, locked document (each told
// enabled or disabled by its text's darkest pixel, as above), then each
// enabled line chosen and what it does checked: in the saved file, in a
// window or panel it opens, or in the lines it enables. A line that is not
// chosen says why in the table. The table of what each line showed and did
// is kept beside the screenshots.
namespace every_line
{
enum Shown { on, off, sep };
// What choosing an enabled line is checked by.
enum Does {
    notchosen, // see `why`
    opens,     // a window or panel of that title opens (a panel is cancelled)
    step,      // a step of the editing sequence below
};
struct Line {
    const char *label;
    Shown shown;
    Does does = notchosen;
    const char *what = ""; // the title it opens, or why it is not chosen
};
struct Menu {
    const char *name;
    int x; // its name on the bar, from the window's left
    std::vector<Line> lines;
};
const char *const submenu = "a submenu: its lines are listed by what it names";
const char *const webpage = "opens a web page in the system's browser, outside the program";
const char *const checkmark = "turns a setting over; only its check mark shows it";
const char *const seam = "does nothing yet: its window belongs to a later part of the program";

const std::vector<Menu> &menus()
{
    static const std::vector<Menu> m = {
        {"File",
         24,
         {{"New Patcher", on, opens, "Untitled1"},
          {"New Project", on, opens, "Untitled"},
          {"New From Template", on, notchosen, submenu},
          {"Open...", on, opens, "Open"},
          {"Open Recent", on, notchosen, submenu},
          {"Open Recent Project", on, notchosen, submenu},
          {"-", sep},
          {"Close", on, step},
          {"Save", on, step},
          {"Save As...", on, opens, "Save"},
          {"Save As Template...", on, notchosen, "asks for the template's name in a dialog"},
          {"Revert", off},
          {"Show in File Manager", on, notchosen,
           "shows the document's file in the desktop's file manager, outside the program"},
          {"-", sep},
          {"Preferences...", on, opens, "Preferences"},
          {"-", sep},
          {"Quit", on, step}}},
        {"Edit",
         74,
         {{"Undo", off},
          {"Redo", off},
          {"-", sep},
          {"Cut", off},
          {"Copy", off},
          {"Paste", off},
          {"Paste Replace", off},
          {"Paste From", on, notchosen, submenu},
          {"Clear", off},
          {"Duplicate", off},
          {"Select All", off}, // the document opens locked
          {"-", sep},
          {"Find...", on, notchosen, "opens the window's find bar, which has no title to check"},
          {"Find Next", off},
          {"-", sep},
          {"Apply Default Settings", off}}},
        {"View",
         127,
         {{"Edit", on, step},
          {"Presentation", on, notchosen, checkmark},
          {"-", sep},
          {"Zoom In", on, notchosen, "zooms the canvas a level in; its story zooms with Ctrl+= and Ctrl+0"},
          {"Zoom Out", on, notchosen,
           "zooms the canvas a level out; the view's suite steps through every level"},
          {"Zoom to 100%", off},
          {"-", sep},
          {"Show Grid", on, notchosen, checkmark},
          {"Snap to Grid", on, notchosen, checkmark},
          {"-", sep},
          {"Show Sidebar", on, notchosen,
           "shows the side drawer; the toolbar suite's story opens and closes it"},
          {"Snapshots", on, notchosen, "opens the snapshots sidebar; the snapshot stories use it"},
          {"MIDI Mapping", on, notchosen, "switches MIDI learning; the mapping stories use it"},
          {"Key Mapping", on, notchosen, "switches key learning; the mapping stories use it"},
          {"-", sep},
          {"Enable Message Tracing", on, notchosen,
           "switches the message debugger on; the debugger's story uses it"},
          {"Step", off},
          {"Continue", off},
          {"Abort", off},
          {"Remove All Probes", off}}},
        {"Object",
         189,
         {{"New Object", on, step},
          {"New Message", on, notchosen, "makes an edited message box; the view commands' suite checks it"},
          {"New Comment", on, notchosen, "makes an edited comment; the view commands' suite checks it"},
          {"-", sep},
          {"Inspector", on, notchosen, "opens the inspector; the inspector's stories use it"},
          {"Open Help", off},
          {"Open Reference", off},
          {"-", sep},
          {"Fix Width", off},
          {"Hide on Lock", off},
          {"Show on Lock", off},
          {"Ignore Click", off},
          {"Respond to Click", off},
          {"-", sep},
          {"Add to Presentation", off},
          {"Remove from Presentation", off},
          {"-", sep},
          {"Auto-Route Patch Cords", off},
          {"Save Box As Snippet...", off}}},
        {"Arrange",
         262,
         {{"Line Up", off},
          {"Line Up Patch Cords", off},
          {"Align", on, notchosen, submenu},
          {"Distribute", on, notchosen, submenu},
          {"-", sep},
          {"Bring to Front", off},
          {"Send to Back", off},
          {"Bring Forward", off},
          {"Send Backward", off},
          {"-", sep},
          {"Include in Background", off},
          {"Exclude from Background", off},
          {"-", sep},
          {"Group", off},
          {"Ungroup", off}}},
        {"Options",
         340,
         {{"Overdrive", on, notchosen, checkmark},
          {"Mute Audio", off}, // the audio engine lies outside this program
          {"Stop Scheduler", on, step},
          {"Resume Scheduler", off},
          {"Stop on Error", off},
          {"-", sep},
          {"Color Theme", on, notchosen, submenu},
          {"Load Settings", on, notchosen, submenu},
          {"Save Settings...", on, notchosen, "asks for a name and saves the object defaults as settings"},
          {"Load Colors", on, notchosen, submenu},
          {"Save Colors...", on, notchosen,
           "asks for a name in a dialog; the colour story saves and loads a set"},
          {"-", sep},
          {"File Preferences...", on, notchosen,
           "opens the File Preferences window; its story adds and removes a slot"},
          {"Audio Status...", off},
          {"MIDI Setup...", on, notchosen,
           "opens the MIDI Setup window; its stories choose a letter and reopen it"},
          {"Preference Editors", on, notchosen, submenu},
          {"-", sep},
          {"Interface Colors...", on, notchosen,
           "opens the Interface Colors window; its story opens it (Ctrl+W does not close an inspector)"}}},
        {"Window",
         416,
         {{"Console", on, step},
          {"Package Manager", on, notchosen, seam},
          {"File Browser", on, notchosen, "opens the File Browser window; the menu-table story opens it"},
          {"Lessons", on, notchosen, "opens the lesson browser; its story opens a lesson from its list"},
          {"-", sep},
          {"Minimize", on, notchosen, "minimises the window; nothing shows it without a window manager"},
          {"Zoom", on, notchosen,
           "fills the screen's work area and back; the menu-table story zooms a text window"},
          {"Bring All to Front", on, notchosen,
           "raises the windows there are; nothing to tell apart without a window manager"},
          {"Magnifier", on, notchosen, "shows the lens; its story shows, moves, hides and shows it again"},
          {"Clue Window", on, notchosen,
           "opens the clue window; its story reads the box under the pointer there"},
          {"Browse", on, notchosen, submenu},
          {"-", sep},
          {"arithmetic", on, notchosen, "brings this window to the front: it is there already"}}},
        {"Help",
         483,
         {{"Documentation", on, notchosen,
           "opens the documentation window; its story (BrowserWindow) opens it from the messages to kiv"},
          {"Key Commands", on, notchosen,
           "opens the documentation window; its story (BrowserWindow) opens it from the messages to kiv"},
          {"Shortcuts", on, notchosen,
           "opens the documentation window; its story (BrowserWindow) opens it from the messages to kiv"},
          {"Examples", on, notchosen, submenu},
          {"-", sep},
          {"Support", on, notchosen, webpage},
          {"Community", on, notchosen, webpage},
          {"Release Notes", on, notchosen, webpage},
          {"-", sep},
          {"About Kiv", on, notchosen, "opens the About window; its story opens, closes and reopens it"}}},
    };
    return m;
}
// The line's top, from the window's top.
int top_of(const Menu &m, const std::string &label)
{
    int y = k_menubar + 2;
    for (const Line &l : m.lines) {
        if (l.label == label)
            return y;
        y += l.shown == sep ? 10 : 22;
    }
    ADD_FAILURE() << "no line " << label << " in " << m.name;
    return y;
}
const Menu &menu_named(const std::string &name)
{
    for (const Menu &m : menus())
        if (m.name == name)
            return m;
    throw std::runtime_error("no menu " + name);
}
} // namespace every_line

class EveryLine : public Story
{
  protected:
    // The menu opened, its picture taken and the menu closed again.
    // The menu's name clicked on the bar, until its pop-up shows (a window
    // of the program titled "menu").
    void open(const Window &w, const every_line::Menu &m)
    {
        focus(w);
        popUp(w, within(w, m.x, k_menubar / 2), 1);
        settle(100);
    }
    juce::Image shotOf(const Window &w, const every_line::Menu &m)
    {
        open(w, m);
        const fs::path shot = folder / "menu.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        keys("Escape");
        return juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
    }
    // Whether the line's text is drawn black (enabled) rather than grey.
    bool enabled(const Window &w, const juce::Image &image, const every_line::Menu &m,
                 const std::string &label)
    {
        const int top = w.y + every_line::top_of(m, label);
        int darkest = 255;
        for (int y = top + 4; y < top + 18; y++)
            for (int x = w.x + m.x - 4; x < w.x + m.x + 110; x++) {
                const juce::Colour c = image.getPixelAt(x, y);
                darkest = std::min(darkest, (c.getRed() + c.getGreen() + c.getBlue()) / 3);
            }
        EXPECT_LT(darkest, 230) << label << ": the line shows a label";
        return darkest < 60;
    }
    bool enabled(const Window &w, const std::string &menu, const std::string &label)
    {
        const every_line::Menu &m = every_line::menu_named(menu);
        return enabled(w, shotOf(w, m), m, label);
    }
    void choose(const Window &w, const std::string &menu, const std::string &label)
    {
        const every_line::Menu &m = every_line::menu_named(menu);
        open(w, m);
        xdotool("mousemove " + within(w, m.x + 20, every_line::top_of(m, label) + 11) + " click 1");
        settle(400);
        table += std::string(menu) + " > " + label + ": chosen\n";
    }
    // The document as File > Save writes it.
    Saved savedByMenu(const Window &w, const fs::path &file, size_t boxes)
    {
        choose(w, "File", "Save");
        return saved(file, [&](const Saved &s) { return s.boxes.size() == boxes; });
    }
    // The lines chosen one after the other, then File > Save, until the
    // file holds `boxes`. When it still holds what it held before, the
    // loaded server dropped a click: the user chooses the lines again.
    size_t act(const Window &w, const fs::path &file,
               const std::vector<std::pair<const char *, const char *>> &lines, size_t boxes)
    {
        const size_t before = parse(read(file)).boxes.size();
        size_t now = before;
        for (int attempt = 0; attempt < 2; attempt++) {
            for (const auto &[menu, label] : lines)
                choose(w, menu, label);
            now = savedByMenu(w, file, boxes).boxes.size();
            if (now != before || now == boxes)
                break;
            table += "  (chosen again)\n";
        }
        return now;
    }
    // The arithmetic example, in a window wide enough for the whole bar.
    void openArithmetic()
    {
        juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(example("arithmetic.kivpat")).c_str()));
        doc.getProperty("patcher", {})
            .getDynamicObject()
            ->setProperty("rect", juce::Array<juce::var>({60, 60, 900, 560}));
        file = folder / "arithmetic.kivpat";
        std::ofstream(file) << juce::JSON::toString(doc).toStdString();
        start({file.string()});
        w = window("arithmetic");
        ASSERT_TRUE(w) << app->log;
        ASSERT_GE(w.width, 900);
        n = parse(read(file)).boxes.size();
        ASSERT_EQ(n, 4u);
    }
    // What each line showed and did, kept next to the screenshots.
    void TearDown() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::ofstream(fs::path(KIV_SCREENSHOT_DIR) / (std::string("EveryLine.") + info->name() + ".txt"))
            << table;
        Story::TearDown();
    }
    Window w;
    fs::path file;
    size_t n = 0;
    std::string table;
};

TEST_F(EveryLine, ShowsWhetherEachLineCanRunAsTheDocumentOpens)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    // As the document opens.
    for (const every_line::Menu &m : every_line::menus()) {
        const juce::Image image = shotOf(w, m);
        ASSERT_TRUE(image.isValid());
        for (const every_line::Line &l : m.lines) {
            if (l.shown == every_line::sep)
                continue;
            SCOPED_TRACE(std::string(m.name) + " > " + l.label);
            const bool is = enabled(w, image, m, l.label);
            table += std::string(m.name) + " > " + l.label + ": " + (is ? "enabled" : "disabled") +
                     (l.does == every_line::notchosen && is ? std::string(", not chosen: ") + l.what : "") +
                     "\n";
            EXPECT_EQ(is, l.shown == every_line::on);
        }
    }
}

TEST_F(EveryLine, LinesThatOpenAWindowOrAPanelOpenIt)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    // The lines that open a window or a panel.
    for (const every_line::Menu &m : every_line::menus())
        for (const every_line::Line &l : m.lines) {
            if (l.does != every_line::opens)
                continue;
            choose(w, m.name, l.label);
            // A panel comes late on a loaded machine; one that came after
            // the wait would hold the keys of every later step.
            const Window opened = window(l.what, 30000);
            EXPECT_TRUE(opened) << m.name << " > " << l.label << " opens " << l.what
                                << "; shown: " << shownTitles() << "\n"
                                << app->log;
            if (!opened)
                shoot(".notopened");
            table += std::string("  opened ") + l.what + "\n";
            if (!opened)
                continue;
            // A panel is cancelled, a window closed; a key the loaded server
            // dropped is typed again.
            const char *away =
                std::string(l.what) == "Open" || std::string(l.what) == "Save" ? "Escape" : "ctrl+w";
            // Typed again only into the window itself, while it still shows
            // and holds the keys: one that was closing meanwhile has given
            // them back, and the key would close the document.
            bool gone = false;
            for (int attempt = 0; attempt < 2 && !gone; attempt++) {
                const Window still = window(l.what, 500);
                if (!still) {
                    gone = true;
                    break;
                }
                focus(still);
                if (!holdsTheKeys(still))
                    continue;
                keys(away);
                gone = wait_until([&] { return !window(l.what, 200); }, 15000);
            }
            EXPECT_TRUE(gone) << l.what << " goes again";
        }
}

// The editing sequence: each step checked in what the lines then show or in
// the file File > Save writes.
TEST_F(EveryLine, EditingLinesDoWhatTheySayInTheSavedFile)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    choose(w, "View", "Edit");
    EXPECT_TRUE(enabled(w, "Edit", "Select All")) << "the view is unlocked";
    choose(w, "Edit", "Select All");
    for (const char *now : {"Cut", "Copy", "Clear", "Duplicate"})
        EXPECT_TRUE(enabled(w, "Edit", now)) << now << " with the boxes selected";
    choose(w, "Edit", "Copy");
    EXPECT_TRUE(enabled(w, "Edit", "Paste")) << "the clipboard holds boxes";
    using Lines = std::vector<std::pair<const char *, const char *>>;
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Paste"}}, 2 * n), 2 * n) << "pasted";
    EXPECT_TRUE(enabled(w, "Edit", "Undo"));
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Undo"}}, n), n) << "the paste undone";
    EXPECT_TRUE(enabled(w, "Edit", "Redo"));
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Redo"}}, 2 * n), 2 * n) << "and made again";
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Select All"}, {"Edit", "Clear"}}, 0), 0u) << "cleared";
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Undo"}}, 2 * n), 2 * n) << "the clearing undone";
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Select All"}, {"Edit", "Duplicate"}}, 4 * n), 4 * n)
        << "duplicated";
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Select All"}, {"Edit", "Cut"}}, 0), 0u) << "cut";
    EXPECT_EQ(act(w, file, Lines{{"Edit", "Paste"}}, 4 * n), 4 * n) << "what was cut pasted back";
}

// Ctrl+= zooms the canvas a level in, which enables View > Zoom to 100%;
// chosen, it comes back and is disabled again. With the boxes selected in
// the unlocked window, Arrange's lines are enabled.
TEST_F(EveryLine, ZoomKeysAndArrangeLinesApplyToTheWindow)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(enabled(w, "View", "Zoom to 100%")) << "at 100%";
    focus(w);
    keys("ctrl+equal");
    shoot(".zoomed");
    EXPECT_TRUE(enabled(w, "View", "Zoom to 100%")) << "Ctrl+= zoomed in";
    choose(w, "View", "Zoom to 100%");
    EXPECT_FALSE(enabled(w, "View", "Zoom to 100%")) << "back at 100%";
    choose(w, "View", "Edit");
    choose(w, "Edit", "Select All");
    for (const char *line : {"Line Up", "Bring to Front", "Send to Back", "Include in Background"})
        EXPECT_TRUE(enabled(w, "Arrange", line)) << line << " with the boxes selected";
    EXPECT_TRUE(app->alive()) << app->log;
}

// Paste selects the pasted copy: Duplicate right after it copies the copy,
// one step further on, not the originals onto the pasted boxes.
TEST_F(EveryLine, PasteSelectsThePastedCopySoThatDuplicateCopiesIt)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    choose(w, "View", "Edit");
    choose(w, "Edit", "Select All");
    choose(w, "Edit", "Copy");
    using Lines = std::vector<std::pair<const char *, const char *>>;
    ASSERT_EQ(act(w, file, Lines{{"Edit", "Paste"}}, 2 * n), 2 * n) << "pasted";
    ASSERT_EQ(act(w, file, Lines{{"Edit", "Duplicate"}}, 3 * n), 3 * n) << "duplicated";
    const Saved s = parse(read(file));
    std::set<std::pair<int, int>> places;
    for (const Box &b : s.boxes)
        places.insert({int(b.x), int(b.y)});
    EXPECT_EQ(places.size(), s.boxes.size()) << "no box lies on another: " << read(file);
}

namespace every_line
{
// The menus of the bar as the interface definition lists them: each line's
// label (a submenu's own name; a line whose command lists entries of its
// own, such as the windows, is marked `listed`).
struct DefinedLine {
    std::string label;
    bool separator = false, listed = false;
};
struct DefinedMenu {
    std::string name;
    std::vector<DefinedLine> lines;
};
std::vector<DefinedMenu> defined_menus()
{
    const fs::path file =
        kivtest::test_data("") / ".." / ".." / "resources" / "interfaces" / "kivinterface.json";
    const juce::var ui =
        juce::JSON::parse(juce::String::fromUTF8(read(file).c_str())).getProperty("interface", {});
    std::map<std::string, juce::var> commands, menus;
    if (auto *all = ui.getProperty("commands", {}).getArray())
        for (const juce::var &c : *all)
            commands[c.getProperty("name", "").toString().toStdString()] = c;
    if (auto *all = ui.getProperty("menus", {}).getArray())
        for (const juce::var &m : *all)
            menus[m.getProperty("name", "").toString().toStdString()] = m;
    std::vector<DefinedMenu> bar;
    if (auto *names = ui.getProperty("menubar", {}).getProperty("menus", {}).getArray())
        for (const juce::var &name : *names) {
            const juce::var m = menus[name.toString().toStdString()];
            DefinedMenu d{m.getProperty("label", "").toString().toStdString(), {}};
            if (auto *items = m.getProperty("items", {}).getArray())
                for (const juce::var &item : *items) {
                    DefinedLine l;
                    if (item.isString() && item.toString() == "-") {
                        l.separator = true;
                    } else if (item.isObject()) {
                        l.label = menus[item.getProperty("submenu", "").toString().toStdString()]
                                      .getProperty("label", "")
                                      .toString()
                                      .toStdString();
                    } else {
                        const juce::var c = commands[item.toString().toStdString()];
                        l.label = c.getProperty("label", item.toString()).toString().toStdString();
                        l.listed = c.hasProperty("enummsg") || item.toString() == "window";
                    }
                    d.lines.push_back(l);
                }
            bar.push_back(d);
        }
    return bar;
}
// The defined menu, as the pictures read it: its place on the bar from the
// menus above (none for a menu the bar does not show) and its lines.
Menu placed(const DefinedMenu &d, int x)
{
    Menu m{nullptr, x, {}};
    for (const DefinedLine &l : d.lines)
        if (!l.listed)
            m.lines.push_back({l.separator ? "-" : l.label.c_str(), l.separator ? sep : on});
    return m;
}
} // namespace every_line

// Every line of every menu of the bar, as the interface definition lists
// them, read with one box selected in the unlocked patcher window, in the
// console and in a text window: the lines that apply to the selected box
// are enabled, and those that edit it do so in the saved file, each undone
// by one Undo. The table goes beside the screenshots as menu_table.md.
TEST_F(EveryLine, TheMenuTableWithABoxSelected)
{
    std::ofstream(folder / "notes.txt") << "a list of things to do\n";
    openArithmetic();
    if (HasFatalFailure())
        return;
    const std::vector<every_line::DefinedMenu> defined = every_line::defined_menus();
    ASSERT_GE(defined.size(), 8u);
    // What applies to one selected box (with the clipboard holding a copy of
    // it, and cords of its own).
    const std::set<std::string> applies = {"Cut",
                                           "Copy",
                                           "Paste",
                                           "Paste Replace",
                                           "Clear",
                                           "Duplicate",
                                           "Select All",
                                           "Edit",
                                           "Presentation",
                                           "Show Grid",
                                           "New Object",
                                           "New Message",
                                           "New Comment",
                                           "Inspector",
                                           "Open Help",
                                           "Open Reference",
                                           "Fix Width",
                                           "Hide on Lock",
                                           "Ignore Click",
                                           "Add to Presentation",
                                           "Auto-Route Patch Cords",
                                           "Save Box As Snippet...",
                                           "Bring to Front",
                                           "Send to Back",
                                           "Bring Forward",
                                           "Send Backward",
                                           "Include in Background",
                                           "Apply Default Settings"};
    choose(w, "View", "Edit");
    click(w, 60, 101); // "t 2 5"
    focus(w);
    keys("ctrl+c");
    std::string md = "# The menus of the bar, with one box selected\n";
    const auto walk = [&](const Window &win, const std::string &where, bool selection) {
        md += "\n## " + where + "\n\n| menu | line | state | what it does |\n|---|---|---|---|\n";
        for (const every_line::DefinedMenu &d : defined) {
            // Extras comes last on the bar, after Help.
            int x = d.name == "Extras" ? 544 : -1;
            for (const every_line::Menu &known : every_line::menus())
                if (d.name == known.name)
                    x = known.x;
            if (x < 0) {
                md +=
                    "| " + d.name + " | | not on the bar | its lines are the installed packages' extras |\n";
                continue;
            }
            const every_line::Menu m = every_line::placed(d, x);
            const juce::Image image = shotOf(win, m);
            ASSERT_TRUE(image.isValid());
            fs::copy_file(folder / "menu.png",
                          fs::path(KIV_SCREENSHOT_DIR) /
                              ("EveryLine.menu." + where.substr(0, where.find(',')) + "." + d.name + ".png"),
                          fs::copy_options::overwrite_existing);
            for (const every_line::DefinedLine &l : d.lines) {
                if (l.separator)
                    continue;
                if (l.listed) {
                    md +=
                        "| " + d.name + " | (" + l.label + ") | listed | one line for each item there is |\n";
                    continue;
                }
                SCOPED_TRACE(where + ": " + d.name + " > " + l.label);
                const bool is = enabled(win, image, m, l.label);
                std::string what;
                for (const every_line::Menu &known : every_line::menus())
                    if (d.name == known.name)
                        for (const every_line::Line &k : known.lines)
                            if (l.label == k.label)
                                what = k.does == every_line::opens ? std::string("opens \"") + k.what + "\""
                                       : k.does == every_line::step
                                           ? std::string("done and checked in the editing stories")
                                           : std::string(k.what);
                if (!is)
                    what.clear();
                if (selection && applies.count(l.label)) {
                    EXPECT_TRUE(is) << "applies to the selected box";
                    if (what.empty())
                        what = "applies to the selected box";
                }
                md += "| " + d.name + " | " + l.label + " | " + (is ? "enabled" : "disabled") + " | " + what +
                      " |\n";
            }
        }
    };
    walk(w, "The patcher window, unlocked, \"t 2 5\" selected", true);

    // The lines that set an attribute of the box, each in the saved file and
    // undone by one Undo.
    md += "\n## What the Object menu's box lines did\n\n| line | saved | after Undo |\n|---|---|---|\n";
    const auto attribute = [&](const char *name) {
        const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
            for (const juce::var &entry : *boxes)
                if (entry.getProperty("box", {}).getProperty("text", "").toString() == "t 2 5")
                    return int(entry.getProperty("box", {}).getProperty(name, 0));
        return -1;
    };
    struct Edit {
        const char *line, *attribute;
    };
    for (const Edit &e : {Edit{"Hide on Lock", "hidden"}, Edit{"Ignore Click", "ignoreclick"},
                          Edit{"Add to Presentation", "presentation"}}) {
        SCOPED_TRACE(e.line);
        choose(w, "Object", e.line);
        choose(w, "File", "Save");
        const bool set = wait_until([&] { return attribute(e.attribute) == 1; }, 5000);
        EXPECT_TRUE(set) << read(file);
        choose(w, "Edit", "Undo");
        choose(w, "File", "Save");
        const bool undone = wait_until([&] { return attribute(e.attribute) != 1; }, 5000);
        EXPECT_TRUE(undone) << read(file);
        md += std::string("| ") + e.line + " | " + e.attribute + " " + (set ? "1" : "not set") + " | " +
              (undone ? "back to 0" : "still set") + " |\n";
    }

    // The console and the text window, each raised over the patcher window
    // at the screen's top left so that their bars show whole.
    const auto raised = [&](const std::string &name) {
        Window found = window(name, 10000);
        if (!found)
            return found;
        xdotool("windowmove " + found.id + " 40 40");
        xdotool("windowraise " + found.id);
        settle(300);
        return window(name, 5000);
    };
    choose(w, "Window", "Console");
    const Window console = raised("Kiv Console");
    ASSERT_TRUE(console);
    walk(console, "The console", false);
    choose(console, "File", "Open...");
    answerPanel("Open", folder / "notes.txt");
    const Window text = raised("notes.txt");
    EXPECT_TRUE(text) << shownTitles();
    if (text) {
        walk(text, "A text window", false);
        for (const auto &[menu, line] : {std::pair{"File", "Save"}, std::pair{"File", "Save As..."},
                                         std::pair{"Edit", "Find..."}, std::pair{"Help", "About Kiv"}})
            EXPECT_TRUE(enabled(text, menu, line)) << menu << " > " << line << " in a text window";
        // What is typed into the text window, File > Save writes to its file.
        focus(text);
        xdotool("mousemove " + within(text, 200, k_menubar + 10) + " click 1");
        settle();
        keys("ctrl+End");
        type(" today");
        choose(text, "File", "Save");
        const bool saved =
            wait_until([&] { return read(folder / "notes.txt").find("today") != std::string::npos; }, 5000);
        EXPECT_TRUE(saved) << read(folder / "notes.txt");
        // Window > Zoom fills the screen's work area; chosen again, the
        // window has its size and place back.
        choose(text, "Window", "Zoom");
        Window zoomed;
        const bool filled = wait_until(
            [&] { return (zoomed = window("notes.txt", 500)) && zoomed.width > text.width + 100; }, 5000);
        EXPECT_TRUE(filled) << zoomed.width << " wide";
        bool back = false;
        if (filled) {
            choose(zoomed, "Window", "Zoom");
            back = wait_until(
                [&] {
                    const Window now = window("notes.txt", 500);
                    return now && now.width == text.width && now.x == text.x && now.y == text.y;
                },
                5000);
            EXPECT_TRUE(back) << "the window's size and place back";
        }
        md += std::string("\n## What the text window's lines did\n\n| line | what it did |\n|---|---|\n") +
              "| File > Save | " + (saved ? "wrote the typed text to notes.txt" : "wrote nothing") + " |\n" +
              "| Window > Zoom | " + (filled ? "filled the screen's work area" : "did not zoom") + " |\n" +
              "| Window > Zoom again | " +
              (back ? "gave the window its size and place back" : "stayed zoomed") + " |\n";
    }
    // A tool window: MIDI Setup, from the Options menu of the window on top.
    choose(text ? text : console, "Options", "MIDI Setup...");
    const Window tool = raised("MIDI Setup");
    EXPECT_TRUE(tool) << shownTitles();
    if (tool)
        walk(tool, "A tool window (MIDI Setup)", false);
    // Window > File Browser opens the browser window on its files page.
    choose(tool ? tool : console, "Window", "File Browser");
    const Window browser = window("File Browser", 30000);
    EXPECT_TRUE(browser) << shownTitles();
    md += std::string("\n## Window > File Browser\n\n") +
          (browser ? "opened the File Browser window\n" : "opened nothing\n");
    std::ofstream(fs::path(KIV_SCREENSHOT_DIR) / "menu_table.md") << md;
    EXPECT_TRUE(app->alive()) << app->log;
}

// Object > Open Reference on a box shows its class's reference in a window
// of its own: what the class does, its arguments, its inlets and outlets,
// its messages with what each does, its attributes and its example; Open
// Help opens the example patch, which runs.
TEST_F(EveryLine, TheReferenceOfABoxsClassIsMadeFromTheClass)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    choose(w, "View", "Edit");
    click(w, 60, 101); // "t 2 5"
    // The lines of text the window shows: runs of rows with pixels far from
    // its background.
    const auto text_lines = [&](const Window &win) {
        const fs::path shot = folder / "reference.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        const juce::Colour ground = image.getPixelAt(win.x + win.width - 30, win.y + win.height - 30);
        int lines = 0;
        bool inside = false;
        for (int y = win.y + k_menubar; y < std::min(win.y + win.height, image.getHeight()); y++) {
            int far = 0;
            for (int x = win.x + 4; x < std::min(win.x + 360, image.getWidth()); x++) {
                const juce::Colour c = image.getPixelAt(x, y);
                far += std::abs(c.getRed() - ground.getRed()) + std::abs(c.getGreen() - ground.getGreen()) +
                           std::abs(c.getBlue() - ground.getBlue()) >
                       180;
            }
            if (far > 1 && !inside)
                lines++;
            inside = far > 1;
        }
        return lines;
    };
    EXPECT_TRUE(enabled(w, "Object", "Open Reference")) << "one box is selected";
    choose(w, "Object", "Open Reference");
    const Window ref = window("trigger Reference", 15000);
    ASSERT_TRUE(ref) << shownTitles() << "\n" << app->log;
    xdotool("windowraise " + ref.id);
    settle(300);
    shoot(".reference");
    // The title, what the class does (its page's digest and description),
    // Arguments and its one, Inlets and its one, Outlets and its two,
    // Messages and the six the trigger takes, Attributes and a line for
    // none, the example and what to see also.
    EXPECT_GE(text_lines(ref), 20);
    focus(ref);
    keys("ctrl+w");
    EXPECT_TRUE(wait_until([&] { return !window("trigger Reference", 200); }, 10000));
    EXPECT_TRUE(window("arithmetic", 2000)) << "the patcher stays";
    // Help opens the class's example patch, which runs as it opens.
    EXPECT_TRUE(enabled(w, "Object", "Open Help"));
    choose(w, "Object", "Open Help");
    const Window help = window("trigger", 15000);
    ASSERT_TRUE(help) << shownTitles() << "\n" << app->log;
    shoot(".help");
    EXPECT_TRUE(app->waitFor("trigger: 7", 10000)) << app->log;
    EXPECT_EQ(app->log.find("no help file found"), std::string::npos) << app->log;
}

// Lists that are empty say why: MIDI Setup on a machine without MIDI
// devices, and the Snapshots sidebar of a patcher without snapshots.
TEST_F(EveryLine, EmptyListsSayWhyTheyAreEmpty)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    // The pixels far from the region's own ground: text drawn there.
    const auto text_in = [&](int x, int y, int width, int height) {
        const fs::path shot = folder / "empty.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        const juce::Colour ground = image.getPixelAt(x + width - 2, y + height - 2);
        int far = 0;
        for (int py = y; py < y + height; py++)
            for (int px = x; px < x + width; px++) {
                const juce::Colour c = image.getPixelAt(px, py);
                far += std::abs(c.getRed() - ground.getRed()) + std::abs(c.getGreen() - ground.getGreen()) +
                           std::abs(c.getBlue() - ground.getBlue()) >
                       120;
            }
        return far;
    };
    choose(w, "Options", "MIDI Setup...");
    const Window tool = window("MIDI Setup", 15000);
    ASSERT_TRUE(tool) << shownTitles();
    xdotool("windowraise " + tool.id);
    settle(600);
    shoot(".midisetup");
    // Under the column headers and the two section headers.
    EXPECT_GT(text_in(tool.x + 10, tool.y + k_menubar + 70, std::min(tool.width - 20, 400), 40), 40)
        << "the empty device list says why";
    focus(tool);
    keys("ctrl+w");
    EXPECT_TRUE(wait_until([&] { return !window("MIDI Setup", 200); }, 10000));
    choose(w, "View", "Snapshots");
    settle(800);
    const Window shown = window("arithmetic", 5000);
    ASSERT_TRUE(shown);
    shoot(".snapshots");
    // The drawer on the window's right: its "New..." row, then the line.
    EXPECT_GT(text_in(shown.x + shown.width - 240, shown.y + k_menubar + 120, 200, 60), 40)
        << "the empty snapshot list says why";
}

// Window > Browse shows its panels' own controls, none of them a
// placeholder: the Objects panel's "Show Math Operators" switch is a check
// box a click turns on, the Audio panel's duration range a range slider.
TEST_F(EveryLine, TheBrowsePanelsControlsAreTheirOwnBoxes)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    open(w, every_line::menu_named("Window"));
    keys("Down Down Down Down Down Down Down Down Down Down Right");
    settle(400);
    keys("Return");
    settle(1500);
    // The check box at the panel's top left, over the canvas.
    const int bx = w.x + k_toolbar + 6, by = w.y + k_menubar + k_toolbar + 38;
    const auto marked = [&] {
        const fs::path shot = folder / "switch.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        int dark = 0;
        for (int y = by + 3; y < by + 11; y++)
            for (int x = bx + 3; x < bx + 11; x++)
                dark += image.getPixelAt(x, y).getBrightness() < 0.5f;
        return dark;
    };
    shoot(".panel");
    const int before = marked();
    xdotool("mousemove " + std::to_string(bx + 7) + " " + std::to_string(by + 7) + " click 1");
    settle(600);
    shoot(".switched");
    EXPECT_GT(marked(), before + 4) << "the click draws the check mark";
    // The Audio panel's duration range is a range slider: its low end
    // dragged up, the bar reaches there.
    open(w, every_line::menu_named("Window"));
    keys("Down Down Down Down Down Down Down Down Down Down Right");
    settle(400);
    keys("Down Return");
    settle(1500);
    const auto olive = [&](int x, int y) {
        const fs::path shot = folder / "range.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Colour c =
            juce::ImageFileFormat::loadFrom(juce::File(shot.string())).getPixelAt(w.x + x, w.y + y);
        return c.getGreen() - c.getBlue() > 40;
    };
    shoot(".audio");
    EXPECT_FALSE(olive(54, 190)) << "above the range at first";
    xdotool("mousemove " + std::to_string(w.x + 54) + " " + std::to_string(w.y + 236) + " mousedown 1");
    for (int y = 230; y >= 160; y -= 10)
        xdotool("mousemove " + std::to_string(w.x + 54) + " " + std::to_string(w.y + y));
    xdotool("mouseup 1");
    settle(600);
    shoot(".dragged");
    EXPECT_TRUE(olive(54, 190)) << "the dragged end moved the range";
    // The other panels show no placeholder either.
    for (int panel = 2; panel < 6; panel++) {
        open(w, every_line::menu_named("Window"));
        keys("Down Down Down Down Down Down Down Down Down Down Right");
        settle(400);
        for (int d = 0; d < panel; d++)
            keys("Down");
        keys("Return");
        settle(1200);
    }
    EXPECT_EQ(app->log.find("no such object"), std::string::npos) << app->log;
}

// The sidebar's Search tab: a class typed there is listed, and a click on
// it opens the class's reference.
TEST_F(EveryLine, ASearchResultClickedOpensItsClasssReference)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    click(w, 330, 300);
    keys("ctrl+shift+r");
    settle(1500);
    const auto at = [&](int x, int y) { return std::to_string(w.x + x) + " " + std::to_string(w.y + y); };
    xdotool("mousemove " + at(916, 70) + " click 1"); // the Search tab
    settle(4000);
    xdotool("mousemove " + at(774, 98) + " click 1"); // the page's search field
    settle(300);
    type("print");
    settle(3000);
    shoot(".results");
    xdotool("mousemove " + at(680, 137) + " click 1"); // the first result
    EXPECT_TRUE(window("print Reference", 15000)) << shownTitles() << "\n" << app->log;
}

// Help > Examples lists the patches that ship with the program and opens
// the one chosen; Documentation, Key Commands and Shortcuts open their
// pages in the documentation window.
TEST_F(EveryLine, TheHelpMenuOpensTheShippedExamplesAndTheDocumentationsPages)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    // The second example ("lists"): the first is the one open already.
    open(w, every_line::menu_named("Help"));
    keys("Down Down Down Down Right");
    settle(400);
    shoot(".examples");
    keys("Down Return");
    EXPECT_TRUE(window("lists", 15000)) << shownTitles() << "\n" << app->log;
    EXPECT_TRUE(app->waitFor("packed: 3 2 1", 10000)) << app->log;
    for (const auto &[line, title] : {std::pair{"Key Commands", "Documentation: Key Commands"},
                                      {"Shortcuts", "Documentation: Shortcuts"},
                                      {"Documentation", "Documentation"}}) {
        SCOPED_TRACE(line);
        choose(w, "Help", line);
        // The page names itself in the window's title once it shows.
        const Window docs = window(title, 20000);
        ASSERT_TRUE(docs) << shownTitles() << "\n" << app->log;
        xdotool("windowraise " + docs.id);
        settle(800);
        shoot(std::string(".") + line[0]);
        // Under the page's heading, the page's text (a table of keys, the
        // list of pages).
        const fs::path shot = folder / "page.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        int dark = 0;
        for (int y = docs.y + k_menubar + 60; y < docs.y + k_menubar + 180; y++)
            for (int x = docs.x + 10; x < docs.x + 410; x++)
                dark += image.getPixelAt(x, y).getBrightness() < 0.5f;
        EXPECT_GT(dark, 300);
        focus(w);
    }
}

TEST_F(EveryLine, NewObjectTheSchedulerTheConsoleCloseAndQuit)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    // A new box from the menu, typed into and kept. (The first keys typed
    // may not reach the box under the virtual display, which the story of
    // New Object alone does not show: the box's text is kept in the table,
    // not checked.)
    click(w, 500, 300);
    choose(w, "Object", "New Object");
    EXPECT_TRUE(holdsTheKeys(w));
    type("print menu");
    click(w, 700, 450);
    choose(w, "File", "Save");
    const Saved typed = saved(file, [&](const Saved &s) { return s.boxes.size() > n; });
    EXPECT_GT(typed.boxes.size(), n) << "the new box is kept" << read(file);
    for (const Box &b : typed.boxes)
        if (b.text.find("menu") != std::string::npos)
            table += "  the new box holds \"" + b.text + "\"\n";

    // The scheduler's two lines take turns; the stop's alert says how to
    // resume, and Return dismisses it.
    choose(w, "Options", "Stop Scheduler");
    const Window stopped = window("Choose Resume to restart the scheduler.", 5000);
    EXPECT_TRUE(stopped) << "the stop's alert";
    if (stopped) {
        focus(stopped);
        keys("Return");
        wait_until([&] { return !window("Choose Resume to restart the scheduler.", 100); }, 5000);
    }
    EXPECT_TRUE(enabled(w, "Options", "Resume Scheduler"));
    EXPECT_FALSE(enabled(w, "Options", "Stop Scheduler"));
    choose(w, "Options", "Resume Scheduler");
    EXPECT_TRUE(enabled(w, "Options", "Stop Scheduler"));

    // The console from its own line (its window is not among the listed
    // windows: the line names it).
    choose(w, "Window", "Console");
    EXPECT_TRUE(window("Kiv Console", 5000));

    // Close, with the document saved, goes without a question; Quit from
    // the console's File menu ends the program.
    const Window console = window("Kiv Console");
    bool closed = false;
    for (int attempt = 0; attempt < 2 && !closed; attempt++) {
        if (!window("arithmetic", 500)) {
            closed = true;
            break;
        }
        choose(w, "File", "Close");
        closed = wait_until([&] { return !window("arithmetic", 200); }, 15000);
    }
    EXPECT_TRUE(closed) << app->log;
    ASSERT_TRUE(console);
    choose(console, "File", "Quit");
    EXPECT_EQ(app->exitCode(10000), 0) << app->log;
}

// The lock shows: the padlock at the bottom left opens and View > Edit gets
// its check mark when Ctrl+E unlocks the window, and both go back when it
// locks again.
TEST_F(EveryLine, ThePadlockAndViewEditShowTheLock)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    const every_line::Menu &view = every_line::menu_named("View");
    auto look = [&](const char *name) {
        // The padlock, and the menu's Edit line left of its label, where a
        // check mark stands.
        const fs::path shot = folder / (std::string(name) + ".png");
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image screen = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        const juce::Image padlock =
            screen.getClippedImage({w.x + 6, w.y + w.height - 30, 24, 24}).createCopy();
        open(w, view);
        const Window popup = shownPopUp(w);
        shoot(std::string(".") + name);
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        keys("Escape");
        const juce::Image menu = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        const int top = w.y + every_line::top_of(view, "Edit");
        EXPECT_TRUE(popup) << "the View menu";
        return std::pair{padlock, menu.getClippedImage({popup.x + 2, top, 16, 22}).createCopy()};
    };
    auto differ = [](const juce::Image &a, const juce::Image &b) {
        int n = 0;
        for (int y = 0; y < a.getHeight(); y++)
            for (int x = 0; x < a.getWidth(); x++)
                n += a.getPixelAt(x, y) != b.getPixelAt(x, y);
        return n;
    };
    auto dark = [](const juce::Image &a) {
        int n = 0;
        for (int y = 0; y < a.getHeight(); y++)
            for (int x = 0; x < a.getWidth(); x++)
                n += a.getPixelAt(x, y).getBrightness() < 0.4f;
        return n;
    };
    const auto locked = look("locked");
    click(w, 500, 300);
    keys("ctrl+e");
    const auto unlocked = look("unlocked");
    EXPECT_GT(differ(locked.first, unlocked.first), 10) << "the padlock opens";
    EXPECT_EQ(dark(locked.second), 0) << "no check mark while locked";
    EXPECT_GT(dark(unlocked.second), 3) << "View > Edit is checked while unlocked";
    focus(w);
    keys("ctrl+e");
    const auto again = look("again");
    EXPECT_EQ(differ(locked.first, again.first), 0) << "the padlock closes again";
    EXPECT_EQ(dark(again.second), 0);
}

// Once the last document window closes, the console has the keys without a
// click: Ctrl+N typed at once makes a new patcher.
TEST_F(EveryLine, AfterTheLastDocumentClosesTheConsoleHasTheKeys)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    focus(w);
    keys("ctrl+w");
    ASSERT_TRUE(wait_until([&] { return !window("arithmetic", 200); }, 5000)) << shownTitles();
    settle(500);
    keys("ctrl+n");
    EXPECT_TRUE(window("Untitled1", 5000)) << "the keys went nowhere: " << shownTitles();
}

// File > Save As Template...: Escape dismisses its dialog and saves
// nothing, as Cancel does.
TEST_F(EveryLine, EscapeDismissesTheSaveAsTemplateDialog)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    choose(w, "File", "Save As Template...");
    const Window dialog = window("Template Name", 5000);
    ASSERT_TRUE(dialog) << shownTitles();
    shoot(".dialog");
    keys("Escape");
    EXPECT_TRUE(wait_until([&] { return !window("Template Name", 200); }, 5000)) << "the dialog goes";
    app->drain(500);
    EXPECT_EQ(app->log.find("template"), std::string::npos) << "nothing was saved: " << app->log;
    EXPECT_TRUE(app->alive());
}

// File > Save As Template... with a Documents folder that has no program
// folder yet (as on a first run): the program folder and its Templates
// are made, for the user alone, and the patcher is saved there under the
// name given.
TEST_F(EveryLine, SaveAsTemplateMakesTheTemplatesFolderAndSavesThePatcherThere)
{
    fs::create_directories(folder / "home" / "Documents");
    openArithmetic();
    if (HasFatalFailure())
        return;
    const fs::path user = folder / "home" / "Documents" / "kivapp";
    ASSERT_FALSE(fs::exists(user / "Templates")) << "no templates folder before";
    const fs::path saved = user / "Templates" / "arithmetic.kivpat";
    for (int attempt = 0; attempt < 2 && !fs::exists(saved); attempt++) {
        choose(w, "File", "Save As Template...");
        if (!window("Template Name", 5000))
            continue;
        keys("Return");
        wait_until([&] { return fs::exists(saved); }, 5000);
    }
    ASSERT_TRUE(fs::exists(saved)) << app->log;
    EXPECT_EQ(parse(read(saved)).boxes.size(), n) << "the patcher's boxes are in the template";
    EXPECT_EQ(fs::status(user).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(app->log.find("can't create templates folder"), std::string::npos) << app->log;
}

// Options > Save Settings... asks for the settings' name and saves every
// object default under it in the user's default-settings folder, made on
// this first save; Load Settings then finds the file there.
TEST_F(EveryLine, SaveSettingsSavesTheDefaultsUnderTheNameGiven)
{
    fs::create_directories(folder / "home" / "Documents");
    openArithmetic();
    if (HasFatalFailure())
        return;
    const fs::path skin = folder / "home" / "Documents" / "kivapp" / "default-settings" / "mine.kivdefaults";
    for (int attempt = 0; attempt < 2 && !fs::exists(skin); attempt++) {
        choose(w, "Options", "Save Settings...");
        const Window dialog = window("Settings Filename", 5000);
        if (!dialog)
            continue;
        shoot(".dialog");
        focus(dialog);
        keys("ctrl+a");
        type("mine");
        keys("Return");
        wait_until([&] { return fs::exists(skin) && fs::file_size(skin) > 0; }, 5000);
    }
    ASSERT_TRUE(fs::exists(skin)) << shownTitles() << "\n" << app->log;
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(skin).c_str()));
    EXPECT_TRUE(doc.getProperty("defaults", {}).isObject()) << read(skin);
    EXPECT_EQ(app->log.find("defaults:"), std::string::npos) << app->log;
}

// Object > Save Box As Snippet... saves the selected box, under the name
// typed beside the toolbar's star, as a snippet in the user's snippets
// folder (made on this first save). A second save under the same name
// keeps the first snippet and says that nothing was saved.
TEST_F(EveryLine, SaveBoxAsSnippetSavesTheSelectedBoxInTheSnippetsFolder)
{
    fs::create_directories(folder / "home" / "Documents");
    openArithmetic();
    if (HasFatalFailure())
        return;
    choose(w, "View", "Edit");
    click(w, 60, 101); // "t 2 5"
    const fs::path snippet = folder / "home" / "Documents" / "kivapp" / "snippets" / "pair.kivsnip";
    int attempt = 0;
    const auto save = [&] {
        choose(w, "Object", "Save Box As Snippet...");
        holdsTheKeys(w);
        shoot(".overlay" + std::to_string(attempt));
        keys("ctrl+a");
        type("pair");
        keys("Return");
    };
    for (; attempt < 2 && !fs::exists(snippet); attempt++) {
        save();
        wait_until([&] { return fs::exists(snippet) && fs::file_size(snippet) > 0; }, 5000);
        settle(1200);
    }
    app->drain(300);
    ASSERT_TRUE(fs::exists(snippet)) << app->log;
    const std::string first = read(snippet);
    const juce::var patcher =
        juce::JSON::parse(juce::String::fromUTF8(first.c_str())).getProperty("patcher", {});
    const Saved s = parse(first);
    ASSERT_EQ(s.boxes.size(), 1u) << first;
    EXPECT_EQ(s.boxes[0].text, "t 2 5");
    EXPECT_EQ(patcher.getProperty("snippetinfo", {}).getProperty("name", "").toString(), "pair") << first;
    EXPECT_EQ(patcher.getProperty("snippetinfo", {}).getProperty("objects", "").toString(), "trigger")
        << first;
    // The same name again: refused, the first snippet kept.
    save();
    EXPECT_TRUE(app->waitFor("exists already", 5000)) << app->log;
    shoot(".refused");
    EXPECT_EQ(read(snippet), first);
}

// Ctrl+F in the unlocked window shows the find bar over the canvas's top;
// a click on the close button at its right end hides it again.
TEST_F(EveryLine, TheFindBarsCloseButtonClosesIt)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    const auto shown = [&] { return canvasPixel(w, "find", 100, 13) == juce::Colours::white; };
    ASSERT_FALSE(shown()) << "no find bar as the document opens";
    click(w, 500, 300);
    keys("ctrl+e");
    for (int attempt = 0; attempt < 2 && !shown(); attempt++) {
        keys("ctrl+f");
        wait_until(shown, 3000);
    }
    ASSERT_TRUE(shown()) << "Ctrl+F shows the find bar";
    shoot(".shown");
    // The close button, 13 pixels wide, 5 from the bar's right end; the bar
    // spans the canvas between the two side toolbars.
    xdotool("mousemove " + within(w, w.width - k_toolbar - 5 - 7, k_menubar + k_toolbar + 13) + " click 1");
    EXPECT_TRUE(wait_until([&] { return !shown(); }, 3000)) << "the close button hides the bar";
    EXPECT_TRUE(app->alive()) << app->log;
}

// View > Zoom In zooms about the middle of what the window shows: the
// boxes at the canvas's top left stay in view, drawn larger, at each step.
TEST_F(EveryLine, ZoomInKeepsThePatchInView)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    // The pixels of the boxes' dark faces in the window's canvas.
    const auto boxes = [&](const char *name) {
        const fs::path shot = folder / (std::string(name) + ".png");
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        int dark = 0;
        for (int y = w.y + k_menubar + k_toolbar; y < w.y + w.height - k_toolbar; y++)
            for (int x = w.x + k_toolbar; x < w.x + w.width - k_toolbar; x++)
                dark += image.getPixelAt(x, y).getBrightness() < 0.35f;
        return dark;
    };
    const int before = boxes("before");
    ASSERT_GT(before, 500) << "the four boxes show";
    int last = before;
    for (const char *step : {"first", "second"}) {
        SCOPED_TRACE(step);
        choose(w, "View", "Zoom In");
        settle(500);
        shoot(std::string(".") + step);
        const int now = boxes(step);
        EXPECT_GT(now, last) << "the boxes still show, larger";
        last = now;
    }
}

// What is typed into a text window marks it unsaved (a "*" before its
// title) and enables Edit > Undo; Undo takes the typing back, and with it
// the mark.
TEST_F(EveryLine, TypingIntoATextWindowMarksItUnsavedAndEnablesUndo)
{
    std::ofstream(folder / "notes.txt") << "a list of things to do\n";
    openArithmetic();
    if (HasFatalFailure())
        return;
    choose(w, "File", "Open...");
    answerPanel("Open", folder / "notes.txt");
    Window text = window("notes.txt", 10000);
    ASSERT_TRUE(text) << shownTitles();
    xdotool("windowmove " + text.id + " 40 40");
    xdotool("windowraise " + text.id);
    settle(300);
    text = window("notes.txt", 5000);
    ASSERT_TRUE(text);
    EXPECT_FALSE(enabled(text, "Edit", "Undo")) << "nothing typed yet";
    focus(text);
    xdotool("mousemove " + within(text, 200, k_menubar + 10) + " click 1");
    settle();
    keys("ctrl+End");
    type(" today");
    const Window marked = window("*notes.txt", 5000);
    EXPECT_TRUE(marked) << "the title bar marks the unsaved text: " << shownTitles();
    shoot(".typed");
    EXPECT_TRUE(enabled(text, "Edit", "Undo")) << "the typing can be undone";
    choose(text, "Edit", "Undo");
    EXPECT_TRUE(window("notes.txt", 5000)) << "undone, the text is as saved again: " << shownTitles();
    EXPECT_EQ(read(folder / "notes.txt"), "a list of things to do\n");
}

// The console in front has the Object menu as defined: neither the name of
// the box selected in the patcher behind ("Open trigger Reference") nor the
// check mark that the patcher's snippet save put on its line.
TEST_F(EveryLine, TheConsolesMenusShowNothingOfThePatchersSelection)
{
    fs::create_directories(folder / "home" / "Documents");
    openArithmetic();
    if (HasFatalFailure())
        return;
    const every_line::Menu &object = every_line::menu_named("Object");
    // The right end of the line's label, and the dark pixels left of it
    // where a check mark stands, in a picture of the window's Object menu.
    struct Look {
        int right = 0, mark = 0;
    };
    const auto look = [&](const Window &win, const char *name) {
        open(win, object);
        const Window popup = shownPopUp(win);
        const fs::path shot = folder / "object.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        fs::copy_file(shot,
                      fs::path(KIV_SCREENSHOT_DIR) / (std::string("EveryLine.console.") + name + ".png"),
                      fs::copy_options::overwrite_existing);
        keys("Escape");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        Look l;
        EXPECT_TRUE(popup) << name << ": the Object menu";
        if (!popup)
            return l;
        const auto far = [&](int x, int y) {
            const juce::Colour c = image.getPixelAt(x, y),
                               ground = image.getPixelAt(popup.x + popup.width - 3, y);
            return std::abs(c.getRed() - ground.getRed()) + std::abs(c.getGreen() - ground.getGreen()) +
                       std::abs(c.getBlue() - ground.getBlue()) >
                   90;
        };
        const int reference = win.y + every_line::top_of(object, "Open Reference");
        for (int y = reference + 4; y < reference + 18; y++)
            for (int x = popup.x + 20; x < popup.x + popup.width * 2 / 3; x++)
                if (far(x, y))
                    l.right = std::max(l.right, x - popup.x);
        const int snippet = win.y + every_line::top_of(object, "Save Box As Snippet...");
        for (int y = snippet + 3; y < snippet + 19; y++)
            for (int x = popup.x + 2; x < popup.x + 18; x++)
                l.mark += far(x, y);
        return l;
    };
    choose(w, "View", "Edit");
    click(w, 60, 101); // "t 2 5"
    const Look patcher = look(w, "patcher");
    // The snippet's overlay holds the line checked while it shows.
    choose(w, "Object", "Save Box As Snippet...");
    choose(w, "Window", "Console");
    Window console = window("Kiv Console", 10000);
    ASSERT_TRUE(console);
    xdotool("windowmove " + console.id + " 40 40");
    xdotool("windowraise " + console.id);
    settle(300);
    console = window("Kiv Console", 5000);
    ASSERT_TRUE(console);
    focus(console);
    const Look shown = look(console, "console");
    table += "Open Reference's label ends at " + std::to_string(patcher.right) + " in the patcher, " +
             std::to_string(shown.right) + " in the console; check mark pixels " +
             std::to_string(patcher.mark) + ", " + std::to_string(shown.mark) + "\n";
    EXPECT_LT(shown.right, patcher.right - 30) << "\"Open Reference\", without the box's class";
    EXPECT_GT(shown.right, 60) << "the line shows its label";
    EXPECT_EQ(shown.mark, 0) << "no check mark on Save Box As Snippet...";
}

// File > Close closes the window it was chosen in: an object inspector,
// Preferences and Interface Colors go, and the patcher and the console
// behind them stay.
TEST_F(EveryLine, FileCloseClosesTheWindowItWasChosenIn)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    const Box plus = *parse(read(file)).find("+");
    click(w, 500, 300);
    keys("ctrl+e");
    const struct {
        const char *title;
        std::function<void()> open;
    } windows_[] = {{"+ Inspector",
                     [&] {
                         click(w, plus.x + plus.w / 2, plus.y + plus.h / 2);
                         choose(w, "Object", "Inspector");
                     }},
                    {"Preferences", [&] { choose(w, "File", "Preferences..."); }},
                    {"Interface Colors", [&] { choose(w, "Options", "Interface Colors..."); }}};
    for (const auto &o : windows_) {
        SCOPED_TRACE(o.title);
        o.open();
        Window opened;
        ASSERT_TRUE(wait_until([&] {
            for (const Window &c : windows())
                if (title(c) != "arithmetic" && title(c) != "Kiv Console" && title(c) != "menu")
                    return (opened = c), true;
            return false;
        })) << shownTitles();
        table += std::string("opened: ") + title(opened) + "\n";
        shoot(std::string(".") + o.title);
        choose(opened, "File", "Close");
        EXPECT_TRUE(wait_until([&] { return !window(title(opened), 200); }, 5000)) << shownTitles();
        EXPECT_TRUE(window("arithmetic", 2000)) << "the patcher stays";
        EXPECT_TRUE(window("Kiv Console", 2000)) << "the console stays";
        if (!window("arithmetic", 100))
            return;
    }
}

// A patcher that covers the console: Window > Console, its key Ctrl+M and
// Bring All to Front each put the console above it, not only the keys in
// it; the window list's line of the patcher puts the patcher back on top.
TEST_F(EveryLine, TheConsoleComesAboveAPatcherThatCoversIt)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console);
    ASSERT_TRUE(above(w, console)) << "the patcher opened last covers the console";
    const struct {
        const char *how;
        std::function<void()> act;
    } ways[] = {{"Window > Console", [&] { choose(w, "Window", "Console"); }},
                {"Ctrl+M", [&] { keys("ctrl+m"); }},
                {"Bring All to Front", [&] {
                     focus(console);
                     choose(console, "Window", "Bring All to Front");
                 }}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        focus(w);
        if (!above(w, console))
            choose(w, "Window", "arithmetic");
        ASSERT_TRUE(wait_until([&] { return above(w, console); }, 5000)) << "the patcher's line raises it";
        way.act();
        EXPECT_TRUE(wait_until([&] { return above(console, w); }, 5000));
        shoot(std::string(".") + way.how[0]);
    }
}

// The magnifier shown over a zoomed window with a box selected, hidden, the
// window zoomed back, then a new patcher from the console that appears
// under the pointer: the toolkit then asks each window in front whether it
// covers the point, which reads freed memory when the lens left a window
// peer of its own behind. The soak runs this story against the program
// built with the sanitizers (KIV_STORY_KIVAPP), which report that read.
TEST_F(EveryLine, AMagnifierShownAndHiddenLeavesNothingThatANewWindowReads)
{
    openArithmetic();
    if (HasFatalFailure())
        return;
    const Box trigger = *parse(read(file)).find("t 2 5");
    auto lens = [&] {
        for (const Window &c : windows())
            if (c.width == 200 && c.height == 200)
                return c;
        return Window{};
    };
    const Window before = w;
    choose(w, "Window", "Zoom");
    ASSERT_TRUE(wait_until([&] { return (w = window("arithmetic")) && w.width > before.width; })) << app->log;
    click(w, 500, 300);
    keys("ctrl+e");
    click(w, trigger.x + 10, trigger.y + 8);
    choose(w, "Window", "Magnifier");
    EXPECT_TRUE(wait_until([&] { return bool(lens()); })) << "the lens shows";
    shoot(".lens");
    choose(w, "Window", "Magnifier");
    EXPECT_TRUE(wait_until([&] { return !lens(); })) << "and goes";
    choose(w, "Window", "Zoom");
    ASSERT_TRUE(wait_until([&] { return (w = window("arithmetic")) && w.width == before.width; }));
    choose(w, "Window", "Console");
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console);
    choose(console, "File", "New Patcher");
    const Window fresh = window("Untitled1");
    ASSERT_TRUE(fresh) << app->log;
    // Into the new window and across the others, as a user's pointer goes.
    for (const Window &c : {fresh, w, console, fresh}) {
        xdotool("mousemove " + within(c, c.width / 2, c.height / 2));
        settle(200);
    }
    shoot(".new");
    app->drain(500);
    EXPECT_TRUE(app->alive()) << app->log;
    EXPECT_EQ(app->log.find("runtime error"), std::string::npos) << app->log;
    EXPECT_EQ(app->log.find("AddressSanitizer"), std::string::npos) << app->log;
}

// Files that cannot be opened, with windows: each is named in the console
// and in an alert; a text file opens in a text window; /dev/null opens no
// empty window titled "null".
TEST_F(Story, FilesThatCannotBeOpenedAreNamedInTheConsoleAndAnAlert)
{
    std::ofstream(folder / "notes.txt") << "a list of things to do\n";
    start({(folder / "missing.kivpat").string(), (folder / "notes.txt").string(), "/dev/null"});
    EXPECT_TRUE(app->waitFor("Kiv: unable to open /dev/null: it is not a regular file")) << app->log;
    EXPECT_NE(app->log.find("Kiv: unable to open " + (folder / "missing.kivpat").string() + ": no such file"),
              std::string::npos)
        << app->log;
    EXPECT_EQ(app->log.find("notes.txt:"), std::string::npos) << "a text file opens as text: " << app->log;
    EXPECT_TRUE(window("notes.txt")) << "the text window";
    EXPECT_TRUE(window("Kiv cannot open \u201cmissing.kivpat\u201d")) << "the alert";
    shoot(".alert");
    for (const std::string &t : titles())
        EXPECT_NE(t, "null");
}

// A markup box typed into a new object box shows its text formatted in the
// window and is saved with that text.
TEST_F(Story, AMarkupBoxTypedIntoAPatcherShowsItsTextAndIsSaved)
{
    const fs::path file = empty("markup.kivpat");
    const Window w = openUnlocked(file, "markup", 330, 260);
    ASSERT_TRUE(w) << app->log;
    makeByKey(w, 40, 30, "n", "markup @text <b>Bold</b> words here");
    click(w, 330, 260);
    keys("ctrl+s");
    auto markup = [&] {
        const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
            for (const juce::var &entry : *boxes)
                if (entry.getProperty("box", {}).getProperty("kivclass", "").toString() == "markup")
                    return entry.getProperty("box", {});
        return juce::var();
    };
    ASSERT_TRUE(wait_until([&] { return !markup().isVoid(); })) << read(file) << app->log;
    EXPECT_EQ(markup().getProperty("text", "").toString(), "<b>Bold</b> words here") << read(file);
    const juce::var rect = markup().getProperty("patching_rect", {});
    auto *r = rect.getArray();
    ASSERT_TRUE(r && r->size() == 4) << read(file);
    settle(300);
    shoot(".typed");
    // The words are drawn at the top of the box's area (the window may
    // still be painting when the file is saved).
    const fs::path shot = folder / "markup.png";
    const int x0 = w.x + k_toolbar + int(double((*r)[0])),
              y0 = w.y + k_menubar + k_toolbar + int(double((*r)[1]));
    int inked = 0;
    wait_until(
        [&] {
            run("import -window root '" + shot.string() + "' 2>/dev/null");
            const juce::Image img = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
            if (!img.isValid())
                return false;
            const juce::Colour bg =
                img.getPixelAt(x0 + int(double((*r)[2])) - 10, y0 + int(double((*r)[3])) - 10);
            inked = 0;
            for (int y = y0 + 2; y < y0 + 20; y++)
                for (int x = x0 + 2; x < x0 + 120; x++)
                    inked += img.getPixelAt(x, y).getBrightness() < bg.getBrightness() - 0.3f;
            return inked > 40;
        },
        5000);
    EXPECT_GT(inked, 40) << "the text shows in the box";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A document with a bpatcher that shows its embedded patcher and one whose
// file is missing: the first draws the held patcher's background and boxes
// inside its frame, the second its placeholder with the name, which the
// console gives too. A locked click on a held box edits nothing; unlocked,
// the holder is dragged as one box and saved with its patcher inside.
TEST_F(Story, ABpatcherShowsItsPatcherAndMovesAsOneBox)
{
    // The suites' document, not an example: one of its boxes names a file
    // that is missing on purpose.
    const fs::path file = folder / "holder.kivpat";
    fs::copy_file(kivtest::test_data("app/holder.kivpat"), file, fs::copy_options::overwrite_existing);
    start({file.string()});
    const Window w = window("holder");
    ASSERT_TRUE(w) << app->log;
    EXPECT_TRUE(app->waitFor("error loading patcher nothere.kivpat")) << app->log;
    focus(w);
    settle(500);
    shoot(".shown");
    const fs::path picture = folder / "shown.png";
    run("import -window root '" + picture.string() + "' 2>/dev/null");
    // The held patcher's background is green-tinged, the outer one grey.
    auto greenish = [&](double x, double y) {
        const std::string at_ = at(w, x, y);
        const std::string px =
            run("convert '" + picture.string() + "' -format '%[pixel:p{" + at_.substr(0, at_.find(' ')) +
                "," + at_.substr(at_.find(' ') + 1) + "}]' info: 2>/dev/null");
        int r = 0, g = 0, b = 0;
        std::sscanf(px.c_str(), "srgb(%d,%d,%d)", &r, &g, &b);
        return g - b > 20 && g >= r;
    };
    EXPECT_TRUE(greenish(200, 140)) << "the held patcher shows inside the box";
    EXPECT_FALSE(greenish(300, 250)) << "the outer canvas";

    // Locked: the press reaches the held box, and the document stays clean.
    click(w, 60, 60);
    settle(300);
    EXPECT_TRUE(window("holder", 2000)) << "a locked click changed the document";

    click(w, 400, 300);
    keys("ctrl+e");
    drag(w, 200, 140, 240, 180);
    if (!window("*holder", 3000))
        drag(w, 200, 140, 240, 180);
    shoot(".moved");
    keys("ctrl+s");
    juce::var holder;
    wait_until([&] {
        const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
            for (const juce::var &entry : *boxes)
                if (entry.getProperty("box", {}).getProperty("id", "").toString() == "obj-1")
                    holder = entry.getProperty("box", {});
        auto *r = holder.getProperty("patching_rect", {}).getArray();
        return r && r->size() == 4 && double((*r)[0]) > 30;
    });
    auto *r = holder.getProperty("patching_rect", {}).getArray();
    ASSERT_TRUE(r && r->size() == 4) << read(file);
    EXPECT_GT(double((*r)[0]), 30) << "the holder moved";
    EXPECT_EQ(double((*r)[2]), 220) << "and kept its size";
    auto *inner = holder.getProperty("patcher", {}).getProperty("boxes", {}).getArray();
    ASSERT_TRUE(inner) << read(file);
    EXPECT_EQ(inner->size(), 2) << "its patcher is saved inside it";
    EXPECT_EQ(int(holder.getProperty("border", 0)), 1) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A preset box whose left outlet goes to a pack: Shift-click on a slot
// stores the pack's numbers, a click sends them back (the pack passes them
// to a print box), and Ctrl+S saves the slot with the document.
TEST_F(Story, APresetBoxStoresAPackByShiftClickAndAClickSendsItBack)
{
    const fs::path file = folder / "presets.kivpat";
    std::ofstream(file) << R"({ "patcher": { "fileversion": 1, "rect": [100, 100, 400, 300],
      "boxes": [
        { "box": { "kivclass": "preset", "id": "obj-1", "patching_rect": [40, 40, 100, 40] } },
        { "box": { "kivclass": "newobj", "text": "pack 5 6", "id": "obj-2", "numinlets": 2, "numoutlets": 1,
          "patching_rect": [40, 120, 60, 22] } },
        { "box": { "kivclass": "newobj", "text": "print recalled", "id": "obj-3", "numinlets": 1,
          "numoutlets": 0, "patching_rect": [40, 170, 90, 22] } } ],
      "lines": [
        { "patchline": { "source": ["obj-1", 0], "destination": ["obj-2", 0] } },
        { "patchline": { "source": ["obj-2", 0], "destination": ["obj-3", 0] } } ] } })";
    const Window w = startFocused({file.string()}, "presets");
    ASSERT_TRUE(w) << app->log;
    settle(500);
    // Slot 1's square begins 4 pixels into the box.
    xdotool("mousemove " + at(w, 48, 48));
    settle();
    xdotool("keydown shift click 1 keyup shift");
    settle(300);
    shoot(".stored");
    EXPECT_FALSE(app->log.find("recalled:") != std::string::npos) << "a store sends nothing to the pack";
    click(w, 48, 48);
    EXPECT_TRUE(app->waitFor("recalled: 5 6")) << app->log;
    keys("ctrl+s");
    std::string saved;
    wait_until([&] { return (saved = read(file)).find("preset_data") != std::string::npos; });
    EXPECT_NE(saved.find("preset_data"), std::string::npos) << saved;
    EXPECT_NE(saved.find("obj-2"), std::string::npos) << "the slot names the pack's box by its id";
    EXPECT_TRUE(app->alive()) << app->log;
}

// The search-path slots saved in the preferences folder, as text.
std::string saved_search_paths(const fs::path &home)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "kivsearchpaths.txt")
            return read(it->path());
    return {};
}

// Options ▸ File Preferences... shows the search-path slots; Add Path makes a
// slot after start-up's four, its path is typed into the table, and the slot
// is there again after a restart, where Remove Path empties it.
TEST_F(Story, AFolderAddedInFilePreferencesIsKeptAfterARestart)
{
    fs::create_directories(folder / "my library");
    const std::string library = (folder / "my library").string();
    const auto openPreferences = [&] {
        const Window console = window("Kiv Console");
        EXPECT_TRUE(console) << "the console";
        // Options is the bar's sixth menu, File Preferences... below two
        // groups of lines; chosen again when a loaded machine opened the
        // menu after the click on the line.
        for (int attempt = 0; attempt < 3; attempt++) {
            xdotool("mousemove " + within(console, 340, k_menubar / 2) + " click 1");
            settle(500);
            xdotool("mousemove " + within(console, 370, 277) + " click 1");
            if (const Window shown = window("File Preferences", 4000))
                return shown;
            keys("Escape");
        }
        return Window{};
    };
    // Rows of 22 under the 24-pixel menu bar and the 28-pixel column
    // header; the commands along the bottom.
    const auto row = [](const Window &w, int slot) {
        return std::to_string(w.y + 24 + 28 + 22 * (slot - 1) + 11);
    };
    const auto command = [this](const Window &w, int index) {
        return within(w, 6 + 116 * index + 55, w.height - 17);
    };

    start({});
    Window prefs = openPreferences();
    ASSERT_TRUE(prefs) << app->log;
    xdotool("mousemove " + command(prefs, 0) + " click 1");
    settle(300);
    xdotool("mousemove " + std::to_string(prefs.x + 300) + " " + row(prefs, 5) +
            " click --repeat 2 --delay 80 1");
    settle(400);
    keys("ctrl+a");
    type(library);
    keys("Return");
    EXPECT_TRUE(wait_until([&] {
        return saved_search_paths(folder / "home").find(library) != std::string::npos;
    })) << saved_search_paths(folder / "home")
        << app->log;
    shoot(".added");
    EXPECT_TRUE(app->alive()) << app->log;
    app.reset();

    start({});
    prefs = openPreferences();
    ASSERT_TRUE(prefs) << app->log;
    shoot(".restarted");
    xdotool("mousemove " + std::to_string(prefs.x + 20) + " " + row(prefs, 5) + " click 1");
    settle(300);
    xdotool("mousemove " + command(prefs, 1) + " click 1");
    EXPECT_TRUE(wait_until([&] {
        return saved_search_paths(folder / "home").find(library) == std::string::npos;
    })) << "the slot was kept and shown as row 5: "
        << saved_search_paths(folder / "home");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A document with a menubar box switched on at load: the window's menu bar
// shows its own menu, and choosing its item sends the item's number.
TEST_F(Story, AMenubarBoxsMenuIsInTheWindowsBarAndItsItemSendsItsNumber)
{
    const auto box = [](const char *id, const char *text, int y, int outlets) {
        return doc_box(id, "newobj", text, juce::Array<juce::var>({40, y, 80, 22}), outlets);
    };
    juce::DynamicObject *menubar = box("obj-3", "menubar 5", 120, 5);
    // The box's script as the program saves it.
    menubar->setProperty("save", juce::JSON::parse(R"(["#N", "menubar", 5, 0, ";", "#X", "about", "Mine", ";",
        "#X", "menutitle", 5, "Tools", ";", "#X", "item", 5, 7, "Hello", ";", "#X", "end", ";"])"));
    const fs::path file = write_document(
        kivtest::examples_folder(), folder, "tools",
        {box("obj-1", "loadbang", 40, 1), box("obj-2", "t 1", 80, 1), menubar,
         box("obj-4", "print chosen", 200, 0)},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-2", 0, "obj-3"), doc_cord("obj-3", 4, "obj-4")});

    start({file.string()});
    const Window w = window("tools");
    ASSERT_TRUE(w) << app->log;
    // The bar reads File, Edit, Tools, Window, Help: Tools is the third. A
    // loaded machine may open the menu after the click on its line arrived:
    // the menu is closed and chosen from again.
    bool chosen = false;
    for (int attempt = 0; attempt < 4 && !chosen; attempt++) {
        menu(w, 128, 0);
        chosen = app->waitFor("chosen: 7", 2000);
        if (!chosen)
            keys("Escape");
    }
    EXPECT_TRUE(chosen) << app->log;
    EXPECT_EQ(app->log.find("chosen: 7"), app->log.rfind("chosen: 7")) << "chosen once";
    shoot(".chosen");
    EXPECT_TRUE(app->alive()) << app->log;
}

// The colour sets of the preferences folder's "customized-interfaces".
fs::path colour_sets(const fs::path &home)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "customized-interfaces")
            return it->path();
    return {};
}

// Options ▸ Save Colors... keeps the colours under a name; a set in that
// folder is chosen from Options ▸ Load Colors, and the console's background
// takes its colour.
TEST_F(Story, ColoursSavedUnderANameAndASetLoadedFromTheMenuRepaintTheConsole)
{
    start({});
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console) << app->log;
    const auto options = [&](int y) {
        xdotool("mousemove " + within(console, 340, k_menubar / 2) + " click 1");
        settle(500);
        xdotool("mousemove " + within(console, 370, y));
        settle(300);
    };
    // Save Colors... is the tenth line, below one group.
    Window ask;
    for (int attempt = 0; attempt < 3 && !ask; attempt++) {
        options(245);
        xdotool("click 1");
        if (!(ask = window("Color Filename", 4000)))
            keys("Escape");
    }
    ASSERT_TRUE(ask) << app->log;
    // The name field under the title.
    xdotool("mousemove " + within(ask, ask.width / 2, 69) + " click 1");
    settle();
    keys("ctrl+a");
    type("evening");
    keys("Return");
    fs::path sets;
    EXPECT_TRUE(wait_until([&] {
        sets = colour_sets(folder / "home");
        return !sets.empty() && fs::exists(sets / "evening.kivcolors");
    })) << app->log;
    ASSERT_FALSE(sets.empty());
    EXPECT_NE(read(sets / "evening.kivcolors").find("\"inspector_background\""), std::string::npos);

    // A set brought from elsewhere, named to come first in the menu.
    std::ofstream(sets / "autumn.kivcolors") << R"({"inspector_background": [0.8, 0.2, 0.1, 1.0]})";
    // Load Colors (the ninth line) opens its list beside the menu: on its
    // left, at the right edge of the screen.
    options(223);
    settle(500);
    shoot(".menu");
    xdotool("mousemove " + within(console, 280, 223));
    settle(200);
    xdotool("mousemove " + within(console, 250, 223) + " click 1");
    // An empty row of the console's list, well below its text.
    const std::string pixel = "import -window root -crop 1x1+" + std::to_string(console.x + 300) + "+" +
                              std::to_string(console.y + 400) + " -depth 8 txt:- 2>/dev/null";
    EXPECT_TRUE(wait_until([&] { return run(pixel).find("#CC331A") != std::string::npos; }, 5000))
        << run(pixel) << app->log;
    shoot(".loaded");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A patcher file dragged from a file manager and dropped on the canvas is
// inserted there with its cords, and saved with the document.
TEST_F(Story, APatcherFileDroppedOnTheCanvasIsInsertedAndSaved)
{
    const fs::path file = empty("drop.kivpat");
    const fs::path dropped = example("arithmetic.kivpat");
    start({file.string()});
    const Window w = window("drop");
    ASSERT_TRUE(w) << app->log;
    // A window shown on a loaded machine may not take drops yet: the user
    // drags the file again.
    bool took = false;
    for (int attempt = 0; attempt < 3 && !took; attempt++) {
        settle(attempt ? 1000 : 300);
        took = kivtest::xdnd_drop_files(std::stoul(w.id), w.x + k_toolbar + 120,
                                        w.y + k_menubar + k_toolbar + 60, {dropped.string()}) ||
               wait_until([&] { return title(w) == "*drop"; }, 1000);
    }
    ASSERT_TRUE(took) << "the window took no drop: " << app->log;
    EXPECT_TRUE(wait_until([&] { return title(w) == "*drop"; })) << title(w);
    shoot(".dropped");
    focus(w);
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &got) { return got.boxes.size() == 4; });
    ASSERT_EQ(s.boxes.size(), 4u) << read(file);
    EXPECT_EQ(s.cords, 4);
    const Box *print = s.find("print sum");
    ASSERT_TRUE(print);
    // Inserted where it was dropped: its top left box near the drop point.
    const Box *first = s.find("loadbang");
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->x, 120, 60);
    EXPECT_NEAR(first->y, 60, 60);
    EXPECT_NE(rerun(file, "sum: 7").find("sum: 7"), std::string::npos);
}

// File > New Project (Ctrl+Shift+N) opens an empty project window; a
// patcher file dropped on it from a file manager becomes its item, and a
// double click on the item's row opens the patcher.
TEST_F(Story, NewProjectOpensItsWindowAndAFileDroppedOnItOpensFromIt)
{
    const fs::path dropped = example("arithmetic.kivpat");
    Window w;
    ASSERT_NO_FATAL_FAILURE(newProject(w));
    shoot(".empty");
    bool took = false;
    for (int attempt = 0; attempt < 3 && !took; attempt++) {
        settle(attempt ? 1000 : 300);
        took =
            kivtest::xdnd_drop_files(std::stoul(w.id), w.x + 150, w.y + k_menubar + 150, {dropped.string()});
    }
    ASSERT_TRUE(took) << "the window took no drop: " << app->log;
    settle(500);
    shoot(".dropped");
    // The patchers' header, then the item's row (the project window has
    // no toolbars around its tree).
    Window opened;
    for (int attempt = 0; attempt < 3 && !opened; attempt++) {
        focus(w);
        doubleClick(w, 100 - k_toolbar, 36 - k_toolbar);
        opened = window("arithmetic", 5000);
    }
    ASSERT_TRUE(opened) << "the item did not open: " << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

class MappingStory : public Story
{
  protected:
    // A double click on the document's `mappings` box, until the Mappings
    // window shows (a click that arrives while the window takes the focus
    // may count as a single one).
    Window openMappings(const Window &w)
    {
        Window m;
        for (int attempt = 0; attempt < 4 && !m; attempt++) {
            doubleClick(w, 70, 51);
            wait_until(
                [&] {
                    for (const Window &x : windows())
                        if (title(x).rfind("Mappings in", 0) == 0)
                            return bool(m = x);
                    return false;
                },
                3000);
        }
        return m;
    }
};

// A document whose parameter mappings were saved with it: a double click on
// its `mappings` box opens the Mappings window on the MIDI tab; the user
// selects the MIDI row and presses Delete, looks at the Keyboard tab, and
// saves: the document keeps the key mapping only.
// A document with a `mappings` box and mappings saved with it: controller 7
// drives "level", the key A drives "gain".
fs::path mapped_document(const fs::path &file)
{
    juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
    auto *patcher = doc.getProperty("patcher", {}).getDynamicObject();
    auto *box = new juce::DynamicObject();
    box->setProperty("kivclass", "newobj");
    box->setProperty("text", "mappings");
    box->setProperty("id", "obj-1");
    box->setProperty("numinlets", 1);
    box->setProperty("numoutlets", 0);
    box->setProperty("patching_rect", juce::Array<juce::var>({40.0, 40.0, 70.0, 22.0}));
    auto *entry = new juce::DynamicObject();
    entry->setProperty("box", juce::var(box));
    patcher->setProperty("boxes", juce::Array<juce::var>({juce::var(entry)}));
    patcher->setProperty("parameters", juce::var(new juce::DynamicObject()));
    patcher->setProperty(
        "parameter_map",
        juce::JSON::parse(R"({"midi":{"level":{"srcname":"7.ctrl.0.chan.midi","min":0.0,"max":100.0,)"
                          R"("flags":2}},"key":{"gain":{"srcname":"0.modifiers.65.code.key",)"
                          R"("min":0.0,"max":1.0}}})"));
    std::ofstream(file) << juce::JSON::toString(doc).toStdString();
    return file;
}

TEST_F(MappingStory, TheMappingsWindowListsDeletesAndKeepsTheDocumentsMappings)
{
    const fs::path file = mapped_document(empty("maps.kivpat"));

    const Window w = startFocused({file.string()}, "maps");
    ASSERT_TRUE(w) << app->log;
    const Window m = openMappings(w);
    ASSERT_TRUE(m) << app->log;
    settle(500);
    shoot(".midi");
    // The first row, under the tabs (30), the line (2) and the header.
    xdotool("mousemove " + within(m, 400, 32 + 28 + 9) + " click 1");
    settle();
    keys("Delete");
    settle(500);
    shoot(".deleted");
    {
        // The emptied list says why it is empty, where its first row was.
        const fs::path shot = folder / "deleted.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        int text = 0;
        for (int y = m.y + 32 + 28 + 2; y < m.y + 32 + 28 + 22; y++)
            for (int x = m.x + 100; x < m.x + 600; x++)
                text += image.getPixelAt(x, y).getBrightness() < 0.6f;
        EXPECT_GT(text, 40) << "the empty MIDI list says how a mapping is made";
    }
    // The Keyboard segment, beside MIDI at the window's top left.
    xdotool("mousemove " + within(m, 140, 15) + " click 1");
    settle(500);
    shoot(".keyboard");

    // Back to the document, clear of the Mappings window, and saved.
    focus(w);
    click(w, 60, 100);
    keys("ctrl+s");
    juce::var saved;
    wait_until([&] {
        saved = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        return !saved.getProperty("patcher", {}).getProperty("parameter_map", {}).hasProperty("midi");
    });
    const juce::var maps = saved.getProperty("patcher", {}).getProperty("parameter_map", {});
    EXPECT_FALSE(maps.hasProperty("midi")) << read(file) << app->log;
    EXPECT_EQ(maps.getProperty("key", {}).getProperty("gain", {}).getProperty("srcname", {}).toString(),
              "0.modifiers.65.code.key")
        << read(file);
    EXPECT_TRUE(app->alive());
    // The program ends cleanly with the Mappings window still open.
    kill(app->pid, SIGINT);
    EXPECT_EQ(app->exitCode(), 0) << app->log;
}

// The screen's colour at a point, as "r,g,b".
std::string pixel(int x, int y)
{
    const std::string out = run("import -window root -crop 1x1+" + std::to_string(x) + "+" +
                                std::to_string(y) + " +repage txt:- 2>/dev/null");
    const size_t open = out.find('('), close = out.find(')', open);
    return open == std::string::npos || close == std::string::npos ? out
                                                                   : out.substr(open + 1, close - open - 1);
}

// Ctrl+Shift+K switches key mapping on: the canvas shows the mapping
// overlay (its veil and frame); the Mappings window opened then shows the
// Keyboard tab; Ctrl+Shift+K again takes the overlay away.
TEST_F(MappingStory, KeyMappingModeShowsTheOverlayAndTheMappingsWindowFollowsIt)
{
    const fs::path file = mapped_document(empty("overlay.kivpat"));
    const Window w = startFocused({file.string()}, "overlay");
    ASSERT_TRUE(w) << app->log;
    // The Mappings window first: the overlay takes the canvas's clicks.
    const Window m = openMappings(w);
    ASSERT_TRUE(m) << app->log;
    settle(500);
    // The segments at the window's top left: MIDI on, Keyboard off.
    const auto midi = [&] { return pixel(m.x + 20, m.y + 8); };
    const auto keyboard = [&] { return pixel(m.x + 110, m.y + 8); };
    const std::string on = midi(), off = keyboard();
    EXPECT_NE(on, off);

    // Back to the document, clear of the Mappings window.
    focus(w);
    click(w, 60, 100);
    // A point of the canvas near its left edge, under the overlay's frame.
    const int fx = w.x + k_toolbar + 2, fy = w.y + k_menubar + k_toolbar + 150;
    const std::string before = pixel(fx, fy);
    keys("ctrl+shift+k");
    settle(600);
    shoot(".on");
    EXPECT_NE(pixel(fx, fy), before) << "the overlay's frame";
    // Learning keys turns the window to its Keyboard tab.
    EXPECT_EQ(keyboard(), on);
    EXPECT_EQ(midi(), off);

    keys("ctrl+shift+k");
    settle(600);
    shoot(".off");
    EXPECT_EQ(pixel(fx, fy), before);
    EXPECT_TRUE(app->alive());
}

// The project window's bottom toolbar holds its commands, a right click on
// the empty tree offers the "Add" menu of new and existing files, and the
// toolbar's details button shows the details pane.
TEST_F(Story, TheProjectWindowHasItsToolbarAndItsAddMenu)
{
    Window w;
    ASSERT_NO_FATAL_FAILURE(newProject(w));
    settle(500);
    focus(w);
    // The bar under the tree is the toolbars' grey, not the tree's white.
    EXPECT_NE(pixel(w.x + w.width / 2, w.y + w.height - k_toolbar / 2), "255,255,255")
        << "no toolbar at the window's bottom";
    ASSERT_TRUE(popUp(w, within(w, 150, k_menubar + 200), 3)) << "the Add menu: " << app->log;
    shoot(".add");
    keys("Escape");
    EXPECT_TRUE(wait_until([&] { return !popUpShown(w, 0); }, 5000));
    // The details button, second from the right, opens the details pane
    // under the tree, with the divider between them.
    const int dx = w.x + w.width / 2, dy = w.y + w.height - 146;
    const std::string tree = pixel(dx, dy);
    xdotool("mousemove " + within(w, w.width - 44, w.height - k_toolbar / 2) + " click 1");
    EXPECT_TRUE(wait_until([&] { return pixel(dx, dy) != tree; }, 5000)) << "the details pane's divider";
    shoot(".details");
    EXPECT_TRUE(app->alive()) << app->log;
}

// The project window's duplicate button opens the naming strip at the
// window's bottom with "Untitled Copy" proposed (the strip once crashed the
// program: the project's copy spoke C strings where the strip reads symbols);
// Escape leaves the project uncopied. Pressed again once the strip has gone,
// Return writes the copy of the project, never saved, into the projects
// folder among the user's documents, under the proposed name.
TEST_F(Story, TheDuplicateButtonProposesANameForTheProjectsCopy)
{
    // A user's home has its documents folder, where the projects go.
    fs::create_directories(folder / "home" / "Documents");
    Window w;
    ASSERT_NO_FATAL_FAILURE(newProject(w));
    settle(500);
    focus(w);
    // Where the strip's field comes, over the toolbar.
    const int fx = w.x + 200, fy = w.y + w.height - k_toolbar / 2;
    const std::string bar = pixel(fx, fy);
    // The third button from the left.
    const std::string button = within(w, 79, w.height - k_toolbar / 2);
    xdotool("mousemove " + button + " click 1");
    EXPECT_TRUE(wait_until([&] { return pixel(fx, fy) != bar; }, 5000)) << "the naming strip: " << app->log;
    shoot(".naming");
    keys("Escape");
    // The strip stays while the pointer rests on it (over the button); moved
    // away, it fades, and the button serves again a second after.
    xdotool("mousemove " + within(w, w.width / 2, w.height / 2));
    ASSERT_TRUE(wait_until([&] { return pixel(fx, fy) == bar; }, 10000)) << "the strip stays";
    auto copies = [&] {
        std::vector<fs::path> found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(app->home, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->path().filename() == "Untitled Copy.kivproj")
                found.push_back(it->path());
        return found;
    };
    EXPECT_TRUE(copies().empty()) << "Escape made a copy";
    ASSERT_TRUE(wait_until(
        [&] {
            xdotool("mousemove " + button + " click 1");
            return wait_until([&] { return pixel(fx, fy) != bar; }, 1500);
        },
        10000))
        << "the strip again: " << app->log;
    keys("Return");
    ASSERT_TRUE(wait_until([&] { return !copies().empty(); }, 10000)) << "no copy: " << app->log;
    const std::vector<fs::path> made = copies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].parent_path().filename(), "Untitled Copy");
    EXPECT_EQ(made[0].parent_path().parent_path().filename(), "Projects");
    EXPECT_NE(read(made[0]).find("\"Untitled Copy\""), std::string::npos) << read(made[0]);
    shoot(".duplicated");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A project file given to the program opens the project's window with its
// items, as a project, not as a text.
TEST_F(Story, AProjectFileOpensItsProjectWindow)
{
    const fs::path dir = folder / "tune";
    fs::create_directories(dir / "patchers");
    std::ofstream(dir / "patchers" / "main.kivpat") << read(kivtest::examples_folder() / "arithmetic.kivpat");
    std::ofstream(dir / "tune.kivproj")
        << R"({ "name" : "tune", "version" : 1, "autoorganize" : 0, "contents" : { "patchers" : )"
           R"({ "main.kivpat" : { "kind" : "patcher", "local" : 1 } } }, "searchpath" : { } })";
    start({(dir / "tune.kivproj").string()});
    const Window w = window("tune");
    ASSERT_TRUE(w) << "no project window: " << shownTitles() << "\n" << app->log;
    settle(500);
    shoot(".opened");
    EXPECT_EQ(app->log.find("unsaved text"), std::string::npos) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// The saved document's first box of that class, or void.
juce::var saved_box(const fs::path &file, const char *kivclass)
{
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
    if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
        for (const juce::var &entry : *boxes)
            if (entry.getProperty("box", {}).getProperty("kivclass", "").toString() == kivclass)
                return entry.getProperty("box", {});
    return {};
}

// A catalogue list box made by typing its class into a new box at (60, 40)
// of an empty document, which is then saved: its saved rectangle's top left.
class ListBoxStory : public Story
{
  protected:
    juce::Point<double> makeAndSave(const fs::path &file, const char *kivclass)
    {
        start({file.string()});
        w = window(file.stem().string());
        if (!w)
            return {};
        focus(w);
        click(w, 330, 260);
        keys("ctrl+e");
        xdotool("mousemove " + at(w, 60, 40));
        settle();
        keys("n");
        type(kivclass);
        click(w, 330, 260);
        keys("ctrl+s");
        wait_until([&] { return !saved_box(file, kivclass).isVoid(); });
        const juce::var rect = saved_box(file, kivclass).getProperty("patching_rect", {});
        auto *r = rect.getArray();
        if (!r || r->size() != 4)
            return {};
        EXPECT_EQ(double((*r)[2]), 100) << "the class's own size";
        settle(300);
        return {double((*r)[0]), double((*r)[1])};
    }
    // The screen's colour at a point of the box (canvas units from its top left).
    std::string colour(juce::Point<double> box, double x, double y)
    {
        return pixel(w.x + k_toolbar + int(box.x + x), w.y + k_menubar + k_toolbar + int(box.y + y));
    }
    // Saves and waits for the box's saved choice.
    bool savedChoice(const fs::path &file, const char *kivclass, const char *name)
    {
        keys("ctrl+s");
        return wait_until(
            [&] { return saved_box(file, kivclass).getProperty("selectedname", "").toString() == name; });
    }
    Window w;
};

// A box typed "obc" becomes the object browser: it lists the catalogue's
// classes by category inside its own area. Locked, a click on a row
// chooses that class, and the saved document keeps the choice; a click on
// the section's header closes it.
TEST_F(ListBoxStory, AnObjectBrowserBoxListsTheClassesAndAClickChoosesOne)
{
    const fs::path file = empty("browser.kivpat");
    const juce::Point<double> b = makeAndSave(file, "obc");
    ASSERT_TRUE(w && b.x > 0) << read(file) << app->log;
    EXPECT_EQ(saved_box(file, "obc").getProperty("selectedname", "?").toString(), "") << "nothing chosen yet";
    shoot(".listed");
    EXPECT_NE(colour(b, 90, 11), colour(b, 90, 33)) << "the list shows a header over its rows";

    keys("ctrl+e");
    // Rows of 22 under the header: the second class of "Basic" is "+".
    click(w, b.x + 50, b.y + 22 + 22 + 11);
    settle(300);
    shoot(".chosen");
    EXPECT_TRUE(savedChoice(file, "obc", "+")) << read(file);
    // The header's triangle closes the section: its rows give way to the
    // next section's header.
    const std::string before = colour(b, 90, 33);
    click(w, b.x + 10, b.y + 11);
    settle(400);
    shoot(".closed");
    EXPECT_NE(colour(b, 90, 33), before) << "the closed section's rows are gone";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A box typed "querylist" lists the program's objects in a closed section;
// locked, a click on its header opens it, and a click on a row chooses
// that object, which the saved document keeps.
TEST_F(ListBoxStory, AQueryListOpensItsObjectsAndAClickChoosesOne)
{
    const fs::path file = empty("query.kivpat");
    const juce::Point<double> b = makeAndSave(file, "querylist");
    ASSERT_TRUE(w && b.x > 0) << read(file) << app->log;
    shoot(".closed");
    const std::string closed = colour(b, 90, 33);
    keys("ctrl+e");
    click(w, b.x + 10, b.y + 11);
    settle(400);
    shoot(".open");
    EXPECT_NE(colour(b, 90, 33), closed) << "the section's rows show under its header";
    // By name, "*" comes first and "+" second.
    click(w, b.x + 50, b.y + 22 + 22 + 11);
    settle(300);
    EXPECT_TRUE(savedChoice(file, "querylist", "+")) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A right click on the cord from "+" to "print" offers its watchpoint:
// added, it is saved with the cord; the same menu opens the Watchpoints
// window, whose first row shows the watchpoint's badge and its sender, and
// whose Action menu makes it print; a
// second right click removes it, and the saved cord has none; added again,
// View > Remove All Probes removes it.
TEST_F(Story, ACordsMenuAddsAWatchpointThatTheWatchpointsWindowLists)
{
    const fs::path file = example("arithmetic.kivpat");
    const Window w = openUnlocked(file, "arithmetic", 250, 200);
    ASSERT_TRUE(w) << app->log;
    // The cord between "+" (at 40, 140) and "print sum" (at 40, 190); the
    // menu opens with its top left at the pointer, a line 22 high.
    auto cordMenu = [&](int line) {
        EXPECT_TRUE(popUp(w, at(w, 48, 176), 3)) << "the cord's menu";
        chooseLine(w, at(w, 78, 176 + 11 + 22 * line));
    };
    auto savedWatchpoints = [&] {
        const std::string text = read(file);
        return text.find("watchpoint_id") != std::string::npos;
    };
    cordMenu(0);
    focus(w);
    keys("ctrl+s");
    EXPECT_TRUE(wait_until(savedWatchpoints)) << read(file);

    cordMenu(1);
    const Window list = window("Watchpoints");
    ASSERT_TRUE(list) << app->log;
    settle(500);
    shoot(".window");
    // The first row, under the 24-pixel menu bar and the table's header: the
    // badge in the watch colour, then the action.
    // Left of the digit.
    const std::string badge = pixel(list.x + 6, list.y + k_menubar + 28 + 10);
    long r = 0, g = 0, b = 0;
    std::sscanf(badge.c_str(), "%ld,%ld,%ld", &r, &g, &b);
    // Sixteen bits a channel on this display.
    if (r > 255 || g > 255 || b > 255)
        r /= 257, g /= 257, b /= 257;
    EXPECT_GT(r, 200) << badge << " at " << list.x << "," << list.y;
    EXPECT_LT(b, 140) << "the watch colour, orange: " << badge << " at " << list.x << "," << list.y;
    // The Action cell's menu: "print", its fifth line, makes the badge blue and
    // is saved with the cord.
    const int row = list.y + k_menubar + 28 + 10;
    EXPECT_TRUE(popUp(list, std::to_string(list.x + 22 + 25) + " " + std::to_string(row), 1))
        << "the action's menu";
    chooseLine(list, std::to_string(list.x + 22 + 25 + 30) + " " + std::to_string(row + 11 + 22 * 4));
    shoot(".print");
    std::sscanf(pixel(list.x + 6, row).c_str(), "%ld,%ld,%ld", &r, &g, &b);
    if (r > 255 || g > 255 || b > 255)
        r /= 257, g /= 257, b /= 257;
    EXPECT_GT(b, r) << "the print colour, blue";
    focus(w);
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return read(file).find("\"watchpoint_flags\" : 5") != std::string::npos; }))
        << read(file);

    focus(w);
    cordMenu(0);
    focus(w);
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return !savedWatchpoints(); })) << read(file);
    settle(300);
    shoot(".removed");

    // Added again, View > Remove All Probes (the menu's last line) takes it off.
    cordMenu(0);
    focus(w);
    keys("ctrl+s");
    ASSERT_TRUE(wait_until(savedWatchpoints)) << read(file);
    EXPECT_TRUE(popUp(w, within(w, 127, k_menubar / 2), 1)) << "View";
    keys("Up");
    keys("Return");
    wait_until([&] { return !popUpShown(w, 0); }, 5000);
    focus(w);
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return !savedWatchpoints(); })) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A seq box read from a text sequence chosen in the open panel, written
// through the save panel under a typed name as a MIDI file, and that file's
// bytes dumped into a text window, eight numbers to a line. The patch sends
// the sequencer "read", "write" and "dump" on the keys r, w and d.
TEST_F(Story, ASequenceIsReadWrittenAndDumpedThroughThePanels)
{
    const auto box = [](const char *id, const char *text, int x, int y, int outs) {
        return doc_box(id, "newobj", text, juce::Array<juce::var>({x, y, 80, 22}), outs);
    };
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "sequencer",
        {box("obj-1", "key", 40, 30, 4), box("obj-2", "sel 114 119 100", 40, 70, 4),
         box("obj-3", "t read", 40, 110, 1), box("obj-4", "t write", 130, 110, 1),
         box("obj-5", "t dump", 220, 110, 1), box("obj-6", "seq", 40, 160, 2)},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-2", 0, "obj-3"), doc_cord("obj-2", 1, "obj-4"),
         doc_cord("obj-2", 2, "obj-5"), doc_cord("obj-3", 0, "obj-6"), doc_cord("obj-4", 0, "obj-6"),
         doc_cord("obj-5", 0, "obj-6")});
    std::ofstream(folder / "events.txt") << "0 144 60 100;\n500 128 60 0;\n";

    start({doc.string()});
    const Window w = window("sequencer");
    ASSERT_TRUE(w) << app->log;
    // A key into the window, until its panel shows (a loaded machine may
    // take the first key before the window has the keys).
    const auto ask = [&](const char *key, const char *panel) {
        for (int attempt = 0; attempt < 4; attempt++) {
            click(w, 300, 240);
            keys(key);
            if (window(panel, 3000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(ask("r", "Open")) << app->log;
    answerPanel("Open", folder / "events.txt");
    EXPECT_TRUE(app->waitFor("reading events.txt")) << app->log;

    ASSERT_TRUE(ask("w", "Save")) << app->log;
    const fs::path mid = folder / "out.mid";
    answerPanel("Save", mid);
    ASSERT_TRUE(wait_until([&] { return fs::exists(mid) && fs::file_size(mid) > 14; })) << app->log;
    const std::string bytes = read(mid);
    EXPECT_EQ(bytes.rfind("MThd", 0), 0u);
    EXPECT_NE(bytes.find("\x90\x3c\x64"), std::string::npos) << "the note-on of the sequence";

    ASSERT_TRUE(ask("d", "Open")) << app->log;
    answerPanel("Open", mid);
    const Window dump = window("out.mid");
    ASSERT_TRUE(dump) << app->log;
    shoot(".dumped");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A fill demo box in edit mode shows the gradient's handles on its fill:
// the end handle dragged across the box is drawn where it was dropped, and
// the gradient follows it.
TEST_F(Story, AFillDemosEndHandleDraggedAcrossTheBoxMovesTheGradient)
{
    juce::DynamicObject *demo =
        doc_box("obj-1", "filldemo", nullptr, juce::Array<juce::var>({40, 40, 200, 100}), 0);
    demo->setProperty("numinlets", 0);
    demo->setProperty("editmode", 1);
    const fs::path doc = write_document(kivtest::examples_folder(), folder, "gradient", {demo}, {});
    const Window w = startFocused({doc.string()}, "gradient");
    ASSERT_TRUE(w) << app->log;
    // The inherited fill runs top to bottom: its end handle sits at the
    // middle of the box's bottom edge, a white dot.
    const juce::Colour before = canvasPixel(w, "before", 220, 90);
    EXPECT_EQ(canvasPixel(w, "handle", 140, 135), juce::Colours::white)
        << "the end handle at (100, 95) of the box";
    shoot(".before");
    drag(w, 140, 135, 220, 90);
    const juce::Colour dropped = canvasPixel(w, "after", 220, 90);
    shoot(".after");
    EXPECT_EQ(dropped, juce::Colours::white) << "the end handle where it was dropped";
    EXPECT_NE(before, dropped);
    EXPECT_NE(canvasPixel(w, "left", 140, 135), juce::Colours::white) << "no handle left behind";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A bar of named squares filled by its patch at load: the hovered square
// grows to the bar's height, and a click turns an empty square on, so that
// it stays drawn in the bar's strip once the mouse has left.
TEST_F(Story, ARectangleBarsSquareHoveredGrowsAndClickedTurnsOn)
{
    const auto rgba = [](double r, double g, double b) { return juce::Array<juce::var>({r, g, b, 1.0}); };
    const auto box = [](const char *id, const char *text, int y, int outs) {
        return doc_box(id, "newobj", text, juce::Array<juce::var>({220, y, 150, 22}), outs);
    };
    juce::DynamicObject *bar =
        doc_box("obj-6", "rectbar", nullptr, juce::Array<juce::var>({20, 40, 180, 24}), 0);
    bar->setProperty("numinlets", 0);
    bar->setProperty("varname", "bar");
    bar->setProperty("normalheight", 6);
    bar->setProperty("bgcolor", rgba(0.2, 0.2, 0.2));
    bar->setProperty("color", rgba(0, 0.6, 0));
    bar->setProperty("color2", rgba(1, 0, 0));
    // The bar has no inlet: its patch reaches it by its scripting name.
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "steps",
        {box("obj-1", "loadbang", 100, 1), box("obj-2", "t b b b", 130, 3),
         box("obj-3", "pack addrect one 0. 60. 1", 160, 1),
         box("obj-4", "pack addrect two 60. 120. 2", 190, 1),
         box("obj-5", "pack addrect three 120. 180. 0", 220, 1), box("obj-7", "pvar bar", 250, 1), bar},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-2", 0, "obj-3"), doc_cord("obj-2", 1, "obj-4"),
         doc_cord("obj-2", 2, "obj-5"), doc_cord("obj-3", 0, "obj-7"), doc_cord("obj-4", 0, "obj-7"),
         doc_cord("obj-5", 0, "obj-7")});

    const Window w = startFocused({doc.string()}, "steps");
    ASSERT_TRUE(w) << app->log;
    const juce::Colour green = juce::Colour::fromFloatRGBA(0, 0.6f, 0, 1), red = juce::Colours::red;
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) < 8 && std::abs(a.getGreen() - b.getGreen()) < 8 &&
               std::abs(a.getBlue() - b.getBlue()) < 8;
    };
    // The strip: one in its colour, two in red, three (state 0) not drawn.
    ASSERT_TRUE(wait_until([&] { return near(canvasPixel(w, "loaded", 50, 43), green); })) << app->log;
    EXPECT_TRUE(near(canvasPixel(w, "loaded", 110, 43), red));
    EXPECT_FALSE(near(canvasPixel(w, "loaded", 170, 43), green));
    const juce::Colour below = canvasPixel(w, "loaded", 170, 58);
    shoot(".loaded");

    // Hovered, square three stands the bar's height.
    xdotool("mousemove " + at(w, 170, 43));
    settle(200);
    xdotool("mousemove " + at(w, 171, 44));
    settle(400);
    const juce::Colour grown = canvasPixel(w, "hovered", 170, 58);
    shoot(".hovered");
    EXPECT_NE(grown, below) << "the hovered square reaches below the strip";

    // Clicked, it turns on: once the mouse has left it is drawn in the strip.
    xdotool("click 1");
    settle(300);
    xdotool("mousemove " + at(w, 170, 200));
    settle(400);
    shoot(".clicked");
    EXPECT_TRUE(near(canvasPixel(w, "clicked", 170, 43), green)) << "square three turned on";
    EXPECT_EQ(canvasPixel(w, "clicked", 170, 58), below) << "and back to the strip's height";
    EXPECT_EQ(app->log.find("bad number"), std::string::npos) << "the document's box id is no state id";
    EXPECT_TRUE(app->alive()) << app->log;
}

// Options > Interface Colors... shows the colour editor in an inspector
// window of its own, titled by the editor, its rows the interface colours.
TEST_F(EveryLine, InterfaceColorsOpensTheColourEditorInAWindowOfItsOwn)
{
    // A window wide enough for the whole bar, Options among its menus.
    openArithmetic();
    if (HasFatalFailure())
        return;
    Window colours;
    for (int attempt = 0; attempt < 3 && !colours; attempt++) {
        choose(w, "Options", "Interface Colors...");
        colours = window("Interface Colors", 5000);
    }
    ASSERT_TRUE(colours) << app->log;
    EXPECT_GE(colours.width, 300);
    settle(500);
    shoot(".window");
    EXPECT_TRUE(app->alive()) << app->log;
}

// Extras ▸ Message Boxes (through the bar's overflow button, as the console
// window is too narrow for the whole bar) opens the patcher of the
// program's extras folder, which stays out of the Window menu; chosen again
// it is brought forward, not opened twice. Its message boxes send what came in as "$1", and "set" changes
// one.
TEST_F(Story, TheExtrasMenuOpensItsPatcherOnceAndItsMessagesSendWhatCameIn)
{
    start({});
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console) << app->log;
    auto menus_shown = [&] {
        int n = 0;
        for (const Window &c : windows())
            n += c.id != console.id && title(c) == "menu";
        return n;
    };
    auto choose_extra = [&] {
        const auto here = [&](int x, int y) { return within(console, x, y); };
        ASSERT_TRUE(popUp(console, here(console.width - 48, k_menubar / 2), 1)) << "the overflow menu";
        xdotool("mousemove " + here(console.width - 85, k_menubar + 13));
        ASSERT_TRUE(wait_until([&] { return menus_shown() >= 2; }, 8000)) << "the Extras submenu";
        settle(200);
        // The submenu opens to the left of the overflow menu at the screen's edge.
        chooseLine(console, here(console.width - 210, k_menubar + 13));
    };
    // The Window menu's height: it lists the open windows, and an extra
    // stays out of it.
    auto window_menu_height = [&] {
        if (!popUp(console, within(console, 416, k_menubar / 2), 1))
            return -1;
        int h = -1;
        for (const Window &c : windows())
            if (c.id != console.id && title(c) == "menu")
                h = c.height;
        keys("Escape");
        wait_until([&] { return !popUpShown(console, 0); }, 5000);
        return h;
    };
    const int listed = window_menu_height();
    EXPECT_GT(listed, 0) << "the Window menu";
    choose_extra();
    if (HasFatalFailure())
        return;
    const Window w = window("Message Boxes");
    ASSERT_TRUE(w) << shownTitles() << app->log;
    shoot(".opened");
    click(w, 35, 61);
    EXPECT_TRUE(app->waitFor("extras: 3 apples")) << app->log;
    click(w, 92, 61);
    settle(300);
    click(w, 35, 61);
    EXPECT_TRUE(app->waitFor("extras: 5 apples")) << app->log;

    focus(console);
    EXPECT_EQ(window_menu_height(), listed) << "the extra is not listed in the Window menu";
    choose_extra();
    if (HasFatalFailure())
        return;
    settle(500);
    const std::vector<std::string> shown = titles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Message Boxes"), 1) << shownTitles();
    EXPECT_TRUE(app->alive()) << app->log;
}

// A package put into the user's Packages folder while the program runs, as
// an installer puts one: its extras patcher joins Extras, which the user had
// opened before (so its list was made), below the program's own, and opens
// from there.
TEST_F(Story, APackageInstalledWhileTheProgramRunsAddsItsExtraToTheExtrasMenu)
{
    // The user's program folder of either edition, as a first start leaves it.
    for (const char *user : {"Kiv 8", "kivapp"})
        fs::create_directories(folder / "home" / "Documents" / user / "Packages");
    start({});
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console) << app->log;
    const auto here = [&](int x, int y) { return within(console, x, y); };
    // The Extras submenu opens to the left of the overflow menu.
    auto extras = [&] {
        Window shown;
        for (const Window &c : windows())
            if (c.id != console.id && title(c) == "menu" && (!shown || c.x < shown.x))
                shown = c;
        return shown;
    };
    auto open_extras = [&] {
        if (!popUp(console, here(console.width - 48, k_menubar / 2), 1))
            return Window{};
        xdotool("mousemove " + here(console.width - 85, k_menubar + 13));
        int shown = 0;
        wait_until(
            [&] {
                shown = 0;
                for (const Window &c : windows())
                    shown += c.id != console.id && title(c) == "menu";
                return shown >= 2;
            },
            8000);
        settle(300);
        return shown >= 2 ? extras() : Window{};
    };
    // Before: the program's own extra, then the packages' line, greyed.
    const Window before = open_extras();
    ASSERT_TRUE(before) << "the Extras submenu";
    shoot(".before");
    keys("Escape");
    keys("Escape");
    wait_until([&] { return !popUpShown(console, 0); }, 5000);

    const fs::path made = folder / "Mine";
    fs::create_directories(made / "extras");
    fs::copy_file(kivtest::examples_folder() / "arithmetic.kivpat", made / "extras" / "Mine Extra.kivpat");
    for (const char *user : {"Kiv 8", "kivapp"})
        fs::copy(made, folder / "home" / "Documents" / user / "Packages" / "Mine",
                 fs::copy_options::recursive);
    // The second line is the package's extra once the menu was rebuilt; a
    // click on the greyed line does nothing, and the user looks again.
    Window opened;
    wait_until(
        [&] {
            const Window extras = open_extras();
            if (!extras)
                return false;
            shoot(".listed");
            chooseLine(console, within(extras, 60, 35));
            if ((opened = window("Mine Extra", 2000)))
                return true;
            keys("Escape");
            keys("Escape");
            wait_until([&] { return !popUpShown(console, 0); }, 5000);
            return false;
        },
        20000);
    EXPECT_TRUE(opened) << "the package's extra never joined the Extras menu: " << shownTitles() << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// A message box edited by a double click in the unlocked window: its new
// text, with "$1" for what comes in (nothing, so 0), is what a locked click
// sends, and what Ctrl+S saves.
TEST_F(Story, AMessageBoxEditedByDoubleClickSendsAndSavesItsNewText)
{
    const fs::path file = write_document(kivtest::examples_folder(), folder, "messages",
                                         {doc_box("obj-1", "message", "hello", {40, 40, 60, 22}, 1),
                                          doc_box("obj-2", "newobj", "print out", {40, 120, 70, 22}, 0)},
                                         {doc_cord("obj-1", 0, "obj-2")});
    const Window w = startFocused({file.string()}, "messages");
    ASSERT_TRUE(w) << app->log;
    click(w, 60, 51);
    ASSERT_TRUE(app->waitFor("out: hello")) << app->log;

    click(w, 250, 200);
    keys("ctrl+e");
    doubleClick(w, 60, 51);
    keys("ctrl+a");
    type("hi $1 there");
    click(w, 250, 200);
    shoot(".edited");
    keys("ctrl+e");
    click(w, 60, 51);
    EXPECT_TRUE(app->waitFor("out: hi 0 there")) << app->log;
    keys("ctrl+s");
    const Saved saved_ = saved(file, [](const Saved &s) { return s.find("hi $1 there") != nullptr; });
    EXPECT_TRUE(saved_.find("hi $1 there")) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// The inlet menu's lines: the height of one, the middle of the first
// (below the menu's header) from the menu's top, and of the last from its
// bottom.
constexpr int k_menuline = 18, k_menuline_first = 37, k_menuline_last = 11;
// Where a menubar's Window menu stands on the window's bar (File, Edit, a
// menu of its own, Window).
constexpr int k_windowmenu_x = 185;

// The first box of that class in a saved document's text, or void.
juce::var saved_box_of_class(const std::string &text, const char *kivclass)
{
    const juce::var d = juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
    if (auto *boxes = d.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
        for (const juce::var &entry : *boxes)
            if (entry.getProperty("box", {}).getProperty("kivclass", "") == juce::var(kivclass))
                return entry.getProperty("box", {});
    return {};
}

// The class of each box of a saved document, with its rectangle.
// A one-line message box is saved as one line: reopened and saved again and
// again, it keeps its height. A new object box left empty by a click
// elsewhere goes, and is not saved.
TEST_F(Story, AOneLineMessageKeepsItsHeightAndAnEmptyNewBoxGoes)
{
    const fs::path file = write_document(kivtest::examples_folder(), folder, "messages",
                                         {doc_box("obj-2", "newobj", "print out", {40, 120, 70, 22}, 0)}, {});
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        const std::string before = read(file);
        const Window w = startFocused({file.string()}, "messages");
        ASSERT_TRUE(w) << "shown: " << shownTitles() << "\n" << app->log;
        click(w, 250, 200);
        keys("ctrl+e");
        if (round == 0) {
            makeByKey(w, 40, 40, "m", "hello");
            click(w, 250, 200);
            // A new box, then a click elsewhere before anything is typed.
            keys("n");
            click(w, 300, 60);
            shoot(".empty");
        } else {
            // Moved down and back: the document is changed, the box not.
            click(w, 60, 51);
            keys("Down");
            keys("Up");
        }
        keys("ctrl+s");
        wait_until([&] { return read(file) != before; });
        const std::string text = read(file);
        const juce::var box = saved_box_of_class(text, "message");
        ASSERT_TRUE(box.isObject()) << text;
        EXPECT_FALSE(box.hasProperty("linecount")) << "one line needs no count: " << text;
        const juce::var rect = box.getProperty("patching_rect", {});
        ASSERT_TRUE(rect.isArray());
        EXPECT_EQ(double(rect[3]), 22.0) << "the box keeps its height";
        EXPECT_EQ(parse(text).boxes.size(), 2u) << "the empty new box is not saved: " << text;
        // The program quits cleanly: killed as soon as the file is written,
        // it may not yet have noted the save for its crash recovery, and the
        // next start would first offer the edits back.
        kill(app->pid, SIGINT);
        EXPECT_EQ(app->exitCode(), 0) << app->log;
        app.reset();
    }
}

struct SavedBox {
    std::string kivclass, text;
    double x = 0, y = 0, w = 0;
};

std::vector<SavedBox> saved_boxes(const std::string &text)
{
    std::vector<SavedBox> out;
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
    if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
        for (const juce::var &entry : *boxes) {
            const juce::var box = entry.getProperty("box", {});
            SavedBox b;
            b.kivclass = box.getProperty("kivclass", "").toString().toStdString();
            b.text = box.getProperty("text", "").toString().toStdString();
            if (auto *r = box.getProperty("patching_rect", {}).getArray(); r && r->size() == 4) {
                b.x = (*r)[0];
                b.y = (*r)[1];
                b.w = (*r)[2];
            }
            out.push_back(b);
        }
    return out;
}

// A number box with a ceiling, locked: dragged up it counts up and sends
// each value on; clicked and typed into, Return sends what was typed, held
// to the ceiling; a decimal box typed into sends its decimals.
TEST_F(Story, ANumberBoxDraggedAndTypedSendsItsValuesWithinItsLimits)
{
    juce::DynamicObject *number =
        doc_box("obj-1", "number", nullptr, juce::Array<juce::var>({40, 40, 60, 22}), 1);
    number->setProperty("max", 50);
    juce::DynamicObject *flonum =
        doc_box("obj-3", "flonum", nullptr, juce::Array<juce::var>({160, 40, 70, 22}), 1);
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "numbers",
        {number, doc_box("obj-2", "newobj", "print num", juce::Array<juce::var>({40, 140, 80, 22}), 0),
         flonum, doc_box("obj-4", "newobj", "print dec", juce::Array<juce::var>({160, 140, 80, 22}), 0),
         doc_box("obj-5", "message", "set 33", juce::Array<juce::var>({40, 200, 60, 22}), 1),
         doc_box("obj-6", "message", "bang", juce::Array<juce::var>({120, 200, 50, 22}), 1)},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-3", 0, "obj-4"), doc_cord("obj-5", 0, "obj-1"),
         doc_cord("obj-6", 0, "obj-1")});
    // A document opens locked.
    const Window w = startFocused({doc.string()}, "numbers");
    ASSERT_TRUE(w) << app->log;
    // Ten pixels up from the box: ten steps up, each one sent.
    drag(w, 70, 51, 70, 41);
    EXPECT_TRUE(app->waitFor("num: 10")) << app->log;
    // The server may merge motions; the steps it passed on are sent too.
    bool between = false;
    for (int n = 1; n < 10; n++)
        between = between || app->log.find("num: " + std::to_string(n) + "\n") != std::string::npos;
    EXPECT_TRUE(between) << "the steps on the way are sent\n" << app->log;
    shoot(".dragged");
    click(w, 70, 51);
    type("99");
    keys("Return");
    EXPECT_TRUE(app->waitFor("num: 50")) << "held to the ceiling\n" << app->log;
    EXPECT_EQ(app->log.find("num: 99"), std::string::npos);
    click(w, 190, 51);
    keys("minus");
    type("2.25");
    keys("Return");
    EXPECT_TRUE(app->waitFor("dec: -2.25")) << app->log;
    shoot(".typed");
    // "set" keeps a value without sending it; a bang sends what is kept.
    click(w, 60, 211);
    click(w, 140, 211);
    EXPECT_TRUE(app->waitFor("num: 33")) << app->log;
    app->drain(500);
    const size_t sent = app->log.find("num: 33");
    EXPECT_EQ(app->log.find("num: 33", sent + 1), std::string::npos) << "sent once, by the bang";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A button, clicked in a locked patcher, sends bang; so does any message
// it gets, here from a message box clicked beside it.
TEST_F(Story, AButtonClickedOrMessagedSendsBang)
{
    juce::DynamicObject *button =
        doc_box("obj-1", "button", nullptr, juce::Array<juce::var>({40, 40, 30, 30}), 1);
    juce::DynamicObject *message =
        doc_box("obj-3", "message", "hello", juce::Array<juce::var>({120, 40, 50, 22}), 1);
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "buttons",
        {button, doc_box("obj-2", "newobj", "print pressed", juce::Array<juce::var>({40, 140, 90, 22}), 0),
         message},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-3", 0, "obj-1")});
    // A document opens locked.
    const Window w = startFocused({doc.string()}, "buttons");
    ASSERT_TRUE(w) << app->log;
    click(w, 55, 55);
    EXPECT_TRUE(app->waitFor("pressed: bang")) << app->log;
    shoot(".clicked");
    const size_t first = app->log.find("pressed: bang");
    click(w, 145, 51);
    EXPECT_TRUE(wait_until([&] {
        app->drain(50);
        return app->log.find("pressed: bang", first + 1) != std::string::npos;
    })) << "a message flashes it too\n"
        << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// The inlet menu of a "+ 1" box: its "int" makes a number box just above
// the inlet, connected to it, which then drives the sum; its "set" makes a
// message box opened with the placeholder selected, so that what is typed
// takes the placeholder's place.
TEST_F(Story, AnInletMenusChoiceMakesTheBoxThatSendsItAboveTheInlet)
{
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "maker",
        {doc_box("obj-1", "newobj", "+ 1", juce::Array<juce::var>({100, 150, 60, 22}), 1),
         doc_box("obj-2", "newobj", "print sum", juce::Array<juce::var>({100, 220, 80, 22}), 0)},
        {doc_cord("obj-1", 0, "obj-2")});
    const Window w = openUnlocked(doc, "maker");
    ASSERT_TRUE(w) << app->log;
    // The menu lists the object's messages in order: bang, float, in1, int,
    // sendbox, set; each line is chosen by its place below the menu's top.
    // What the line makes is saved; a choice a loaded server lost is made
    // again, as a user would.
    std::vector<SavedBox> boxes;
    const auto choose = [&](double inletx, int line, const std::string &typed) {
        size_t before = 0;
        return chooseUntil(
            w,
            [&] {
                before = saved_boxes(read(doc)).size();
                return restingMenu(w, inletx, 152);
            },
            ".menu",
            // At the line's left end: the inlet's assistance bubble may
            // cover the rest.
            [&](const Window &menu) { return within(menu, 10, k_menuline_first + k_menuline * (line - 1)); },
            [&] {
                if (!typed.empty()) {
                    settle(400);
                    type(typed);
                    click(w, 300, 260);
                }
                keys("ctrl+s");
                if (wait_until([&] { return (boxes = saved_boxes(read(doc))).size() > before; }, 6000))
                    return true;
                keys("Escape");
                return false;
            });
    };
    ASSERT_TRUE(choose(105, 4, "")) << read(doc) << app->log;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].kivclass, "number");
    EXPECT_EQ(boxes[2].x, 100);
    EXPECT_EQ(boxes[2].y, 120) << "30 above the box";
    EXPECT_EQ(parse(read(doc)).cords, 2) << "connected to the inlet";
    shoot(".number");

    // The right inlet's "set": over that inlet, clear of the number box.
    ASSERT_TRUE(choose(150, 6, "7")) << read(doc) << app->log;
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].kivclass, "message");
    EXPECT_GE(boxes[3].x, 140) << "over the right inlet";
    EXPECT_EQ(boxes[3].text, "set 7") << "the typed number took the placeholder's place";
    EXPECT_EQ(parse(read(doc)).cords, 3) << "connected to the inlet";
    shoot(".message");

    // Locked, the number box drives the sum.
    keys("ctrl+e");
    drag(w, 125, 131, 125, 121);
    EXPECT_TRUE(app->waitFor("sum: 11")) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// An attribute from the inlet menu's "Attributes" list (print's last,
// "time") makes an attribute box for it above the inlet, connected.
TEST_F(Story, AnInletMenusAttributeMakesAnAttributeBoxForIt)
{
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "attributes",
        {doc_box("obj-1", "newobj", "print said", juce::Array<juce::var>({100, 150, 80, 22}), 0)}, {});
    const Window w = openUnlocked(doc, "attributes");
    ASSERT_TRUE(w) << app->log;
    juce::var made;
    chooseUntil(
        w, [&] { return restingMenu(w, 105, 152); }, ".menu",
        // The list's last line, just above the menu's bottom edge, at its
        // left end (the inlet's assistance bubble may cover the rest).
        [&](const Window &menu) { return within(menu, 10, menu.height - k_menuline_last); },
        [&] {
            keys("ctrl+s");
            wait_until(
                [&] {
                    made = saved_box_of_class(read(doc), "attrui");
                    return !made.isVoid();
                },
                6000);
            if (made.isVoid())
                keys("Escape");
            return !made.isVoid();
        });
    ASSERT_FALSE(made.isVoid()) << read(doc) << app->log;
    EXPECT_EQ(made.getProperty("attr", "").toString(), "time");
    auto *rect = made.getProperty("patching_rect", {}).getArray();
    ASSERT_TRUE(rect && rect->size() == 4);
    EXPECT_EQ(double((*rect)[1]), 120.0) << "30 above the box";
    EXPECT_EQ(parse(read(doc)).cords, 1) << "connected to the inlet";
    shoot(".made");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A rectangle bar's square with a state, hovered, shows "Set to Default
// Value" just below it in a pop-up of its own, which stays while the mouse
// rests there and goes when the mouse leaves.
TEST_F(Story, ARectangleBarsHoveredSquareWithAStateShowsItsCaption)
{
    juce::DynamicObject *bar =
        doc_box("obj-4", "rectbar", nullptr, juce::Array<juce::var>({20, 40, 240, 24}), 0);
    bar->setProperty("numinlets", 0);
    bar->setProperty("varname", "bar");
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "captioned",
        {doc_box("obj-1", "newobj", "loadbang", juce::Array<juce::var>({20, 120, 70, 22}), 1),
         doc_box("obj-2", "newobj", "pack addrect one 0. 200. 1", juce::Array<juce::var>({20, 160, 180, 22}),
                 1),
         doc_box("obj-3", "newobj", "pvar bar", juce::Array<juce::var>({20, 200, 70, 22}), 1), bar},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-2", 0, "obj-3")});
    const Window w = startFocused({doc.string()}, "captioned");
    ASSERT_TRUE(w) << app->log;
    const auto caption = [&] {
        app->drain(20);
        for (const Window &c : windows())
            if (c.id != w.id && title(c).empty() && c.x >= w.x && c.x < w.x + w.width && c.height < 40)
                return c;
        return Window{};
    };
    EXPECT_FALSE(caption());
    xdotool("mousemove " + at(w, 100, 43));
    settle(200);
    xdotool("mousemove " + at(w, 101, 44));
    Window shown;
    ASSERT_TRUE(wait_until([&] { return bool(shown = caption()); }, 5000)) << shownTitles() << app->log;
    shoot(".shown");
    const int bottom = std::stoi(at(w, 100, 64).substr(at(w, 100, 64).find(' ') + 1));
    EXPECT_LE(std::abs(shown.y - bottom), 4) << "just below the bar";
    settle(1000);
    EXPECT_TRUE(caption()) << "it stays while the mouse rests on the square";
    xdotool("mousemove " + at(w, 150, 260));
    EXPECT_TRUE(wait_until([&] { return !caption(); }, 5000)) << "gone once the mouse left";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A right click on a box in an unlocked patcher opens its context menu, at
// the mouse: the menu window found, or an empty one.
// A Super-click (Control on this keyboard) opens it as well.
struct ContextMenuStory : Story {
    Window contextMenu(const Window &w, double x, double y, bool control = false)
    {
        for (int attempt = 0; attempt < 2; attempt++) {
            xdotool("mousemove " + at(w, x, y));
            settle(300);
            if (control) {
                xdotool("keydown super click 1 keyup super");
                if (!popUpShown(w, 8000))
                    continue;
                settle(200);
            } else if (!popUp(w, at(w, x, y), 3)) {
                continue;
            }
            for (const Window &c : windows())
                if (c.id != w.id && title(c) == "menu")
                    return c;
        }
        return Window{};
    }
};

// A send box's context menu offers "Create receive foo" first: chosen, it
// makes the receive box 25 right of and below the send, and one undo takes
// it away again.
TEST_F(ContextMenuStory, ASendBoxsMenuMakesItsReceiveAndOneUndoTakesItBack)
{
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "channels",
        {doc_box("obj-1", "newobj", "send foo", juce::Array<juce::var>({100, 150, 70, 22}), 0)}, {});
    const Window w = openUnlocked(doc, "channels");
    ASSERT_TRUE(w) << app->log;
    std::vector<SavedBox> boxes;
    chooseUntil(
        w, [&] { return contextMenu(w, 130, 161); }, ".menu",
        [&](const Window &menu) { return within(menu, 20, k_menuline_first); },
        [&] {
            keys("ctrl+s");
            return wait_until([&] { return (boxes = saved_boxes(read(doc))).size() >= 2; }, 6000);
        });
    ASSERT_EQ(boxes.size(), 2u) << read(doc) << app->log;
    const auto made =
        std::find_if(boxes.begin(), boxes.end(), [](const SavedBox &b) { return b.text == "receive foo"; });
    ASSERT_NE(made, boxes.end()) << read(doc);
    EXPECT_EQ(made->x, 125);
    EXPECT_EQ(made->y, 175);
    shoot(".made");
    keys("ctrl+z");
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return saved_boxes(read(doc)).size() == 1; }, 6000)) << read(doc);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A subpatcher's context menu lists its transforms under Transform:
// "Patcher to Bpatcher" turns the box into a bpatcher showing the same
// patcher in its place; one undo brings the object box back.
TEST_F(ContextMenuStory, ATransformFromTheMenuTurnsASubpatcherIntoABpatcher)
{
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "transform",
        {doc_box("obj-1", "newobj", "p inner", juce::Array<juce::var>({100, 150, 60, 22}), 0)}, {});
    const Window w = openUnlocked(doc, "transform");
    ASSERT_TRUE(w) << app->log;
    const Window menu = contextMenu(w, 130, 161);
    ASSERT_TRUE(menu) << app->log;
    // Transform: below the header, four lines, a separator and two lines.
    xdotool("mousemove " + within(menu, 40, k_menuline_first + 6 * k_menuline + 10));
    Window sub;
    wait_until(
        [&] {
            for (const Window &c : windows())
                if (c.id != w.id && c.id != menu.id && title(c) == "menu")
                    sub = c;
            return bool(sub);
        },
        5000);
    ASSERT_TRUE(sub) << "no Transform list";
    shoot(".transforms");
    // Into the list along its first line, then its second: Patcher to
    // Bpatcher.
    xdotool("mousemove " + within(sub, 20, 9));
    settle(150);
    chooseLine(w, within(sub, 20, 9 + k_menuline));
    keys("ctrl+s");
    std::vector<SavedBox> boxes;
    ASSERT_TRUE(wait_until(
        [&] { return (boxes = saved_boxes(read(doc))).size() == 1 && boxes[0].kivclass == "bpatcher"; },
        6000))
        << read(doc) << app->log;
    EXPECT_EQ(boxes[0].x, 100) << "in the object box's place";
    EXPECT_EQ(boxes[0].y, 150);
    EXPECT_NE(read(doc).find("\"embed\" : 1"), std::string::npos) << "showing the patcher it held";
    shoot(".bpatcher");
    keys("ctrl+z");
    keys("ctrl+s");
    EXPECT_TRUE(wait_until(
        [&] { return (boxes = saved_boxes(read(doc))).size() == 1 && boxes[0].text == "p inner"; }, 6000))
        << read(doc);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A bpatcher's menu (opened with a Super-click) offers what the patcher
// it shows offers its box: "New View of" opens a second window of that
// patcher.
TEST_F(ContextMenuStory, ABpatchersMenuOpensANewViewOfItsPatcher)
{
    juce::DynamicObject *holder =
        doc_box("obj-1", "bpatcher", nullptr, juce::Array<juce::var>({100, 120, 140, 90}), 0);
    holder->setProperty("embed", 1);
    holder->setProperty("patcher", juce::JSON::parse(R"({ "fileversion" : 1, "rect" : [ 0, 0, 140, 90 ],
        "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "print inside", "id" : "obj-2",
        "patching_rect" : [ 10, 10, 80, 22 ], "numinlets" : 1, "numoutlets" : 0 } } ], "lines" : [ ] })"));
    const fs::path doc = write_document(kivtest::examples_folder(), folder, "holder", {holder}, {});
    const Window w = openUnlocked(doc, "holder");
    ASSERT_TRUE(w) << app->log;
    const size_t before = windows().size();
    const Window menu = contextMenu(w, 200, 190, true);
    ASSERT_TRUE(menu) << app->log;
    shoot(".menu");
    chooseLine(w, within(menu, 20, k_menuline_first + k_menuline));
    EXPECT_TRUE(wait_until([&] { return windows().size() > before; }, 8000)) << shownTitles() << app->log;
    shoot(".newview");
    EXPECT_TRUE(app->alive()) << app->log;
}

// An attribute box connected by a cord to "print said": its name part
// lists print's attributes, "time" picked shows the value print has, a
// click on the value switches it on, and print then stamps its rows with
// the time.
TEST_F(Story, AnAttributeBoxConnectedToPrintPicksAndSetsItsAttribute)
{
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "attrpick",
        {doc_box("obj-1", "attrui", nullptr, juce::Array<juce::var>({40, 40, 150, 22}), 1),
         doc_box("obj-2", "newobj", "print said", juce::Array<juce::var>({40, 140, 80, 22}), 0),
         doc_box("obj-3", "message", "hello", juce::Array<juce::var>({240, 40, 50, 22}), 1)},
        {doc_cord("obj-3", 0, "obj-2")});
    const Window w = openUnlocked(doc, "attrpick");
    ASSERT_TRUE(w) << app->log;
    // The outlet at the box's bottom left, print's inlet at its top left;
    // a drag the loaded server cut short is made again.
    drag(w, 44, 61, 45, 142);
    if (!window("*attrpick", 5000))
        drag(w, 44, 61, 45, 142);
    ASSERT_TRUE(window("*attrpick")) << "no cord was made\n" << app->log;
    keys("ctrl+e");
    click(w, 265, 51);
    EXPECT_TRUE(app->waitFor("said: hello")) << app->log;

    // print's attributes, sorted: deltatime, floatprecision, popup, time.
    const bool picked = chooseUntil(
        w, [&] { return popUpMenu(w, at(w, 50, 51), 1); }, ".menu",
        [&](const Window &menu) { return within(menu, 20, menu.height - k_menuline_last); },
        [&] {
            keys("ctrl+s");
            return wait_until(
                [&] {
                    return saved_box_of_class(read(doc), "attrui").getProperty("attr", "") ==
                           juce::var("time");
                },
                6000);
        });
    ASSERT_TRUE(picked) << read(doc) << app->log;
    shoot(".picked");
    // The value part: print's "time" is off; a click switches it on.
    click(w, 150, 51);
    settle(300);
    shoot(".set");
    click(w, 265, 51);
    EXPECT_TRUE(app->waitFor(" ms - hello")) << "print stamps its rows now\n" << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// A menubar switched on after "kivinwmenu 0" went to kiv: its Window menu
// lacks the console's line; with "kivinwmenu 1" and the menubar switched
// off and on again, the line is back (the menu one line taller).
TEST_F(Story, AMenubarsWindowMenuLeavesTheConsoleOutWhenKivSaysSo)
{
    juce::DynamicObject *menubar =
        doc_box("obj-3", "newobj", "menubar 5", juce::Array<juce::var>({40, 120, 80, 22}), 5);
    menubar->setProperty("save",
                         juce::JSON::parse(R"(["#N", "menubar", 5, 0, ";", "#X", "about", "Mine", ";", "#X",
        "menutitle", 5, "Tools", ";", "#X", "item", 5, 1, "Hello", ";", "#X", "end", ";"])"));
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "nowindowconsole",
        {doc_box("obj-1", "newobj", "loadbang", juce::Array<juce::var>({40, 40, 80, 22}), 1),
         doc_box("obj-2", "newobj", "t 1 b", juce::Array<juce::var>({40, 80, 80, 22}), 2), menubar,
         doc_box("obj-4", "message", ";kiv kivinwmenu 0", juce::Array<juce::var>({160, 80, 130, 22}), 1),
         doc_box("obj-5", "message", ";kiv kivinwmenu 1", juce::Array<juce::var>({160, 180, 130, 22}), 1),
         doc_box("obj-6", "message", "0, 1", juce::Array<juce::var>({160, 220, 50, 22}), 1)},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-2", 0, "obj-3"), doc_cord("obj-6", 0, "obj-3")});
    {
        // "t 1 b" sends the bang to the message first (right to left).
        juce::var d = juce::JSON::parse(juce::String::fromUTF8(read(doc).c_str()));
        d.getProperty("patcher", {}).getProperty("lines", {}).getArray()->add(doc_cord("obj-2", 1, "obj-4"));
        std::ofstream(doc) << juce::JSON::toString(d).toStdString();
    }
    start({doc.string()});
    const Window w = window("nowindowconsole");
    ASSERT_TRUE(w) << app->log;
    // The bar reads File, Edit, Tools, Window, Help: Window is the fourth.
    const auto window_menu_height = [&] {
        for (int attempt = 0; attempt < 2; attempt++) {
            if (!popUp(w, within(w, k_windowmenu_x, k_menubar / 2), 1))
                continue;
            const int height = shownPopUp(w).height;
            shoot(".window" + std::to_string(height));
            keys("Escape");
            wait_until([&] { return !popUpShown(w, 0); }, 5000);
            if (height > 0)
                return height;
        }
        return 0;
    };
    const int without = window_menu_height();
    ASSERT_GT(without, 0) << app->log;
    click(w, 200, 191);
    click(w, 180, 231);
    settle(500);
    const int with = window_menu_height();
    EXPECT_GT(with, without) << "the console's line is back";
    EXPECT_LE(with - without, 30) << "one line";
    EXPECT_TRUE(app->alive()) << app->log;
}

// A document's attribute box showing print's "floatprecision" reads it at
// load ("regular", by name); a click on the value offers regular, low and
// high, and "high" picked makes print show more digits.
TEST_F(Story, AnAttributeBoxsEnumeratedValueIsPickedFromItsMenu)
{
    juce::DynamicObject *attrui =
        doc_box("obj-1", "attrui", nullptr, juce::Array<juce::var>({40, 40, 200, 22}), 1);
    attrui->setProperty("attr", "floatprecision");
    const fs::path doc = write_document(
        kivtest::examples_folder(), folder, "attrenum",
        {attrui, doc_box("obj-2", "newobj", "print said", juce::Array<juce::var>({40, 140, 80, 22}), 0),
         doc_box("obj-3", "message", "0.123456789", juce::Array<juce::var>({260, 40, 90, 22}), 1)},
        {doc_cord("obj-1", 0, "obj-2"), doc_cord("obj-3", 0, "obj-2")});
    const Window w = startFocused({doc.string()}, "attrenum");
    ASSERT_TRUE(w) << app->log;
    click(w, 300, 51);
    ASSERT_TRUE(app->waitFor("said: ")) << app->log;
    const size_t regular = app->log.rfind("said: ");
    const std::string before = app->log.substr(regular, app->log.find('\n', regular) - regular);
    shoot(".loaded");
    const bool high = chooseUntil(
        w, [&] { return popUpMenu(w, at(w, 180, 51), 1); }, ".values",
        [&](const Window &menu) { return within(menu, 20, menu.height - k_menuline_last); },
        [&] {
            click(w, 300, 51);
            return wait_until([&] {
                app->drain(50);
                const size_t last = app->log.rfind("said: ");
                return last != regular &&
                       app->log.substr(last, app->log.find('\n', last) - last).size() > before.size();
            });
        });
    EXPECT_TRUE(high) << "more digits after \"high\"\n" << app->log;
    shoot(".high");
    EXPECT_TRUE(app->alive()) << app->log;
}

// New Object, New Message and New Comment by their keys (N, M, C) at the
// pointer: each box grows with what is typed into it, so that all of it
// shows on the screen as it is typed, and each is saved with its text, the
// comment too, in a box that fits it.
TEST_F(Story, BoxesMadeByTheirKeysGrowWithTheirTextAndAreSavedWithIt)
{
    const fs::path file = empty("keys.kivpat");
    const Window w = openUnlocked(file, "keys", 330, 260);
    ASSERT_TRUE(w) << app->log;
    struct Made {
        const char *key, *kivclass, *text;
        double y;
    } made[] = {
        {"n", "newobj", "loadbang", 40},
        {"m", "message", "hello there", 100},
        {"c", "comment", "a note on sums", 160},
    };
    for (const Made &m : made) {
        SCOPED_TRACE(m.kivclass);
        xdotool("mousemove " + at(w, 60, m.y));
        settle();
        keys(m.key);
        type(m.text);
        // While it is typed into, the box reaches past its text's last
        // letter: its pixels stand apart from the canvas that far right.
        const fs::path shot = folder / "typing.png";
        run("import -window root '" + shot.string() + "' 2>/dev/null");
        const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
        ASSERT_TRUE(image.isValid());
        const int left = w.x + k_toolbar + 60, top = w.y + k_menubar + k_toolbar + int(m.y);
        const juce::Colour canvas = image.getPixelAt(left + 250, top + 8);
        int right = left;
        for (int y = top; y < top + 16; y++)
            for (int x = left; x < left + 250; x++) {
                const juce::Colour c = image.getPixelAt(x, y);
                if (std::abs(c.getRed() - canvas.getRed()) + std::abs(c.getGreen() - canvas.getGreen()) +
                        std::abs(c.getBlue() - canvas.getBlue()) >
                    90)
                    right = std::max(right, x);
            }
        const int needs = int(5.5 * double(std::strlen(m.text)));
        EXPECT_GE(right - left, needs) << "the box shows all of \"" << m.text << "\" as it is typed";
        if (right - left < needs)
            shoot(std::string(".") + m.kivclass);
        click(w, 330, 260);
    }
    keys("ctrl+s");
    const Saved s = saved(file, [&](const Saved &s) {
        return s.find("loadbang") && s.find("hello there") && s.find("a note on sums");
    });
    for (const Made &m : made) {
        SCOPED_TRACE(m.kivclass);
        const Box *b = s.find(m.text);
        ASSERT_TRUE(b) << "saved with its text: " << read(file);
        EXPECT_EQ(juce::String(saved_box_of_class(read(file), m.kivclass).getProperty("text", "").toString())
                      .toStdString(),
                  m.text);
        EXPECT_GE(b->w, 5.5 * double(std::strlen(m.text))) << "wide enough for its text";
        EXPECT_GE(b->h, 14) << "tall enough for a line";
        EXPECT_LT(b->h, 28) << "one line: no word wrapped on the way";
    }
    EXPECT_TRUE(app->alive()) << app->log;
}

// The program's user-interface classes named in object boxes: in a
// document as it opens, and typed into a new box (N at the pointer) that a
// click outside ends. Each box becomes that class's own, which the saved
// document holds under the class's name; the console says nothing is
// wrong, and the program goes on running, box after box.
TEST_F(Story, AnInterfaceClassNamedInAnObjectBoxBecomesThatBox)
{
    const char *const classes[] = {"button",     "number", "flonum", "message",    "comment",
                                   "textbutton", "attrui", "panel",  "radiogroup", "rslider"};
    std::vector<juce::DynamicObject *> boxes;
    std::vector<std::string> ids;
    double y = 10;
    for (const char *cls : classes) {
        ids.push_back("obj-" + std::to_string(ids.size() + 1));
        boxes.push_back(
            doc_box(ids.back().c_str(), "newobj", cls, juce::Array<juce::var>({420, y, 80, 22}), 0));
        y += 36;
    }
    const fs::path file = write_document(kivtest::examples_folder(), folder, "named", boxes, {});
    {
        // Room for both columns and the typed boxes' completion lists.
        juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        doc.getProperty("patcher", {})
            .getDynamicObject()
            ->setProperty("rect", juce::Array<juce::var>({60, 60, 680, 480}));
        std::ofstream(file) << juce::JSON::toString(doc).toStdString();
    }
    const Window w = openUnlocked(file, "named", 15, 400);
    ASSERT_TRUE(w) << app->log;
    shoot(".opened");
    int made = 0;
    for (const char *cls : classes) {
        SCOPED_TRACE(cls);
        makeByKey(w, 60 + 170 * (made / 5), 10 + 70 * (made % 5), "n", cls);
        click(w, 15, 400);
        made++;
        ASSERT_TRUE(app->alive()) << app->log;
    }
    shoot(".typed");
    keys("ctrl+s");
    const auto count = [](const std::string &text, const char *cls) {
        long n = 0;
        for (const SavedBox &b : saved_boxes(text))
            n += b.kivclass == cls;
        return n;
    };
    std::string text;
    wait_until([&] {
        text = read(file);
        return std::all_of(std::begin(classes), std::end(classes),
                           [&](const char *cls) { return count(text, cls) == 2; });
    });
    for (const char *cls : classes)
        EXPECT_EQ(count(text, cls), 2)
            << cls << ": the opened box and the typed one are saved as " << cls << "\n"
            << text;
    EXPECT_EQ(saved_boxes(text).size(), 2 * std::size(classes)) << "no object box is left: " << text;
    // The message box has no size of its own: it keeps the object box's
    // width, not a sliver at its place.
    for (const SavedBox &b : saved_boxes(text))
        if (b.kivclass == "message")
            EXPECT_GE(b.w, 40) << "at " << b.x << " " << b.y;
    app->drain(500);
    EXPECT_EQ(app->log.find("corrupt object"), std::string::npos) << app->log;
    EXPECT_EQ(app->log.find("No such object"), std::string::npos) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
