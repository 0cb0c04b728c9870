// Window objects with a test owner: the toolkit window with the menu bar at
// its top, showing and hiding, rectangles (also off every display), the
// close path with the owner's answers, and the window list.
#include "support/windows_fixtures.h"
#include "ui/windows/jwind_juce.h"
#include "ui/windows/menubar_hook.h"
#include "ui/windows/window_parenting.h"

#include "kernel/seams/windows_services.h"
#include "kiv.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The owner a view would be: it answers the window's questions and counts
// what it was asked.
struct t_owner {
    // The object header has to stay the first member: object_alloc and object_new results are cast
    // straight to t_owner, and &owner->ob is what the window gets as its owner, so both pointers
    // must name the same address.
    t_object ob;
    // Also the storage behind the "dirty" attribute, which owner_initclass registers by offset as
    // a char; type and registration must change together.
    char dirty;
    short answer; // what "okclose" answers
    long okclosed;
    long closed;
    // Not a counter like its neighbours but the value "forbidclose" returns; nonzero refuses the
    // close.
    long forbid;
    long saved;
    char prompt[256];
    char savedname[512];
};

// Stays null until owner_initclass has registered the class, then lasts for the whole process and
// is shared by all tests.
t_kivclass *s_owner = nullptr;

// Turns a handler of any signature into the kernel's method type. The cast only changes the
// pointer's type, so whoever calls the handler must use its real signature again.
template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The answer travels back through the pointer, not as a return value. The class entry lists no
// argument types, so this signature has to agree with what the window passes.
void owner_okclose(t_owner *x, char *prompt, short *answer)
{
    ++x->okclosed;
    // A null prompt is kept as an empty string, and a longer one is cut to 255 characters plus the
    // terminator.
    std::snprintf(x->prompt, sizeof x->prompt, "%s", prompt ? prompt : "");
    *answer = x->answer;
}

void owner_close(t_owner *x)
{
    ++x->closed;
}

long owner_forbidclose(t_owner *x)
{
    return x->forbid;
}

void owner_saveto(t_owner *x, char *name, short)
{
    ++x->saved;
    std::snprintf(x->savedname, sizeof x->savedname, "%s", name);
    // A saved document is clean again, as a real owner would report it.
    x->dirty = 0;
}

// A fresh owner is clean, forbids nothing and answers 0, so closing its window asks no question
// until a test changes a field.
void *owner_new()
{
    auto *x = static_cast<t_owner *>(object_alloc(s_owner));
    x->dirty = 0;
    x->answer = 0;
    x->okclosed = x->closed = x->forbid = x->saved = 0;
    x->prompt[0] = x->savedname[0] = 0;
    return x;
}

void owner_initclass()
{
    // Every Fixture comes through here, so only the first call may build and register the class.
    if (s_owner)
        return;
    t_kivclass *c = class_new("jwindtestowner", meth(owner_new), nullptr, sizeof(t_owner), nullptr, 0);
    class_addmethod(c, meth(owner_okclose), "okclose", A_CANT, 0);
    class_addmethod(c, meth(owner_close), "close", A_CANT, 0);
    class_addmethod(c, meth(owner_forbidclose), "forbidclose", A_CANT, 0);
    class_addmethod(c, meth(owner_saveto), "saveto", A_CANT, 0);
    // The attribute works on the field itself: a test that writes x->dirty and code that sets
    // "dirty" change the same byte, which lets the close test see the window mark the document
    // clean.
    class_addattr(c, attr_offset_new("dirty", gensym("char"), 0, nullptr, nullptr, long(offsetof(t_owner, dirty))));
    class_register(gensym("nobox"), c);
    s_owner = c;
}

class Filled : public juce::Component
{
  public:
    // The plain fill gives the screenshot test one known colour to look for inside the content
    // area.
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::seagreen); }
};

class Menus : public juce::MenuBarModel
{
  public:
    juce::StringArray getMenuBarNames() override
    {
        return {"File", "Edit", "View", "Object", "Arrange", "Options", "Window", "Help"};
    }
    // The menus stay empty because the test looks only at the bar, which needs just the names.
    juce::PopupMenu getMenuForIndex(int, const juce::String &) override { return {}; }
    void menuItemSelected(int, int) override {}
};

// A window object of a fresh owner, with a filled content.
struct Fixture {
    // Both objects are made in the constructor and freed in the destructor; tests must not free
    // them.
    t_owner *owner;
    t_object *wind;
    Filled content;

