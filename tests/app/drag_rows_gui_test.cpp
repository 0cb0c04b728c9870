// Rows dragged out of lists onto a patcher in the started program, with the
// X pointer: a class of the object browser box (in a locked window) dropped
// on another window's canvas makes a box of that class where it lands; an
// inspector's row dropped on the canvas makes its attribute's message box
// there, and one Undo takes it away again; dropped on a box, the message
// box stands above it, connected to its inlet.
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The saved boxes whose text (or class, for a box without text) is name.
juce::Array<juce::var> saved_boxes(const fs::path &file, const juce::String &name)
{
    juce::Array<juce::var> found;
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
    if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
        for (const juce::var &entry : *boxes) {
            const juce::var box = entry.getProperty("box", {});
            if (box.getProperty("text", box.getProperty("kivclass", "")).toString() == name)
                found.add(box);
        }
    return found;
}

// The saved cords.
juce::Array<juce::var> savedLines(const fs::path &file)
{
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
    if (auto *lines = doc.getProperty("patcher", {}).getProperty("lines", {}).getArray())
        return *lines;
    return {};
}

std::string document(const char *rect, const char *boxes, int locked)
{
    return std::string(R"({ "patcher" : { "fileversion" : 1, "rect" : )") + rect + R"(, "locked" : )" +
           std::to_string(locked) + R"(, "boxes" : [ )" + boxes + R"( ], "lines" : [ ] } })";
}

class DragRowsStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_drag_rows_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path write(const char *name, const std::string &text)
    {
        std::ofstream(folder / name) << text;
        return folder / name;
    }
    // The window of a document by its title, once it stands still.
    Geometry window(const std::string &title)
    {
        const std::string id = app->waitForWindow(title);
        if (id.empty())
            return {};
        ids[title] = id;
        Geometry g = geometry(id);
        for (int i = 0; i < 20; i++) {
            settle(100);
            const Geometry now = geometry(id);
            if (now.x == g.x && now.y == g.y && now.width == g.width && now.height == g.height)
                break;
            g = now;
        }
        return g;
    }
    // A point of a patcher window's canvas, on the screen.
    static juce::Point<int> canvas(const Geometry &w, int x, int y)
    {
        return {w.x + k_toolbar + x, w.y + k_menubar + k_toolbar + y};
    }
    static std::string text(juce::Point<int> p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    // A press at one point, the pointer moved in steps (the toolkit's drag
    // begins once it has moved a few pixels), and a release at the other.
    void dragPointer(juce::Point<int> from, juce::Point<int> to)
    {
        xdotool("mousemove " + text(from));
        settle(300);
        xdotool("mousedown 1");
        settle(200);
        for (int step = 1; step <= 12; step++) {
            const juce::Point<int> p = from + (to - from) * step / 12;
            xdotool("mousemove " + text(p));
            settle(60);
        }
        // The toolkit looks for the target under the pointer on its own
        // timer as well: a rest over it before the release.
        settle(500);
        kivtest::shoot_screen(".over");
        xdotool("mouseup 1");
        settle(400);
    }
    void keysTo(const std::string &title, const std::string &combo)
    {
        xdotool("windowfocus --sync " + ids[title]);
        settle(200);
        xdotool("key --clearmodifiers " + combo);
        settle(300);
    }

    void dragsPlusOutOf(const char *kivclass, bool openSection);
    Geometry openInspector(const fs::path &file, const char *rect, juce::Point<int> inside);
    static juce::var savedMessage(const fs::path &file);
    juce::var savedDrop(const fs::path &file, bool withCord);
    bool undoesDrop(const fs::path &file);

    fs::path folder;
    std::unique_ptr<Kivapp> app;
    std::map<std::string, std::string> ids;
};

