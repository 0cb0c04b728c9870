// The two-operand operators: + - * / > >= < <= == != && & || | % >> <<.
// The left inlet sets the left operand and computes; the right inlet only
// stores. A box whose first argument is a float gets the float form, which
// computes in double precision; all share one constructor.
#include "objects/objects.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace objects
{
namespace
{

struct t_binop {
    t_object ob;
    void *outlet;
    // Only one pair is in use, chosen by the form at creation.
    t_atom_long li, ri;
    double lf, rf;
    int op; // index into the family table
};

using t_intop = t_atom_long (*)(t_atom_long, t_atom_long);
using t_fltop = double (*)(double, double);

// Wrapping arithmetic: computed on the unsigned bits so that overflow is
// defined and gives the two's-complement result.
inline t_atom_long wrap(uint64_t v)
{
    return static_cast<t_atom_long>(v);
}

t_atom_long int_div(t_atom_long l, t_atom_long r)
{
    if (r == -1)
        return wrap(0 - static_cast<uint64_t>(l)); // the most negative value stays itself
    return r ? l / r : l;
}

t_atom_long int_mod(t_atom_long l, t_atom_long r)
{
    if (r == -1 || r == 0)
        return 0;
    return l % r;
}

struct t_opdesc {
    const char *op;
    const char *longname;
    t_intop ifn;
    t_fltop ffn;       // null: no float form
    bool floatout;     // the float form's outlet sends floats
    bool result_float; // the float result is sent as a float even from an int outlet
};

constexpr t_opdesc s_ops[] = {
    {"+", "plus", [](t_atom_long l, t_atom_long r) { return wrap(uint64_t(l) + uint64_t(r)); },
     [](double l, double r) { return l + r; }, true, true},
    {"-", "minus", [](t_atom_long l, t_atom_long r) { return wrap(uint64_t(l) - uint64_t(r)); },
     [](double l, double r) { return l - r; }, true, true},
    {"*", "times", [](t_atom_long l, t_atom_long r) { return wrap(uint64_t(l) * uint64_t(r)); },
     [](double l, double r) { return l * r; }, true, true},
    // The float form keeps the reciprocal of the right operand.
    {"/", "div", int_div, [](double l, double r) { return l * r; }, true, true},
    {">", "greaterthan", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l > r; },
     [](double l, double r) -> double { return l > r; }, false, false},
    {">=", "greaterthaneq", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l >= r; },
     [](double l, double r) -> double { return l >= r; }, false, false},
    {"<", "lessthan", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l < r; },
     [](double l, double r) -> double { return l < r; }, false, false},
    {"<=", "lessthaneq", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l <= r; },
     [](double l, double r) -> double { return l <= r; }, false, false},
    {"==", "equals", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l == r; },
     [](double l, double r) -> double { return l == r; }, false, false},
    {"!=", "notequals", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l != r; },
     [](double l, double r) -> double { return l != r; }, false, false},
    {"&&", "logand", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l != 0 && r != 0; }, nullptr,
     false, false},
    {"&", "bitand", [](t_atom_long l, t_atom_long r) { return l & r; }, nullptr, false, false},
    {"||", "logor", [](t_atom_long l, t_atom_long r) -> t_atom_long { return l != 0 || r != 0; }, nullptr,
     false, false},
    {"|", "bitor", [](t_atom_long l, t_atom_long r) { return l | r; }, nullptr, false, false},
    {"%", "modulo", int_mod, [](double l, double r) { return std::fmod(l, r); }, false, true},
    // Arithmetic shift of the signed value; the count is its low six bits.
    {">>", "shiftright", [](t_atom_long l, t_atom_long r) { return l >> (uint64_t(r) & 63); }, nullptr, false,
     false},
    {"<<", "shiftleft", [](t_atom_long l, t_atom_long r) { return wrap(uint64_t(l) << (uint64_t(r) & 63)); },
     nullptr, false, false},
};

constexpr int kOps = int(sizeof s_ops / sizeof s_ops[0]);

t_kivclass *s_int_class[kOps];
t_kivclass *s_flt_class[kOps];

const t_opdesc &desc(t_binop *x)
{
    return s_ops[x->op];
}

bool is_div(const t_opdesc &d)
{
    return d.ifn == int_div;
}

bool is_mod(const t_opdesc &d)
{
    return d.ifn == int_mod;
}

// ---------------------------------------------------------------- integer form

void int_out(t_binop *x)
{
    outlet_int(x->outlet, desc(x).ifn(x->li, x->ri));
}

void int_int(t_binop *x, t_atom_long n)
{
    x->li = n;
    int_out(x);
}

// The left inlet of operator I's class, with the operation known here: a
// chain of such boxes then costs no call through the table at every hop.
template <int I> void int_int_op(t_binop *x, t_atom_long n)
{
    x->li = n;
    outlet_int(x->outlet, s_ops[I].ifn(n, x->ri));
}

template <int... I> constexpr auto int_int_ops(std::integer_sequence<int, I...>)
{
    return std::array<void (*)(t_binop *, t_atom_long), sizeof...(I)>{int_int_op<I>...};
}

constexpr auto s_int_int = int_int_ops(std::make_integer_sequence<int, kOps>());

