// User stories in the started program: kivapp run as a process under the
// display and driven only through the X server, as a user drives it (the
// pointer, the keys, the menu bar, the file panels and the alerts). Each
// story ends in what the user kept: the saved file, the console's rows
// (which the program echoes on its standard error) or a headless run of
// the saved document; and a picture of the screen.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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
    std::vector<std::string> titles()
    {
        std::vector<std::string> t;
        for (const Window &w : windows())
            t.push_back(title(w));
        return t;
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
        xdotool("mousemove " + std::to_string(p.x + p.width / 2) + " " + std::to_string(p.y + p.height - 63) +
                " click 1");
        settle();
        keys("ctrl+a");
        type(file.string());
        // Return takes the panel to the file's folder with its name; the
        // panel's button (at its bottom right) then opens or saves it.
        keys("Return");
        if (const Window still = window(panel, 1000))
            xdotool("mousemove " + std::to_string(still.x + still.width - 56) + " " +
                    std::to_string(still.y + still.height - 24) + " click 1");
        settle();
    }
    // The window takes the keys, as after a click into it.
    void focus(const Window &w)
    {
        xdotool("windowfocus --sync " + w.id);
        settle();
    }

    // A point of the canvas of a window (its top left under the menu bar).
    std::string at(const Window &w, double x, double y)
    {
        return std::to_string(w.x + k_toolbar + int(x)) + " " + std::to_string(w.y + k_menubar + k_toolbar + int(y));
    }
    void click(const Window &w, double x, double y)
    {
        xdotool("mousemove " + at(w, x, y) + " click 1");
        settle();
    }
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
    // A menu of the bar and its line, by their places: the menu's name at
    // `menux` on the bar, the line `line` rows down its pop-up.
    void menu(const Window &w, int menux, int line)
    {
        xdotool("mousemove " + std::to_string(w.x + menux) + " " + std::to_string(w.y + k_menubar / 2) +
                " click 1");
        settle(500);
        xdotool("mousemove " + std::to_string(w.x + menux + 20) + " " +
                std::to_string(w.y + k_menubar + 4 + 22 * line + 11) + " click 1");
        settle(400);
    }

    // Waits for the file to hold what the check wants.
    Saved saved(const fs::path &file, const std::function<bool(const Saved &)> &want)
    {
        Saved s;
        wait_until([&] { return want(s = parse(read(file))); });
        return s;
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
        click(w, 330, 260);
    }
};

// An empty document: two boxes made (by a double click or by N at the
// mouse), "loadbang" and "print hi" typed into them,
// a cord dragged from the first's outlet to the second's inlet, Ctrl+S: the
// saved file holds them, and run headless it prints "hi".
TEST_P(MakingBoxes, AnEmptyDocumentGetsTwoBoxesACordAndSavesAPatchThatPrints)
{
    const fs::path file = empty("first.kivpat");
    start({file.string()});
    const Window w = window("first");
    ASSERT_TRUE(w) << app->log;
    focus(w);
    click(w, 330, 260);
    keys("ctrl+e");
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

// Object ▸ New Object from the menu bar makes an object box where the
// pointer rests over the canvas (under the menu's line), and it is saved.
TEST_F(Story, ObjectNewObjectFromTheMenuBarMakesABox)
{
    const fs::path file = empty("menu.kivpat");
    start({file.string()});
    const Window w = window("menu");
    ASSERT_TRUE(w) << app->log;
    focus(w);
    click(w, 330, 260);
    keys("ctrl+e");
    // Object is the bar's fourth menu, New Object its first line.
    menu(w, 190, 0);
    shoot(".made");
    click(w, 330, 260);
    keys("ctrl+s");
    const Saved s = saved(file, [](const Saved &s) { return s.boxes.size() == 1; });
    ASSERT_EQ(s.boxes.size(), 1u) << read(file) << app->log;
    EXPECT_NEAR(s.boxes[0].x, 190 + 20, 16) << "under the pointer";
    EXPECT_TRUE(app->alive()) << app->log;
}

// Ctrl+N, the same patch, Ctrl+S through the save panel with a typed name:
// the file is written there and the window's title follows the new name.
TEST_F(Story, ANewDocumentIsSavedThroughThePanelUnderATypedName)
{
    start({});
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console) << app->log;
    focus(console);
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
    start({});
    const Window console = window("Kiv Console");
    ASSERT_TRUE(console) << app->log;
    focus(console);
    keys("ctrl+o");
    answerPanel("Open", file);
    EXPECT_TRUE(window("arithmetic")) << app->log;
    EXPECT_TRUE(app->waitFor("sum: 7\n")) << app->log;
}

