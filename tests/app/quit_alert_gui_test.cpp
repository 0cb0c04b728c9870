// The started program under a display: a quit while a patcher window holds
// unsaved edits asks the save question in a real alert. Cancel keeps the
// program, the window and the edits; Don't Save closes the window and lets
// the quit go on. Windows marked clean all together quit without asking.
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

// Acts on the alert once it is up (or on every alert, when asked to), from
// inside its modal loop.
class WhenShown : private juce::Timer
{
  public:
    explicit WhenShown(std::function<void(juce::AlertWindow &)> fn, bool every = false)
        : m_fn(std::move(fn)), m_every(every)
    {
        startTimer(50);
    }

  private:
    void timerCallback() override
    {
        auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent());
        if (!alert)
            return;
        if (!m_every)
            stopTimer();
        m_fn(*alert);
    }
    std::function<void(juce::AlertWindow &)> m_fn;
    bool m_every;
};

struct Answer {
    const char *button;
    char quitaccepted;
    long windowsleft;
};

// A document shown in its window with an unsaved (undoable) edit.
t_object *dirty_window(const char *name)
{
    const std::string text = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 120, 120, 360, 240 ], "
                             "\"boxes\" : [ ], \"lines\" : [ ] } }";
    t_object *p = jpatcher_load_frombuffer(name, 0, text.c_str(), long(text.size()), 0, nullptr);
    if (!p)
        return nullptr;
    object_attr_setsym(p, gensym("name"), gensym(name));
    if (!jpatcher_vis_imp(p, 1))
        return nullptr;
    kivtest::pump(200);
    t_atom grid[2];
    atom_setfloat(grid, 20.);
    atom_setfloat(grid + 1, 20.);
    auto *controller = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(p));
    jpatchercontroller_setpatcherattr(controller, gensym("gridsize"), 2, grid);
    return p;
}

TEST(QuitAlert, ADirtyWindowAsksTheSaveQuestionAndTheAnswerDecidesTheQuit)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // The toolkit itself is not the one of this test: a quit goes no further.
    kivapplication_setquitfn([] {});
    t_object *p = dirty_window("unsaved.kivpat");
    ASSERT_TRUE(p);
    const long windows = jwind_getcount();
    ASSERT_GE(windows, 1);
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

TEST(QuitAlert, WindowsMarkedCleanAllTogetherQuitWithoutAQuestion)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivapplication_setquitfn([] {});
    t_object *one = dirty_window("first.kivpat");
    t_object *two = dirty_window("second.kivpat");
    ASSERT_TRUE(one && two);
    ASSERT_EQ(object_attr_getlong(one, gensym("dirty")), 1);
    ASSERT_EQ(object_attr_getlong(two, gensym("dirty")), 1);
    // What ending on a signal does once the edits are kept elsewhere.
    wind_allclean();
    EXPECT_EQ(object_attr_getlong(one, gensym("dirty")), 0);
    EXPECT_EQ(object_attr_getlong(two, gensym("dirty")), 0);
    bool asked = false;
    WhenShown act(
        [&](juce::AlertWindow &w) {
            asked = true;
            w.triggerButtonClick("Don't Save");
        },
        true);
    wind_quit();
    EXPECT_FALSE(asked);
    EXPECT_EQ(g_kiv_quitaccepted, 1);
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
