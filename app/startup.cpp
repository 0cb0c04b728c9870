#include "app/startup.h"

#include "app/app_seams.h"
#include "app/kiv_receiver.h"
#include "app/kivapplication.h"
#include "app/quittask.h"
#include "app/toolkit_eventcontext.h"
#include "kernel/data/json_reader_internal.h"
#include "kernel/object/startup.h"
#include "kiv_jpatcher_api.h"
#include "objects/objects.h"
#include "patcher/model/patcher_seams.h"

#include <juce_events/juce_events.h>
#include <openssl/crypto.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

char g_kiv_safemode = 0;

namespace
{

bool s_early = false;

intptr_t s_plug_audio = 0;
intptr_t s_plug_midi = 0;
void *s_plug_extra = nullptr;

// One built step of a sequence: recorded, then run (its result, where it
// has one, is of no use to the sequence).
template <class Fn> void step(const char *name, Fn fn)
{
    app_record(name, nullptr);
    fn();
}

// The toolkit's message loop, timers and off-screen drawing need no display;
// windows open later, only where there is one.
void start_toolkit_ui()
{
    juce::MessageManager::getInstance();
}

// The patcher model's start-up steps that live in the application's
// libraries, filled before it runs.
void fill_patcher_startup()
{
    jpatcher_api_setinitfn("jgraphics_init", jgraphics_init);
    jpatcher_api_setinitfn("patcherview_initjuce", start_toolkit_ui);
}

// The classes that the objects' library cannot register itself, in their
// places of the built-in order; those of later subsystems are named entries.
const t_internals_laterclasses k_laterclasses = {
    [] { app_runentry("menubar_initclass"); },    [] { app_runentry("toolfile_initclass"); },
    [] { app_runentry("midiseq_initclass"); },    [] { app_runentry("send_ui_initclass"); },
    [] { app_runentry("receive_ui_initclass"); },
};

// A collective named after the application among its resources makes it a
// standalone; this build never carries one.
long single_check()
{
    return 0;
}

// The outside audio library is not part of this system: there is nothing
// to load and nothing to report.
void ad_load() {}

// Without the translation layer the interface speaks English.
void translation_getpreferredlanguage(char **code, char **name)
{
    *code = static_cast<char *>(sysmem_newptr(3));
    *name = static_cast<char *>(sysmem_newptr(8));
    if (*code)
        std::snprintf(*code, 3, "%s", "en");
    if (*name)
        std::snprintf(*name, 8, "%s", "English");
}

void default_to_app_folder()
{
    path_setdefault(path_getapppath(), 0);
}

} // namespace

void sysabout_getversion(char *text, long size)
{
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "Version %s (64-bit linux)", KIV_VERSION_STRING);
}

void detect_safemode(long modifiers)
{
    // Kernel bits: 2 Shift, 4 Control, 8 Option; all three must be held.
    constexpr long all = 2 | 4 | 8;
    if ((modifiers & all) == all) {
        g_kiv_safemode = 1;
        cpost("Kiv: safemode enabled\n");
    }
}

void plug_setoptions(intptr_t audio, intptr_t midi, void *extra)
{
    s_plug_audio = audio;
    s_plug_midi = midi;
    s_plug_extra = extra;
}

void plug_getoptions(intptr_t *audio, intptr_t *midi, void **extra)
{
    if (audio)
        *audio = s_plug_audio;
    if (midi)
        *midi = s_plug_midi;
    if (extra)
        *extra = s_plug_extra;
}

long syscrypto_init(void)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    return 0;
}

void kiv_early_startup(void)
{
    char version[1024];
    sysabout_getversion(version, sizeof(version));
    cpost("Kiv is starting: %s\n", version);
    // Anything may ask for main-thread work from here on; the hooks find no
    // application object until kivapplication_init and do nothing.
    step("kivapplication_installtriggers", kivapplication_installtriggers);
    // Messages and file names are UTF-8 throughout; a user's LANG must not
    // change how numbers are printed or texts are converted.
    unsetenv("LANG");
    if (!setlocale(LC_ALL, "en_US.UTF-8"))
        setlocale(LC_ALL, "C.UTF-8");
    g_kiv_target_flags |= 2 | 4;
    // Reads the keys through the windows layer, which answers 0 without a
    // display: safe mode is then never set.
    app_record("detect_safemode", nullptr);
    detect_safemode(appseam_modifiers());
    app_runentry("path_getappfileref");
    // The resource-file and system-selector registration of the other
    // platform have no counterpart here.
    app_runentry("machoglue_init");
    plug_setoptions(1, 1, nullptr);

    step("sysinfo_acquire", sysinfo_acquire);
    step("systhread_init", systhread_init);
    step("mess_init", mess_init);
    step("utils_init", utils_init);
    step("defer_init", defer_init);
    step("obex_init", obex_init);
    // The message-text and old-patcher readers, which the steps below use.
    step("msgtext_init", msgtext_init);
    step("oldpatcher_init", oldpatcher_init);
    app_runentry("sketch_image_init");
    app_runentry("object_refpage_init");
    step("xmltree_init", xmltree_init);
    app_runentry("parameter_init");
    step("dictobj_initclass", dictobj_initclass);
    app_runentry("project_init");
    step("charset_init", charset_init);
    app_runentry("filepreferences_initclass");
    step("jsonreader_initclass", jsonreader_initclass);
    step("jsonwriter_initclass", jsonwriter_initclass);
    app_runentry("msg_stack_init");
    step("sysinfo_getappname", sysinfo_getappname);
    // The file kinds come before the formats that name them.
    step("filekind_install", filekind_install);
    step("fileformat_init", fileformat_init);
    app_runentry("remotekivpathsync_initclass");
    step("path_init", path_init);
    step("loader_init", loader_init);
    // The version word goes into every document saved from here on.
    step("get_kivversion", get_kivversion);
    app_runentry("translation_init");
    step("m_obj_init", m_obj_init);
    step("global_eventnotifier_init", global_eventnotifier_init);
    step("preferences_preload", preferences_preload);
    // The error subscription and setclock classes close the kernel's own
    // bring-up; from here on kernel_startup (which tools call) does nothing.
    step("error_initclass", error_initclass);
    step("setclock_initclass", setclock_initclass);
    kernel_startup_adopt();
    step("eventcontext_startup", eventcontext_startup);
    eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
    kiv::eventcontext_bridge_install();
    step("path_initprefs", path_initprefs);
    app_runentry("translation_initpaths");
    app_runentry("simpleprefs_init");
    s_early = true;
}

