// The side drawer without a display: the frame shows a sidebar view's
// component right of the canvas at a width that always leaves the canvas
// room, and the drawer controller of a patcher view picks its default tab,
// lists the tabs, lets the patcher's associated object take tab choices,
// keeps the process-wide width apart from a view's own, and makes the
// inspector of the view's selection.
#include "support/frame_fixtures.h"

#include "kiv_preferences.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/drawercontroller.h"

namespace
{

class SideDrawer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        drawercontroller_initclass();
        patcher = kivtest::load_document("framed.kivpat", 40, 40, 500, 400);
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, gensym("toolbarvisible"), 0);
        canvas.setSize(500, 400);
        frame = std::make_unique<PatcherFrameComponent>(view, &canvas);
        frame->setSize(500, 400);
    }
    void TearDown() override
    {
        frame.reset();
        object_free(patcher);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    t_object *patcher = nullptr;
    t_object *view = nullptr;
    juce::Component canvas;
    std::unique_ptr<PatcherFrameComponent> frame;
};

TEST_F(SideDrawer, TheDrawerSitsRightOfTheCanvasAndItsWidthIsClampedToTheWindow)
{
    juce::Component sidebar;
    EXPECT_FALSE(frame->isDrawerOpen());
    EXPECT_EQ(frame->getDrawerWidth(), 0);
    frame->openDrawer(&sidebar, 200);
    EXPECT_TRUE(frame->isDrawerOpen());
    EXPECT_EQ(frame->getDrawerComponent(), &sidebar);
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 300, 400));
    EXPECT_EQ(frame->getDrawerWidth(), 200);
    EXPECT_EQ(sidebar.getScreenBounds().getX() - canvas.getScreenBounds().getRight(), 2)
        << "after the divider";
    EXPECT_EQ(frame->getBoundsForPatcherComponentBounds(canvas.getBounds()), frame->getLocalBounds());

    // A remembered width wider than the window leaves the canvas its least.
    frame->closeDrawer();
    frame->openDrawer(&sidebar, 5000);
    EXPECT_EQ(canvas.getWidth(), PatcherFrameComponent::k_minCanvasWidth);
    frame->setSize(200, 400);
    EXPECT_EQ(canvas.getWidth() + frame->getDrawerWidth(), 200);
    EXPECT_GE(canvas.getWidth(), PatcherFrameComponent::k_minCanvasWidth);
    frame->setSize(500, 400);

    frame->closeDrawer();
    EXPECT_FALSE(frame->isDrawerOpen());
    EXPECT_EQ(sidebar.getParentComponent(), nullptr) << "the view is taken out, not kept";
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 500, 400));

    // A sidebar view freed while shown leaves an empty, closed drawer.
    {
        juce::Component gone;
        frame->openDrawer(&gone, 200);
    }
    EXPECT_FALSE(frame->isDrawerOpen());

    struct Case {
        int wanted, available, expected;
    } cases[] = {
        {400, 1000, 400},  {10, 1000, PatcherFrameComponent::k_minDrawerWidth},
        {5000, 1000, 880}, {400, 200, 80},
        {400, 100, 0},     {-5, 1000, 160},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PatcherFrameComponent::clampDrawerWidth(c.wanted, c.available), c.expected)
            << c.wanted << " in " << c.available;
}

TEST_F(SideDrawer, TheControllerListsTabsDefaultsToTheConsoleAndKeepsTheSharedWidthApart)
{
    t_drawercontroller *d = drawercontroller_new(view);
    ASSERT_TRUE(d);
    t_object *o = reinterpret_cast<t_object *>(d);
    // The test view has no "dialog" command enabled.
    EXPECT_EQ(drawercontroller_defaulttab(d), gensym("Kiv"));
    long n = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(o, gensym("tabs"), &n, &av), 0);
    std::vector<std::string> tabs;
    for (long i = 0; i < n; i++)
        tabs.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    EXPECT_EQ(tabs, (std::vector<std::string>{"Inspector", "Reference", "Kiv", "Lessons", "Snapshots",
                                              "Mappings", "Search"}));

    // The test view's window has no grow box, so the view measures its own
    // width to the display's edge, which is past it here: a negative room
    // is no width of its own, and the shared width is the controller's.
    ASSERT_LT(object_attr_getlong(view, gensym("drawerwidth")), 0);
    preferences_setlong("drawerwidth", 400);
    EXPECT_EQ(object_attr_getlong(o, gensym("drawerwidth")), 400);
    object_attr_setlong(o, gensym("drawerwidth"), 333);
    EXPECT_EQ(preferences_getlong("drawerwidth"), 333);
    EXPECT_EQ(object_attr_getlong(o, gensym("drawerwidth")), 333);
    object_free(o);
}

struct Assoc {
    t_object ob;
    std::vector<std::string> *log;
    long answer;
};

void assoc_clicked(Assoc *x, t_object *, t_symbol *tab, long *handled)
{
    x->log->push_back(tab->name);
    *handled = x->answer;
}

TEST_F(SideDrawer, TheAssociatedObjectTakesTabChoicesAndTheInspectorTabInspectsTheView)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("drawertestassoc", nullptr, nullptr, sizeof(Assoc), nullptr, 0);
        class_addmethod(k, kivtest::as_method(assoc_clicked), "drawertabclicked", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    std::vector<std::string> log;
    auto *assoc = static_cast<Assoc *>(object_alloc(c));
    assoc->log = &log;
    assoc->answer = 1;
    object_method(patcher, gensym("setassoc"), &assoc->ob);

    t_drawercontroller *d = drawercontroller_new(view);
    ASSERT_TRUE(d);
    drawercontroller_clicked(d, gensym("Inspector"));
    EXPECT_EQ(log, std::vector<std::string>{"Inspector"});
    EXPECT_EQ(drawercontroller_activeview(d), nullptr) << "the associated object handled it";
    EXPECT_EQ(drawercontroller_activeviewname(d), gensym("Inspector"));

    // Declined, the tab does its own work: the inspector of the patcher.
    assoc->answer = 0;
    drawercontroller_clicked(d, gensym("Inspector"));
    t_object *inspector = drawercontroller_activeview(d);
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(drawerview_component(inspector));
    // Asked again it inspects afresh, in place of the one it made.
    drawercontroller_inspector(d, 0);
    EXPECT_TRUE(drawercontroller_activeview(d));
    // A tab with no view here changes nothing shown.
    drawercontroller_clicked(d, gensym("Lessons"));
    EXPECT_TRUE(drawercontroller_activeview(d));

    object_method(patcher, gensym("setassoc"), nullptr);
    object_free(&assoc->ob);
    object_free(reinterpret_cast<t_object *>(d));
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
