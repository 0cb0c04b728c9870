// The program as it starts: every seam table is asked, entry by entry,
// whether calls through it still fall back to the stand-in. The entries that
// still do are written out below with the subsystem they wait for, so that
// a new seam, or a subsystem that arrives without filling its seam, changes
// this list visibly. Then what the filled seams change in documents read by
// the started program.
#include "support/started_program.h"

#include "api/binding_table.h"
#include "app/app_seams.h"
#include "app/startup_folders.h"
#include "kernel/console/postseams.h"
#include "kernel/translation/translation_services.h"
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
#include "kernel/seams/audio_services.h"
#include "kernel/seams/builtin_services.h"
#include "kernel/seams/docs_services.h"
#include "kernel/seams/graphics_services.h"
#include "kernel/seams/patcher_services.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "model/boxes/jbox_order.h"
#include "model/document/jpatcher_workspace.h"
#include "model/editing/autoconnect.h"
#include "model/editing/boxgroups.h"
#include "model/editing/clipboard.h"
#include "model/editing/retype.h"
#include "model/editing/snapshot_edits.h"
#include "model/editing/textentry.h"
#include "model/patcher/docs_seams.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_window.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/autocompletion.h"
#include "model/periphery/jdrag_seams.h"
#include "model/periphery/jpatchline_probes.h"
#include "model/periphery/prototypes_templates.h"
#include "model/undo/jpatcher_editops.h"
#include "model/undo/jpatchercontroller_seams.h"
#include "objects/objects_seams.h"
#include "patcher/frame/frame_seams.h"
#include "projects/projects_seams.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jkeyboard.h"
#include "kiv_undo.h"
#include "app/startup_editing.h"
#include "model/document/patcher_load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <unistd.h>

namespace
{

// The initializer runs before main, so googletest knows the environment before it runs the first
// test, and calls its SetUp ahead of them and its TearDown after them. Googletest takes ownership
// of the object: the pointer kept here must not be deleted. The tests below count on a program
// that is up, for instance on the object bound to the symbol "kiv".
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

struct Entry {
    const char *table;
    const char *name;
    bool standin;
    size_t table_size;
};

// The type and member names serve twice: as text for the messages and as a member pointer that
// seam_standin asks about, so a misspelt entry doesn't compile. For example,
// SEAM_ENTRY(t_audio_services, soundfile_info) gives the table "t_audio_services", the name
// "soundfile_info", the answer for that member and sizeof(t_audio_services).
#define SEAM_ENTRY(T, name)                                                                                  \
    Entry                                                                                                    \
    {                                                                                                        \
#T, #name, seam_standin(&T::name), sizeof(T)                                                         \
    }

// Every entry of every seam table, in declaration order.
std::vector<Entry> all_entries()
{
    // The list is built anew at each call, so the answers are those of the moment of the call. A
    // row belongs here once: a row left out makes its table's sum too small, and a row given twice
    // makes it too large, and EveryTableIsListedWhole compares that sum with the size of the
    // table.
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
        SEAM_ENTRY(t_app_windows_services, advise),
        SEAM_ENTRY(t_app_windows_services, modifiers),
        SEAM_ENTRY(t_audio_services, soundfile_info),
        SEAM_ENTRY(t_autocomplete_services, filedb_query),
        SEAM_ENTRY(t_autocomplete_services, history_search),
        SEAM_ENTRY(t_autocomplete_services, classdoc),
        SEAM_ENTRY(t_autocomplete_services, kind_icon),
        SEAM_ENTRY(t_autoconnect_services, mouse_canvasposition),
        SEAM_ENTRY(t_boxgroup_view_services, show),
        SEAM_ENTRY(t_boxgroup_view_services, notify),
        SEAM_ENTRY(t_boxgroup_view_services, freecomponents),
        SEAM_ENTRY(t_builtin_services, loadbang_clearqueue),
        SEAM_ENTRY(t_builtin_services, loadbang_dequeue),
        SEAM_ENTRY(t_builtin_services, loadbang_patcher),
        SEAM_ENTRY(t_builtin_services, opened_load),
        SEAM_ENTRY(t_builtin_services, legacy_new),
        SEAM_ENTRY(t_builtin_services, thispatcher_outlet2),
        SEAM_ENTRY(t_builtin_services, loadbang_queueobject),
        SEAM_ENTRY(t_builtin_services, loadbang_deleteobject),
        SEAM_ENTRY(t_canvasclue_services, writetext),
        SEAM_ENTRY(t_canvasclue_services, writemessage),
        SEAM_ENTRY(t_canvasclue_services, getmessage),
        SEAM_ENTRY(t_canvasclue_services, getdigest),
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
        SEAM_ENTRY(t_dictseam_alert, advise_explain),
        SEAM_ENTRY(t_docs_services, lesson_open),
        SEAM_ENTRY(t_editaids_services, userhistory_add),
        SEAM_ENTRY(t_editaids_services, userhistory_search),
        SEAM_ENTRY(t_editaids_services, filedb_typed),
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
        SEAM_ENTRY(t_filesseam_filedb, addfolder_kind_package),
        SEAM_ENTRY(t_filesseam_filedb, config),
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
        SEAM_ENTRY(t_frameseam_views, islive),
        SEAM_ENTRY(t_frameseam_views, get_window),
        SEAM_ENTRY(t_frameseam_views, addcommand),
        SEAM_ENTRY(t_frameseam_views, canvas_view),
        SEAM_ENTRY(t_frameseam_views, canvas_unconstrain),
        SEAM_ENTRY(t_gfxseam_app, quittask_install),
        SEAM_ENTRY(t_gfxseam_mouse, setcursor),
        SEAM_ENTRY(t_gfxseam_mouse, setcursor_surface),
        SEAM_ENTRY(t_gfxseam_video, frameasjsurface),
        SEAM_ENTRY(t_gfxseam_views, get_jgraphics),
        SEAM_ENTRY(t_graphics_services, image_surface_create_referenced),
        SEAM_ENTRY(t_graphics_services, surface_reference),
        SEAM_ENTRY(t_graphics_services, surface_destroy),
        SEAM_ENTRY(t_graphics_services, image_file_supported),
        SEAM_ENTRY(t_graphics_services, image_surface_writejpeg),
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
        SEAM_ENTRY(t_jpatcher_workspace_services, hasclient),
        SEAM_ENTRY(t_jpatcher_workspace_services, notifychange),
        SEAM_ENTRY(t_jpatcher_workspace_services, adddata),
        SEAM_ENTRY(t_jpatcher_workspace_services, untitled_prefix),
        SEAM_ENTRY(t_jpatcher_workspace_services, untitled_inuse),
        SEAM_ENTRY(t_jpatcher_workspace_services, find_window_by_title),
        SEAM_ENTRY(t_objects_console_services, showstandalone),
        SEAM_ENTRY(t_objects_console_services, showoutput),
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
        SEAM_ENTRY(t_objects_patcher_services, inout_comment),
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
        SEAM_ENTRY(t_paramedit_services, bank_count),
        SEAM_ENTRY(t_paramedit_services, bank_new),
        SEAM_ENTRY(t_paramedit_services, bank_delete),
        SEAM_ENTRY(t_paramedit_services, bank_edit),
        SEAM_ENTRY(t_paramedit_services, bank_name),
        SEAM_ENTRY(t_paramedit_services, bank_paramnames),
        SEAM_ENTRY(t_paramedit_services, map_appendtodictionary),
        SEAM_ENTRY(t_paramedit_services, map_update),
        SEAM_ENTRY(t_paramedit_services, map_create),
        SEAM_ENTRY(t_paramedit_services, map_delete),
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
        SEAM_ENTRY(t_patcher_docs_services, showreference),
        SEAM_ENTRY(t_patcher_docs_services, refpage_class_info),
        SEAM_ENTRY(t_patcher_docs_services, refpage_fallback_item),
        SEAM_ENTRY(t_patcher_docs_services, showhelp),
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
        SEAM_ENTRY(t_patcher_exportimage_services, getexportimagesurface_ex),
        SEAM_ENTRY(t_patcher_exportimage_services, write_image_surface_to_base64),
        SEAM_ENTRY(t_patcher_exportimage_services, surface_destroy),
        SEAM_ENTRY(t_patcher_font_services, heightratio),
        SEAM_ENTRY(t_patcher_frame_services, update_obtrusiveerrors),
        SEAM_ENTRY(t_patcher_frame_services, tabschanged),
        SEAM_ENTRY(t_patcher_frame_services, receive_ui_initclass),
        SEAM_ENTRY(t_patcher_frame_services, playcircle_new),
        SEAM_ENTRY(t_patcher_frame_services, playcircle_setprogress),
        SEAM_ENTRY(t_patcher_frame_services, playcircle_reset),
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
        SEAM_ENTRY(t_patcher_params_services, param_object),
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
        SEAM_ENTRY(t_patcher_snippet_services, getsnippetinfo),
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
        SEAM_ENTRY(t_prefseam_projects, getdefaultpotentialpath),
        SEAM_ENTRY(t_prefseam_projects, setdefaultpotentialpath),
        SEAM_ENTRY(t_probe_services, wiretap_new),
        SEAM_ENTRY(t_probe_services, wiretap_remove),
        SEAM_ENTRY(t_projects_app_services, extras_update),
        SEAM_ENTRY(t_projects_app_services, single_check),
        SEAM_ENTRY(t_projects_docs_services, harvestlessons),
        SEAM_ENTRY(t_projects_filepreferences_services, filepreferences_new),
        SEAM_ENTRY(t_projects_filepreferences_services, filepreferences_doshow),
        SEAM_ENTRY(t_projects_params_services, snapshotlist_fileusage),
        SEAM_ENTRY(t_projects_savebyname_services, show),
        SEAM_ENTRY(t_projects_services, xpcoll_extload),
        SEAM_ENTRY(t_projects_services, xpcoll_open),
        SEAM_ENTRY(t_projects_services, project_load),
        SEAM_ENTRY(t_projects_services, serverpackages),
        SEAM_ENTRY(t_projects_services, project_open_patcher),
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
        SEAM_ENTRY(t_startup_services, package_subpaths),
        SEAM_ENTRY(t_startup_services, collective_open),
        SEAM_ENTRY(t_systemclip_services, gettext),
        SEAM_ENTRY(t_systemclip_services, settext),
        SEAM_ENTRY(t_systemclip_services, getimage),
        SEAM_ENTRY(t_systemclip_services, clear),
        SEAM_ENTRY(t_systemclip_services, changecount),
        SEAM_ENTRY(t_systemclip_services, privatechangecount),
        SEAM_ENTRY(t_templates_menu_services, enumerate),
        SEAM_ENTRY(t_templates_menu_services, table_new),
        SEAM_ENTRY(t_templates_menu_services, table_free),
        SEAM_ENTRY(t_templates_menu_services, watchpath),
        SEAM_ENTRY(t_textentry_services, prototype_getdictionary),
        SEAM_ENTRY(t_textentry_services, prototype_getbinbuf),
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
        SEAM_ENTRY(t_windows_services, jed_open),
        SEAM_ENTRY(t_windows_services, nextuntitled),
        SEAM_ENTRY(t_windows_services, getcurrentmodifiers),
        SEAM_ENTRY(t_windows_services, menu_command_setstate),
        SEAM_ENTRY(t_windows_services, getfiles),
    };
}

