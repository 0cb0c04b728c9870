// Ctrl and Shift held while the started program opens a document keep the
// document's loadbang boxes quiet; opened without them, it runs its
// loadbang as usual.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::xdotool;

// Each test gets a scratch folder named by the process id, holding the document and a home for the
// program. The document wires a loadbang box to "print loaded", so a loadbang that runs shows as
// "loaded: bang" in the log.
class LoadbangKeysStory : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_loadbang_keys_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        std::ofstream(folder / "keys.kivpat") << R"({ "patcher" : { "fileversion" : 1,
            "rect" : [ 60, 100, 300, 200 ],
            "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "loadbang", "id" : "obj-1",
              "numinlets" : 1, "numoutlets" : 1, "patching_rect" : [ 20, 20, 60, 22 ] } },
            { "box" : { "kivclass" : "newobj", "text" : "print loaded", "id" : "obj-2", "numinlets" : 1,
              "numoutlets" : 0, "patching_rect" : [ 20, 70, 80, 22 ] } } ],
            "lines" : [ { "patchline" : { "source" : [ "obj-1", 0 ], "destination" : [ "obj-2", 0 ] } } ] } })";
    }
    void TearDown() override
    {
        // Repeated here because a failed assertion in open() leaves the test before its own keyup,
        // and the keys would stay down on the display for the next test.
        xdotool("keyup ctrl shift");
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The program opening the document, until its window shows.
    void open()
    {
        app = std::make_unique<Kivapp>(std::vector<std::string>{(folder / "keys.kivpat").string()}, false,
                                       folder / "home");
        ASSERT_FALSE(app->waitForWindow("keys", 20000).empty()) << app->log;
        // The window can show before the loadbang's output is read, so a further second passes
        // before the log is drained. The test that expects silence depends on this wait.
        settle(1000);
        app->drain(200);
    }

    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

TEST_F(LoadbangKeysStory, CtrlAndShiftHeldWhileADocumentOpensSilenceItsLoadbang)
{
    xdotool("keydown ctrl shift");
    settle(200);
    // The keys go down before the program starts, so they are held through the whole opening. A
    // fatal assertion inside open() returns only from open(), so the macro is what ends the test.
    ASSERT_NO_FATAL_FAILURE(open());
    xdotool("keyup ctrl shift");
    EXPECT_EQ(app->log.find("loaded: bang"), std::string::npos) << app->log;
    EXPECT_TRUE(app->alive()) << app->log;
}

TEST_F(LoadbangKeysStory, WithoutTheKeysTheLoadbangRuns)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(app->waitFor("loaded: bang")) << app->log;
}

} // namespace