    // The class is registered first, then the owner is made, then the window, which takes the
    // owner as its argument. The content is lent to the toolkit window and not given away, since
    // it is a member of this struct; false keeps the window from resizing itself to fit it.
    Fixture()
    {
        owner_initclass();
        owner = static_cast<t_owner *>(object_new(gensym("nobox"), gensym("jwindtestowner")));
        wind = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jwind"), &owner->ob));
        if (auto *w = jwind_getwindow(wind))
            w->setContentNonOwned(&content, false);
        // The close test finds this title again in the owner's prompt.
        jwind_settitle(wind, "Test Document");
    }
    // The window lets go of the content before it is freed, because the content is destroyed only
    // after this body has run. The window goes before the owner it was made with, so it never
    // outlives that owner.
    ~Fixture()
    {
        if (auto *w = jwind_getwindow(wind))
            w->clearContentComponent();
        object_free(wind);
        object_free(owner);
    }
    // Only valid while jwind_getwindow gives a window; the result is not checked here.
    kiv::KivTopLevelWindow &window() { return *jwind_getwindow(wind); }
    t_rect rect()
    {
        // Zeroed first, so a message that fills nothing in yields an empty rectangle instead of
        // stray values.
        t_rect r{};
        object_method(wind, gensym("getrect"), &r);
        return r;
    }
    // The rectangle describes the content on the screen, not the outer window: a menu bar is added
    // above it.
    void setrect(double x, double y, double w, double h)
    {
        t_rect r{x, y, w, h};
        object_method(wind, gensym("setrect"), &r);
    }
};

TEST(Jwind, OpensAToolkitWindowWithTheMenuBarAtItsTop)
{
    // Declared before the fixture, so the model is destroyed after the window that shows its bar.
    Menus menus;
    kiv::setMenuBarModel(&menus);
    Fixture f;
    ASSERT_NE(jwind_getwindow(f.wind), nullptr);
    f.setrect(120, 140, 360, 220);
    object_method(f.wind, gensym("vis"));
    kivtest::pump(300);
    kiv::KivTopLevelWindow &w = f.window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isOnDesktop());
    EXPECT_EQ(object_attr_getlong(f.wind, gensym("visible")), 1);
    juce::Component *bar = w.getMenuBarComponent();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->getY(), 0);
    // Bar and content are both children of the window, so their positions can be compared
    // directly.
    EXPECT_LE(bar->getBottom(), f.content.getY());
    // The content is where it was put; the bar is added above it.
    const t_rect r = f.rect();
    EXPECT_EQ(r.x, 120);
    EXPECT_EQ(r.y, 140);
    EXPECT_EQ(r.width, 360);
    EXPECT_EQ(r.height, 220);
    // The bar is the only extra height expected around the content, so the outer height for 220 is
    // 220 plus the bar's own.
    EXPECT_EQ(w.getBoundsForContentComponentBounds({0, 0, 360, 220}).getHeight(), 220 + bar->getHeight());
    EXPECT_EQ(f.content.getScreenBounds(), juce::Rectangle<int>(120, 140, 360, 220));
    juce::Image shot = kivtest::save_screenshot(w);
    // x 180 is the middle of the 360 wide content, and 100 below the bar lies well within its 220
    // rows.
    EXPECT_EQ(shot.getPixelAt(180, bar->getBottom() + 100), juce::Colours::seagreen);
    EXPECT_TRUE(kivtest::save_screen());
    EXPECT_EQ(object_method(f.wind, gensym("getassoc")), &f.owner->ob);
    EXPECT_EQ(object_method(f.wind, gensym("getcomponent")), &w);
    EXPECT_NE(object_method(f.wind, gensym("getsyswind")), nullptr);

    // Without a model the bar goes and the content stays on the screen.
    kiv::setMenuBarModel(nullptr);
    EXPECT_EQ(w.getMenuBarComponent(), nullptr);
    // Taking the bar away must shrink the window from the top; were the content moved up into the
    // gap, its screen position would change.
    EXPECT_EQ(f.content.getScreenBounds(), juce::Rectangle<int>(120, 140, 360, 220));

    object_method(f.wind, gensym("invis"));
    kivtest::pump(100);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(object_attr_getlong(f.wind, gensym("visible")), 0);
    // The attribute works in both directions: writing 1 shows the window just as "vis" does.
    object_attr_setlong(f.wind, gensym("visible"), 1);
    EXPECT_TRUE(w.isVisible());
}