#undef SEAM_ENTRY

// The entries still left to their stand-ins once the program has started,
// by the subsystem that will fill them.
const std::map<std::string, std::vector<std::string>> k_not_built = {
    {"windows, views, menus and commands", {}},
    // The debug statistics are the outside class "kivdebug", which nothing in
    // this system makes: they are off and nothing is published.
    {"the message debugger's statistics (an outside class)",
     {"t_patcher_debug_services.isenabled", "t_patcher_debug_services.setvalue"}},
    {"documentation, help and translations", {}},
    // There is no package store to ask for the packages a server offers.
    {"projects, packages and collectives", {"t_projects_services.serverpackages"}},
    {"the file database and the File Preferences window", {}},
    {"patcher templates and crash recovery", {}},
    {"compressed patcher text", {}},
    {"MIDI", {}},
    // Video frames come from an outside video engine, which is not built.
    {"video", {"t_gfxseam_video.frameasjsurface"}},
    // Patchers take no URL drags (jpatcher_wantsdrag_url answers 0 always).
    {"web content", {"t_jdrag_services.url_droppable", "t_jdrag_services.url_drop"}},
    {"built, still to be joined (listed so that joining them shows here)", {}},
};

// Adds up one pointer size per row and compares the sum with sizeof of the table. This holds as
// long as a table has nothing but function pointers, which leave no padding between them. With
// 8-byte pointers, a table with three rows must be 24 bytes; a fourth pointer added to its struct
// makes it 32 and the comparison fails until the row is added.
TEST(StartedProgram, EveryTableIsListedWhole)
{
    // A table's entries are its function pointers; one missing from the list
    // above shows as a table larger than its listed entries.
    std::map<std::string, std::pair<size_t, size_t>> sizes;
    // The map gives a new table a pair of zeros at its first row, so the sum needs no setting up.
    // The second half is overwritten with the same value by the later rows of that table.
    for (const Entry &e : all_entries()) {
        sizes[e.table].first += sizeof(void (*)());
        sizes[e.table].second = e.table_size;
    }
    // An expectation that doesn't end the test, so one run names each table whose list is out of
    // step.
    for (const auto &[table, size] : sizes)
        EXPECT_EQ(size.first, size.second) << table << " has entries that are not listed";
}

TEST(StartedProgram, OnlyTheSeamsOfSubsystemsNotBuiltAreStandIns)
{
    // With the lists as they stand, this set ends up with six names: two of the debug statistics,
    // one of the projects, one of video and two of the URL drags. The subsystems with an empty
    // list add nothing; their keys keep a place for entries that may turn up.
    std::set<std::string> expected;
    for (const auto &[subsystem, names] : k_not_built)
        for (const std::string &n : names)
            EXPECT_TRUE(expected.insert(n).second) << n << " is listed twice";
    // The key is built the same way as the strings in k_not_built are written, the table, a dot
    // and the entry, as in "t_gfxseam_video.frameasjsurface". Another separator here would make
    // both loops below fail for each name.
    std::set<std::string> standins;
    for (const Entry &e : all_entries())
        if (e.standin)
            standins.insert(std::string(e.table) + "." + e.name);
    // A name that fails here is a seam that nothing has filled by the time the tests run: a new
    // one, or one whose subsystem no longer joins it at start-up. It needs either its
    // implementation or a line in k_not_built.
    for (const std::string &n : standins)
        EXPECT_TRUE(expected.count(n)) << n << " is still its stand-in in the started program";
    for (const std::string &n : expected)
        EXPECT_TRUE(standins.count(n)) << n << " is filled now: take it off the list";
}

