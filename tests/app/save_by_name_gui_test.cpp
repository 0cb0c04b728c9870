// The started program under a display, driven through the X server: with
// the boxes of a document selected, the bottom toolbar's Save Selection as
// Snippet button shows the save-by-name overlay at the bottom of the
// window, beside the button, with a proposed name selected in its focused
// field; Return says the snippet is saved and the overlay fades; a click on
// the canvas while typing says the save was cancelled.
#include "support/shown_document.h"
#include "support/started_program.h"

#include "patcher/frame/SaveByNameComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
    kivtest::pump(150);
}

// The document unlocked with all its boxes selected, the overlay shown by
// the button.
struct Saving : kivtest::ShownDocument {
    Saving() : kivtest::ShownDocument("arithmetic.kivpat", "kiv_save_by_name") {}
    SaveByNameComponent *open()
    {
        object_attr_setlong(view, gensym("locked"), 0);
        kivtest::pump(100);
        kivtest::take_input_focus(*window);
        if (std::system("xdotool key ctrl+a") != 0)
            return nullptr;
        kivtest::pump_until([&] {
            long n = 0;
            t_atom *av = nullptr;
            object_attr_getvalueof(view, gensym("selectedboxes"), &n, &av);
            if (av)
                sysmem_freeptr(av);
            return n > 1;
        });
        PatcherToolbarItemComponent *button = item(0, "savesnippet");
        if (!button || !button->isShowing())
            return nullptr;
        kivtest::click_on_screen(button->getScreenBounds().getCentre());
        kivtest::pump_until([&] { return frame->getSaveByName() && frame->getSaveByName()->isShowing(); });
        return frame->getSaveByName();
    }
};

TEST(SaveByNameStory, ReturnSavesTheSelectionUnderTheTypedNameAndTheOverlayFades)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Saving s;
    ASSERT_TRUE(s.ok()) << "the document window did not show";
    SaveByNameComponent *overlay = s.open();
    ASSERT_TRUE(overlay && overlay->isShowing()) << "the button shows the overlay";
    PatcherToolbarItemComponent *button = s.item(0, "savesnippet");
    const juce::Rectangle<int> at = overlay->getBounds(),
                               by = s.frame->getLocalArea(button, button->getLocalBounds());
    EXPECT_EQ(at.getBottom(), s.frame->getHeight()) << "at the bottom of the window";
    EXPECT_EQ(at.getX(), by.getRight()) << "beside the button";
    EXPECT_EQ(at.getWidth(), SaveByNameComponent::k_width);
    EXPECT_EQ(overlay->getPhaseText(), "Save Snippet");
    juce::TextEditor &field = overlay->getEditor().getEditor();
    EXPECT_TRUE(field.getText().startsWith("snippet-")) << field.getText();
    ASSERT_TRUE(kivtest::pump_until([&] { return field.hasKeyboardFocus(true); }))
        << "the field takes the keys";
    EXPECT_EQ(field.getHighlightedText(), field.getText()) << "the proposal is selected to be typed over";
    EXPECT_TRUE(kivtest::pump_until([&] { return button->getToggleState(); })) << "the button shows it busy";
    kivtest::save_screenshot(*s.window, ".typing");

    xdotool("type --delay 30 mysum");
    ASSERT_TRUE(kivtest::pump_until([&] { return field.getText() == "mysum"; })) << field.getText();
    xdotool("key Return");
    ASSERT_TRUE(kivtest::pump_until([&] { return overlay->isDone(); }));
    EXPECT_FALSE(overlay->isCancelled());
    EXPECT_EQ(overlay->getPhaseText(), "Snippet Saved!");
    EXPECT_TRUE(overlay->getLink().isVisible()) << "several boxes saved: the link to them";
    kivtest::save_screenshot(*s.window, ".saved");
    // Away from the overlay, it fades once its three seconds are over.
    xdotool("mousemove " + juce::String(s.canvas->getScreenBounds().getCentreX()) + " " +
            juce::String(s.canvas->getScreenBounds().getCentreY()));
    EXPECT_TRUE(kivtest::pump_until([&] { return overlay->getOwner() == nullptr; }, 15000));
    EXPECT_TRUE(kivtest::pump_until([&] { return !overlay->isVisible(); }, 5000));
    EXPECT_TRUE(kivtest::pump_until([&] { return !button->getToggleState(); })) << "the button is free again";
}

TEST(SaveByNameStory, AClickOnTheCanvasWhileTypingCancelsTheSave)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    Saving s;
    ASSERT_TRUE(s.ok()) << "the document window did not show";
    SaveByNameComponent *overlay = s.open();
    ASSERT_TRUE(overlay && overlay->isShowing()) << "the button shows the overlay";
    ASSERT_TRUE(kivtest::pump_until([&] { return overlay->getEditor().getEditor().hasKeyboardFocus(true); }));
    kivtest::click_on_screen(s.canvas->getScreenBounds().getCentre() + juce::Point<int>(120, 120));
    ASSERT_TRUE(kivtest::pump_until([&] { return overlay->isDone(); })) << "the field lost the keys";
    EXPECT_TRUE(overlay->isCancelled());
    EXPECT_EQ(overlay->getPhaseText(), "Save cancelled");
    EXPECT_FALSE(overlay->getLink().isVisible());
    kivtest::save_screenshot(*s.window, ".cancelled");
    EXPECT_TRUE(kivtest::pump_until([&] { return overlay->getOwner() == nullptr; }, 10000));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
