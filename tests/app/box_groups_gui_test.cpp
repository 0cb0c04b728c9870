// Box groups in the started program: two boxes chosen with a rubber band
// become a group through Arrange > Group, which the view outlines; a drag
// of one member moves both, and undo takes back the move and then the
// group; a grouped box deleted and the deletion undone is in its group again.
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <map>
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

// The Arrange menu's place on the bar and its Group and Ungroup lines (ten
// lines and three separators above them).
constexpr int k_arrangex = 262, k_groupline = k_menubar + 2 + 10 * 22 + 3 * 10;

class BoxGroupStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_boxgroup_story_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        file = folder / "grouped.kivpat";
        std::ofstream(file) << R"({ "patcher" : { "fileversion" : 1, "rect" : [ 100, 100, 640, 420 ],
            "locked" : 0, "boxes" : [
            { "box" : { "kivclass" : "newobj", "text" : "t 1", "id" : "obj-1", "numinlets" : 1,
              "numoutlets" : 1, "patching_rect" : [ 60, 50, 40, 22 ] } },
            { "box" : { "kivclass" : "newobj", "text" : "t 2", "id" : "obj-2", "numinlets" : 1,
              "numoutlets" : 1, "patching_rect" : [ 60, 110, 40, 22 ] } },
            { "box" : { "kivclass" : "newobj", "text" : "t 3", "id" : "obj-3", "numinlets" : 1,
              "numoutlets" : 1, "patching_rect" : [ 300, 200, 40, 22 ] } } ], "lines" : [ ] } })";
        app = std::make_unique<Kivapp>(std::vector<std::string>{file.string()}, false, folder / "home");
        ASSERT_TRUE(app->waitFor("code: ")) << app->log;
        w = app->waitForWindow("grouped");
        ASSERT_FALSE(w.empty()) << app->log;
        settle(500);
        g = kivtest::geometry(w);
        xdotool("windowfocus --sync " + w);
        settle(200);
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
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
    void drag(int x0, int y0, int x1, int y1)
    {
        xdotool("mousemove " + at(x0, y0));
        settle(200);
        xdotool("mousedown 1");
        settle(100);
        for (int step = 1; step <= 6; step++) {
            xdotool("mousemove " + at(x0 + (x1 - x0) * step / 6, y0 + (y1 - y0) * step / 6));
            settle(40);
        }
        xdotool("mouseup 1");
        settle(400);
    }
    void click(int x, int y)
    {
        xdotool("mousemove " + at(x, y) + " click 1");
        settle(300);
    }
    // Arrange > Group or Ungroup from the window's menu bar.
    void arrange(bool group)
    {
        const std::string bar = std::to_string(g.x + k_arrangex) + " " + std::to_string(g.y + k_menubar / 2);
        xdotool("mousemove " + bar + " click 1");
        settle(700);
        const std::string line = std::to_string(g.x + k_arrangex + 20) + " " +
                                 std::to_string(g.y + k_groupline + (group ? 0 : 22) + 11);
        xdotool("mousemove " + line);
        settle(200);
        xdotool("click 1");
        settle(600);
    }
    // The saved document: each box's left and top by id, and the groups as
    // lists of ids ("obj-1 obj-2").
    struct Saved {
        std::map<std::string, std::pair<int, int>> where;
        std::vector<std::string> groups;
    };
    Saved saved()
    {
        Saved s;
        const juce::var patcher =
            juce::JSON::parse(juce::String::fromUTF8(read(file).c_str())).getProperty("patcher", {});
        if (auto *boxes = patcher.getProperty("boxes", {}).getArray())
            for (const juce::var &entry : *boxes) {
                const juce::var box = entry.getProperty("box", {});
                if (auto *r = box.getProperty("patching_rect", {}).getArray(); r && r->size() == 4)
                    s.where[box.getProperty("id", "").toString().toStdString()] = {int((*r)[0]),
                                                                                   int((*r)[1])};
            }
        if (auto *groups = patcher.getProperty("boxgroups", {}).getArray())
            for (const juce::var &group : *groups) {
                std::string ids;
                if (auto *members = group.getProperty("boxes", {}).getArray())
                    for (const juce::var &id : *members)
                        ids += (ids.empty() ? "" : " ") + id.toString().toStdString();
                s.groups.push_back(ids);
            }
        return s;
    }
    // Ctrl+S until the file shows what the check wants.
    Saved save(const std::function<bool(const Saved &)> &want)
    {
        Saved s;
        for (int attempt = 0; attempt < 3; attempt++) {
            keys("ctrl+s");
            if (wait_until([&] { return want(s = saved()); }, 4000))
                break;
        }
        return s;
    }
    // How many pixels of a column of the screen differ from the canvas's
    // background at the column's top: an outline drawn down it.
    int drawn(int x, int y0, int y1)
    {
        const juce::Image screen = kivtest::screen_image();
        const int sx = g.x + k_toolbar + x, top = g.y + k_menubar + k_toolbar;
        const juce::Colour bg = screen.getPixelAt(sx + 30, top + y0);
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int dx = -1; dx <= 1; dx++) {
                const juce::Colour c = screen.getPixelAt(sx + dx, top + y);
                if (std::abs(c.getRed() - bg.getRed()) + std::abs(c.getGreen() - bg.getGreen()) +
                        std::abs(c.getBlue() - bg.getBlue()) >
                    24)
                    n++;
            }
        return n;
    }

    fs::path folder, file;
    std::unique_ptr<Kivapp> app;
    std::string w;
    kivtest::Geometry g;
};

