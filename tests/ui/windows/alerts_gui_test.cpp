// Alerts: modal toolkit alert windows answering with the callers' codes,
// their buttons enabled as asked, and -1 at once while dialogs are
// suppressed.
#include "support/gui_fixtures.h"

#include "kernel/object/startup.h"
#include "kiv.h"

#include <functional>

namespace
{

// Acts on the alert once it is up, from inside its modal loop.
class WhenShown : private juce::Timer
{
  public:
    // Must be built before the call that opens the alert, since that call does not return until
    // the alert is answered. The timer then fires from within the modal loop.
    explicit WhenShown(std::function<void(juce::AlertWindow &)> fn) : m_fn(std::move(fn)) { startTimer(50); }

  private:
    void timerCallback() override
    {
        auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        // No alert is up yet, so the timer keeps running and looks again 50 ms later.
        if (!alert)
            return;
        // Stopped before m_fn runs, so that one object acts once even if the action lets further
        // messages through.
        stopTimer();
        m_fn(*alert);
    }
    std::function<void(juce::AlertWindow &)> m_fn;
};

// Finds a button by its exact title and returns null if there is none, which is why callers test
// the result before asking whether it is enabled.
juce::TextButton *button(juce::AlertWindow &w, const juce::String &title)
{
    for (auto *c : w.getChildren())
        if (auto *b = dynamic_cast<juce::TextButton *>(c))
            if (b->getButtonText() == title)
                return b;
    return nullptr;
}

short advise_and_click(const char *click)
{
    WhenShown act([click](juce::AlertWindow &w) { w.triggerButtonClick(click); });
    return cocoa_utils_advise(nullptr, "Save changes?", "Your changes will be lost.", "Save", "Don't Save",
                              "Cancel", 1, 1, 1);
}

// The codes do not follow the order of the titles: the first button answers 1, the second 3 and
// the third 2.
TEST(Advise, AnswersWithTheCodesOfItsButtons)
{
    EXPECT_EQ(advise_and_click("Save"), 1);
    EXPECT_EQ(advise_and_click("Don't Save"), 3);
    EXPECT_EQ(advise_and_click("Cancel"), 2);
}

TEST(Advise, EscapeAnswersAsCancelOrTheSecondButtonAndDisabledButtonsStayDisabled)
{
    // Each flag starts as the opposite of what is expected below, so the test fails if the alert
    // never appears and the lambda never runs.
    bool saveEnabled = true, secondEnabled = false, hasThird = true;
    WhenShown act([&](juce::AlertWindow &w) {
        kivtest::save_screenshot(w);
        saveEnabled = button(w, "Save") && button(w, "Save")->isEnabled();
        secondEnabled = button(w, "Keep") && button(w, "Keep")->isEnabled();
        hasThird = w.getNumButtons() > 2;
        // Going through Component uses its public keyPressed, and the virtual call still reaches
        // the alert's own handling.
        static_cast<juce::Component &>(w).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    });
    // The 0 disables the first button, and the empty third title means that no third button is
    // made.
    EXPECT_EQ(cocoa_utils_advise(nullptr, "Replace the file?", nullptr, "Save", "Keep", "", 0, 1, 1), 3);
    EXPECT_FALSE(saveEnabled);
    EXPECT_TRUE(secondEnabled);
    EXPECT_FALSE(hasThird);

    // Escape never throws an edit away, wherever the caller put Cancel.
    struct Case {
        const char *b1, *b2, *b3;
        short answer;
    };
    const Case cases[] = {
        {"Save", "Don't Save", "Cancel", 2},      // a window closing
        {"Save", "Cancel", "Don't Save", 3},      // the program quitting
        {"Restore", "Not Now", "Discard", 3},     // crash recovery keeps the edits
    };
    // Cancel answers 2 in third place and 3 in second place. The last case has no Cancel, so
    // Escape takes the second button, which is 3.
    for (const Case &c : cases) {
        WhenShown escape([](juce::AlertWindow &w) {
            static_cast<juce::Component &>(w).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        });
        EXPECT_EQ(cocoa_utils_advise(nullptr, "Asked", nullptr, c.b1, c.b2, c.b3, 1, 1, 1), c.answer)
            << c.b1 << ", " << c.b2 << ", " << c.b3;
    }
}

TEST(Advise, AnswersMinusOneAtOnceWhileDialogsAreSuppressed)
{
    // The setting is global: it has to go back to 0, or later alerts would answer -1 too. No
    // WhenShown is needed, as nothing should wait for a click.
    fileutils_dialogsuppress(1);
    EXPECT_EQ(cocoa_utils_advise(nullptr, "Never shown", "", "OK", "", "", 1, 1, 1), -1);
    fileutils_dialogsuppress(0);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::JuceDisplayEnvironment);
    // The kernel has to be up before the tests run. The display environment is only registered
    // above; its setup happens inside RUN_ALL_TESTS, after this call.
    kernel_startup();
    return RUN_ALL_TESTS();
}
