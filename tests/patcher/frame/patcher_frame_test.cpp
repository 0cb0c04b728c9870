// The window frame without a display: the canvas given to it fills the
// frame less the bars that are shown, the find and message slots hang
// under the top toolbar, bounds convert both ways, the patcher's obtrusive
// errors show in the message bar (through the model's frame services too),
// tabs take the canvas's place while the patcher lists tab items, click
// screens, and the window entry point.
#include "support/frame_fixtures.h"

#include "kiv_dictionary.h"
#include "kiv_jbox.h"
#include "kiv_linklist.h"
#include "kiv_smallstores.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/frame_seams.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TingeComponent.h"
#include "patcher/view/patcherview.h"

namespace
{

// Loads a patcher from a test document, puts a PatcherFrameComponent around its view and checks by
// bounds and parents how the frame shares its room between canvas, bars, tabs and click screen.
// The fixture supplies the view and a plain component as canvas; a test calls make() once the
// view's attributes are as it wants them. Errors and tab changes come in through the model's seam
// functions, and the tests call patcherframe_fill_seams before using those. A frame has to go
// before the patcher whose view it holds.
class Frame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        patcher = kivtest::load_document("framed.kivpat", 40, 40, 500, 400);
        ASSERT_TRUE(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        // With this attribute at 0 the frame comes up in mode `hidden`, so a test starts with the
        // canvas filling the whole frame.
        object_attr_setlong(view, gensym("toolbarvisible"), 0);
        canvas.setSize(500, 400);
    }
    void TearDown() override
    {
        // The frame holds the view and parents the canvas, so it goes first. The view is not freed
        // here: the count of zero shows that it went with the patcher.
        frame.reset();
        object_free(patcher);
        EXPECT_EQ(patcherview_instances(), 0);
    }
    void make()
    {
        // The canvas is passed by pointer and stays the fixture's, so it outlives each frame built
        // on it.
        frame = std::make_unique<PatcherFrameComponent>(view, &canvas);
        frame->setSize(500, 400);
    }
    t_object *patcher = nullptr;
    t_object *view = nullptr;
    juce::Component canvas;
    std::unique_ptr<PatcherFrameComponent> frame;
};

TEST_F(Frame, TheCanvasFillsTheFrameLessTheShownBars)
{
    make();
    EXPECT_EQ(canvas.getParentComponent(), &frame->getFocusContainer());
    EXPECT_EQ(frame->getPatcherComponent(), &canvas);
    for (int i = 0; i < 4; i++)
        EXPECT_FALSE(frame->getPatcherToolbarComponent(i)->isVisible()) << "a toolbar without items";
    // The toolbars have the indexes 0 to 3; the first one past them gives null.
    EXPECT_EQ(frame->getPatcherToolbarComponent(4), nullptr);
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 500, 400));
    EXPECT_FALSE(frame->isFindVisible());
    EXPECT_EQ(frame->getHeightOfAllTopBars(), 0);
    // Hidden, the find slot sits behind the one above it.
    EXPECT_EQ(frame->getFindBar().getBottom(), 0);

    frame->setFindVisible(true, true);
    EXPECT_TRUE(frame->isFindVisible());
    // The find bar is 26 high, which leaves 400 - 26 = 374 for the canvas.
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 26, 500, 374));
    EXPECT_EQ(frame->getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 500, 26))
        << "no animation headless";
    EXPECT_EQ(frame->getFindComponent()->getBounds(), juce::Rectangle<int>(0, 0, 500, 26));

    // Conversions both ways, and the saved rectangle takes the bars in.
    const juce::Rectangle<int> pc(100, 120, 300, 200);
    // Going from canvas to frame adds the bar above: y is 120 - 26 = 94 and the height 200 + 26 =
    // 226, while x and width stay.
    const juce::Rectangle<int> whole = frame->getBoundsForPatcherComponentBounds(pc);
    EXPECT_EQ(whole, juce::Rectangle<int>(100, 94, 300, 226));
    EXPECT_EQ(frame->getPatcherComponentBoundsForPatcherFrameComponentBounds(whole), pc);
    // A frame 10 high has no room for the bar: 10 - 26 would be -16, so the height stops at 0, but
    // y still moves down to 26.
    EXPECT_EQ(frame->getPatcherComponentBoundsForPatcherFrameComponentBounds({0, 0, 10, 10}),
              juce::Rectangle<int>(0, 26, 10, 0))
        << "no negative height";
    EXPECT_EQ(frame->getBoundsForPatcherAndVisibleBars(), juce::Rectangle<int>(0, 0, 500, 400));
    t_rect r{10, 100, 300, 200};
    // The rectangle is changed in place: y goes from 100 to 74 and the height from 200 to 226, so
    // the bottom edge stays at 300.
    frame->adjustPatcherRectForSave(&r);
    EXPECT_EQ(r.y, 74);
    EXPECT_EQ(r.height, 226);
    // A null rectangle has to be accepted; the check is simply that the call returns.
    frame->adjustPatcherRectForSave(nullptr);

    frame->setFindVisible(false, true);
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 500, 400));

    // Another canvas takes the place of the first.
    juce::Component other;
    // The old canvas is only taken out of the frame, not deleted. `other` is local to this test,
    // so the fixture's canvas goes back in before `other` is destroyed.
    frame->setCanvas(&other);
    EXPECT_EQ(canvas.getParentComponent(), nullptr);
    EXPECT_EQ(other.getBounds(), juce::Rectangle<int>(0, 0, 500, 400));
    frame->setCanvas(&canvas);
}

