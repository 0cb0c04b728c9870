// Inlets: the receiving ends of patch cords other than an object's first.
//
// A typed inlet calls one method of its receiver, found once when the inlet
// is made, and converts between int and float where that applies; an inlet
// without a selector passes every message on. Inlets also keep the outlets
// connected to them and answer the type check of outlet_add.
#include "kernel/object/dispatch_memo.h"
#include "kernel/object/outlets.h"
#include "kiv.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

using t_bangfn = void (*)(void *);
using t_intfn = void (*)(void *, t_atom_long);
using t_floatfn = void (*)(void *, double);
using t_fixfixfn = void (*)(void *, t_atom_long, t_atom_long);
using t_gimmefn = void (*)(void *, t_symbol *, long, t_atom *);

// Null until the first inlet_class() call. inlet_isinlet reads it directly and does not make the
// class, so it answers false until then.
t_kivclass *s_inlet_class;
std::once_flag s_inlet_once;

// "in1" to "in9" and "ft1" to "ft9": inlet n calls entry n-1.
t_symbol *s_expr_fixsyms[9];
t_symbol *s_expr_floatsyms[9];

t_symbol *s_sym_fixfix;
t_symbol *s_sym_checkin;
t_symbol *s_sym_container;
t_symbol *s_sym_nobox;

void inlet_makeclass()
{
    // Room for two letters, one digit and the terminator. This holds because i + 1 never goes past
    // 9.
    char name[4] = {};
    for (int i = 0; i < 9; ++i) {
        std::snprintf(name, sizeof name, "in%d", i + 1);
        s_expr_fixsyms[i] = gensym(name);
        std::snprintf(name, sizeof name, "ft%d", i + 1);
        s_expr_floatsyms[i] = gensym(name);
    }
    s_sym_fixfix = gensym("fixfix");
    s_sym_checkin = gensym("checkin");
    s_sym_container = gensym("obex_container");
    s_sym_nobox = gensym("nobox");

    s_inlet_class = delivery_class_new("inlet", delivery_method(inlet_free), sizeof(t_inlet),
                                       {{delivery_method(inlet_bang), "bang"},
                                        {delivery_method(inlet_int), "int", A_LONG},
                                        {delivery_method(inlet_float), "float", A_FLOAT},
                                        {delivery_method(inlet_fixfix), "fixfix", A_LONG, A_LONG},
                                        {delivery_method(inlet_list), "list", A_GIMME},
                                        {delivery_method(inlet_anything), "anything", A_GIMME},
                                        {delivery_method(inlet_checkin), "checkin", A_CANT}});
}

// Makes the class on first use. call_once lets one thread run inlet_makeclass while other callers
// wait, so whoever returns from here also finds the symbols and the two name tables filled in.
t_kivclass *inlet_class()
{
    std::call_once(s_inlet_once, inlet_makeclass);
    return s_inlet_class;
}

// Gives the address of the owner's list field, not its value, so that callers can replace the
// first inlet as well as walk the list.
t_inlet **inlet_listhead(void *owner)
{
    return reinterpret_cast<t_inlet **>(&static_cast<t_object *>(owner)->inlets);
}

// A placeholder is an object that sits in an owner's inlet list only to hold the extension table
// while there is no inlet to hold it. Counting and indexing must not take it for an inlet.
bool inlet_isplaceholder(const void *x)
{
    inlet_class(); // the placeholder's name is interned with the class
    return delivery_isobject(x) && object_classname_compare(const_cast<void *>(x), s_sym_container);
}

// Step one of every constructor: the record, not yet linked.
t_inlet *inlet_make(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname)
{
    t_kivclass *c = inlet_class();
    // Checked before anything is allocated, so a refusal leaves nothing to undo.
    if (!c || !delivery_ownerok(owner, "inlet"))
        return nullptr;
    auto *x = static_cast<t_inlet *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->i_receiver = receiver;
    x->i_owner = static_cast<t_object *>(owner);
    x->i_selector = sel;
    // getfn says "doesn't understand" now, when the receiver lacks the
    // method, rather than at every message.
    x->i_method = methodname ? getfn(static_cast<t_object *>(receiver), methodname) : delivery_method(nullfn);
    x->i_next = nullptr;
    x->i_connections = nullptr;
    x->i_obex = nullptr;
    return x;
}

