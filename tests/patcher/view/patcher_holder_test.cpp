// A patcher view in a holder window with its click screen, without a
// display: which arguments make a holder, the options and size limits the
// handler asks for, the rectangle in and out, and what the screen turns
// presses, hovers and keys over boxes into.
#include "support/frame_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/JPatcherHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <string>
#include <thread>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// With the signature gone after the cast, a handler must fit its class_addmethod line: the
// A_GIMMEBACK ones take symbol, count, atoms and a last atom for the answer, the A_CANT ones take
// raw pointers.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A handler whose answers the test sets, and which keeps the questions.
struct t_handler {
    t_object ob;
};
// Message names in the order they arrived. SetUp empties it, so a test finds just what its own
// holder asked.
std::vector<std::string> g_asked;
// Globals, because the handler's methods are plain functions that cannot reach the fixture.
long g_options = 0, g_click = 0, g_keyanswer = 0;
// A first value of -1 makes h_limits write nothing, whatever the other three hold.
double g_limits[4] = {-1, 0, 0, 0};
// When set, this box is the answer to "keyaction" and g_keyanswer is ignored.
t_object *g_keybox = nullptr;

long h_options(t_handler *, long *out)
{
    *out = g_options;
    return 0;
}
// With the first limit at -1 the caller's array stays as it was, which stands for a handler that
// has no limits to give.
long h_limits(t_handler *, double *out)
{
    if (g_limits[0] != -1)
        for (int i = 0; i < 4; i++)
            out[i] = g_limits[i];
    return 0;
}
t_kiv_err h_track(t_handler *, t_symbol *s, long, t_atom *, t_atom *rv)
{
    g_asked.push_back(s->name);
    atom_setsym(rv, sym("caption here"));
    return 0;
}
// The number in g_click is the handler's answer to the press; the return value is just the error
// code.
t_kiv_err h_click(t_handler *, t_symbol *s, long, t_atom *, t_atom *rv)
{
    g_asked.push_back(s->name);
    atom_setlong(rv, g_click);
    return 0;
}
// Logs "keyaction/4" when four atoms came and the bare name otherwise, so a test can check the
// argument count from the log. The answer is a box if g_keybox is set, else a number, 0 unless a
// test changes it.
t_kiv_err h_key(t_handler *, t_symbol *s, long argc, t_atom *, t_atom *rv)
{
    g_asked.push_back(std::string(s->name) + (argc == 4 ? "/4" : ""));
    if (g_keybox)
        atom_setobj(rv, g_keybox);
    else
        atom_setlong(rv, g_keyanswer);
    return 0;
}
// Serves both "specialcount" and "caption"; the symbol tells them apart in the log, and the answer
// is 0 for either.
t_kiv_err h_long0(t_handler *, t_symbol *s, long, t_atom *, t_atom *rv)
{
    g_asked.push_back(s->name);
    atom_setlong(rv, 0);
    return 0;
}
// Registered without argument types, so no symbol is passed in and the name is written out by
// hand.
void h_invis(t_handler *)
{
    g_asked.push_back("invisaction");
}