// A top toolbar without items keeps its pinned start state, so the find
// bar takes room from the canvas in every mode (an unpinned one carries it
// over the canvas: the toolbars' suite).
TEST_F(Frame, TheFindBarTakesItsRoomUnderAnEmptyTopToolbar)
{
    // The visibility attribute wins over the toolbar's id: "patchereditor" gives `hidden` at 0 and
    // `editor` at 1, and another id gives `normal`.
    struct Case {
        long toolbarvisible;
        const char *toolbarid;
        PatcherToolbarMode mode;
        int canvasTop;
    } cases[] = {
        {0, "patchereditor", hidden, 26}, {1, "patchereditor", editor, 26}, {1, "other", normal, 26}};
    for (const Case &c : cases) {
        // Both attributes are set before make(), because the mode is checked on the new frame with
        // no update in between.
        object_attr_setlong(view, gensym("toolbarvisible"), c.toolbarvisible);
        object_attr_setsym(view, gensym("toolbarid"), gensym(c.toolbarid));
        make();
        EXPECT_EQ(frame->getToolbarMode(), c.mode) << c.toolbarid;
        frame->setFindVisible(true, false);
        EXPECT_TRUE(frame->isFindVisible());
        EXPECT_FALSE(frame->getFindComponent()->getSelectAllButton().isVisible());
        EXPECT_EQ(canvas.getY(), c.canvasTop) << c.toolbarid;
        // make() constructs the new frame before its assignment drops the old one, so without this
        // reset two frames would hold the same canvas for a moment.
        frame.reset();
    }
}

// A window of the patcher as far as its error list asks: visible, with a
// window (the view made without a display has none).
struct Shown {
    // The object header has to be the first member, since the pointer from object_alloc is used
    // both as a Shown and as a t_object.
    t_object ob;
    t_atom_long visible;
};
// Answers the object itself as its window, which gives the caller a non-null pointer without a
// real window.
void shown_getwind(Shown *x, t_object **wind)
{
    *wind = &x->ob;
}
// The two empty methods let the object take "vis" and "patchernotify" like a view, without doing
// anything.
void shown_ignore(Shown *) {}
void shown_notify(Shown *, t_symbol *, long, t_atom *) {}

// The class is built once, on the first call; later calls only allocate. The "visible" attribute
// reads the struct's field through its offset, so setting the field is enough. The caller frees
// the object.
t_object *shown_window()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("frametestwindow", nullptr, nullptr, sizeof(Shown), nullptr, 0, 0);
        class_addmethod(k, kivtest::as_method(shown_getwind), "getwind", A_CANT, 0);
        class_addmethod(k, kivtest::as_method(shown_ignore), "vis", 0);
        class_addmethod(k, kivtest::as_method(shown_notify), "patchernotify", A_GIMME, 0);
        class_addattr(
            k, attr_offset_new("visible", gensym("long"), 0, nullptr, nullptr, offsetof(Shown, visible)));
        return k;
    }();
    auto *x = static_cast<Shown *>(object_alloc(c));
    x->visible = 1;
    return &x->ob;
}

