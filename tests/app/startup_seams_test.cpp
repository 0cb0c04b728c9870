// The program as it starts: every seam table is asked, entry by entry,
// whether calls through it still fall back to the stand-in. The entries that
// still do are written out below with the subsystem they wait for, so that
// a new seam, or a subsystem that arrives without filling its seam, changes
// this list visibly. Then what the filled seams change in documents read by
// the started program.
#include "support/started_program.h"

#include "console/postseams.h"
#include "docs/translation/translation_services.h"
#include "graphics/graphics_seams.h"
#include "kernel/data/data_seams.h"
#include "kernel/data/dict_seams.h"
#include "kernel/files/files_seams.h"
#include "kernel/object/delivery_seams.h"
#include "kernel/object/eventcontext_internal.h"
#include "kernel/object/globalsymbol_internal.h"
#include "kernel/object/registry_internal.h"
#include "kernel/object/sched_seams.h"
#include "kernel/object/seams.h"
#include "kernel/object/through_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/seams/app_services.h"
#include "kernel/seams/builtin_services.h"
#include "kernel/seams/docs_services.h"
#include "kernel/seams/graphics_services.h"
#include "kernel/seams/patcher_services.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "model/boxes/jbox_order.h"
#include "model/patcher/docs_seams.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/prototypes_templates.h"
#include "model/undo/jpatcher_editops.h"
#include "model/undo/jpatchercontroller_seams.h"
#include "objects/objects_seams.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jpatcher_api.h"
#include "model/document/patcher_load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

struct Entry {
    const char *table;
    const char *name;
    bool standin;
    size_t table_size;
};

#define SEAM_ENTRY(T, name)                                                                                  \
    Entry                                                                                                    \
    {                                                                                                        \
#T, #name, seam_standin(&T::name), sizeof(T)                                                         \
    }

