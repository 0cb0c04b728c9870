/*
 * Passes calls from the object system on to functions that other subsystems supply through tables.
 * A setter stores a subsystem's table in the static seam of that service; the matching call
 * functions fetch it, check that both the table and the wanted entry are non-null, and call
 * through. When either is missing, the caller gets a neutral result: nothing happens, or null, 0
 * or -1 comes back. Suffix stripping and box registration instead fall back to work done here.
 * Calls may therefore come before the setter has run.
 */
#include "kernel/object/seams.h"

#include "kernel/seams/seam_table.h"

#include <cstring>

namespace
{

// Each service is published once by its subsystem and read from any thread.
template <class T> using Seam = t_seam_table<T>;

// The seams are independent of each other, so one service can be installed while the rest are
// still absent.
Seam<t_objseam_loader> s_loader;
Seam<t_objseam_patcher> s_patcher;
Seam<t_objseam_app> s_app;
Seam<t_objseam_parameters> s_parameters;
Seam<t_objseam_docs> s_docs;
Seam<t_objseam_install> s_install;
Seam<t_objseam_inheritance> s_inheritance;
Seam<t_objseam_scheduler> s_scheduler;
Seam<t_objseam_queue> s_queue;
Seam<t_objseam_eventcontext> s_eventcontext;

} // namespace

// ---------------------------------------------------------------- loader
void objseam_set_loader(const t_objseam_loader *s)
{
    s_loader.set(s);
}

long objseam_loader_load(t_symbol *name)
{
    // The table is fetched once into a local, so the null test, the entry test and the call all
    // see the same table even if a setter runs in between. The calls below follow the same
    // pattern.
    const t_objseam_loader *t = s_loader.get();
    // A table whose load entry is null gives the same -1 as no table, so callers cannot tell
    // either case from a failed load.
    return (t && t->load) ? t->load(name) : -1;
}

void objseam_loader_stripsuffix(char *name)
{
    const t_objseam_loader *t = s_loader.get();
    // An installed function takes over completely; the early return keeps the built-in rule from
    // cutting a further suffix off what it left.
    if (t && t->stripsuffix) {
        t->stripsuffix(name);
        return;
    }
    static const char k_suffix[] = ".kvo";
    const size_t n = std::strlen(name);
    const size_t k = sizeof(k_suffix) - 1;
    // The match is case-sensitive and needs at least one character before the suffix. "foo.kvo"
    // has n = 7 and k = 4, so name[3] becomes the terminator and "foo" remains; ".kvo" alone has n
    // = 4 and is left as it is.
    if (n > k && std::strcmp(name + n - k, k_suffix) == 0)
        name[n - k] = 0;
}

// ---------------------------------------------------------------- patcher model
void objseam_set_patcher(const t_objseam_patcher *s)
{
    s_patcher.set(s);
}

void objseam_patcher_buildprototype(t_kivclass *c)
{
    const t_objseam_patcher *t = s_patcher.get();
    if (t && t->buildprototype)
        t->buildprototype(c);
}

struct _dictionary *objseam_patcher_cloneprototype(t_kivclass *c)
{
    const t_objseam_patcher *t = s_patcher.get();
    return (t && t->cloneprototype) ? t->cloneprototype(c) : nullptr;
}

void objseam_patcher_copyunique_defaults(struct _dictionary *d, t_kivclass *c)
{
    const t_objseam_patcher *t = s_patcher.get();
    if (t && t->copyunique_defaults)
        t->copyunique_defaults(d, c);
}

t_object *objseam_patcher_box_getobject(t_object *x)
{
    const t_objseam_patcher *t = s_patcher.get();
    return (t && t->box_getobject) ? t->box_getobject(x) : nullptr;
}

// ---------------------------------------------------------------- application shell
void objseam_set_app(const t_objseam_app *s)
{
    s_app.set(s);
}

t_object *objseam_app_creation_receiver(void)
{
    const t_objseam_app *t = s_app.get();
    return (t && t->creation_receiver) ? t->creation_receiver() : nullptr;
}

// ---------------------------------------------------------------- parameters
void objseam_set_parameters(const t_objseam_parameters *s)
{
    s_parameters.set(s);
}

void objseam_parameters_class_init(t_kivclass *c)
{
    const t_objseam_parameters *t = s_parameters.get();
    if (t && t->class_init)
        t->class_init(c);
}

