// kivapp: the application object brings the kernel up in its two fixed
// sequences, runs the toolkit's message loop with the main-thread pump, and
// opens the documents named on the command line. SIGINT asks the global
// receiver to quit, like the system's own quit request, so that it goes
// through the same shutdown (the preferences are saved, "Kiv is quitting" is
// logged) and asks about unsaved edits. SIGTERM comes from a session ending
// or a supervisor that will not wait: the unsaved edits are kept in the
// workspace instead of asked about (the next start offers them back, as after
// a crash), any open question is dismissed, and the program ends within 5 s
// whatever the shutdown does.
#include "app/commandline.h"
#include "app/kivapplication.h"
#include "app/kivapplication_services.h"
#include "app/kivworkspace.h"
#include "app/quittask.h"
#include "app/recent_items.h"
#include "app/startup.h"
#include "console/kivwindowcontroller.h"
#include "kiv.h"
#include "ui/windows/jwind_juce.h"
#include "ui/windows/x11_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{

std::atomic<int> s_interrupt{0};
std::atomic<int> s_terminate{0};

extern "C" void on_quit_signal(int sig)
{
    (sig == SIGTERM ? s_terminate : s_interrupt).store(1);
}

// How long the orderly shutdown may take after SIGTERM before the process
// ends without it.
constexpr auto k_terminate_limit = std::chrono::milliseconds(4500);

// The step the shutdown after SIGTERM is at, named when the deadline ends it
// (the message thread may be stuck: only a constant text is stored).
std::atomic<const char *> s_stage{"the signal not yet seen by the message thread"};

// Ends the process once the limit has passed after SIGTERM, even when the
// message thread is stuck. It lives until the process ends.
void start_terminate_deadline()
{
    std::thread([] {
        while (!s_terminate.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(k_terminate_limit);
        char text[256];
        const int n = std::snprintf(text, sizeof text,
                                    "Kiv: the shutdown did not finish within 5 s of SIGTERM (at: %s); ended\n",
                                    s_stage.load());
        [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, text, n > 0 ? size_t(n) : 0);
        _exit(1);
    }).detach();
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
        start_terminate_deadline();
        startTimer(50);
    }
    ~QuitSignalWatcher() override { stopTimer(); }

  private:
    void timerCallback() override
    {
        if (s_terminate.load()) {
            terminate();
            return;
        }
        if (s_interrupt.exchange(0) && !quitting) {
            quitting = true;
            onQuit();
        }
    }

    // A question already open is answered "Cancel" (code 2 of the alerts:
    // nothing closes, nothing is lost), any other modal window or menu is
    // dismissed, and no new question opens; once no
    // question's loop runs any more, the edits are kept, so that the closing
    // windows find nothing to ask about, and the quit goes ahead.
    void terminate()
    {
        fileutils_dialogsuppress(1);
        if (auto *modal = juce::ModalComponentManager::getInstanceWithoutCreating();
            modal && modal->getNumModalComponents() > 0) {
            s_stage = "dismissing the open questions, menus and modal windows";
            // A menu's result is the item chosen: it closes choosing none.
            juce::PopupMenu::dismissAllActiveMenus();
            for (int i = modal->getNumModalComponents(); --i >= 0;)
                if (juce::Component *c = modal->getModalComponent(i))
                    c->exitModalState(dynamic_cast<juce::AlertWindow *>(c) ? 2 : 0);
            return;
        }
        // Before each ask: an edit made while windows closed (a field that
        // applies its text as it loses the focus) is kept too.
        if (!kept || (!g_kiv_quitaccepted && ticksToNextQuit <= 0)) {
            s_stage = "keeping the unsaved edits";
            kept = true;
            kivworkspace_keepforrecovery();
            wind_allclean();
        }
        s_stage = g_kiv_quitaccepted ? "the quit accepted, the message loop not yet ended"
                                     : "asking to quit (a window stays open, or the quit is refused)";
        // A quit that an earlier interrupt began may have been cancelled
        // meanwhile: ask again now and then until one is accepted.
        if (!g_kiv_quitaccepted && ticksToNextQuit-- <= 0) {
            ticksToNextQuit = 10;
            quitting = true;
            onQuit();
        }
    }

    std::function<void()> onQuit;
    bool quitting = false;
    bool kept = false;
    int ticksToNextQuit = 0;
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
        kivapplication_init();
        kivwindow_mayshow();
        signals = std::make_unique<QuitSignalWatcher>([] { systemRequestedQuitNow(); });
        // The last window closed leaves nothing to come back through: the
        // program quits (asking about unsaved documents kept hidden).
        jwind_setlastwindowclosed([] {
            if (!g_kiv_quitaccepted && !juce::MessageManager::getInstance()->hasStopMessageBeenSent())
                systemRequestedQuitNow();
        });
        // Before the documents named on the command line open, so that a
        // recovered document is not shadowed by a fresh copy of its file.
        kivworkspace_recover(0);
        // The recent items are read as the start-up ends, not only when
        // their menu is first built: until then the event calendar records
        // nothing (a lesson's progress among it).
        recent_init();
        kiv::processCommandLine(arguments);
    }

    void shutdown() override
    {
        // The signal handler stays installed: a second SIGINT while the
        // shutdown runs only sets a flag nobody reads any more, so the
        // preferences are still written.
        s_stage = "the application's shutdown";
        signals.reset();
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        kivapplication_free();
        s_stage = "the kernel's shutdown";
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

  public:
    // The services other layers call (app/kivapplication_services.h).
    static void hideAllTemporaryWindows() { kiv::hideAllTemporaryWindows(); }
    static juce::Component *findAcceptableComponentAt(juce::Point<int> screen,
                                                      const kiv::ComponentPredicate &accept)
    {
        return kiv::findAcceptableComponentAt(screen, accept);
    }
    static juce::File getJuceFileFromKivPath(short path, const char *name)
    {
        return kiv::getJuceFileFromKivPath(path, name);
    }
    static void addPrivateFonts() { kiv::addPrivateFonts(); }

  private:
    // Every focus change anywhere in the process; only the moves between
    // foreground and background matter.
    void globalFocusChanged(juce::Component *) override
    {
        kiv::processFocusChanged(juce::Process::isForegroundProcess(), inBackground);
    }

    bool inBackground = false;
    bool earlyDone = false;
    bool startedUp = false;
    std::unique_ptr<QuitSignalWatcher> signals;
};

// Before main, so before the toolkit opens its display: see the header.
static const bool s_atoms_seeded = (windows_seed_atoms(), true);

START_JUCE_APPLICATION(KivApplication)