// A patcher read from JSON text by the started program, freed at the end.
struct Read {
    // The length is handed over without the terminating zero. A text that can't be read may leave
    // the pointer null, so the tests assert on it before they use the patcher.
    explicit Read(const std::string &text)
        : patcher(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())))
    {
    }
    // Frees the patcher also when a failed ASSERT leaves the test early, which a call at the end
    // of the test body would miss. The struct owns its patcher alone: a copy would hold the same
    // pointer and free it a second time, so pass it by reference.
    ~Read()
    {
        // Null after a failed read; there is nothing to free then.
        if (patcher)
            object_free(patcher);
    }
    t_object *patcher;
};

// Reads a colour attribute of the patcher's first box as plain numbers, so that tests can compare
// whole colours with ==. The result is empty if the patcher is null, if it has no box or if the
// attribute can't be read. An empty result differs from any colour, so a test that expects a
// difference must first make sure that the box is there.
std::vector<double> box_colour(t_object *patcher, const char *attr)
{
    // The count and the pointer start at zero and null, which asks the getter to allocate the
    // atoms itself; the memory is then this function's to free.
    std::vector<double> out;
    t_object *box = patcher ? jpatcher_get_firstobject(patcher) : nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (box && object_attr_getvalueof(box, gensym(attr), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
    // Stands outside the condition above, so that atoms are freed whenever the pointer was set,
    // whatever the getter returned.
    if (av)
        sysmem_freeptr(av);
    return out;
}

// An object box of the earlier interface generation that names its text
// colour takes the legacy defaults of the colours it leaves out; one of the
// modern generation keeps the current ones.
// The binding table names none of the program's own functions; the program
// hands every one of them over, so that the forwarding library gets them all.
TEST(StartedProgram, TheBindingHasEveryFunctionOfTheProgramsOwn)
{
    // Counts the functions that were really compared. The loop skips many entries, and the floor
    // at the end uses this count to show that it didn't skip them all.
    long program = 0;
    for (int g = 0; g < g_api_groupcount; ++g)
        for (int k = 0; k < g_api_groups[g].count; ++k) {
            // An entry that already has an address in the table is passed over; the ones left with
            // a null address are those that the program has to supply by name.
            const t_api_entry &e = g_api_groups[g].entries[k];
            if (e.address)
                continue;
            // RTLD_DEFAULT searches the program and the libraries loaded with it, in the default
            // order. A function of the program is found this way only if it is exported to the
            // dynamic symbol table, so a change of the link settings can turn entries into "not
            // found" here.
            void *own = dlsym(RTLD_DEFAULT, e.name);
            if (!own)
                continue; // not built: the exports suite keeps their list
            ++program;
            // The address the binding hands out must be the very function that the dynamic linker
            // finds under that name, not just some non-null pointer.
            EXPECT_EQ(machoglue_entryaddress(e), own) << e.name;
        }
    // If dlsym found nothing, the loop above would compare nothing and pass. The floor of 40 turns
    // that into a failure; it is a lower bound, so functions added to the program don't disturb
    // it.
    EXPECT_GE(program, 40);
}

// Runs one and the same box through three document headers, so that a difference in the background
// can come from the header alone. Two headers count as legacy: one without "appversion", and one
// whose "appversion" lacks "modernui".
TEST(StartedProgram, ADocumentOfTheEarlierInterfaceGenerationReadsItsLegacyDefaults)
{
    // The box names its text colour, which is what brings in the legacy defaults, but gives no
    // "bgcolor". What box_colour reads for "bgcolor" is therefore a default and not something from
    // the document.
    const std::string box = R"("boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "+ 5", "id" : "obj-1",
        "numinlets" : 2, "numoutlets" : 1, "patching_rect" : [ 10.0, 10.0, 40.0, 22.0 ],
        "textcolor" : [ 0.2, 0.2, 0.2, 1.0 ] } } ])";
    // The legacy default for the background, opaque white. The values 0 and 1 are exact in
    // floating point, so the vectors can be compared without a tolerance.
    const std::vector<double> white{1, 1, 1, 1};
    // The middle string is a piece of JSON that is set between "fileversion" and "rect". It must
    // be empty or end with its own comma, or the document won't parse.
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
        // The pieces are joined into one document. For the first case the piece is empty and
        // "rect" follows "fileversion" directly; for the last one, "modernui" : 1 stands between
        // them.
        Read doc(R"({ "patcher" : { "fileversion" : 1, )" + c.appversion +
                 R"( "rect" : [ 0, 0, 200, 200 ], )" + box + " } }");
        ASSERT_NE(doc.patcher, nullptr) << c.what;
        // Needed for the modern case: without a box, box_colour gives an empty vector, which also
        // differs from white, and the expectation below would pass without having looked at a
        // colour.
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
    // The expected size is computed from the ratio of the font that this machine gives for
    // "Arial", so the test doesn't depend on the metrics of one particular font file.
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    ASSERT_NE(font, nullptr);
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    // With a ratio equal to 1.333333333333 the formula below gives 12 * 1.333333333333 /
    // 1.333333333333 = 12, the same as no conversion at all. The test then couldn't tell the two
    // apart, so it stops here.
    ASSERT_GT(std::abs(ratio - 1.333333333333), 1e-6) << "the font's ratio must tell the conversion apart";
    Read old(R"({ "patcher" : { "rect" : [ 0, 0, 200, 200 ], "default_fontname" : "Arial",
        "default_fontsize" : 12.0, "boxes" : [ ] } })");
    ASSERT_NE(old.patcher, nullptr);
    // An example with a ratio of 1.15: 12 * 1.333333333333 / 1.15 is about 13.913, clearly away
    // from the 12 in the document. The tolerance leaves room for a size kept in single precision.
    EXPECT_NEAR(jpatcher_get_default_fontsize(old.patcher), 12 * 1.333333333333 / ratio, 1e-4);
    // The counterpart: the same patcher with "fileversion" added. Its size must stay 12, which
    // shows that the missing key, and not the font or the size, sets off the conversion.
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
// An old text patcher's "#N comlet" line gives the next inlet or outlet box
// made from the old format its comment, and that box only.
TEST(StartedProgram, AnOldFormatCommentReachesTheNextInletOrOutletBox)
{
    // The object bound to the symbol "#N" is what lines of the old format starting with that word
    // are sent to. The test talks to it directly instead of reading a whole old document.
    t_object *receiver = gensym("#N")->thing;
    ASSERT_TRUE(receiver);
    for (const char *cls : {"inlet", "outlet"}) {
        SCOPED_TRACE(cls);
        t_kivclass *c = class_findbyname(gensym("box"), gensym(cls));
        ASSERT_NE(c, nullptr);
        using t_stdargs = t_kiv_err (*)(t_object *, t_dictionary *, t_symbol *, long, t_atom *);
        // class_method gives a pointer of a general type. It has to be cast back to the exact
        // signature before the call, since calling a function through a wrong type is undefined.
        // The step through void (*)() keeps the compiler from warning about the change of
        // signature.
        auto stdargs =
            reinterpret_cast<t_stdargs>(reinterpret_cast<void (*)()>(class_method(c, gensym("stdargs"))));
        // The comment is sent as two separate words, the way an old line splits at its spaces. The
        // expected "left operand" below shows that they are joined again with one space.
        t_atom words[2];
        atom_setsym(words, gensym("left"));
        atom_setsym(words + 1, gensym("operand"));
        // Must come before the first stdargs call: the receiver has to hold the comment by the
        // time the next box is made.
        typedmess(receiver, gensym("comlet"), 2, words);
        // Both boxes get these same three numbers, so the order of the two calls is the one thing
        // that sets them apart.
        t_atom xy[3];
        atom_setlong(xy, 10);
        atom_setlong(xy + 1, 20);
        atom_setlong(xy + 2, 15);
        t_dictionary *first = dictionary_new();
        t_dictionary *second = dictionary_new();
        // The first call takes up the waiting comment and the second must find none left. Swapping
        // the two, or sending another "comlet" between them, would turn the result around.
        EXPECT_EQ(stdargs(nullptr, first, gensym(cls), 3, xy), 0);
        EXPECT_EQ(stdargs(nullptr, second, gensym(cls), 3, xy), 0);
        const char *text = nullptr;
        // An ASSERT because text stays null if the entry is missing, and there would be nothing to
        // compare. The string is read while its dictionary is still alive; keep the two frees
        // after it.
        ASSERT_EQ(dictionary_getstring(first, gensym("comment"), &text), 0);
        EXPECT_STREQ(text, "left operand");
        // If the comment weren't dropped once it is used, it would also end up on the second box.
        // In the loop's first round it could then even carry over from the inlet to the outlet
        // that follows.
        EXPECT_FALSE(dictionary_hasentry(second, gensym("comment")));
        object_free(first);
        object_free(second);
    }
}