void objseam_parameters_object_alloc(t_object *x)
{
    const t_objseam_parameters *t = s_parameters.get();
    // The entry's long result is dropped, so the caller does not learn whether parameter data was
    // created.
    if (t && t->object_alloc)
        t->object_alloc(x);
}

// ---------------------------------------------------------------- documentation
void objseam_set_docs(const t_objseam_docs *s)
{
    s_docs.set(s);
}

void objseam_docs_request_classinfo(t_symbol *classname)
{
    const t_objseam_docs *t = s_docs.get();
    if (t && t->request_classinfo)
        t->request_classinfo(classname);
}

// ---------------------------------------------------------------- older class set-up
void objseam_set_install(const t_objseam_install *s)
{
    s_install.set(s);
}

#include "kiv_class.h"
#include "kiv_symbols.h"

long objseam_install_box_class_register(t_kivclass *c)
{
    const t_objseam_install *t = s_install.get();
    if (t && t->box_class_register)
        return t->box_class_register(c);
    // Unlike the do-nothing fallbacks, this one really registers the class, and the caller gets
    // the result of that registration.
    return class_doregister(gensym("box"), c);
}

short objseam_install_loadingpath(void)
{
    const t_objseam_install *t = s_install.get();
    return (t && t->loadingpath) ? t->loadingpath() : 0;
}

// ---------------------------------------------------------------- class inheritance
void objseam_set_inheritance(const t_objseam_inheritance *s)
{
    s_inheritance.set(s);
}

t_kivclass *objseam_inheritance_slot_get(void)
{
    const t_objseam_inheritance *t = s_inheritance.get();
    return (t && t->slot_get) ? t->slot_get() : nullptr;
}

void objseam_inheritance_slot_set(t_kivclass *c)
{
    const t_objseam_inheritance *t = s_inheritance.get();
    // With no table the value is discarded, so a later slot_get returns null, not c.
    if (t && t->slot_set)
        t->slot_set(c);
}

// ---------------------------------------------------------------- schedulers
void objseam_set_scheduler(const t_objseam_scheduler *s)
{
    s_scheduler.set(s);
}

void *objseam_scheduler_global(void)
{
    const t_objseam_scheduler *t = s_scheduler.get();
    return (t && t->global) ? t->global() : nullptr;
}

void *objseam_scheduler_of_patcher(t_object *patcher)
{
    const t_objseam_scheduler *t = s_scheduler.get();
    return (t && t->of_patcher) ? t->of_patcher(patcher) : nullptr;
}

t_critical objseam_scheduler_timer_critical(void *scheduler)
{
    const t_objseam_scheduler *t = s_scheduler.get();
    // A null scheduler is passed on, because the entry takes it to mean the global one. A null
    // result stands for the global critical region, not for an error.
    return (t && t->timer_critical) ? t->timer_critical(scheduler) : nullptr;
}

void objseam_scheduler_purge_clocks(void *scheduler, t_object *obj)
{
    const t_objseam_scheduler *t = s_scheduler.get();
    if (t && t->purge_clocks)
        t->purge_clocks(scheduler, obj);
}

long objseam_scheduler_owned_by(void *scheduler, t_object *obj)
{
    const t_objseam_scheduler *t = s_scheduler.get();
    // The scheduler lookups above can return null, so a null scheduler is answered here with 0 and
    // never reaches the entry.
    return (t && t->owned_by && scheduler) ? t->owned_by(scheduler, obj) : 0;
}

void objseam_scheduler_free(void *scheduler)
{
    const t_objseam_scheduler *t = s_scheduler.get();
    // Freeing a null scheduler does nothing, so a caller can pass on a lookup result untested.
    if (t && t->free && scheduler)
        t->free(scheduler);
}

// ---------------------------------------------------------------- queue elements
void objseam_set_queue(const t_objseam_queue *s)
{
    s_queue.set(s);
}

void objseam_queue_purge(t_object *obj)
{
    const t_objseam_queue *t = s_queue.get();
    if (t && t->purge)
        t->purge(obj);
}

// ---------------------------------------------------------------- event contexts
void objseam_set_eventcontext(const t_objseam_eventcontext *s)
{
    s_eventcontext.set(s);
}

void objseam_eventcontext_purge(t_object *obj)
{
    const t_objseam_eventcontext *t = s_eventcontext.get();
    if (t && t->purge)
        t->purge(obj);
}
