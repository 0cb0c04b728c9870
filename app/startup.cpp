#include "app/startup.h"

#include "app/app_seams.h"
#include "app/backgroundtask.h"
#include "app/debugger_commands.h"
#include "app/interface_glue.h"
#include "app/kivremoteclient.h"
#include "app/jurl.h"
#include "app/kiv_receiver.h"
#include "app/kivapplication.h"
#include "app/kivapplication_services.h"
#include "app/kivworkspace.h"
#include "app/main_thread_event_handler.h"
#include "app/menu_options.h"
#include "app/quittask.h"
#include "app/recent_items.h"
#include "app/startup_editing.h"
#include "app/startup_folders.h"
#include "ui/windows/toolkit_eventcontext.h"
#include "browser/browser_startup.h"
#include "patcher/frame/obc.h"
#include "patcher/frame/querylist.h"
#include "patcher/frame/filebrowser/patcherbrowser.h"
#include "patcher/frame/filebrowser/results.h"
#include "patcher/frame/browserviews/PlayCircleComponent.h"
#include "media/audio/previewplayer.h"
#include "patcher/frame/browserviews/draglist.h"
#include "patcher/frame/browserviews/photogrid.h"
#include "kernel/console/kivwindow.h"
#include "console/DebuggerWindow.h"
#include "console/kivviewerbox.h"
#include "console/kivwindowcontroller.h"
#include "console/tapviewer.h"
#include "ui/dataview/filepreferences.h"
#include "ui/windows/coloreditor.h"
#include "ui/windows/menubar_object.h"
#include "ui/windows/prefeditors.h"
#include "docs/web/jweb.h"
#include "kernel/translation/translation_services.h"
#include "docs/clue/jclue.h"
#include "docs/helpover/helpover.h"
#include "docs/tours/tourguide.h"
#include "docs/lessons/lessons_startup.h"
#include "docs/lessons/lessonwindow.h"
#include "docs/view/layout.h"
#include "docs/markup/markup.h"
#include "docs/reference/refbar.h"
#include "docs/reference/refbarwindow.h"
#include "graphics/graphics_seams.h"
#include "graphics/model_startup.h"
#include "kernel/data/dict_seams.h"
#include "kernel/data/json_reader_internal.h"
#include "kernel/object/sched_seams.h"
#include "kernel/object/startup.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/seams/app_services.h"
#include "kernel/seams/seam_table.h"
#include "kiv.h"
#include "kiv_db.h"
#include "kiv_browsersearch.h"
#include "kiv_unibrowser.h"
#include "kiv_itm.h"
#include "kiv_machoglue.h"
#include "kiv_jpatcher_api.h"
#include "kiv_mgraphics.h"
#include "kiv_midi.h"
#include "kiv_smallstores.h"
#include "kiv_toolfile.h"
#include "media/audio/avauthchecker.h"
#include "media/audio/jaudiowrapper.h"
#include "media/audio/jpluginwrapper.h"
#include "media/audio/jsoundfile.h"
#include "model/document/jpatcher_workspace.h"
#include "model/document/patcher_load.h"
#include "objects/objects.h"
#include "ui/dataview/midisetup.h"
#include "model/patcher/jpatcher_messages.h"
#include "objects/objects_seams.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/frame/userhistory.h"
#include "patcher/frame/drawercontroller.h"
#include "ui/windows/presetbox.h"
#include "patcher/frame/receive_menu.h"
#include "params/param_map.h"
#include "patcher/frame/BasicMenu.h"
#include "patcher/frame/ToolbarControlComponent.h"
#include "patcher/frame/palettepopup.h"
#include "patcher/frame/calendar/calendarwindow.h"
#include "patcher/frame/favoritesave.h"
#include "patcher/frame/sidebarsearch.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"
#include "media/midi/jmidifile.h"
#include "media/midi/midiseq.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/prototypes_templates.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatchercontroller_seams.h"
#include "objects/objects.h"
#include "objects/objects_seams.h"
#include "patcher/frame/PatcherFrameComponent.h"
#include "patcher/view/PatchlineComponent.h"
#include "patcher/view/SnapshotsSidebar.h"
#include "patcher/view/patcherview.h"
#include "patcher/view/patcherview_juce.h"
#include "patcher/view/systemclip.h"
#include "projects/packages.h"
#include "projects/project.h"
#include "projects/projects_seams.h"
#include "projects/projects_startup.h"
#include "projects/xpcoll.h"
#include "ui/dataview/InspectorWindow.h"
#include "ui/dataview/colorpanel.h"
#include "ui/dataview/dataview_startup.h"
#include "ui/dataview/dictionaryview.h"
#include "ui/dataview/mappings_window.h"
#include "ui/dataview/parameters_window.h"
#include "ui/dataview/projectview.h"
#include "ui/dataview/resolveconflicts.h"
#include "ui/windows/helpers_startup.h"
#include "ui/windows/interface_startup.h"
#include "ui/windows/jdialog_internal.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <juce_events/juce_events.h>
#include <openssl/crypto.h>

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

