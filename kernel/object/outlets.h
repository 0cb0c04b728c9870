// What the inlet, proxy and object layers need of outlets beyond the public
// calls: the connection-record class and the class tests that tell outlets
// and inlets apart from other receivers.
#pragma once

#include "kiv_outlets.h"

#include <initializer_list>
#include <type_traits>

// Sets up the "dll" connection-record class (object-system start-up; later
// calls do nothing).
void dll_initclass(void);
// A new connection record: no neighbours, payload and flags 0. Null when
// memory is exhausted.
t_dll *dll_new(void);
// The class's free function: unlinks the record from its neighbours.
void dll_free(t_dll *x);

// Outlet flag beside the public ones: the owner's class has proxies, so its
// sends hide the announced inlet number (set when the outlet is made or the
// owner gets a proxy).
constexpr unsigned char OUTLET_FLAG_PROXYOWNER = 0x40;

// The outlet's type, when it is one with a typed fast path, in the two low
// flag bits (kept with the type when substitution swaps it), so that a send
// tests type, disabled flag and proxy mark with one comparison.
constexpr unsigned char OUTLET_KIND_MASK = 0x03;
constexpr unsigned char OUTLET_KIND_BANG = 0x01;
constexpr unsigned char OUTLET_KIND_INT = 0x02;
constexpr unsigned char OUTLET_KIND_FLOAT = 0x03;
constexpr unsigned char OUTLET_LEAN_MASK = OUTLET_KIND_MASK | OUTLET_FLAG_DISABLED | OUTLET_FLAG_PROXYOWNER;

// Marks the outlets of an object that has just been given a proxy.
void outlet_markproxyowner(void *owner);

// The proxy delivering on this thread, null when none is: without one there
// is no announced inlet number for a proxy owner's send to hide. Constant
// initialised, so that a read from another file calls no set-up routine.
extern constinit thread_local t_proxy *g_proxy_activeproxy __attribute__((tls_model("initial-exec")));

// The entries of the proxy class that its bang, int and float deliveries
// find, taken as the class was made, with the list they lie in: while the
// class keeps that list (and adds nothing to it), an inlet passes a message
// to a proxy without looking the method up, as the lookup would give the
// same entry. Null list: not made yet, or the class has grown past the
// length whose lookups may be kept.
struct t_proxydirect {
    t_kivclass *c;
    t_messlist *list;
    t_atom_long count;
    t_messlist *bang, *integer, *real;
};
extern t_proxydirect g_proxy_direct;

// The method of entry e (one of the above, for selector sel) when rx is a
// live proxy whose class still has the list the entry was taken from;
// null when the full lookup must answer.
inline method proxy_directfn(const void *rx, const t_messlist *e, const t_symbol *sel)
{
    const t_proxydirect &d = g_proxy_direct;
    const auto *r = static_cast<const t_tinyobject *>(rx);
    if (d.list && r->messlist == d.list + 1 && r->magic == KIV_OBJECT_MAGIC && d.c->messlist == d.list &&
        d.c->count == d.count && !(d.c->flags & CLASS_FLAG_OBJECTMETHODS) && e && e->sym == sel)
        return e->fun;
    return nullptr;
}

// outlet_substmess for a sender that may reach only leftmost inlets: a
// connection to any other inlet posts "grab: can only connect to leftmost
// inlet" on behalf of the outlet's owner and is passed over.
t_atom_long outlet_substmess_leftmost(void *o, t_outlet *subst, t_symbol *s, short argc, t_atom *argv);

// 1 when x is a live object of the class "outlet" / "inlet".
bool outlet_isoutlet(const void *x);
bool inlet_isinlet(const void *x);

// The class record of an object, read from entry 0 of its message list.
inline t_kivclass *delivery_classof(const void *x)
{
    return reinterpret_cast<t_kivclass *>(static_cast<const t_object *>(x)->messlist[-1].sym);
}

// 1 when x is a live object (header magic) of any class.
inline bool delivery_isobject(const void *x)
{
    return x && static_cast<const t_tinyobject *>(x)->magic == KIV_OBJECT_MAGIC &&
           static_cast<const t_tinyobject *>(x)->messlist;
}

// Inlets and outlets share the shape of their classes, their owners and the
// lists the owners keep of them.

// A method of such a class: what class_addmethod takes, with up to two
// argument types.
struct t_delivery_methoddecl {
    method fn;
    const char *name;
    short type1 = 0;
    short type2 = 0;
};

// A class of connection ends: tiny objects without attributes, answering the
// methods in the order given, registered in "nobox". Null when the class
// cannot be made.
t_kivclass *delivery_class_new(const char *name, method freefn, long size,
                               std::initializer_list<t_delivery_methoddecl> methods);

// True when owner may keep inlets or outlets (kind names which in the error):
// null, or a live object that is not tiny.
bool delivery_ownerok(void *owner, const char *kind);

// Asks the patcher of the owner's box to drop the cords at end (one of the
// owner's inlets or outlets) before it goes.
void delivery_freelines(t_object *owner, void *end);

// Takes x out of the owner's list that starts at *head and goes on through
// next; false when x is not in it.
template <class T> bool delivery_unlink(T **head, T *x, T *T::*next)
{
    T **p = head;
    while (*p && *p != x)
        p = &((*p)->*next);
    if (!*p)
        return false;
    *p = x->*next;
    return true;
}

// Truncation toward zero that stays defined for values outside the integer
// range (clamped) and for NaN (0).
t_atom_long delivery_trunc(double f);

// Function-pointer casts between the shapes methods are stored in and the
// shapes they are called with. Going through void(*)() states that the
// signature is known from elsewhere (the message-list entry's types).
template <class To, class From> inline To delivery_fn(From f)
{
    if constexpr (std::is_pointer_v<From> && std::is_void_v<std::remove_pointer_t<From>>)
        return reinterpret_cast<To>(f);
    else
        return reinterpret_cast<To>(reinterpret_cast<void (*)()>(f));
}

template <class From> inline method delivery_method(From f)
{
    return delivery_fn<method>(f);
}
