// The started program under a display, driven through the X server: in a
// document holding a photo grid box, a click on a message "additem" with a
// picture's path shows the picture as the grid's first cell; the pointer
// resting on the cell darkens it under its title; a play circle box sends
// "resume" on a first click and "pause" on a second, which a print box
// shows in the console.
#include "support/kivapp_process.h"
#include "support/x_story.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::k_menubar;
using kivtest::k_toolbar;

std::string box(const char *id, const char *cls, const std::string &rect, const std::string &extra = "")
{
    return "{ \"box\" : { \"kivclass\" : \"" + std::string(cls) + "\", \"id\" : \"" + id +
           "\", \"patching_rect\" : [ " + rect + " ]" + extra + " } }";
}

std::string cord(const char *from, const char *to)
{
    return "{ \"patchline\" : { \"source\" : [ \"" + std::string(from) + "\", 0 ], \"destination\" : [ \"" + to +
           "\", 0 ] } }";
}

class PhotoGridStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_photogrid_story_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        // A green picture the grid shows.
        juce::Image img(juce::Image::RGB, 60, 60, true);
        juce::Graphics(img).fillAll(juce::Colour(0, 200, 0));
        juce::FileOutputStream out{juce::File((folder / "green.png").string())};
        juce::PNGImageFormat().writeImageToStream(img, out);
        out.flush();
    }
    // Opens a document of those boxes and cords in the started program.
    void open(const std::string &boxes, const std::string &lines)
    {
        doc = folder / "grid.kivpat";
        std::ofstream(doc) << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 420, 340 ], "
                              "\"boxes\" : [ "
                           << boxes << " ], \"lines\" : [ " << lines << " ] } }";
        app = std::make_unique<kivtest::Kivapp>(std::vector<std::string>{doc.string()}, false, folder / "home");
        window = app->waitForWindow("grid", 20000);
        ASSERT_FALSE(window.empty()) << app->log;
        // The toolkit places a new window after showing it: its place is
        // read once it holds still.
        g = kivtest::geometry(window);
        for (int still = 0, i = 0; still < 3 && i < 50; i++) {
            kivtest::settle(100);
            const kivtest::Geometry now = kivtest::geometry(window);
            still = now.x == g.x && now.y == g.y && now.width == g.width ? still + 1 : 0;
            g = now;
        }
        // What the stories compare against is the painted canvas, not the
        // black of a window the program has not drawn yet.
        ASSERT_TRUE(kivtest::wait_until([&] { return at(5, 5).getBrightness() > 0.6f; })) << app->log;
    }
    // A click on a message box until what it does shows: on a loaded
    // machine the first click may reach the window before it takes clicks.
    bool clickUntil(int x, int y, const std::function<bool()> &shown)
    {
        for (int attempt = 0; attempt < 3; attempt++) {
            kivtest::click_at(sx(x), sy(y));
            if (kivtest::wait_until(shown, 5000))
                return true;
        }
        return false;
    }
    std::string additem() const
    {
        return box("obj-1", "message", "20, 10, 300, 22",
                   ", \"text\" : \"additem " + (folder / "green.png").string() + "\"");
    }
    void openGrid()
    {
        open(additem() + ", " + box("obj-2", "photogrid", "20, 50, 200, 200", ", \"kind\" : \"imagefile\"") +
                 ", " + box("obj-3", "playcircle", "250, 50, 40, 40") + ", " +
                 box("obj-4", "newobj", "250, 150, 80, 22", ", \"text\" : \"print circle\""),
             cord("obj-1", "obj-2") + ", " + cord("obj-3", "obj-4"));
    }
    void TearDown() override
    {
        if (app) {
            EXPECT_TRUE(app->alive()) << app->log;
        }
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // A point of the canvas on the screen.
    int sx(int x) const { return g.x + k_toolbar + x; }
    int sy(int y) const { return g.y + k_menubar + k_toolbar + y; }
    juce::Colour at(int x, int y) { return kivtest::screen_image().getPixelAt(sx(x), sy(y)); }

    fs::path folder, doc;
    std::unique_ptr<kivtest::Kivapp> app;
    std::string window;
    kivtest::Geometry g;
};

bool greenish(juce::Colour c)
{
    return c.getGreen() > 120 && c.getRed() < 90 && c.getBlue() < 90;
}