// A catalogue list's second row, "+" (rows of 22 under the section's header;
// the query list's section opens with a click on its header first), dragged
// from a locked window onto the empty window's canvas makes a "+" box there,
// which the saved document keeps at the drop point.
void DragRowsStory::dragsPlusOutOf(const char *kivclass, bool openSection)
{
    const std::string box = std::string(R"({ "box" : { "kivclass" : ")") + kivclass +
                            R"(", "id" : "obj-1", "patching_rect" : [ 10, 10, 200, 300 ] } })";
    const fs::path browser = write("browser.kivpat", document("[ 20, 80, 360, 420 ]", box.c_str(), 1));
    const fs::path target = write("target.kivpat", document("[ 560, 80, 400, 320 ]", "", 0));
    app = std::make_unique<Kivapp>(std::vector<std::string>{browser.string(), target.string()}, false,
                                   folder / "home");
    ASSERT_TRUE(app->waitFor("MIDI is off") || app->waitFor("code: ")) << app->log;
    const Geometry b = window("browser");
    const Geometry t = window("target");
    ASSERT_TRUE(b.width > 0 && t.width > 0) << app->log;
    ASSERT_GT(t.x, b.x + b.width) << "the two windows side by side";
    if (openSection)
        kivtest::click_at(canvas(b, 20, 21).x, canvas(b, 20, 21).y);
    kivtest::shoot_screen(".before");

    dragPointer(canvas(b, 10 + 60, 10 + 22 + 22 + 11), canvas(t, 120, 90));
    kivtest::shoot_screen(".dropped");
    // The new box takes its text in its editor; a click on the empty canvas
    // ends the edit.
    kivtest::click_at(canvas(t, 300, 250).x, canvas(t, 300, 250).y);
    keysTo("target", "ctrl+s");
    const bool saved = wait_until([&] { return saved_boxes(target, "+").size() == 1; });
    app->drain(200);
    ASSERT_TRUE(saved) << read(target) << app->log;
    const juce::var r = saved_boxes(target, "+")[0].getProperty("patching_rect", {});
    ASSERT_TRUE(r.isArray() && r.size() == 4) << read(target);
    EXPECT_NEAR(double(r[0]), 120, 12) << "at the drop point";
    EXPECT_NEAR(double(r[1]), 90, 12);
    EXPECT_TRUE(saved_boxes(browser, "+").isEmpty()) << "the locked list's patcher is unchanged";
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(DragRowsStory, AClassDraggedFromTheObjectBrowserMakesItsBoxWhereItDrops)
{
    dragsPlusOutOf("obc", false);
}

TEST_F(DragRowsStory, AnObjectDraggedFromAQueryListMakesItsBoxWhereItDrops)
{
    dragsPlusOutOf("querylist", true);
}

// The window of "print hello" (at rect), its box selected with a click at
// the canvas point inside it and Ctrl+I: the inspector, moved beside the
// window; its place on the screen.
Geometry DragRowsStory::openInspector(const fs::path &file, const char *rect, juce::Point<int> inside)
{
    const std::string box = std::string(R"({ "box" : { "kivclass" : "newobj", "text" : "print hello", "id" : "obj-1",
                    "numinlets" : 1, "numoutlets" : 0, "patching_rect" : )") + rect + " } }";
    std::ofstream(file) << document("[ 20, 80, 400, 320 ]", box.c_str(), 0);
    app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
    if (!app->waitFor("MIDI is off") && !app->waitFor("code: "))
        return {};
    const Geometry w = window("inspected");
    if (w.width <= 0)
        return {};
    kivtest::click_at(canvas(w, inside.x, inside.y).x, canvas(w, inside.x, inside.y).y);
    keysTo("inspected", "ctrl+i");
    // The inspector of a box is titled by the box's class.
    const std::string inspector = app->waitForWindow("print inspector");
    if (inspector.empty())
        return {};
    // Beside the patcher window, where nothing covers either.
    xdotool("windowmove --sync " + inspector + " 600 80");
    settle(500);
    kivtest::shoot_screen(".inspector");
    return geometry(inspector);
}

// The first message box the saved document holds, or void.
juce::var DragRowsStory::savedMessage(const fs::path &file)
{
    const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
    if (auto *boxes = doc.getProperty("patcher", {}).getProperty("boxes", {}).getArray())
        for (const juce::var &entry : *boxes)
            if (entry.getProperty("box", {}).getProperty("kivclass", "") == "message")
                return entry.getProperty("box", {});
    return {};
}

// The document saved after a drop until it holds the message box (and,
// with a cord wanted, a cord): that box, its text "<attribute> $1"; else void.
juce::var DragRowsStory::savedDrop(const fs::path &file, bool withCord)
{
    keysTo("inspected", "ctrl+s");
    const bool saved =
        wait_until([&] { return !savedMessage(file).isVoid() && (!withCord || !savedLines(file).isEmpty()); });
    app->drain(200);
    const juce::var box = saved ? savedMessage(file) : juce::var();
    EXPECT_TRUE(box.isVoid() || box.getProperty("text", "").toString().endsWith(" $1")) << read(file);
    return box;
}

