// The window frame on a virtual display: the find and message bars slide
// to their final places under the top toolbar and the canvas moves down by
// their heights (pictures saved), and the documentation tab opens its menu
// once without becoming current.
#include "support/frame_fixtures.h"
#include "support/gui_fixtures.h"

#include "kiv_eventcontext.h"
#include "kiv_jmenu.h"
#include "kiv_linklist.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/jwind_juce.h"

namespace
{

// A canvas that shows where it is.
struct Canvas : juce::Component {
    // The border and the centred label make the canvas's place and size visible in the saved
    // pictures.
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colours::white);
        g.setColour(juce::Colours::darkgrey);
        g.drawRect(getLocalBounds(), 2);
        g.drawText("canvas", getLocalBounds(), juce::Justification::centred);
    }
};

using kivtest::tabitem_new;

// Puts a frame around a plain test canvas in a window owned by the test, so that bars and tabs can
// be checked without a real patcher canvas.
class FrameWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        patcher = kivtest::load_document("framed.kivpat", 40, 40, 600, 400);
        ASSERT_TRUE(patcher);
        // A view without a window of its own: the test's window holds the frame.
        t_atom args[3];
        atom_setobj(args, patcher);
        atom_setsym(args + 1, gensym("jwind"));
        atom_setobj(args + 2, nullptr);
        view = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, args));
        ASSERT_TRUE(view);
        // Turned off before the frame is attached, so that the first layout leaves the canvas at
        // the very top; the tests count their offsets from y 0.
        object_attr_setlong(view, gensym("toolbarvisible"), 0);
        canvas.setSize(600, 400);
        window = std::make_unique<juce::DocumentWindow>("framed", juce::Colours::lightgrey,
                                                        juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar(true);
        // The frame is kept as a plain pointer and never deleted here; it must not be used once
        // the window is reset.
        frame = patcherframe_attach(view, &canvas, window.get());
        ASSERT_TRUE(frame);
        window->setTopLeftPosition(60, 60);
        window->setVisible(true);
        // Showing a window finishes through the message loop, so it has to run before any bounds
        // are read.
        kivtest::pump(200);
    }
    void TearDown() override
    {
        // Open menus go first, and the short pump lets their dismissal finish while the window
        // they belong to still exists. Then come the window, the view and last the patcher the
        // view was made for.
        juce::PopupMenu::dismissAllActiveMenus();
        kivtest::pump(50);
        window.reset();
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }
    t_object *patcher = nullptr, *view = nullptr;
    Canvas canvas;
    std::unique_ptr<juce::DocumentWindow> window;
    PatcherFrameComponent *frame = nullptr;
};

TEST_F(FrameWindow, BarsSlideInUnderTheTopToolbarAndMoveTheCanvasDown)
{
    EXPECT_EQ(frame->getBounds().getWidth(), 600);
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    frame->setFindVisible(true, true);
    frame->getFindComponent()->setFindText("metro");
    frame->getFindComponent()->setFindResult1Text("1 of 3");
    juce::String none;
    frame->getMessageBar()->setMessage("coll", "cannot read the file", "Why?", "https://example.org", nullptr,
                                       none);
    // The slide is given 250 and the pump below runs for 600, so the bounds are read after the
    // bars have come to rest.
    frame->getMessageBarHolder().animateBar(true, 250);
    frame->layout(0);
    kivtest::pump(600);
    // Two bars of 26 stack from the top: find at 0, message at 26, canvas at 52. The canvas gives
    // up what they take, 400 - 52 = 348.
    EXPECT_EQ(frame->getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 600, 26));
    EXPECT_EQ(frame->getMessageBarHolder().getBounds(), juce::Rectangle<int>(0, 26, 600, 26));
    EXPECT_EQ(canvas.getBounds(), juce::Rectangle<int>(0, 52, 600, 348));
    kivtest::save_screenshot(*frame);

    frame->setFindVisible(false, true);
    kivtest::pump(500);
    // A bottom edge at 0 puts the whole bar above the frame's visible area. The message bar moves
    // up into its slot, and the canvas follows from 52 to 26.
    EXPECT_EQ(frame->getFindBar().getBottom(), 0) << "hidden behind the slot above";
    EXPECT_EQ(frame->getMessageBarHolder().getBounds(), juce::Rectangle<int>(0, 0, 600, 26));
    EXPECT_EQ(canvas.getY(), 26);
}