TEST_F(BoxGroupStory, GroupedBoxesMoveTogetherAndUndoTakesBackTheMoveThenTheGroup)
{
    // The band takes the two boxes on the left.
    drag(30, 30, 130, 150);
    arrange(true);
    kivtest::shoot_screen(".grouped");
    // The outline, with its handles while the group is selected, runs down
    // the left edge of the pair, also between them where no box is.
    EXPECT_GT(drawn(60, 80, 100), 10) << "the group's outline is drawn";
    Saved s = save([](const Saved &s) { return !s.groups.empty(); });
    ASSERT_EQ(s.groups, (std::vector<std::string>{"obj-1 obj-2"})) << read(file) << app->log;

    // A click on the empty canvas, then a drag of the lower box: the group
    // goes with it.
    click(400, 60);
    drag(80, 121, 140, 161);
    s = save([](const Saved &s) { return s.where.count("obj-1") && s.where.at("obj-1").first > 60; });
    EXPECT_EQ(s.where["obj-1"], std::make_pair(120, 90)) << read(file);
    EXPECT_EQ(s.where["obj-2"], std::make_pair(120, 150)) << read(file);
    EXPECT_EQ(s.where["obj-3"], std::make_pair(300, 200)) << "the box outside the group stays";

    keys("ctrl+z");
    s = save([](const Saved &s) { return s.where.count("obj-1") && s.where.at("obj-1").first == 60; });
    EXPECT_EQ(s.where["obj-1"], std::make_pair(60, 50)) << read(file);
    EXPECT_EQ(s.where["obj-2"], std::make_pair(60, 110)) << read(file);
    EXPECT_EQ(s.groups.size(), 1u) << "the group stays after the move's undo";

    keys("ctrl+z");
    s = save([](const Saved &s) { return s.groups.empty(); });
    EXPECT_TRUE(s.groups.empty()) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(BoxGroupStory, UngroupAndDeletingAGroupedBoxAreUndoneWithTheirGroups)
{
    drag(30, 30, 130, 150);
    arrange(true);
    Saved s = save([](const Saved &s) { return !s.groups.empty(); });
    ASSERT_EQ(s.groups.size(), 1u) << read(file) << app->log;

    // Ungroup, with the group still selected; undone.
    arrange(false);
    s = save([](const Saved &s) { return s.groups.empty(); });
    EXPECT_TRUE(s.groups.empty()) << read(file);
    keys("ctrl+z");
    s = save([](const Saved &s) { return !s.groups.empty(); });
    EXPECT_EQ(s.groups, (std::vector<std::string>{"obj-1 obj-2"})) << read(file);

    // The upper box alone (a double click picks one member) deleted: the
    // group of two is gone with it; undo brings back box and group.
    click(400, 60);
    xdotool("mousemove " + at(80, 61) + " click --repeat 2 --delay 80 1");
    settle(400);
    keys("Delete");
    s = save([](const Saved &s) { return s.where.size() == 2; });
    EXPECT_EQ(s.where.count("obj-1"), 0u) << read(file);
    EXPECT_TRUE(s.groups.empty()) << read(file);
    keys("ctrl+z");
    s = save([](const Saved &s) { return s.where.size() == 3; });
    EXPECT_EQ(s.groups, (std::vector<std::string>{"obj-1 obj-2"})) << read(file);
    EXPECT_TRUE(app->alive()) << app->log;
}

} // namespace