// Every entry of every seam table, in declaration order.
std::vector<Entry> all_entries()
{
    return {
        SEAM_ENTRY(t_app_services, recent_add),
        SEAM_ENTRY(t_app_services, quittask_install),
        SEAM_ENTRY(t_app_services, single_check),
        SEAM_ENTRY(t_app_services, recent_getlist),
        SEAM_ENTRY(t_app_services, recent_project_getlist),
        SEAM_ENTRY(t_app_services, recent_initializing),
        SEAM_ENTRY(t_app_services, recent_openfile),
        SEAM_ENTRY(t_app_services, startup_doload),
        SEAM_ENTRY(t_app_services, extras_update),
        SEAM_ENTRY(t_app_services, showpackagebrowser),
        SEAM_ENTRY(t_app_services, cantclosetoplevelpatchers),
        SEAM_ENTRY(t_builtin_services, loadbang_clearqueue),
        SEAM_ENTRY(t_builtin_services, loadbang_dequeue),
        SEAM_ENTRY(t_builtin_services, loadbang_patcher),
        SEAM_ENTRY(t_builtin_services, opened_load),
        SEAM_ENTRY(t_builtin_services, legacy_new),
        SEAM_ENTRY(t_builtin_services, thispatcher_outlet2),
        SEAM_ENTRY(t_controller_ui_services, command_label),
        SEAM_ENTRY(t_controller_ui_services, menu_label),
        SEAM_ENTRY(t_controller_ui_services, notify_transaction),
        SEAM_ENTRY(t_controller_ui_services, workspace_inside_restore),
        SEAM_ENTRY(t_controller_ui_services, show_restored),
        SEAM_ENTRY(t_dataseam_frozen, getvalueof_frozen),
        SEAM_ENTRY(t_delivery_debugger, tracing),
        SEAM_ENTRY(t_delivery_debugger, intraceloop),
        SEAM_ENTRY(t_delivery_debugger, abortrequest),
        SEAM_ENTRY(t_delivery_debugger, clearabort),
        SEAM_ENTRY(t_delivery_debugger, stack_current),
        SEAM_ENTRY(t_delivery_debugger, stack_topsource),
        SEAM_ENTRY(t_delivery_debugger, push_outlet),
        SEAM_ENTRY(t_delivery_debugger, outlet_target),
        SEAM_ENTRY(t_delivery_debugger, pop_outlet),
        SEAM_ENTRY(t_delivery_debugger, pop),
        SEAM_ENTRY(t_delivery_debugger, record_frames),
        SEAM_ENTRY(t_delivery_patcher_services, toppatcher),
        SEAM_ENTRY(t_delivery_patcher_services, get_outletsdisabled),
        SEAM_ENTRY(t_delivery_patcher_services, set_outletsdisabled),
        SEAM_ENTRY(t_delivery_patcher_services, error_obtrusive_owner),
        SEAM_ENTRY(t_dictseam_compression, decompress),
        SEAM_ENTRY(t_dictseam_compression, compressjson),
        SEAM_ENTRY(t_dictseam_compression, decompressjson),
        SEAM_ENTRY(t_dictseam_dialogs, open),
        SEAM_ENTRY(t_dictseam_dialogs, saveas),
        SEAM_ENTRY(t_docs_services, lesson_open),
        SEAM_ENTRY(t_editops_services, autoconnect),
        SEAM_ENTRY(t_editops_services, avoidcollisions),
        SEAM_ENTRY(t_editops_services, fixwidth),
        SEAM_ENTRY(t_editops_services, freegroup_withboxes),
        SEAM_ENTRY(t_editops_services, collection_addobject),
        SEAM_ENTRY(t_editops_services, msg_stack_contains_object),
        SEAM_ENTRY(t_evseam_patcher, toppatcher),
        SEAM_ENTRY(t_evseam_patcher, filename),
        SEAM_ENTRY(t_evseam_patcher, projectname),
        SEAM_ENTRY(t_filesseam_collectives, locate),
        SEAM_ENTRY(t_filesseam_collectives, locateinvol),
        SEAM_ENTRY(t_filesseam_collectives, loadingvol),
        SEAM_ENTRY(t_filesseam_collectives, exclusive),
        SEAM_ENTRY(t_filesseam_collectives, filetype),
        SEAM_ENTRY(t_filesseam_filedb, addfile),
        SEAM_ENTRY(t_filesseam_filedb, singleton_add),
        SEAM_ENTRY(t_filesseam_filedb, removefile),
        SEAM_ENTRY(t_filesseam_filedb, update_setready),
        SEAM_ENTRY(t_filesseam_filekinds, add),
        SEAM_ENTRY(t_filesseam_filekinds, seticon),
        SEAM_ENTRY(t_filesseam_filepreferences, update),
        SEAM_ENTRY(t_filesseam_packages, getsearchpaths),
        SEAM_ENTRY(t_filesseam_packages, path_build),
        SEAM_ENTRY(t_filesseam_packages, suspend_startup),
        SEAM_ENTRY(t_filesseam_packages, resume_startup),
        SEAM_ENTRY(t_filesseam_packages, createsubpathlist),
        SEAM_ENTRY(t_filesseam_patchers, contextfolder),
        SEAM_ENTRY(t_filesseam_projects, locatefile),
        SEAM_ENTRY(t_filesseam_projects, defaultpotentialvol),
        SEAM_ENTRY(t_filesseam_projects, getsearchpath),
        SEAM_ENTRY(t_gfxseam_app, quittask_install),
        SEAM_ENTRY(t_gfxseam_video, frameasjsurface),
        SEAM_ENTRY(t_graphics_services, image_surface_create_referenced),
        SEAM_ENTRY(t_graphics_services, surface_reference),
        SEAM_ENTRY(t_graphics_services, surface_destroy),
        SEAM_ENTRY(t_gsymseam_loader, fileload_unique),
        SEAM_ENTRY(t_jdrag_services, matchdragrole),
        SEAM_ENTRY(t_jdrag_services, itemcount),
        SEAM_ENTRY(t_jdrag_services, getitemstring),
        SEAM_ENTRY(t_jdrag_services, getobject),
        SEAM_ENTRY(t_jdrag_services, getlocation),
        SEAM_ENTRY(t_jdrag_services, gettargetbox),
        SEAM_ENTRY(t_jdrag_services, actioncount),
        SEAM_ENTRY(t_jdrag_services, add_iterated),
        SEAM_ENTRY(t_jdrag_services, process_drop),
        SEAM_ENTRY(t_jdrag_services, optionkeydown),
        SEAM_ENTRY(t_jdrag_services, snippet_droppable),
        SEAM_ENTRY(t_jdrag_services, snippet_drop),
        SEAM_ENTRY(t_jdrag_services, url_droppable),
        SEAM_ENTRY(t_jdrag_services, url_drop),
        SEAM_ENTRY(t_jpatcher_window_services, makeview),
        SEAM_ENTRY(t_objects_input_services, modifiers),
        SEAM_ENTRY(t_objects_mapping_services, midievent),
        SEAM_ENTRY(t_objects_midi_services, port_count),
        SEAM_ENTRY(t_objects_midi_services, port_nth),
        SEAM_ENTRY(t_objects_midi_services, sendbytes),
        SEAM_ENTRY(t_objects_midi_services, openports),
        SEAM_ENTRY(t_objects_midi_services, listinfo),
        SEAM_ENTRY(t_objects_midimenu_services, dialog),
        SEAM_ENTRY(t_objects_midimenu_services, listportitems),
        SEAM_ENTRY(t_objects_patcher_services, walk_postorder),
        SEAM_ENTRY(t_objects_patcher_services, parameter_loadbang),
        SEAM_ENTRY(t_objects_popup_services, popup_new),
        SEAM_ENTRY(t_objects_popup_services, popup_show),
        SEAM_ENTRY(t_objects_popup_services, popup_free),
        SEAM_ENTRY(t_objects_sequence_services, read),
        SEAM_ENTRY(t_objects_sequence_services, write),
        SEAM_ENTRY(t_objseam_app, creation_receiver),
        SEAM_ENTRY(t_objseam_docs, request_classinfo),
        SEAM_ENTRY(t_objseam_eventcontext, purge),
        SEAM_ENTRY(t_objseam_inheritance, slot_get),
        SEAM_ENTRY(t_objseam_inheritance, slot_set),
        SEAM_ENTRY(t_objseam_install, box_class_register),
        SEAM_ENTRY(t_objseam_install, loadingpath),
        SEAM_ENTRY(t_objseam_loader, load),
        SEAM_ENTRY(t_objseam_loader, stripsuffix),
        SEAM_ENTRY(t_objseam_parameters, class_init),
        SEAM_ENTRY(t_objseam_parameters, object_alloc),
        SEAM_ENTRY(t_objseam_patcher, buildprototype),
        SEAM_ENTRY(t_objseam_patcher, cloneprototype),
        SEAM_ENTRY(t_objseam_patcher, copyunique_defaults),
        SEAM_ENTRY(t_objseam_patcher, box_getobject),
        SEAM_ENTRY(t_objseam_queue, purge),
        SEAM_ENTRY(t_objseam_scheduler, global),
        SEAM_ENTRY(t_objseam_scheduler, of_patcher),
        SEAM_ENTRY(t_objseam_scheduler, timer_critical),
        SEAM_ENTRY(t_objseam_scheduler, purge_clocks),
        SEAM_ENTRY(t_objseam_scheduler, owned_by),
        SEAM_ENTRY(t_objseam_scheduler, free),
        SEAM_ENTRY(t_patcher_app_services, quittask_install),
        SEAM_ENTRY(t_patcher_app_services, workspace_addclient),
        SEAM_ENTRY(t_patcher_app_services, workspace_removeclient),
        SEAM_ENTRY(t_patcher_box_services, boxnotify),
        SEAM_ENTRY(t_patcher_box_services, redraw),
        SEAM_ENTRY(t_patcher_box_services, redrawcontents),
        SEAM_ENTRY(t_patcher_box_services, redrawpeers),
        SEAM_ENTRY(t_patcher_box_services, box_method),
        SEAM_ENTRY(t_patcher_box_services, newobjid),
        SEAM_ENTRY(t_patcher_box_services, getboxfromid),
        SEAM_ENTRY(t_patcher_box_services, appendnamechange),
        SEAM_ENTRY(t_patcher_box_services, cord_updateinletnum),
        SEAM_ENTRY(t_patcher_box_services, cord_updateoutletnum),
        SEAM_ENTRY(t_patcher_class_hooks, companions_initclass),
        SEAM_ENTRY(t_patcher_debug_services, isenabled),
        SEAM_ENTRY(t_patcher_debug_services, setvalue),
        SEAM_ENTRY(t_patcher_docs_services, gethelpfilename),
        SEAM_ENTRY(t_patcher_docs_services, gethelpfiletab),
        SEAM_ENTRY(t_patcher_docs_services, getrefpagefilename),
        SEAM_ENTRY(t_patcher_docs_services, refpage_objname2objname),
        SEAM_ENTRY(t_patcher_docs_services, unibrowser_search),
        SEAM_ENTRY(t_patcher_drag_services, acceptsdrag_roles),
        SEAM_ENTRY(t_patcher_drag_services, drop_process),
        SEAM_ENTRY(t_patcher_drag_services, contextmenu),
        SEAM_ENTRY(t_patcher_drawing_services, box_get_patcher),
        SEAM_ENTRY(t_patcher_drawing_services, box_get_fontname),
        SEAM_ENTRY(t_patcher_drawing_services, box_get_fontsize),
        SEAM_ENTRY(t_patcher_drawing_services, box_get_font_weight),
        SEAM_ENTRY(t_patcher_drawing_services, box_get_font_slant),
        SEAM_ENTRY(t_patcher_drawing_services, box_redraw),
        SEAM_ENTRY(t_patcher_drawing_services, box_fontchange_prepare),
        SEAM_ENTRY(t_patcher_drawing_services, box_fontchange_finish),
        SEAM_ENTRY(t_patcher_drawing_services, patcher_redraw_all),
        SEAM_ENTRY(t_patcher_drawing_services, patcher_getboxes),
        SEAM_ENTRY(t_patcher_drawing_services, patcher_style_override),
        SEAM_ENTRY(t_patcher_drawing_services, dictionary_modernui),
        SEAM_ENTRY(t_patcher_drawing_services, crashrecovery_log),
        SEAM_ENTRY(t_patcher_drawing_services, template_names),
        SEAM_ENTRY(t_patcher_font_services, heightratio),
        SEAM_ENTRY(t_patcher_frame_services, update_obtrusiveerrors),
        SEAM_ENTRY(t_patcher_frame_services, tabschanged),
        SEAM_ENTRY(t_patcher_frame_services, receive_ui_initclass),
        SEAM_ENTRY(t_patcher_lifecycle_services, controller_imprint),
        SEAM_ENTRY(t_patcher_lifecycle_services, loadbang_queueobject),
        SEAM_ENTRY(t_patcher_lifecycle_services, loadbang_deleteobject),
        SEAM_ENTRY(t_patcher_lifecycle_services, init_snapshotlist),
        SEAM_ENTRY(t_patcher_lifecycle_services, free_snapshotlist),
        SEAM_ENTRY(t_patcher_lifecycle_services, workspace_getdata),
        SEAM_ENTRY(t_patcher_lifecycle_services, workspace_setrestoring),
        SEAM_ENTRY(t_patcher_lifecycle_services, workspace_restore_initpatcher),
        SEAM_ENTRY(t_patcher_lifecycle_services, workspace_removedata),
        SEAM_ENTRY(t_patcher_lifecycle_services, vis),
        SEAM_ENTRY(t_patcher_lifecycle_services, event_getproject),
        SEAM_ENTRY(t_patcher_lifecycle_services, project_newfrompatcherdictionary),
        SEAM_ENTRY(t_patcher_lifecycle_services, clearall_obtrusiveerrors),
        SEAM_ENTRY(t_patcher_model_services, toolbar_flags),
        SEAM_ENTRY(t_patcher_model_services, tabimpl_new),
        SEAM_ENTRY(t_patcher_model_services, tabimpl_setshowontab),
        SEAM_ENTRY(t_patcher_model_services, tabimpl_getshowontab),
        SEAM_ENTRY(t_patcher_model_services, tabimpl_addtab),
        SEAM_ENTRY(t_patcher_model_services, project_attach),
        SEAM_ENTRY(t_patcher_model_services, controller_topserial),
        SEAM_ENTRY(t_patcher_paint_services, view_get_jgraphics),
        SEAM_ENTRY(t_patcher_paint_services, fill_rect),
        SEAM_ENTRY(t_patcher_paint_services, stroke_rect),
        SEAM_ENTRY(t_patcher_paint_services, diagonal_line_fill),
        SEAM_ENTRY(t_patcher_paint_services, text_measure),
        SEAM_ENTRY(t_patcher_paint_services, text_draw),
        SEAM_ENTRY(t_patcher_paint_services, fill_polygon),
        SEAM_ENTRY(t_patcher_params_services, snapshots_deleteall),
        SEAM_ENTRY(t_patcher_params_services, snapshot_devalidate),
        SEAM_ENTRY(t_patcher_params_services, hub_for_patcher),
        SEAM_ENTRY(t_patcher_params_services, map_fromdictionary_direct),
        SEAM_ENTRY(t_patcher_params_services, snapshot_appendtodictionary),
        SEAM_ENTRY(t_patcher_params_services, snapshot_initial_restore),
        SEAM_ENTRY(t_patcher_params_services, snapshot_rewriteorigin),
        SEAM_ENTRY(t_patcher_project_services, dependencylist_new),
        SEAM_ENTRY(t_patcher_project_services, dependencylist_refresh),
        SEAM_ENTRY(t_patcher_project_services, dependencylist_getsize),
        SEAM_ENTRY(t_patcher_project_services, dependencylist_getindex),
        SEAM_ENTRY(t_patcher_project_services, buildcollective),
        SEAM_ENTRY(t_patcher_services, isnewex),
        SEAM_ENTRY(t_patcher_services, ispatcher),
        SEAM_ENTRY(t_patcher_services, box_get_textfield),
        SEAM_ENTRY(t_patcher_services, dictionaryfile_isjpatcher),
        SEAM_ENTRY(t_patcher_services, load_namespace),
        SEAM_ENTRY(t_patcher_services, load_device),
        SEAM_ENTRY(t_patcher_textfield_services, settext),
        SEAM_ENTRY(t_patcher_textfield_services, getlayoutinfo),
        SEAM_ENTRY(t_patcher_textfield_services, sizeboxtofittext),
        SEAM_ENTRY(t_patcher_textfield_services, maxonscreenwidth),
        SEAM_ENTRY(t_patcher_textfield_services, getjustification),
        SEAM_ENTRY(t_patcher_textfield_services, setjustification),
        SEAM_ENTRY(t_patcher_textfield_services, gettextcolor),
        SEAM_ENTRY(t_patcher_textfield_services, settextcolor),
        SEAM_ENTRY(t_patcher_textfield_services, isediting),
        SEAM_ENTRY(t_patcher_textfield_services, useellipsis),
        SEAM_ENTRY(t_patcher_view_services, class_addtransform),
        SEAM_ENTRY(t_patchline_draw_services, buildpath),
        SEAM_ENTRY(t_patchline_draw_services, strokedpath),
        SEAM_ENTRY(t_patchline_draw_services, path_destroy),
        SEAM_ENTRY(t_patchline_draw_services, context_destroy),
        SEAM_ENTRY(t_patchline_draw_services, path_intersectsline),
        SEAM_ENTRY(t_patchline_draw_services, paint_look),
        SEAM_ENTRY(t_patchline_draw_services, paint_marks),
        SEAM_ENTRY(t_patchline_services, linkline),
        SEAM_ENTRY(t_patchline_services, unlinkline),
        SEAM_ENTRY(t_patchline_services, getoffset),
        SEAM_ENTRY(t_patchline_services, namechange),
        SEAM_ENTRY(t_patchline_services, box_fromid),
        SEAM_ENTRY(t_patchline_services, box_fromname),
        SEAM_ENTRY(t_patchline_services, bogus_makeoutlet),
        SEAM_ENTRY(t_patchline_services, bogus_makeinlet),
        SEAM_ENTRY(t_patchline_services, watchpoint_add),
        SEAM_ENTRY(t_patchline_services, endprobe),
        SEAM_ENTRY(t_patchline_services, eventprobe_clear),
        SEAM_ENTRY(t_patchline_services, animator_addtask),
        SEAM_ENTRY(t_patchline_services, animator_canceltasks),
        SEAM_ENTRY(t_patchline_services, view_getjgraphics),
        SEAM_ENTRY(t_patchline_services, keyboard_modifiers),
        SEAM_ENTRY(t_prefseam_app, overdrive_menu),
        SEAM_ENTRY(t_prefseam_app, refresh_scrollbars),
        SEAM_ENTRY(t_prefseam_app, alert),
        SEAM_ENTRY(t_prefseam_app, relaunch),
        SEAM_ENTRY(t_prefseam_colours, darker),
        SEAM_ENTRY(t_prefseam_colours, brighter),
        SEAM_ENTRY(t_prefseam_colours, contrasting),
        SEAM_ENTRY(t_prefseam_colours, contrastwith),
        SEAM_ENTRY(t_prefseam_colours, interpolate),
        SEAM_ENTRY(t_prefseam_colours, overlay),
        SEAM_ENTRY(t_prefseam_fill, get),
        SEAM_ENTRY(t_prefseam_fill, set),
        SEAM_ENTRY(t_prefseam_menus, popupmenu_create),
        SEAM_ENTRY(t_prefseam_menus, popupmenu_setstandardstyle),
        SEAM_ENTRY(t_prefseam_menus, popupmenu_additem),
        SEAM_ENTRY(t_prefseam_menus, popupmenu_addseparator),
        SEAM_ENTRY(t_prefseam_menus, popupmenu_addheader),
        SEAM_ENTRY(t_prefseam_menus, dialog_showtext),
        SEAM_ENTRY(t_prefseam_menus, command_invalidate),
        SEAM_ENTRY(t_prefseam_packages, subpathlist),
        SEAM_ENTRY(t_projects_services, xpcoll_extload),
        SEAM_ENTRY(t_projects_services, xpcoll_open),
        SEAM_ENTRY(t_projects_services, project_load),
        SEAM_ENTRY(t_projects_services, serverpackages),
        SEAM_ENTRY(t_regseam_shutdown, backgroundtask_terminate),
        SEAM_ENTRY(t_regseam_shutdown, parameter_free),
        SEAM_ENTRY(t_schedseam_midi, usingdriver),
        SEAM_ENTRY(t_schedseam_midi, haspacket),
        SEAM_ENTRY(t_schedseam_midi, rcvpacket),
        SEAM_ENTRY(t_schedseam_midi, stop),
        SEAM_ENTRY(t_schedseam_midi, itm_getglobal),
        SEAM_ENTRY(t_schedseam_shell, ouchstring),
        SEAM_ENTRY(t_schedseam_shell, cmdperioddown),
        SEAM_ENTRY(t_schedseam_shell, stopdisabled),
        SEAM_ENTRY(t_schedseam_shell, intraceloop),
        SEAM_ENTRY(t_templates_menu_services, enumerate),
        SEAM_ENTRY(t_templates_menu_services, table_new),
        SEAM_ENTRY(t_templates_menu_services, table_free),
        SEAM_ENTRY(t_templates_menu_services, watchpath),
        SEAM_ENTRY(t_throughseam_ui, each_box),
        SEAM_ENTRY(t_throughseam_ui, isnewex),
        SEAM_ENTRY(t_throughseam_ui, box_object),
        SEAM_ENTRY(t_throughseam_ui, popup),
        SEAM_ENTRY(t_throughseam_ui, show),
        SEAM_ENTRY(t_translation_services, advise_explain),
        SEAM_ENTRY(t_translation_services, relaunch),
        SEAM_ENTRY(t_translation_services, setdroponquit),
        SEAM_ENTRY(t_translation_services, packages_settranslation),
        SEAM_ENTRY(t_windows_services, getfile),
        SEAM_ENTRY(t_windows_services, savefile),
        SEAM_ENTRY(t_windows_services, choosefolder),
        SEAM_ENTRY(t_windows_services, jed_binbuf),
        SEAM_ENTRY(t_windows_services, jed_openfile),
        SEAM_ENTRY(t_windows_services, window_iterate),
    };
}