TEST_F(FrameWindow, TheDocumentationTabOpensItsMenuOnce)
{
    const char *definition = R"({ "interface" : { "commands" : [
        { "name" : "tab_rename", "label" : "Rename Tab", "target" : "owner" } ],
        "menus" : [ { "name" : "tab_actionmenu", "label" : "Tab", "items" : [ "tab_rename" ] } ] } })";
    // The menu has to be known before a tab asks for it by the name "tab_actionmenu"; 0 means the
    // text was accepted.
    ASSERT_EQ(jmenu_interface_fromtext(definition, "frame gui test"), 0);
    t_linklist *list = linklist_new();
    // With this flag the list only refers to its items and does not free them; the test frees both
    // at its end.
    linklist_flags(list, CONTAINER_FLAG_REF);
    reinterpret_cast<t_jpatcher *>(patcher)->tabs = list;
    t_object *root = tabitem_new("framed (root)", patcher);
    t_object *doc = tabitem_new("?", patcher);
    linklist_append(list, root);
    linklist_append(list, doc);
    // The frame does not watch the list, so each change to it is followed by updateTabs.
    frame->updateTabs();
    kivtest::pump(100);
    PatcherTabbedComponent *tabs = frame->getTabs();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->getNumTabs(), 2);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    juce::TabBarButton *button = tabs->getTabbedButtonBar().getTabButton(1);
    // triggerClick only posts the click; it takes effect in the pump that follows.
    button->triggerClick();
    kivtest::pump(200);
    EXPECT_EQ(tabs->getCurrentTabIndex(), 0);
    juce::PopupMenu::dismissAllActiveMenus();
    kivtest::pump(100);

    // The menu opens under the tab; asked again while it is open, no
    // second one opens.
    const int before = juce::Desktop::getInstance().getNumComponents();
    // Called directly, without a click, so the menu is already open on return and the component
    // count can be compared at once.
    tabs->showSeeAlsoMenu(button, "?");
    EXPECT_TRUE(tabs->isSeeAlsoMenuOpen());
    const int open = juce::Desktop::getInstance().getNumComponents();
    EXPECT_GT(open, before);
    tabs->showSeeAlsoMenu(button, "?");
    // Each popup menu is a desktop component of its own, so an unchanged count means that no
    // second menu came up. No pump runs between the calls, so the first one cannot have closed
    // meanwhile.
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), open);
    kivtest::pump(100);
    kivtest::save_screen();
    juce::PopupMenu::dismissAllActiveMenus();
    kivtest::pump(100);
    EXPECT_FALSE(tabs->isSeeAlsoMenuOpen());
    kivtest::save_screenshot(*frame);
    frame->updateTabs();
    // Takes the item out of the list without freeing it. Both items are freed only after
    // updateTabs has dropped the tab component, so no tab is left that stands for a freed object.
    linklist_chuckobject(list, root);
    linklist_chuckobject(list, doc);
    frame->updateTabs();
    EXPECT_EQ(frame->getTabs(), nullptr);
    object_free(root);
    object_free(doc);
}

