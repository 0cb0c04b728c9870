// Proxies: let an object take any message in any inlet with its ordinary
// methods and still learn which inlet it came through.
//
// A proxy sits behind one inlet of its owner and forwards every message,
// announcing its inlet number twice: in a word of the owner's choosing and
// in per-thread state that proxy_getinlet reads. Outlets of proxy owners
// hide the announcement while they send, so that a message coming back to
// the owner's first inlet is not taken for a proxy message.
#include "kernel/object/object_internal.h"
#include "kernel/object/outlets.h"
#include "kiv.h"

#include <atomic>
#include <mutex>

t_proxydirect g_proxy_direct = {};

// The proxy delivering on this thread.
constinit thread_local t_proxy *g_proxy_activeproxy __attribute__((tls_model("initial-exec"))) = nullptr;

namespace
{

using t_bangfn = void (*)(void *);
using t_intfn = void (*)(void *, t_atom_long);
using t_floatfn = void (*)(void *, double);
using t_gimmefn = void (*)(void *, t_symbol *, long, t_atom *);

t_kivclass *s_proxy_class;
std::once_flag s_proxy_once;
t_symbol *s_sym_nobox;

// The number the proxy delivering on this thread announces.
thread_local t_atom_long s_proxy_activeid __attribute__((tls_model("initial-exec")));

// Announces the proxy for the length of one delivery and puts everything
// back afterwards, whatever the owner's method did, so nested deliveries
// through other proxies each see their own number.
class t_proxy_announcement
{
  public:
    explicit t_proxy_announcement(t_proxy *x)
        : m_x(x), m_word(0), m_proxy(g_proxy_activeproxy), m_id(s_proxy_activeid)
    {
        if (x->p_numberstore) {
            m_word = *x->p_numberstore;
            *x->p_numberstore = x->p_inletnum;
        }
        g_proxy_activeproxy = x;
        s_proxy_activeid = x->p_inletnum;
    }
    ~t_proxy_announcement()
    {
        g_proxy_activeproxy = m_proxy;
        s_proxy_activeid = m_id;
        if (m_x->p_numberstore)
            *m_x->p_numberstore = m_word;
    }
    t_proxy_announcement(const t_proxy_announcement &) = delete;
    t_proxy_announcement &operator=(const t_proxy_announcement &) = delete;