// Looks the classes up without making them, then makes one object and calls a method of it. That
// shows that the registered class is a working one and not just a name.
TEST(StartedProgram, TheAudioClassesAreRegistered)
{
    for (const char *name :
         {"jsoundfile", "jaw_typelist", "jaudiowrapper", "jpluginwrapper", "avauthchecker"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
    t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsoundfile")));
    ASSERT_NE(x, nullptr);
    // The method is reached by its name, as an outside caller would do it, so the test needs no
    // header of the sound-file object. As above, the general pointer must be cast to the real
    // signature, here one that returns a long.
    method getformat = object_getmethod(x, gensym("getformat"));
    ASSERT_NE(getformat, nullptr);
    EXPECT_EQ(reinterpret_cast<long (*)(void *)>(reinterpret_cast<void (*)()>(getformat))(x),
              long(KIV_FOURCC('F', 'L', 'A', 'C')))
        << "the format a new object writes";
    object_free(x);
}

} // namespace

// ---------------------------------------------------------------- what editing joins in the started program

namespace
{

// A stand-in view that keeps what it is told.
struct t_listener {
    // The object header must stay the first member: the kernel treats a pointer to the listener as
    // a pointer to an object, and &view->ob has the same address as the listener itself.
    t_object ob;
    // Borrowed from the test, which must keep the vector alive as long as the listener can be
    // notified. It is a pointer because object_alloc runs no C++ constructor, so a vector held
    // here by value would never be constructed.
    std::vector<std::string> *heard;
};
// Has the argument list the kernel uses for "notify" and keeps the name of the message alone; the
// sender and the data aren't looked at. Notices arrive during the call that sends them, so the
// vector shows their order.
t_kiv_err listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *, void *)
{
    // Without a vector the notice is simply dropped.
    if (x->heard)
        x->heard->push_back(msg->name);
    return 0;
}
t_kivclass *listener_class()
{
    // A static local is set up once, at the first call, and later calls give the same class.
    // Registering the name again for each listener is avoided this way.
    static t_kivclass *c = [] {
        // The class has neither constructor nor free function: the test makes its instance with
        // object_alloc and fills in the fields itself.
        t_kivclass *k = class_new("startup_seams_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        // A_CANT says that the method takes raw C arguments and not atoms, so it can't be reached
        // by a typed message from a patcher. The function has to match the argument list the
        // kernel calls it with, as nothing checks it.
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(listener_notify)), "notify",
                        A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A format string for snprintf with a single %s, placed where a further key of the patcher fits. A
// percent sign added to the JSON would have to be doubled. The red background of 0.9 is there to
// be recognised again by the imprint test.
const char *const k_one_box = R"({ "patcher" : { "fileversion" : 1, "rect" : [ 0, 0, 200, 200 ], %s
    "boxes" : [ { "box" : { "kivclass" : "newobj", "text" : "print here", "id" : "obj-1", "numinlets" : 1,
    "numoutlets" : 0, "patching_rect" : [ 10.0, 10.0, 60.0, 22.0 ], "bgcolor" : [ 0.9, 0.1, 0.1, 1.0 ] } } ] } })";

// The piece passed in goes between "rect" and "boxes", so it must be empty or end with a comma, as
// in "imprint" : 1, for example.
std::string one_box(const char *extra)
{
    // The template takes up around 300 characters, which leaves some 700 for the extra piece.
    // snprintf cuts off a longer text, and what is left would no longer be complete JSON.
    char text[1024];
    std::snprintf(text, sizeof text, k_one_box, extra);
    return text;
}

// A view of a patcher hears when an edit of its controller begins and ends,
// so that its toolbar and command states follow the edit.
TEST(StartedEditing, AViewHearsItsPatchersTransactions)
{
    // Declared first and so destroyed last: the patcher and its controller outlive the view, which
    // is freed at the end of the test body.
    Read doc(one_box(""));
    ASSERT_NE(doc.patcher, nullptr);
    std::vector<std::string> heard;
    auto *view = static_cast<t_listener *>(object_alloc(listener_class()));
    // The vector is set right after the allocation, before the listener is registered or attached,
    // so that no notice can meet an unset pointer.
    view->heard = &heard;
    // As a patcher view does, it hears its own notices.
    object_register(gensym("nobox"), symbol_unique(), &view->ob);
    // The listener is attached to itself, as both sender and receiver. What is sent out in the
    // view's name thereby comes back to listener_notify, where the test can record it.
    object_attach_byptr(&view->ob, &view->ob);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(doc.patcher));
    ASSERT_NE(c, nullptr);
    // Must come before the transaction begins, or the controller has no view to speak for when it
    // sends the first notice.
    jpatchercontroller_setpatcherview(c, &view->ob);
    jpatchercontroller_begintransaction(c, "Move");
    jpatchercontroller_endtransaction(c);
    // Takes the view away from the controller before the view is freed. The controller lives on
    // until doc is destroyed and would otherwise be left with a pointer to freed memory.
    jpatchercontroller_setpatcherview(c, nullptr);
    // Compares the whole vector, so an extra notice, a missing one or the wrong order fails as
    // well. It is read after the view is taken away, which means that taking it away must not add
    // a notice either.
    EXPECT_EQ(heard, (std::vector<std::string>{"begintransaction", "endtransaction"}));
    // The setting up is undone in the opposite order: first the attachment, then the registration,
    // then the object itself.
    object_detach_byptr(&view->ob, &view->ob);
    object_unregister(&view->ob);
    object_free(view);
}

