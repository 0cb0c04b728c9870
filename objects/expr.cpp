// The expr box: the expression typed as its arguments evaluated whenever
// its left inlet receives a number or bang. Also the expression service
// that other code (if, external objects) uses through a hidden expr object.
#include "objects/expr_lang.h"

#include "kiv_expr.h"

#include <cstring>
#include <string>
#include <utility>

namespace objects
{
namespace
{

// Compiles box arguments into an expression and evaluates it against values held per inlet. The
// atoms are turned back into text, and ex_new builds the state in t_expr from it. Messages for the
// other inlets just store a value, while a bang, number or symbol at the left evaluates and sends
// the result out. The service functions share the compile and evaluate steps but make no inlets or
// outlet: expr_new reports the inlet types and expr_eval takes all values at once. The class must
// be registered before either route can create an object.
t_kivclass *s_expr_class;

// st holds the compiled nodes along with the type and current value of each inlet. Inlet values
// persist between evaluations, so a bang reuses the last ones. result is meaningful after evaluate
// has returned true.
struct t_expr {
    t_object ob;
    void *outlet;
    t_exstate st;
    t_exvalue result;
};

// Size limit of the expression text, counting one place for a terminator, so at most 255
// characters are kept.
constexpr long kExprText = 256;

// The atoms back into the text the language reads.
bool argstostr(t_object *x, long argc, t_atom *argv, std::string &text)
{
    // Each atom is written with a trailing space so that neighbours do not merge into one word.
    // The integer 3 followed by the symbol + gives "3 + ".
    text.clear();
    char buf[64];
    for (long i = 0; i < argc; ++i) {
        const t_atom &a = argv[i];
        std::string word;
        switch (a.type) {
        case A_LONG:
            std::snprintf(buf, sizeof buf, "%lld ", static_cast<long long>(a.value.w_long));
            word = buf;
            break;
        case A_FLOAT:
            std::snprintf(buf, sizeof buf, "%f ", a.value.w_float);
            word = buf;
            break;
        case A_SYM:
            word = std::string(a.value.w_sym->name) + " ";
            break;
        case A_SEMI:
            word = "; ";
            break;
        case A_COMMA:
            word = ", ";
            break;
        case A_DOLLAR:
        case A_DOLLSYM:
            word = "$ ";
            break;
        case A_NOTHING:
        case A_DEFSYM:
            // Skips the atom entirely; this continue belongs to the for loop, not the switch.
            continue;
        default:
            object_error(x, "argstostr: wrong type %ld", long(a.type));
            continue;
        }
        // Cuts the word that would reach the limit and ends the loop. With 250 characters gathered
        // and a word of 10, 260 is over the limit, so 5 more are taken and the text ends at 255.
        // The shortened text is still compiled.
        if (long(text.size() + word.size()) >= kExprText) {
            text.append(word, 0, size_t(kExprText - 1 - long(text.size())));
            object_error(x, "expr: args truncated");
            break;
        }
        text += word;
    }
    return true;
}

bool compile(t_expr *x, long argc, t_atom *argv)
{
    std::string text;
    argstostr(&x->ob, argc, argv, text);
    return ex_new(&x->ob, text.c_str(), &x->st) == 0;
}

// ---------------------------------------------------------------- storing values

void store_long(t_expr *x, int k, t_atom_long n, const char *who)
{
    // The inlet's declared type decides how the number is kept, so an integer sent to a float
    // inlet is converted. Type 0 marks an inlet the expression does not use, and the value is
    // ignored without an error. k counts from 0, while messages to the user count from 1.
    const t_atom_long type = x->st.inlettype[k];
    if (type == EX_IINLET)
        x->st.inlet[k].v.i = n;
    else if (type == EX_FINLET)
        x->st.inlet[k].v.f = double(n);
    else if (type)
        object_error(&x->ob, "%s: bad type for inlet %d", who, k + 1);
}

void store_double(t_expr *x, int k, double f, const char *who)
{
    const t_atom_long type = x->st.inlettype[k];
    if (type == EX_IINLET)
        x->st.inlet[k].v.i = trunc_to_long(f);
    else if (type == EX_FINLET)
        x->st.inlet[k].v.f = f;
    else if (type)
        object_error(&x->ob, "%s: bad type for inlet %d", who, k + 1);
}

// A symbol message's atoms into inlet k (from 0).
void store_atoms(t_expr *x, int k, long argc, t_atom *argv)
{
    // Must come before the lookup below, since k indexes the inlet arrays directly.
    if (k >= kExInlets) {
        object_error(&x->ob, "list: inlet out of range %d", k + 1);
        return;
    }
    const t_atom_long type = x->st.inlettype[k];
    if (!type)
        return;
    if (type == EX_SINLET) {
        if (argc > 0 && argv[0].type == A_SYM)
            x->st.inlet[k].v.s = argv[0].value.w_sym;
        else
            object_error(&x->ob, "list: inlet %d expects a symbol", k + 1);
        return;
    }
    // A numeric inlet takes a value from a symbol message only at the left. Further right, numbers
    // arrive through the in and ft methods instead.
    if (k > 0) {
        object_error(&x->ob, "list: bad type for inlet %d", k + 1);
        return;
    }
    if (argc > 0 && argv[0].type == A_LONG)
        store_long(x, 0, argv[0].value.w_long, "set");
    else if (argc > 0 && argv[0].type == A_FLOAT)
        store_double(x, 0, argv[0].value.w_float, "set");
    else
        object_error(&x->ob, "set: bad type for inlet %d", 1);
}

// ---------------------------------------------------------------- messages

bool evaluate(t_expr *x)
{
    // False means there are no compiled nodes or the evaluation failed; callers must then leave
    // result alone.
    return x->st.nodes && ex_eval(&x->ob, &x->st, x->st.nodes, &x->result) != nullptr;
}

void expr_bang(t_expr *x)
{
    if (!evaluate(x))
        return;
    // The box sends out numbers only. A result of another type, such as a symbol, ends in the
    // error below, although expr_eval can return it.
    if (x->result.type == EX_FLOAT)
        outlet_float(x->outlet, x->result.v.f);
    else if (x->result.type == EX_INT)
        outlet_int(x->outlet, x->result.v.i);
    else
        object_error(&x->ob, "bang: unrecognized result %ld", long(x->result.type));
}

void expr_int(t_expr *x, t_atom_long n)
{
    // When the left inlet is unused or takes a symbol, the number is not stored but still triggers
    // an evaluation, just as a bang would.
    if (x->st.inlettype[0] == EX_IINLET || x->st.inlettype[0] == EX_FINLET)
        store_long(x, 0, n, "expr_integer");
    expr_bang(x);
}

void expr_float(t_expr *x, double f)
{
    if (x->st.inlettype[0] == EX_IINLET || x->st.inlettype[0] == EX_FINLET)
        store_double(x, 0, f, "expr_flt");
    expr_bang(x);
}

void expr_symbol(t_expr *x, t_symbol *, long argc, t_atom *argv)
{
    // An atom that does not fit is reported and the old value stays, yet the expression is
    // evaluated all the same.
    store_atoms(x, 0, argc, argv);
    expr_bang(x);
}

// K is the zero-based index, so "in1" stores into the second inlet. The range test keeps the
// highest registered index from reaching past the arrays. Nothing is evaluated here; the value
// waits for the left inlet.
template <int K> void expr_in(t_expr *x, t_atom_long n)
{
    if (K >= kExInlets)
        object_error(&x->ob, "expr_integer: inlet out of range %d", K + 1);
    else
        store_long(x, K, n, "expr_integer");
}

template <int K> void expr_ft(t_expr *x, double f)
{
    if (K >= kExInlets)
        object_error(&x->ob, "expr_flt: inlet out of range %d", K + 1);
    else
        store_double(x, K, f, "expr_flt");
}

template <int K> void expr_sm(t_expr *x, t_symbol *, long argc, t_atom *argv)
{
    store_atoms(x, K, argc, argv);
}

// The atoms into inlets 1, 2, ... without evaluating, the last atom first.
void expr_set(t_expr *x, t_symbol *, long argc, t_atom *argv)
{
    // Atoms beyond the number of inlets are ignored. With two atoms, index 1 is stored first and
    // then index 0, the left inlet. Atoms that are neither symbols nor numbers are passed over,
    // leaving their inlet as it was.
    for (long i = (argc < kExInlets ? argc : kExInlets) - 1; i >= 0; --i) {
        const t_atom &a = argv[i];
        if (a.type == A_SYM)
            store_atoms(x, int(i), 1, argv + i);
        else if (a.type == A_FLOAT)
            store_double(x, int(i), a.value.w_float, "expr_flt");
        else if (a.type == A_LONG)
            store_long(x, int(i), a.value.w_long, "expr_integer");
    }
}

void expr_assist(t_expr *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        if (a == 0)
            assist_printf(s, " Evaluate Expression, int $i1, float $f1, table $s1");
        else
            assist_printf(s, "int $i%ld, float $f%ld, table $s%ld", a + 1, a + 1, a + 1);
    } else if (m == ASSIST_OUTLET) {
        assist_printf(s, " Expression Result");
    }
}

void make_inlets(t_expr *x)
{
    // Finds the highest used inlet. Index 0 is left out because the box already has its left
    // inlet.
    int last = 0;
    for (int k = 1; k < kExInlets; ++k)
        if (x->st.inlettype[k])
            last = k;
    char name[24];
    // Inlets are created from right to left. If the expression uses indexes 0 and 2 and the last
    // is a float, last is 2: a float inlet is made for 2, then the default case makes an integer
    // inlet for the unused 1.
    for (int k = last; k >= 1; --k) {
        switch (x->st.inlettype[k]) {
        case EX_FINLET:
            floatin(x, short(k));
            break;
        case EX_SINLET:
            // The inlet turns a "symbol" message into the name made here, such as "sm2", which
            // must match a method registered by add_inlet_methods.
            std::snprintf(name, sizeof name, "sm%d", k);
            c_inlet_new(x, x, gensym("symbol"), gensym(name));
            break;
        case EX_SIGINLET:
            object_error(&x->ob, "bad type (%lx) inlet = %d\n", static_cast<unsigned long>(EX_SIGINLET), k);
            break;
        default:
            // Unused inlets left of a used one keep the positions in line.
            intin(x, short(k));
            break;
        }
    }
}

t_expr *alloc_compiled(long argc, t_atom *argv)
{
    auto *x = static_cast<t_expr *>(object_alloc(s_expr_class));
    if (!x)
        return nullptr;
    // The state is reset before compiling, because a failed compile frees the object and expr_free
    // then passes this state to ex_free.
    x->st = t_exstate{};
    if (!compile(x, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void *expr_newbox(t_symbol *, long argc, t_atom *argv)
{
    if (argc <= 0 || !argv) {
        error_for_box_under_construction("missing an expression");
        return nullptr;
    }
    t_expr *x = alloc_compiled(argc, argv);
    if (!x)
        return nullptr;
    // Outlet and inlets wait until compilation has succeeded, and make_inlets needs the inlet
    // types that it produced.
    x->outlet = outlet_new(x, nullptr);
    make_inlets(x);
    return x;
}

void expr_free(t_expr *x)
{
    ex_free(&x->st);
}

// Expands to one in, ft and sm method per index in the sequence. For index 2 it registers "in2",
// "ft2" and "sm2", each bound to the template instance with that index, so the handler knows its
// inlet without looking it up.
template <int... K> void add_inlet_methods(t_kivclass *c, std::integer_sequence<int, K...>)
{
    char name[24];
    auto add = [&](const char *fmt, int k, method m, short type) {
        std::snprintf(name, sizeof name, fmt, k);
        class_addmethod(c, m, name, type, 0);
    };
    (add("in%d", K, fn(expr_in<K>), A_LONG), ...);
    (add("ft%d", K, fn(expr_ft<K>), A_FLOAT), ...);
    (add("sm%d", K, fn(expr_sm<K>), A_GIMME), ...);
}

} // namespace

void expr_initclass()
{
    t_kivclass *c =
        class_new("expr", fn(expr_newbox), fn(expr_free), long(sizeof(t_expr)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(expr_bang), "bang", 0);
    class_addmethod(c, fn(expr_int), "int", A_LONG, 0);
    class_addmethod(c, fn(expr_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(expr_symbol), "symbol", A_GIMME, 0);
    class_addmethod(c, fn(expr_set), "set", A_GIMME, 0);
    // "in1" ... "in9": index 9 answers out of range.
    add_inlet_methods(c, std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8, 9>{});
    class_addmethod(c, fn(expr_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_expr_class = register_box(c);
}

} // namespace objects

using namespace objects;

t_kivclass *expr_getclass(void)
{
    return s_expr_class;
}

// Creates an object without inlets or an outlet, to be evaluated through expr_eval. types may be
// null; otherwise it must have room for kExInlets atoms, as every one of them is written.
void *expr_new(long argc, t_atom *argv, t_atom *types)
{
    if (!s_expr_class)
        return nullptr;
    t_expr *x = alloc_compiled(argc, argv);
    if (!x) {
        // The object is already gone at this point, so the text is rebuilt from the atoms for the
        // message.
        std::string text;
        argstostr(nullptr, argc, argv, text);
        error("bad expression %s", text.c_str());
        return nullptr;
    }
    if (types)
        for (int k = 0; k < kExInlets; ++k) {
            const t_atom_long t = x->st.inlettype[k];
            // Only the type field carries information. An expression with an integer first inlet
            // and a float second one gives 1, 2 and then 0 for the unused rest.
            types[k].type = short(t == EX_IINLET     ? 1
                                  : t == EX_FINLET   ? 2
                                  : t == EX_SINLET   ? 3
                                  : t == EX_SIGINLET ? 4
                                                     : 0);
            types[k].value.w_long = 0;
        }
    return x;
}

// Returns 1 when result holds a value and 0 otherwise. If the evaluation itself fails, result is
// not written, so callers have to check the return value before reading it.
short expr_eval(void *o, long argc, t_atom *argv, t_atom *result)
{
    if (!o || object_class(o) != s_expr_class) {
        error("invalid object for expr_eval");
        return 0;
    }
    auto *x = static_cast<t_expr *>(o);
    for (int k = 0; k < kExInlets; ++k) {
        t_atom_long &type = x->st.inlettype[k];
        t_exvalue &v = x->st.inlet[k];
        if (k < argc && argv) {
            const t_atom &a = argv[k];
            // Values are taken when the atom matches the inlet's type exactly. Unlike the inlet
            // messages, nothing is converted: a float for an integer inlet leaves the earlier
            // value in place.
            if (a.type == A_LONG && type == EX_IINLET)
                v.v.i = a.value.w_long;
            else if (a.type == A_FLOAT && type == EX_FINLET)
                v.v.f = a.value.w_float;
            else if (a.type == A_SYM && type == EX_SINLET)
                v.v.s = a.value.w_sym;
        } else {
            type = EX_IINLET;
            v.v.i = 0;
        }
    }
    if (!evaluate(x))
        return 0;
    switch (x->result.type) {
    case EX_INT:
        atom_setlong(result, x->result.v.i);
        return 1;
    case EX_FLOAT:
        atom_setfloat(result, x->result.v.f);
        return 1;
    case EX_SYM:
        atom_setsym(result, x->result.v.s);
        return 1;
    // The evaluation succeeded but gave no value: the atom is marked as empty and the call returns
    // 0.
    case 0:
        result->type = A_NOTHING;
        result->value.w_long = 0;
        return 0;
    default:
        error("extoa: unknown expr type %ld", long(x->result.type));
        atom_setlong(result, 0);
        return 1;
    }
}
