// The magnifier over a patcher window on a virtual display: what it picks
// to magnify, the view state kept equal both ways without echoing, and
// the magnification dropped when the magnified view goes.
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherMagnifierComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview_juce.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *open_document(const char *name)
{
    const std::string text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60, 60, 500, 360 ], \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 100, 100, 60, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } } ], "
        "\"lines\" : [ ] } }";
    return jpatcher_load_frombuffer(name, 0, text.c_str(), long(text.size()), 0, nullptr);
}

long selected_boxes(t_object *view)
{
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(view, sym("selectedboxes"), &n, &av);
    if (av)
        sysmem_freeptr(av);
    return n;
}

class Magnifier : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        patcher = open_document("magnified.kivpat");
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        ASSERT_TRUE(kivtest::pump_until([&] {
            PatcherComponent *c = patcherview_get_canvas(view);
            return c && c->isShowing();
        }));
        if (!magnifier_component() || !magnifier_component()->isShown())
            magnifier_toggle();
        m = magnifier_component();
        ASSERT_TRUE(m && m->isShown());
    }
    void TearDown() override
    {
        if (view)
            object_method(view, sym("close"));
        kivtest::pump(50);
    }
    juce::Point<int> over_the_box()
    {
        return patcherview_get_canvas(view)->getScreenBounds().getTopLeft() + juce::Point<int>(130, 111);
    }
    t_object *patcher = nullptr, *view = nullptr;
    PatcherMagnifierComponent *m = nullptr;
};

TEST_F(Magnifier, SelectionAndLockFollowBothWaysAndTheMagnificationGoesWithTheView)
{
    m->updateWithScreenPosition(over_the_box());
    ASSERT_EQ(m->getTargetView(), view);
    t_object *own = m->getOwnView();
    ASSERT_TRUE(own);
    ASSERT_NE(own, view);
    EXPECT_EQ(m->getHolder().getContentComponent(), patcherview_get_canvas(own));

    // Half the lens's size of canvas shows in it: twice the size, around
    // the pointer's canvas point.
    double r[4] = {};
    object_attr_getdouble_array(own, sym("visiblecanvasrect"), 4, r);
    EXPECT_NEAR(r[2], m->getWidth() / 2, 1);
    EXPECT_NEAR(r[0] + r[2] / 2, 130, 2);
    EXPECT_NEAR(r[1] + r[3] / 2, 111, 2);

    // The window's selection reaches the lens, and the lens's the window.
    t_object *box = jpatcher_get_firstobject(patcher);
    t_atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(view, sym("selectedboxes"), 1, &a);
    EXPECT_EQ(selected_boxes(own), 1);
    object_attr_setvalueof(own, sym("selectedboxes"), 0, nullptr);
    EXPECT_EQ(selected_boxes(view), 0);
    object_attr_setlong(own, sym("locked"), 1);
    EXPECT_EQ(object_attr_getlong(view, sym("locked")), 1);
    object_attr_setlong(view, sym("locked"), 0);
    EXPECT_EQ(object_attr_getlong(own, sym("locked")), 0);

    // Pointing at the same canvas again keeps the lens's view.
    m->updateWithScreenPosition(over_the_box() + juce::Point<int>(5, 0));
    EXPECT_EQ(m->getOwnView(), own);

    // Hiding the magnified view drops the magnification.
    object_attr_setlong(view, sym("visible"), 0);
    EXPECT_EQ(m->getOwnView(), nullptr);
    EXPECT_EQ(m->getTargetView(), nullptr);
    EXPECT_EQ(m->getHolder().getContentComponent(), nullptr);
}

TEST_F(Magnifier, AViewWithoutAToolbarIdAndTheLensItselfAreNotMagnified)
{
    m->updateWithScreenPosition(over_the_box());
    ASSERT_TRUE(m->getOwnView());
    // The lens's own spot finds the window under it, never its own view.
    m->updateWithScreenPosition(m->getScreenBounds().getCentre());
    EXPECT_NE(m->getTargetView(), m->getOwnView());
    m->forgetTarget();
    object_attr_setsym(view, sym("toolbarid"), sym(""));
    m->updateWithScreenPosition(over_the_box());
    EXPECT_EQ(m->getOwnView(), nullptr);
}

// A view whose window belongs to an owner is magnified only when the owner
// answers "allowmagnifier" with a non-zero value; a plain patcher as owner
// has no such method.
TEST_F(Magnifier, AViewWhoseOwnerDoesNotAllowItIsNotMagnified)
{
    t_object *other = open_document("owned.kivpat");
    ASSERT_TRUE(other);
    t_atom a[2];
    atom_setobj(a, other);
    atom_setobj(a + 1, patcher);
    auto *owned = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, a));
    ASSERT_TRUE(owned);
    object_method(owned, sym("vis"));
    PatcherComponent *canvas = patcherview_get_canvas(owned);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(kivtest::pump_until([&] { return canvas->isShowing(); }));
    if (juce::Component *top = canvas->getTopLevelComponent())
        top->toFront(false);
    kivtest::pump(100);
    m->forgetTarget();
    m->updateWithScreenPosition(canvas->getScreenBounds().getTopLeft() + juce::Point<int>(130, 111));
    EXPECT_EQ(m->getOwnView(), nullptr);
    EXPECT_EQ(m->getTargetView(), nullptr);
    object_free(owned);
    object_free(other);
}

TEST_F(Magnifier, InTheOptionModeAMoveWithoutOptionLeavesTheLastSpot)
{
    m->setMode(PatcherMagnifierComponent::underCursorWithOption);
    m->updateWithScreenPosition(over_the_box());
    ASSERT_TRUE(m->getOwnView());
    double before[4] = {};
    object_attr_getdouble_array(m->getOwnView(), sym("visiblecanvasrect"), 4, before);
    const std::string cmd = "xdotool mousemove " + std::to_string(over_the_box().x + 60) + " " +
                            std::to_string(over_the_box().y + 40);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    kivtest::pump(200);
    double after[4] = {};
    object_attr_getdouble_array(m->getOwnView(), sym("visiblecanvasrect"), 4, after);
    EXPECT_NEAR(after[0], before[0], 0.5);
    EXPECT_NEAR(after[1], before[1], 0.5);
    m->setMode(PatcherMagnifierComponent::underCursor);
}

// Closing the magnified window: the lens's own view does not keep the
// document open, and the lens lets go of it without touching what goes.
TEST_F(Magnifier, ClosingTheMagnifiedWindowFreesItsDocumentAndTheLensLetsGo)
{
    m->updateWithScreenPosition(over_the_box());
    ASSERT_TRUE(m->getOwnView());
    object_register(sym("nobox"), sym("magnified_document"), patcher);
    object_method(view, sym("close"));
    view = nullptr;
    kivtest::pump(50);
    EXPECT_EQ(m->getOwnView(), nullptr);
    EXPECT_EQ(m->getTargetView(), nullptr);
    EXPECT_EQ(object_findregistered(sym("nobox"), sym("magnified_document")), nullptr)
        << "the document stayed open with no window";
    patcher = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