#undef SEAM_ENTRY

// The entries still left to their stand-ins once the program has started,
// by the subsystem that will fill them.
const std::map<std::string, std::vector<std::string>> k_not_built = {
    {"the application shell",
     {"t_app_services.quittask_install", "t_app_services.single_check",
      "t_app_services.startup_doload", "t_prefseam_app.alert", "t_prefseam_app.refresh_scrollbars",
      "t_prefseam_app.relaunch", "t_schedseam_shell.ouchstring", "t_schedseam_shell.cmdperioddown",
      "t_schedseam_shell.stopdisabled", "t_regseam_shutdown.backgroundtask_terminate"}},
    {"windows, views, menus and commands",
     {"t_controller_ui_services.notify_transaction",
      "t_dictseam_dialogs.open",
      "t_dictseam_dialogs.saveas",
      "t_objects_input_services.modifiers",
      "t_objects_popup_services.popup_free",
      "t_objects_popup_services.popup_new",
      "t_objects_popup_services.popup_show",
      "t_patcher_lifecycle_services.clearall_obtrusiveerrors",
      "t_patcher_paint_services.diagonal_line_fill",
      "t_patcher_paint_services.fill_polygon",
      "t_patcher_paint_services.fill_rect",
      "t_patcher_paint_services.stroke_rect",
      "t_patcher_paint_services.text_draw",
      "t_patcher_paint_services.text_measure",
      "t_patcher_paint_services.view_get_jgraphics",
      "t_patcher_view_services.class_addtransform",
      "t_patchline_services.keyboard_modifiers",
      "t_throughseam_ui.popup",
      "t_throughseam_ui.show",
     }},
    {"the message debugger's statistics (an outside class)",
     {"t_patcher_debug_services.isenabled", "t_patcher_debug_services.setvalue"}},
    {"documentation, help and translations",
     {"t_objseam_docs.request_classinfo", "t_patcher_docs_services.unibrowser_search"}},
    {"projects, packages and collectives", {"t_projects_services.serverpackages"}},
    {"the file database and the File Preferences window", {}},
    {"patcher templates and crash recovery", {"t_patcher_drawing_services.crashrecovery_log"}},
    {"compressed patcher text", {}},
    {"MIDI", {}},
    {"video", {"t_gfxseam_video.frameasjsurface"}},
    {"web content", {"t_jdrag_services.url_droppable", "t_jdrag_services.url_drop"}},
    {"built, still to be joined (listed so that joining them shows here)",
     {"t_patcher_class_hooks.companions_initclass", "t_patcher_lifecycle_services.controller_imprint",
      "t_filesseam_patchers.contextfolder", "t_throughseam_ui.box_object", "t_throughseam_ui.each_box",
      "t_throughseam_ui.isnewex"}},
};

