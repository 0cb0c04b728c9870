// The started program's mapping overlay, with the loopback MIDI driver and
// the outside "paramlevel" box (a number that can be a parameter) beside the
// document: a Ctrl+click in mapping mode makes the box a parameter; a
// controller the patch sends through "Loopback Out 1" comes back in and
// moves the box it is mapped to; the box's mapping menu removes its mapping.
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::k_menubar;
using kivtest::k_toolbar;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;

std::string read(const fs::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The paramlevel box's middle, in canvas units.
constexpr int k_levelx = 100, k_levely = 61;

class MappingOverlayStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_mapoverlay_story_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        fs::copy_file(fs::path(KIV_TEST_BUNDLE_DIR) / "paramlevel.kvo", folder / "paramlevel.kvo");
        setenv("KIV_MIDIDRIVER_PATH", (kivtest::build_folder() / "testdrivers").c_str(), 1);
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        unsetenv("KIV_MIDIDRIVER_PATH");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A locked document: the paramlevel box, and a key box whose typed
    // characters a ctlout box sends as controller 7 on channel 1. Mapped:
    // the box is the parameter "level", which controller 7 drives.
    fs::path document(const char *name, bool mapped)
    {
        const fs::path file = folder / name;
        const std::string parameter =
            mapped ? R"(, "saved_object_attributes" : { "parameter_enable" : 1 }, "saved_attribute_attributes" :
              { "valueof" : { "parameter_longname" : "level", "parameter_shortname" : "level" } })"
                   : "";
        const std::string table =
            mapped ? R"(, "parameters" : { "obj-1" : [ "level", "level", 0 ] }, "parameter_map" :
              { "midi" : { "level" : { "srcname" : "7.ctrl.0.chan.midi", "min" : 0.0, "max" : 127.0 } } })"
                   : "";
        std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 500, 360 ],
            "locked" : 1, "boxes" : [
            { "box" : { "kivclass" : "newobj", "text" : "paramlevel", "id" : "obj-1", "numinlets" : 1,
              "numoutlets" : 0, "patching_rect" : [ 60, 50, 80, 22 ])"
                            << parameter << R"( } },
            { "box" : { "kivclass" : "newobj", "text" : "key", "id" : "obj-2", "numinlets" : 0,
              "numoutlets" : 4, "patching_rect" : [ 60, 150, 50, 22 ] } },
            { "box" : { "kivclass" : "newobj", "text" : "ctlout 7 1", "id" : "obj-3", "numinlets" : 3,
              "numoutlets" : 0, "patching_rect" : [ 60, 200, 70, 22 ] } } ],
            "lines" : [ { "patchline" : { "source" : [ "obj-2", 0 ], "destination" : [ "obj-3", 0 ] } } ])"
                            << table << " } }";
        return file;
    }

    void start(const fs::path &file)
    {
        app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
        ASSERT_TRUE(app->waitFor("code: ")) << app->log;
        w = app->waitForWindow(file.stem().string());
        ASSERT_FALSE(w.empty()) << app->log;
        settle(500);
        g = kivtest::geometry(w);
    }
    void focus()
    {
        xdotool("windowfocus --sync " + w);
        settle(200);
    }
    std::string at(int x, int y) const
    {
        return std::to_string(g.x + k_toolbar + x) + " " + std::to_string(g.y + k_menubar + k_toolbar + y);
    }
    void keys(const std::string &k)
    {
        xdotool("key --clearmodifiers " + k);
        settle(300);
    }
    // The number the box posted last after `from` in the log, or -1.
    double posted(size_t from)
    {
        const size_t line = app->log.rfind("paramlevel ");
        if (line == std::string::npos || line < from)
            return -1;
        return std::atof(app->log.c_str() + line + 11);
    }
    // A typed character, until the box posts a new number.
    double typeUntilPosted(const char *key)
    {
        for (int attempt = 0; attempt < 3; attempt++) {
            app->drain(0);
            const size_t from = app->log.size();
            keys(key);
            if (wait_until([&] {
                    app->drain(20);
                    return posted(from) >= 0;
                }, 4000))
                return posted(from);
        }
        return -1;
    }
    static juce::var saved(const fs::path &file)
    {
        const juce::var doc = juce::JSON::parse(juce::String::fromUTF8(read(file).c_str()));
        return doc.getProperty("patcher", {});
    }
    // The saved paramlevel box's parameter mode, in the patcher or in a
    // patcher its boxes hold.
    static juce::var parameterMode(const juce::var &patcher)
    {
        const juce::var all = patcher.getProperty("boxes", {});
        if (auto *boxes = all.getArray())
            for (const juce::var &entry : *boxes) {
                const juce::var box = entry.getProperty("box", {});
                if (box.getProperty("text", {}).toString() == "paramlevel")
                    return box.getProperty("saved_object_attributes", {}).getProperty("parameter_enable", {});
                if (const juce::var inner = parameterMode(box.getProperty("patcher", {})); !inner.isVoid())
                    return inner;
            }
        return {};
    }
    static juce::var parameterMode(const fs::path &file) { return parameterMode(saved(file)); }
    void clickLevel(const char *modifier = nullptr, int button = 1)
    {
        xdotool("mousemove " + at(k_levelx, k_levely));
        settle(150);
        const std::string b = std::to_string(button);
        xdotool(modifier ? "keydown " + std::string(modifier) + " click " + b + " keyup " + modifier
                         : "click " + b);
        settle(400);
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
    std::string w;
    kivtest::Geometry g;
};