TEST(Jwind, ARectangleOffEveryDisplayIsMovedOntoOne)
{
    Fixture f;
    object_method(f.wind, gensym("vis"));
    const juce::Rectangle<int> screen =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // As a document saved on a bigger screen would bring it.
    f.setrect(4000, 3000, 300, 200);
    kivtest::pump(200);
    // The whole window has to end up inside the user area, while the next check shows that it was
    // moved and not made narrower.
    EXPECT_TRUE(screen.contains(f.window().getBounds())) << f.window().getBounds().toString();
    EXPECT_EQ(f.rect().width, 300);

    // Moved away by the toolkit, back with "moveifoffdisplay".
    f.window().setBounds(-2000, -900, 300, 200);
    // setBounds on the toolkit window goes round the "setrect" message, so this message has to
    // bring it back.
    object_method(f.wind, gensym("moveifoffdisplay"));
    kivtest::pump(200);
    EXPECT_TRUE(screen.contains(f.window().getBounds())) << f.window().getBounds().toString();
    kivtest::save_screenshot(f.window());

    // A window that shows its top on a display stays where it is.
    f.setrect(screen.getRight() - 200, 300, 300, 200);
    // With x at the right edge minus 200 and a width of 300, 200 pixels are on the display and 100
    // are off it. Being partly outside is therefore no reason to move a window.
    EXPECT_EQ(f.rect().x, screen.getRight() - 200);

    // Inside a bounds change the check waits for its end.
    object_method(f.wind, gensym("willsetwindowrect"));
    f.setrect(5000, 5000, 300, 200);
    // Between the two messages the position is taken as given, even off every display; the
    // correction comes with "didsetwindowrect", before any events are pumped.
    EXPECT_EQ(f.rect().x, 5000);
    object_method(f.wind, gensym("didsetwindowrect"));
    EXPECT_TRUE(screen.contains(f.window().getBounds()));
}

TEST(Jwind, TheClosePathFollowsTheOwnersAnswers)
{
    struct Case {
        short answer;
        bool closes;
        char dirty_after;
    };
    // 4 keeps the window open, 3 closes it and leaves the document dirty,
    // 2 marks it clean and closes.
    for (const Case c : {Case{4, false, 1}, Case{3, true, 1}, Case{2, true, 0}}) {
        SCOPED_TRACE(c.answer);
        Fixture f;
        object_method(f.wind, gensym("vis"));
        kivtest::pump(100);
        f.owner->dirty = 1;
        f.owner->answer = c.answer;
        // jwind_close returns 0 when the close went through and 1 when the window stays.
        EXPECT_EQ(jwind_close(f.wind), c.closes ? 0 : 1);
        EXPECT_EQ(f.owner->okclosed, 1);
        EXPECT_STREQ(f.owner->prompt, "Save changes to Test Document before closing?");
        EXPECT_EQ(f.owner->closed, c.closes ? 1 : 0);
        EXPECT_EQ(f.owner->dirty, c.dirty_after);
        EXPECT_TRUE(f.window().isVisible()); // the owner takes the window down
        if (c.answer == 4)
            kivtest::save_screenshot(f.window());
    }
}

TEST(Jwind, TheClosePathWithoutAnAnswerKeepsTheWorkWhenNoOneCanBeAsked)
{
    Fixture f;
    // A clean document closes without a question.
    EXPECT_EQ(jwind_close(f.wind), 0);
    // The owner is asked only when it is dirty, yet "close" reaches it in either case.
    EXPECT_EQ(f.owner->okclosed, 0);
    EXPECT_EQ(f.owner->closed, 1);
    // The owner lets the window ask; with dialogs suppressed nobody answers
    // and nothing is lost.
    f.owner->dirty = 1;
    // 0 leaves the decision to the window's own dialog.
    f.owner->answer = 0;
    // The switch outlives this call, so it is set back right after the close; otherwise later
    // tests would run without dialogs too.
    fileutils_dialogsuppress(1);
    EXPECT_EQ(jwind_close(f.wind), 1);
    fileutils_dialogsuppress(0);
    // Still the 1 from the clean close above; the unanswered one added nothing.
    EXPECT_EQ(f.owner->closed, 1);
    EXPECT_EQ(f.owner->dirty, 1);
    // A refusing owner keeps it open before any question.
    f.owner->forbid = 1;
    EXPECT_EQ(jwind_close(f.wind), 1);
    // The 1 comes from the dirty close before. It did not rise, so "forbidclose" is consulted
    // ahead of "okclose".
    EXPECT_EQ(f.owner->okclosed, 1);
    EXPECT_EQ(object_method(f.wind, gensym("canclose")), nullptr);
    // A held window is only hidden.
    f.owner->forbid = 0;
    object_method(f.wind, gensym("vis"));
    object_method(f.wind, gensym("retain"));
    // The owner is still dirty here and still answers 0; the held window returns 1 like a refused
    // close, but disappears without "close" being sent.
    EXPECT_EQ(jwind_close(f.wind), 1);
    EXPECT_FALSE(f.window().isVisible());
    EXPECT_EQ(f.owner->closed, 1);
}