// The patcher model's start-up steps that live in the application's
// libraries, filled before it runs.
void fill_patcher_startup()
{
    jgraphics_model_startup();
    jpatcher_api_setinitfn("patcherview_initjuce", patcherview_initjuce);
    jpatcher_api_setinitfn("patcherview_initclass", patcherview_initclass);
    jpatcher_api_setinitfn("jwind_initclass", jwind_initclass);
    // The console object, the box that shows it and the console window.
    jpatcher_api_setinitfn("kivwindow_initclass", [] {
        kivwindow_initclass();
        kivviewerbox_initclass();
        kivwindowcontroller_initclass();
        tapviewer_initclass();
        filepreferences_initviews();
        // The markup layout that the console and the autocompletion fill
        // their descriptions with.
        layout_initclass();
        // The canvas's hints reach the clue window.
        jclue_fill_seams();
    });
    jpatcher_api_setinitfn("jed_initclass", jed_initclass);
    jpatcher_api_setinitfn("jinspector_initclass", [] {
        inspectorcontroller_initclass();
        quittask_install(reinterpret_cast<method>(reinterpret_cast<void (*)()>(inspectorcontroller_closeall)),
                         nullptr);
    });
    // The global receiver's colour sets and preference editors.
    jpatcher_api_setinitfn("coloreditor_initclass", [] {
        coloreditor_initclass();
        prefeditors_initclass();
    });
    // The lessons, the examples menu and the lesson browser.
    lessons_fill_startup(kiv_showbrowserwindow);
    // The lesson player that a shown lesson puts into its work's drawer.
    jpatcher_api_setinitfn("lessonwindow_initclass", [] {
        lessonwindow_initclass();
        lesson_setplayermaker(lessonwindow_player);
    });
    jpatcher_api_setinitfn("tarnwind_initclass", tarnwind_initclass);
    jpatcher_api_setinitfn("drawercontroller_initclass", drawercontroller_initclass);
    jpatcher_api_setinitfn("jpreset_initclass", jpreset_initclass);
    // The markup box, with the layout it lays its text out through.
    jpatcher_api_setinitfn("markup_initclass", markup_initclass);
    jpatcher_api_setinitfn("dictionaryview_initclass", dictionaryview_initclass);
    // The reference list and the sidebar the drawer's Reference tab shows.
    jpatcher_api_setinitfn("refbar_initclass", refbar_initclass);
    // The project window's tree, and the conflict window of a frozen device.
    jpatcher_api_setinitfn("projectview_initclass", [] {
        projectview_initclass();
        resolveconflicts_initclass();
    });
    jpatcher_api_setinitfn("refbarwindow_initclass", [] {
        refbarwindow_initclass();
        drawercontroller_setviewmaker("Reference", refbarwindow_drawerview);
        // The drawer's search page.
        sidebarsearch_initclass();
        drawercontroller_setviewmaker("Search", sidebarsearch_drawerview);
    });
    // The toolbar's control classes; the export-target menu rides with the
    // zoom menu's step, having none of its own.
    jpatcher_api_setinitfn("toolbartransport_initclass", toolbartransport_initclass);
    jpatcher_api_setinitfn("toolbarcalendar_initclass", toolbarcalendar_initclass);
    jpatcher_api_setinitfn("toolbarmeterslider_initclass", toolbarmeterslider_initclass);
    jpatcher_api_setinitfn("toolbaraudiopower_initclass", toolbaraudiopower_initclass);
    jpatcher_api_setinitfn("toolbartitle_initclass", toolbartitle_initclass);
    jpatcher_api_setinitfn("toolbarsearchbar_initclass", toolbarsearchbar_initclass);
    jpatcher_api_setinitfn("toolbarautosavesnapshot_initclass", toolbarautosavesnapshot_initclass);
    jpatcher_api_setinitfn("caption_initclass", caption_initclass);
    jpatcher_api_setinitfn("palettepopup_initclass", palettepopup_initclass);
    // The calendar pop-up of the toolbar's calendar button: its month grid
    // and stream view.
    jpatcher_api_setinitfn("calendargrid_initclass", calendarwindow_initclass);
    jpatcher_api_setinitfn("calendarstream_initclass", calendarstream_initclass);
    // The snippet owner of the save-by-name overlay.
    jpatcher_api_setinitfn("favoritesave_initclass", favoritesave_initclass);
    jpatcher_api_setinitfn("viewzoommenu_initclass", [] {
        viewzoommenu_initclass();
        wuvotargetmenu_initclass();
    });
    jpatcher_api_setinitfn("toolbarsnapshotmenu_initclass", toolbarsnapshotmenu_initclass);
    kiv::windowsHelpersStartup();
    dataview_startup();
    jpatcher_api_setinitfn("jgraphics_tester_initclass", jgraphics_tester_initclass);
    jpatcher_api_setinitfn("obc_initclass", obc_initclass);
    jpatcher_api_setinitfn("querylist_initclass", querylist_initclass);
    jpatcher_api_setinitfn("results_initclass", results_initclass);
    jpatcher_api_setinitfn("patcherbrowser_initclass", patcherbrowser_initclass);
    // The browser's photo grid and the preview button of its rows.
    jpatcher_api_setinitfn("photogrid2_initclass", photogrid2_initclass);
    jpatcher_api_setinitfn("playcircle_initclass", playcircle_initclass);
    jpatcher_api_setinitfn("draglist_initclass", draglist_initclass);
    jpatcher_api_setinitfn("jipcwrapper_initclass", jipcwrapper_initclass);
    jpatcher_api_setinitfn("jurl_initclass", jurl_initclass);
    // The browser previews' player comes with the sound files.
    jpatcher_api_setinitfn("jsoundfile_initclass", [] {
        jsoundfile_initclass();
        previewplayer_initclass();
    });
    jpatcher_api_setinitfn("jaudiowrapper_initclass", jaudiowrapper_initclass);
    jpatcher_api_setinitfn("jpluginwrapper_initclass", jpluginwrapper_initclass);
    browser_startup();
    // Snippets are dropped by the file browser's half of the drag.
    static t_jdrag_services s_drag = *kiv::patcherDragServices();
    s_drag.snippet_droppable = jpatcher_wantsdrag_snippet;
    s_drag.snippet_drop = [](t_object *patcher, t_object *drag, long index, t_object *view) {
        t_symbol *name = dragseam_getitemstring(drag, index, 0);
        jpatcher_snippet_drop(patcher, drag, index, view, name ? name->name : "");
    };
    jdrag_services_set(&s_drag);
    jpatcher_api_setinitfn("jmidifile_initclass", jmidifile_initclass);
    // The web box and its history entries.
    jpatcher_api_setinitfn("jweb_initclass", jweb_initclass);
    // The operators' hover help, its bubble and its button.
    jpatcher_api_setinitfn("helpover_initclass", helpover_initclass);
    // Guided tours: the guide, its holder and the boxes of stop patchers.
    jpatcher_api_setinitfn("tourguide_initclass", tourguide_initclass);
}

