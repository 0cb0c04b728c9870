/*
 * Turns a function call into a record that a queue element runs later. make_record copies the
 * atoms, and the public functions attach an element and choose its place in the queue. When the
 * element fires, defer_exec makes the call and frees the record, and defer_free then releases the
 * atoms and the element. On the main thread defer and defer_medium skip all this and call the
 * function at once.
 */
#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kiv_dispatch.h"
#include "kiv_eventcontext.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <cstring>

namespace
{

// A deferred call: the function, its receiver and selector, and a private
// copy of the atoms, so that the caller may reuse its array at once.
struct t_deferrec {
    t_tinyobject ob;
    void *receiver;
    t_symbol *sel;
    method fn;
    int16_t count;
    t_atom *atoms;
    void *element; // t_qelem, or the t_sysqelem of defer_sys_low
    uint16_t idle;
    char sys;
};

t_messlist *s_defer_list = nullptr;
t_symbol *s_idlepriority = nullptr;

t_symbol *idlepriority()
{
    if (!s_idlepriority)
        s_idlepriority = gensym("idlepriority");
    return s_idlepriority;
}

t_deferrec *make_record(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    sched_classes_init();
    auto *r = static_cast<t_deferrec *>(c_newobject(s_defer_list));
    if (!r)
        return nullptr;
    r->receiver = receiver;
    r->sel = s;
    r->fn = fn;
    r->count = 0;
    r->atoms = nullptr;
    r->element = nullptr;
    r->idle = 0;
    r->sys = 0;
    if (argc > 0 && argv) {
        r->atoms =
            static_cast<t_atom *>(sysmem_newptr(static_cast<long>(argc) * static_cast<long>(sizeof(t_atom))));
        // count and atoms are still 0 and null here, so defer_free has nothing to release but the
        // record itself.
        if (!r->atoms) {
            object_free(r);
            return nullptr;
        }
        std::memcpy(r->atoms, argv, static_cast<size_t>(argc) * sizeof(t_atom));
        r->count = argc;
    }
    return r;
}

// A record with its own queue element, not yet queued; null (and nothing
// left behind) when either cannot be made.
t_deferrec *make_queued_record(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    t_deferrec *r = make_record(receiver, fn, s, argc, argv);
    if (!r)
        return nullptr;
    t_qelem *q = qelem_new(r, kiv_fn<method>(defer_exec));
    if (!q) {
        object_free(r);
        return nullptr;
    }
    r->element = q;
    return r;
}

void exec_sys(void *record, void *)
{
    defer_exec(static_cast<t_object *>(record));
}

bool carries_magic(void *p)
{
    // defer_exec skips the call when the receiver does not carry the object mark; a null receiver
    // is let through there separately.
    return p && static_cast<t_tinyobject *>(p)->magic == KIV_OBJECT_MAGIC;
}

} // namespace

void defer_classinit()
{
    t_symbol *name = gensym("defer");
    c_setup(nullptr, name, 0, name);
    c_new(name, kiv_fn<method>(defer_free), sizeof(t_deferrec), 1, 0);
    c_install(&s_defer_list);
}

extern "C" {

void defer_init(void)
{
    idlepriority();
}

void *defer(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    if (systhread_ismainthread()) {
        // The direct call works on the caller's own atoms, without a copy. It returns null just as
        // a failed defer_low does, so null does not tell whether the function ran.
        if (fn)
            kiv_fn<t_deferfn>(fn)(receiver, s, argc, argv);
        return nullptr;
    }
    return defer_low(receiver, fn, s, argc, argv);
}

void *defer_medium(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    return defer(receiver, fn, s, argc, argv);
}

void *defer_low(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    t_deferrec *r = make_queued_record(receiver, fn, s, argc, argv);
    if (!r)
        return nullptr;
    auto *q = static_cast<t_qelem *>(r->element);
    if (s != idlepriority())
        qelem_setowner(q, static_cast<t_object *>(receiver));
    qelem_set(q);
    return r;
}

void *defer_front(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    t_deferrec *r = make_queued_record(receiver, fn, s, argc, argv);
    if (!r)
        return nullptr;
    auto *q = static_cast<t_qelem *>(r->element);
    if (s == idlepriority()) {
        // The mark is set before the element is queued, because defer_free reads it to choose
        // between qelem_idlefree and qelem_free, and the record frees itself once it has run.
        r->idle = 1;
        qelem_idlefront(q);
    } else {
        qelem_setowner(q, static_cast<t_object *>(receiver));
        qelem_front(q);
    }
    return r;
}

void *defer_sys_low(void *receiver, method fn, t_symbol *s, short argc, t_atom *argv)
{
    t_deferrec *r = make_record(receiver, fn, s, argc, argv);
    if (!r)
        return nullptr;
    // This element calls with two arguments, so it goes through exec_sys, which drops the second
    // and passes the record to defer_exec.
    void *e = object_new(gensym("nobox"), gensym("sysqelem"), r, kiv_fn<method>(exec_sys), nullptr, nullptr);
    if (!e) {
        object_free(r);
        return nullptr;
    }
    r->element = e;
    // Both fields must be in place before "set" is sent, since from then on the record may run and
    // free itself, and defer_free needs them to release the element with object_free.
    r->sys = 1;
    object_method(e, gensym("set"));
    return r;
}

void defer_exec(t_object *record)
{
    auto *r = reinterpret_cast<t_deferrec *>(record);
    if (!r)
        return;
    if (r->fn && (!r->receiver || carries_magic(r->receiver))) {
        // While the record runs, the event context names the record as its object. Putting the
        // receiver there lets the called function see the object it works for.
        if (t_eventcontext *ctx = eventcontext_get(); ctx && ctx->object == record)
            ctx->object = static_cast<t_object *>(r->receiver);
        kiv_fn<t_deferfn>(r->fn)(r->receiver, r->sel, r->count, r->atoms);
    }
    // The record frees itself even when the call was skipped, so nobody else may free it after it
    // has run.
    object_free(record);
}

void defer_free(t_object *record)
{
    auto *r = reinterpret_cast<t_deferrec *>(record);
    if (!r)
        return;
    if (r->atoms)
        sysmem_freeptr(r->atoms);
    r->atoms = nullptr;
    r->count = 0;
    void *e = r->element;
    // The field is emptied before the element is released, so the record no longer refers to it
    // while that happens.
    r->element = nullptr;
    if (!e)
        return;
    if (r->sys)
        object_free(e);
    else if (r->idle)
        qelem_idlefree(static_cast<t_qelem *>(e));
    else
        qelem_free(static_cast<t_qelem *>(e));
}

} // extern "C"