TEST_F(Frame, ObtrusiveErrorsShowInTheMessageBar)
{
    make();
    t_object *shown = shown_window();
    t_linklist *views = reinterpret_cast<t_jpatcher *>(patcher)->views;
    linklist_insertindex(views, shown, 0);
    patcherframe_fill_seams();
    std::vector<std::string> log;
    t_object *culprit = kivtest::recorder_new(log);
    jpatcher_error_obtrusive(patcher, culprit, "cannot open the file", "Why?", "https://example.org/why",
                             nullptr);
    patcherseam_frame_update_obtrusiveerrors(patcher);
    MessageBarComponent &bar = *frame->getMessageBar();
    // The error text passed in has no prefix; the bar gets it from the object the error is about.
    EXPECT_EQ(bar.getPrefix(), "framerecorder");
    EXPECT_EQ(bar.getMessage(), "cannot open the file");
    ASSERT_TRUE(bar.getLinkButton());
    EXPECT_EQ(bar.getLinkButton()->getButtonText(), "Why?");
    EXPECT_TRUE(frame->getMessageBarHolder().countsAsShown());
    EXPECT_EQ(canvas.getY(), 26);
    frame->setFindVisible(true, true);
    EXPECT_EQ(canvas.getY(), 52) << "the message bar hangs under the find bar";
    EXPECT_EQ(frame->getHeightOfAllTopBars(), 52);

    // The clear button removes the error and the bar goes.
    frame->messageBarClearButtonClicked(&bar);
    EXPECT_FALSE(frame->getMessageBarHolder().countsAsShown());
    // The find bar is still shown, so the canvas goes back to 26 and not to 0.
    EXPECT_EQ(canvas.getY(), 26);

    // An error whose "don't show again" preference is set stays hidden.
    dictionary_appendlong(simpleprefs_dictionary(), gensym("frametest_quiet"), 1);
    jpatcher_error_obtrusive(patcher, culprit, "again", nullptr, nullptr, gensym("frametest_quiet"));
    // Here the notification is handed straight to the frame, without the seam. The bar does take
    // the new text; only its holder stays hidden.
    patcherframe_patchernotify(frame.get(), gensym("obtrusiveerror"));
    EXPECT_EQ(frame->getMessageBar()->getMessage(), "again");
    EXPECT_FALSE(frame->getMessageBarHolder().countsAsShown());
    jpatcher_clearall_obtrusiveerrors(patcher);
    linklist_chuckobject(views, shown);
    object_free(shown);
    object_free(culprit);
}

// A click on the bar for an object of another patcher brings that patcher's
// view forward with the object's box marked; this frame's view marks
// nothing.
TEST_F(Frame, AClickOnTheBarRevealsAnObjectOfAnotherPatcherInItsOwnView)
{
    make();
    t_object *other = kivtest::load_document("framed.kivpat", 600, 40, 300, 300);
    ASSERT_TRUE(other);
    t_object *box = newobject_sprintf(other, "@kivclass newobj @text \"+ 1\" @patching_rect 30 30 40 22");
    t_object *otherView = jpatcher_vis_imp(other, 1);
    // The conditions are gathered first because a failed ASSERT returns from the test at once:
    // `other` would then stay alive and its view would upset the count in TearDown.
    const bool made = otherView && box && jbox_get_object(box);
    if (!made)
        object_free(other);
    ASSERT_TRUE(made);
    // Counts the marks in the tools layer of a view's canvas; a view without a canvas counts as 0.
    const auto tinged = [](t_object *v) {
        PatcherComponent *c = patcherview_get_canvas(v);
        size_t n = 0;
        for (int i = 0; c && i < c->getToolsLayer()->getNumChildComponents(); i++)
            n += dynamic_cast<TingeComponent *>(c->getToolsLayer()->getChildComponent(i)) != nullptr;
        return n;
    };
    // The error is filed with this frame's patcher while the object lives in the other one, so the
    // click has to cross from one patcher to the other.
    jpatcher_error_obtrusive(patcher, jbox_get_object(box), "from elsewhere", nullptr, nullptr, nullptr);
    frame->updateObtrusiveErrors();
    frame->messageBarClicked(frame->getMessageBar());
    EXPECT_EQ(tinged(otherView), 1u) << "the object's box is marked in its own patcher's view";
    EXPECT_EQ(tinged(view), 0u);
    // The error refers to an object inside `other`, so it is cleared before that patcher is freed.
    jpatcher_clearall_obtrusiveerrors(patcher);
    object_free(other);
}

