// send (s) and receive (r): boxes joined by a name instead of a patch cord.
// Both hold the named channel of that name; a receive connects its outlet
// to the channel's peer for its own scheduler, so a message sent on one
// scheduler reaches receivers on another through that scheduler's queue.
#include "objects/objects.h"

#include "kiv_through.h"

#include <vector>

namespace objects
{
namespace
{

// Passes messages from sending boxes to receiving boxes through a shared channel object found by
// name. A send hands its messages to the channel together with the scheduler and device captured
// when the box was made. A receive may change channel during its life: receive_doset obtains the
// new channel, leaves the old one, then connects the outlet or queues a single retry. The two
// class pointers are filled by the initclass functions, which have to run before a box is created
// or a channel name is asked for.
t_kivclass *s_send_class;
t_kivclass *s_receive_class;

// The pointers are set once in send_new and stay the same until the box is freed. A box without a
// channel is not handed out, so the message methods use channel without testing it.
struct t_send {
    t_object ob;
    t_through *channel;
    t_scheduler *scheduler;
    t_object *device; // the host device of its patcher, when it runs in one
};

// Here channel may be null for a living box: that is the unassigned state, entered through
// receive_leave or by creating the box without a name.
struct t_receive {
    t_object ob;
    t_through *channel;
    t_scheduler *scheduler;
    char noname;
    void *outlet;
};

t_object *patcher_device()
{
    // "#P" is bound to the patcher while its boxes are being created, so this lookup belongs in a
    // box's constructor. The device stays null when the patcher has no such entry.
    t_object *patcher = gensym("#P")->thing;
    if (!patcher)
        return nullptr;
    t_object *device = nullptr;
    object_obex_lookup(patcher, gensym("##plugdevice##"), &device);
    return device;
}

// ---------------------------------------------------------------- send

void send_bang(t_send *x)
{
    through_scheduler_bang(x->channel, x->scheduler, x->device, 0);
}

void send_int(t_send *x, t_atom_long n)
{
    through_scheduler_int(x->channel, x->scheduler, x->device, 0, n);
}

void send_float(t_send *x, double f)
{
    through_scheduler_float(x->channel, x->scheduler, x->device, 0, f);
}

void send_list(t_send *x, t_symbol *s, long argc, t_atom *argv)
{
    through_scheduler_list(x->channel, x->scheduler, x->device, 0, s, argc, argv);
}

void send_anything(t_send *x, t_symbol *s, long argc, t_atom *argv)
{
    through_scheduler_anything(x->channel, x->scheduler, x->device, 0, s, argc, argv);
}

// Receivers record their state into a fresh buffer; the records are then
// claimed for this send, so that recalling the preset goes back through it.
void send_preset(t_send *x)
{
    t_symbol *presetsym = gensym("_preset");
    auto *previous = reinterpret_cast<t_binbuf *>(presetsym->thing);
    t_binbuf *fresh = binbuf_new();
    if (!fresh)
        return;
    // Receivers find the preset buffer through this symbol, so swapping its pointer redirects
    // their records into the fresh buffer.
    presetsym->thing = reinterpret_cast<t_object *>(fresh);
    // Delivery must finish inside this call. A receiver that ran later would find the previous
    // buffer bound again and miss the fresh one.
    through_scheduler_anything(x->channel, x->scheduler, x->device, THROUGH_FLAG_IMMEDIATE_ONLY,
                               gensym("preset"), 0, nullptr);
    presetsym->thing = reinterpret_cast<t_object *>(previous);
    // With no previous buffer there is nowhere to copy the records, and they are dropped with the
    // fresh buffer.
    if (previous) {
        std::vector<t_atom> message;
        long typeindex = 0, valueindex = 0;
        t_atom a;
        auto flush = [&] {
            // The first two atoms are overwritten with this box and "send", and the rest are kept
            // as they are. A record of three atoms, say A B 5, becomes box, send, 5. Anything
            // shorter than two atoms has no room for that head and is discarded.
            if (message.size() >= 2) {
                atom_setobj(&message[0], &x->ob);
                atom_setsym(&message[1], gensym("send"));
                binbuf_insert(previous, nullptr, long(message.size()), message.data());
            }
            message.clear();
        };
        // A semicolon closes one record. Atoms after the 256th of a record are skipped, but the
        // record is still written with the ones already gathered.
        while (binbuf_getatom(fresh, &typeindex, &valueindex, &a) == 0) {
            if (a.type == A_SEMI)
                flush();
            else if (message.size() < 256)
                message.push_back(a);
        }
        // Writes a last record that was not closed by a semicolon; after a closed one the message
        // is empty and this does nothing.
        flush();
    }
    object_free(fresh);
}

void send_assist(t_send *x, void *, long, long, char *s)
{
    assist_printf(s, "Message to Send to receive %s", x->channel->name->name);
}

long send_checkin(t_send *)
{
    return 0;
}

void nothing(t_object *) {}

void *send_new(t_symbol *name)
{
    auto *x = static_cast<t_send *>(object_alloc(s_send_class));
    if (!x)
        return nullptr;
    x->device = patcher_device();
    x->scheduler = scheduler_fromobject(&x->ob);
    x->channel = through_new(name);
    // Freeing the box here runs send_free with a null channel, which is why that function tests
    // it.
    if (!x->channel) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void send_free(t_send *x)
{
    if (x->channel)
        through_detach(x->channel);
}

// ---------------------------------------------------------------- receive

bool receive_connect(t_receive *x)
{
    return through_add(x->channel, x->scheduler, x->outlet) == 0;
}

// Runs later from the queue, when the box may have left its channel, hence the null test. It joins
// whatever channel the box holds by then, and a second failure is reported instead of queued
// again.
void receive_retry(t_receive *x, t_symbol *, long, t_atom *)
{
    if (x->channel && !receive_connect(x))
        object_error(&x->ob, "can't connect receive (probably busy)");
}

void receive_connect_or_retry(t_receive *x)
{
    if (!receive_connect(x))
        defer_low(x, fn(receive_retry), nullptr, 0, nullptr);
}

// The outlet is taken off the channel before the hold on the channel is given up. Clearing the
// pointer makes a second call harmless, so both a change of name and receive_free can use it.
void receive_leave(t_receive *x)
{
    if (!x->channel)
        return;
    through_rm(x->channel, x->scheduler, x->outlet);
    through_detach(x->channel);
    x->channel = nullptr;
}

void receive_doset(t_receive *x, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *name = argc > 0 && argv && argv[0].type == A_SYM ? argv[0].value.w_sym : gensym("");
    // Symbols are unique per name, so comparing pointers is enough. Setting the current name again
    // keeps the existing connection untouched.
    if (x->channel && x->channel->name == name)
        return;
    if (name == gensym("")) {
        receive_leave(x);
        return;
    }
    // The new channel is obtained before the old one is left: if that fails, the box goes on
    // receiving under its old name.
    t_through *next = through_new(name);
    if (!next)
        return;
    receive_leave(x);
    x->channel = next;
    receive_connect_or_retry(x);
}

void receive_set(t_receive *x, t_symbol *name)
{
    t_atom a;
    atom_setsym(&a, name ? name : gensym(""));
    // Changing the connection is main-thread work. On another thread the same function is queued,
    // so the name changes some time after this call returns.
    if (systhread_ismainthread())
        receive_doset(x, nullptr, 1, &a);
    else
        defer(x, fn(receive_doset), nullptr, 1, &a);
}

void receive_assist(t_receive *x, void *, long m, long, char *s)
{
    const char *name = x->channel ? x->channel->name->name : nullptr;
    if (m == ASSIST_INLET)
        assist_printf(s, "set Changes Receive Source (currently %s)", name ? name : "not assigned");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, "Message Received from send %s", name ? name : "");
}

void *receive_new(t_symbol *name)
{
    const bool named = name && name != gensym("");
    // Read as the box builds its inlets: a named receive has none.
    s_receive_class->noinlet = named;
    // The noinlet flag lives in the class, which all receive boxes share, so it has to be set
    // again for each box just before this allocation.
    auto *x = static_cast<t_receive *>(object_alloc(s_receive_class));
    if (!x)
        return nullptr;
    x->noname = !named;
    if (named) {
        x->channel = through_new(name);
        if (!x->channel) {
            object_free(x);
            return nullptr;
        }
        x->scheduler = scheduler_fromobject(&x->ob);
    }
    // The outlet must exist before the connection is made, because it is what gets registered with
    // the channel.
    x->outlet = outlet_new(x, nullptr);
    if (x->channel)
        receive_connect_or_retry(x);
    return x;
}

void receive_free(t_receive *x)
{
    receive_leave(x);
}

// Registers handlers that do nothing, so the class answers these messages without acting on them.
void add_box_menu(t_kivclass *c)
{
    // The box menu of these boxes comes with the patcher window's aids.
    class_addmethod(c, fn(nothing), "dblclick", A_CANT, 0);
    class_addmethod(c, fn(nothing), "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, fn(nothing), "objectspecific_itemchosen", A_CANT, 0);
}

} // namespace

void send_initclass()
{
    t_kivclass *c =
        class_new("send", fn(send_new), fn(send_free), long(sizeof(t_send)), nullptr, A_DEFSYM, 0);
    class_addmethod(c, fn(send_bang), "bang", 0);
    class_addmethod(c, fn(send_int), "int", A_LONG, 0);
    class_addmethod(c, fn(send_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(send_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(send_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(send_preset), "preset", 0);
    class_addmethod(c, fn(send_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(send_checkin), "checkin", A_CANT, 0);
    add_box_menu(c);
    s_send_class = register_box(c);
    class_alias(c, gensym("s"));
}

t_symbol *send_channelname(t_object *x)
{
    // The class comparison guards the cast below: an object of another class, or a call before the
    // class is registered, yields null.
    if (!x || !s_send_class || object_class(x) != s_send_class)
        return nullptr;
    auto *t = reinterpret_cast<t_send *>(x);
    return t->channel ? t->channel->name : nullptr;
}

t_symbol *receive_channelname(t_object *x)
{
    if (!x || !s_receive_class || object_class(x) != s_receive_class)
        return nullptr;
    auto *r = reinterpret_cast<t_receive *>(x);
    // Null also stands for a receive that has no channel at the moment.
    return r->channel ? r->channel->name : nullptr;
}

void receive_initclass()
{
    t_kivclass *c = class_new("receive", fn(receive_new), fn(receive_free), long(sizeof(t_receive)), nullptr,
                              A_DEFSYM, 0);
    class_addmethod(c, fn(receive_set), "set", A_DEFSYM, 0);
    class_addmethod(c, fn(receive_assist), "assist", A_CANT, 0);
    add_box_menu(c);
    s_receive_class = register_box(c);
    class_alias(c, gensym("r"));
}

} // namespace objects
