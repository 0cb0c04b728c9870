// Typing into a box in a real window and the edit commands through the X11
// clipboard: a new object box typed "+ 1" becomes an object with two
// inlets; cut, copy, paste, duplicate and clear move boxes through the
// clipboard the other programs of the display see (screenshots saved).
#include "support/gui_fixtures.h"
#include "support/view_fixtures.h"

#include "objects/objects.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/TextfieldComponent.h"
#include "ui/windows/jwind_juce.h"

#include "kiv_jbox.h"

#include <string>

namespace
{

// Builds a patcher from JSON text, opens its view in a window and drives it as a user would, with
// key presses sent to the window's peer and the canvas's menu commands. The fixture's open() fills
// the patcher, view, canvas and window that the other helpers rely on, so it comes first in a
// test. Boxes are looked up by name each time instead of being held, because retyping may replace
// the box object. Edits, pastes and removals are followed by flush() before their results are
// checked.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The name and text go into the JSON unescaped, so neither may hold a quote or a backslash. The id
// comes from the name ("n" gives "obj-n"), so names must differ within one patcher.
std::string object_box(const char *name, const char *text, double x, double y)
{
    return std::string("{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"") + text +
           "\", \"varname\" : \"" + name + "\", \"id\" : \"obj-" + name + "\", \"patching_rect\" : [ " +
           std::to_string(x) + ", " + std::to_string(y) +
           ", 60, 22 ], \"numinlets\" : 1, \"numoutlets\" : 1 } }";
}

class TypingWindow : public ::testing::Test
{
  protected:
    // Takes the box objects already joined by commas, and leaves the view unlocked so that its
    // boxes can be edited.
    void open(const std::string &boxes)
    {
        const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 80, 80, 360, 260 ], "
                                 "\"boxes\" : [ " +
                                 boxes + " ], \"lines\" : [ ] } }";
        patcher = jpatcher_load_frombuffer("typing.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(patcher);
        jpatcher_flushnotifications(patcher);
        view = jpatcher_vis_imp(patcher, 1);
        ASSERT_TRUE(view);
        object_attr_setlong(view, sym("locked"), 0);
        flush();
        canvas = patcherview_get_canvas(view);
        window = jwind_getwindow(patcherview_get_window(view));
        ASSERT_TRUE(canvas && window);
        ASSERT_TRUE(kivtest::take_input_focus(*window)) << "the window never got the display's input focus";
    }
    void TearDown() override
    {
        // Null when the load failed or was never reached.
        if (patcher)
            object_free(patcher);
        kivtest::pump(50);
    }
    // The notifications go first, so that whatever they queue for the message loop is handled
    // during the 100 ms of pumping.
    void flush()
    {
        jpatcher_flushnotifications(patcher);
        kivtest::pump(100);
    }
    t_object *named(const char *name) { return jpatcher_getnamedbox_ex(patcher, sym(name), nullptr); }
    // Replaces the selection instead of adding to it, so the next command acts on this one box.
    void select(const char *name)
    {
        canvas->deselectAll(1);
        t_atom a;
        atom_setobj(&a, named(name));
        canvas->addBoxesToSelection(1, &a);
    }

    t_object *patcher = nullptr;
    t_object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    juce::Component *window = nullptr;
};

TEST_F(TypingWindow, ANewObjectBoxTypedPlusOneGetsTwoInlets)
{
    open(object_box("n", "", 60, 60));
    // A focus change the server delivers late (another window of the run
    // going) ends the edit: the edit is begun again until it holds the keys.
    auto editing = [&] {
        BoxComponent *b = canvas->boxComponentFromBox(named("n"));
        TextfieldTextEditor *e = b && b->isEditing() ? b->getTextfieldComponent()->getEditor() : nullptr;
        // False asks about the editor itself, without counting a focused child.
        return e && e->hasKeyboardFocus(false);
    };
    // Each try waits up to 300 ms for the focus before the edit is begun again.
    ASSERT_TRUE(kivtest::pump_until([&] {
        if (editing())
            return true;
        kivtest::take_input_focus(*window);
        canvas->beginEditBox(named("n"), nullptr);
        jpatcher_flushnotifications(patcher);
        return kivtest::pump_until(editing, 300);
    })) << "the box's editor never held the keys";
    // The keys go where the window sends them: to the focused editor.
    juce::ComponentPeer *peer = window->getPeer();
    ASSERT_TRUE(peer);
    // Space has a key code of its own; the last argument is the character that gets typed.
    for (char c : std::string("+ 1"))
        peer->handleKeyPress(
            juce::KeyPress(c == ' ' ? int(juce::KeyPress::spaceKey) : int(c), {}, juce::juce_wchar(c)));
    flush();
    kivtest::save_screenshot(*window, ".typing");
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    flush();
    // The result is not checked here, as the expectations below report a box that never changed.
    // The name is tested first because the lookup may find nothing.
    kivtest::pump_until([&] { return named("n") && jbox_numinlets(named("n")) == 2; });
    t_object *made = named("n");
    ASSERT_TRUE(made);
    EXPECT_EQ(jbox_numinlets(made), 2);
    EXPECT_EQ(jbox_numoutlets(made), 1);
    EXPECT_TRUE(canvas->isBoxSelected(made));
    kivtest::save_screenshot(*window);
}

TEST_F(TypingWindow, CutCopyPasteDuplicateAndClearThroughTheClipboard)
{
    open(object_box("a", "t b", 40, 40) + ", " + object_box("b", "+ 1", 160, 40));
    select("a");
    canvas->menu_copy(false);
    const juce::String copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE(copied.contains("\"boxes\"")) << "the copy is on the display's clipboard";
    EXPECT_TRUE(copied.contains("t b"));
    EXPECT_FALSE(copied.contains("+ 1"));

    canvas->menu_paste(false);
    flush();
    // Two boxes and the pasted copy of "a".
    EXPECT_EQ(jpatcher_get_count(patcher), 3);
    kivtest::save_screenshot(*window, ".pasted");

    select("b");
    canvas->menu_dup();
    flush();
    EXPECT_EQ(jpatcher_get_count(patcher), 4);

    select("b");
    canvas->menu_cut();
    flush();
    EXPECT_EQ(jpatcher_get_count(patcher), 3);
    // The duplicate of "b" is still there but does not answer to that name.
    EXPECT_FALSE(named("b"));
    EXPECT_TRUE(juce::SystemClipboard::getTextFromClipboard().contains("+ 1"));

    select("a");
    canvas->menu_clear();
    flush();
    // What remains is the pasted copy of "a" and the duplicate of "b".
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
    EXPECT_FALSE(named("a"));
    EXPECT_TRUE(juce::SystemClipboard::getTextFromClipboard().contains("+ 1"))
        << "clear leaves the clipboard";

    // Text another program put there is no patcher: nothing is pasted.
    juce::SystemClipboard::copyTextToClipboard("plain words");
    canvas->menu_paste(false);
    flush();
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
    kivtest::save_screenshot(*window);
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_gui_main(argc, argv);
}