long kiv_startup(void)
{
    step("path_copyexamples", path_copyexamples);
    step("path_tempfolder", [] { path_tempfolder(); });
    app_runentry("xpcoll_init");
    step("fontinfo_init", fontinfo_init);
    step("fontmap_init", fontmap_init);
    step("kivpcre_init", kivpcre_init);

    step("sched_init", sched_init);
    step("sched_ui_init", sched_ui_init);
    step("fileutils_init", fileutils_init);
    step("boxcolor_init", boxcolor_init);
    // The patcher model brings up the styles and the drawing layer in its
    // order; the style library's files follow once the style class exists.
    fill_patcher_startup();
    step("jpatcher_api_init", jpatcher_api_init);
    step("style_restorelibrary", style_restorelibrary);
    step("preferences_startup", preferences_startup);

    step("syscrypto_init", [] { syscrypto_init(); });
    step("onecopy_init", onecopy_init);
    step("key_initclass", objects::key_initclass);
    step("keyup_initclass", objects::keyup_initclass);
    app_runentry("itm_initclass");

    app_runentry_arg("startup_load", "init");
    app_runentry_arg("startup_load_from_packages", "init");

    app_runentry("sysmidi_initclass");
    app_runentry("sysmidi_ui_initclass");
    app_runentry("sysmidi_createinstance");
    app_runentry("sysmidi_initdrivers");

    step("ad_load", ad_load);

    step("path_buildcache", path_buildcache);
    step("proxy_initclass", proxy_initclass);
    app_runentry("packages_startup");

    app_runentry_arg("startup_load", "extensions");

    app_runentry("db_init");
    app_runentry("kivdb_startup");
    app_runentry("sysmenu_init");
    app_runentry("interface_init");

    app_runentry_arg("startup_load_from_packages", "extensions");

    app_runentry("preferences_checkvideoengineqt");
    app_runentry("snippet_init");
    step("defaults_startup", defaults_startup);

    // From here the timer thread runs and may ask the pump for passes.
    step("sched_start", sched_start);

    app_runentry("prototype_init5");
    app_runentry("bitwrap_init");
    internals_setlaterclasses(&k_laterclasses);
    step("internals_initclass", internals_initclass);
    step("globalsymbol_initclass", globalsymbol_initclass);
    // Old patcher lines make their objects through "#N" once every built-in
    // class exists, so that none of them takes a legacy line as its
    // constructor.
    step("qnew_init", qnew_init);

    if (single_check()) {
        // A standalone opens its collective from the main-thread queue.
        eventcontext_end();
        return 0;
    }

    if (preferences_getchar("cluewindow_startup")) {
        t_object *kiv = gensym("kiv")->thing;
        if (kiv && zgetfn(kiv, gensym("showclue")))
            object_method(kiv, gensym("showclue"));
    }

    app_runentry("kivdb_new");
    app_record("kivupdatechecker_init", nullptr); // there is no update checker
    app_runentry("avauthchecker_init");

    char *code = nullptr;
    char *name = nullptr;
    translation_getpreferredlanguage(&code, &name);
    cpost("code: %s, name %s\n", code ? code : "", name ? name : "");
    sysmem_freeptr(code);
    sysmem_freeptr(name);

    step("eventreporter_init", eventreporter_init);
    eventcontext_end();
    step("path_setdefault", default_to_app_folder);
    return 0;
}

void kiv_shutdown(void)
{
    if (!s_early)
        return;
    step("obex_shutdown", obex_shutdown);
    app_runentry("object_refpage_free");
    app_runentry("project_shutdown");
    app_runentry("unibrowser_communicator_shutdown");
    step("preferences_shutdown", preferences_shutdown);
    step("defaults_shutdown", defaults_shutdown);
    app_runentry("swatches_shutdown");
    app_runentry("fontpanel_shutdown");
    step("fileutils_saveprefs", fileutils_saveprefs);
    step("path_saveprefpaths", [] { path_saveprefpaths(); });
    app_runentry("recent_save");
    app_runentry("userhistory_save");
    // The timer thread stops before the object system goes down, so that no
    // clock fires into objects being freed.
    step("sched_close", sched_close);
    app_runentry("jwind_close_temporaries");
    step("path_deletetempfiles", path_deletetempfiles);
    step("quittask_exec", quittask_exec);
    step("systhread_shutdown", systhread_shutdown);
    app_runentry("kivwindow_shutdown");
    app_runentry("patcherview_uninitjuce");
    app_runentry("xpcoll_close");
    app_runentry("bitwrap_quit");
    step("fileformat_shutdown", fileformat_shutdown);
    app_runentry("machoglue_close");
    cpost("Kiv is quitting\n");
    s_early = false;
}