// The classes that the objects' library cannot register itself, in their
// places of the built-in order; those of later subsystems are named entries.
const t_internals_laterclasses k_laterclasses = {
    [] { app_runentry("menubar_initclass"); },    [] { app_runentry("toolfile_initclass"); },
    [] { app_runentry("midiseq_initclass"); },    [] { app_runentry("send_ui_initclass"); },
    [] { app_runentry("receive_ui_initclass"); },
};

// The outside audio library is not part of this system: there is nothing
// to load and nothing to report.
void ad_load() {}

void default_to_app_folder()
{
    path_setdefault(path_getapppath(), 0);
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
    .notify_transaction =
        [](t_object *patcher, t_object *view, long begin) {
            (begin ? jpatcher_notifybegintransaction : jpatcher_notifyendtransaction)(patcher, view);
        },
    .workspace_inside_restore = [] { return kivworkspace_inside_restore(kivworkspace_getglobal(), nullptr); },
    // A restored document says so in its error bar, so that the user knows
    // its changes are not saved yet.
    .show_restored =
        [](t_object *patcher, const char *text, t_symbol *tag) {
            jpatcher_vis(patcher);
            jpatcher_error_obtrusive(patcher, nullptr, text, nullptr, nullptr, tag);
        },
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
    patchlinecomponent_fill_seams();
    fill_editing_interface_seams();
    patcherframe_fill_seams();
    userhistory_fill_seams();
    systemclip_install();
}

