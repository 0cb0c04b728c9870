// kivapp: the application object brings the kernel up in its two fixed
// sequences, runs the toolkit's message loop with the main-thread pump, and
// opens the documents named on the command line. SIGINT and SIGTERM ask the
// global receiver to quit, like the system's own quit request, so that every
// quit goes through the same shutdown: the preferences are saved and
// "Kiv is quitting" is logged.
#include "app/app_seams.h"
#include "app/commandline.h"
#include "app/kivapplication.h"
#include "app/startup.h"
#include "graphics/graphics_seams.h"
#include "kiv.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "patcher/model/jpatcher_files.h"
#include "patcher/model/jpatcher_lifecycle.h"
#include "patcher/model/jpatcher_traverse.h"
#include "patcher/model/jpatcher_window.h"
#include "patcher/model/patcher_load.h"
#include "patcher/model/patcher_seams.h"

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
    return s;
}
const t_patcher_lifecycle_services k_lifecycle = lifecycle_services();

void quittask_fn(void (*fn)(void *), void *arg)
{
    quittask_install(reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn)), arg);
}
const t_patcher_app_services k_patcher_app = {quittask_fn, nullptr, nullptr};
const t_gfxseam_app k_gfx_app = {quittask_fn};

// ---------------------------------------------------------------- seams
// Every subsystem built later fills its entries here, before the early
// start-up runs. Keep each subsystem's block separate.
void install_seams()
{
    // patcher model and built-in objects
    objects_patcher_services_set(&k_patcher_walks);
    patcher_lifecycle_services_set(&k_lifecycle);
    patcher_app_services_set(&k_patcher_app);
    gfxseam_set_app(&k_gfx_app);
    app_setentry("receive_ui_initclass", patcherseam_receive_ui_initclass);
    // windows layer: app_windows_services_set (alerts, modifier keys),
    // app_setentry("jmenu_startup"/"fontpanel_refresh"/...), and the jwind
    // class with its "closeall" and "iterate" class methods.
}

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

class KivApplication : public juce::JUCEApplication, private juce::FocusChangeListener
{
  public:
    const juce::String getApplicationName() override
    {
        return g_kiv_appname[0] ? juce::String(g_kiv_appname) : juce::String("Kiv");
    }
    const juce::String getApplicationVersion() override { return "6.0"; }

    // The toolkit asks this before initialise, so the early start-up runs
    // first of all.
    bool moreThanOneInstanceAllowed() override
    {
        if (!earlyDone) {
            earlyDone = true;
            install_seams();
            kiv_early_startup();
        }
        juce::Desktop::getInstance();
        return true;
    }

    void initialise(const juce::String &) override
    {
        if (!earlyDone)
            moreThanOneInstanceAllowed();
        std::vector<std::string> arguments;
        for (const juce::String &a : getCommandLineParameterArray())
            arguments.push_back(a.toStdString());
        juce::Desktop::getInstance().addFocusChangeListener(this);
        kiv::setJoinedCommandLine(arguments);
        startedUp = true;
        if (kiv_startup() != 0) {
            quit();
            return;
        }
        patcher_load_init();
        kivapplication_init();
        signals = std::make_unique<QuitSignalWatcher>([] { systemRequestedQuitNow(); });
        kiv::processCommandLine(arguments);
    }

    void shutdown() override
    {
        // The signal handler stays installed: a second SIGINT while the
        // shutdown runs only sets a flag nobody reads any more, so the
        // preferences are still written.
        signals.reset();
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        kivapplication_free();
        if (startedUp)
            kiv_shutdown();
    }

    void systemRequestedQuit() override { systemRequestedQuitNow(); }

    void anotherInstanceStarted(const juce::String &commandLine) override
    {
        kiv::anotherInstanceStarted(commandLine.toStdString());
    }

  private:
    static void systemRequestedQuitNow()
    {
        t_object *kiv = gensym("kiv")->thing;
        if (kiv && zgetfn(kiv, gensym("quit")))
            object_method(kiv, gensym("quit"));
        else
            quit();
    }
    void globalFocusChanged(juce::Component *) override {}

    bool earlyDone = false;
    bool startedUp = false;
    std::unique_ptr<QuitSignalWatcher> signals;
};

START_JUCE_APPLICATION(KivApplication)
