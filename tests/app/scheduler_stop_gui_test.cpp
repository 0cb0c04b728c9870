// The started program's scheduler under the user's hands: holding Ctrl and
// the full stop over a document stops the scheduler, and the alert asks to
// resume it.
#include "support/x_story.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;
using kivtest::click_at;
using kivtest::Geometry;
using kivtest::geometry;
using kivtest::k_menubar;
using kivtest::Kivapp;
using kivtest::settle;
using kivtest::wait_until;
using kivtest::xdotool;

// A key box whose keys go through pcontrol, which defers its work to the
// main thread's queue, as a patcher that defers work does: the queue's
// passes are where the held keys are asked.
const char *k_keys = R"({ "patcher": { "fileversion": 1, "rect": [100, 100, 420, 300],
  "boxes": [
    { "box": { "kivclass": "newobj", "text": "key", "id": "obj-1", "numinlets": 0, "numoutlets": 4,
      "patching_rect": [40, 30, 60, 22] } },
    { "box": { "kivclass": "message", "text": "enable 1", "id": "obj-3", "numinlets": 2, "numoutlets": 1,
      "patching_rect": [160, 70, 60, 22] } },
    { "box": { "kivclass": "newobj", "text": "pcontrol", "id": "obj-4", "numinlets": 1, "numoutlets": 1,
      "patching_rect": [160, 110, 60, 22] } } ],
  "lines": [
    { "patchline": { "source": ["obj-1", 0], "destination": ["obj-3", 0] } },
    { "patchline": { "source": ["obj-3", 0], "destination": ["obj-4", 0] } } ] } })";

const char *k_alert = "Choose Resume to restart the scheduler.";

class SchedulerStop : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
        folder = fs::temp_directory_path() / ("kiv_sched_stop_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        std::ofstream(folder / "keys.kivpat") << k_keys;
    }
    void TearDown() override
    {
        kivtest::shoot_screen("");
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::unique_ptr<Kivapp> app;
};

} // namespace

TEST_F(SchedulerStop, CtrlPeriodStopsTheSchedulerAndTheAlertAsksToResume)
{
    app = std::make_unique<Kivapp>(std::vector<std::string>{(folder / "keys.kivpat").string()}, false,
                                   folder / "home");
    const std::string w = app->waitForWindow("keys");
    ASSERT_FALSE(w.empty()) << app->log;
    settle(500);
    xdotool("windowfocus --sync " + w);
    const Geometry g = geometry(w);
    click_at(g.x + 300, g.y + k_menubar + 230);
    xdotool("keydown ctrl+period");
    const std::string alert = app->waitForWindow(k_alert);
    xdotool("keyup ctrl+period");
    ASSERT_FALSE(alert.empty()) << "no alert after Ctrl+." << app->log;
    kivtest::shoot_screen(".alert");
    xdotool("windowfocus --sync " + alert);
    xdotool("key Return");
    EXPECT_TRUE(wait_until([&] { return app->window(k_alert).empty(); })) << "the alert stayed";
    EXPECT_TRUE(app->alive()) << app->log;
}
