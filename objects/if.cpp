// if: a condition in the expression language, then one of two messages,
// which may hold the inlet values and go to the left outlet, the second
// outlet or a named receiver.
#include "objects/expr_lang.h"

#include "kiv_expr.h"

#include <cstring>
#include <vector>

namespace objects
{
namespace
{

// Creation splits the box's arguments at "then" and "else": the part before becomes a hidden
// expression object, and the other parts become message buffers with dollar arguments. Messages to
// the box fill a shared array of inlet values, converted to each inlet's type. A message at the
// left inlet, other than set, then evaluates the expression on that array, and the result picks
// the buffer to send, filled in from the same array. The inlet types come first from the condition
// and then from the messages, so the order of steps in if_new matters.
t_kivclass *s_if_class;

// T_UNUSED must stay 0, since if_new counts an inlet as used when its type is non-zero.
enum { T_UNUSED = 0, T_INT = 1, T_FLOAT = 2, T_SYMBOL = 3, T_SIGNAL = 4 };

struct t_ifmessage {
    t_binbuf *buf; // null: no message
    void *outlet;  // null for a message to a named receiver
    bool send;     // the "send" form
    bool out2;
};

struct t_if {
    t_object ob;
    void *condition; // the hidden expr object
    t_atom inlets[kExInlets];
    // Type of each inlet, as one of the T_ values. It is settled during creation and decides how
    // arriving values are converted.
    unsigned char types[kExInlets];
    // Highest inlet number in use, not how many are used: a box that names only $i3 has 3 here.
    long inuse;
    t_ifmessage then_, else_;
    t_atom result;
};

// Atom i stored at inlet j by the inlet's type.
void store(t_if *x, long j, const t_atom &a)
{
    if (j >= kExInlets)
        return;
    const unsigned char t = x->types[j];
    const unsigned char at = a.type == A_LONG    ? T_INT
                             : a.type == A_FLOAT ? T_FLOAT
                             : a.type == A_SYM   ? T_SYMBOL
                                                 : 0;
    // An inlet without a type takes the atom as it is. Otherwise ints and floats are converted to
    // the inlet's type, so 2.7 at an int inlet becomes 2, and any other mismatch reports an error
    // and keeps the old value.
    if (t == T_UNUSED || t == at)
        x->inlets[j] = a;
    else if (t == T_INT && a.type == A_FLOAT)
        atom_setlong(&x->inlets[j], trunc_to_long(a.value.w_float));
    else if (t == T_FLOAT && a.type == A_LONG)
        atom_setfloat(&x->inlets[j], double(a.value.w_long));
    else
        object_error(&x->ob, "type conflict, %d, if %d, in %d", int(j), int(t), int(at));
}

// Spreads a list over the inlets from the left. Atoms beyond the last inlet are ignored, and
// inlets beyond the list keep their values.
void store_all(t_if *x, long argc, t_atom *argv)
{
    for (long i = 0; i < argc && i < kExInlets; ++i)
        store(x, i, argv[i]);
}

void send_message(t_if *x, const t_ifmessage &m)
{
    // The inlet array supplies the dollar arguments, so $2 takes inlets[1]. With a null outlet the
    // message itself must name its receiver, which prepare arranges for the "send" form. A null
    // buffer, as when there is no "else", sends nothing.
    if (m.buf)
        binbuf_eval(m.buf, kExInlets, x->inlets, m.outlet);
}

void if_bang(t_if *x)
{
    // If evaluation fails, neither message is sent.
    if (!expr_eval(x->condition, x->inuse, x->inlets, &x->result))
        return;
    // The condition holds when the result's value word is not all zeros.
    const bool holds = x->result.value.w_long != 0;
    send_message(x, holds ? x->then_ : x->else_);
}

void if_int(t_if *x, t_atom_long n)
{
    // A left inlet typed as a symbol keeps its old value here, and the condition is still
    // evaluated with it.
    const unsigned char t = x->types[0];
    if (t == T_FLOAT)
        atom_setfloat(&x->inlets[0], double(n));
    else if (t == T_INT || t == T_UNUSED)
        atom_setlong(&x->inlets[0], n);
    if_bang(x);
}

void if_float(t_if *x, double f)
{
    const unsigned char t = x->types[0];
    if (t == T_INT)
        atom_setlong(&x->inlets[0], trunc_to_long(f));
    else if (t == T_FLOAT || t == T_UNUSED)
        atom_setfloat(&x->inlets[0], f);
    if_bang(x);
}

void if_symbol(t_if *x, t_symbol *, long argc, t_atom *argv)
{
    store_all(x, argc, argv);
    if_bang(x);
}

// Stores like if_symbol but does not evaluate, so inlets can be preset silently.
void if_set(t_if *x, t_symbol *, long argc, t_atom *argv)
{
    store_all(x, argc, argv);
}

// K is the inlet index counted from 0, so the method for "in1" fills the value that $i2 reads. The
// test against kExInlets lets methods be registered for indexes the array may not have.
template <int K> void if_in(t_if *x, t_atom_long n)
{
    if (K < kExInlets) {
        t_atom a;
        atom_setlong(&a, n);
        store(x, K, a);
    }
}

template <int K> void if_ft(t_if *x, double f)
{
    if (K < kExInlets) {
        t_atom a;
        atom_setfloat(&a, f);
        store(x, K, a);
    }
}

void if_assist(t_if *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, "int = $i%ld, float = $f%ld", a + 1, a + 1);
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == 0 ? " Message Following \"then\" or \"else\""
                                : " Message if \"out2\" Follows then or else");
}

