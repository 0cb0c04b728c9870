// Services that classes, objects and dispatch need from subsystems built
// elsewhere. Each service is a table of functions that its own subsystem
// installs once (objseam_set_<service>); until then the seam does what the
// system does when that service has nothing to offer, as said beside each
// call, and never reports work it did not do.
#pragma once

#include "kiv_threads.h"
#include "kiv_types.h"

struct _dictionary;

// ---------------------------------------------------------------- files: external loading
struct t_objseam_loader {
    // Loads the external file that defines `name` and installs its class:
    // 0 when loaded, -1 otherwise (the loader posts its own errors).
    long (*load)(t_symbol *name);
    // Removes, in place, a suffix that marks an external-object file.
    void (*stripsuffix)(char *name);
};
void objseam_set_loader(const t_objseam_loader *s);
// -1 without a loader: nothing is loaded.
long objseam_loader_load(t_symbol *name);
// Without the file-type registry, only the external bundle suffix ".kvo" is
// known, and that is what is removed.
void objseam_loader_stripsuffix(char *name);

// ---------------------------------------------------------------- patcher model
struct t_objseam_patcher {
    // Builds the class's prototype dictionary from its attribute defaults.
    void (*buildprototype)(t_kivclass *c);
    // A new read-only-flagged clone of the class's prototype (empty when it
    // has none), or null.
    struct _dictionary *(*cloneprototype)(t_kivclass *c);
    // Adds to d every key of the class's prototype that d lacks.
    void (*copyunique_defaults)(struct _dictionary *d, t_kivclass *c);
    // The object held by x when x is an object box, else null.
    t_object *(*box_getobject)(t_object *x);
};
void objseam_set_patcher(const t_objseam_patcher *s);
// Without the patcher model no class has a prototype: building does nothing,
// a clone is null (so dictionary construction fails) and nothing is a box.
void objseam_patcher_buildprototype(t_kivclass *c);
struct _dictionary *objseam_patcher_cloneprototype(t_kivclass *c);
void objseam_patcher_copyunique_defaults(struct _dictionary *d, t_kivclass *c);
t_object *objseam_patcher_box_getobject(t_object *x);

// ---------------------------------------------------------------- application shell
struct t_objseam_app {
    // The object-creation receiver (typed sends to it create objects).
    t_object *(*creation_receiver)(void);
};
void objseam_set_app(const t_objseam_app *s);
// Null without the application shell: there is no creator of any class.
t_object *objseam_app_creation_receiver(void);

// ---------------------------------------------------------------- parameters
struct t_objseam_parameters {
    // Gives a class the parameter attributes.
    void (*class_init)(t_kivclass *c);
    // Creates the parameter data of a new object of a parameter class.
    long (*object_alloc)(t_object *x);
};
void objseam_set_parameters(const t_objseam_parameters *s);
// Without the parameter subsystem a class gets no parameter attributes and
// an object no parameter data.
void objseam_parameters_class_init(t_kivclass *c);
void objseam_parameters_object_alloc(t_object *x);

// ---------------------------------------------------------------- documentation
struct t_objseam_docs {
    // Asks, at low priority on the main thread, for the class's reference
    // information.
    void (*request_classinfo)(t_symbol *classname);
};
void objseam_set_docs(const t_objseam_docs *s);
// Without the documentation layer there is no reference information to ask for.
void objseam_docs_request_classinfo(t_symbol *classname);

// ---------------------------------------------------------------- older class set-up
struct t_objseam_install {
    // Registers a "box" class, applying the file name and path id of the
    // install context that is active.
    long (*box_class_register)(t_kivclass *c);
    // The path id of the folder the external being installed comes from.
    short (*loadingpath)(void);
};
void objseam_set_install(const t_objseam_install *s);
// Without install contexts, box registration is plain registration in "box"
// and no external is being installed (path id 0).
long objseam_install_box_class_register(t_kivclass *c);
short objseam_install_loadingpath(void);

// ---------------------------------------------------------------- class inheritance
struct t_objseam_inheritance {
    // The calling thread's class-inheritance slot.
    t_kivclass *(*slot_get)(void);
    void (*slot_set)(t_kivclass *c);
};
void objseam_set_inheritance(const t_objseam_inheritance *s);
// Without class inheritance no subclass construction is under way.
t_kivclass *objseam_inheritance_slot_get(void);
void objseam_inheritance_slot_set(t_kivclass *c);

// ---------------------------------------------------------------- schedulers and clocks
struct t_objseam_scheduler {
    // The global scheduler.
    void *(*global)(void);
    // The scheduler that serves objects of this patcher, or null.
    void *(*of_patcher)(t_object *patcher);
    // The timer critical region of a scheduler (null: the global scheduler's).
    t_critical (*timer_critical)(void *scheduler);
    // Removes every clock of obj from the scheduler's list.
    void (*purge_clocks)(void *scheduler, t_object *obj);
    // 1 when obj owns the scheduler.
    long (*owned_by)(void *scheduler, t_object *obj);
    void (*free)(void *scheduler);
};
void objseam_set_scheduler(const t_objseam_scheduler *s);
// Without schedulers there is no scheduler object (null), every object is
// served by the global scheduler, whose timer region is the global critical
// region, and there are no clocks to purge and no scheduler to free.
void *objseam_scheduler_global(void);
void *objseam_scheduler_of_patcher(t_object *patcher);
t_critical objseam_scheduler_timer_critical(void *scheduler);
void objseam_scheduler_purge_clocks(void *scheduler, t_object *obj);
long objseam_scheduler_owned_by(void *scheduler, t_object *obj);
void objseam_scheduler_free(void *scheduler);

// ---------------------------------------------------------------- queue elements
struct t_objseam_queue {
    // Removes every queue element of obj from the main-thread queue.
    void (*purge)(t_object *obj);
};
void objseam_set_queue(const t_objseam_queue *s);
// Without the queue there are no queue elements to purge.
void objseam_queue_purge(t_object *obj);

// ---------------------------------------------------------------- event contexts
struct t_objseam_eventcontext {
    // Removes obj from every event context that refers to it.
    void (*purge)(t_object *obj);
};
void objseam_set_eventcontext(const t_objseam_eventcontext *s);
// Without event contexts nothing refers to obj.
void objseam_eventcontext_purge(t_object *obj);