void int_float(t_binop *x, double f)
{
    int_int(x, trunc_to_long(f));
}

void int_set(t_binop *x, t_atom_long n)
{
    x->li = n;
}

void int_in1(t_binop *x, t_atom_long n)
{
    const t_opdesc &d = desc(x);
    x->ri = (n == 0 && (is_div(d) || is_mod(d))) ? 1 : n;
}

// ---------------------------------------------------------------- float form

void flt_out(t_binop *x)
{
    const t_opdesc &d = desc(x);
    const double r = d.ffn(x->lf, x->rf);
    if (d.floatout || d.result_float)
        outlet_float(x->outlet, r);
    else
        outlet_int(x->outlet, static_cast<t_atom_long>(r));
}

void flt_float(t_binop *x, double f)
{
    x->lf = f;
    flt_out(x);
}

void flt_int(t_binop *x, t_atom_long n)
{
    flt_float(x, static_cast<double>(n));
}

void flt_set(t_binop *x, double f)
{
    x->lf = f;
}

void flt_ft1(t_binop *x, double f)
{
    x->rf = is_div(desc(x)) ? 1.0 / f : f;
}

// ---------------------------------------------------------------- shared

void binop_bang(t_binop *x)
{
    if (object_class(x) == s_flt_class[x->op])
        flt_out(x);
    else
        int_out(x);
}

void binop_assist(t_binop *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        if (a == 0)
            assist_printf(s, "Set Left Operand, Trigger the Calculation");
        else if (a == 1)
            assist_printf(s, "Set Right Operand");
        else
            assist_printf(s, "%s", "");
    } else if (m == ASSIST_OUTLET) {
        assist_printf(s, "Result = Left %s Right", desc(x).op);
    }
}

void binop_opname(t_binop *x, char *buf)
{
    if (buf)
        std::strcpy(buf, desc(x).op);
}

void *binop_new(t_symbol *s, long argc, t_atom *argv)
{
    int i = 0;
    // The operator is the name the box was made under.
    while (s && i < kOps && std::strcmp(s_ops[i].op, s->name) != 0)
        ++i;
    if (!s || i == kOps)
        return nullptr;
    const t_opdesc &d = s_ops[i];
    t_atom first;
    if (argc > 0 && argv)
        first = argv[0];
    else
        atom_setlong(&first, 0);

    if (first.type == A_FLOAT) {
        if (!d.ffn) {
            error_for_box_under_construction("int only");
            return nullptr;
        }
        auto *x = static_cast<t_binop *>(object_alloc(s_flt_class[i]));
        if (!x)
            return nullptr;
        x->op = i;
        x->lf = 0.0;
        x->rf = first.value.w_float;
        floatin(x, 1);
        x->outlet = outlet_new(x, d.floatout ? "float" : "int");
        if (is_div(d))
            x->rf = 1.0 / x->rf;
        else if (is_mod(d) && x->rf == 0.0)
            x->rf = 1.0;
        return x;
    }
    auto *x = static_cast<t_binop *>(object_alloc(s_int_class[i]));
    if (!x)
        return nullptr;
    x->op = i;
    x->li = 0;
    x->ri = first.type == A_LONG ? first.value.w_long : 0;
    intin(x, 1);
    x->outlet = intout(x);
    if ((is_div(d) || is_mod(d)) && x->ri == 0)
        x->ri = 1;
    return x;
}

t_kivclass *mkclass(const t_opdesc &d)
{
    return class_new(d.op, fn(binop_new), nullptr, long(sizeof(t_binop)), nullptr, A_GIMME, 0);
}

void add_private(t_kivclass *c)
{
    class_addmethod(c, fn(binop_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    class_addmethod(c, fn(binop_opname), "opname", A_CANT, 0);
}

void mkfix(int i)
{
    t_kivclass *c = mkclass(s_ops[i]);
    class_addmethod(c, fn(s_int_int[i]), "int", A_LONG, 0);
    class_addmethod(c, fn(int_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(binop_bang), "bang", 0);
    class_addmethod(c, fn(int_set), "set", A_LONG, 0);
    class_addmethod(c, fn(int_in1), "in1", A_LONG, 0);
    add_private(c);
    s_int_class[i] = register_box(c);
    nametab_add(gensym(s_ops[i].op), gensym(s_ops[i].longname), gensym(""), 0);
}

void mkflt(int i)
{
    t_kivclass *c = mkclass(s_ops[i]);
    class_addmethod(c, fn(flt_int), "int", A_LONG, 0);
    class_addmethod(c, fn(flt_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(binop_bang), "bang", 0);
    class_addmethod(c, fn(flt_set), "set", A_FLOAT, 0);
    class_addmethod(c, fn(flt_ft1), "ft1", A_FLOAT, 0);
    add_private(c);
    s_flt_class[i] = c;
    // Refused as a duplicate of the integer form: the name always reaches
    // the shared constructor, which picks the form.
    register_box(c);
}

} // namespace

void obj2_init()
{
    for (int i = 0; i < kOps; ++i)
        mkfix(i);
    for (int i = 0; i < kOps; ++i)
        if (s_ops[i].ffn)
            mkflt(i);
}

} // namespace objects
