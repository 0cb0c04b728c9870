// The started program's credential dialogs, reached as a service reaches
// them: through the thing slots of "name+password" and
// "name+password+remember". The user types a name and a password (shown as
// dots) and accepts with Return: both come back, the password in no console
// row; Escape cancels and leaves the caller's buffers; the remember box
// comes back as the user left it.
#include "support/gui_fixtures.h"
#include "support/kernel_fixtures.h"
#include "support/started_program.h"

#include "kiv.h"
#include "ui/windows/jdialog_credentials.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Opens the credential dialogs inside the test process and answers them with real X pointer and
// key events from xdotool. Each test takes a dialog function from a symbol's thing slot, builds a
// Driver and then calls the function, which returns once the dialog has closed. The Driver's timer
// fires during that call and runs the scripted steps, so the Driver has to exist before the call.
// Afterwards the test compares the return value, the caller's buffers and the number of steps run.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// A failed assertion here leaves only this helper: the step that called it carries on, with the
// failure recorded. std::system blocks the message thread until xdotool exits, so the dialog
// handles the input only after the step has returned.
void xdotool(const juce::String &args)
{
    ASSERT_EQ(std::system(("xdotool " + args).toRawUTF8()), 0) << args;
}

void click(juce::Component &c)
{
    const juce::Point<int> at = c.getScreenBounds().getCentre();
    xdotool("mousemove " + juce::String(at.x) + " " + juce::String(at.y) + " click 1");
}

// Runs the steps, one per tick, inside the dialog's modal loop; each step
// after the first waits until the one before has had its events handled.
class Driver : private juce::Timer
{
  public:
    explicit Driver(std::vector<std::function<void(juce::AlertWindow &)>> s) : steps(std::move(s))
    {
        startTimer(250);
    }
    // Counts the steps started, not those that passed, so a step cut short by a fatal assertion
    // still counts.
    size_t done = 0;

  private:
    void timerCallback() override
    {
        // With no modal component, or one that is not an AlertWindow, the cast gives null and the
        // tick passes without using up a step.
        auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        if (!alert || done >= steps.size())
            return;
        steps[done++](*alert);
    }
    std::vector<std::function<void(juce::AlertWindow &)>> steps;
};

bool posted(const char *text)
{
    for (const ConsoleRow &r : console_rows())
        if (r.text.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(CredentialDialog, TheNameAndPasswordComeBackAndThePasswordShowsAsDots)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // The slot holds an object pointer, so it goes through void * to the function type, which has
    // to match the bound function's signature.
    auto ask = reinterpret_cast<t_jdialog_getnameandpassword>(
        reinterpret_cast<void *>(gensym("name+password")->thing));
    ASSERT_TRUE(ask) << "name+password is bound to no dialog";
    // The password buffer is shorter than the 14 characters typed below: 8 bytes hold 7 characters
    // and the terminator, hence "s3cretp".
    char name[64] = "guest", password[8] = "old";
    std::string shown;
    juce::juce_wchar dots = 0;
    Driver accept({[](juce::AlertWindow &w) {
                       ASSERT_TRUE(w.getTextEditor("name"));
                       EXPECT_EQ(w.getTextEditor("name")->getText(), "guest") << "the name it started with";
                       // Selecting the old text makes the typing replace "guest" instead of adding
                       // to it.
                       w.getTextEditor("name")->selectAll();
                       xdotool("type --delay 20 alice");
                   },
                   [](juce::AlertWindow &w) {
                       click(*w.getTextEditor("password"));
                       xdotool("type --delay 20 s3cretpassword");
                   },
                   [&](juce::AlertWindow &w) {
                       // Read while the dialog is still open, this is the whole text, before it is
                       // cut to the buffer.
                       shown = w.getTextEditor("password")->getText().toStdString();
                       dots = w.getTextEditor("password")->getPasswordCharacter();
                       kivtest::save_screen(".typed");
                       xdotool("key Return");
                   }});
    console_rows();
    const long answer = ask("Log in to the server", name, sizeof name, password, sizeof password);
    EXPECT_EQ(accept.done, 3u);
    EXPECT_EQ(answer, 1);
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(password, "s3cretp") << "cut to the caller's buffer";
    EXPECT_EQ(shown, "s3cretpassword");
    EXPECT_EQ(dots, juce::juce_wchar(0x2022)) << "the password shows as dots";
    // "s3cret" begins both the typed and the cut password, so either one in a row would be found.
    EXPECT_FALSE(posted("s3cret")) << "the password was posted";

    // Escape cancels: the caller's buffers stay as they were.
    Driver cancel({[](juce::AlertWindow &) { xdotool("type --delay 20 mallory"); },
                   [](juce::AlertWindow &) { xdotool("key Escape"); }});
    // The accept driver is still ticking, but its three steps are used up, so only the cancel
    // driver acts on this dialog.
    EXPECT_EQ(ask("Log in to the server", name, sizeof name, password, sizeof password), 0);
    EXPECT_EQ(cancel.done, 2u);
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(password, "s3cretp");
}

TEST(CredentialDialog, TheRememberBoxComesBackAsTheUserLeftIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    auto ask = reinterpret_cast<t_jdialog_getnameandpasswordandremember>(
        reinterpret_cast<void *>(gensym("name+password+remember")->thing));
    ASSERT_TRUE(ask) << "name+password+remember is bound to no dialog";
    char name[64] = "", password[64] = "";
    long remember = 0;
    Driver driver({[](juce::AlertWindow &) { xdotool("type --delay 20 bob"); },
                   [](juce::AlertWindow &w) {
                       juce::ToggleButton *box = nullptr;
                       for (int i = 0; i < w.getNumCustomComponents(); i++)
                           if (auto *t = dynamic_cast<juce::ToggleButton *>(w.getCustomComponent(i)))
                               box = t;
                       ASSERT_TRUE(box) << "no Remember box";
                       // remember went in as 0, so the box starts off and the single click
                       // accounts for the 1 expected at the end.
                       EXPECT_FALSE(box->getToggleState());
                       click(*box);
                   },
                   [](juce::AlertWindow &w) {
                       click(*w.getTextEditor("password"));
                       xdotool("type --delay 20 hunter2");
                   },
                   [](juce::AlertWindow &) { xdotool("key Return"); }});
    EXPECT_EQ(ask("Proxy login", name, sizeof name, password, sizeof password, &remember), 1);
    EXPECT_EQ(driver.done, 4u);
    EXPECT_STREQ(name, "bob");
    EXPECT_STREQ(password, "hunter2");
    EXPECT_EQ(remember, 1);
}

} // namespace
