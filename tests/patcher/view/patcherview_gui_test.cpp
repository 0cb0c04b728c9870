// A patcher opens in a window: the example document at its rectangle with
// its title and its canvas; every example shows a component for each of its
// boxes and cords; redraws of a pass paint once; a second "vis" raises the same window;
// closing frees the view; a second document opens a second window; the
// dirty last view asks before closing; rectangles off every display open
// where the user can reach them and stay saved as they were.
#include "support/view_fixtures.h"
#include "support/windows_fixtures.h"

#include "kiv_dialog.h"
#include "objects/objects.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "ui/windows/jwind_juce.h"

#include <cstdlib>

namespace
{

// Opened from its file, as the program opens it: the abstractions it uses
// are found beside it.
t_object *load_example(const char *file)
{
    const char *data = std::getenv("KIV_TEST_DATA");
    const std::string path = std::string(data ? data : "tests/data") + "/../../examples/" + file;
    char name[MAX_PATH_CHARS];
    short vol = 0;
    if (path_frompathname(path.c_str(), &vol, name) != 0)
        return nullptr;
    return jpatcher_load(name, vol, 0, nullptr);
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
    EXPECT_EQ(jwind_gettitle(patcherview_get_window(view)),
              juce::String(object_attr_getsym(view, gensym("title"))->name));
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_TRUE(canvas);
    // The canvas lives in the window's frame.
    EXPECT_TRUE(w->isParentOf(canvas));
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

long count_of(t_linklist *l)
{
    return l ? long(linklist_getsize(l)) : 0;
}

TEST(PatcherWindow, EveryExampleShowsAComponentForEachBoxAndCord)
{
    for (const char *file : {"arithmetic.kivpat", "lists.kivpat", "nested.kivpat", "nested_scale.kivpat"}) {
        t_object *p = load_example(file);
        ASSERT_TRUE(p) << file;
        t_object *view = jpatcher_vis_imp(p, 1);
        ASSERT_TRUE(view) << file;
        kivtest::pump(300);
        PatcherComponent *canvas = patcherview_get_canvas(view);
        auto *jp = reinterpret_cast<t_jpatcher *>(p);
        EXPECT_GT(count_of(jp->boxes), 0) << file;
        EXPECT_EQ(long(canvas->numBoxComponents()), count_of(jp->boxes)) << file;
        EXPECT_EQ(long(canvas->numLineComponents()), count_of(jp->lines)) << file;
        for (BoxComponent *b : canvas->getBoxComponents()) {
            EXPECT_TRUE(b->isShowing()) << file;
            // Every object was made, abstractions beside the document too.
            EXPECT_EQ(jbox_get_bogus(b->box), 0) << file << ": " << jbox_get_id(b->box)->name;
            // Placed at the box's rectangle (less the margin) under the zoom.
            t_rect r{};
            jbox_get_patching_rect(b->box, &r);
            int x = 0, y = 0;
            canvas->getZoomController()->canvasToComponentPosition(b->getParentComponent(), r.x, r.y, x, y);
            EXPECT_NEAR(b->getX() + BoxComponent::getMargin() * canvas->getZoomFactor(), x, 1.0) << file;
        }
        for (PatchlineComponent *l : canvas->getLineComponents())
            EXPECT_TRUE(l->isVisible()) << file;
        auto *w = window_of(view);
        ASSERT_TRUE(w);
        // One picture per example, beside the test's own.
        const juce::Image img = kivtest::save_screenshot(*w);
        // Each cord tall enough to leave a stretch between its boxes shows
        // there, over the background.
        const juce::Colour background = canvas->backgroundColour();
        const juce::Point<int> origin = w->getLocalPoint(canvas, juce::Point<int>());
        const double zoom = canvas->getZoomFactor();
        const int cords = kivtest::expect_cords_shown(img, p, origin, zoom, background, file);
        EXPECT_GT(cords, 0) << file;
        const juce::File shot = kivtest::screenshot_file();
        shot.copyFileTo(
            shot.getSiblingFile(shot.getFileNameWithoutExtension() + "." + juce::String(file) + ".png"));
        object_free(p);
        kivtest::pump(50);
    }
    EXPECT_EQ(patcherview_instances(), 0);
}

TEST(PatcherWindow, RedrawsOfOnePassPaintTheCanvasOnceAndFreedBoxesFade)
{
    t_object *p = load_example("lists.kivpat");
    ASSERT_TRUE(p);
    t_object *view = jpatcher_vis_imp(p, 1);
    kivtest::pump(300);
    PatcherComponent *canvas = patcherview_get_canvas(view);
    ASSERT_GT(canvas->paintCount(), 0);
    // What is pending when the window opens is handed out and painted first.
    sysqelem_dequeue();
    jpatcher_flushnotifications(p);
    sched_dequeue();
    kivtest::pump(300);
    const int paints = canvas->paintCount();
    for (int i = 0; i < 2000; i++)
        for (t_object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            i % 2 ? jbox_redraw(b) : jbox_redrawcontents(b);
    // The program's main-thread pass: the system queue, then the model's
    // notifications.
    sysqelem_dequeue();
    jpatcher_flushnotifications(p);
    kivtest::pump(300);
    EXPECT_EQ(canvas->paintCount() - paints, 1);

    // A freed box's component goes at once; what fades is a picture of it.
    t_object *first = jpatcher_get_firstobject(p);
    const size_t before = canvas->numBoxComponents();
    jpatcher_deleteobj(p, first);
    jpatcher_flushnotifications(p);
    EXPECT_EQ(canvas->numBoxComponents(), before - 1);
    EXPECT_EQ(canvas->boxComponentFromBox(first), nullptr);
    kivtest::pump(400);
    EXPECT_EQ(canvas->getStackingOrder(canvas->getBoxLayer()).size() +
                  canvas->getStackingOrder(canvas->getBackgroundBoxLayer()).size(),
              before - 1);

    // Switching to presentation fades the boxes; "hidden" ends a fade at once.
    object_attr_setlong(p, gensym("boxanimatetime"), 500);
    patcherview_set_presentation(view, 1);
    t_object *b = jpatcher_get_firstobject(p);
    BoxComponent *bc = canvas->boxComponentFromBox(b);
    ASSERT_TRUE(bc);
    canvas->boxnotify_hidden(b);
    EXPECT_FALSE(juce::Desktop::getInstance().getAnimator().isAnimating(bc));
    EXPECT_EQ(bc->getAlpha(), 1.0f);
    EXPECT_EQ(bc->isVisible(), !jbox_hiddenforview(b, view));
    object_free(p);
}

TEST(PatcherWindow, ATitleThatIsNotTextShowsReplacementCharacters)
{
    t_object *p = kivtest::load_document("title.kivpat", 100, 100, 300, 200);
    jpatcher_set_title(p, gensym("caf\xE9 \xFF"));
    t_object *v = jpatcher_vis_imp(p, 1);
    kivtest::pump(100);
    EXPECT_EQ(jwind_gettitle(patcherview_get_window(v)),
              juce::String::fromUTF8("caf\xEF\xBF\xBD \xEF\xBF\xBD"));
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
    return kivtest::view_gui_main(argc, argv);
}
