// A patcher opens in a window: the example document at its rectangle with
// its title and its empty canvas; a second "vis" raises the same window;
// closing frees the view; a second document opens a second window; the
// dirty last view asks before closing; rectangles off every display open
// where the user can reach them and stay saved as they were.
#include "support/view_fixtures.h"
#include "support/windows_fixtures.h"

#include "patcher/model/jpatcher.h"
#include "patcher/model/jpatcher_paste.h"
#include "patcher/model/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/jwind_juce.h"
#include "kiv_dialog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{

t_object *load_example(const char *file)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    const std::string path = std::string(data ? data : "tests/data") + "/../../examples/" + file;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    t_object *p = jpatcher_load_frombuffer(file, 0, text.c_str(), long(text.size()), 0, nullptr);
    if (p)
        object_attr_setsym(p, gensym("name"), gensym(file));
    return p;
}

kiv::KivTopLevelWindow *window_of(t_object *view)
{
    return jwind_getwindow(patcherview_get_window(view));
}

TEST(PatcherWindow, ExampleOpensAtItsRectangleWithTitleAndCanvas)
{
    t_object *patcher = load_example("arithmetic.kivpat");
    ASSERT_TRUE(patcher);
    const long before = jwind_getcount();
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    auto *w = window_of(view);
    ASSERT_TRUE(w);
    kivtest::pump(300);
    EXPECT_EQ(jwind_getcount(), before + 1);
    EXPECT_TRUE(w->isVisible());
    t_rect saved{};
    jpatcher_get_defrect(patcher, &saved);
    const juce::Rectangle<int> content = w->getContentScreenBounds();
    EXPECT_EQ(content.getWidth(), juce::roundToInt(saved.width));
    EXPECT_EQ(content.getHeight(), juce::roundToInt(saved.height));
    EXPECT_EQ(jwind_gettitle(patcherview_get_window(view)), juce::String(object_attr_getsym(view, gensym("title"))->name));
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(w->getContentComponent(), canvas);
    EXPECT_GT(canvas->paintCount(), 0);
    // The empty canvas in the editing colour, and the same locked.
    juce::Image img = kivtest::save_screenshot(*w);
    t_jrgba c{};
    jpatcher_get_editing_bgcolor(patcher, &c);
    const juce::Point<int> mid = w->getLocalPoint(canvas, canvas->getLocalBounds().getCentre());
    EXPECT_EQ(img.getPixelAt(mid.x, mid.y).getRed(), juce::uint8(juce::roundToInt(c.red * 255)));
    kivtest::save_screen();

    // A second vis raises the same window.
    EXPECT_EQ(jpatcher_vis_imp(patcher, 1), view);
    EXPECT_EQ(jwind_getcount(), before + 1);
    EXPECT_EQ(patcherview_instances(), 1);

    // Closing it frees the view (and the patcher with its only view).
    object_method(view, gensym("close"));
    kivtest::pump(50);
    EXPECT_EQ(patcherview_instances(), 0);
    EXPECT_EQ(jwind_getcount(), before);
}

TEST(PatcherWindow, ATitleThatIsNotTextShowsReplacementCharacters)
{
    t_object *p = kivtest::load_document("title.kivpat", 100, 100, 300, 200);
    jpatcher_set_title(p, gensym("caf\xE9 \xFF"));
    t_object *v = jpatcher_vis_imp(p, 1);
    kivtest::pump(100);
    EXPECT_EQ(jwind_gettitle(patcherview_get_window(v)), juce::String::fromUTF8("caf\xEF\xBF\xBD \xEF\xBF\xBD"));
    // A later title reaches the window too, with the patcher's notifications
    // (which the program's main-thread pass hands out).
    jpatcher_set_title(p, gensym("Renamed"));
    jpatcher_flushnotifications(p);
    kivtest::pump(100);
    EXPECT_EQ(jwind_gettitle(patcherview_get_window(v)), juce::String("Renamed"));
    object_free(p);
}

