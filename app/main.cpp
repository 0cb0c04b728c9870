// kivapp: the application object brings the kernel up, runs the toolkit's
// message loop with the main-thread pump, and opens the documents named on
// the command line. Until windows exist it runs with none; SIGINT and
// SIGTERM end it through the ordinary shutdown, so that the preferences are
// saved and "Kiv is quitting" is logged.
#include "app/commandline.h"
#include "app/main_thread_event_handler.h"
#include "app/startup.h"
#include "kiv.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "patcher/model/jpatcher_files.h"
#include "patcher/model/jpatcher_lifecycle.h"
#include "patcher/model/jpatcher_traverse.h"
#include "patcher/model/jpatcher_window.h"
#include "patcher/model/patcher_load.h"
#include "projects/projects_startup.h"
#include "projects/project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <memory>

namespace
{

std::atomic<int> s_signal{0};

// The loadbang queue walks patcher trees through the patcher model.
const t_objects_patcher_services k_patcher_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter};

// What making and freeing a patcher calls of the loadbang queue, the bang
// passes, the window and the dependency entries of a document.
t_patcher_lifecycle_services lifecycle_services()
{
    t_patcher_lifecycle_services s{};
    s.loadbang_queueobject = loadbang_queueobject;
    s.loadbang_deleteobject = loadbang_deleteobject;
    s.vis = [](t_object *patcher, long on) {
        if (on)
            jpatcher_vis(patcher);
    };
    // A new patcher joins the current project; a device patcher makes its own.
    s.event_getproject = [] { return event_getproject(nullptr); };
    s.project_newfrompatcherdictionary = project_newfrompatcherdictionary;
    return s;
}
const t_patcher_lifecycle_services k_lifecycle = lifecycle_services();

extern "C" void on_quit_signal(int sig)
{
    s_signal.store(sig);
}

// Watches for a quit signal on the message thread: a signal handler may
// only set a flag.
class QuitSignalWatcher : private juce::Timer
{
  public:
    explicit QuitSignalWatcher(std::function<void()> quit) : onQuit(std::move(quit))
    {
        struct sigaction sa = {};
        sa.sa_handler = on_quit_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        startTimer(50);
    }
    ~QuitSignalWatcher() override { stopTimer(); }

  private:
    void timerCallback() override
    {
        if (s_signal.exchange(0) && !quitting) {
            quitting = true;
            onQuit();
        }
    }
    std::function<void()> onQuit;
    bool quitting = false;
};

} // namespace

class KivApplication : public juce::JUCEApplication
{
  public:
    const juce::String getApplicationName() override { return "Kiv"; }
    const juce::String getApplicationVersion() override { return KIV_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String &) override
    {
        std::vector<std::string> arguments;
        for (const juce::String &a : getCommandLineParameterArray())
            arguments.push_back(a.toStdString());
        kiv::setJoinedCommandLine(arguments);
        startedUp = true;
        kiv_early_startup(0, nullptr);
        patcher_load_init();
        projects_startup();
        db_init();
        kivdb_startup();
        objects_patcher_services_set(&k_patcher_walks);
        patcher_lifecycle_services_set(&k_lifecycle);
        pump = std::make_unique<MainThreadEventHandler>();
        MainThreadEventHandler::setCurrent(pump.get());
        pump->triggerSysqelemDequeue();
        pump->triggerSchedDequeue();
        signals = std::make_unique<QuitSignalWatcher>([] { quit(); });
        kiv::processCommandLine(arguments);
    }

    void shutdown() override
    {
        signals.reset();
        MainThreadEventHandler::setCurrent(nullptr);
        pump.reset();
        if (startedUp)
            kiv_shutdown();
    }

    void systemRequestedQuit() override
    {
        t_object *kiv = gensym("kiv")->thing;
        if (kiv && zgetfn(kiv, gensym("quit")))
            object_method(kiv, gensym("quit"));
        else
            quit();
    }

    void anotherInstanceStarted(const juce::String &commandLine) override
    {
        kiv::anotherInstanceStarted(commandLine.toStdString());
    }

  private:
    bool startedUp = false;
    std::unique_ptr<MainThreadEventHandler> pump;
    std::unique_ptr<QuitSignalWatcher> signals;
};

START_JUCE_APPLICATION(KivApplication)
