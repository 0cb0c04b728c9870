// The canvas in a real window: unlocked it shows the editing colour with
// the grid through canvas point (0, 0), locked the locked colour alone
// (screenshots saved); Tab and Shift-Tab move the keyboard focus between
// the boxes of a locked view in the order the boxes name.
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "kiv_obex.h"
#include "objects/objects.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "ui/windows/jwind_juce.h"

#include <string>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The id is always "obj-" plus the name, so the focus test can point at a box either way: "b" or
// "obj-b". Coordinates go through std::to_string, so 200 is written as 200.000000.
std::string box(const char *name, double x, double y)
{
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t b\", \"varname\" : \"") +
           name + "\", \"id\" : \"obj-" + name + "\", \"patching_rect\" : [ " + std::to_string(x) + ", " +
           std::to_string(y) + ", 40, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
}

// Takes box entries already joined with ", " and returns null when loading fails, so callers
// assert before using the result. The caller owns the patcher and frees it.
t_object *open_document(const std::string &boxes)
{
    const std::string text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 80, 80, 320, 240 ], \"boxes\" : [ " + boxes +
        " ], \"lines\" : [ ] } }";
    t_object *p =
        jpatcher_load_frombuffer("canvasgui.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    // What loading queued is handed out here, before a view exists to hear it.
    if (p)
        jpatcher_flushnotifications(p);
    return p;
}

// Locks the view only, not the patcher. Flushing delivers the change to the view, and pumping lets
// the window repaint before pixels or focus are looked at.
void set_locked(t_object *patcher, t_object *view, bool locked)
{
    object_attr_setlong(view, sym("locked"), locked);
    jpatcher_flushnotifications(patcher);
    kivtest::pump(150);
}

TEST(CanvasWindow, UnlockedShowsTheGridAndLockedOnlyItsColour)
{
    t_object *patcher = open_document(box("a", 200, 150));
    ASSERT_TRUE(patcher);
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    object_attr_setlong(view, sym("grid"), 1);
    set_locked(patcher, view, false);
    PatcherComponent *canvas = patcherview_get_canvas(view);
    auto *w = jwind_getwindow(patcherview_get_window(view));
    ASSERT_TRUE(canvas && w);

    // The expected colours come from the patcher rather than from constants. Alpha is forced to 1
    // because the pixels of the shot are compared as opaque colours.
    t_jrgba c{};
    jpatcher_get_editing_bgcolor(patcher, &c);
    const juce::Colour editing =
        juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), 1.0f);
    const juce::Colour line = editing.contrasting(0.1f);
    juce::Image img = kivtest::save_screenshot(*w);
    // Canvas points are converted to window points, since the screenshot covers the whole window.
    // img is captured by reference, so after the second shot the same lambda reads the new image.
    const auto at = [&](int x, int y) {
        const auto p = w->getLocalPoint(canvas, juce::Point<int>(x, y));
        return img.getPixelAt(p.x, p.y);
    };
    // With lines through 0 and a spacing that divides 30 and 45, such as 15, x = 30 lies on a
    // vertical line and y = 45 on a horizontal one, while 7 lies on neither. The box, at 200, 150,
    // covers none of these points.
    EXPECT_EQ(at(30, 7), line);
    EXPECT_EQ(at(7, 45), line);
    EXPECT_EQ(at(7, 7), editing);

    set_locked(patcher, view, true);
    jpatcher_get_bgcolor(patcher, &c);
    const juce::Colour locked =
        juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), 1.0f);
    // The unlocked shot is copied aside before the next one is taken: "x.png" is kept as
    // "x.unlocked.png".
    const juce::File unlockedShot = kivtest::screenshot_file();
    unlockedShot.copyFileTo(
        unlockedShot.getSiblingFile(unlockedShot.getFileNameWithoutExtension() + ".unlocked.png"));
    img = kivtest::save_screenshot(*w);
    EXPECT_EQ(at(30, 7), locked);
    EXPECT_EQ(at(7, 7), locked);
    object_free(patcher);
    kivtest::pump(50);
}