TEST(Jwind, SaveCallsTheOwnersSavetoWithTheShownFile)
{
    Fixture f;
    const std::string dir = juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName().toStdString();
    const std::string file = dir + "/jwind_save_test.txt";
    object_attr_setsym(f.wind, gensym("filepath"), gensym(file.c_str()));
    f.owner->dirty = 1;
    object_method(f.wind, gensym("save"));
    EXPECT_EQ(f.owner->saved, 1);
    // The owner gets the bare file name, without the folder that was in "filepath".
    EXPECT_STREQ(f.owner->savedname, "jwind_save_test.txt");
    // Without a file the save panel asks; suppressed, nothing is saved.
    object_attr_setsym(f.wind, gensym("filepath"), gensym(""));
    fileutils_dialogsuppress(1);
    object_method(f.wind, gensym("save"));
    fileutils_dialogsuppress(0);
    EXPECT_EQ(f.owner->saved, 1);
}

// Returning 0 lets the walk go on, so the counter behind data ends at the number of windows
// visited.
long count_windows(t_object *, void *data)
{
    ++*static_cast<long *>(data);
    return 0;
}

// A nonzero return ends the walk, so the window stored is the first one visited.
long stop_at_first(t_object *w, void *data)
{
    *static_cast<t_object **>(data) = w;
    return 1;
}

TEST(Jwind, TheWindowListHasTheFrontmostFirstAndIsWalked)
{
    // Counts are compared with this starting value, so windows that already exist do not disturb
    // the test.
    const long before = jwind_getcount();
    Fixture a, b;
    EXPECT_EQ(jwind_getcount(), before + 2);
    object_method(a.wind, gensym("vis"));
    object_method(b.wind, gensym("vis"));
    // b was shown last and therefore leads the list until a is brought to the front.
    EXPECT_EQ(jwind_getat(0), b.wind);
    object_method(a.wind, gensym("bringtofront"));
    kivtest::pump(100);
    EXPECT_EQ(jwind_getat(0), a.wind);
    EXPECT_EQ(interface_gettopwindow(), a.wind);
    // Valid positions run from 0 to the count minus 1; the count itself already gives null.
    EXPECT_EQ(jwind_getat(jwind_getcount()), nullptr);

    // The class method and the kernel's walk reach the same windows.
    method iterate = class_method(class_findbyname(gensym("nobox"), gensym("jwind")), gensym("iterate"));
    ASSERT_NE(iterate, nullptr);
    long n = 0;
    // The method pointer gets its real signature back before the call. The first argument, where
    // an object would stand, is null because the walk belongs to the class.
    reinterpret_cast<void (*)(void *, long (*)(t_object *, void *), void *)>(reinterpret_cast<void (*)()>(iterate))(
        nullptr, count_windows, &n);
    EXPECT_EQ(n, before + 2);
    t_object *first = nullptr;
    windows_iterate(stop_at_first, &first);
    EXPECT_EQ(first, a.wind);
    // Whether the display makes the window active is not certain, so this demands agreement only
    // if the toolkit reports it active.
    EXPECT_TRUE(jwind_isactivenonfloatingwindow(&a.window()) || !a.window().isActiveWindow());
    object_attr_setlong(a.wind, gensym("hasgrow"), 0);
    EXPECT_FALSE(a.window().isResizable());
    object_method(a.wind, gensym("topmost"), 1L);
    EXPECT_TRUE(jwind_isfloating(&a.window()));
    // A floating window never counts here, even if it is the active one.
    EXPECT_FALSE(jwind_isactivenonfloatingwindow(&a.window()));
    kivtest::save_screen();
}