t_kivclass *handler_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("holder_test_handler", nullptr, nullptr, long(sizeof(t_handler)), nullptr, 0);
        // A_CANT marks methods that take C pointers: they are reached through object_method and
        // not by typed messages with atoms.
        class_addmethod(k, meth(h_options), "holderoptions", A_CANT, 0);
        class_addmethod(k, meth(h_limits), "resizelimits", A_CANT, 0);
        class_addmethod(k, meth(h_track), "trackaction", A_GIMMEBACK, 0);
        class_addmethod(k, meth(h_click), "clickaction", A_GIMMEBACK, 0);
        class_addmethod(k, meth(h_key), "keyaction", A_GIMMEBACK, 0);
        class_addmethod(k, meth(h_long0), "specialcount", A_GIMMEBACK, 0);
        class_addmethod(k, meth(h_long0), "caption", A_GIMMEBACK, 0);
        class_addmethod(k, meth(h_invis), "invisaction", 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// x and y are in the component's own coordinates. Leave down false for moves and releases, since
// it sets the left button modifier.
juce::MouseEvent event_at(juce::Component &c, int x, int y, bool down = false)
{
    return kivtest::mouse_at(c, {float(x), float(y)},
                             juce::ModifierKeys(down ? juce::ModifierKeys::leftButtonModifier : 0));
}

class PatcherHolder : public ::testing::Test
{
  protected:
    // The globals outlive a test, so they are reset here. For the limits the first value is
    // enough, because -1 switches off all four.
    void SetUp() override
    {
        g_asked.clear();
        g_options = g_click = g_keyanswer = 0;
        g_limits[0] = -1;
        g_keybox = nullptr;
        // Made before the first assertion: a failed SetUp skips the test body but still runs
        // TearDown, which frees the handler without a check.
        handler = static_cast<t_object *>(object_alloc(handler_class()));
        // The boxes' centres are at (60, 51) and (160, 111): 40 + 20, 40 + 11 and 140 + 20, 100 +
        // 11. The area near the top left corner stays empty for the drag test.
        const std::string doc =
            "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 300, 200 ], \"boxes\" : "
            "[ { \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"a\", "
            "\"id\" : \"obj-1\", \"patching_rect\" : [ 40, 40, 40, 22 ] } }, { \"box\" : { "
            "\"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"b\", \"id\" : "
            "\"obj-2\", \"patching_rect\" : [ 140, 100, 40, 22 ] } } ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("held.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
    }
    void TearDown() override
    {
        // Null in a test that never calls make(). The view is freed before the patcher it shows,
        // and the handler after both, as closing may still send it messages.
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
        object_free(handler);
        sched_dequeue();
    }
    // A view of the patcher in a holder window.
    JPatcherHolderComponent *make()
    {
        // The same four arguments a caller would pass: patcher, kind of window, owner, handler.
        // One object plays the last two parts.
        t_atom a[4];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, sym("jpatcherholder"));
        atom_setobj(a + 2, handler); // the owner
        atom_setobj(a + 3, handler);
        view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 4, a));
        EXPECT_TRUE(view);
        // "getholder" answers through the pointer, so the null start value is what reveals a view
        // without a holder.
        t_object *holder = nullptr;
        if (view)
            object_method(view, sym("getholder"), &holder);
        EXPECT_TRUE(holder);
        EXPECT_EQ(object_classname(holder), sym("jpatcherholder"));
        auto *w = holder ? static_cast<JPatcherHolderComponent *>(object_method(holder, sym("getcomponent")))
                         : nullptr;
        canvas = view ? patcherview_get_canvas(view) : nullptr;
        if (canvas) {
            // The canvas is laid out and made visible by hand, as this helper does not send "vis".
            canvas->doUpdateBounds();
            canvas->setVisible(true);
        }
        // Shown as "vis" shows it, without the desktop a display would give
        // (nor the display's area the view's rectangle is kept inside).
        if (w) {
            w->setRect(t_rect{100, 100, 300, 200});
            w->setVisible(true);
        }
        return w;
    }
    // Needs make() to have set the canvas. The result is in canvas coordinates, which also serve
    // for the click screen because it covers the canvas from (0, 0).
    juce::Point<int> centre_of(const char *name)
    {
        BoxComponent *b = canvas->getBoxComponent(jpatcher_getnamedbox_ex(patcher, sym(name), nullptr));
        return canvas->getLocalPoint(b, b->getLocalBounds().getCentre());
    }
    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }

    // Null until made, which is how TearDown knows what there is to free.
    t_object *patcher = nullptr, *view = nullptr, *handler = nullptr;
    PatcherComponent *canvas = nullptr;
};

TEST_F(PatcherHolder, OnlyAViewAnOwnerAndAHandlerMakeAHolder)
{
    t_atom a[3];
    atom_setobj(a, handler);
    atom_setobj(a + 1, handler);
    // Two valid objects, but the count of 2 leaves the handler out.
    EXPECT_EQ(object_new_typed(sym("nobox"), sym("jpatcherholder"), 2, a), nullptr) << "two objects";
    // Now all three arguments are passed and the first is a number, so its type alone is the
    // reason for the refusal.
    atom_setlong(a, 3);
    atom_setobj(a + 2, handler);
    EXPECT_EQ(object_new_typed(sym("nobox"), sym("jpatcherholder"), 3, a), nullptr)
        << "a first that is no object";
}