// A document read with "imprint" while the preference asks for it takes the
// current object defaults: its box's own background goes.
TEST(StartedEditing, ADocumentReadWithImprintTakesTheObjectDefaults)
{
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // The preference belongs to the whole program and is shared with the other tests, so its value
    // is kept here and put back below.
    const t_atom_long before = object_attr_getlong(kiv, gensym("imprint_setdefaults"));
    object_attr_setlong(kiv, gensym("imprint_setdefaults"), 1);
    // Both documents are read while the preference is on. They differ in the "imprint" key alone,
    // so this one shows that the preference by itself doesn't change a box.
    Read kept(one_box(""));
    Read imprinted(one_box(R"("imprint" : 1,)"));
    // Put back before the first ASSERT that follows the reading: a failed ASSERT leaves the test
    // at once, and later tests would then run with the preference still on.
    object_attr_setlong(kiv, gensym("imprint_setdefaults"), before);
    ASSERT_NE(kept.patcher, nullptr);
    ASSERT_NE(imprinted.patcher, nullptr);
    const std::vector<double> own = box_colour(kept.patcher, "bgcolor");
    const std::vector<double> now = box_colour(imprinted.patcher, "bgcolor");
    // The sizes are checked before the vectors are indexed; box_colour gives an empty one if it
    // can't read the attribute.
    ASSERT_EQ(own.size(), 4u);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_NEAR(own[0], 0.9, 1e-4) << "without imprint the box keeps its own";
    // Asks for a clear distance from 0.9 and not for a certain value, so the test keeps working
    // when the object defaults are changed, as long as their red part isn't within 0.05 of the
    // box's own.
    EXPECT_GT(std::abs(now[0] - 0.9), 0.05) << "imprinted, the box has the default";
}