// Takes the extension table over from the placeholder at the head of the
// owner's list and frees the placeholder (which unlinks itself).
void inlet_absorb_placeholder(t_inlet *x, t_inlet *placeholder)
{
    x->i_obex = placeholder->i_obex;
    // The table is moved, not shared. Once this is null, freeing the placeholder can no longer
    // reach the table that x now holds.
    placeholder->i_obex = nullptr;
    object_free(placeholder);
}

inline void inlet_call_gimme(t_inlet *x, t_symbol *s, short argc, t_atom *argv)
{
    delivery_fn<t_gimmefn>(x->i_method)(x->i_receiver, s, argc, argv);
}

// A message with its atoms: to the inlet's method when it is the inlet's
// selector (else refused with the words given), or on to the receiver as it
// stands when the inlet has no selector.
inline void inlet_pass(t_inlet *x, t_symbol *s, short argc, t_atom *argv, const char *refusal)
{
    if (t_symbol *sel = x->i_selector) {
        if (sel == s)
            inlet_call_gimme(x, s, argc, argv);
        else
            object_error(x->i_owner, "%s", refusal);
    } else if (auto *r = static_cast<t_object *>(x->i_receiver)) {
        // A message for an inlet with neither selector nor receiver is dropped without a word,
        // since the branch above is skipped when the receiver is null.
        typedmess(r, s, argc, argv);
    }
}

} // namespace

// Compares class pointers, so a placeholder, which is of another class, does not pass.
bool inlet_isinlet(const void *x)
{
    return delivery_isobject(x) && s_inlet_class && delivery_classof(x) == s_inlet_class;
}

// ---------------------------------------------------------------- creating

t_inlet *c_inlet_new(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname)
{
    // Puts the new inlet at the front of the owner's list, so inlets made last come first: making
    // 3, then 2, then 1 leaves the list 1, 2, 3. inlet_append is the counterpart that adds at the
    // end.
    t_inlet *x = inlet_make(owner, receiver, sel, methodname);
    // Without an owner there is no list to join; the inlet is returned unlinked and the caller has
    // to keep track of it.
    if (!x || !owner)
        return x;
    t_inlet **head = inlet_listhead(owner);
    // The owner's extension table is kept on the first inlet of its list. A new first inlet must
    // therefore take it over, from a placeholder or from the inlet that was first until now.
    if (t_inlet *first = *head) {
        if (inlet_isplaceholder(first)) {
            inlet_absorb_placeholder(x, first);
        } else if (first->i_obex) {
            x->i_obex = first->i_obex;
            first->i_obex = nullptr;
        }
    }
    // The head is read again here and not taken from first, because an absorbed placeholder has
    // been freed and has taken itself off the list.
    x->i_next = *head;
    *head = x;
    return x;
}

t_inlet *inlet_new(void *owner, const char *msg)
{
    // The one name serves as both the selector and the method to call. A null msg makes an inlet
    // that passes every message on to the owner.
    t_symbol *s = msg ? gensym(msg) : nullptr;
    return c_inlet_new(owner, owner, s, s);
}

t_inlet *inlet4(void *owner, void *receiver, const char *msg, const char *methodname)
{
    // Selector and method may differ here, so that messages of one name can call a method of
    // another name in a separate receiver. Either may be null: without a selector every message is
    // passed on, and without a method name nullfn is installed.
    return c_inlet_new(owner, receiver, msg ? gensym(msg) : nullptr,
                       methodname ? gensym(methodname) : nullptr);
}

namespace
{
t_inlet *inlet_numbered(void *owner, short n, t_symbol *sel, t_symbol **names)
{
    // Must come before names[n - 1] is read, as the tables have nine entries: n = 1 reads entry 0
    // and n = 9 reads entry 8.
    if (n < 1 || n > 9) {
        error("- external object error:");
        error("inlet %ld out of range", static_cast<long>(n));
        return nullptr;
    }
    return c_inlet_new(owner, owner, sel, names[n - 1]);
}
} // namespace

t_inlet *intin(void *owner, short n)
{
    // The class has to exist first, because making it fills the name table. An entry read too
    // early would be null, and inlet_make would then install nullfn instead of the numbered
    // method.
    if (!inlet_class())
        return nullptr;
    // For n = 3 this makes an inlet with the selector int that calls the owner's "in3" method. A
    // float arriving there is converted by inlet_float and calls the same method.
    return inlet_numbered(owner, n, ps_int, s_expr_fixsyms);
}