  private:
    t_proxy *m_x;
    t_atom_long m_word;
    t_proxy *m_proxy;
    t_atom_long m_id;
};

void proxy_missing(t_proxy *x, t_symbol *s)
{
    error("%s doesn't understand \"%s\"", object_classname(x->p_owner)->name, s->name);
}

void proxy_bang(t_proxy *x)
{
    t_proxy_announcement a(x);
    if (x->p_bang)
        delivery_fn<t_bangfn>(x->p_bang)(x->p_owner);
    else
        proxy_missing(x, ps_bang);
}

void proxy_int(t_proxy *x, t_atom_long n)
{
    t_proxy_announcement a(x);
    if (x->p_int)
        delivery_fn<t_intfn>(x->p_int)(x->p_owner, n);
    else
        proxy_missing(x, ps_int);
}

void proxy_float(t_proxy *x, double f)
{
    t_proxy_announcement a(x);
    if (x->p_float)
        delivery_fn<t_floatfn>(x->p_float)(x->p_owner, f);
    else
        proxy_missing(x, ps_float);
}

void proxy_list(t_proxy *x, t_symbol *s, short argc, t_atom *argv)
{
    t_proxy_announcement a(x);
    if (x->p_list)
        delivery_fn<t_gimmefn>(x->p_list)(x->p_owner, s, argc, argv);
    else
        typedmess(x->p_owner, s, argc, argv);
}

void proxy_anything(t_proxy *x, t_symbol *s, short argc, t_atom *argv)
{
    t_proxy_announcement a(x);
    if (x->p_anythingmap)
        object_method(x->p_owner, x->p_anythingmap, s, static_cast<t_atom_long>(argc), argv);
    else
        typedmess(x->p_owner, s, argc, argv);
}

void proxy_anythingmap(t_proxy *x, t_symbol *s)
{
    x->p_anythingmap = s;
}

t_atom_long proxy_checkin(t_proxy *x, t_symbol *t)
{
    t_object *owner = x->p_owner;
    if (!owner || !delivery_isobject(owner))
        return 1;
    if (zgetfn(owner, t) || zgetfn(owner, ps_anything))
        return 0;
    if (t != ps_list && t != ps_float && t != ps_int)
        return 1;
    return (zgetfn(owner, ps_int) || zgetfn(owner, ps_float)) ? 0 : 1;
}

void proxy_free(t_proxy *) {}

void proxy_makeclass()
{
    s_sym_nobox = gensym("nobox");
    t_kivclass *c = class_new("proxy", delivery_method(proxy_new), delivery_method(proxy_free),
                              sizeof(t_proxy), nullptr, A_CANT, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    class_addmethod(c, delivery_method(proxy_bang), "bang", 0);
    class_addmethod(c, delivery_method(proxy_int), "int", A_LONG, 0);
    class_addmethod(c, delivery_method(proxy_float), "float", A_FLOAT, 0);
    class_addmethod(c, delivery_method(proxy_list), "list", A_GIMME, 0);
    class_addmethod(c, delivery_method(proxy_anything), "anything", A_GIMME, 0);
    class_addmethod(c, delivery_method(proxy_anythingmap), "anythingmap", A_CANT, 0);
    class_addmethod(c, delivery_method(proxy_checkin), "checkin", A_CANT, 0);
    class_register(s_sym_nobox, c);
    s_proxy_class = c;
    // Lookups of a list longer than this are never kept.
    if (!c->methods || c->count <= CLASS_MESSLIST_SCANMAX)
        g_proxy_direct = {c,
                          c->messlist,
                          c->count,
                          class_fastlookup(c, ps_bang),
                          class_fastlookup(c, ps_int),
                          class_fastlookup(c, ps_float)};
}

// The part every constructor shares: the proxy, without an inlet yet.
t_proxy *proxy_make(void *owner, t_atom_long id, t_atom_long *store)
{
    proxy_initclass();
    if (!s_proxy_class)
        return nullptr;
    if (owner && (!delivery_isobject(owner) || delivery_classof(owner)->tiny)) {
        bug("proxy_new: %s: object has no inlet list", object_classname(owner)->name);
        return nullptr;
    }
    auto *x = static_cast<t_proxy *>(object_alloc(s_proxy_class));
    if (!x)
        return nullptr;
    auto *o = static_cast<t_object *>(owner);
    x->p_numberstore = store;
    x->p_owner = o;
    x->p_inletnum = id;
    x->p_int = o ? zgetfn(o, ps_int) : nullptr;
    x->p_bang = o ? zgetfn(o, ps_bang) : nullptr;
    x->p_float = o ? zgetfn(o, ps_float) : nullptr;
    x->p_list = o ? zgetfn(o, ps_list) : nullptr;
    x->p_anythingmap = nullptr;
    x->p_inlet = nullptr;
    if (store)
        *store = 0;
    if (o) { // outlets of this class now hide the announcement while they send
        std::atomic_ref<t_atom_long>(delivery_classof(o)->flags)
            .fetch_or(CLASS_FLAG_PROXYOWNER, std::memory_order_relaxed);
        outlet_markproxyowner(o);
    }
    return x;
}

t_proxy *proxy_attach(t_proxy *x, t_inlet *in)
{
    if (!x)
        return nullptr;
    if (!in) {
        object_free(x);
        return nullptr;
    }
    x->p_inlet = in;
    return x;
}

} // namespace

void proxy_initclass(void)
{
    std::call_once(s_proxy_once, proxy_makeclass);
}

t_proxy *proxy_new(void *owner, t_atom_long id, t_atom_long *store)
{
    t_proxy *x = proxy_make(owner, id, store);
    return x ? proxy_attach(x, c_inlet_new(owner, x, nullptr, nullptr)) : nullptr;
}

t_proxy *proxy_append(void *owner, t_atom_long id, t_atom_long *store)
{
    t_proxy *x = proxy_make(owner, id, store);
    return x ? proxy_attach(x, inlet_append(owner, x, nullptr, nullptr)) : nullptr;
}

t_proxy *proxy_insert(void *owner, t_atom_long id, t_atom_long *store, t_proxy *prev)
{
    t_proxy *x = proxy_make(owner, id, store);
    return x ? proxy_attach(x, inlet_insert_after(owner, x, nullptr, nullptr, prev ? prev->p_inlet : nullptr))
             : nullptr;
}

t_proxy *proxy_new_forinlet(void *owner, t_atom_long id, t_atom_long *store, t_inlet *inlet)
{
    t_proxy *x = proxy_make(owner, id, store);
    if (x && inlet) {
        inlet->i_receiver = x;
        x->p_inlet = inlet;
    }
    return x;
}

t_inlet *proxy_setinletptr(t_proxy *x, t_inlet *inlet)
{
    if (!x)
        return nullptr;
    t_inlet *former = x->p_inlet;
    if (former)
        former->i_receiver = x->p_owner;
    if (inlet)
        inlet->i_receiver = x;
    x->p_inlet = inlet;
    return former;
}

t_inlet *proxy_getinletptr(t_proxy *x)
{
    return x ? x->p_inlet : nullptr;
}

void proxy_delete(t_proxy *x)
{
    if (!x)
        return;
    if (t_inlet *in = x->p_inlet) {
        x->p_inlet = nullptr;
        inlet_delete(in);
    }
    object_free(x);
}

t_atom_long proxy_getinlet(void *owner)
{
    t_proxy *active = g_proxy_activeproxy;
    // The owner of the delivering proxy (the usual caller) passed the object
    // test when the proxy was made.
    if (!active || !owner ||
        (active->p_owner != owner && (!delivery_isobject(owner) || delivery_classof(owner)->tiny)))
        return 0;
    for (auto *in = static_cast<t_inlet *>(static_cast<t_object *>(owner)->inlets); in; in = in->i_next)
        if (in->i_receiver == active)
            return s_proxy_activeid;
    return 0;
}

t_atom_long proxy_enteroutlet_formaster(void *owner)
{
    t_atom_long n = proxy_getinlet(owner);
    if (n)
        s_proxy_activeid = 0;
    return n;
}

void proxy_exitoutlet_formaster(void *owner, t_atom_long number)
{
    t_proxy *active = g_proxy_activeproxy;
    if (number && active && active->p_owner == owner)
        s_proxy_activeid = number;
}