// The patcher class comes up with its companions: the class factory and the
// patcher-tab record are there before anything asks for them.
TEST(StartedEditing, ThePatcherClassComesWithItsCompanions)
{
    // A lookup finds a class that is already registered and makes none, so the answer tells what
    // the start-up itself has done.
    for (const char *name : {"jpatcher_classfactory", "patchertabimpl"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
}

// Boxes measure their text through the drawing layer (placeholders size
// their label by it).
TEST(StartedEditing, BoxTextIsMeasuredByTheDrawingLayer)
{
    // Both start at zero, so a measuring function that reports success without writing a size
    // fails the expectations below. The limits of 20 and 8 are loose on purpose of metrics: the
    // exact size of eleven letters at size 12 differs between fonts.
    double w = 0, h = 0;
    ASSERT_EQ(patcherseam_text_measure(gensym("Arial"), 12, 0, 0, "nosuchclass", &w, &h), 0);
    EXPECT_GT(w, 20);
    EXPECT_GT(h, 8);
}

// The keys held, as the built-in objects read them: Ctrl (command) and
// Shift are what silences a loading patcher's loadbangs.
TEST(StartedEditing, TheKeysHeldReachTheObjectsInTheirLayout)
{
    // Each row gives a combination in the keyboard's bits and the mask that the objects expect.
    // The rows are checked as whole masks: command with shift must give 256 + 512 = 768, and the
    // other three keys together 2048 + 4096 + 1024 = 7168, so a bit that is lost or put elsewhere
    // shows up.
    const struct {
        long keyboard, objects;
    } cases[] = {
        {0, 0},
        {eCommandKey | eShiftKey, 256 | 512},
        {eAltKey | eControlKey | eCapsLock, 2048 | 4096 | 1024},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editing_event_modifiers(c.keyboard), c.objects) << c.keyboard;
}

// A print box offers "Show Output" in its box menu.
TEST(StartedEditing, APrintBoxOffersShowOutput)
{
    Read doc(one_box(""));
    ASSERT_NE(doc.patcher, nullptr);
    // The jbox calls work on the box, while the menu items come from the object inside it. For a
    // "newobj" box the two are different things, so the object is fetched first.
    t_object *print = jbox_get_object(jpatcher_get_firstobject(doc.patcher));
    ASSERT_NE(print, nullptr);
    long count = 0;
    t_symbol **items = nullptr;
    // Checked first, since the call below passes raw pointers and is of use only if the object has
    // this method to fill them.
    ASSERT_NE(zgetfn(print, gensym("objectspecific_enumerate")), nullptr);
    // The method answers through the two pointers: the number of items, and an array of symbols
    // that the caller has to free.
    object_method(print, gensym("objectspecific_enumerate"), &count, &items);
    // An ASSERT, because the next line reads the first item.
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(items[0]->name, "Show Output");
    // Frees the array alone. Symbols live in the symbol table for as long as the program runs and
    // must not be freed.
    sysmem_freeptr(items);
}

} // namespace

namespace
{

// The default-projects-folder preference decides where a new project of the
// started program goes; a project names the folder its snapshots go to.
TEST(StartedProjects, TheDefaultFolderPreferenceAndTheSnapshotFolderReachTheProjects)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps test runs that go on at the same time apart. The folder
    // is emptied first, in case an earlier process with the same number left something behind.
    const fs::path root = fs::temp_directory_path() / ("kiv_started_projects_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "chosen");
    fs::create_directories(root / "demo");
    // What is read back isn't what was written: the preference holds the chosen folder, and the
    // getter answers with the "Projects" folder inside it. Choosing ".../chosen" gives
    // ".../chosen/Projects".
    ASSERT_EQ(preferences_setsym("defaultprojectsfolder", gensym((root / "chosen").c_str())), 0);
    EXPECT_EQ(std::string(preferences_getsym("defaultprojectsfolder")->name),
              (root / "chosen" / "Projects").string());
    // The project gets its own folder "demo", away from the preference's "chosen", so that the two
    // answers below can't be mixed up.
    t_project *x =
        project_new(gensym("demo"), project_folderid((root / "demo").string()), PROJECT_FLAG_DONTOPEN);
    ASSERT_NE(x, nullptr);
    // object_method returns its result in a pointer-sized value. The folder id is a small number
    // in it, so it goes through intptr_t and is then cut down to 16 bits; a direct cast from a
    // pointer to int16_t doesn't compile.
    const auto made = int16_t(reinterpret_cast<intptr_t>(object_method(&x->ob, gensym("getdefaultpath"))));
    EXPECT_EQ(project_folderpath(made), (root / "chosen" / "Projects").string());
    // The kind of file is passed as a symbol after the message name. Snapshots belong in the
    // "data" folder inside the project's own folder, so the preference set above must have no
    // effect on this answer.
    const auto data = int16_t(reinterpret_cast<intptr_t>(
        object_method(&x->ob, gensym("getpathforfilekind"), gensym("kivsnapshot"))));
    EXPECT_EQ(project_folderpath(data), (root / "demo" / "data").string());
    project_free(x);
    // The form with an error code doesn't throw, so a folder that can't be removed doesn't fail a
    // test whose checks have passed.
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace

#include "app/app_seams.h"
#include "app/backgroundtask.h"
#include "kiv_preferences.h"
#include "kiv_quit.h"

#include <cstdio>
#include <unistd.h>

namespace
{

// What the shell does at quit and when the scheduler stops, each in a child
// that starts the program afresh: the child runs the quit, which the suite
// itself must not. A child reports what it missed on its standard error and
// exits with a nonzero code.
class ShellChild : public ::testing::Test
{
  protected:
    // In the "threadsafe" style googletest starts the test program again for the child and runs it
    // up to the EXPECT_EXIT. The "fast" style forks in the middle of the running process, where
    // the other threads are missing in the child and may have left locks held. Googletest puts its
    // flags back after each test, so the fixture has to set the style each time.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the child at once with the code of the check that failed. The checks in one child use
// different codes, so the reported exit status tells which it was. _exit runs no exit handlers or
// static destructors and doesn't flush stdio, which is why the stream is flushed by hand first.
[[noreturn]] void child_fails(int code, const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
    _exit(code);
}

// A plain global, since the quit task is passed as a function pointer and its lambda can't capture
// anything. It is set in the child, so the parent's copy stays false.
bool s_task_ran = false;

[[noreturn]] void quit_in_child()
{
    // Installed through the application services and not straight into the kernel, so that the way
    // from one to the other is tested too. It must happen before quittask_exec.
    app_quittask_install([](void *) { s_task_ran = true; }, nullptr);
    // Noted before the quit. The check below wants "#SM" to be bound before and unbound after; an
    // empty symbol at the end would prove nothing if the MIDI layer had never come up.
    const bool midi = gensym("#SM")->thing != nullptr;
    quittask_exec();
    if (!s_task_ran)
        child_fails(1, "a task installed through the application services did not run");
    if (!midi || gensym("#SM")->thing)
        child_fails(2, "the MIDI layer's quit task did not run");
    // Leaves without the normal exit, so that no exit handler runs after the quit tasks and blurs
    // the result.
    _exit(0);
}

// The work is done in the child and the parent looks at its exit code alone, so the quit doesn't
// touch the program the other tests use.
TEST_F(ShellChild, QuitRunsTheQuitTasksOfEverySubsystem)
{
    // ExitedWithCode(0) asks for a normal exit, so a child killed by a signal fails as well. The
    // empty pattern accepts whatever the child wrote to its standard error.
    EXPECT_EXIT(quit_in_child(), ::testing::ExitedWithCode(0), "");
}

// The pool starts after the parameters, as it does when a document's first
// background task comes: both still stop at the object system's shutdown.
[[noreturn]] void shutdown_in_child()
{
    // The work itself doesn't matter here, just whether the pool takes it. A lambda without
    // captures turns into the function pointer that the call expects.
    auto nothing = [](void *, void *, void *) {};
    // This call has to succeed. It brings the pool into use, and it shows that the refusal after
    // the shutdown comes from the shutdown.
    if (backgroundtask_execute(nullptr, nullptr, nothing, nullptr, nullptr, nullptr) != 0)
        child_fails(1, "no background task started");
    // Noted before the shutdown for the same reason as the MIDI symbol in quit_in_child: the
    // object must have been there for its absence to mean anything.
    const bool colours = gensym("tarn_current_colors")->thing != nullptr;
    obex_shutdown();
    if (!colours || gensym("tarn_current_colors")->thing)
        child_fails(2, "the parameters were not freed");
    // After the shutdown the same call must answer -1, so late work is turned away and not queued
    // for a pool that has stopped.
    if (backgroundtask_execute(nullptr, nullptr, nothing, nullptr, nullptr, nullptr) != -1)
        child_fails(3, "the background-task pool still takes work");
    _exit(0);
}

TEST_F(ShellChild, ShutdownStopsTheBackgroundTasksAndFreesTheParameters)
{
    EXPECT_EXIT(shutdown_in_child(), ::testing::ExitedWithCode(0), "");
}

// Collects the alerts' messages, one per line. It is global because the recorder is called through
// a plain function pointer and has no data of its own to write to.
std::string s_alerts;

// Takes the place of the shell's alert: it keeps the message and answers without waiting for a
// user, so the child can't hang on a dialog. A null message is kept as an empty line, since a
// std::string can't be made from a null pointer.
long record_alert(void *, const char *message, const char *, const char *, const char *, const char *, long)
{
    s_alerts += std::string(message ? message : "") + "\n";
    // The answer that prefseam_app_alert has to pass on unchanged; the test below compares with
    // this 1.
    return 1;
}

// The scheduler's stop and the preferences' questions are the shell's
// alerts, not console lines.
[[noreturn]] void alerts_in_child()
{
    // Static, so that the table still exists when the services are used after this statement. The
    // recorder takes the first place, the alert, and the second place is left null. Nothing is put
    // back afterwards, as the child ends with this function.
    static const t_app_windows_services recorder = {record_alert, nullptr};
    app_windows_services_set(&recorder);
    // Called after the recorder is in place; its alert would otherwise go to the shell's own
    // window.
    sched_stop();
    if (s_alerts.find("Choose Resume to restart the scheduler.") == std::string::npos)
        child_fails(1, "the scheduler's stop showed no alert");
    // Emptied between the two checks, so that the second one can find its text only if the
    // preferences' alert was really shown.
    s_alerts.clear();
    // Two things can fail here under one code: the answer 1 didn't come back, or the message
    // didn't arrive. The call stands on the left, so it has run by the time the text is searched.
    if (prefseam_app_alert("Restart Kiv?", "Restart Kiv to change Open GL engine", "OK", "Cancel") != 1 ||
        s_alerts.find("Restart Kiv?") == std::string::npos)
        child_fails(2, "the preferences' alert was not shown or its answer was lost");
    _exit(0);
}

TEST_F(ShellChild, TheSchedulerStopAndThePreferencesAskThroughTheShellsAlert)
{
    EXPECT_EXIT(alerts_in_child(), ::testing::ExitedWithCode(0), "");
}

// Follows the setting from the attribute of the global object to the seam that the scheduler asks.
// It is tried with 1 and then with 0, so a seam that gave a fixed answer would fail in one of the
// rounds. The last round leaves the setting at 0.
TEST(StartedProgram, DisableSchedulerStoppingKeepsCommandPeriodFromStoppingIt)
{
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    for (long on : {1L, 0L}) {
        object_attr_setlong(kiv, gensym("disableschedstop"), on);
        EXPECT_EQ(schedseam_stopdisabled(), on) << "disableschedstop " << on;
    }
}

// The named steps of the start-up, the pump and the shutdown that the
// shell's subsystems fill.
TEST(StartedProgram, TheShellsNamedStepsAreFilled)
{
    // The steps are known by their names, so a misspelt or renamed one compiles and shows up here
    // as not filled.
    for (const char *name : {"path_getappfileref", "jmenu_startup", "project_shutdown"})
        EXPECT_TRUE(app_entryfilled(name)) << name;
}

} // namespace

#include "kernel/seams/windows_services.h"
#include "kiv_dictobj.h"
#include "kiv_systemclip.h"

#include <filesystem>
#include <fstream>

namespace
{

// The user's choice in the file panels, made here.
struct PanelChoice {
    // Both are static because the panel functions below are lambdas without captures and have no
    // other way to learn the folder. The test sets the folder once, and each panel sets the name
    // just before it calls choose.
    static inline std::string folder;
    static inline std::string name;
    // Answers as a file panel does: 0 when a file was chosen and nonzero when not. The full path
    // is split into a folder id and a file name for the caller. The "potential" form of the path
    // call is needed because "written.json" doesn't exist yet when the save panel is asked.
    static short choose(char *out, short *path, t_fourcc *type)
    {
        // The caller may pass no place for the type; the name and the folder have to be there.
        if (type)
            *type = KIV_FOURCC('J', 'S', 'O', 'N');
        return path_frompotentialpathname((folder + "/" + name).c_str(), path, out) == 0 ? 0 : 1;
    }
};

// A dict told to read or write without a file name asks the user for one.
TEST(StartedProgram, ADictReadOrWrittenWithoutAFileNameAsksThroughTheFilePanels)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kiv_seams_panels_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "chosen.json") << R"({ "from" : "panel" })";
    // The table in use is kept, so that it can be put back at the end; the later tests need the
    // real panels.
    const t_windows_services *saved = windows_services_get();
    ASSERT_NE(saved, nullptr);
    static t_windows_services panels;
    // Starts from a copy, so that the other window services keep working and just the two panels
    // are replaced. The copy is static, since the program goes on using the table through the
    // pointer that it is given.
    panels = *saved;
    // The open panel answers with the file that was written above. The file types, prompts and
    // flags that it is offered are ignored.
    panels.getfile = [](char *name, short *path, t_fourcc *type, const t_fourcc *, long, short, const char *,
                        const char *) -> short {
        PanelChoice::name = "chosen.json";
        return PanelChoice::choose(name, path, type);
    };
    // The save panel answers with another name than the open panel, so the file found at the end
    // can't be the one that was there from the start.
    panels.savefile = [](char *name, short *path, t_fourcc *type, const t_fourcc *, long, short, const char *,
                         const char *, const char *, long) -> short {
        PanelChoice::name = "written.json";
        return PanelChoice::choose(name, path, type);
    };
    // Set before the new table goes in, so that a panel never builds a path from an empty folder
    // name.
    PanelChoice::folder = folder.string();
    windows_services_set(&panels);
    t_atom name;
    atom_setsym(&name, gensym("seams_panel_dict"));
    t_object *box = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("dict"), 1, &name));
    ASSERT_NE(box, nullptr);
    // No arguments, hence no file name: this is what sends the dict to the open panel.
    object_method_typed(box, gensym("read"), 0, nullptr, nullptr);
    // The contents are looked up by the dict's registered name, as another object would do it. The
    // call retains the dictionary, so it has to be released again below.
    t_dictionary *d = dictobj_findregistered_retain(gensym("seams_panel_dict"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("from"))) << "the file chosen in the open panel was not read";
    dictobj_release(d);
    // Writes the dictionary just read, again without a name. The panel's answer is followed if the
    // file turns up under the name that the save panel gave.
    object_method_typed(box, gensym("write"), 0, nullptr, nullptr);
    EXPECT_TRUE(fs::exists(folder / "written.json")) << "nothing was written where the save panel said";
    object_free(box);
    // The real services go back once the box is gone and nothing in this test needs the replaced
    // panels any more.
    windows_services_set(saved);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// The support information holds the scheduler's and the mixer's settings
// under the names a support request reads.
TEST(StartedProgram, TheSupportInformationHoldsTheSettings)
{
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // The result goes through the system clipboard, which is the one place the message puts it, so
    // the test replaces whatever the clipboard held.
    object_method(kiv, gensym("copysupportinfotoclipboard"));
    long length = 0;
    // Starts at size zero; the clipboard call makes the handle as large as the text needs and
    // reports the length separately.
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&length, h), 0);
    // Built from the length and not from a terminating zero. The copy lets the handle be freed
    // straight away, while the searches below go on using the string.
    const std::string text(*h, size_t(length));
    sysmem_freehandle(h);
    // Each key is searched together with its quotation marks, so a longer name that happens to
    // contain it doesn't count. "overdrive", for example, isn't found in a key that merely begins
    // with that word.
    for (const char *key :
         {"eventinterval", "schedinterval", "overdrive", "pollthrottle", "queuethrottle", "sysqelemthrottle",
          "refreshrate", "schedslop", "eventprobing", "mixerparallel", "mixercrossfade", "mixerlatency",
          "mixerramptime", "videoengine", "glengine", "packages"})
        EXPECT_NE(text.find("\"" + std::string(key) + "\""), std::string::npos) << key << " in " << text;
}