t_inlet *floatin(void *owner, short n)
{
    if (!inlet_class())
        return nullptr;
    // For n = 3 this makes an inlet with the selector float that calls "ft3"; inlet_int converts
    // an int for it.
    return inlet_numbered(owner, n, ps_float, s_expr_floatsyms);
}

t_inlet *inlet_append(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname)
{
    t_inlet *x = inlet_make(owner, receiver, sel, methodname);
    if (!x || !owner)
        return x;
    // Appending leaves the first inlet in place, and the extension table with it. Only a
    // placeholder at the head needs its table moved.
    t_inlet **head = inlet_listhead(owner);
    if (t_inlet *first = *head; first && inlet_isplaceholder(first)) {
        if (first->i_next)
            error("%s: inlet obex_container should be only inlet, but is not", object_classname(owner)->name);
        // Freeing the placeholder unlinks it; whatever stood behind it stays.
        inlet_absorb_placeholder(x, first);
    }
    // The walk starts after the placeholder is gone, since absorbing it changes the head. On an
    // empty list p stays at the head itself, and x becomes the first inlet.
    t_inlet **p = head;
    while (*p)
        p = &(*p)->i_next;
    *p = x;
    return x;
}

t_inlet *inlet_insert_after(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname, t_inlet *prev)
{
    // With no inlet to follow, the new one goes to the front.
    if (!prev)
        return c_inlet_new(owner, receiver, sel, methodname);
    // The list is cut behind prev so that inlet_append, which adds at the end, lands right after
    // it. With A, B, C and prev = A, the list is cut to A, grows to A, X, and gets B, C back
    // behind X. prev has to be on this owner's list, because the append starts from the owner's
    // head.
    t_inlet *rest = prev->i_next;
    prev->i_next = nullptr;
    t_inlet *x = inlet_append(owner, receiver, sel, methodname);
    if (!x) {
        prev->i_next = rest;
        return nullptr;
    }
    // An ownerless inlet was not linked behind prev, so in that case prev itself gets its tail
    // back.
    if (owner)
        x->i_next = rest;
    else
        prev->i_next = rest;
    return x;
}

// ---------------------------------------------------------------- removing

void inlet_free(t_inlet *x)
{
    // A table still held here is freed with the inlet. inlet_delete, which removes one inlet from
    // an owner that lives on, moves the table elsewhere before it gets this far.
    if (x->i_obex) {
        object_free(x->i_obex);
        x->i_obex = nullptr;
    }
    // An inlet freed while outlets still lead to it would leave those outlets
    // delivering to freed memory: cut them first (each cut drops its
    // back-reference).
    while (t_dll *b = x->i_connections) {
        if (outlet_isoutlet(b->d_x2))
            outlet_rm(b->d_x2, x);
        // outlet_rm may already have freed b, so b is only compared as an address here and not
        // read. If it is still the head, nobody removed it. Either way the head moves on, and the
        // loop ends.
        if (x->i_connections == b) { // the outlet did not know it: drop it here
            x->i_connections = b->d_next;
            object_free(b);
        }
    }
    // An inlet without an owner was never put on a list, so there is nothing to unlink.
    if (t_object *owner = x->i_owner)
        if (!delivery_unlink(inlet_listhead(owner), x, &t_inlet::i_next))
            bug("inlet: %s: didn't find it", object_classname(owner)->name);
}

void inlet_delete(t_inlet *x)
{
    if (!inlet_isinlet(x))
        return;
    t_object *owner = x->i_owner;
    if (owner)
        delivery_freelines(owner, x);
    // The table belongs to the owner's whole life, not to this inlet's. It goes to the next inlet,
    // which becomes first once x is unlinked, or to a new placeholder when x is the last one.
    if (x->i_obex) {
        if (x->i_next) {
            x->i_next->i_obex = x->i_obex;
        } else if (owner) {
            auto *holder = static_cast<t_inlet *>(object_new(s_sym_nobox, s_sym_container, owner));
            if (holder) {
                holder->i_obex = x->i_obex;
                // The holder takes this inlet's place once it is unlinked.
                t_inlet **head = inlet_listhead(owner);
                // Should the holder have put itself at the front, it is taken out again. Otherwise
                // clearing its i_next below would cut x off the list, and inlet_free would not
                // find x there.
                if (*head == holder)
                    *head = holder->i_next;
                holder->i_next = nullptr;
                x->i_next = holder;
            } else {
                // No holder: keep the table where it is rather than lose it.
                return;
            }
        }
        // Cleared after the hand-over, because inlet_free frees whatever table it still finds on
        // the inlet.
        x->i_obex = nullptr;
    }
    object_free(x);
}