TEST(Jwind, WindowItemsAreOrderedAsPeopleReadTitles)
{
    Fixture a, b, c;
    jwind_settitle(a.wind, "Untitled10");
    jwind_settitle(b.wind, "untitled2");
    jwind_settitle(c.wind, "Untitled2");
    b.owner->dirty = 1;
    t_windowitem *ia = windowitem_new(a.wind), *ib = windowitem_new(b.wind), *ic = windowitem_new(c.wind);
    ASSERT_TRUE(ia && ib && ic);
    // The digits compare as numbers, 2 before 10; character by character, the "1" of "10" would
    // have come first.
    EXPECT_LT(windowitem_comparetitles(ib, ia), 0);
    EXPECT_GT(windowitem_comparetitles(ia, ic), 0);
    // Upper and lower case make no difference, so these two titles are equal.
    EXPECT_EQ(windowitem_comparetitles(ib, ic), 0);
    char text[64];
    windowitem_makemenutitle(ib, text, sizeof text);
    // The star marks the dirty owner set above.
    EXPECT_STREQ(text, "*untitled2");
    windowitem_makemenutitle(ia, text, 4);
    // The size includes the terminator: 4 leaves room for three letters of "Untitled10". This
    // owner is clean, so no star takes up a place.
    EXPECT_STREQ(text, "Unt");
    EXPECT_EQ(windowitem_new(&a.owner->ob), nullptr); // not a window
    windowitem_free(ia);
    windowitem_free(ib);
    windowitem_free(ic);
}

// The X property that the window manager reads, as xprop shows it.
std::string transient_for(juce::Component &c)
{
    // The component must be on the desktop, since its peer is used unchecked. On X11 the native
    // handle is the window id that xprop expects.
    const auto id = reinterpret_cast<uintptr_t>(c.getPeer()->getNativeHandle());
    const std::string cmd = "xprop -id " + std::to_string(id) + " WM_TRANSIENT_FOR 2>/dev/null";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        // Output longer than the buffer arrives in pieces and is joined; if the command can't be
        // started, the result is empty.
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

TEST(Jwind, AChildWindowIsMarkedTransientForItsParent)
{
    Fixture parent, child;
    object_method(parent.wind, gensym("vis"));
    object_method(child.wind, gensym("vis"));
    kivtest::pump(200);
    // The content stands in for its window here: a component's peer is that of the window it sits
    // in.
    AssociateWithParent(&child.content, &parent.window());
    char hex[32];
    // Lower-case hex with 0x is how xprop prints a window id, so the text can be searched for
    // directly.
    std::snprintf(hex, sizeof hex, "0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent.window().getPeer()->getNativeHandle())));
    EXPECT_NE(transient_for(child.window()).find(hex), std::string::npos) << transient_for(child.window());
    DisassociateFromParent(&child.window());
    EXPECT_EQ(transient_for(child.window()).find(hex), std::string::npos);
    // Without a peer nothing happens.
    juce::Component loose;
    AssociateWithParent(&loose, &parent.window());
    DisassociateFromParent(&loose);
}

TEST(Jwind, TheDormantToolWindowClassGivesNoFocusWhenShown)
{
    // No Fixture is used, so both classes have to be registered by hand before object_new can find
    // them.
    tarnwind_initclass();
    owner_initclass();
    t_object *owner = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jwindtestowner")));
    t_object *tool = static_cast<t_object *>(object_new(gensym("nobox"), gensym("tarnwind"), owner));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(object_classname(tool), gensym("tarnwind"));
    // The answer comes back as a pointer, and null stands for 0: showing this window does not take
    // the focus.
    EXPECT_EQ(object_method(tool, gensym("focusonvis")), nullptr);
    EXPECT_EQ(object_method(tool, gensym("getassoc")), owner);
    object_free(tool);
    object_free(owner);
}

TEST(Jwind, TheWindowMessageSendsItsSelectorWithThePrefix)
{
    Fixture f;
    t_atom a[2];
    // The first atom is the selector and the rest are its arguments, so this asks for
    // "nosuchthing" with 1. The second call below has no selector at all.
    atom_setsym(a, gensym("nosuchthing"));
    atom_setlong(a + 1, 1);
    // No such handler: nothing happens, nothing crashes.
    object_method_typed(f.wind, gensym("window"), 2, a, nullptr);
    object_method_typed(f.wind, gensym("window"), 0, nullptr, nullptr);
    SUCCEED();
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::windows_gui_main(argc, argv);
}