// In MIDI mapping mode a Ctrl+click on a box that can be a parameter makes
// it one, with the learning focus; saved, the document lists it; Ctrl+Z
// takes the parameter back.
TEST_F(MappingOverlayStory, ACtrlClickMakesTheBoxAParameterAsOneUndoableStep)
{
    const fs::path file = document("levels.kivpat", false);
    start(file);
    focus();
    keys("ctrl+shift+m");
    settle(400);
    clickLevel("ctrl");
    kivtest::shoot_screen(".focus");
    keys("ctrl+shift+m");
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return int(parameterMode(file)) == 1; })) << read(file) << app->log;
    EXPECT_TRUE(saved(file).getProperty("parameters", {}).hasProperty("obj-1")) << read(file);

    keys("ctrl+z");
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return !saved(file).getProperty("parameters", {}).hasProperty("obj-1"); }))
        << read(file);
    EXPECT_NE(int(parameterMode(file)), 1) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// A controller sent through "Loopback Out 1" comes back on "Loopback In 1"
// and moves the box it is mapped to: "z" sends 122, "a" 97.
TEST_F(MappingOverlayStory, AMappedControllerFromTheLoopbackMovesTheBox)
{
    start(document("mapped.kivpat", true));
    focus();
    // The canvas takes the keys.
    xdotool("mousemove " + at(300, 100) + " click 1");
    settle(300);
    const double high = typeUntilPosted("z");
    const double low = typeUntilPosted("a");
    app->drain(300);
    EXPECT_DOUBLE_EQ(high, 122) << app->log;
    EXPECT_DOUBLE_EQ(low, 97) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// The box's mapping menu (a right click in mapping mode) removes its MIDI
// mapping: saved, the document keeps none, and the controller moves nothing.
TEST_F(MappingOverlayStory, TheBoxMappingMenuRemovesTheBoxsMapping)
{
    const fs::path file = document("unmap.kivpat", true);
    start(file);
    focus();
    keys("ctrl+shift+m");
    settle(400);
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; attempt++) {
        const long before = app->shownWindows();
        clickLevel(nullptr, 3);
        shown = wait_until([&] { return app->shownWindows() > before; }, 3000);
    }
    ASSERT_TRUE(shown) << "the mapping menu: " << app->log;
    kivtest::shoot_screen(".menu");
    // "Remove Mapping", the menu's first line, beside the pointer.
    xdotool("mousemove " + at(k_levelx + 75, k_levely + 14) + " click 1");
    settle(400);
    kivtest::shoot_screen(".chosen");
    // The menu held the keys: the window takes them again.
    focus();
    keys("ctrl+shift+m");
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        app->drain(20);
        return !saved(file).getProperty("parameter_map", {}).hasProperty("midi");
    }))
        << read(file) << app->log;
    EXPECT_EQ(int(parameterMode(file)), 1) << "the box stays a parameter: " << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

