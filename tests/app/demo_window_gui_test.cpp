// The started program under a display opens each example into its framed
// window: the canvas shows the boxes with their frames and texts and the
// cords between them, over the patcher's background. (That the demo still
// prints what it computes is the process suite's.)
#include "support/gui_fixtures.h"
#include "support/started_program.h"
#include "support/view_fixtures.h"

#include "kernel/console/kivwindow.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_jwind.h"
#include "patcher/frame/MessageBarComponent.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "model/patcher/jpatcher_window.h"
#include "model/document/patcher_load.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"
#include "ui/windows/jwind_juce.h"

#include <filesystem>
#include <string>

namespace
{

std::filesystem::path examples()
{
    const char *data = std::getenv("KIV_TEST_DATA");
    return std::filesystem::path(data ? data : "tests/data") / ".." / ".." / "examples";
}

TEST(DemoWindows, EveryExampleShowsItsBoxesTextsAndCords)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    for (const char *name : {"arithmetic.kivpat", "lists.kivpat", "nested.kivpat"}) {
        SCOPED_TRACE(name);
        const std::string path = (examples() / name).string();
        char file[MAX_PATH_CHARS];
        short vol = 0;
        ASSERT_EQ(path_frompathname(path.c_str(), &vol, file), 0);
        kivwindow_qfn(kivwindow_instance());
        const int64_t errors = kivwindow_errorcount(kivwindow_instance());
        t_object *p = jpatcher_load(file, vol, 0, nullptr);
        ASSERT_TRUE(p);
        std::vector<std::pair<t_object *, t_rect>> saved;
        for (t_object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            t_rect r{};
            jbox_get_patching_rect(b, &r);
            saved.emplace_back(b, r);
        }
        t_object *view = jpatcher_vis_imp(p, 1);
        ASSERT_TRUE(view);
        kivtest::pump(400);
        // Shown in the font it was made with, the document keeps its boxes'
        // rectangles: nothing wraps onto a line the box has no room for.
        for (auto &[b, was] : saved) {
            t_rect now{};
            jbox_get_patching_rect(b, &now);
            EXPECT_TRUE(now.x == was.x && now.y == was.y && now.width == was.width &&
                        now.height == was.height)
                << jbox_get_id(b)->name << " " << was.width << "x" << was.height << " became " << now.width
                << "x" << now.height;
        }
        PatcherComponent *canvas = patcherview_get_canvas(view);
        ASSERT_TRUE(canvas);
        kiv::KivTopLevelWindow *w = jwind_getwindow(patcherview_get_window(view));
        ASSERT_TRUE(w);
        const juce::Image img = kivtest::save_screenshot(*w, std::string(".") + name);
        const juce::Colour background = canvas->backgroundColour();
        const juce::Point<int> origin = w->getLocalPoint(canvas, juce::Point<int>());

        // The background shows where nothing is.
        const juce::Colour corner = img.getPixelAt(origin.x + 2, origin.y + canvas->getHeight() - 3);
        EXPECT_LE(std::abs(corner.getRed() - background.getRed()), 2);

        // Every box on screen shows a frame and text; every cord is drawn
        // along its middle.
        const double zoom = canvas->getZoomFactor();
        for (t_object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            t_rect r{};
            jbox_get_patching_rect(b, &r);
            const juce::Rectangle<int> at =
                juce::Rectangle<double>(r.x * zoom, r.y * zoom, r.width * zoom, r.height * zoom)
                    .toNearestInt() +
                origin;
            if (!img.getBounds().contains(at))
                continue;
            EXPECT_GT(kivtest::drawn_pixels(img, at.reduced(2), background), 10) << jbox_get_id(b)->name;
        }
        const int cords = kivtest::expect_cords_shown(img, p, origin, zoom, background, name);
        if (std::string(name) == "arithmetic.kivpat") {
            EXPECT_GT(cords, 0);
        }
        // Opening posted no error.
        while (kivwindow_qfn(kivwindow_instance()) > 0) {
        }
        EXPECT_EQ(kivwindow_errorcount(kivwindow_instance()), errors);

        // An obtrusive error of one of its objects shows in the window's
        // message bar.
        auto *frame = dynamic_cast<PatcherFrameComponent *>(w->getContentComponent());
        ASSERT_TRUE(frame);
        object_error_obtrusive(jpatcher_get_firstobject(p), "the demo's own trouble");
        kivtest::pump(400);
        ASSERT_TRUE(frame->getMessageBar());
        EXPECT_TRUE(frame->getMessageBar()->getMessage().contains("the demo's own trouble"))
            << frame->getMessageBar()->getMessage();
        EXPECT_TRUE(frame->getMessageBarHolder().countsAsShown());
        kivtest::save_screenshot(*w, std::string(".") + name + ".error");
        object_method(view, gensym("close"));
        kivtest::pump(50);
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