// One Undo and a save: true once the message box and every cord are gone,
// the inspected box being kept.
bool DragRowsStory::undoesDrop(const fs::path &file)
{
    keysTo("inspected", "ctrl+z");
    keysTo("inspected", "ctrl+s");
    return wait_until([&] { return savedMessage(file).isVoid() && savedLines(file).isEmpty(); }) &&
           saved_boxes(file, "print hello").size() == 1;
}

// A box selected in an unlocked window and Ctrl+I show its inspector; its
// first row dragged onto the canvas makes the message box of that
// attribute there ("<name> $1"), and one Undo takes it away.
TEST_F(DragRowsStory, AnInspectorRowDroppedOnTheCanvasMakesItsAttributesMessageBox)
{
    const fs::path file = folder / "inspected.kivpat";
    const Geometry i = openInspector(file, "[ 30, 30, 80, 22 ]", {60, 41});
    ASSERT_GT(i.width, 0) << (app ? app->log : "");
    const Geometry w = geometry(ids["inspected"]);

    // The first row of the first section, under the tabs, search and header.
    dragPointer({i.x + 60, i.y + k_menubar + 96}, canvas(w, 150, 160));
    kivtest::shoot_screen(".dropped");
    const juce::var box = savedDrop(file, false);
    ASSERT_FALSE(box.isVoid()) << read(file) << app->log;
    const juce::var r = box.getProperty("patching_rect", {});
    ASSERT_TRUE(r.isArray() && r.size() == 4) << read(file);
    EXPECT_NEAR(double(r[0]), 150, 12) << "at the drop point";
    EXPECT_NEAR(double(r[1]), 160, 12);
    // Sized to its text inside the margins, as tall as a box typed in, and
    // drawn as a message box at once: its frame runs along its bottom edge,
    // where bare text would leave the canvas showing.
    EXPECT_EQ(double(r[3]), 22) << read(file);
    const juce::Point<int> corner = canvas(w, int(double(r[0])), int(double(r[1])));
    const int width = int(double(r[2])), edge = corner.y + int(double(r[3])) - 1;
    EXPECT_GT(kivtest::dark_pixels(corner.x + 2, edge, width - 4, 1, 0.7f), (width - 4) * 8 / 10)
        << "no frame along the message box's bottom edge";
    EXPECT_TRUE(savedLines(file).isEmpty()) << "dropped beside every box: no cord\n" << read(file);

    EXPECT_TRUE(undoesDrop(file)) << "one Undo takes the drop away\n" << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// The same row dropped on the box itself: the message box stands above the
// box with a cord from its outlet to the box's inlet, and one Undo takes
// both away.
TEST_F(DragRowsStory, AnInspectorRowDroppedOnABoxConnectsItsMessageBoxToIt)
{
    const fs::path file = folder / "inspected.kivpat";
    const Geometry i = openInspector(file, "[ 60, 150, 80, 22 ]", {90, 161});
    ASSERT_GT(i.width, 0) << (app ? app->log : "");
    const Geometry w = geometry(ids["inspected"]);

    dragPointer({i.x + 60, i.y + k_menubar + 96}, canvas(w, 100, 161));
    kivtest::shoot_screen(".ontobox");
    const juce::var box = savedDrop(file, true);
    ASSERT_FALSE(box.isVoid()) << read(file) << app->log;
    const juce::var r = box.getProperty("patching_rect", {});
    ASSERT_TRUE(r.isArray() && r.size() == 4) << read(file);
    EXPECT_NEAR(double(r[0]), 60, 2) << "at the box's left";
    EXPECT_NEAR(double(r[1]), 110, 2) << "40 above its top";
    const juce::Array<juce::var> lines = savedLines(file);
    ASSERT_EQ(lines.size(), 1) << read(file);
    const juce::var line = lines[0].getProperty("patchline", {});
    EXPECT_EQ(line.getProperty("source", {})[0].toString(), box.getProperty("id", "").toString()) << read(file);
    EXPECT_EQ(int(line.getProperty("source", {})[1]), 0);
    EXPECT_EQ(line.getProperty("destination", {})[0].toString(), "obj-1") << read(file);
    EXPECT_EQ(int(line.getProperty("destination", {})[1]), 0);

    EXPECT_TRUE(undoesDrop(file)) << "one Undo takes the box and its cord away\n" << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
