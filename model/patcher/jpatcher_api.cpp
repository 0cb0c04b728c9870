// The patcher model's start-up: the pre-made symbols, the registration of
// every class the model and its windows need in their fixed order, and the
// ".json" file type.
//
// Steps whose registration lives in a library the model does not link (the
// drawing layer, the views and windows, the tool windows) start as empty
// slots; their subsystem fills its slot with jpatcher_api_setinitfn before
// start-up. An empty slot is a class that is simply missing later: making
// one by name fails the ordinary way.

#include "kiv_jpatcher_api.h"
#include "kiv_undo.h"
#include "model/editing/boxgroups.h"
#include "model/editing/compressed_text.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/jpatcher_syms.h"
#include "model/patcher/patcher_seams.h"
#include "model/periphery/objectcollection.h"

#include <cstring>

#define KIV_JPATCHER_SYM_DEFINE(slot, text) t_symbol *ps_##slot = nullptr;
KIV_JPATCHER_SYMS(KIV_JPATCHER_SYM_DEFINE)
#undef KIV_JPATCHER_SYM_DEFINE

namespace
{

// A plain byte: start-up runs on the main thread before the timer thread.
bool s_done = false;

struct t_initstep {
    const char *name;
    void (*fn)(void);
};

// The order is the contract: symbols first (done before the table), the
// drawing layer before the views, the patcher class before anything that
// makes patchers, the file type after the classes.
t_initstep s_steps[] = {
    {"mgraphics_initclass", nullptr},
    {"style_initclass", style_initclass},
    {"jpatcher_initclass", jpatcher_initclass},
    {"jgraphics_init", nullptr},
    {"patcherview_initjuce", nullptr},
    {"patcherview_initclass", nullptr},
    {"jwind_initclass", nullptr},
    {"jpatchline_initclass", jpatchline_initclass},
    {"jpatchercontroller_initclass", jpatchercontroller_initclass},
    {"undomanager_initclass", undomanager_initclass},
    {"jsoundfile_initclass", nullptr},
    {"localize_init", localize_init},
    {"jnewobj_initclass", jnewobj_initclass},
    {"textfield_initclass", nullptr},
    {"jinlet_initclass", jinlet_initclass},
    {"joutlet_initclass", joutlet_initclass},
    {"clipboard_initclass", nullptr},
    {"kivwindow_initclass", nullptr},
    {"jweb_initclass", nullptr},
    {"jglbox_initclass", nullptr},
    {"qd_initclass", nullptr},
    {"jbpatcher_initclass", jbpatcher_initclass},
    {"jpatcherholder_initclass", nullptr},
    {"jpopupholder_initclass", nullptr},
    {"jgraphics_tester_initclass", nullptr},
    {"jdatatest_initclass", nullptr},
    {"indexmap_initclass", indexmap_initclass},
    {"jdataview_initclass", nullptr},
    {"jdatatree_initclass", nullptr},
    {"jinspector_initclass", nullptr},
    {"jdrag_initclass", nullptr},
    {"wiretap_initclass", nullptr},
    {"jbogus_initclass", jbogus_initclass},
    {"unibrowser_initclass", nullptr},
    {"unibrowser_search_initclass", nullptr},
    {"unibrowser_communicator_initclass", nullptr},
    {"refbarwindow_initclass", nullptr},
    {"snapshotwindow_initclass", nullptr},
    {"jed_initclass", nullptr},
    {"drawercontroller_initclass", nullptr},
    {"jpreset_initclass", nullptr},
    {"boxlayer_initclass", nullptr},
    {"tarnwind_initclass", nullptr},
    {"dependencylist_initclass", nullptr},
    {"dependency_initclass", nullptr},
    {"objdata_init", nullptr},
    {"querykind_initclass", nullptr},
    {"querylist_initclass", nullptr},
    {"refbar_initclass", nullptr},
    {"obc_initclass", nullptr},
    {"parameter_map_init", nullptr},
    {"projectview_initclass", nullptr},
    {"jpluginwrapper_initclass", nullptr},
    {"jaudiowrapper_initclass", nullptr},
    {"jipcwrapper_initclass", nullptr},
    // The HTTP request class comes with the interprocess connection.
    {"jurl_initclass", nullptr},
    {"colorpanel_initclass", nullptr},
    {"markup_initclass", nullptr},
    {"dictionaryview_initclass", nullptr},
    {"helpover_initclass", nullptr},
    {"draglist_initclass", nullptr},
    {"toolbarmeterslider_initclass", nullptr},
    {"toolbarsearchbar_initclass", nullptr},
    {"toolbartitle_initclass", nullptr},
    {"viewzoommenu_initclass", nullptr},
    {"patcherbrowser_initclass", nullptr},
    {"toolbartransport_initclass", nullptr},
    {"toolbarcalendar_initclass", nullptr},
    {"browsermodel_initclass", nullptr},
    {"results_initclass", nullptr},
    {"browsercategories_initclass", nullptr},
    {"playcircle_initclass", nullptr},
    {"photogrid2_initclass", nullptr},
    {"colorwell_initclass", nullptr},
    {"favoritesave_initclass", nullptr},
    {"projectsave_initclass", nullptr},
    {"svgcolor_initclass", nullptr},
    {"palettepopup_initclass", nullptr},
    {"collection_initclass", nullptr},
    {"lesson_initclass", nullptr},
    {"lessonwindow_initclass", nullptr},
    {"lessonbrowser_initclass", nullptr},
    {"closebutton_initclass", nullptr},
    {"calendargrid_initclass", nullptr},
    {"calendar_init", nullptr},
    {"calendarstream_initclass", nullptr},
    {"coloreditor_initclass", nullptr},
    {"colorpopup_initclass", nullptr},
    {"objectsearch_initclass", nullptr},
    {"objectcollection_initclass", objectcollection_initclass},
    {"caption_initclass", nullptr},
    {"rectbar_initclass", nullptr},
    {"toolbarautosavesnapshot_initclass", nullptr},
    {"toolbarsnapshotmenu_initclass", nullptr},
    {"toolbaraudiopower_initclass", nullptr},
    {"jpatcher_registerfileformats", jpatcher_registerfileformats},
    {"jboxgroup_initclass", jboxgroup_initclass},
    {"tourguide_initclass", nullptr},
    {"jmidifile_initclass", nullptr},
    {"chooser_initclass", nullptr},
};

// Some classes registered here add messages to the global receiver's class
// (the object box's "newobj_border"). Growing a class's message list moves
// it, and the receiver, made long before, would go on reading the old one:
// it is pointed at the list its class has now, before anything is sent to
// it again.
void follow_receiver_class()
{
    t_object *kiv = kiv_globalreceiver();
    t_kivclass *c = preferences_class();
    if (kiv && c && c->messlist)
        kiv->messlist = c->messlist + 1;
}

} // namespace

