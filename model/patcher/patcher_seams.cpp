/*
 * Lets the patcher model call into other layers through tables of function pointers that those
 * layers hand over at run time. A setter puts a table in its slot; a forwarding function fetches
 * that table again on each call and tests both the table and the wanted entry before it calls
 * through. With either absent, the call does nothing or gives a neutral result (null, 0 or -1),
 * except for adding a transform, which has a working fallback. Calls made before registration are
 * not queued or repeated. A few functions use no table and go straight to model or defaults
 * functions.
 */
#include "model/patcher/patcher_seams.h"
#include "model/boxes/jbox_transforms.h"

#include "kernel/seams/seam_table.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_paste.h"
#include "kiv_undo.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// One slot for each group of services, set independently: a missing group disables only its own
// calls, and a table may leave entries null.
t_seam_table<t_patcher_app_services> s_app;
t_seam_table<t_patcher_view_services> s_view;
t_seam_table<t_patcher_exportimage_services> s_exportimage;
t_seam_table<t_patcher_snippet_services> s_snippet;
t_seam_table<t_patcher_debug_services> s_debug;
t_seam_table<t_patcher_model_services> s_model;
t_seam_table<t_patcher_class_hooks> s_hooks;
t_seam_table<t_patcher_params_services> s_params;
} // namespace

void patcher_app_services_set(const t_patcher_app_services *s)
{
    s_app.set(s);
}

// Without the service, fn is dropped and the caller is not told; a table set later does not
// install it, so the table must be in place first.
void patcherseam_quittask_install(void (*fn)(void *), void *arg)
{
    const t_patcher_app_services *t = s_app.get();
    if (t && t->quittask_install)
        t->quittask_install(fn, arg);
}

void patcherseam_workspace_addclient(t_object *patcher)
{
    const t_patcher_app_services *t = s_app.get();
    if (t && t->workspace_addclient)
        t->workspace_addclient(patcher);
}

void patcherseam_workspace_removeclient(t_object *patcher)
{
    const t_patcher_app_services *t = s_app.get();
    if (t && t->workspace_removeclient)
        t->workspace_removeclient(patcher);
}

void patcher_view_services_set(const t_patcher_view_services *s)
{
    s_view.set(s);
}

// The one table call here whose fallback does the work itself, so a class set up without the view
// layer still gets its transform.
t_kiv_err patcherseam_class_addtransform(t_kivclass *c, method fn, const char *name, const char *enablemsg,
                                         const char *label)
{
    const t_patcher_view_services *t = s_view.get();
    if (t && t->class_addtransform)
        return t->class_addtransform(c, fn, name, enablemsg, label);
    return class_addtransform(c, fn, name, enablemsg, label, nullptr);
}

void patcher_exportimage_services_set(const t_patcher_exportimage_services *s)
{
    s_exportimage.set(s);
}

// Null means either that no service is there or that the service returned null, so the caller has
// to test the result. Drawing, writing and destroying go through the same table, fetched anew each
// time: replacing it while a surface is in use would pass that surface to a different
// implementation.
struct _jsurface *patcherseam_getexportimagesurface_ex(t_object *view, long resolution, long count,
                                                       t_object **boxes, long selectedonly, long nofade,
                                                       t_rect *rect)
{
    const t_patcher_exportimage_services *t = s_exportimage.get();
    return t && t->getexportimagesurface_ex
               ? t->getexportimagesurface_ex(view, resolution, count, boxes, selectedonly, nofade, rect)
               : nullptr;
}

// Without the service, base64 and size are left untouched, so the caller should initialise both to
// tell that nothing was written.
void patcherseam_write_image_surface_to_base64(struct _jsurface *surface, long format, char **base64,
                                               unsigned long *size)
{
    const t_patcher_exportimage_services *t = s_exportimage.get();
    if (t && t->write_image_surface_to_base64)
        t->write_image_surface_to_base64(surface, format, base64, size);
}

void patcherseam_surface_destroy(struct _jsurface *surface)
{
    const t_patcher_exportimage_services *t = s_exportimage.get();
    if (t && t->surface_destroy)
        t->surface_destroy(surface);
}

void patcher_snippet_services_set(const t_patcher_snippet_services *s)
{
    s_snippet.set(s);
}

// Gives -1 without the service, and info is then left as it came in.
t_kiv_err patcherseam_getsnippetinfo(t_object *patcher, t_object *view, t_dictionary *info, long count,
                                     t_object **boxes)
{
    const t_patcher_snippet_services *t = s_snippet.get();
    return t && t->getsnippetinfo ? t->getsnippetinfo(patcher, view, info, count, boxes) : -1;
}

void patcher_debug_services_set(const t_patcher_debug_services *s)
{
    s_debug.set(s);
}

long patcherseam_kivdebug_isenabled(void)
{
    const t_patcher_debug_services *t = s_debug.get();
    return (t && t->isenabled) ? t->isenabled() : 0;
}

// Does not ask patcherseam_kivdebug_isenabled; a caller that wants to skip the work when debugging
// is off tests that first.
void patcherseam_kivdebug_setformat(const char *name, const char *fmt, ...)
{
    const t_patcher_debug_services *t = s_debug.get();
    // Leaving before va_start means there is no va_end to match, and no formatting is done when
    // nothing would receive the text.
    if (!t || !t->setvalue || !name || !fmt)
        return;
    // vsnprintf bounds the text to 255 characters and a terminating zero: a result of 300
    // characters arrives as its first 255. The buffer is gone on return, so setvalue must copy the
    // text if it keeps it.
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    t->setvalue(name, text);
}