TEST_F(Frame, TabsTakeTheCanvasPlaceWhileThePatcherListsTabItems)
{
    juce::Component *viewCanvas = kivframe::viewComponent(view);
    ASSERT_TRUE(viewCanvas);
    // Built without a canvas argument, the frame falls back on the canvas of the view itself.
    frame = std::make_unique<PatcherFrameComponent>(view);
    frame->setSize(500, 400);
    EXPECT_EQ(frame->getPatcherComponent(), viewCanvas) << "the view's own canvas";

    t_object *item = kivtest::tabitem_new("framed (root)", patcher);
    t_linklist *list = linklist_new();
    // The list only refers to its items and does not free them, which is why the test frees the
    // item itself at the end.
    linklist_flags(list, CONTAINER_FLAG_REF);
    reinterpret_cast<t_jpatcher *>(patcher)->tabs = list;
    linklist_append(list, item);

    patcherframe_fill_seams();
    patcherseam_frame_tabschanged(patcher);
    ASSERT_TRUE(frame->getTabs());
    EXPECT_EQ(frame->getTabs()->getParentComponent(), &frame->getFocusContainer());
    EXPECT_EQ(frame->getTabs()->getBounds(), juce::Rectangle<int>(0, 0, 500, 400));
    EXPECT_EQ(frame->getActivePatcherview(), view);
    EXPECT_EQ(frame->getActivePatcherComponent(), viewCanvas);

    // The list stays attached to the patcher but is now empty, and that alone makes updateTabs
    // drop the tabs and put the canvas back.
    linklist_chuckobject(list, item);
    frame->updateTabs();
    EXPECT_EQ(frame->getTabs(), nullptr);
    EXPECT_EQ(viewCanvas->getParentComponent(), &frame->getFocusContainer());
    EXPECT_EQ(viewCanvas->getBounds(), juce::Rectangle<int>(0, 0, 500, 400));
    frame.reset();
    object_free(item);
}

TEST_F(Frame, ClickScreensAndTheWindowEntryPoint)
{
    make();
    std::vector<std::string> log;
    t_object *owner = kivtest::recorder_new(log);
    frame->addClickScreen(owner, {0, 1, 0, 0});
    juce::Component *first = frame->getClickScreen();
    ASSERT_TRUE(first);
    frame->addClickScreen(owner, {0, 1, 0, 0});
    EXPECT_NE(frame->getClickScreen(), first) << "a second replaces the first";
    // Two children after two calls: the first screen was removed, not left underneath.
    EXPECT_EQ(frame->getNumChildComponents(), 2);
    frame->setFindVisible(true, true);
    frame->resized();
    // The click screen covers the canvas's area only, so the find bar above it stays within reach.
    EXPECT_EQ(frame->getClickScreen()->getBounds(), juce::Rectangle<int>(0, 26, 500, 374));
    frame->removeClickScreen();
    EXPECT_EQ(frame->getClickScreen(), nullptr);
    object_free(owner);
    // The frame lets go of the canvas before the entry point below builds another frame on it.
    frame.reset();

    // The second argument keeps the window off the desktop, so no display is needed.
    juce::ResizableWindow window("framed", false);
    PatcherFrameComponent *attached = patcherframe_attach(view, &canvas, &window);
    ASSERT_TRUE(attached);
    EXPECT_EQ(window.getContentComponent(), attached);
    EXPECT_EQ(canvas.getParentComponent(), &attached->getFocusContainer());
    EXPECT_EQ(attached->getBounds().getWidth(), 500);
    // `attached` must not be used after this, as the window gives up its content here.
    window.clearContentComponent();
    EXPECT_EQ(patcherframe_attach(view, &canvas, nullptr), nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