TEST(StartedProgram, EveryTableIsListedWhole)
{
    // A table's entries are its function pointers; one missing from the list
    // above shows as a table larger than its listed entries.
    std::map<std::string, std::pair<size_t, size_t>> sizes;
    for (const Entry &e : all_entries()) {
        sizes[e.table].first += sizeof(void (*)());
        sizes[e.table].second = e.table_size;
    }
    for (const auto &[table, size] : sizes)
        EXPECT_EQ(size.first, size.second) << table << " has entries that are not listed";
}

TEST(StartedProgram, OnlyTheSeamsOfSubsystemsNotBuiltAreStandIns)
{
    std::set<std::string> expected;
    for (const auto &[subsystem, names] : k_not_built)
        for (const std::string &n : names)
            EXPECT_TRUE(expected.insert(n).second) << n << " is listed twice";
    std::set<std::string> standins;
    for (const Entry &e : all_entries())
        if (e.standin)
            standins.insert(std::string(e.table) + "." + e.name);
    for (const std::string &n : standins)
        EXPECT_TRUE(expected.count(n)) << n << " is still its stand-in in the started program";
    for (const std::string &n : expected)
        EXPECT_TRUE(standins.count(n)) << n << " is filled now: take it off the list";
}

// A patcher read from JSON text by the started program, freed at the end.
struct Read {
    explicit Read(const std::string &text)
        : patcher(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())))
    {
    }
    ~Read()
    {
        if (patcher)
            object_free(patcher);
    }
    t_object *patcher;
};