// The global receiver takes the messages that the kernel, the MIDI layer,
// the defaults, the windows layer and the file database answer through it.
TEST(StartedProgram, TheGlobalReceiverTakesEveryMessageOfItsTable)
{
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // Looks the methods up without calling them. A name missing from the receiver's table gives
    // null here and is reported by itself, so one run shows all that are missing.
    for (const char *name :
         {"takedump", "setcontext", "printthreads", "printqueue", "within_freeobject", "midilist",
          "listskinfiles", "defaultgen", "db.reset", "userdb.reset", "userdb.purge", "exportobjects", "crash",
          "debugbreak", "mempagetest", "editor", "listeditors"})
        EXPECT_NE(zgetfn(kiv, gensym(name)), nullptr) << name;
    // Harmless: the ones that would end the program are taken and ignored.
    for (const char *name : {"crash", "debugbreak", "mempagetest", "takedump", "printqueue"})
        object_method_typed(kiv, gensym(name), 0, nullptr, nullptr);
}

} // namespace

#include "kiv_jmenu.h"

namespace
{

// Options ▸ Preference Editors lists the patchers of the "preference-editors"
// folder on the search path, and the Preferences window has its toolbar.
TEST(StartedProgram, TheInterfaceOffersThePreferenceEditorsAndThePreferencesToolbar)
{
    namespace fs = std::filesystem;
    EXPECT_NE(jtoolbargroup_lookup(gensym("preferenceswindow_group")), nullptr);
    // The menu comes from the interface file that the started program has read; listeditors below
    // fills this same menu.
    t_jmenu *menu = jmenu_lookup(gensym("preferenceeditorsmenu"));
    ASSERT_NE(menu, nullptr) << "the interface file has no preference-editor menu";
    // The folder itself has to be called exactly "preference-editors", since it is found by that
    // name. The process number therefore goes into the folder above it.
    const fs::path folder = fs::temp_directory_path() /
                            ("kiv_seams_prefeditors_" + std::to_string(getpid())) / "preference-editors";
    fs::create_directories(folder);
    std::ofstream(folder / "Colors.kivpat") << R"({"patcher": {"boxes": [], "lines": []}})";
    // The folder must be on the search path before the menu is filled in, or the editor in it
    // can't be found.
    path_addnamed(1, folder.c_str(), 0);
    t_object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // The menu is passed as a raw pointer after the message name, and the receiver adds its lines
    // to it.
    object_method(kiv, gensym("listeditors"), menu);
    bool listed = false;
    // Lines without a text are skipped, as a null pointer can't be made into a string. The
    // expected line is the file's name without its extension and with three dots: "Colors.kivpat"
    // becomes "Colors...".
    for (long i = 0; i < jmenu_getcount(menu); i++)
        if (t_jmenuitem *line = jmenu_getitem(menu, i); line && line->text)
            listed = listed || std::string(line->text) == "Colors...";
    EXPECT_TRUE(listed) << "the menu does not list the folder's editor";
    // Taken off the search path before it is deleted, so that the later tests don't search a
    // folder that no longer exists.
    path_removenamed(folder.c_str());
    std::error_code ec;
    // Removes the parent, which belongs to this test alone and holds the "preference-editors"
    // folder.
    fs::remove_all(folder.parent_path(), ec);
}

} // namespace