// ---------------------------------------------------------------- receivers and queries

void inlet_to(t_inlet *x, void *receiver)
{
    // Only the receiver changes. A typed inlet keeps the method found for the receiver it was made
    // with, so the new one must be an object that this same function can work on.
    if (x)
        x->i_receiver = receiver;
}

void inlet_chain(t_inlet *x)
{
    // Tells an outlet that serves as receiver which inlet feeds it; for other receivers nothing
    // happens. inlet_to does not set this field, so the call belongs after the receiver is in
    // place.
    if (x && outlet_isoutlet(x->i_receiver))
        static_cast<t_outlet *>(x->i_receiver)->o_feedinlet = x;
}

// Counts the object's own first inlet, unless its class has noinlet, plus the listed ones. An
// owner with two listed inlets gives 3, or 2 with noinlet, and a placeholder adds nothing.
t_atom_long inlet_count(void *owner)
{
    if (!delivery_isobject(owner) || delivery_classof(owner)->tiny)
        return 0;
    t_atom_long n = delivery_classof(owner)->noinlet ? 0 : 1;
    for (t_inlet *in = *inlet_listhead(owner); in; in = in->i_next)
        if (!inlet_isplaceholder(in))
            ++n;
    return n;
}

void *inlet_nth(void *owner, t_atom_long index)
{
    if (!owner || index < 0)
        return nullptr;
    // Index 0 stands for the object itself, whose first inlet is not a list entry. Listed inlets
    // therefore start at 1.
    if (index == 0)
        return owner;
    if (!delivery_isobject(owner) || delivery_classof(owner)->tiny)
        return nullptr;
    t_inlet *in = *inlet_listhead(owner);
    if (in && inlet_isplaceholder(in))
        return nullptr;
    // With the list A, B and index 2, the count drops to 1 and moves on to B, then drops to 0 and
    // stops there. Index 3 runs off the end and gives null.
    while (in && --index)
        in = in->i_next;
    return in;
}

void inlet_notify(t_inlet *x, void *outlet, t_dll *connection)
{
    if (!x)
        return;
    // A connection means add a record, and null means remove the one for this outlet.
    if (connection) {
        if (!outlet_isoutlet(outlet)) {
            object_error(x->i_owner, "inlet: can only be connected to outlets");
            return;
        }
        for (t_dll *b = x->i_connections; b; b = b->d_next)
            if (b->d_x2 == outlet) {
                // Reported, but the record is still added. Two records for one outlet then need
                // two removals, and the newest goes first.
                bug("inlet_notify: already in table");
                break;
            }
        t_dll *b = dll_new();
        if (!b)
            return;
        b->d_x1 = connection;
        // Removal here and the clean-up in inlet_free both find the outlet through d_x2.
        b->d_x2 = outlet;
        b->d_next = x->i_connections;
        if (b->d_next)
            b->d_next->d_prev = b;
        x->i_connections = b;
        return;
    }
    for (t_dll *b = x->i_connections; b; b = b->d_next) {
        if (b->d_x2 == outlet) {
            // The head has to step past b before b is freed, or it would point to freed memory.
            if (x->i_connections == b)
                x->i_connections = b->d_next;
            object_free(b); // unlinks it from its neighbours
            return;
        }
    }
    bug("disconnect: not in inlet");
    inlet_print(x);
}

// Answers 0 when the inlet takes messages of type t and 1 when it does not. Int and float accept
// each other because the receiving methods convert between them.
t_atom_long inlet_checkin(t_inlet *x, t_symbol *t)
{
    if (!x)
        return 1;
    if (t_symbol *sel = x->i_selector) {
        if (t == sel)
            return 0;
        if ((t == ps_int && sel == ps_float) || (t == ps_float && sel == ps_int))
            return 0;
        if ((sel == ps_int || sel == ps_float) && t == ps_list)
            return 0;
        return 1;
    }
    // An inlet without a selector leaves the answer to its receiver if that has a checkin method;
    // otherwise it accepts everything.
    auto *r = static_cast<t_object *>(x->i_receiver);
    if (r && delivery_isobject(r) && zgetfn(r, s_sym_checkin))
        return reinterpret_cast<t_atom_long>(object_method(r, s_sym_checkin, t));
    return 0;
}