// The loadbang queue walks patcher trees through the patcher model.
const t_objects_patcher_services k_patcher_walks = {jpatcher_walk_postorder, jpatcher_loadbang_parameter,
                                                    jinlet_comlet};

// What making and freeing a patcher calls of the loadbang queue, the bang
// passes and the window.
t_patcher_lifecycle_services lifecycle_services()
{
    t_patcher_lifecycle_services s{};
    // A document read with "imprint" takes the current object defaults.
    s.controller_imprint = [](t_object *controller, t_object *patcher) {
        std::vector<t_atom> boxes;
        for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            atom_setobj(&boxes.emplace_back(), b);
        jpatchercontroller_setdefaults(reinterpret_cast<t_jpatchercontroller *>(controller),
                                       long(boxes.size()), boxes.data(), 0);
    };
    s.clearall_obtrusiveerrors = jpatcher_clearall_obtrusiveerrors;
    s.loadbang_queueobject = loadbang_queueobject;
    s.loadbang_deleteobject = loadbang_deleteobject;
    s.vis = [](t_object *patcher, long on) {
        if (on)
            jpatcher_vis(patcher);
    };
    // A new patcher joins the current project; a device patcher makes its own.
    s.event_getproject = [] { return event_getproject(nullptr); };
    s.project_newfrompatcherdictionary = project_newfrompatcherdictionary;
    s.workspace_getdata = [](t_symbol *key) {
        t_object *d = nullptr;
        kivworkspace_getdata(kivworkspace_getglobal(), key, &d);
        return d;
    };
    s.workspace_setrestoring = [](long on) { kivworkspace_set_inside_restore(kivworkspace_getglobal(), on); };
    s.workspace_restore_initpatcher = [](t_object *patcher, t_object *data) {
        jpatcher_restorefromkivworkspace_initpatcher(patcher, reinterpret_cast<t_dictionary *>(data));
    };
    s.workspace_removedata = [](t_symbol *key) { kivworkspace_removedata(kivworkspace_getglobal(), key); };
    return s;
}
const t_patcher_lifecycle_services k_lifecycle = lifecycle_services();

void quittask_fn(void (*fn)(void *), void *arg)
{
    quittask_install(reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn)), arg);
}
const t_gfxseam_app k_gfx_app = {quittask_fn};

long windows_advise(void *syswindow, const char *message, const char *explanation, const char *button1,
                    const char *button2, const char *button3, long firstdisabled)
{
    short answer = cocoa_utils_advise(static_cast<t_object *>(syswindow), message, explanation, button1,
                                      button2, button3, firstdisabled ? 0 : 1, 1, 1);
    // Without a display, or while dialogs are suppressed, no button was
    // pressed: answer as a dismissed alert, as without the windows layer.
    if (answer < 0)
        return (button3 && *button3) ? 2 : 3;
    return answer;
}
const t_app_windows_services k_app_windows = {windows_advise, jkeyboard_getcurrentmodifiers};

