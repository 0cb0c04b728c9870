// pack (list): the values arriving at its inlets combined into one list.
// Each inlet sets one element, which keeps the type it was created with; a
// message at the left inlet sends them all.
#include "objects/objects.h"

#include <algorithm>
#include <vector>

namespace objects
{
namespace
{

t_kivclass *s_pack_class;

struct t_pack {
    t_object ob;
    short count;
    t_atom *elements;
    t_proxy **proxies; // count - 1, for the inlets right of the first
    t_atom_long inletnum;
    void *outlet;
};

// A value converted to the type of the element it goes into.
void store(t_atom &element, const t_atom &v)
{
    switch (element.type) {
    case A_LONG:
        atom_setlong(&element, atom_as_long(v));
        break;
    case A_FLOAT:
        atom_setfloat(&element, atom_as_double(v));
        break;
    default:
        atom_setsym(&element, v.type == A_SYM ? v.value.w_sym : gensym(""));
        break;
    }
}

// The word the proxies announce in is 0 unless one of them delivers: a
// message at the left inlet then needs no look at the thread's proxy.
long inlet_of(t_pack *x)
{
    return x->inletnum ? long(proxy_getinlet(x)) : 0;
}

void output(t_pack *x)
{
    if (x->elements[0].type == A_SYM)
        outlet_anything(x->outlet, x->elements[0].value.w_sym, short(x->count - 1), x->elements + 1);
    else
        outlet_list(x->outlet, nullptr, x->count, x->elements);
}

void set_and_maybe_send(t_pack *x, const t_atom &v)
{
    const long i = inlet_of(x);
    if (i < 0 || i >= x->count)
        return;
    store(x->elements[i], v);
    if (i == 0)
        output(x);
}

void pack_int(t_pack *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    set_and_maybe_send(x, a);
}

void pack_float(t_pack *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    set_and_maybe_send(x, a);
}

void pack_symbol(t_pack *x, t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s);
    set_and_maybe_send(x, a);
}

void pack_bang(t_pack *x)
{
    if (inlet_of(x) == 0)
        output(x);
}

// Atoms into elements from index `from`, as far as both reach.
void spread(t_pack *x, long from, long argc, t_atom *argv)
{
    const long n = std::min<long>(argc, x->count - from);
    for (long k = 0; k < n; ++k)
        store(x->elements[from + k], argv[k]);
}

void pack_list(t_pack *x, t_symbol *, long argc, t_atom *argv)
{
    const long i = inlet_of(x);
    if (i < 0 || i >= x->count)
        return;
    spread(x, i, argc, argv);
    if (i == 0)
        output(x);
}

void pack_set(t_pack *x, t_symbol *, long argc, t_atom *argv)
{
    const long i = inlet_of(x);
    if (i >= 0 && i < x->count)
        spread(x, i, argc, argv);
}

void pack_anything(t_pack *x, t_symbol *s, long argc, t_atom *argv)
{
    const long i = inlet_of(x);
    if (i < 0 || i >= x->count)
        return;
    spread(x, i + 1, argc, argv);
    t_atom sel;
    atom_setsym(&sel, s);
    store(x->elements[i], sel);
    if (i == 0)
        output(x);
}

void pack_nth(t_pack *x, t_atom_long n)
{
    if (n < 1 || n > x->count)
        return;
    const t_atom &e = x->elements[n - 1];
    if (e.type == A_LONG)
        outlet_int(x->outlet, e.value.w_long);
    else if (e.type == A_FLOAT)
        outlet_float(x->outlet, e.value.w_float);
    else
        outlet_anything(x->outlet, e.value.w_sym, 0, nullptr);
}

void pack_send(t_pack *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *target = send_target(&x->ob, argc, argv);
    // Only the left inlet sends.
    if (!target || inlet_of(x) != 0)
        return;
    if (x->elements[0].type == A_SYM)
        typedmess(target, x->elements[0].value.w_sym, short(x->count - 1), x->elements + 1);
    else
        typedmess(target, gensym("list"), x->count, x->elements);
}

void pack_preset(t_pack *x)
{
    auto *buf = reinterpret_cast<t_binbuf *>(gensym("_preset")->thing);
    if (!buf)
        return;
    // One record holds at most 122 atoms; longer packs record what fits.
    const long n = std::min<long>(x->count, 119);
    std::vector<t_atom> rec(size_t(n) + 3);
    atom_setobj(&rec[0], &x->ob);
    atom_setsym(&rec[1], object_classname(&x->ob));
    atom_setsym(&rec[2], gensym("list"));
    std::copy(x->elements, x->elements + n, rec.begin() + 3);
    binbuf_insert(buf, nullptr, long(rec.size()), rec.data());
}

void pack_assist(t_pack *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_OUTLET) {
        assist_printf(s, "Combined list from Inputs");
        return;
    }
    if (m != ASSIST_INLET || a < 0 || a >= x->count)
        return;
    const short type = x->elements[a].type;
    const char *name = type == A_LONG ? "int" : type == A_FLOAT ? "float" : type == A_SYM ? "symbol" : "???";
    if (a == 0)
        assist_printf(s, "%s to be Element 1 In List, Causes Output", name);
    else
        assist_printf(s, "%s to be Element %ld In List", name, a + 1);
}

