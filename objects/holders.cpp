// float, swap and fswap, and switch: a stored float, two numbers exchanged,
// and one of several inlets passed to the outlet.
#include "objects/objects.h"

namespace objects
{
namespace
{

// Each box here keeps its state in its own struct: creation fills it and makes the inlets and
// outlets, and later messages change it. In float and swap the right inlet only stores, while a
// number at the left is stored and then handed to the bang method, the one place that sends
// through the outlets. switch works differently, since it never handles the routed data but
// connects one inlet at a time to its outlet. The class pointers are set by the initclass
// functions, which must run before an instance is created, because the new functions allocate from
// them.
t_kivclass *s_float_class;
t_kivclass *s_swap_class;
t_kivclass *s_switch_class;

// ---------------------------------------------------------------- float

struct t_float {
    t_object ob;
    double value;
    void *outlet;
};

void float_bang(t_float *x)
{
    outlet_float(x->outlet, x->value);
}

// Stores first and then goes through float_bang, so the outlet sends the new value. float_int ends
// up here too, which means an int such as 3 is kept and sent as 3.0.
void float_float(t_float *x, double f)
{
    x->value = f;
    float_bang(x);
}

void float_int(t_float *x, t_atom_long n)
{
    float_float(x, double(n));
}

// Serves both the "set" message and the right inlet's "in1", which is why it must not send
// anything.
void float_set(t_float *x, double f)
{
    x->value = f;
}

// The first argument names the target and an optional second one replaces the stored value.
// Without a target the method returns before touching the value. With a name alone, the value
// already stored is sent.
void float_send(t_float *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *target = send_target(&x->ob, argc, argv);
    if (!target)
        return;
    if (argc > 1 && argv[1].type == A_LONG)
        x->value = double(float(argv[1].value.w_long)); // through single precision, as stored patches expect
    else if (argc > 1 && argv[1].type == A_FLOAT)
        x->value = argv[1].value.w_float;
    t_atom a;
    atom_setfloat(&a, x->value);
    // The message goes straight to the target, so the box's own outlet stays silent.
    typedmess(target, gensym("float"), 1, &a);
}

void float_assist(t_float *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0 ? " bang Outputs Value, int Sets and Outputs Value"
                                : " Set Value Without Output");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, " Value");
}

void *float_new(double f)
{
    auto *x = static_cast<t_float *>(object_alloc(s_float_class));
    if (!x)
        return nullptr;
    x->value = f;
    // The right inlet stores through "in1"; an int there is converted on the way.
    c_inlet_new(x, x, gensym("float"), gensym("in1"));
    x->outlet = floatout(x);
    return x;
}

// ---------------------------------------------------------------- swap, fswap

struct t_swap {
    t_object ob;
    // These are named after the inlets they come from, so left leaves by out_right and right by
    // out_left.
    t_atom left, right;
    // Chosen once at creation: leftfloat from the name the box was created under, rightfloat from
    // the type of its argument. They decide how the atoms are read on output, whatever type the
    // atoms hold.
    char leftfloat, rightfloat;
    void *out_left, *out_right;
};

// Sends the right outlet before the left, the usual right-to-left order, so whatever hangs on the
// left outlet runs last. With "swap 5", an int 7 at the left inlet sends 7 from the right outlet
// and then 5 from the left.
void swap_bang(t_swap *x)
{
    if (x->leftfloat)
        outlet_float(x->out_right, atom_as_double(x->left));
    else
        outlet_int(x->out_right, atom_as_long(x->left));
    if (x->rightfloat)
        outlet_float(x->out_left, atom_as_double(x->right));
    else
        outlet_int(x->out_left, atom_as_long(x->right));
}

// The value is converted to the left type before it is stored: swap truncates 2.7 to 2, fswap
// keeps 2.7.
void swap_float(t_swap *x, double f)
{
    if (x->leftfloat)
        atom_setfloat(&x->left, f);
    else
        atom_setlong(&x->left, trunc_to_long(f));
    swap_bang(x);
}

void swap_int(t_swap *x, t_atom_long n)
{
    if (x->leftfloat)
        atom_setfloat(&x->left, double(n));
    else
        atom_setlong(&x->left, n);
    swap_bang(x);
}

// Stores without output. The atom may differ in type from rightfloat, because swap_bang converts
// when it reads it.
void swap_in1(t_swap *x, t_atom_long n)
{
    atom_setlong(&x->right, n);
}

void swap_ft1(t_swap *x, double f)
{
    atom_setfloat(&x->right, f);
}

void swap_assist(t_swap *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s,
                      a == 0 ? " Sets Value for Right Outlet, Causes Output" : " Sets Value for Left Outlet");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == 0 ? " Value From Right Inlet" : " Value From Left Inlet");
}