std::vector<double> box_colour(t_object *patcher, const char *attr)
{
    std::vector<double> out;
    t_object *box = patcher ? jpatcher_get_firstobject(patcher) : nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (box && object_attr_getvalueof(box, gensym(attr), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return out;
}

// An object box of the earlier interface generation that names its text
// colour takes the legacy defaults of the colours it leaves out; one of the
// modern generation keeps the current ones.
TEST(StartedProgram, ADocumentOfTheEarlierInterfaceGenerationReadsItsLegacyDefaults)
{
    const std::string box = R"("boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "+ 5", "id" : "obj-1",
        "numinlets" : 2, "numoutlets" : 1, "patching_rect" : [ 10.0, 10.0, 40.0, 22.0 ],
        "textcolor" : [ 0.2, 0.2, 0.2, 1.0 ] } } ])";
    const std::vector<double> white{1, 1, 1, 1};
    struct Case {
        const char *what;
        std::string appversion;
        bool legacy;
    } cases[] = {
        {"no appversion", "", true},
        {"appversion without modernui", R"("appversion" : { "major" : 5, "minor" : 0, "revision" : 0 },)",
         true},
        {"modern appversion",
         R"("appversion" : { "major" : 8, "minor" : 0, "revision" : 0, "modernui" : 1 },)", false},
    };
    for (const Case &c : cases) {
        Read doc(R"({ "patcher" : { "fileversion" : 1, )" + c.appversion +
                 R"( "rect" : [ 0, 0, 200, 200 ], )" + box + " } }");
        ASSERT_NE(doc.patcher, nullptr) << c.what;
        ASSERT_NE(jpatcher_get_firstobject(doc.patcher), nullptr) << c.what;
        if (c.legacy)
            EXPECT_EQ(box_colour(doc.patcher, "bgcolor"), white) << c.what;
        else
            EXPECT_NE(box_colour(doc.patcher, "bgcolor"), white) << c.what;
    }
}

