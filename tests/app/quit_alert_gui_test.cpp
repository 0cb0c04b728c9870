// The started program under a display: a quit while a patcher window holds
// unsaved edits asks the save question in a real alert. Cancel keeps the
// program, the window and the edits; Don't Save closes the window and lets
// the quit go on.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "app/kivapplication.h"
#include "app/quittask.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jwind.h"
#include "kiv_quit.h"
#include "model/undo/attr_edits.h"
#include "model/patcher/jpatcher_window.h"
#include "model/document/patcher_load.h"

#include <functional>
#include <string>

namespace
{

// Acts on the alert once it is up, from inside its modal loop.
class WhenShown : private juce::Timer
{
  public:
    explicit WhenShown(std::function<void(juce::AlertWindow &)> fn) : m_fn(std::move(fn)) { startTimer(50); }

  private:
    void timerCallback() override
    {
        auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        if (!alert)
            return;
        stopTimer();
        m_fn(*alert);
    }
    std::function<void(juce::AlertWindow &)> m_fn;
};

struct Answer {
    const char *button;
    char quitaccepted;
    long windowsleft;
};

TEST(QuitAlert, ADirtyWindowAsksTheSaveQuestionAndTheAnswerDecidesTheQuit)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // The toolkit itself is not the one of this test: a quit goes no further.
    kivapplication_setquitfn([] {});
    const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 120, 120, 360, 240 ], "
                             "\"boxes\" : [ ], \"lines\" : [ ] } }";
    t_object *p = jpatcher_load_frombuffer("unsaved.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    ASSERT_TRUE(p);
    object_attr_setsym(p, gensym("name"), gensym("unsaved.kivpat"));
    ASSERT_TRUE(jpatcher_vis_imp(p, 1));
    kivtest::pump(200);
    const long windows = jwind_getcount();
    ASSERT_GE(windows, 1);
    // An undoable edit is what makes a document unsaved.
    t_atom grid[2];
    atom_setfloat(grid, 20.);
    atom_setfloat(grid + 1, 20.);
    auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
    ASSERT_EQ(jpatchercontroller_setpatcherattr(controller, gensym("gridsize"), 2, grid), 0);
    ASSERT_EQ(object_attr_getlong(p, gensym("dirty")), 1);

    // Cancel first (the program stays), then Don't Save (the quit goes on).
    const Answer answers[] = {{"Cancel", 0, windows}, {"Don't Save", 1, windows - 1}};
    for (const Answer &a : answers) {
        std::string message;
        bool asked = false;
        WhenShown act([&](juce::AlertWindow &w) {
            asked = true;
            message = w.getName().toStdString();
            kivtest::pump(100);
            EXPECT_TRUE(kivtest::save_screen(std::string(".") + (a.quitaccepted ? "dontsave" : "cancel")));
            w.triggerButtonClick(a.button);
        });
        wind_quit();
        EXPECT_TRUE(asked) << a.button;
        EXPECT_NE(message.find("unsaved.kivpat"), std::string::npos) << message;
        EXPECT_EQ(g_kiv_quitaccepted, a.quitaccepted) << a.button;
        EXPECT_EQ(jwind_getcount(), a.windowsleft) << a.button;
        if (!a.quitaccepted) {
            EXPECT_EQ(object_attr_getlong(p, gensym("dirty")), 1) << "the edits are kept";
            EXPECT_EQ(object_attr_getchar(gensym("kiv")->thing, gensym("quitting")), 0);
        }
    }
    g_kiv_quitaccepted = 0;
    kivapplication_setquitfn(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
