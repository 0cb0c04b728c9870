#include "app/startup.h"

#include "app/main_thread_event_handler.h"
#include "app/startup_folders.h"
#include "app/toolkit_eventcontext.h"
#include "kernel/object/startup.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "objects/objects.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"

#include <clocale>
#include <cstdlib>

namespace {
bool s_started = false;

// The patcher model's start-up steps that live in the application's
// libraries, filled before it runs.
void fill_patcher_startup()
{
    jpatcher_api_setinitfn("jgraphics_init", jgraphics_init);
    jpatcher_api_setinitfn("patcherview_initjuce", patcherview_initjuce);
    jpatcher_api_setinitfn("patcherview_initclass", patcherview_initclass);
    jpatcher_api_setinitfn("jwind_initclass", jwind_initclass);
    jpatcher_api_setinitfn("jed_initclass", jed_initclass);
    jpatcher_api_setinitfn("tarnwind_initclass", tarnwind_initclass);
}
} // namespace

void kiv_early_startup(int, char **)
{
    cpost("Kiv is starting: %s\n", KIV_VERSION_STRING);
    // Anything may ask for main-thread work from here on.
    kivapplication_installtriggers();
    // Messages and file names are UTF-8 throughout; a user's LANG must not
    // change how numbers are printed or texts are converted.
    unsetenv("LANG");
    if (!setlocale(LC_ALL, "en_US.UTF-8"))
        setlocale(LC_ALL, "C.UTF-8");
    kernel_startup();
    // The version word goes into every document saved from here on.
    kiv_getversion();
    s_started = true;
    eventcontext_startup();
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
    kiv::eventcontext_bridge_install();
    sched_init();
    sched_ui_init();
    boxcolor_init();
    // The patcher model, after the box palette and before the preferences;
    // it brings up the styles and the drawing layer in its order.
    fill_patcher_startup();
    jpatcher_api_init();
    // The windows layer's look and feel and the kernel's editor and window
    // walk; without a display it says so once and the program runs on.
    windows_init();
    // The style library's files, once the style class exists.
    style_restorelibrary();
    preferences_startup();
    // Saved object defaults apply to every box made from here on.
    defaults_startup();
    eventreporter_init();
    sched_start();
    // The built-in box classes come last, once everything they use is up.
    internals_initclass();
    // Old patcher lines make their objects through "#N" once every built-in
    // class exists; remembered dialog folders come back.
    qnew_init();
    fileutils_init();
    // What the start-up folders hold runs once everything it may use is up.
    startup_load("init");
    startup_load_from_packages("init");
    startup_load("extensions");
    startup_load_from_packages("extensions");
    eventcontext_end();
}

void kiv_shutdown()
{
    if (s_started) {
        windows_shutdown();
        patcherview_uninitjuce();
        preferences_shutdown();
        defaults_shutdown();
        fileutils_saveprefs();
        // The timer thread stops before the object system goes down, so that
        // no clock fires into objects being freed.
        sched_close();
        kernel_shutdown();
    }
    cpost("Kiv is quitting\n");
}