TEST_F(PatcherHolder, OptionsAndLimitsComeFromTheHandler)
{
    g_options = 1 | 4;
    // Reads back as the whole number 100 below, since the constrainer works in integers. The first
    // value is the minimum width and the last the maximum height.
    g_limits[0] = 100.4;
    g_limits[1] = 50;
    g_limits[2] = 400;
    g_limits[3] = 300;
    JPatcherHolderComponent *w = make();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isResizable());
    ASSERT_TRUE(w->isFixedAspect());
    EXPECT_EQ(w->getActiveConstrainer()->getMinimumWidth(), 100) << "limits go to the aspect constrainer";
    EXPECT_EQ(w->getActiveConstrainer()->getMaximumHeight(), 300);
    // The ratio follows the rectangle last set: 300 / 150 = 2.0, where the size given in make()
    // had 300 / 200 = 1.5. Both sizes lie within the limits, so the rectangle comes back
    // unchanged.
    w->setRect(t_rect{10, 20, 300, 150});
    EXPECT_DOUBLE_EQ(w->getActiveConstrainer()->getFixedAspectRatio(), 2.0);
    const t_rect r = w->getRect();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 150);
}

TEST_F(PatcherHolder, NoLimitsLeftAtMinusOneAndNoOptions)
{
    // SetUp left the options at 0 and the first limit at -1, so the window has no constrainer at
    // all.
    JPatcherHolderComponent *w = make();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isResizable());
    EXPECT_FALSE(w->isFixedAspect());
    EXPECT_EQ(w->getActiveConstrainer(), nullptr);
    ASSERT_TRUE(w->getClickScreen());
    EXPECT_EQ(w->getClickScreen()->getParentComponent(), canvas) << "the screen covers the canvas";
    EXPECT_EQ(w->getClickScreen()->getBounds(), canvas->getLocalBounds());
}

TEST_F(PatcherHolder, HoversHighlightBoxesButNotRightAfterAKey)
{
    JPatcherHolderComponent *w = make();
    ASSERT_TRUE(w);
    PatcherClickScreen *screen = w->getClickScreen();
    const juce::Point<int> a = centre_of("a");
    screen->mouseMove(event_at(*screen, a.x, a.y));
    EXPECT_EQ(screen->getTrackingBox(), named("a"));
    EXPECT_EQ(screen->getCaption(), sym("caption here"));
    // A key press: for 100 ms a move does not take the highlight elsewhere.
    EXPECT_FALSE(screen->keyPressed(juce::KeyPress('x')));
    const juce::Point<int> b = centre_of("b");
    // Sent right after the key press, so the highlight stays on "a" although the pointer is over
    // "b".
    screen->mouseMove(event_at(*screen, b.x, b.y));
    EXPECT_EQ(screen->getTrackingBox(), named("a"));
    // Slightly longer than the 100 ms hold. Shortening it below that would make the next
    // expectation fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // One pixel further along, so the move is not a mere repeat of the one that was held off.
    screen->mouseMove(event_at(*screen, b.x + 1, b.y));
    EXPECT_EQ(screen->getTrackingBox(), named("b"));
    // Tab clears the highlight when the handler does not move it.
    EXPECT_FALSE(screen->keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_EQ(screen->getTrackingBox(), nullptr);
    // A key the handler answers with a box moves the highlight there.
    g_keybox = named("a");
    // The press now counts as handled because the answer is a box; the earlier two got the number
    // 0 and returned false.
    EXPECT_TRUE(screen->keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_EQ(screen->getTrackingBox(), named("a"));
    EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), "keyaction/4"), g_asked.end())
        << "the key code goes as the fourth atom";
}

TEST_F(PatcherHolder, PressesOnBoxesAskTheHandlerAndOnTheCanvasDragTheWindow)
{
    JPatcherHolderComponent *w = make();
    ASSERT_TRUE(w);
    PatcherClickScreen *screen = w->getClickScreen();
    w->setTopLeftPosition(50, 60);
    // On the empty canvas: the whole window follows the drag.
    screen->mouseDown(event_at(*screen, 5, 5, true));
    // The drag covers (25 - 5, 15 - 5) = (20, 10), which takes the window from (50, 60) to (70,
    // 70).
    screen->mouseDrag(event_at(*screen, 25, 15, true));
    EXPECT_EQ(w->getPosition(), juce::Point<int>(70, 70));
    // Ends the drag, so that the unchanged position checked at the end tells about the press on
    // the box alone.
    screen->mouseUp(event_at(*screen, 25, 15));
    // On a box with the answer 1: the handler hears the window close.
    g_click = 1;
    const juce::Point<int> a = centre_of("a");
    screen->mouseDown(event_at(*screen, a.x, a.y, true));
    EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), "clickaction"), g_asked.end());
    EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), "invisaction"), g_asked.end());
    EXPECT_EQ(w->getPosition(), juce::Point<int>(70, 70)) << "a press on a box drags no window";
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
