// On the virtual display: a window's menu bar built from the program's
// interface definition, one of its menus open, and pop-up menus that the
// user dismisses with Escape or answers with a click.
#include "kernel/object/startup.h"
#include "support/gui_fixtures.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/kivmenumodel.h"
#include "ui/windows/menubar_hook.h"
#include "ui/windows/menubar_overflow.h"

#include "kiv.h"

#include <cstdlib>
#include <functional>

namespace
{

void read_shipped()
{
    jmenu_init();
    int16_t interfaces = 0;
    ASSERT_EQ(path_getpath(path_getsupportpath(), "interfaces", &interfaces), 0);
    ASSERT_EQ(jmenu_interface_fromfile("kivinterface.json", interfaces), 0);
}

class Canvas : public juce::Component
{
  public:
    Canvas() { setWantsKeyboardFocus(true); }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

// A window of the program with the keyboard focus: the toolkit closes pop-up
// menus at once while no window of the program is active, and there is no
// window manager on the virtual display to make one active.
struct FocusedWindow : juce::DocumentWindow {
    FocusedWindow()
        : juce::DocumentWindow("Untitled", juce::Colours::white, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(new Canvas, false);
        setBounds(20, 20, 640, 360);
        setVisible(true);
        kivtest::pump(300);
        // The focus arrives with an event of the X server: wait for it.
        for (int i = 0;
             i < 40 && !(juce::Process::isForegroundProcess() && getPeer() && getPeer()->isFocused()); i++) {
            getContentComponent()->grabKeyboardFocus();
            kivtest::pump(50);
        }
        kivtest::pump(100);
    }
};

// Runs once, a while after the modal menu loop has started.
class Later : public juce::Timer
{
  public:
    Later(int ms, std::function<void()> fn) : fn_(std::move(fn)) { startTimer(ms); }
    void timerCallback() override
    {
        stopTimer();
        fn_();
    }

