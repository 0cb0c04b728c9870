// unpack: a list split into its elements, each sent from its own outlet,
// the rightmost first, in the type the outlet was declared with.
#include "objects/objects.h"

#include <algorithm>

namespace objects
{
namespace
{

// Keeps one atom and one typed outlet for each list position. All input goes through receive,
// which stores the atom and then sends it in the outlet's type; the handlers differ only in which
// positions they fill. They work from the highest position down, so the leftmost outlet fires
// last. A bang sends the stored atoms again.
t_kivclass *s_unpack_class;

struct t_uelement {
    // Kept unconverted: an integer outlet given 3.7 sends its integer part, but 3.7 itself stays
    // here.
    t_atom atom; // the last atom received, of any type
    short type;  // A_LONG, A_FLOAT or A_SYM
    void *outlet;
};

struct t_unpack {
    t_object ob;
    t_atom_long count;
    t_uelement *elements;
};

void receive(t_uelement &e, const t_atom &a)
{
    // Stored before sending, so a bang that comes back while the outlet is firing already finds
    // the new atom.
    e.atom = a;
    switch (e.type) {
    case A_LONG:
        outlet_int(e.outlet, atom_as_long(a));
        break;
    case A_FLOAT:
        outlet_float(e.outlet, atom_as_double(a));
        break;
    // Symbol outlets accept any of the three basic types and send each as it is. An atom of some
    // other type is stored but sends nothing.
    default:
        if (a.type == A_SYM)
            outlet_anything(e.outlet, a.value.w_sym, 0, nullptr);
        else if (a.type == A_FLOAT)
            outlet_float(e.outlet, a.value.w_float);
        else if (a.type == A_LONG)
            outlet_int(e.outlet, a.value.w_long);
        break;
    }
}

void unpack_int(t_unpack *x, t_atom_long n)
{
    // A single number is treated as a list of one, so the other positions keep their atoms and
    // stay silent.
    t_atom a;
    atom_setlong(&a, n);
    receive(x->elements[0], a);
}

void unpack_float(t_unpack *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    receive(x->elements[0], a);
}

void unpack_list(t_unpack *x, t_symbol *, long argc, t_atom *argv)
{
    // Extra elements are ignored, and positions beyond a short list keep what they held. With
    // three outlets and the list 8 9, only outlets 1 and 0 fire.
    const long m = long(std::min<t_atom_long>(argc, x->count));
    for (long i = m - 1; i >= 0; --i)
        receive(x->elements[i], argv[i]);
}

void unpack_anything(t_unpack *x, t_symbol *s, long argc, t_atom *argv)
{
    // The selector takes position 0 and moves the arguments up by one, so at most count - 1 of
    // them fit. With two outlets, foo 1 2 sends 1 from the right outlet, then foo from the left,
    // and drops 2.
    const long m = argc < x->count ? argc : long(x->count - 1);
    for (long i = m; i >= 1; --i)
        receive(x->elements[i], argv[i - 1]);
    t_atom a;
    atom_setsym(&a, s);
    receive(x->elements[0], a);
}

void unpack_bang(t_unpack *x)
{
    for (t_atom_long i = x->count - 1; i >= 0; --i) {
        // A copy is needed because receive takes a reference and writes to this same slot, which
        // input arriving during the send could also change.
        const t_atom held = x->elements[i].atom;
        receive(x->elements[i], held);
    }
}

void unpack_assist(t_unpack *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, "List to be Unpacked");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, "Element %ld of List", a + 1);
}

void *unpack_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_unpack *>(object_alloc(s_unpack_class));
    if (!x)
        return nullptr;
    // When defaults is true argv may be null, so the loop below tests defaults before reading any
    // argument.
    const bool defaults = argc <= 0 || !argv;
    x->count = defaults ? 2 : argc;
    x->elements = static_cast<t_uelement *>(sysmem_newptrclear(long(sizeof(t_uelement) * x->count)));
    if (!x->elements) {
        object_free(x);
        return nullptr;
    }
    // Each argument sets both the outlet's type and the first stored atom. For i 0.5 foo the
    // outlets are integer, float and symbol, holding 0, 0.5 and foo.
    for (t_atom_long i = 0; i < x->count; ++i) {
        t_uelement &e = x->elements[i];
        t_symbol *s = !defaults && argv[i].type == A_SYM ? argv[i].value.w_sym : nullptr;
        if (defaults || (s && s->name[0] == 'i' && !s->name[1])) {
            e.type = A_LONG;
            atom_setlong(&e.atom, 0);
        } else if (s && s->name[0] == 'f' && !s->name[1]) {
            e.type = A_FLOAT;
            atom_setfloat(&e.atom, 0.0);
        } else if (argv[i].type == A_LONG || argv[i].type == A_FLOAT) {
            e.type = argv[i].type;
            e.atom = argv[i];
        } else {
            e.type = A_SYM;
            atom_setsym(&e.atom, s ? s : gensym(""));
        }
    }
    // Each new outlet becomes the leftmost: make them from the right.
    for (t_atom_long i = x->count - 1; i >= 0; --i) {
        t_uelement &e = x->elements[i];
        // A symbol outlet is created untyped because receive may send numbers from it as well.
        e.outlet = outlet_new(x, e.type == A_LONG ? "int" : e.type == A_FLOAT ? "float" : nullptr);
    }
    return x;
}

void unpack_free(t_unpack *x)
{
    sysmem_freeptr(x->elements);
}

} // namespace

void unpack_initclass()
{
    t_kivclass *c =
        class_new("unpack", fn(unpack_new), fn(unpack_free), long(sizeof(t_unpack)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(unpack_int), "int", A_LONG, 0);
    class_addmethod(c, fn(unpack_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(unpack_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(unpack_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(unpack_bang), "bang", 0);
    class_addmethod(c, fn(unpack_assist), "assist", A_CANT, 0);
    s_unpack_class = register_box(c);
}

} // namespace objects