// The text of an existing box edited ("t 2 5" becomes "t 3 5"): the saved
// file holds the new text and runs to "sum: 8".
TEST_F(Story, EditingABoxsTextChangesWhatTheSavedPatchComputes)
{
    const fs::path file = example("arithmetic.kivpat");
    const Box trigger = *parse(read(file)).find("t 2 5");
    start({file.string()});
    const Window w = window("arithmetic");
    ASSERT_TRUE(w) << app->log;
    focus(w);
    click(w, 260, 240);
    keys("ctrl+e");
    doubleClick(w, trigger.x + trigger.w / 2, trigger.y + trigger.h / 2);
    keys("ctrl+a");
    type("t 3 5");
    click(w, 260, 240);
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
    start({file.string()});
    const Window w = window("arithmetic");
    ASSERT_TRUE(w) << app->log;
    focus(w);
    click(w, 260, 240);
    keys("ctrl+e");
    const struct Step {
        const char *what;
        std::vector<std::string> keys;
        size_t boxes;
        int cords;
    } steps[] = {
        {"Delete", {"Delete"}, 3, 1},
        {"Ctrl+Z", {"ctrl+z"}, 4, 4},
        {"Ctrl+Shift+Z", {"ctrl+shift+z"}, 3, 1},
        {"Ctrl+Z again", {"ctrl+z"}, 4, 4},
        {"Ctrl+C, Ctrl+V", {"ctrl+c", "ctrl+v"}, 5, 4},
        {"Ctrl+D", {"ctrl+d"}, 6, 4},
    };
    click(w, plus.x + plus.w / 2, plus.y + plus.h / 2);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Copy and duplicate take the box chosen anew with a click.
        if (std::string(step.what) == "Ctrl+C, Ctrl+V" || std::string(step.what) == "Ctrl+D")
            click(w, plus.x + plus.w / 2, plus.y + plus.h / 2);
        for (const std::string &k : step.keys)
            keys(k);
        // The edit marks the window dirty; a key the loaded server dropped
        // is pressed again, as a user would.
        if (!window("*arithmetic", 5000))
            for (const std::string &k : step.keys)
                keys(k);
        EXPECT_TRUE(window("*arithmetic")) << "the step changed nothing";
        keys("ctrl+s");
        const Saved s = saved(
            file, [&](const Saved &s) { return s.boxes.size() == step.boxes && s.cords == step.cords; });
        EXPECT_EQ(s.boxes.size(), step.boxes) << read(file);
        EXPECT_EQ(s.cords, step.cords) << read(file);
    }
    shoot(".duplicated");
    EXPECT_TRUE(app->alive()) << app->log;
}

// A box whose class does not exist: the console names the class, the box
// keeps its text (its placeholder is drawn: see the picture) and is saved.
TEST_F(Story, ABoxOfAClassThatDoesNotExistIsKeptAndNamedInTheConsole)
{
    const fs::path file = empty("unknown.kivpat");
    start({file.string()});
    const Window w = window("unknown");
    ASSERT_TRUE(w) << app->log;
    focus(w);
    click(w, 330, 260);
    keys("ctrl+e");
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
    // Open, Inspector, Open Help, Open Reference, then Messages (the trigger
    // has no attributes of its own, so no Attributes submenu): its first
    // entry is "bang".
    for (int i = 0; i < 5; i++)
        keys("Down");
    keys("Right");
    shoot(".messages");
    keys("Return");
    EXPECT_TRUE(wait_until([&] {
        app->drain(50);
        size_t n = 0;
        for (size_t at = app->log.find("sum: 7"); at != std::string::npos; at = app->log.find("sum: 7", at + 1))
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
    doc.getProperty("patcher", {}).getDynamicObject()->setProperty("rect",
                                                                   juce::Array<juce::var>({100, 100, 760, 420}));
    const fs::path file = folder / "arithmetic.kivpat";
    std::ofstream(file) << juce::JSON::toString(doc).toStdString();
    const Box trigger = *parse(read(file)).find("t 2 5");
    start({file.string()});
    const Window w = window("arithmetic");
    ASSERT_TRUE(w) << app->log;
    focus(w);
    click(w, 500, 300);
    keys("ctrl+e");
    auto toggle = [&] {
        // Window is the bar's seventh menu; Magnifier its eighth line.
        xdotool("mousemove " + std::to_string(w.x + 416) + " " + std::to_string(w.y + k_menubar / 2) + " click 1");
        settle(500);
        for (int i = 0; i < 8; i++)
            keys("Down");
        keys("Return");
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
    xdotool("mousemove " + std::to_string(m.x + 100) + " " + std::to_string(m.y + 100) + " click 1");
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
    xdotool("mousemove " + std::to_string(m.x + 100) + " " + std::to_string(m.y + 4));
    settle(200);
    xdotool("mousedown 1");
    for (int step = 1; step <= 5; step++) {
        xdotool("mousemove " + std::to_string(m.x + 100 - 30 * step) + " " + std::to_string(m.y + 4 + 20 * step));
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
// leaves the file, Cancel leaves both).
TEST_F(Story, ClosingADirtyWindowAsksAndEachAnswerKeepsItsPromise)
{
    const struct {
        const char *answer;
        double at; // across the alert
        bool closes, writes;
    } answers[] = {
        {"Save", 0.19, true, true}, {"Cancel", 0.79, false, false}, {"Don't Save", 0.5, true, false}};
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
        shoot(std::string(".") + (a.closes ? a.writes ? "save" : "dontsave" : "cancel"));
        // The alert's row of buttons: Save, Don't Save, Cancel.
        xdotool("mousemove " + std::to_string(alert.x + int(alert.width * a.at)) + " " +
                std::to_string(alert.y + alert.height - 25) + " click 1");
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

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