void jpatcher_syms_init(void)
{
#define KIV_JPATCHER_SYM_INTERN(slot, text) ps_##slot = gensym(text);
    KIV_JPATCHER_SYMS(KIV_JPATCHER_SYM_INTERN)
#undef KIV_JPATCHER_SYM_INTERN
    // The kernel's own slot; interning again gives the same symbol.
    ps_set = gensym("set");
}

void jpatcher_registerfileformats(void)
{
    t_object *kiv = gensym("kiv")->thing;
    if (!kiv)
        return;
    t_atom av[2];
    atom_setsym(av, gensym(".json"));
    atom_setsym(av + 1, gensym("JSON"));
    object_method_typed(kiv, gensym("fileformat"), 2, av, nullptr);
}

t_kiv_err jpatcher_api_setinitfn(const char *name, void (*fn)(void))
{
    if (!name)
        return -2;
    if (s_done)
        return -1;
    for (t_initstep &step : s_steps)
        if (std::strcmp(step.name, name) == 0) {
            step.fn = fn;
            return 0;
        }
    return -1;
}

t_kiv_err jpatcher_api_getinitorder(long *count, const char ***names)
{
    if (!count || !names)
        return -2;
    const long n = static_cast<long>(sizeof s_steps / sizeof s_steps[0]);
    *count = 0;
    *names = static_cast<const char **>(sysmem_newptr(n * static_cast<long>(sizeof(const char *))));
    if (!*names)
        return -4;
    for (long i = 0; i < n; i++)
        (*names)[i] = s_steps[i].name;
    *count = n;
    return 0;
}

void jpatcher_api_init(void)
{
    if (s_done)
        return;
    s_done = true;
    jpatcher_syms_init();
    compression_init();
    // Every patcher's redraw element is a queue element; the scheduler's
    // start-up registers its class, but a program that makes patchers
    // without the scheduler must not search the disk for it each time.
    sysqelem_initclass();
    // Styles, fills and message delivery ask about boxes, patchers and the
    // document being read from the first class on.
    jpatcher_kernel_services_init();
    // The error bar joins the delivery table the services just installed.
    jpatcher_errorbar_install();
    for (const t_initstep &step : s_steps) {
        if (!step.fn)
            continue;
        step.fn();
        follow_receiver_class();
    }
}