// Prepares a message: the "send" and "out2" forms, and inlet words as
// dollar arguments. Answers the highest inlet number it names.
long prepare(t_if *x, t_ifmessage &m, long argc, t_atom *argv)
{
    m = t_ifmessage{};
    if (argc <= 0)
        return 0;
    std::vector<t_atom> atoms(argv, argv + argc);
    if (atoms[0].type == A_SYM && atoms[0].value.w_sym == gensym("send")) {
        m.send = true;
        // A leading semicolon makes the buffer treat the next word as the receiver, so "send foo
        // 1" is stored as "; foo 1".
        atoms[0].type = A_SEMI;
        atoms[0].value.w_long = 0;
    } else if (atoms[0].type == A_SYM && atoms[0].value.w_sym == gensym("out2")) {
        m.out2 = true;
        // The word only selects the outlet and must not become part of the message.
        atoms.erase(atoms.begin());
    }
    long highest = 0;
    for (t_atom &a : atoms) {
        if (a.type != A_SYM)
            continue;
        const char *n = a.value.w_sym->name;
        if (n[0] != '$' || !std::strchr("ifs", n[1]) || n[2] < '1' || n[2] > '9')
            continue;
        const int k = n[2] - '0';
        // A type already set by the condition, or by an earlier word, wins. If the condition uses
        // $f1, a later $i1 in a message leaves the inlet a float.
        if (x->types[k - 1] == T_UNUSED)
            x->types[k - 1] = n[1] == 'i' ? T_INT : n[1] == 'f' ? T_FLOAT : T_SYMBOL;
        // The letter is dropped once the type is known: $f2 becomes dollar argument 2, which is
        // filled from inlets[1].
        a.type = A_DOLLAR;
        a.value.w_long = k;
        if (k > highest)
            highest = k;
    }
    m.buf = binbuf_new();
    if (m.buf && !atoms.empty())
        binbuf_insq(m.buf, long(atoms.size()), atoms.data(), 1, 0);
    return highest;
}