// The language preference's restart dialog and relaunch, the database it
// drops at quit and the packages a translation carries.
const t_translation_services k_translation = {advise_explain, cocoa_utils_relaunchkiv, kivdb_setdroponquit,
                                              packages_settranslation};

// The shell's own services: quit tasks, the standalone check, start-up
// folder loads, the scheduler's stop by Command-period and its alert, the
// background tasks' stop at the object system's shutdown, and what the
// projects layer asks of the shell.
void fill_shell_seams(t_app_services &app)
{
    app.quittask_install = quittask_fn;
    app.single_check = single_check;
    app.startup_doload = [](short path) { startup_doload(path); };
    backgroundtask_fill_seams();
    seam_table_join<t_schedseam_shell>([](t_schedseam_shell &s) {
        s.ouchstring = [](const char *text) { ouchstring("%s", text); };
        s.cmdperioddown = CmdPeriodDown;
        s.stopdisabled = []() -> long { return g_kiv_disable_schedstop ? 1 : 0; };
    });
    static const t_projects_app_services s_projects = {extras_update, single_check};
    projects_app_services_set(&s_projects);
    app_setentry("project_shutdown", project_shutdown);
    app_setentry("path_getappfileref", path_getappfileref);
    app_setentry("jmenu_startup", jmenu_startup);
}

// The preferences' scroll-bar refresh, alert and relaunch.
void fill_shell_prefs(t_prefseam_app &prefs)
{
    prefs.refresh_scrollbars = jwind_refreshscrollbarmode;
    // The preferences count their buttons from 1; the alert answers 3 for
    // the second of two.
    prefs.alert = [](const char *title, const char *text, const char *button1, const char *button2) -> long {
        return advise_explain(title, text, button1, button2, nullptr) == 1 ? 1 : 2;
    };
    prefs.relaunch = cocoa_utils_relaunchkiv;
}

// Every built subsystem fills its seams and its named steps here, before the
// early start-up runs; what is left answers through its stand-in.
long package_subpaths(const char *folder, short *ids, long max)
{
    t_linklist *list = packages_createsubpathlist(folder, 0);
    long n = 0;
    for (long i = 0, size = long(linklist_getsize(list)); i < size && n < max; i++)
        ids[n++] = short(intptr_t(linklist_getindex(list, i)));
    if (list)
        object_free(list);
    return n;
}

// A standalone's collective stays open as long as the program runs; it is
// closed with every other collective at shutdown.
void open_collective(const char *name, short path)
{
    xpcoll_open(name, path, KIV_FOURCC('k', 'v', '@', 'c'), 1, 0, nullptr);
}

void open_standalone(void *, t_symbol *, short, t_atom *)
{
    single_checkappforfiles();
}

