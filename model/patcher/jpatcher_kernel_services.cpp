// The kernel's seams that the patcher model fills at its start-up: boxes and
// patchers as styles and drawing reach them (the box accessors, a patcher's
// boxes, redraw and style override, the interface generation of the
// document being read), the top-level patcher and its outlets-disabled mark
// for message delivery, and a patcher's file for the event reporter.

#include "kernel/files/files_seams.h"
#include "kernel/object/delivery_seams.h"
#include "kernel/object/eventcontext_internal.h"
#include "kernel/seams/patcher_services.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/jpatcher_paste_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/patcher/patcher_seams.h"
#include "model/patcher/patchertabimpl.h"
#include "model/periphery/prototypes_templates.h"
#include "model/undo/jpatchercontroller_seams.h"

#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_undo.h"

namespace
{

using jplocal::jp;

long patcher_boxes(t_object *patcher, long *count, t_object ***boxes)
{
    *count = 0;
    *boxes = nullptr;
    const std::vector<t_object *> all = paste_members(patcher ? jp(patcher)->boxes : nullptr);
    if (all.empty())
        return 0;
    auto *out = static_cast<t_object **>(sysmem_newptr(static_cast<long>(all.size() * sizeof(t_object *))));
    if (!out)
        return -4;
    std::copy(all.begin(), all.end(), out);
    *count = static_cast<long>(all.size());
    *boxes = out;
    return 0;
}

void patcher_redraw_all(t_object *patcher)
{
    if (!patcher)
        return;
    for (t_object *b : paste_members(jp(patcher)->boxes))
        jbox_redraw(b);
    jpatcher_updatelines(patcher);
}

t_patcher_drawing_services make_services()
{
    t_patcher_drawing_services t{};
    jbox_drawing_services_fill(&t);
    t.patcher_getboxes = patcher_boxes;
    t.patcher_redraw_all = patcher_redraw_all;
    t.patcher_style_override = [](t_object *patcher) {
        return patcher ? jp(patcher)->styleoverride : nullptr;
    };
    // Legacy style aliases and the old fill forms apply only while a
    // document of the earlier interface generation is read.
    t.dictionary_modernui = [] { return jpatcher_dictionary_modernui(nullptr); };
    // The choices of the default-template preference.
    t.crashrecovery_log = undomanager_setcrashrecovery;
    t.template_names = [](long *count, t_symbol ***names) -> long {
        templates_getfilenames(count, names);
        return 0;
    };
    return t;
}

t_object *as_object(void *p)
{
    return static_cast<t_object *>(p);
}

// What message delivery asks about patchers; the error bar adds its entry
// for obtrusive errors.
const t_delivery_patcher_services k_delivery = {
    .toppatcher = [](void *patcher) -> void * { return jpatcher_get_toppatcher(as_object(patcher)); },
    .get_outletsdisabled = [](void *patcher) -> long {
        return jpatcher_get_outletsdisabled(as_object(patcher));
    },
    .set_outletsdisabled =
        [](void *patcher, long value) { jpatcher_set_outletsdisabled(as_object(patcher), value ? 1 : 0); },
    .error_obtrusive_owner = nullptr,
};

// The patcher an object lives in (a patcher is its own), up to the top.
t_object *object_toppatcher(t_object *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    t_object *patcher = nullptr;
    if (jpatcher_is_patcher(x))
        patcher = x;
    else
        object_obex_lookup(x, gensym("#P"), &patcher);
    return patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
}

// The folder of the patcher that asks for a file: the top patcher of the
// innermost event context whose object has one.
int16_t context_folder()
{
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (t_object *top = c->object ? object_toppatcher(c->object) : nullptr)
            return static_cast<int16_t>(object_attr_getlong(top, gensym("vol")));
    return 0;
}
const t_filesseam_patchers k_files = {context_folder};

// The event reporter names an event's document; projects are not there yet.
const t_evseam_patcher k_eventcontext = {
    .toppatcher = object_toppatcher,
    .filename = jpatcher_get_filename,
    .projectname = nullptr,
};

// The model's own parts of its services table; toolbars and projects come
// with their subsystems.
const t_patcher_model_services k_model = {
    .toolbar_flags = nullptr,
    .tabimpl_new = [](t_object *owner,
                      long value) { return reinterpret_cast<t_object *>(patchertabimpl_new(owner, value)); },
    .tabimpl_setshowontab =
        [](t_object *tab, long value) {
            patchertabimpl_setshowontab(reinterpret_cast<t_patchertabimpl *>(tab), value);
        },
    .tabimpl_getshowontab = [](t_object *tab) { return reinterpret_cast<t_patchertabimpl *>(tab)->show; },
    .tabimpl_addtab =
        [](t_object *tab, t_object *host) {
            patchertabimpl_addtab(reinterpret_cast<t_patchertabimpl *>(tab), host);
        },
    .project_attach = nullptr,
    .controller_topserial = [](t_object *controller) -> t_atom_long {
        return object_classname(controller) == gensym("jpatchercontroller")
                   ? jpatchercontroller_topserialnumber(reinterpret_cast<t_jpatchercontroller *>(controller))
                   : 0;
    },
};

} // namespace

void jpatcher_kernel_services_init(void)
{
    static const t_patcher_drawing_services s_services = make_services();
    patcher_drawing_services_set(&s_services);
    delivery_seams_setpatcher(&k_delivery);
    eventcontext_setpatcherseam(&k_eventcontext);
    patcher_model_services_set(&k_model);
    filesseam_set_patchers(&k_files);
}
