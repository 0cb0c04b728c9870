// The interface glue and the application's services with real windows:
// the Window menu lists and brings forward the windows, going to the
// background hides the temporary windows before the windows hear of it, and
// the component search stays inside the frontmost window under the point.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "app/interface_glue.h"
#include "app/kivapplication_services.h"
#include "ui/windows/jwind_juce.h"

#include "kiv.h"
#include "kiv_jmenu.h"
#include "kiv_jwind.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The initialiser runs before main, so the environment is in place before the first test;
// googletest then owns and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// The cast removes the compiler's check of the signature, so whoever calls through the result has
// to pass the arguments the real function takes.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// What a window's owner heard of the process going to the foreground (1) or
// background (0), and whether the temporary window was still showing then.
struct t_owner {
    // Has to stay the first member: the block from object_alloc is used both as a t_owner and as a
    // plain object.
    t_object ob;
    // Borrowed from the Window that made this owner. The handler uses it without a null check, so
    // it is set right after allocation.
    std::vector<std::string> *heard;
};
juce::Component *s_temporary = nullptr;

// Records the order of events as text: "0" when the pop-up was already hidden, "0 with the pop-up
// showing" when the owner heard too early.
void owner_processactive(t_owner *x, long active)
{
    x->heard->push_back(std::to_string(active) +
                        (s_temporary && s_temporary->isVisible() ? " with the pop-up showing" : ""));
}

t_kivclass *owner_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("gluetestowner", nullptr, nullptr, sizeof(t_owner), nullptr, 0);
        class_addmethod(k, meth(owner_processactive), "processactive", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The destructor body runs before the members are destroyed, so content and heard outlive the
// window and the owner that point at them.
struct Window {
    std::vector<std::string> heard;
    t_owner *owner;
    t_object *wind;
    juce::Component content;

    Window(const char *title, int x)
    {
        owner = static_cast<t_owner *>(object_alloc(owner_class()));
        owner->heard = &heard;
        wind = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jwind"), &owner->ob));
        jwind_getwindow(wind)->setContentNonOwned(&content, false);
        jwind_settitle(wind, title);
        t_rect r{double(x), 80, 300, 200};
        object_method(wind, gensym("setrect"), &r);
        object_method(wind, gensym("vis"));
    }
    ~Window()
    {
        // The content is detached before the window goes, and the window goes before the owner it
        // was created with.
        jwind_getwindow(wind)->clearContentComponent();
        object_free(wind);
        object_free(owner);
    }
};

std::vector<std::string> window_lines(t_jmenu *m)
{
    std::vector<std::string> lines;
    for (long i = 0; i < jmenu_getcount(m); ++i) {
        t_jmenuitem *item = jmenu_getitem(m, i);
        if (item->kind == JMENUITEM_ENUM && item->command == jcommand_lookup(gensym("window")))
            lines.push_back(item->text);
    }
    return lines;
}

TEST(WindowMenu, ListsTheVisibleWindowsByTitleAndBringsTheChosenOneForward)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Window a("Untitled10", 40), b("Untitled2", 120), hidden("Hidden", 200);
    // The constructor has shown it, so it is hidden again here; its title must then be missing
    // from the menu.
    object_method(hidden.wind, gensym("invis"));
    object_method(b.wind, gensym("bringtofront"));
    kivtest::pump(300);
    t_jmenu *m = jmenu_lookup(gensym("windowmenu"));
    ASSERT_TRUE(m);
    // Each fill replaces the last one's entries.
    for (int pass = 0; pass < 2; ++pass) {
        jmenu_invalidate(m, nullptr);
        jmenu_update(m, nullptr);
        // Neither creation order nor plain text order gives this: both would put "Untitled10"
        // first, as '1' sorts before '2'. Entries left over from the first pass would make four
        // lines in the second.
        EXPECT_EQ(window_lines(m), (std::vector<std::string>{"Untitled2", "Untitled10"}));
    }
    kivtest::save_screen();
    t_jmenuitem *chosen = nullptr;
    for (long i = 0; i < jmenu_getcount(m); ++i)
        if (t_jmenuitem *item = jmenu_getitem(m, i); item->kind == JMENUITEM_ENUM && item->object == a.wind)
            chosen = item;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(interface_process(chosen->id, nullptr), 0);
    kivtest::pump(300);
    EXPECT_EQ(jwind_gettopwindow(), a.wind);
}

TEST(ApplicationFocus, GoingToTheBackgroundHidesThePopUpsFirst)
{
    ASSERT_TRUE(std::getenv("DISPLAY"));
    Window w("Document", 60);
    juce::Component popup;
    popup.setBounds(100, 100, 80, 40);
    popup.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    popup.setVisible(true);
    s_temporary = &popup;
    kivtest::pump(200);
    bool inBackground = false;
    kiv::processFocusChanged(true, inBackground); // focus moves between windows of the program
    kiv::processFocusChanged(true, inBackground);
    EXPECT_TRUE(w.heard.empty());
    kiv::processFocusChanged(false, inBackground);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(jwind_getwindow(w.wind)->isVisible()) << "a document window is no temporary one";
    kiv::processFocusChanged(false, inBackground);
    kiv::processFocusChanged(true, inBackground);
    // Repeats are no transition: the calls true, true, false, false, true leave just "0" and "1".
    // The bare "0" also shows that the pop-up was hidden before the owner heard.
    EXPECT_EQ(w.heard, (std::vector<std::string>{"0", "1"}));
    // w is destroyed after popup, so its owner must not be left with a pointer to a dead
    // component.
    s_temporary = nullptr;
}

TEST(ComponentSearch, OnlyTheFrontmostWindowUnderThePointIsSearched)
{
    ASSERT_TRUE(std::getenv("DISPLAY"));
    juce::Component behind, front, child;
    behind.setBounds(300, 300, 200, 200);
    front.setBounds(350, 350, 200, 200);
    child.setBounds(10, 10, 50, 50);
    front.addAndMakeVisible(child);
    behind.addToDesktop(0);
    behind.setVisible(true);
    front.addToDesktop(0);
    front.setVisible(true);
    front.toFront(false);
    kivtest::pump(200);
    auto accept = [](std::vector<juce::Component *> ok) {
        return [ok](juce::Component *c) { return std::find(ok.begin(), ok.end(), c) != ok.end(); };
    };
    // On screen behind covers 300 to 499, front 350 to 549 and child 360 to 409 both ways, so 370
    // lies in all three and 320 only in behind.
    const juce::Point<int> overBoth{370, 370}, overBehindOnly{320, 320};
    EXPECT_EQ(kiv::findAcceptableComponentAt(overBoth, accept({&child, &front, &behind})), &child);
    EXPECT_EQ(kiv::findAcceptableComponentAt(overBoth, accept({&behind})), nullptr)
        << "the window behind is covered there";
    EXPECT_EQ(kiv::findAcceptableComponentAt(overBehindOnly, accept({&behind})), &behind);
    EXPECT_EQ(kiv::findAcceptableComponentAt({5, 5}, accept({&behind, &front})), nullptr);
}

} // namespace