void install_app_seams()
{
    // patcher model and built-in objects
    objects_patcher_services_set(&k_patcher_walks);
    install_editing_seams();
    patcher_lifecycle_services_set(&k_lifecycle);
    kivworkspace_fill_seams();
    app_setentry("workspace_mightquit", [] { kivworkspace_notifymightquit(kivworkspace_getglobal()); });
    app_setentry("workspace_willquit", [] { kivworkspace_notifywillquit(kivworkspace_getglobal()); });
    app_setentry("workspace_quitcancelled",
                 [] { kivworkspace_notifyquitcancelled(kivworkspace_getglobal()); });
    gfxseam_set_app(&k_gfx_app);
    app_setentry("receive_ui_initclass", patcherseam_receive_ui_initclass);
    app_setentry("send_ui_initclass", send_ui_initclass);
    app_setentry("prototype_init5", prototype_init5);
    // the binding of the API into the forwarding library
    app_setentry("machoglue_init", machoglue_init);
    app_setentry("machoglue_close", machoglue_close);
    // the class documentation service
    app_setentry("object_refpage_init", object_refpage_init);
    app_setentry("object_refpage_free", object_refpage_free);
    app_setentry("remotekivpathsync_initclass", remotekivpathsync_initclass);
    // The capture warning shows the console as its own window.
    app_setentry("avauthchecker_init", [] {
        avauthchecker_setconsole(kivwindowcontroller_showstandalone,
                                 kivwindowcontroller_getstandalonepatcher);
        avauthchecker_init();
    });
    // windows layer and the interface definition
    app_windows_services_set(&k_app_windows);
    app_setentry("interface_init", [] {
        interface_init();
        fill_interface_seams();
        kiv::addPrivateFonts();
    });
    // The menu options, the package browser and the overdrive command of
    // the interface glue.
    static t_app_services s_app_options{};
    s_app_options.cantclosetoplevelpatchers = menu_cantclosetoplevelpatchers;
    s_app_options.showpackagebrowser = kiv_showpackagebrowser;
    s_app_options.recent_add = [](const char *name, short path) { recent_add(name, path); };
    s_app_options.recent_getlist = recent_getlist;
    s_app_options.recent_project_getlist = recent_project_getlist;
    s_app_options.recent_initializing = recent_initializing;
    s_app_options.recent_openfile = recent_openfile;
    s_app_options.extras_update = extras_update;
    fill_shell_seams(s_app_options);
    app_services_set(&s_app_options);
    static t_prefseam_app s_prefs_app{};
    s_prefs_app.overdrive_menu = interface_overdrive_menu;
    fill_shell_prefs(s_prefs_app);
    prefseam_set_app(&s_prefs_app);
    // The dict box's editor asks on its window when the edited text does not parse.
    // The window's alert answers with the legacy codes (3 for the second
    // button, 2 for the third); the seam counts buttons from the left.
    static const t_dictseam_alert s_dict_alert = {[](t_object *window, const char *message,
                                                     const char *explanation, const char *b1, const char *b2,
                                                     const char *b3) -> short {
        const short code = wind_advise_explain(window, message, explanation, b1, b2, b3);
        return code == 3 ? 2 : code == 2 ? 3 : code;
    }};
    dictseam_set_alert(&s_dict_alert);
    app_setentry("sysmenu_init", sysmenu_init);
    app_setentry("menubar_initclass", menubar_initclass);
    app_setentry("filepreferences_initclass", [] {
        filepreferences_initclass();
        // A project's search-path editor is the File Preferences window.
        static const t_projects_filepreferences_services s_editor = {
            [](t_object *owner) {
                t_filepreferences *x = filepreferences_new(owner);
                return x ? &x->ob : nullptr;
            },
            [](t_object *editor) {
                if (editor && object_classname(editor) == gensym("filepreferences"))
                    filepreferences_doshow(reinterpret_cast<t_filepreferences *>(editor));
            },
        };
        projects_filepreferences_services_set(&s_editor);
        // A project saved under a new name asks for it in the save-by-name
        // overlay of its window's frame.
        static const t_projects_savebyname_services s_savebyname = {
            [](t_object *view, void *, t_object *owner) {
                void *f = nullptr;
                if (view)
                    object_method(view, gensym("getframecomponent"), &f);
                if (f)
                    static_cast<PatcherFrameComponent *>(f)->showSaveByName(owner);
                else
                    object_method(owner, gensym("cleanup"));
            },
        };
        projects_savebyname_services_set(&s_savebyname);
    });
    app_setentry("fontpanel_refresh", fontpanel_refresh);
    app_setentry("fontpanel_shutdown", fontpanel_shutdown);
    app_setentry("swatches_shutdown", swatches_shutdown);
    app_setentry("jwind_close_temporaries", jwind_close_temporaries);
    app_setentry("userhistory_save", userhistory_save);
    app_setentry("recent_save", recent_save);
    app_setentry("msg_stack_init", debugger_startup);
    app_setentry("kivwindow_shutdown", [] {
        // The windows close before the menus they show go away.
        debuggerwindow_close();
        windows_shutdown();
        kiv::interface_shutdown();
    });
    // MIDI and time sources
    app_setentry("itm_initclass", itm_initclass);
    app_setentry("sysmidi_initclass", sysmidi_initclass);
    app_setentry("sysmidi_createinstance", sysmidi_createinstance);
    // The MIDI Setup window, the port menus and the objects' port notices.
    app_setentry("sysmidi_ui_initclass", sysmidi_ui_initclass);
    // translations
    translation_services_set(&k_translation);
    app_setentry("translation_init", translation_init);
    app_setentry("translation_initpaths", translation_initpaths);
    // parameters
    app_setentry("parameter_init", parameter_init);
    // The packages' folders join the search path with the user's own
    // folders, so that their "init" folders run with the program's.
    app_setentry("project_init", [] {
        packages_setsafemode(g_kiv_safemode != 0);
        packages_seams_startup();
    });
    // collectives, packages and the database layer
    app_setentry("packages_startup", [] {
        projects_startup();
        // Scheduled installs and removals, before any package is used.
        packages_setsafemode(g_kiv_safemode != 0);
        packages_startup();
    });
    app_setentry("db_init", db_init);
    app_setentry("snippet_init", snippet_init);
    app_setentry("midiseq_initclass", midiseq_initclass);
    app_setentry("unibrowser_communicator_shutdown", unibrowser_communicator_shutdown);
    // the object prototypes of the packages
    app_setentry("prototype_init5", prototype_init5);
    // the small stores and the byte-wise file objects
    app_setentry("simpleprefs_init", simpleprefs_init);
    app_setentry("toolfile_initclass", [] {
        obfile_initclass();
        toolfile_initclass();
    });
    // the start-up folders and the patcher view's toolkit set-up
    app_setentry_arg("startup_load", [](const char *folder) { startup_load(folder); });
    app_setentry_arg("startup_load_from_packages", startup_load_from_packages);
    // The packages' start-up folders and a standalone's collective.
    static const t_startup_services s_startup = {package_subpaths, open_collective};
    startup_services_set(&s_startup);
    app_setentry("xpcoll_init", xpcoll_init);
    app_setentry("xpcoll_close", xpcoll_close);
    app_setentry("patcherview_uninitjuce", patcherview_uninitjuce);
    app_setentry("kivdb_startup", kivdb_startup);
}

