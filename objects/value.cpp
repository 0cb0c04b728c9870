// value (v): one message shared by every value box of the same name, kept
// in the atoms of that name's channel; any box stores, any box outputs.
#include "objects/objects.h"

#include "kiv_through.h"

#include <algorithm>

namespace objects
{
namespace
{

// Set by value_initclass when the class is registered; value_new allocates from it, so
// registration has to come before the first box.
t_kivclass *s_value_class;

struct t_value {
    t_object ob;
    // Both the atom count and the atoms live here, so the box itself keeps nothing of the message.
    // Taken in value_new, given up in value_free.
    t_through *channel;
    void *outlet;
};

// Replaces the whole shared message and outputs nothing. For "foo 1 2" the selector counts as an
// atom: n is 3, foo goes to slot 0 and the numbers to slots 1 and 2.
void value_store(t_value *x, t_symbol *sel, long argc, t_atom *argv)
{
    const long n = argc + (sel ? 1 : 0);
    t_through *c = x->channel;
    // New storage is asked for just when the length differs; a message of the same length
    // overwrites the atoms in place.
    if (c->valuecount != n)
        through_newdata(c, n);
    // Without an array the message is dropped. An empty message passes on and copies nothing.
    if (!c->value && n > 0)
        return;
    long k = 0;
    if (sel)
        atom_setsym(&c->value[k++], sel);
    std::copy(argv, argv + argc, c->value + k);
}

void value_int(t_value *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    value_store(x, nullptr, 1, &a);
}

void value_float(t_value *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    value_store(x, nullptr, 1, &a);
}

void value_list(t_value *x, t_symbol *, long argc, t_atom *argv)
{
    value_store(x, nullptr, argc, argv);
}

void value_anything(t_value *x, t_symbol *s, long argc, t_atom *argv)
{
    value_store(x, s, argc, argv);
}

void value_bang(t_value *x)
{
    const t_through *c = x->channel;
    const long n = long(c->valuecount);
    t_atom *v = c->value;
    // Nothing stored yet means no output.
    if (n <= 0 || !v)
        return;
    // A lone atom goes out as its own type, so a stored 5 leaves as an int, not as a list of one.
    if (n == 1) {
        if (v[0].type == A_LONG)
            outlet_int(x->outlet, v[0].value.w_long);
        else if (v[0].type == A_FLOAT)
            outlet_float(x->outlet, v[0].value.w_float);
        else if (v[0].type == A_SYM)
            outlet_anything(x->outlet, v[0].value.w_sym, 0, nullptr);
        return;
    }
    // A leading symbol becomes the selector again: foo 1 2 leaves as foo with two arguments, 1 2 3
    // as a list of three.
    if (v[0].type == A_SYM)
        outlet_anything(x->outlet, v[0].value.w_sym, short(n - 1), v + 1);
    else
        outlet_list(x->outlet, nullptr, short(n), v);
}

void value_assist(t_value *x, void *, long m, long, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, "int or float Sets Value, bang Causes Output");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, "Value Shared by All value %s Objects", x->channel->name->name);
}

void value_dblclick(t_value *) {}

void *value_new(t_symbol *, long argc, t_atom *argv)
{
    if (argc <= 0 || !argv || argv[0].type != A_SYM) {
        error_for_box_under_construction("value: new: missing or bad arguments");
        return nullptr;
    }
    auto *x = static_cast<t_value *>(object_alloc(s_value_class));
    if (!x)
        return nullptr;
    x->channel = through_new(argv[0].value.w_sym);
    // object_free leads to value_free, which therefore has to accept a null channel.
    if (!x->channel) {
        object_free(x);
        return nullptr;
    }
    x->outlet = outlet_new(x, nullptr);
    // Arguments after the name overwrite what the other boxes of that name share; without them the
    // present contents stay.
    if (argc > 1)
        value_store(x, nullptr, argc - 1, argv + 1);
    return x;
}

void value_free(t_value *x)
{
    if (x->channel)
        through_detach(x->channel);
}

} // namespace

void value_initclass()
{
    t_kivclass *c =
        class_new("value", fn(value_new), fn(value_free), long(sizeof(t_value)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(value_bang), "bang", 0);
    class_addmethod(c, fn(value_int), "int", A_LONG, 0);
    class_addmethod(c, fn(value_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(value_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(value_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(value_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(value_dblclick), "dblclick", A_CANT, 0);
    s_value_class = register_box(c);
    class_alias(c, gensym("v"));
}

} // namespace objects