void patcher_model_services_set(const t_patcher_model_services *s)
{
    s_model.set(s);
}

// Calls the model directly, so it works whether or not any table has been set.
void patcherseam_patchernotify(t_object *patcher, t_symbol *msg)
{
    jpatcher_patchernotify(patcher, msg);
}

long patcherseam_getdirty(t_object *patcher)
{
    return jpatcher_getdirty(patcher);
}

// Looks the colour up under the class name jpatcher and passes the error code back as it is.
t_kiv_err patcherseam_objdefaults_getcolor(t_symbol *attr, t_jrgba *c)
{
    return defaults_getjrgba(gensym("jpatcher"), attr, c);
}

// On -1 from a missing service, flags has not been written.
t_kiv_err patcherseam_toolbar_flags(t_symbol *id, t_atom_long *flags)
{
    const t_patcher_model_services *t = s_model.get();
    return (t && t->toolbar_flags) ? t->toolbar_flags(id, flags) : -1;
}

// Null when no service can make one; the caller has to cope with having no tab object.
t_object *patcherseam_tabimpl_new(t_object *owner, long value)
{
    const t_patcher_model_services *t = s_model.get();
    return (t && t->tabimpl_new) ? t->tabimpl_new(owner, value) : nullptr;
}

void patcherseam_tabimpl_setshowontab(t_object *tabimpl, long value)
{
    const t_patcher_model_services *t = s_model.get();
    if (t && t->tabimpl_setshowontab)
        t->tabimpl_setshowontab(tabimpl, value);
}

// 0 also stands for a missing service, so it can't be told from a real value of 0.
long patcherseam_tabimpl_getshowontab(t_object *tabimpl)
{
    const t_patcher_model_services *t = s_model.get();
    return (t && t->tabimpl_getshowontab) ? t->tabimpl_getshowontab(tabimpl) : 0;
}

void patcherseam_tabimpl_addtab(t_object *tabimpl, t_object *patcher)
{
    const t_patcher_model_services *t = s_model.get();
    if (t && t->tabimpl_addtab)
        t->tabimpl_addtab(tabimpl, patcher);
}

void patcherseam_project_attach(t_object *patcher, t_object *oldproject, t_object *project)
{
    const t_patcher_model_services *t = s_model.get();
    if (t && t->project_attach)
        t->project_attach(patcher, oldproject, project);
}

void patcherseam_box_redrawifspooled(t_object *box)
{
    jbox_boxnotifyredrawifspooled(box);
}

void patcherseam_linenotify(t_object *patcher, t_object *cord, t_symbol *msg)
{
    jpatcher_linenotify(patcher, cord, msg);
}

void patcherseam_box_updatecords(t_object *patcher, t_object *box)
{
    jpatcher_updatelinesof(patcher, box);
}

// The controller is tested here, so a null one gives 0 without reaching the service.
t_atom_long patcherseam_controller_topserial(t_object *controller)
{
    const t_patcher_model_services *t = s_model.get();
    return (t && t->controller_topserial && controller) ? t->controller_topserial(controller) : 0;
}

void patcher_params_services_set(const t_patcher_params_services *s)
{
    s_params.set(s);
}

void patcherseam_snapshots_deleteall(t_object *patcher)
{
    const t_patcher_params_services *t = s_params.get();
    if (t && t->snapshots_deleteall)
        t->snapshots_deleteall(patcher);
}

void patcherseam_snapshot_devalidate(t_object *patcher)
{
    const t_patcher_params_services *t = s_params.get();
    if (t && t->snapshot_devalidate)
        t->snapshot_devalidate(patcher);
}

void patcherseam_snapshot_rewriteorigin(t_object *patcher, t_symbol *origin)
{
    const t_patcher_params_services *t = s_params.get();
    if (t && t->snapshot_rewriteorigin)
        t->snapshot_rewriteorigin(patcher, origin);
}

// Even with create nonzero the result is null when the service is missing.
t_object *patcherseam_hub_for_patcher(t_object *patcher, long create)
{
    const t_patcher_params_services *t = s_params.get();
    return (t && t->hub_for_patcher) ? t->hub_for_patcher(patcher, create) : nullptr;
}

t_object *patcherseam_param_object(t_object *patcher, t_symbol *name)
{
    const t_patcher_params_services *t = s_params.get();
    return (t && t->param_object) ? t->param_object(patcher, name) : nullptr;
}

void patcherseam_map_fromdictionary_direct(t_object *patcher, t_dictionary *d, long flags)
{
    const t_patcher_params_services *t = s_params.get();
    if (t && t->map_fromdictionary_direct)
        t->map_fromdictionary_direct(patcher, d, flags);
}

// Without the service d gains nothing, and the caller gets no sign of it.
void patcherseam_snapshot_appendtodictionary(t_object *patcher, t_dictionary *d)
{
    const t_patcher_params_services *t = s_params.get();
    if (t && t->snapshot_appendtodictionary)
        t->snapshot_appendtodictionary(patcher, d);
}

long patcherseam_snapshot_initial_restore(t_object *patcher)
{
    const t_patcher_params_services *t = s_params.get();
    return (t && t->snapshot_initial_restore) ? t->snapshot_initial_restore(patcher) : 0;
}

void patcher_class_hooks_set(const t_patcher_class_hooks *s)
{
    s_hooks.set(s);
}

// Runs the hook only if the hooks were set beforehand; a call that comes too early is lost.
void patcherseam_companions_initclass(void)
{
    const t_patcher_class_hooks *t = s_hooks.get();
    if (t && t->companions_initclass)
        t->companions_initclass();
}
