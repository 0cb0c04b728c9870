// A patcher view shown as a pop-up next to a toolbar button, without a
// display: where it is placed for each toolbar and width, the border that
// grows around content that stays put, following the owner's window by its
// edges, hiding and showing with it, the click screen, the options read
// from the dictionary the view is made with, and the rectangle in and out.
#include "support/popup_owner.h"
#include "support/view_fixtures.h"

#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "patcher/view/JPopupHolderComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

using Owner = kivtest::PopupOwner;

class PopupHolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        owner = Owner::make();
        const std::string doc = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 100, 60 ], "
                                "\"boxes\" : [ ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("pop.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
    }
    void TearDown() override
    {
        if (view)
            object_free(view);
        object_free(patcher);
        object_free(owner);
        Owner::window = nullptr;
        sched_dequeue();
    }
    // A pop-up view of the patcher with the options as dictionary text.
    JPopupHolderComponent *make(const std::string &options)
    {
        t_dictionary *d = dictionary_sprintf("%s", options.c_str());
        EXPECT_TRUE(d);
        dictionary_appendobject_flags(d, sym("ownerview"), owner, DICTIONARY_ENTRY_FLAG_REF);
        t_atom a[3];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, sym("jpopupholder"));
        atom_setobj(a + 2, d);
        view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, a));
        object_free(d);
        EXPECT_TRUE(view);
        t_object *holder = nullptr;
        if (view)
            object_method(view, sym("getholder"), &holder);
        EXPECT_TRUE(holder);
        this->holder = holder;
        return holder ? static_cast<JPopupHolderComponent *>(object_method(holder, sym("getcomponent")))
                      : nullptr;
    }
    t_object *owner = nullptr, *patcher = nullptr, *view = nullptr, *holder = nullptr;
};

TEST_F(PopupHolder, WithoutAToolbarCommandThePopupKeepsItsPlace)
{
    JPopupHolderComponent *p = make("@autodismiss 1 @borderthickness 0.");
    ASSERT_TRUE(p);
    p->setBounds(30, 40, 100, 60);
    p->positionNearToolbarButton();
    EXPECT_EQ(p->getBounds(), juce::Rectangle<int>(30, 40, 100, 60));
    EXPECT_EQ(object_attr_getlong(holder, sym("autodismiss")), 1);
    EXPECT_EQ(p->borderThickness, 0.0f);
}

TEST_F(PopupHolder, PlacedByItsToolbarAndKeptWithinTheMarginOfItsButton)
{
    JPopupHolderComponent *p = make("@toolbarcmd zoom");
    ASSERT_TRUE(p);
    Owner::rect = {100, 100, 600, 400};
    const struct Case {
        long bar;
        t_rect button;
        juce::Rectangle<int> size, want;
        int side;
    } cases[] = {
        // A narrow pop-up is centred on a wide button, below a top bar.
        {0, {300, 100, 100, 20}, {0, 0, 120, 50}, {290, 120, 120, 50}, 0},
        // A wide one starts from the owner's centre (350), begins no later
        // than 15 before the button...
        {0, {120, 100, 20, 20}, {0, 0, 100, 50}, {105, 120, 100, 50}, 0},
        // ... and ends at least 15 after it.
        {0, {500, 100, 20, 20}, {0, 0, 100, 50}, {435, 120, 100, 50}, 0},
        // Above a bottom bar.
        {1, {300, 480, 100, 20}, {0, 0, 120, 50}, {290, 430, 120, 50}, 2},
        // Left of a right-hand bar; right of a left-hand bar.
        {2, {680, 300, 20, 100}, {0, 0, 50, 120}, {630, 290, 50, 120}, 3},
        {3, {100, 300, 20, 100}, {0, 0, 50, 120}, {120, 290, 50, 120}, 1},
    };
    for (const Case &c : cases) {
        Owner::bar = c.bar;
        Owner::button = c.button;
        p->setBounds(c.size);
        p->positionNearToolbarButton();
        EXPECT_EQ(p->getBounds(), c.want) << "bar " << c.bar << " button x " << c.button.x;
        EXPECT_EQ(p->arrowSide, c.side) << "bar " << c.bar;
    }
}

TEST_F(PopupHolder, AThickerBorderGrowsThePopupAroundContentThatStaysPut)
{
    JPopupHolderComponent *p = make("@borderthickness 3.");
    ASSERT_TRUE(p);
    p->setBounds(100, 100, 106, 66);
    juce::Component *canvas = p->getCanvas();
    ASSERT_TRUE(canvas);
    const juce::Rectangle<int> before = canvas->getScreenBounds();
    object_attr_setfloat(holder, sym("borderthickness"), 5.0);
    EXPECT_EQ(p->getBounds(), juce::Rectangle<int>(98, 98, 110, 70));
    EXPECT_EQ(canvas->getScreenBounds(), before);
    t_rect r{};
    object_method(holder, sym("getrect"), &r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 100);
    t_rect want{50.5, 60.2, 80, 40};
    object_method(holder, sym("setrect"), &want);
    EXPECT_EQ(p->getBounds(), juce::Rectangle<int>(45, 55, 91, 51))
        << "the smallest whole rectangle, plus the border";
}

TEST_F(PopupHolder, FollowingTheOwnersWindowByItsEdges)
{
    juce::Component window;
    window.setBounds(200, 200, 400, 300);
    window.setVisible(true);
    Owner::window = &window;
    JPopupHolderComponent *p = make("@followownerview 1");
    ASSERT_TRUE(p);
    p->setBounds(250, 230, 100, 60);
    p->addWindowFollower();
    ASSERT_TRUE(p->getFollower());
    window.setTopLeftPosition(300, 260);
    EXPECT_EQ(p->getPosition(), juce::Point<int>(350, 290)) << "edges 5 keep the distance from the top left";
    window.setVisible(false);
    EXPECT_FALSE(p->isVisible()) << "hidden with the window";

    object_attr_setlong(holder, sym("followedges"), 0);
    window.setTopLeftPosition(310, 270);
    EXPECT_EQ(p->getPosition(), juce::Point<int>(50, 30))
        << "no edge followed: to the origin plus the offsets";
}

TEST_F(PopupHolder, TheClickScreenCoversTheCanvasOnlyWhenAskedFor)
{
    JPopupHolderComponent *p = make("@candragbackground 1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getClickScreen(), nullptr);
    object_attr_setlong(holder, sym("clickscreenshouldblockmouse"), 1);
    ASSERT_TRUE(p->getClickScreen());
    EXPECT_EQ(p->getClickScreen()->getBounds(), p->getCanvas()->getBounds());
    object_attr_setlong(holder, sym("clickscreenshouldblockmouse"), 0);
    bool self = true, children = true;
    p->getClickScreen()->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(p->canDragBackground);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
