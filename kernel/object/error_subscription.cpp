// The error listener list and the `error` box.
#include "kiv_errorsub.h"

#include "kernel/object/object_internal.h"
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_linklist.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

// Made by the first subscription and never freed. Two first subscriptions
// at the same moment must end on one list: the loser of the exchange drops
// its own.
std::atomic<t_linklist *> s_error_listeners{nullptr};
// Normal lines have a list of their own that nothing adds to.
std::atomic<t_linklist *> s_post_listeners{nullptr};

// Returns the shared list, making it when there is none; null comes back only when linklist_new
// fails. Dispatching and unsubscribing read the pointer directly and so never create a list.
t_linklist *listeners_enforce()
{
    t_linklist *list = s_error_listeners.load(std::memory_order_acquire);
    if (list)
        return list;
    t_linklist *made = linklist_new();
    if (!made)
        return nullptr;
    // Set before the exchange publishes the list, so no other thread can see it without the flag.
    // The list holds plain pointers to its subscribers and does not own them.
    linklist_flags(made, CONTAINER_FLAG_REF);
    if (!s_error_listeners.compare_exchange_strong(list, made, std::memory_order_acq_rel)) {
        linklist_chuck(made);
        // The failed exchange has written the winner's pointer into list, so this returns the
        // shared list and not the one just dropped.
        return list;
    }
    return made;
}

// Set while this thread tells listeners of an error.
thread_local int t_dispatching = 0;

struct Dispatch {
    t_symbol *sel;
    long count;
    t_atom *atoms;
};

t_atom_long tell_listener(void *listener, void *arg)
{
    auto *d = static_cast<Dispatch *>(arg);
    object_method_typed(listener, d->sel, d->count, d->atoms, nullptr);
    return 0;
}

void dispatch_to(t_linklist *list, t_object *poster, const char *name, const char *text)
{
    // The t_dispatching test stops recursion: an error raised by a listener during the walk is not
    // sent round again on this thread. Other threads have their own counter and still dispatch.
    if (!list || linklist_getsize(list) == 0 || t_dispatching)
        return;
    t_atom atoms[ERROR_DISPATCH_MAXATOMS];
    long count = 0;
    // With a poster, slot 0 is kept for its label and the text is parsed from slot 1 on, with one
    // atom less of room. For the name "foo" and the text "bad 3", the parse fills slots 1 and 2
    // and count becomes 2; then "foo:" goes into slot 0 and count ends at 3.
    const long first = poster ? 1 : 0;
    if (text && *text) {
        long room = ERROR_DISPATCH_MAXATOMS - first;
        t_atom *at = atoms + first;
        // Parsed into the buffer with its capacity: a longer line is cut
        // rather than written past the buffer.
        if (atom_setparse(&room, &at, text) == KIV_ERR_NONE)
            count = room;
    }
    if (poster) {
        char label[512];
        std::snprintf(label, sizeof label, "%s:", name ? name : "");
        atom_setsym(atoms, gensym(label));
        count++;
    }
    // The atoms live in this stack frame, so a listener that wants to keep them after its call
    // must copy them.
    Dispatch d{gensym("error"), count, atoms};
    ++t_dispatching;
    linklist_funall(list, tell_listener, &d);
    --t_dispatching;
}

// ---------------------------------------------------------------- the error box

struct t_errorbox {
    t_object ob;
    void *outlet;
    t_atom_long listening;
};

t_kivclass *s_errorbox_class = nullptr;
std::once_flag s_errorbox_once;

void errorbox_int(t_errorbox *x, t_atom_long n)
{
    // Only a change between off and on touches the list, so two 1s in a row leave one entry and a
    // single 0 takes it out.
    const t_atom_long was = x->listening;
    x->listening = n ? 1 : 0;
    if (!was && n)
        error_subscribe(&x->ob);
    else if (was && !n)
        error_unsubscribe(&x->ob);
}

void errorbox_float(t_errorbox *x, double f)
{
    // The cast drops the fraction, so 0.5 arrives as 0 and turns listening off.
    errorbox_int(x, static_cast<t_atom_long>(f));
}

void errorbox_error(t_errorbox *x, t_symbol *s, long ac, t_atom *av)
{
    outlet_anything(x->outlet, s ? s : gensym("error"), static_cast<short>(ac), av);
}

void errorbox_assist(t_errorbox *, void *, long m, long, char *s)
{
    if (!s)
        return;
    // 1 asks for an inlet, anything else for the outlet.
    std::strcpy(s, m == 1 ? " 1 Turns Error Listening On, 0 Turns It Off" : " Error Message Output");
}

void *errorbox_new(t_atom_long n)
{
    auto *x = static_cast<t_errorbox *>(object_alloc(s_errorbox_class));
    if (!x)
        return nullptr;
    x->outlet = outlet_new(x, nullptr);
    // Must be 0 before errorbox_int runs, so that a nonzero n counts as a change and subscribes
    // the box.
    x->listening = 0;
    errorbox_int(x, n);
    return x;
}

void errorbox_free(t_errorbox *x)
{
    // The list keeps a bare pointer to the box, so the box must leave it before its memory goes.
    if (x->listening)
        error_unsubscribe(&x->ob);
    x->listening = 0;
}

} // namespace

extern "C" {

t_atom_long error_subscribe(t_object *x)
{
    t_linklist *list = listeners_enforce();
    if (!list)
        return -1;
    return linklist_append(list, x);
}

t_atom_long error_unsubscribe(t_object *x)
{
    t_linklist *list = s_error_listeners.load(std::memory_order_acquire);
    // With no list yet, nothing has subscribed, and the caller gets the same -1 as for an object
    // that is not on the list.
    if (!list || !x)
        return -1;
    return linklist_chuckobject(list, x) == KIV_ERR_NONE ? 0 : -1;
}

void error_dispatch(t_object *poster, const char *name, const char *text)
{
    dispatch_to(s_error_listeners.load(std::memory_order_acquire), poster, name, text);
}

void post_dispatch(t_object *poster, const char *name, const char *text)
{
    dispatch_to(s_post_listeners.load(std::memory_order_acquire), poster, name, text);
}

void error_initclass(void)
{
    std::call_once(s_errorbox_once, [] {
        t_kivclass *c = class_new("error", as_method(errorbox_new), as_method(errorbox_free),
                                  sizeof(t_errorbox), nullptr, A_DEFLONG, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(errorbox_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(errorbox_float), "float", A_FLOAT, 0);
        class_addmethod(c, as_method(errorbox_error), "error", A_GIMME, 0);
        class_addmethod(c, as_method(errorbox_assist), "assist", A_CANT, 0);
        class_register(gensym("box"), c);
        s_errorbox_class = c;
    });
}

} // extern "C"