namespace
{

// A name a patcher asks for is looked for in the patcher's own folder
// first, though that folder is on no search path; the resources folder is
// the one the program ships beside it.
TEST(StartedProgram, AFileIsLookedForInTheAskingPatchersFolderFirst)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kiv_seams_asking_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "asking.kivpat") << R"({ "patcher": { "fileversion": 1, "rect": [0, 0, 200, 200],
        "boxes": [ ], "lines": [ ] } })";
    std::ofstream(folder / "seams_beside_the_patcher.txt") << "here";
    char name[MAX_FILENAME_CHARS] = "";
    int16_t id = 0;
    // Splits the path into the folder's id and the bare file name, the two things that fileload
    // takes. The id is kept for the comparison below.
    ASSERT_EQ(path_frompotentialpathname((folder / "asking.kivpat").c_str(), &id, name), 0);
    auto *patcher = static_cast<t_object *>(fileload(name, id));
    ASSERT_NE(patcher, nullptr);
    // Loading may leave the document's folder the default path: the
    // program's folder is.
    const int16_t saved = path_getdefault();
    // The default folder is searched too. If it were still the document's folder, the file would
    // be found there whether or not the asking patcher counted, so it is moved to the program's
    // folder first.
    path_restoredefault(path_getapppath());
    // Names the patcher as the one on whose behalf the following calls are made. It has to be
    // ended again; the checks up to that point are EXPECTs, which don't leave the test, so the
    // context can't stay open after a failure.
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_NONE, nullptr, patcher);
    // An array that can be written to and has the full length of a file name, because the search
    // takes the name as a buffer and may change it.
    char wanted[MAX_FILENAME_CHARS] = "seams_beside_the_patcher.txt";
    int16_t found = 0;
    t_fourcc type = 0;
    // The empty list of types accepts a file of any type.
    EXPECT_EQ(locatefile_extended(wanted, &found, &type, nullptr, 0), 0);
    // Finding the file isn't enough. The folder must be the patcher's, as a file of the same name
    // elsewhere on the search path would also give 0.
    EXPECT_EQ(found, id) << "not found in the asking patcher's folder";
    eventcontext_end();
    // The default folder is shared by the whole program, so the one noted above goes back before
    // the patcher and its folder are removed.
    path_restoredefault(saved);
    object_free(patcher);
    std::error_code ec;
    fs::remove_all(folder, ec);

    char resources[MAX_PATH_CHARS] = "";
    // Zero stands for no folder, so the id is checked before it is turned into a path.
    ASSERT_NE(path_resourcespath(), 0);
    ASSERT_EQ(path_toabsolutesystempath(path_resourcespath(), "", resources), 0);
    EXPECT_EQ(fs::path(resources).filename(), "resources");
}

} // namespace

namespace
{

// The started program has the dictionary viewer, its window tool and the
// holder of an outside renderer's view.
TEST(StartedProgram, TheDictionaryViewerAndTheRendererHolderAreRegistered)
{
    // These are looked up among the box classes and the holder among the "nobox" ones. The two
    // name spaces are separate, so a class registered in the wrong one isn't found.
    for (const char *name : {"dict.view", "dictionaryview", "dvwindow"})
        EXPECT_NE(class_findbyname(gensym("box"), gensym(name)), nullptr) << name;
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("jglbox")), nullptr);
}

} // namespace

#include "kiv_prefs.h"
#include "ui/dataview/colorpanel.h"

namespace
{

// The colour panel (and the close button beside it in the model's start-up)
// is registered at start-up, and its swatches are written at shutdown only
// when they changed, whole.
TEST(StartedProgram, TheColourPanelIsRegisteredAndItsSwatchesAreWrittenWhenChanged)
{
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("colorpanel")), nullptr);
    EXPECT_NE(class_findbyname(gensym("box"), gensym("closebutton")), nullptr);
    EXPECT_TRUE(app_entryfilled("swatches_shutdown"));
    int16_t folder = 0;
    char system[MAX_PATH_CHARS];
    // The swatches are kept in the preferences folder, so the file to look at is found the same
    // way the program finds it and no path is written out here.
    ASSERT_EQ(preferences_path(nullptr, 1, &folder), 0);
    ASSERT_EQ(path_toabsolutesystempath(folder, "", system), 0);
    const std::filesystem::path file = std::filesystem::path(system) / "colorpanel.kivswatches";
    // A file from an earlier run would spoil the first check, which takes the absence of the file
    // as the sign that nothing was written.
    std::filesystem::remove(file);

    // With a null pointer the call just gives the number of swatches. The test works relative to
    // this number, as the panel may already hold some.
    const long before = colorpanel_getswatches(nullptr);
    app_runentry("swatches_shutdown");
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed: nothing written";
    // The second colour lies outside the range in two parts: 1.5 must be held to 1 and -1 to 0,
    // while 0.5 is kept as it is.
    const t_jrgba red{1, 0, 0, 1}, over{1.5, -1, 0.5, 1};
    colorpanel_addswatch(&red);
    colorpanel_addswatch(&over);
    // The list now holds before + 2 colours, so the index before + 5 lies past its end. The call
    // must refuse with -1, and the count below shows that it removed nothing.
    EXPECT_EQ(colorpanel_removeswatch(before + 5), -1);
    const t_jrgba *colors = nullptr;
    // An ASSERT, because the next lines read the last colour. New colours go to the end, so red is
    // at index before and the other at before + 1.
    ASSERT_EQ(colorpanel_getswatches(&colors), before + 2);
    EXPECT_EQ((std::vector{colors[before + 1].red, colors[before + 1].green, colors[before + 1].blue}),
              (std::vector{1.0, 0.0, 0.5}))
        << "each part held to 0..1";
    // The same step as before, which this time has a change to write.
    app_runentry("swatches_shutdown");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"swatches\""), std::string::npos) << text;
    // The 0.5 is the blue part of the second colour, so the file holds the values of the colours
    // and not just the heading.
    EXPECT_NE(text.find("0.5"), std::string::npos) << text;
    // The later index goes first. Removing the colour at before would move the other one down, and
    // the index before + 1 would then lie past the end.
    EXPECT_EQ(colorpanel_removeswatch(before + 1), 0);
    EXPECT_EQ(colorpanel_removeswatch(before), 0);
    // Run once more after the two removals, so that what it writes comes from a list without the
    // test's own colours.
    app_runentry("swatches_shutdown");
}

} // namespace
