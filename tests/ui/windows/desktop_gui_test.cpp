// The desktop helpers on a real (virtual) screen: the clipboard change count
// moves only when the clipboard text changes, and the search field shows
// its clear button while it has text and tells its listeners.
#include "support/gui_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"
#include "ui/windows/ClearableTextEditor.h"
#include "ui/windows/jcolor_juce.h"

namespace
{

// Checks three helpers between the kernel and the desktop: a count that follows the clipboard
// text, a search field in a real window, and interface colours read by name into toolkit colours.
// The field's callbacks are kept as strings, and the message loop is pumped between steps so that
// pending events arrive before the checks. The program's entry starts the kernel and adds the
// display environment before the tests run.
TEST(Desktop, ClipboardCountMovesWhenTheTextChanges)
{
    juce::SystemClipboard::copyTextToClipboard("first");
    // The count may start anywhere, so this first reading is the base and later ones are compared
    // only with earlier ones.
    const long a = cocoa_utils_pasteboardchangenumber();
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), a); // unchanged
    juce::SystemClipboard::copyTextToClipboard("second");
    const long b = cocoa_utils_pasteboardchangenumber();
    EXPECT_EQ(b, a + 1);
    juce::SystemClipboard::copyTextToClipboard("second"); // the same text again
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), b);
    juce::SystemClipboard::copyTextToClipboard("third");
    EXPECT_EQ(cocoa_utils_pasteboardchangenumber(), b + 1);
}

struct Heard : ClearableTextEditorListener {
    juce::StringArray events;
    // The text is read during the callback, so "changed osc" proves the field already held the new
    // text when it told its listener.
    void textChanged(ClearableTextEditor &e) override { events.add("changed " + e.getEditor().getText()); }
    void returnKeyPressed(ClearableTextEditor &) override { events.add("return"); }
    void escapeKeyPressed(ClearableTextEditor &) override { events.add("escape"); }
    void clearButtonClicked(ClearableTextEditor &) override { events.add("cleared"); }
};

TEST(Desktop, SearchFieldClearsAndTellsItsListeners)
{
    ClearableTextEditor field(true);
    field.setHasMagnifyingGlass(true);
    field.setEmptyText("Search");
    field.setBounds(0, 0, 240, 24);
    juce::DocumentWindow window("search", juce::Colours::white, 0, true);
    window.setUsingNativeTitleBar(true);
    // The field lives on the stack, so the window must not own it.
    window.setContentNonOwned(&field, true);
    window.setTopLeftPosition(80, 80);
    window.setVisible(true);
    Heard heard;
    field.addClearableTextEditorListener(&heard);
    kivtest::pump(200);
    EXPECT_FALSE(field.isClearButtonShowing()); // nothing to clear

    field.getEditor().grabKeyboardFocus();
    field.getEditor().insertTextAtCaret("osc");
    kivtest::pump(100);
    EXPECT_TRUE(field.isClearButtonShowing());
    kivtest::save_screenshot(field);
    // The keys go straight to the editor, so this step doesn't depend on the desktop delivering
    // key events.
    field.getEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    field.getEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    kivtest::pump(100);
    EXPECT_TRUE(heard.events.contains("changed osc"));
    EXPECT_TRUE(heard.events.contains("return"));
    EXPECT_TRUE(heard.events.contains("escape"));

    field.clear();
    kivtest::pump(100);
    EXPECT_FALSE(field.isClearButtonShowing());
    EXPECT_TRUE(field.getEditor().isEmpty());
    // The recorder is declared last and so destroyed first; it must leave the field's listeners
    // before that.
    field.removeClearableTextEditorListener(&heard);
    window.clearContentComponent();
}

TEST(Desktop, InterfaceColoursAsToolkitColours)
{
    // Red serves as a marker: an unknown or null name must leave the caller's colour as it was.
    juce::Colour c = juce::Colours::red;
    jcolor_getjucecolor(gensym("no_such_interface_colour"), &c);
    EXPECT_EQ(c, juce::Colours::red); // untouched
    jcolor_getjucecolor(nullptr, &c);
    EXPECT_EQ(c, juce::Colours::red);
    jcolor_initclass();
    const t_jrgba on = {0.5, 0.25, 1.0, 0.75};
    jcolor_new(gensym("kivtest_posttext"), &on, nullptr, 0, nullptr, nullptr);
    jcolor_getjucecolor(gensym("kivtest_posttext"), &c);
    // 0.5 x 255 is 127.5 and 0.25 x 255 is 63.75; rounding would give 128 and 64.
    EXPECT_EQ(c.getRed(), 127); // times 255, truncated
    EXPECT_EQ(c.getGreen(), 63);
    EXPECT_EQ(c.getBlue(), 255);
    EXPECT_NEAR(c.getFloatAlpha(), 0.75f, 0.01f);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    kernel_startup();
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    return RUN_ALL_TESTS();
}