void *if_new(t_symbol *, long argc, t_atom *argv)
{
    long then_at = -1;
    // The first "then" ends the condition. In "if $i1 > 5 then $i1 else out2 $i1", then_at is 3
    // and else_at is 5, so the messages are 1 and 2 atoms long.
    for (long i = 0; i < argc; ++i)
        if (argv[i].type == A_SYM && argv[i].value.w_sym == gensym("then")) {
            then_at = i;
            break;
        }
    if (then_at < 0) {
        error_for_box_under_construction("if: missing then");
        return nullptr;
    }
    t_atom types[kExInlets] = {};
    void *condition = expr_new(then_at, argv, types);
    if (!condition)
        return nullptr;
    auto *x = static_cast<t_if *>(object_alloc(s_if_class));
    if (!x) {
        // No box owns the expression object yet, so it has to be freed here.
        object_free(condition);
        return nullptr;
    }
    x->condition = condition;
    long inuse = 0;
    for (int k = 0; k < kExInlets; ++k) {
        x->types[k] = static_cast<unsigned char>(types[k].type);
        if (x->types[k])
            inuse = k + 1;
    }
    for (int k = 0; k < kExInlets; ++k) {
        if (x->types[k] == T_FLOAT)
            atom_setfloat(&x->inlets[k], 0.0);
        else
            atom_setlong(&x->inlets[k], 0);
    }
    long else_at = argc;
    for (long i = then_at + 1; i < argc; ++i)
        if (argv[i].type == A_SYM && argv[i].value.w_sym == gensym("else")) {
            else_at = i;
            break;
        }
    // The types from the condition must be in place before this call, because prepare fills in
    // only those still unused. The inlet count grows if a message names a higher inlet than the
    // condition does.
    long h = prepare(x, x->then_, else_at - then_at - 1, argv + then_at + 1);
    inuse = h > inuse ? h : inuse;
    if (else_at < argc) {
        h = prepare(x, x->else_, argc - else_at - 1, argv + else_at + 1);
        inuse = h > inuse ? h : inuse;
    }
    x->inuse = inuse;

    void *out2 = nullptr;
    // Made before out1, because outlets are created from right to left and this one belongs on the
    // right.
    if (x->then_.out2 || x->else_.out2)
        out2 = outlet_new(x, nullptr);
    // The left outlet is left out only when "then" goes to a receiver and "else" does too or is
    // absent. If both messages use out2 it is still made, so out2 remains the second outlet.
    const bool else_sends = !x->else_.buf || x->else_.send;
    void *out1 = (x->then_.send && else_sends) ? nullptr : outlet_new(x, nullptr);
    for (t_ifmessage *m : {&x->then_, &x->else_})
        m->outlet = m->send ? nullptr : m->out2 ? out2 : out1;

    char name[24];
    // Runs from right to left and stops at 1, since inlet 0 is the box's own. Unused numbers in
    // between get an int inlet, so each position still matches its dollar number.
    for (long k = inuse - 1; k >= 1; --k) {
        switch (x->types[k]) {
        case T_FLOAT:
            floatin(x, short(k));
            break;
        case T_SYMBOL:
            std::snprintf(name, sizeof name, "sm%ld", k);
            c_inlet_new(x, x, gensym("symbol"), gensym(name));
            break;
        case T_SIGNAL:
            break;
        default:
            intin(x, short(k));
            break;
        }
    }
    return x;
}

// The box owns both message buffers and the hidden expression object.
void if_free(t_if *x)
{
    for (t_ifmessage *m : {&x->then_, &x->else_})
        if (m->buf)
            object_free(m->buf);
    if (x->condition)
        object_free(x->condition);
}

template <int... K> void add_inlet_methods(t_kivclass *c, std::integer_sequence<int, K...>)
{
    char name[24];
    auto add = [&](const char *fmt, int k, method m, short type) {
        std::snprintf(name, sizeof name, fmt, k);
        class_addmethod(c, m, name, type, 0);
    };
    (add("in%d", K, fn(if_in<K>), A_LONG), ...);
    (add("ft%d", K, fn(if_ft<K>), A_FLOAT), ...);
}

} // namespace

void ifthen_initclass()
{
    t_kivclass *c = class_new("if", fn(if_new), fn(if_free), long(sizeof(t_if)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(if_bang), "bang", 0);
    class_addmethod(c, fn(if_int), "int", A_LONG, 0);
    class_addmethod(c, fn(if_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(if_symbol), "symbol", A_GIMME, 0);
    class_addmethod(c, fn(if_set), "set", A_GIMME, 0);
    // Index 0 is missing because the left inlet is served by the plain int and float methods,
    // which also trigger evaluation.
    add_inlet_methods(c, std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8, 9>{});
    class_addmethod(c, fn(if_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_if_class = register_box(c);
}

} // namespace objects