// Tabs that do not fit the bar: its extras button, clicked, opens the menu
// of hidden tabs, whose last line is the documentation tab's submenu; the
// submenu's line runs its command on the view (here one that hides it).
TEST_F(FrameWindow, TheBarsExtrasButtonListsTheHiddenTabsWithTheDocumentationSubmenu)
{
    // The command sends "invis" to its owner, the view. Visibility is thus the trace by which the
    // test sees that the submenu's line ran.
    const char *definition = R"({ "interface" : { "commands" : [
        { "name" : "tabtest_hide", "label" : "Hide", "message" : "invis", "target" : "owner" } ],
        "menus" : [ { "name" : "tab_actionmenu", "label" : "Tab", "items" : [ "tabtest_hide" ] } ] } })";
    ASSERT_EQ(jmenu_interface_fromtext(definition, "frame gui test"), 0);
    t_linklist *list = linklist_new();
    linklist_flags(list, CONTAINER_FLAG_REF);
    reinterpret_cast<t_jpatcher *>(patcher)->tabs = list;
    std::vector<t_object *> items;
    // Eight tabs, too many for a bar 600 pixels wide. The documentation tab "?" is the last, index
    // 7.
    for (const char *name :
         {"framed (root)", "the first tab with a long title", "the second tab with a long title",
          "the third tab with a long title", "the fourth tab with a long title",
          "the fifth tab with a long title", "the sixth tab with a long title", "?"}) {
        items.push_back(tabitem_new(name, patcher));
        linklist_append(list, items.back());
    }
    frame->updateTabs();
    kivtest::pump(200);
    PatcherTabbedComponent *tabs = frame->getTabs();
    ASSERT_TRUE(tabs);
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    ASSERT_FALSE(bar.getTabButton(7)->isVisible()) << "the documentation tab does not fit";
    juce::Button *extras = nullptr;
    // JUCE keeps the extras button private, so it is found among the bar's children as the one
    // button that is not a tab.
    for (int i = 0; i < bar.getNumChildComponents(); i++)
        if (auto *b = dynamic_cast<juce::Button *>(bar.getChildComponent(i));
            b && !dynamic_cast<juce::TabBarButton *>(b))
            extras = b;
    ASSERT_TRUE(extras);
    // The view has to be visible beforehand, or finding it hidden at the end would prove nothing.
    object_method(view, gensym("vis"));
    ASSERT_TRUE(patcherview_get_visible(view));
    const juce::Point<int> at = extras->getScreenBounds().getCentre();
    kivtest::take_input_focus(*window);
    // A real click through the X server, in screen coordinates, so it takes the same path as a
    // user's mouse. A result other than 0, as when xdotool is missing, ends the test here.
    ASSERT_EQ(
        std::system(
            ("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1").c_str()),
        0);
    kivtest::pump(400);
    kivtest::save_screen(".hidden");
    // The last line opens its submenu beside it; its line runs.
    const auto newest = [] {
        // The desktop lists its components from back to front, so the last one is the menu opened
        // most recently.
        juce::Desktop &d = juce::Desktop::getInstance();
        return d.getNumComponents() > 0 ? d.getComponent(d.getNumComponents() - 1)->getScreenBounds()
                                        : juce::Rectangle<int>();
    };
    const juce::Rectangle<int> menu = newest();
    const auto move = [](juce::Point<int> p, const char *then) {
        return std::system(
            ("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + then).c_str());
    };
    // 14 pixels above the lower edge lies within the last line. With the menu's left at 100 and
    // its bottom at 300 the pointer goes to 140, 286. Nothing is clicked: resting on the line
    // opens its submenu.
    ASSERT_EQ(move({menu.getX() + 40, menu.getBottom() - 14}, ""), 0);
    kivtest::pump(600);
    const juce::Rectangle<int> submenu = newest();
    // Without a submenu, newest() would give the first menu's bounds again, and the click below
    // would land on the wrong line.
    ASSERT_NE(submenu, menu) << "the documentation submenu";
    ASSERT_EQ(move({submenu.getX() + 30, submenu.getY() + 14}, " click 1"), 0);
    kivtest::pump(400);
    EXPECT_FALSE(patcherview_get_visible(view)) << "the line's command ran on the view";
    juce::PopupMenu::dismissAllActiveMenus();
    kivtest::pump(100);
    // All items leave the list first, then the tabs are rebuilt, and only then are the items
    // freed.
    for (t_object *item : items)
        linklist_chuckobject(list, item);
    frame->updateTabs();
    for (t_object *item : items)
        object_free(item);
}

// What a view made for a window does with its canvas: the frame holds it and
// is the window's content; closing the window frees frame, view and canvas.
TEST(FramedPatcherWindow, TheViewsCanvasLivesInTheFrameThatIsTheWindowsContent)
{
    const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 80, 80, 480, 320 ], "
                             "\"boxes\" : [ ], \"lines\" : [ ] } }";
    t_object *patcher =
        jpatcher_load_frombuffer("window.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    ASSERT_TRUE(patcher);
    // Unlike the fixture's view, this one makes its own window, canvas and frame.
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    kiv::KivTopLevelWindow *w = jwind_getwindow(patcherview_get_window(view));
    ASSERT_TRUE(w);
    PatcherComponent *canvas = patcherview_get_canvas(view);
    kivtest::pump(200);
    auto *frame = dynamic_cast<PatcherFrameComponent *>(w->getContentComponent());
    ASSERT_TRUE(frame);
    // The canvas sits in the frame's focus container, not directly in the frame.
    EXPECT_EQ(canvas->getParentComponent(), &frame->getFocusContainer());
    // Without toolbars or bars shown, the canvas fills the window's content.
    EXPECT_EQ(canvas->getScreenBounds(), w->getContentScreenBounds());
    EXPECT_EQ(w->getContentScreenBounds().getWidth(), 480);
    EXPECT_FALSE(frame->isFindVisible());
    EXPECT_FALSE(frame->getMessageBarHolder().countsAsShown());
    kivtest::save_screenshot(*w);

    // After this, view, w, frame and canvas all dangle; what is left to check is the global
    // instance count.
    object_method(view, gensym("close"));
    kivtest::pump(50);
    EXPECT_EQ(patcherview_instances(), 0);
}

} // namespace

// Sets up its own environments, because these tests need a display and the view layer. The
// framework starts environments in the order they were added and ends them in reverse, so the
// display is there before the view layer starts and until after it has shut down.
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
            // Windows go before the views' JUCE side is taken down, since a window may still hold
            // a view's canvas.
            windows_shutdown();
            patcherview_uninitjuce();
        }
    };
    ::testing::AddGlobalTestEnvironment(new Layer);
    return RUN_ALL_TESTS();
}