void inlet_print(t_inlet *x)
{
    if (!x)
        return;
    char line[POST_LINE_SIZE] = "inlet:";
    size_t used = std::strlen(line);
    for (t_dll *b = x->i_connections; b && used + 1 < sizeof line; b = b->d_next) {
        const char *name = object_classname(b->d_x2)->name;
        int n = std::snprintf(line + used, sizeof line - used, " %s", name);
        if (n < 0)
            break;
        // snprintf returns the length it wanted, not what fitted, so used can go past the buffer
        // after a cut name. The loop condition catches that before the next write.
        used += static_cast<size_t>(n);
    }
    post("%s", line);
}

// ---------------------------------------------------------------- receiving

void inlet_bang(t_inlet *x)
{
    if (t_symbol *sel = x->i_selector) {
        if (sel == ps_bang)
            delivery_fn<t_bangfn>(x->i_method)(x->i_receiver);
        else
            object_error(x->i_owner, "inlet: bang: wrong message %s", sel->name);
    } else if (auto *r = static_cast<t_object *>(x->i_receiver)) {
        // A direct function is tried first, and null means the ordinary lookup. The receiver's
        // method is found at each message here, whereas a typed inlet uses the one stored in
        // i_method.
        method fn = proxy_directfn(r, g_proxy_direct.bang, ps_bang);
        delivery_fn<t_bangfn>(fn ? fn : dispatch_getfn(r, ps_bang))(r);
    }
}

void inlet_int(t_inlet *x, t_atom_long n)
{
    if (t_symbol *sel = x->i_selector) {
        if (sel == ps_int)
            delivery_fn<t_intfn>(x->i_method)(x->i_receiver, n);
        else if (sel == ps_float)
            delivery_fn<t_floatfn>(x->i_method)(x->i_receiver, static_cast<double>(n));
        else
            object_error(x->i_owner, "inlet: int: wrong message or type %s", sel->name);
    } else if (auto *r = static_cast<t_object *>(x->i_receiver)) {
        method fn = proxy_directfn(r, g_proxy_direct.integer, ps_int);
        delivery_fn<t_intfn>(fn ? fn : dispatch_getfn(r, ps_int))(r, n);
    }
}

void inlet_float(t_inlet *x, double f)
{
    if (t_symbol *sel = x->i_selector) {
        if (sel == ps_float)
            delivery_fn<t_floatfn>(x->i_method)(x->i_receiver, f);
        else if (sel == ps_int)
            delivery_fn<t_intfn>(x->i_method)(x->i_receiver, delivery_trunc(f));
        else
            object_error(x->i_owner, "inlet: float: wrong message or type %s", sel->name);
    } else if (auto *r = static_cast<t_object *>(x->i_receiver)) {
        method fn = proxy_directfn(r, g_proxy_direct.real, ps_float);
        delivery_fn<t_floatfn>(fn ? fn : dispatch_getfn(r, ps_float))(r, f);
    }
}

void inlet_fixfix(t_inlet *x, t_atom_long a, t_atom_long b)
{
    if (t_symbol *sel = x->i_selector) {
        if (sel == s_sym_fixfix)
            delivery_fn<t_fixfixfn>(x->i_method)(x->i_receiver, a, b);
        else
            object_error(x->i_owner, "inlet: fixfix: wrong message or type %s", sel->name);
    } else if (auto *r = static_cast<t_object *>(x->i_receiver)) {
        // Two ints are not converted to anything else: a typed inlet must have exactly the
        // selector fixfix, and an untyped one needs a receiver with that method.
        delivery_fn<t_fixfixfn>(getfn(r, s_sym_fixfix))(r, a, b);
    }
}

void inlet_list(t_inlet *x, t_symbol *, short argc, t_atom *argv)
{
    // The sender's symbol is ignored and ps_list put in its place, so the selector test in
    // inlet_pass does not depend on what the caller supplied.
    inlet_pass(x, ps_list, argc, argv, "inlet: list: wrong message or type");
}

void inlet_anything(t_inlet *x, t_symbol *s, short argc, t_atom *argv)
{
    inlet_pass(x, s, argc, argv, "inlet: wrong message or type");
}
