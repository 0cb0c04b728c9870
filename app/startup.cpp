#include "app/startup.h"

#include "app/main_thread_event_handler.h"
#include "app/toolkit_eventcontext.h"
#include "graphics/jpatchline_draw.h"
#include "kernel/object/startup.h"
#include "kernel/seams/seam_table.h"
#include "kernel/prefs/prefs_seams.h"
#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_itm.h"
#include "kiv_midi.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "patcher/model/jpatcher_lifecycle.h"
#include "patcher/model/jpatcher_traverse.h"
#include "patcher/model/jpatcher_window.h"
#include "patcher/model/jpatchercontroller_seams.h"
#include "patcher/model/patcher_load.h"
#include "patcher/model/patcher_seams.h"
#include "projects/projects_startup.h"
#include "ui/windows/helpers_startup.h"
#include "ui/windows/interface_startup.h"
#include "ui/windows/jdialog_internal.h"

#include <clocale>
#include <cstdlib>

namespace
{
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
    kiv::windowsHelpersStartup();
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

t_prefseam_menus make_menus()
{
    t_prefseam_menus t = {
        .popupmenu_create = jpopupmenu_create,
        .popupmenu_setstandardstyle = jpopupmenu_setstandardstyle,
        .popupmenu_additem = popupmenu_additem,
        .popupmenu_addseparator = jpopupmenu_addseparator,
        .popupmenu_addheader = jpopupmenu_addheader,
        .dialog_showtext = nullptr,
        .command_invalidate = command_invalidate,
    };
    // The text dialog is the dialogs' own entry.
    kiv::prefsMenusFillDialogs(&t);
    return t;
}

const t_controller_ui_services k_controller_ui = {
    .command_label = command_label,
    .menu_label = menu_label,
    .notify_transaction = nullptr,
    .workspace_inside_restore = nullptr,
    .show_restored = nullptr,
};

// The model installs its own entries of this table first; the toolbars'
// entry joins them.
void fill_model_toolbar()
{
    static t_patcher_model_services s_model{};
    if (const t_patcher_model_services *installed = t_seam_table<t_patcher_model_services>::installed())
        s_model = *installed;
    s_model.toolbar_flags = toolbar_flags;
    patcher_model_services_set(&s_model);
}

void fill_interface_seams()
{
    static const t_prefseam_menus s_menus = make_menus();
    prefseam_set_menus(&s_menus);
    controller_ui_services_set(&k_controller_ui);
    fill_model_toolbar();
    patchline_keyboard_set(jkeyboard_getcurrentmodifiers);
}

// Older documents give their default font size in the units of the font's
// character height; the model converts it by this ratio.
double font_heightratio(t_symbol *fontname, double size)
{
    t_jfont *font = jfont_create(fontname && fontname->name ? fontname->name : "", JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    if (!font)
        return 1.333333333333;
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    return ratio;
}
const t_patcher_font_services k_fonts = {font_heightratio};

// The loadbang queue walks patcher trees through the patcher model.
const t_objects_patcher_services k_patcher_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter};

// What making and freeing a patcher calls of the loadbang queue, the bang
// passes and the window.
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
    patcher_font_services_set(&k_fonts);
    jpatcher_api_init();
    jpatchline_draw_install();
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
    // Time sources come up with the key classes.
    itm_initclass();
    // The built-in box classes come last, once everything they use is up.
    internals_initclass();
    // Old patcher lines make their objects through "#N" once every built-in
    // class exists; remembered dialog folders come back.
    qnew_init();
    // The MIDI layer and the drivers of its folder, once drivers can be made
    // by class name.
    sysmidi_initclass();
    sysmidi_createinstance();
    sysmidi_initdrivers();
    fileutils_init();
    eventcontext_end();
    // Patcher documents read from files, and what the objects and the
    // making of patchers ask of the model.
    patcher_load_init();
    // Collectives, packages and projects, and the database layer under the
    // file database.
    projects_startup();
    db_init();
    kivdb_startup();
    objects_patcher_services_set(&k_patcher_walks);
    patcher_lifecycle_services_set(&k_lifecycle);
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