TEST(CanvasWindow, TabMovesTheFocusBetweenBoxesInTheOrderTheyName)
{
    t_object *patcher = open_document(box("a", 20, 20) + ", " + box("b", 20, 70) + ", " + box("c", 20, 120));
    ASSERT_TRUE(patcher);
    // a → c → b forward, and back again, by name and by id.
    const char *links[][3] = {{"a", "c", "b"}, {"c", "obj-b", "a"}, {"b", "", "obj-c"}};
    // Each row holds a box, its nextfocus and its prevfocus. An empty name, as in b's row, ends
    // the forward chain.
    for (auto &l : links) {
        t_object *b = jpatcher_getnamedbox_ex(patcher, sym(l[0]), nullptr);
        // The attributes are added to each box object itself, and have to exist before the values
        // below can be set.
        for (const char *attr : {"nextfocus", "prevfocus"})
            object_addattr(b, attribute_new(attr, sym("symbol"), 0, nullptr, nullptr));
        object_attr_setsym(b, sym("nextfocus"), sym(l[1]));
        object_attr_setsym(b, sym("prevfocus"), sym(l[2]));
    }
    t_object *view = jpatcher_vis_imp(patcher, 1);
    ASSERT_TRUE(view);
    set_locked(patcher, view, true);
    PatcherComponent *canvas = patcherview_get_canvas(view);
    auto *w = jwind_getwindow(patcherview_get_window(view));
    ASSERT_TRUE(canvas && w && w->getPeer());
    w->toFront(true);
    kivtest::pump(100);
    auto bc = [&](const char *n) {
        return canvas->boxComponentFromBox(jpatcher_getnamedbox_ex(patcher, sym(n), nullptr));
    };
    // JUCE gives a component the focus only if it wants it, so this has to come before the first
    // grab.
    for (const char *n : {"a", "b", "c"})
        bc(n)->setWantsKeyboardFocus(true);
    bc("a")->grabKeyboardFocus();
    kivtest::pump(50);
    ASSERT_TRUE(bc("a")->hasKeyboardFocus(false));

    // Forward from a: c, then b. Backward: b names obj-c, c names a, and a names b, so the last
    // step wraps round.
    struct Step {
        bool shift;
        const char *to;
    } steps[] = {{false, "c"}, {false, "b"}, {true, "c"}, {true, "a"}, {true, "b"}};
    // A focus the server took from the window meanwhile would leave the key
    // nowhere to go, and a loaded server may hand the window's focus back to
    // the window itself: each step starts from the box the last one reached.
    const char *from = "a";
    // Returns the outcome instead of asserting, because ASSERT macros work only in functions
    // returning void.
    auto hold_focus_on = [&](const char *n) {
        kivtest::take_input_focus(*w);
        if (!bc(n)->hasKeyboardFocus(false))
            bc(n)->grabKeyboardFocus();
        return bc(n)->hasKeyboardFocus(false);
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(hold_focus_on(from)) << "the window's focus could not be put back on " << from;
        // The key goes straight to the window's peer, which passes it to the focused component as
        // if it had been typed.
        w->getPeer()->handleKeyPress(
            juce::KeyPress(juce::KeyPress::tabKey, s.shift ? juce::ModifierKeys::shiftModifier : 0, 0));
        EXPECT_TRUE(bc(s.to)->hasKeyboardFocus(false)) << (s.shift ? "shift-tab to " : "tab to ") << s.to;
        // The next step starts from the box expected here, even if the focus went elsewhere, so
        // one failed step does not upset the following ones.
        from = s.to;
    }
    // b names nothing forward: the focus goes to the empty canvas.
    ASSERT_TRUE(hold_focus_on("b"));
    w->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
    // Passing false asks about the content component itself, not its children. The streamed text
    // is evaluated only on failure.
    EXPECT_TRUE(canvas->getContentComponent()->hasKeyboardFocus(false))
        << "focus on "
        << (juce::Component::getCurrentlyFocusedComponent()
                ? juce::Component::getCurrentlyFocusedComponent()->getName() + " " +
                      typeid(*juce::Component::getCurrentlyFocusedComponent()).name()
                : juce::String("nothing"));
    object_free(patcher);
    kivtest::pump(50);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
