#include "app/startup.h"

#include "app/main_thread_event_handler.h"
#include "app/toolkit_eventcontext.h"
#include "kernel/object/startup.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_qd.h"
#include "objects/objects.h"
#include "kernel/prefs/prefs_seams.h"
#include "patcher/model/jpatchercontroller_seams.h"
#include "patcher/model/patcher_seams.h"
#include "ui/windows/interface_startup.h"

#include <clocale>
#include <cstdlib>

namespace {
bool s_started = false;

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
    jpatcher_api_setinitfn("jwind_initclass", jwind_initclass);
    jpatcher_api_setinitfn("jed_initclass", jed_initclass);
    jpatcher_api_setinitfn("tarnwind_initclass", tarnwind_initclass);
    jpatcher_api_setinitfn("boxlayer_initclass", boxlayer_initclass);
    jpatcher_api_setinitfn("qd_initclass", qd_initclass);
}
// The interface definition's commands, menus, toolbars and pop-up menus,
// for the styles' menus and the patcher model.
t_kiv_err toolbar_flags(t_symbol *id, t_atom_long *flags)
{
    t_jtoolbar *t = jtoolbar_lookup(id);
    if (!t)
        return -1;
    if (flags)
        *flags = t->flags;
    return 0;
}

const char *command_label(t_symbol *name)
{
    t_jcommand *c = jcommand_lookup(name);
    return c ? c->label : nullptr;
}

const char *menu_label(t_symbol *name)
{
    t_jmenu *m = jmenu_lookup(name);
    return m ? m->label : nullptr;
}

void popupmenu_additem(t_jpopupmenu *menu, long id, const char *text, const t_jrgba *textcolor, long checked,
                       long disabled, t_object *icon)
{
    jpopupmenu_additem(menu, id, text, textcolor, checked, disabled, reinterpret_cast<t_jsurface *>(icon));
}

void command_invalidate(t_symbol *command)
{
    jmenu_command_invalidate(command, nullptr, nullptr);
}

const t_prefseam_menus k_menus = {
    .popupmenu_create = jpopupmenu_create,
    .popupmenu_setstandardstyle = jpopupmenu_setstandardstyle,
    .popupmenu_additem = popupmenu_additem,
    .popupmenu_addseparator = jpopupmenu_addseparator,
    .popupmenu_addheader = jpopupmenu_addheader,
    // The text dialog is the dialogs' own entry.
    .dialog_showtext = nullptr,
    .command_invalidate = command_invalidate,
};

const t_controller_ui_services k_controller_ui = {
    .command_label = command_label,
    .menu_label = menu_label,
    .notify_transaction = nullptr,
    .workspace_inside_restore = nullptr,
    .show_restored = nullptr,
};

const t_patcher_model_services k_model = {
    .toolbar_flags = toolbar_flags,
    .tabimpl_new = nullptr,
    .tabimpl_setshowontab = nullptr,
    .tabimpl_getshowontab = nullptr,
    .tabimpl_addtab = nullptr,
    .project_attach = nullptr,
    .controller_topserial = nullptr,
};

void fill_interface_seams()
{
    prefseam_set_menus(&k_menus);
    controller_ui_services_set(&k_controller_ui);
    patcher_model_services_set(&k_model);
    patchline_keyboard_set(jkeyboard_getcurrentmodifiers);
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
    get_kivversion();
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
    // The commands and menus of the interface definition, before the
    // scheduler starts.
    kiv::interface_startup();
    fill_interface_seams();
    sched_start();
    // The built-in box classes come last, once everything they use is up.
    internals_initclass();
    // Old patcher lines make their objects through "#N" once every built-in
    // class exists; remembered dialog folders come back.
    qnew_init();
    fileutils_init();
    eventcontext_end();
}

void kiv_shutdown()
{
    if (s_started) {
        // The windows close before the menus they show go away.
        windows_shutdown();
        kiv::interface_shutdown();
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