// The program's own external objects ("hover" among them) ship in the
// resources' "externals" folder, which the search path holds from the start.
void add_program_externals()
{
    int16_t externals = 0;
    if (path_getpath(path_getsupportpath(), "externals", &externals) == 0 && externals)
        path_addsearchpath(externals, 0);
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
    install_app_seams();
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
    step("get_kivversion", kiv_getversion);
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
    add_program_externals();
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
    // The windows layer's look and feel and the kernel's editor and window
    // walk; without a display it says so once and the program runs on.
    windows_init();
    // The Mappings window the mapping tables open; the side drawer's
    // Mappings tab shows the mappings of the view's patcher.
    mappings_window_init();
    // The parameters and banks windows the hubs open.
    parameters_window_init();
    drawercontroller_setviewmaker("Mappings", [](t_object *view) -> t_object * {
        t_object *patcher = view ? object_attr_getobj(view, gensym("patcher")) : nullptr;
        return patcher ? parameter_map_showmappings(patcher) : nullptr;
    });
    // The drawer's Snapshots tab: the snapshots of the tab view's selection.
    drawercontroller_setviewmaker("Snapshots", snapshotwindow_drawerview);
    // Patcher documents read from files, before any folder loads at start-up.
    patcher_load_init();
    step("style_restorelibrary", style_restorelibrary);
    step("preferences_startup", preferences_startup);

    step("syscrypto_init", [] { syscrypto_init(); });
    step("onecopy_init", onecopy_init);
    step("key_initclass", objects::key_initclass);
    step("keyup_initclass", objects::keyup_initclass);
    app_runentry("itm_initclass");

    startup_hold_files();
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
    // The drivers are external objects made by their file names, which goes
    // through the legacy constructor object: they come up here rather than
    // in their named place, which stays empty.
    sysmidi_initdrivers();
    startup_run_held_files();

    if (single_check()) {
        // A standalone opens its collective from the main-thread queue, once
        // the start-up has returned to the event loop.
        single_open();
        defer_low(nullptr, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(open_standalone)),
                  nullptr, 0, nullptr);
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