void *pack_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_pack *>(object_alloc(s_pack_class));
    if (!x)
        return nullptr;
    const bool defaults = argc <= 0 || !argv;
    // The count is a short: a box cannot hold more elements than that.
    x->count = short(defaults ? 2 : std::min<long>(argc, 32767));
    x->elements = static_cast<t_atom *>(sysmem_newptrclear(long(sizeof(t_atom)) * x->count));
    x->proxies = static_cast<t_proxy **>(sysmem_newptrclear(long(sizeof(t_proxy *)) * x->count));
    if (!x->elements || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    for (long i = 0; i < x->count; ++i) {
        t_atom &e = x->elements[i];
        if (defaults) {
            atom_setlong(&e, 0);
            continue;
        }
        const t_atom &a = argv[i];
        if (a.type == A_LONG || a.type == A_FLOAT)
            e = a;
        else if (a.type == A_SYM && a.value.w_sym->name[0] == 'i' && !a.value.w_sym->name[1])
            atom_setlong(&e, 0);
        else if (a.type == A_SYM && a.value.w_sym->name[0] == 'f' && !a.value.w_sym->name[1])
            atom_setfloat(&e, 0.0);
        else
            atom_setsym(&e, a.type == A_SYM ? a.value.w_sym : gensym(""));
    }
    x->outlet = outlet_new(x, nullptr);
    // Each new inlet lands right of the first: make them from the right.
    for (long i = x->count - 1; i >= 1; --i)
        x->proxies[i] = proxy_new(x, i, &x->inletnum);
    return x;
}

void pack_free(t_pack *x)
{
    if (x->proxies)
        for (long i = 1; i < x->count; ++i)
            if (x->proxies[i])
                object_free(x->proxies[i]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->elements);
}

} // namespace

void pack_initclass()
{
    t_kivclass *c = class_new("pack", fn(pack_new), fn(pack_free), long(sizeof(t_pack)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(pack_bang), "bang", 0);
    class_addmethod(c, fn(pack_int), "int", A_LONG, 0);
    class_addmethod(c, fn(pack_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(pack_symbol), "symbol", A_DEFSYM, 0);
    class_addmethod(c, fn(pack_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(pack_set), "set", A_GIMME, 0);
    class_addmethod(c, fn(pack_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(pack_nth), "nth", A_LONG, 0);
    class_addmethod(c, fn(pack_send), "send", A_GIMME, 0);
    class_addmethod(c, fn(pack_preset), "preset", A_CANT, 0);
    class_addmethod(c, fn(pack_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_pack_class = register_box(c);
    class_alias(c, gensym("list"));
}

} // namespace objects