  private:
    std::function<void()> fn_;
};

// The window of the pop-up menu being shown (the newest desktop window that
// is not the given one), or null.
juce::Component *menu_window(juce::Component *except = nullptr)
{
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        if (c != except && c->isShowing() && dynamic_cast<juce::TopLevelWindow *>(c) == nullptr)
            return c;
    }
    return nullptr;
}

// Shows the menu at (100, 100) and runs act on its window a while later.
// Without a window manager the toolkit now and then closes a menu the
// moment it opens; such a showing, which no user saw, is made again.
long popup_and(t_jpopupmenu *p, juce::Component *owner, const std::function<void(juce::Component *)> &act)
{
    long chosen = 0;
    for (int attempt = 0; attempt < 5; attempt++) {
        bool seen = false, stuck = false;
        Later later(400, [&] {
            if (juce::Component *m = menu_window(owner)) {
                seen = true;
                act(m);
            }
        });
        // What the act sent the menu may never arrive (a click the server
        // dropped under load): the menu is dismissed and shown again rather
        // than left waiting for ever.
        Later guard(8000, [&] {
            if (juce::Component *m = menu_window(owner)) {
                stuck = true;
                m->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            }
        });
        chosen = jpopupmenu_popup(p, 0, 100, 100);
        if (seen && !stuck)
            return chosen;
        kivtest::pump(200);
    }
    ADD_FAILURE() << "the menu never stayed open";
    return chosen;
}

TEST(MenusOnScreen, WindowShowsTheDefinitionsMenuBar)
{
    read_shipped();
    kiv::menumodel_install();
    FocusedWindow window;
    window.setMenuBar(kiv::menuBarModel(), 24);
    kivtest::pump(300);
    ASSERT_TRUE(juce::Process::isForegroundProcess());

    auto *bar = dynamic_cast<juce::MenuBarComponent *>(window.getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(kiv::menuBarModel()->getMenuBarNames(),
              juce::StringArray(
                  {"File", "Edit", "View", "Object", "Arrange", "Options", "Window", "Help", "Extras"}));
    kivtest::save_screenshot(window);

    // The File menu opened with a click on the bar, as a user would.
    juce::Rectangle<int> file = bar->getScreenBounds().withWidth(40);
    juce::String cmd = "xdotool mousemove " + juce::String(file.getCentreX()) + " " +
                       juce::String(file.getCentreY()) + " click 1";
    ASSERT_EQ(std::system(cmd.toRawUTF8()), 0);
    kivtest::pump(600);
    EXPECT_NE(menu_window(&window), nullptr);
    EXPECT_TRUE(kivtest::save_screen(".filemenu"));
    // Resting on a line with a submenu opens it beside the menu.
    juce::Component *filemenu = menu_window(&window);
    if (filemenu) {
        juce::Rectangle<int> r = filemenu->getScreenBounds();
        juce::String hover = "xdotool mousemove " + juce::String(r.getX() + 60) + " " +
                             juce::String(r.getY() + 2 + 22 * 2 + 11);
        std::system(hover.toRawUTF8());
        kivtest::pump(800);
        EXPECT_TRUE(kivtest::save_screen(".submenu"));
    }
    juce::PopupMenu::dismissAllActiveMenus();
    kivtest::pump(200);
    window.setMenuBar(nullptr);
    kiv::menumodel_uninstall();
}

// A window narrower than its menu bar still reaches every menu: the menus
// that do not fit are submenus of the overflow menu at the bar's end, which
// opens with a click as the others do; wide again, every menu shows.
TEST(MenusOnScreen, ANarrowWindowReachesEveryMenuThroughTheOverflowMenu)
{
    read_shipped();
    kiv::menumodel_install();
    const juce::StringArray all = kiv::menuBarModel()->getMenuBarNames();
    {
        kiv::KivTopLevelWindow window("Narrow");
        window.setContentOwned(new Canvas, false);
        window.setVisible(true);
        for (int width : {320, 900, 200}) {
            SCOPED_TRACE(width);
            window.setBounds(20, 20, width, 200);
            kivtest::pump(200);
            auto *bar = dynamic_cast<juce::MenuBarComponent *>(window.getMenuBarComponent());
            kiv::OverflowMenuBarModel *view = window.getMenuBarView();
            ASSERT_TRUE(bar && view);
            const juce::StringArray shown = view->getMenuBarNames();
            int used = 0;
            for (int i = 0; i < shown.size(); i++)
                used += bar->getLookAndFeel().getMenuBarItemWidth(*bar, i, shown[i]);
            EXPECT_LE(used, bar->getWidth()) << shown.joinIntoString(" ");
            if (width == 900) {
                EXPECT_EQ(shown, all);
                continue;
            }
            ASSERT_LT(view->shownCount(), all.size());
            ASSERT_EQ(shown[shown.size() - 1], kiv::OverflowMenuBarModel::overflowName());
            juce::StringArray reached;
            for (int i = 0; i < view->shownCount(); i++)
                reached.add(shown[i]);
            const juce::PopupMenu overflow = view->getMenuForIndex(shown.size() - 1, shown[shown.size() - 1]);
            for (juce::PopupMenu::MenuItemIterator it(overflow); it.next();)
                if (it.getItem().subMenu)
                    reached.add(it.getItem().text);
            EXPECT_EQ(reached, all);
            if (width != 320)
                continue;
            kivtest::save_screenshot(window);
            // The overflow menu opens with a click at the bar's end.
            for (int i = 0; i < 40 && !(window.getPeer() && window.getPeer()->isFocused()); i++) {
                window.getContentComponent()->grabKeyboardFocus();
                kivtest::pump(50);
            }
            const juce::Rectangle<int> end = bar->getScreenBounds().removeFromRight(
                bar->getWidth() - (used - bar->getLookAndFeel().getMenuBarItemWidth(
                                              *bar, shown.size() - 1, shown[shown.size() - 1])));
            const juce::String cmd = "xdotool mousemove " + juce::String(end.getX() + 8) + " " +
                                     juce::String(end.getCentreY()) + " click 1";
            ASSERT_EQ(std::system(cmd.toRawUTF8()), 0);
            juce::Component *open = nullptr;
            for (int i = 0; i < 60 && !(open = menu_window(&window)); i++)
                kivtest::pump(50);
            EXPECT_NE(open, nullptr) << "the overflow menu opened";
            EXPECT_TRUE(kivtest::save_screen(".overflow"));
            juce::PopupMenu::dismissAllActiveMenus();
            kivtest::pump(200);
        }
        kiv::menumodel_uninstall();
        EXPECT_EQ(window.getMenuBarView(), nullptr);
        EXPECT_EQ(window.getMenuBarComponent(), nullptr);
    }
}

TEST(MenusOnScreen, PopupDismissedByEscapeAnswersZero)
{
    FocusedWindow window;
    t_jpopupmenu *p = jpopupmenu_create();
    jpopupmenu_setstandardstyle(p, 1, 0, 0);
    jpopupmenu_additem(p, 11, "Eleven", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(p, 12, "Twelve", nullptr, 1, 0, nullptr);
    int shownHeight = 0;
    long chosen = popup_and(p, &window, [&](juce::Component *m) {
        kivtest::save_screen();
        shownHeight = m->getHeight();
        m->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    });
    EXPECT_EQ(chosen, 0);
    // The standard 10.5 points are 14 pixels of type, in lines of 18.
    EXPECT_GE(shownHeight, 2 * 18);
    jpopupmenu_destroy(p);
}

TEST(MenusOnScreen, ClickOnAnItemAnswersItsId)
{
    read_shipped();
    FocusedWindow window;
    // An interface menu shown as a pop-up: its lines answer their ids.
    t_jmenu *m = jmenu_lookup(gensym("alignmenu"));
    ASSERT_NE(m, nullptr);
    t_jpopupmenu *p = jpopupmenu_makefromjmenu(m);
    jpopupmenu_setstandardstyle(p, 1, 0, 0);
    std::vector<std::pair<long, long>> highlights;
    jpopupmenu_setitemcallback(
        p,
        [](void *owner, const char *, long id, long, long, long ended) {
            static_cast<std::vector<std::pair<long, long>> *>(owner)->push_back({id, ended});
        },
        &highlights);
    juce::Rectangle<int> shown;
    long chosen = popup_and(p, &window, [&](juce::Component *w) {
        shown = w->getScreenBounds();
        kivtest::save_screen();
        // The second line, a little in from the menu's left edge.
        juce::String cmd = "xdotool mousemove " + juce::String(shown.getX() + 40) + " " +
                           juce::String(shown.getY() + 2 + 18 + 9) + " sleep 0.3 click 1 &";
        std::system(cmd.toRawUTF8());
    });
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_GE(jmenu_getcount(m), 2);
    long second = jmenu_getitem(m, 1)->id;
    long first = jmenu_getitem(m, 0)->id;
    EXPECT_NE(chosen, first);
    EXPECT_EQ(chosen, second) << "the click landed on another line";
    ASSERT_FALSE(highlights.empty());
    EXPECT_EQ(highlights.back().second, 1);
    jpopupmenu_destroy(p);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    kernel_startup();
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    return RUN_ALL_TESTS();
}
