// A patcher's box listeners hear the mouse entering, moving over and
// leaving each of its boxes, locked or not, with the box, the view and the
// point in the canvas, and drags over them; a patcher held in a box is that
// box for the patcher around it; a listener removed hears nothing more.
#include "support/view_fixtures.h"

#include "model/boxes/jboxview.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include <string>
#include <vector>

namespace
{

struct Heard {
    std::string message;
    t_object *box, *view;
    t_pt pt;
};
std::vector<Heard> s_heard;

template <const char *Name> void hear(t_object *, t_object *box, t_object *view, t_pt pt, long)
{
    s_heard.push_back({Name, box, view, pt});
}
const char k_enter[] = "boxmouseenter", k_move[] = "boxmousemove", k_leave[] = "boxmouseleave",
           k_drag[] = "boxmousedrag";

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_object *listener()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("boxlistenertest", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(k, as_method(hear<k_enter>), k_enter, A_CANT, 0);
        class_addmethod(k, as_method(hear<k_move>), k_move, A_CANT, 0);
        class_addmethod(k, as_method(hear<k_leave>), k_leave, A_CANT, 0);
        class_addmethod(k, as_method(hear<k_drag>), k_drag, A_CANT, 0);
        return k;
    }();
    return static_cast<t_object *>(object_alloc(c));
}

juce::MouseEvent over(juce::Component &c, float x, float y)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, {x, y}, now, 0, false);
}

TEST(BoxListeners, HearTheMouseOnEveryBoxWhateverTheLockState)
{
    t_object *patcher = kivtest::load_document("listened.kivpat", 50, 50, 400, 300);
    ASSERT_TRUE(patcher);
    t_object *box =
        newobject_sprintf(patcher, "@kivclass newobj @text \"print x\" @patching_rect 40 30 60 22");
    ASSERT_TRUE(box);
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a));
    ASSERT_TRUE(view);
    BoxComponent *c = patcherview_get_canvas(view)->boxComponentFromBox(box);
    ASSERT_TRUE(c);
    t_object *l = listener();
    jpatcher_addboxlistener(patcher, l);
    for (long locked : {0L, 1L}) {
        s_heard.clear();
        object_attr_setlong(view, gensym("locked"), locked);
        c->mouseEnter(over(*c, 5, 5));
        c->mouseMove(over(*c, 6, 7));
        c->mouseDrag(over(*c, 8, 7));
        c->mouseExit(over(*c, 70, 5));
        ASSERT_EQ(s_heard.size(), 4u) << "locked " << locked;
        EXPECT_EQ(s_heard[0].message, k_enter);
        EXPECT_EQ(s_heard[1].message, k_move);
        EXPECT_EQ(s_heard[2].message, k_drag);
        EXPECT_EQ(s_heard[3].message, k_leave);
        for (const Heard &h : s_heard) {
            EXPECT_EQ(h.box, box);
            EXPECT_EQ(h.view, view);
        }
        // The point is the canvas's: the box's own left and top edges
        // are 40 and 30 there, its component reaching a margin beyond.
        const juce::Point<double> expected = c->eventToCanvas(over(*c, 6, 7));
        EXPECT_DOUBLE_EQ(s_heard[1].pt.x, expected.x) << "the point is the canvas's";
        EXPECT_DOUBLE_EQ(s_heard[1].pt.y, expected.y);
        EXPECT_GT(expected.x, 30);
    }
    jpatcher_removeboxlistener(patcher, l);
    s_heard.clear();
    c->mouseEnter(over(*c, 5, 5));
    EXPECT_TRUE(s_heard.empty());
    object_free(view);
    object_free(patcher);
    object_free(l);
}

// A document whose bpatcher "holder" at (40, 30), 160 x 100, shows a
// patcher with one box at (20, 20).
const char k_held[] =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 320, 220 ], \"boxes\" : [ "
    "{ \"box\" : { \"kivclass\" : \"bpatcher\", \"embed\" : 1, \"id\" : \"obj-1\", \"varname\" : "
    "\"holder\", \"patching_rect\" : [ 40, 30, 160, 100 ], \"patcher\" : { \"fileversion\" : 1, "
    "\"rect\" : [ 0, 0, 160, 100 ], \"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", "
    "\"text\" : \"t b\", \"id\" : \"obj-2\", \"patching_rect\" : [ 20, 20, 40, 22 ], "
    "\"numinlets\" : 1, \"numoutlets\" : 1 } } ], \"lines\" : [ ] } } } ], \"lines\" : [ ] } }";

// The pointer over a patcher shown inside a box is over that box for the
// outer patcher's listeners: it comes when the pointer crosses onto the
// held canvas, and goes when it leaves it, not when it moves between the
// held canvas's empty part and its boxes.
TEST(BoxListeners, APatcherHeldInABoxIsThatBoxForTheOuterPatcher)
{
    t_object *patcher =
        jpatcher_load_frombuffer("outer.kivpat", 0, k_held, long(sizeof k_held - 1), 0, nullptr);
    ASSERT_TRUE(patcher);
    jpatcher_flushnotifications(patcher);
    t_atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    auto *view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a));
    ASSERT_TRUE(view);
    PatcherComponent *outer = patcherview_get_canvas(view);
    outer->setSize(320, 220);
    t_object *holder = jpatcher_getnamedbox_ex(patcher, gensym("holder"), nullptr);
    ASSERT_TRUE(holder);
    t_object *heldView = jboxview_find_containedview(holder, view);
    ASSERT_TRUE(heldView);
    PatcherComponent *held = patcherview_get_canvas(heldView);
    ASSERT_TRUE(held && outer->isParentOf(held));
    juce::Component &content = *held->getContentComponent();
    BoxComponent *inner =
        held->boxComponentFromBox(jpatcher_get_firstobject(patcherview_get_patcher(heldView)));
    ASSERT_TRUE(inner);
    t_object *l = listener();
    jpatcher_addboxlistener(patcher, l);
    // A point of the outer canvas, as the inner component sees it.
    auto outside = [&](juce::Component &c) {
        const juce::Point<float> p = c.getLocalPoint(outer, juce::Point<float>(5, 5));
        return over(c, p.x, p.y);
    };
    for (long locked : {1L, 0L}) {
        object_attr_setlong(view, gensym("locked"), locked);
        s_heard.clear();
        content.mouseEnter(over(content, 4, 4));
        content.mouseExit(over(content, 25, 25)); // onto the held box
        inner->mouseEnter(over(*inner, 8, 8));
        inner->mouseExit(outside(*inner));
        ASSERT_EQ(s_heard.size(), 2u) << "locked " << locked;
        EXPECT_EQ(s_heard[0].message, k_enter);
        EXPECT_EQ(s_heard[1].message, k_leave);
        for (const Heard &h : s_heard) {
            EXPECT_EQ(h.box, holder);
            EXPECT_EQ(h.view, view) << "the outer view";
        }
        // Straight from outside onto the empty held canvas and back.
        s_heard.clear();
        content.mouseEnter(over(content, 4, 4));
        content.mouseExit(outside(content));
        ASSERT_EQ(s_heard.size(), 2u) << "locked " << locked;
        EXPECT_EQ(s_heard[1].message, k_leave);
    }
    jpatcher_removeboxlistener(patcher, l);
    object_free(view);
    object_free(patcher);
    object_free(l);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