TEST_F(PhotoGridStory, AnAddedPictureShowsAsACellThatDarkensUnderThePointer)
{
    openGrid();
    ASSERT_FALSE(window.empty());
    EXPECT_FALSE(greenish(at(70, 100))) << "an empty grid";
    // The cell is the grid's top left square: 100 pixels at two columns.
    ASSERT_TRUE(clickUntil(60, 21, [&] { return greenish(at(70, 100)); })) << app->log;
    kivtest::shoot_screen(".added");
    const juce::Colour plain = at(70, 140);
    kivtest::xdotool("mousemove " + std::to_string(sx(60)) + " " + std::to_string(sy(90)));
    kivtest::xdotool("mousemove " + std::to_string(sx(70)) + " " + std::to_string(sy(100)));
    EXPECT_TRUE(kivtest::wait_until([&] { return at(30, 140).getGreen() < plain.getGreen() - 30; }))
        << "the overlay over the picture";
    kivtest::shoot_screen(".hovered");
    kivtest::xdotool("mousemove " + std::to_string(sx(380)) + " " + std::to_string(sy(260)));
    EXPECT_TRUE(kivtest::wait_until([&] { return greenish(at(30, 140)); })) << "faded out again";
    // Saved, the grid keeps how it makes its thumbnails.
    kivtest::xdotool("windowfocus --sync " + window);
    kivtest::xdotool("key --clearmodifiers ctrl+s");
    const auto saved = [&] {
        std::ifstream in(doc);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("\"itemsize\"") != std::string::npos && text.find("\"imagefile\"") != std::string::npos;
    };
    EXPECT_TRUE(kivtest::wait_until(saved)) << app->log;
}

TEST_F(PhotoGridStory, APlayCircleResumesThenPauses)
{
    openGrid();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(clickUntil(270, 70, [&] { return app->waitFor("circle: resume", 100); })) << app->log;
    kivtest::shoot_screen(".playing");
    kivtest::settle(400);
    kivtest::click_at(sx(270), sy(70));
    EXPECT_TRUE(app->waitFor("circle: pause", 10000)) << app->log;
}

// A draglist box lists an added file by name; "showview 1" turns it into
// a grid whose first cell is the picture.
TEST_F(PhotoGridStory, ADragListShowsAddedFilesAsAListThenAsAGrid)
{
    open(additem() + ", " + box("obj-2", "draglist", "20, 80, 240, 200") + ", " +
             box("obj-3", "message", "20, 45, 80, 22", ", \"text\" : \"showview 1\""),
         cord("obj-1", "obj-2") + ", " + cord("obj-3", "obj-2"));
    ASSERT_FALSE(window.empty());
    const auto rowText = [&] { return kivtest::dark_pixels(sx(24), sy(82), 120, 26); };
    const int before = rowText();
    const bool listed = clickUntil(60, 21, [&] { return rowText() > before + 20; });
    kivtest::shoot_screen(".list");
    ASSERT_TRUE(listed) << "the file's name in a row: " << before << " dark pixels before, " << rowText() << " now";
    // Three columns of 80 at 240 pixels: the picture fills the first.
    EXPECT_TRUE(clickUntil(40, 56, [&] { return greenish(at(60, 120)); })) << app->log;
    kivtest::shoot_screen(".grid");
}

// A file that is no picture takes its cell all the same, showing the
// placeholder drawing and its name instead of a thumbnail.
TEST_F(PhotoGridStory, ADamagedPictureShowsThePlaceholder)
{
    std::ofstream(folder / "damaged.png") << "not a picture";
    open(box("obj-1", "message", "20, 10, 300, 22",
             ", \"text\" : \"additem " + (folder / "damaged.png").string() + "\"") +
             ", " + box("obj-2", "photogrid", "20, 50, 200, 200", ", \"kind\" : \"imagefile\""),
         cord("obj-1", "obj-2"));
    ASSERT_FALSE(window.empty());
    const juce::Image before = kivtest::screen_image();
    const auto changed = [&] {
        const juce::Image now = kivtest::screen_image();
        int n = 0;
        for (int y = 20; y < 80; y++)
            for (int x = 20; x < 80; x++)
                n += now.getPixelAt(sx(20 + x), sy(50 + y)) != before.getPixelAt(sx(20 + x), sy(50 + y));
        return n;
    };
    EXPECT_TRUE(clickUntil(60, 21, [&] { return changed() > 100; })) << "the placeholder in the first cell";
    kivtest::shoot_screen(".placeholder");
    EXPECT_FALSE(greenish(at(70, 100)));
}

} // namespace