TEST(PatcherWindow, TheCloseButtonOfACleanDocumentFreesItsView)
{
    t_object *p = kivtest::load_document("button.kivpat", 100, 100, 300, 200);
    t_object *v = jpatcher_vis_imp(p, 1);
    kivtest::pump(100);
    ASSERT_TRUE(window_of(v));
    const long before = jwind_getcount();
    window_of(v)->closeButtonPressed();
    kivtest::pump(100);
    EXPECT_EQ(patcherview_instances(), 0);
    EXPECT_EQ(jwind_getcount(), before - 1);
}

TEST(PatcherWindow, SecondDocumentOpensSecondWindow)
{
    t_object *a = load_example("arithmetic.kivpat");
    t_object *b = load_example("lists.kivpat");
    ASSERT_TRUE(a && b);
    t_object *va = jpatcher_vis_imp(a, 1);
    t_object *vb = jpatcher_vis_imp(b, 1);
    kivtest::pump(300);
    ASSERT_TRUE(va && vb);
    EXPECT_NE(window_of(va), window_of(vb));
    EXPECT_TRUE(window_of(va)->isVisible());
    EXPECT_TRUE(window_of(vb)->isVisible());
    EXPECT_EQ(jwind_gettopwindow(), patcherview_get_window(vb));
    kivtest::save_screen();
    object_free(a);
    object_free(b);
    EXPECT_EQ(patcherview_instances(), 0);
}

TEST(PatcherWindow, OffDisplayAndOversizedRectanglesOpenUsableAndStaySaved)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct Case {
        double x, y, w, h;
    } cases[] = {{9000, 9000, 300, 200}, {50, 50, 0, -10}, {0, 0, 1e7, 1e7}};
    for (const Case &c : cases) {
        t_object *p = kivtest::load_document("odd.kivpat", c.x, c.y, c.w, c.h);
        ASSERT_TRUE(p);
        t_rect before{};
        jpatcher_get_defrect(p, &before);
        t_object *v = jpatcher_vis_imp(p, 1);
        kivtest::pump(200);
        auto *w = window_of(v);
        ASSERT_TRUE(w);
        EXPECT_TRUE(area.intersects(w->getBounds())) << c.x;
        EXPECT_LE(w->getContentScreenBounds().getWidth(), area.getWidth());
        object_method(v, gensym("invis"));
        t_rect saved{};
        jpatcher_get_defrect(p, &saved);
        EXPECT_EQ(saved.x, before.x) << c.x;
        EXPECT_EQ(saved.y, before.y) << c.x;
        EXPECT_EQ(saved.width, before.width) << c.x;
        EXPECT_EQ(saved.height, before.height) << c.x;
        object_free(p);
    }
}

TEST(PatcherWindow, ClosingTheDirtyLastViewAsks)
{
    t_object *p = kivtest::load_document("dirty.kivpat", 100, 100, 300, 200);
    t_object *v = jpatcher_vis_imp(p, 1);
    kivtest::pump(100);
    // An edit since the last save.
    auto *jp = reinterpret_cast<t_jpatcher *>(p);
    t_object *clean = jp->cleanserial;
    jp->cansave = 1;
    jp->cleanserial = reinterpret_cast<t_object *>(intptr_t(-77));
    // No one answers the alert under test (suppressed): the work is kept.
    short answer = 0;
    fileutils_dialogsuppress(1);
    object_method(v, gensym("okclose"), const_cast<char *>("Save changes?"), &answer);
    EXPECT_EQ(answer, 4);
    answer = 0;
    EXPECT_EQ(jwind_close(patcherview_get_window(v)), 1);
    fileutils_dialogsuppress(0);
    EXPECT_EQ(patcherview_instances(), 1);
    jp->cleanserial = clean;
    EXPECT_EQ(jwind_close(patcherview_get_window(v)), 0);
    EXPECT_EQ(patcherview_instances(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    kernel_startup();
    eventcontext_startup();
    struct Layer : ::testing::Environment {
        void SetUp() override { kivtest::view_layer_startup(); }
        void TearDown() override
        {
            windows_shutdown();
            patcherview_uninitjuce();
        }
    };
    ::testing::AddGlobalTestEnvironment(new Layer);
    return RUN_ALL_TESTS();
}