// In a view held in a box (an embedded patcher), the held view has an
// overlay of its own: a Ctrl+click on the box inside it makes that box a
// parameter.
TEST_F(MappingOverlayStory, ACtrlClickReachesABoxInAnEmbeddedPatcher)
{
    const fs::path file = folder / "held.kivpat";
    std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 500, 360 ], "locked" : 1,
        "boxes" : [ { "box" : { "kivclass" : "bpatcher", "embed" : 1, "id" : "obj-1", "numinlets" : 0,
        "numoutlets" : 0, "offset" : [ 0.0, 0.0 ], "patching_rect" : [ 30, 20, 220, 140 ],
        "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 220, 140 ], "boxes" : [
          { "box" : { "kivclass" : "newobj", "text" : "paramlevel", "id" : "obj-2", "numinlets" : 1,
            "numoutlets" : 0, "patching_rect" : [ 30, 30, 80, 22 ] } } ], "lines" : [ ] } } } ],
        "lines" : [ ] } })";
    start(file);
    focus();
    keys("ctrl+shift+m");
    settle(400);
    // The inner box's middle: the holder's corner plus the box's.
    xdotool("mousemove " + at(30 + 30 + 40, 20 + 30 + 11));
    settle(150);
    xdotool("keydown ctrl click 1 keyup ctrl");
    settle(400);
    kivtest::shoot_screen(".focus");
    keys("ctrl+shift+m");
    keys("ctrl+s");
    EXPECT_TRUE(wait_until([&] { return int(parameterMode(file)) == 1; })) << read(file) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

// In MIDI mapping mode Tab gives the learning focus to the parameters in
// turn, top to bottom (its frame shows on the focused box alone), Shift+Tab
// goes back, and Escape leaves mapping mode (the overlay goes).
TEST_F(MappingOverlayStory, TabMovesTheMappingFocusAndEscapeLeavesMappingMode)
{
    const fs::path file = folder / "two.kivpat";
    const std::string param = R"(, "saved_object_attributes" : { "parameter_enable" : 1 } } },)";
    std::ofstream(file)
        << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 500, 360 ], "locked" : 1,
        "boxes" : [
        { "box" : { "kivclass" : "newobj", "text" : "paramlevel", "id" : "obj-1", "numinlets" : 1,
          "numoutlets" : 0, "patching_rect" : [ 60, 50, 80, 22 ])"
        << param << R"(
        { "box" : { "kivclass" : "newobj", "text" : "paramlevel", "id" : "obj-2", "numinlets" : 1,
          "numoutlets" : 0, "patching_rect" : [ 60, 150, 80, 22 ])"
        << param.substr(0, param.size() - 1) << R"( ], "lines" : [ ] } })";
    start(file);
    focus();
    xdotool("mousemove " + at(300, 250) + " click 1");
    settle(300);
    auto pixel = [&](int x, int y) {
        return kivtest::screen_image().getPixelAt(g.x + k_toolbar + x, g.y + k_menubar + k_toolbar + y);
    };
    // Just outside each box's left edge, where the focus frame runs.
    const int fx = 57, upper = 61, lower = 161;
    const juce::Colour plainUpper = pixel(fx, upper), plainLower = pixel(fx, lower);
    keys("ctrl+shift+m");
    settle(500);
    const juce::Colour overlaid = pixel(fx, upper);
    keys("Tab");
    kivtest::shoot_screen(".first");
    const juce::Colour firstUpper = pixel(fx, upper), firstLower = pixel(fx, lower);
    EXPECT_NE(firstUpper, firstLower) << "the upper box alone has the focus";
    keys("Tab");
    kivtest::shoot_screen(".second");
    EXPECT_EQ(pixel(fx, lower), firstUpper) << "the lower box has it now";
    EXPECT_EQ(pixel(fx, upper), firstLower);
    keys("shift+Tab");
    EXPECT_EQ(pixel(fx, upper), firstUpper) << "Shift+Tab goes back";

    keys("Escape");
    settle(400);
    kivtest::shoot_screen(".left");
    EXPECT_EQ(pixel(fx, upper), plainUpper) << "Escape took the overlay away";
    EXPECT_EQ(pixel(fx, lower), plainLower);
    EXPECT_NE(overlaid, plainUpper) << "the overlay showed while mapping";
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