// A document without "fileversion" gives its default font size in units of
// the font's character height: it is converted by the font's ratio.
TEST(StartedProgram, AnOlderDocumentsFontSizeIsConvertedByTheFontsRatio)
{
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    ASSERT_NE(font, nullptr);
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    ASSERT_GT(std::abs(ratio - 1.333333333333), 1e-6) << "the font's ratio must tell the conversion apart";
    Read old(R"({ "patcher" : { "rect" : [ 0, 0, 200, 200 ], "default_fontname" : "Arial",
        "default_fontsize" : 12.0, "boxes" : [ ] } })");
    ASSERT_NE(old.patcher, nullptr);
    EXPECT_NEAR(jpatcher_get_default_fontsize(old.patcher), 12 * 1.333333333333 / ratio, 1e-4);
    Read current(
        R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 200, 200 ], "default_fontname" : "Arial",
        "default_fontsize" : 12.0, "boxes" : [ ] } })");
    ASSERT_NE(current.patcher, nullptr);
    EXPECT_FLOAT_EQ(jpatcher_get_default_fontsize(current.patcher), 12.0f);
}

} // namespace

namespace
{

// The audio side comes up with the program: the classes that outside audio
// objects and the file browser make by name are there, and a sound-file
// object of the started program reads a file.
TEST(StartedProgram, TheAudioClassesAreRegistered)
{
    for (const char *name :
         {"jsoundfile", "jaw_typelist", "jaudiowrapper", "jpluginwrapper", "avauthchecker"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
    ASSERT_NE(x, nullptr);
    method getformat = object_getmethod(x, gensym("getformat"));
    ASSERT_NE(getformat, nullptr);
    EXPECT_EQ(reinterpret_cast<long (*)(void *)>(reinterpret_cast<void (*)()>(getformat))(x),
              long(KIV_FOURCC('F', 'L', 'A', 'C')))
        << "the format a new object writes";
    object_free(x);
}

} // namespace