void *swap_new(t_symbol *s, long argc, t_atom *argv)
{
    auto *x = static_cast<t_swap *>(object_alloc(s_swap_class));
    if (!x)
        return nullptr;
    if (argc > 1)
        object_warn(&x->ob, "swap: too many arguments");
    // swap and fswap share one class and this constructor, so the name passed in s is the only
    // thing that tells them apart.
    x->leftfloat = s == gensym("fswap");
    atom_setlong(&x->left, 0);
    // Only a number is taken as the initial right value; a symbol or no argument gives int 0.
    // Copying the whole atom keeps its type, which the next step reads: 5 makes an int right side,
    // 5.0 a float one.
    if (argc > 0 && argv && (argv[0].type == A_LONG || argv[0].type == A_FLOAT))
        x->right = argv[0];
    else
        atom_setlong(&x->right, 0);
    x->rightfloat = x->right.type == A_FLOAT;
    if (x->rightfloat)
        floatin(x, 1);
    else
        intin(x, 1);
    const char *type = x->rightfloat ? "float" : "int";
    x->out_right = outlet_new(x, type);
    x->out_left = outlet_new(x, type);
    return x;
}

// ---------------------------------------------------------------- switch

struct t_switch {
    t_object ob;
    long count;
    t_inlet **inlets;
    // Number of the connected input counted from 1, or 0 when all are closed. It must match the
    // actual wiring, since switch_int uses it to find the inlet to disconnect.
    long open;
    void *outlet;
};

// The sign is dropped and the size is limited to the input count: with 4 inputs, -3 selects input
// 3 and 9 selects input 4. Zero closes the switch.
void switch_int(t_switch *x, t_atom_long k)
{
    const t_atom_long mag = k < 0 ? -k : k;
    const long select = mag > x->count ? x->count : long(mag);
    if (select == x->open)
        return;
    // The old inlet is disconnected before the new one is connected, so two inputs are never open
    // together. Inputs count from 1 and the array from 0, hence the - 1.
    if (x->open)
        inlet_to(x->inlets[x->open - 1], nullptr);
    x->open = select;
    if (select)
        inlet_to(x->inlets[select - 1], x->outlet);
}

void switch_bang(t_switch *x)
{
    outlet_int(x->outlet, x->open);
}

void switch_assist(t_switch *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        if (a == 0)
            assist_printf(s, "0 Turns switch Off, Non-zero Selects Input");
        else
            assist_printf(s, "Switch Input %d (Currently %s)", int(a), a == x->open ? "Open" : "Closed");
    } else if (m == ASSIST_OUTLET) {
        assist_printf(s, "Output if Open Input Receives Anything");
    }
}

void switch_inletinfo(t_switch *, void *, long index, char *cold)
{
    if (cold && index == 0)
        *cold = 1;
}

void *switch_new(t_atom_long n, t_atom_long open)
{
    auto *x = static_cast<t_switch *>(object_alloc(s_switch_class));
    if (!x)
        return nullptr;
    // The input count is kept within 2 to 100, so 0 or no argument gives 2 inputs and 500 gives
    // 100.
    x->count = n < 2 ? 2 : n > 100 ? 100 : long(n);
    x->inlets = static_cast<t_inlet **>(sysmem_newptrclear(long(sizeof(t_inlet *)) * x->count));
    if (!x->inlets) {
        object_free(x);
        return nullptr;
    }
    x->outlet = outlet_new(x, nullptr);
    // Inlets are made from right to left, so inlets[0] is made last and ends up next to the
    // control inlet.
    for (long i = x->count - 1; i >= 0; --i)
        x->inlets[i] = c_inlet_new(x, nullptr, nullptr, nullptr);
    // A negative argument starts the switch closed, unlike a later negative message, whose size
    // selects an input: -1 here gives 0, but -1 sent to the box opens input 1.
    switch_int(x, open < 0 ? 0 : open > x->count ? x->count : open);
    return x;
}

void switch_free(t_switch *x)
{
    // Releases only the pointer array, not the inlets it points to.
    sysmem_freeptr(x->inlets);
}

} // namespace

void float_initclass()
{
    t_kivclass *c = class_new("float", fn(float_new), nullptr, long(sizeof(t_float)), nullptr, A_DEFFLOAT, 0);
    class_addmethod(c, fn(float_bang), "bang", 0);
    class_addmethod(c, fn(float_int), "int", A_LONG, 0);
    class_addmethod(c, fn(float_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(float_set), "in1", A_FLOAT, 0);
    class_addmethod(c, fn(float_set), "set", A_FLOAT, 0);
    class_addmethod(c, fn(float_send), "send", A_GIMME, 0);
    class_addmethod(c, fn(float_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_float_class = register_box(c);
    class_alias(c, gensym("f"));
}

void swap_initclass()
{
    t_kivclass *c = class_new("swap", fn(swap_new), nullptr, long(sizeof(t_swap)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(swap_int), "int", A_LONG, 0);
    class_addmethod(c, fn(swap_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(swap_bang), "bang", 0);
    class_addmethod(c, fn(swap_in1), "in1", A_LONG, 0);
    class_addmethod(c, fn(swap_ft1), "ft1", A_FLOAT, 0);
    class_addmethod(c, fn(swap_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_swap_class = register_box(c);
    // The alias leads to the same swap_new, which reads the name to choose the left type.
    class_alias(c, gensym("fswap"));
}

void switch_initclass()
{
    t_kivclass *c = class_new("switch", fn(switch_new), fn(switch_free), long(sizeof(t_switch)), nullptr,
                              A_DEFLONG, A_DEFLONG, 0);
    class_addmethod(c, fn(switch_int), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(switch_bang), "bang", 0);
    class_addmethod(c, fn(switch_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(switch_inletinfo), "inletinfo", A_CANT, 0);
    s_switch_class = register_box(c);
}

} // namespace objects
