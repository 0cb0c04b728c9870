// Evaluating compiled expressions, the function library and table reads.
// Nothing here allocates: values live in the recursion.
#include "objects/expr_lang.h"

#include "kiv_random.h"
#include "kiv_table.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace objects
{
namespace
{

// Expression nodes stored in prefix order are evaluated here by recursion, with each call
// returning the node after the subexpression it consumed. Operands come back as tagged values
// whose union must be read by the type beside it; operators go through the shared arithmetic code,
// table references through the lookup code, and calls through the function table near the end.
// Errors are posted on the object where they arise, and a failure then travels up as false or
// null. Some conditions, such as division by zero, post an error and still yield a value, so
// evaluation goes on.
t_exvalue mk_int(t_atom_long i)
{
    t_exvalue v;
    v.v.i = i;
    v.type = EX_INT;
    return v;
}

t_exvalue mk_float(double f)
{
    t_exvalue v;
    v.v.f = f;
    v.type = EX_FLOAT;
    return v;
}

t_exvalue mk_sym(t_symbol *s)
{
    t_exvalue v;
    v.v.s = s;
    v.type = EX_SYM;
    return v;
}

// Symbols take part in arithmetic as their pointer word.
t_atom_long as_int(const t_exvalue &v)
{
    // The type picks the union member. Reading v.i of a float would give its bit pattern, not its
    // number.
    if (v.type == EX_FLOAT)
        return trunc_to_long(v.v.f);
    if (v.type == EX_SYM)
        return t_atom_long(reinterpret_cast<intptr_t>(v.v.s));
    return v.v.i;
}

// Symbols also pass through as_int, so a symbol compared with a float takes part as the number of
// its pointer.
double as_double(const t_exvalue &v)
{
    return v.type == EX_FLOAT ? v.v.f : double(as_int(v));
}

bool run_err(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);

bool run_err(t_object *x, const char *fmt, ...)
{
    // Text beyond 255 characters is cut off by vsnprintf.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in a table name is not read as a
    // format again.
    object_error(x, "%s", buf);
    // The constant false lets callers post and fail in one statement: return run_err(...).
    return false;
}

// Signed overflow is undefined in C++, so the sum is formed unsigned and converted back: the
// largest value plus 1 becomes the most negative one. The two functions below work the same way.
t_atom_long wrap_add(t_atom_long a, t_atom_long b)
{
    return t_atom_long(uint64_t(a) + uint64_t(b));
}
t_atom_long wrap_sub(t_atom_long a, t_atom_long b)
{
    return t_atom_long(uint64_t(a) - uint64_t(b));
}
t_atom_long wrap_mul(t_atom_long a, t_atom_long b)
{
    return t_atom_long(uint64_t(a) * uint64_t(b));
}

// Quotient and remainder that never trap, also for the most negative value by -1.
t_atom_long safe_div(t_atom_long a, t_atom_long b)
{
    // The divisor must not be zero; binary() sorts that case out first. Dividing the most negative
    // value by -1 has no representable quotient, and the wrapping subtraction returns that same
    // value.
    return b == -1 ? wrap_sub(0, a) : a / b;
}
t_atom_long safe_mod(t_atom_long a, t_atom_long b)
{
    // A remainder by -1 is 0 for every a, so the trapping division can be skipped.
    return b == -1 ? 0 : a % b;
}

// One float operand makes + - * / and the comparisons work on doubles: 7 / 2 is 3, but 7 / 2.0 is
// 3.5. The remainder, logical, bitwise and shift operators use the integer forms whatever the
// operand types. False comes back only for an operator code without a case.
bool binary(t_object *x, t_atom_long op, const t_exvalue &l, const t_exvalue &r, t_exvalue *out)
{
    const bool fl = l.type == EX_FLOAT || r.type == EX_FLOAT;
    // Both forms of both operands are prepared up front, and the cases below pick the pair they
    // need.
    const t_atom_long li = as_int(l), ri = as_int(r);
    const double lf = as_double(l), rf = as_double(r);
    switch (op) {
    case OP_ADD:
        *out = fl ? mk_float(lf + rf) : mk_int(wrap_add(li, ri));
        return true;
    case OP_SUB:
        *out = fl ? mk_float(lf - rf) : mk_int(wrap_sub(li, ri));
        return true;
    case OP_MUL:
        *out = fl ? mk_float(lf * rf) : mk_int(wrap_mul(li, ri));
        return true;
    case OP_DIV:
        if (!fl) {
            // An integer divided by zero posts the error and yields the left operand, so 7 / 0
            // gives 7 and the expression continues.
            if (ri == 0) {
                object_error(x, "divide by zero detected");
                *out = mk_int(li);
            } else {
                *out = mk_int(safe_div(li, ri));
            }
        } else if (rf == 0.0) {
            // With a float involved, a zero divisor also gives the left operand back, as a float.
            // The message depends on the left type: 3 / 0.0 posts it, 3.0 / 0 does not.
            if (l.type != EX_FLOAT)
                object_error(x, "divide by zero detected");
            *out = mk_float(lf);
        } else {
            *out = mk_float(lf / rf);
        }
        return true;
    case OP_MOD: {
        t_atom_long divisor = ri;
        // A zero divisor is replaced by 1, so 7 % 0 posts the error and gives 0, unlike 7 / 0,
        // which gives 7.
        if (divisor == 0) {
            object_error(x, "divide by zero detected");
            divisor = 1;
        }
        *out = mk_int(safe_mod(li, divisor));
        return true;
    }
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
        // The result takes the type of the comparison: 1 < 2 gives the integer 1, 1 < 2.0 gives
        // the float 1.0. Two symbols compare as pointer words, so they are equal when they are the
        // same pointer.
        bool b;
        if (fl)
            b = op == OP_EQ   ? lf == rf
                : op == OP_NE ? lf != rf
                : op == OP_LT ? lf < rf
                : op == OP_LE ? lf <= rf
                : op == OP_GT ? lf > rf
                              : lf >= rf;
        else
            b = op == OP_EQ   ? li == ri
                : op == OP_NE ? li != ri
                : op == OP_LT ? li < ri
                : op == OP_LE ? li <= ri
                : op == OP_GT ? li > ri
                              : li >= ri;
        *out = fl ? mk_float(b ? 1.0 : 0.0) : mk_int(b);
        return true;
    }
    // Both operands have already been evaluated when this runs, so a store() on the right of &&
    // happens even if the left side is 0.
    case OP_LAND:
        *out = mk_int(li != 0 && ri != 0);
        return true;
    case OP_LOR:
        *out = mk_int(li != 0 || ri != 0);
        return true;
    case OP_BAND:
        *out = mk_int(li & ri);
        return true;
    case OP_BOR:
        *out = mk_int(li | ri);
        return true;
    case OP_BXOR:
        *out = mk_int(li ^ ri);
        return true;
    // The count is masked to 0..63 because shifting a 64-bit word by its width or more is
    // undefined. 1 << 65 therefore shifts by 1 and gives 2.
    case OP_SL:
        *out = mk_int(t_atom_long(uint64_t(li) << (uint64_t(ri) & 63)));
        return true;
    case OP_SR:
        *out = mk_int(li >> (uint64_t(ri) & 63));
        return true;
    default:
        return run_err(x, "ex_eval: unexpected type %d", int(EX_OP));
    }
}

bool table_lookup(t_object *x, t_symbol *name, const t_exvalue &index, t_exvalue *out)
{
    long **handle = nullptr;
    long size = 0;
    if (!name || table_get(name, &handle, &size) != 0)
        return run_err(x, "no such table \"%s\"", name ? name->name : "");
    // A table that exists but holds no entries reads as 0 without an error. Past this point size
    // is positive, which the modulo below depends on.
    if (size <= 0 || !handle || !*handle) {
        *out = mk_int(0);
        return true;
    }
    const long *values = *handle;
    // Indexes wrap around the table in both directions. With 10 entries, 12 reads entry 2, and -3
    // has remainder -3 and reads entry 7.
    auto wrapped = [size](t_atom_long i) {
        t_atom_long m = i % size;
        return m < 0 ? m + size : m;
    };
    if (index.type == EX_INT) {
        // Integer index -1 does not wrap to the last entry; it yields the table's own name. That
        // is how a table is handed to a function: size(tab[-1]) passes the symbol tab.
        if (index.v.i == -1) {
            *out = mk_sym(name);
            return true;
        }
        *out = mk_int(values[wrapped(index.v.i)]);
        return true;
    }
    // A float index interpolates linearly towards the next entry. With entries 3 and 4 holding 10
    // and 20, index 3.25 adds the integer part of 10 * 0.25 and gives 12.
    if (index.type == EX_FLOAT) {
        const double xi = index.v.f;
        const t_atom_long i = wrapped(trunc_to_long(xi));
        t_atom_long v = values[i];
        // The last entry has no right neighbour, so it is returned as it is; reading values[i + 1]
        // there would run past the table.
        if (i != size - 1)
            v += trunc_to_long(double(float(values[i + 1] - values[i])) * (xi - std::trunc(xi)));
        *out = mk_int(v);
        return true;
    }
    return run_err(x, "bad argument for table \"%s\"", name->name);
}

// ---------------------------------------------------------------- functions

using V = t_exvalue;

// The comparison is made in double, but the chosen argument is returned with its own type: min(2,
// 3.5) is the integer 2. On a tie the second argument wins, so min(2, 2.0) is 2.0. f_max follows
// the same scheme.
bool f_min(t_object *, V *a, V *r)
{
    *r = as_double(a[0]) < as_double(a[1]) ? a[0] : a[1];
    return true;
}
bool f_max(t_object *, V *a, V *r)
{
    *r = as_double(a[0]) > as_double(a[1]) ? a[0] : a[1];
    return true;
}
bool f_int(t_object *, V *a, V *r)
{
    *r = mk_int(as_int(a[0]));
    return true;
}
bool f_float(t_object *, V *a, V *r)
{
    *r = mk_float(as_double(a[0]));
    return true;
}
bool f_pow(t_object *, V *a, V *r)
{
    // The power is computed in double and turned back into an integer only if both arguments are
    // integers: pow(2, 3) is 8, pow(2.0, 3) is 8.0.
    const double p = std::pow(as_double(a[0]), as_double(a[1]));
    *r = a[0].type == EX_INT && a[1].type == EX_INT ? mk_int(trunc_to_long(p)) : mk_float(p);
    return true;
}

// One adapter serves all one-argument math functions: F is fixed at compile time, so each instance
// has the plain t_exfn signature the table needs. Arguments outside the domain are not reported;
// sqrt(-1) simply yields a NaN.
template <double (*F)(double)> bool f_math(t_object *, V *a, V *r)
{
    *r = mk_float(F(as_double(a[0])));
    return true;
}
// The std functions are overloaded, so these wrappers supply one plain double(double) function for
// the template argument.
double d_sqrt(double v)
{
    return std::sqrt(v);
}
double d_exp(double v)
{
    return std::exp(v);
}
double d_log10(double v)
{
    return std::log10(v);
}
// This is the natural logarithm, and the function table lists it under both "ln" and "log".
double d_log(double v)
{
    return std::log(v);
}
double d_sin(double v)
{
    return std::sin(v);
}
double d_cos(double v)
{
    return std::cos(v);
}
double d_tan(double v)
{
    return std::tan(v);
}
double d_asin(double v)
{
    return std::asin(v);
}
double d_acos(double v)
{
    return std::acos(v);
}
double d_atan(double v)
{
    return std::atan(v);
}
double d_sinh(double v)
{
    return std::sinh(v);
}
double d_cosh(double v)
{
    return std::cosh(v);
}
double d_tanh(double v)
{
    return std::tanh(v);
}
double d_ceil(double v)
{
    return std::ceil(v);
}
double d_floor(double v)
{
    return std::floor(v);
}
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
double d_round(double v)
{
    return std::round(v);
}

bool f_atan2(t_object *, V *a, V *r)
{
    *r = mk_float(std::atan2(as_double(a[0]), as_double(a[1])));
    return true;
}
bool f_fact(t_object *, V *a, V *r)
{
    const t_atom_long n = as_int(a[0]);
    // Negative input gives 0, while 0 and 1 skip the loop and give 1. The limit of 66 is enough
    // because 66! contains the factor two 33+16+8+4+2+1 = 64 times, which makes the wrapped 64-bit
    // product 0.
    t_atom_long p = n < 0 ? 0 : 1;
    // Past 20! the product only wraps; 64 steps show every wrapped value
    // there is (from then on it stays 0).
    for (t_atom_long i = 2; i <= n && i <= 66; ++i)
        p = wrap_mul(p, i);
    *r = mk_int(p);
    return true;
}
bool f_random(t_object *, V *a, V *r)
{
    // The bounds are cut to 32 bits so that span times a 31-bit random number still fits into 64
    // signed bits.
    const int32_t lo = int32_t(as_int(a[0])), hi = int32_t(as_int(a[1]));
    // The random number divided by 2^31 is a fraction below 1, so for lo < hi the upper bound is
    // not reached: random(0, 10) gives 0 to 9.
    const int64_t span = int64_t(hi) - int64_t(lo);
    *r = mk_int(lo + ((span * int64_t(rerand() & 0x7fffffff)) >> 31));
    return true;
}
bool f_abs(t_object *, V *a, V *r)
{
    if (a[0].type == EX_FLOAT)
        *r = mk_float(std::fabs(a[0].v.f));
    else
        *r = mk_int(a[0].v.i < 0 ? wrap_sub(0, a[0].v.i) : a[0].v.i);
    return true;
}

// The entries of the table named by v, or false (with the error) when v is no name.
bool table_of(t_object *x, const V &v, const char *fn, long **&handle, long &size)
{
    // Only a value that is not a symbol fails. A table that cannot be found counts as size 0 and
    // returns true, so callers must test size before they dereference handle.
    if (v.type != EX_SYM)
        return run_err(x, "%s: need a table name", fn);
    handle = nullptr;
    size = 0;
    if (table_get(v.v.s, &handle, &size) != 0 || !handle || !*handle)
        size = 0;
    return true;
}

// Adds the entries from lo up to but not including hi. Nothing is checked here, so the caller must
// pass a range inside the table.
t_atom_long sum_range(long *values, long lo, long hi)
{
    t_atom_long s = 0;
    for (long i = lo; i < hi; ++i)
        s = wrap_add(s, values[i]);
    return s;
}

bool f_size(t_object *x, V *a, V *r)
{
    long **h;
    long size;
    if (!table_of(x, a[0], "size", h, size))
        return false;
    *r = mk_int(size);
    return true;
}
bool f_sum(t_object *x, V *a, V *r)
{
    long **h;
    long size;
    if (!table_of(x, a[0], "sum", h, size))
        return false;
    *r = mk_int(size > 0 ? sum_range(*h, 0, size) : 0);
    return true;
}
// Turns the second and third arguments into a half-open range. With 10 entries, (2, -1) becomes 2
// to 10 and (-4, 100) becomes 0 to 10. The result may still be empty or reversed, as when lo lies
// beyond the table, so callers test lo < hi before summing.
bool bounds(t_object *x, V *a, const char *fn, long size, long &lo, long &hi)
{
    if (a[1].type != EX_INT || a[2].type != EX_INT)
        return run_err(x, "%s: boundries have to be int values", fn);
    lo = long(a[1].v.i < 0 ? 0 : a[1].v.i);
    hi = long(a[2].v.i == -1 || a[2].v.i > size ? size : a[2].v.i);
    return true;
}
bool f_Sum(t_object *x, V *a, V *r)
{
    long **h;
    long size, lo = 0, hi = 0;
    if (!table_of(x, a[0], "Sum", h, size) || !bounds(x, a, "Sum", size, lo, hi))
        return false;
    *r = mk_int(size > 0 && lo < hi ? sum_range(*h, lo, hi) : 0);
    return true;
}
// The mean is an integer division, so entries 1 and 2 average to 1. A table without entries gives
// 0 and avoids dividing by zero.
bool f_avg(t_object *x, V *a, V *r)
{
    long **h;
    long size;
    if (!table_of(x, a[0], "avg", h, size))
        return false;
    *r = mk_int(size > 0 ? sum_range(*h, 0, size) / size : 0);
    return true;
}
bool f_Avg(t_object *x, V *a, V *r)
{
    long **h;
    long size, lo = 0, hi = 0;
    if (!table_of(x, a[0], "Avg", h, size))
        return false;
    // The upper bound -1 is not the size here: such a range is empty.
    if (a[1].type != EX_INT || a[2].type != EX_INT)
        return run_err(x, "Avg: boundries have to be int values");
    // Equal bounds have to leave here, because the difference of the two arguments is the divisor
    // further down.
    if (a[2].v.i <= a[1].v.i) {
        *r = mk_int(0);
        return true;
    }
    if (!bounds(x, a, "Avg", size, lo, hi))
        return false;
    *r = mk_int(size > 0 && lo < hi ? sum_range(*h, lo, hi) / (a[2].v.i - a[1].v.i) : 0);
    return true;
}
bool f_store(t_object *x, V *a, V *r)
{
    long **h;
    long size;
    if (!table_of(x, a[0], "store", h, size))
        return false;
    if (a[1].type != EX_INT || a[2].type != EX_INT)
        return run_err(x, "store: arguments have to be integer");
    if (size > 0) {
        // Negative indexes go to entry 0 and large ones wrap: with 10 entries, 12 writes entry 2.
        // This differs from reading, where -3 wraps to entry 7.
        const t_atom_long i = a[1].v.i < 0 ? 0 : a[1].v.i % size;
        (*h)[i] = long(a[2].v.i);
        // The dirty call follows a write, so a missing or empty table is not marked. The value is
        // returned in either case.
        table_dirty(a[0].v.s);
    }
    *r = mk_int(a[2].v.i);
    return true;
}
bool f_checksum(t_object *x, V *a, V *r)
{
    // The target is whatever object is bound to this symbol at the moment of the call. Without one
    // the error is posted, yet evaluation goes on with 0.
    t_object *target = gensym("__sxformat__")->thing;
    if (!target) {
        object_error(x, "checksum: no current object");
        *r = mk_int(0);
        return true;
    }
    // The method receives the address of this byte, so the result lies in 0 to 255 and stays 0 if
    // the method does not write it.
    unsigned char result = 0;
    object_method(target, gensym("checksum"), reinterpret_cast<void *>(as_int(a[0])),
                  reinterpret_cast<void *>(as_int(a[1])), reinterpret_cast<void *>(as_int(a[2])), &result);
    *r = mk_int(result);
    return true;
}
// Only the lowest bit counts: 5 gives 127, 4 gives 0.
bool f_bitfill(t_object *, V *a, V *r)
{
    *r = mk_int((as_int(a[0]) & 1) ? 127 : 0);
    return true;
}
bool f_fmod(t_object *, V *a, V *r)
{
    double d = as_double(a[1]);
    // A zero divisor becomes 1 without a message, which leaves the fractional part: fmod(5.25, 0)
    // is 0.25.
    if (d == 0.0)
        d = 1.0;
    *r = mk_float(std::fmod(as_double(a[0]), d));
    return true;
}

} // namespace

// The compiler searches these rows with strcmp, so case matters and "sum" and "Sum" are separate
// functions. argc must match what the function reads from its argument array, and ex_eval refuses
// more than 10. The null row ends the search and has to stay last.
const t_exfunc g_ex_funcs[] = {
    {"min", f_min, 2},           {"max", f_max, 2},
    {"int", f_int, 1},           {"float", f_float, 1},
    {"pow", f_pow, 2},           {"sqrt", f_math<d_sqrt>, 1},
    {"exp", f_math<d_exp>, 1},   {"log10", f_math<d_log10>, 1},
    {"ln", f_math<d_log>, 1},    {"log", f_math<d_log>, 1},
    {"sin", f_math<d_sin>, 1},   {"cos", f_math<d_cos>, 1},
    {"tan", f_math<d_tan>, 1},   {"asin", f_math<d_asin>, 1},
    {"acos", f_math<d_acos>, 1}, {"atan", f_math<d_atan>, 1},
    {"sinh", f_math<d_sinh>, 1}, {"cosh", f_math<d_cosh>, 1},
    {"tanh", f_math<d_tanh>, 1}, {"atan2", f_atan2, 2},
    {"fact", f_fact, 1},         {"random", f_random, 2},
    {"abs", f_abs, 1},           {"size", f_size, 1},
    {"sum", f_sum, 1},           {"Sum", f_Sum, 3},
    {"avg", f_avg, 1},           {"Avg", f_Avg, 3},
    {"store", f_store, 3},       {"checksum", f_checksum, 3},
    {"bitfill", f_bitfill, 1},   {"round", f_math<d_round>, 1},
    {"ceil", f_math<d_ceil>, 1}, {"floor", f_math<d_floor>, 1},
    {"fmod", f_fmod, 2},         {nullptr, nullptr, 0},
};

// The returned pointer is what makes prefix order work, since it tells the caller where the next
// operand begins. 8-3-2 is stored as - - 8 3 2: the outer minus evaluates the inner one to 5, gets
// back the node holding 2, and finishes with 3.
const t_exnode *ex_eval(t_object *x, const t_exstate *st, const t_exnode *node, t_exvalue *result)
{
    // This also catches the null node array that a failed compile leaves behind.
    if (!node || node->type == EX_END) {
        run_err(x, "ex_eval: not enough nodes 1\n");
        return nullptr;
    }
    switch (node->type) {
    case EX_INT:
        *result = mk_int(node->v.i);
        return node + 1;
    case EX_FLOAT:
        *result = mk_float(node->v.f);
        return node + 1;
    case EX_SYM:
        *result = mk_sym(node->v.s);
        return node + 1;
    // The node stores a zero-based index, so $i1 reads inlet[0]. The value's own type word is not
    // consulted here; whoever fills the inlet must write the union member that matches its
    // declared type.
    case EX_IINLET:
        *result = mk_int(st->inlet[node->v.i].v.i);
        return node + 1;
    case EX_FINLET:
        *result = mk_float(st->inlet[node->v.i].v.f);
        return node + 1;
    case EX_QUOTED_SINLET:
        // An inlet that was never given a symbol reads as the empty one.
        *result = mk_sym(st->inlet[node->v.i].v.s ? st->inlet[node->v.i].v.s : gensym(""));
        return node + 1;
    case EX_TABLE:
    case EX_SINLET: {
        // A $s inlet supplies the table name at run time and may still be null; a name written in
        // the text was fixed when compiling.
        t_symbol *name = node->type == EX_TABLE ? node->v.s : st->inlet[node->v.i].v.s;
        if (!name) {
            run_err(x, "no string for inlet %lld", static_cast<long long>(node->v.i + 1));
            return nullptr;
        }
        t_exvalue index;
        // The index is evaluated before the table is fetched, so no table handle is held while
        // nested calls such as store() run.
        const t_exnode *next = ex_eval(x, st, node + 1, &index);
        if (!next || !table_lookup(x, name, index, result))
            return nullptr;
        return next;
    }
    case EX_FUNC: {
        const t_exfunc *f = node->v.fn;
        t_exvalue args[10];
        // The argument array has a fixed size, and this test keeps the loop below from writing
        // past it.
        if (f->argc > 10) {
            run_err(x, "eval_func: asking too many arguments");
            return nullptr;
        }
        // Arguments lie one after another behind the function node and are evaluated left to
        // right. They keep their types; any conversion is up to the function.
        const t_exnode *next = node + 1;
        for (long i = 0; i < f->argc; ++i)
            if (!(next = ex_eval(x, st, next, &args[i])))
                return nullptr;
        if (!f->fn(x, args, result))
            return nullptr;
        return next;
    }
    case EX_OP: {
        const t_atom_long op = node->v.i;
        t_exvalue l;
        const t_exnode *next = ex_eval(x, st, node + 1, &l);
        if (!next)
            return nullptr;
        if (l.type != EX_INT && l.type != EX_FLOAT && l.type != EX_SYM) {
            run_err(x, "ex_eval(%d): bad left type %ld", int(op & 0xffff), long(l.type));
            return nullptr;
        }
        // Unary operators own a single operand and must return before a second one is read, or
        // they would consume a node belonging to an enclosing operator. Negation keeps a float a
        // float, while ~ and ! yield integers.
        if (op == OP_NEG || op == OP_NOT || op == OP_LNOT) {
            if (op == OP_NEG)
                *result = l.type == EX_FLOAT ? mk_float(-l.v.f) : mk_int(wrap_sub(0, as_int(l)));
            else if (op == OP_NOT)
                *result = mk_int(~as_int(l));
            else
                *result = mk_int(l.type == EX_FLOAT ? l.v.f == 0.0 : as_int(l) == 0);
            return next;
        }
        if (next->type == EX_END) {
            run_err(x, "ex_eval: not enough nodes 2\n");
            return nullptr;
        }
        t_exvalue r;
        // The right operand starts where the left one ended. It is evaluated for every binary
        // operator, so && and || do not short-circuit.
        next = ex_eval(x, st, next, &r);
        if (!next)
            return nullptr;
        if (r.type != EX_INT && r.type != EX_FLOAT && r.type != EX_SYM) {
            run_err(x, "ex_eval(%d): bad right type %ld", int(op & 0xffff), long(r.type));
            return nullptr;
        }
        // A float divisor with no integer part counts as zero for the remainder.
        if (op == OP_MOD && (l.type == EX_FLOAT || r.type == EX_FLOAT) && as_int(r) == 0) {
            // Any remainder by 1 is 0, so the result here is the integer 0.
            object_error(x, "divide by zero detected");
            *result = mk_int(safe_mod(as_int(l), 1));
            return next;
        }
        if (!binary(x, op, l, r, result))
            return nullptr;
        return next;
    }
    default:
        run_err(x, "ex_eval: unexpected type %d", int(node->type));
        return nullptr;
    }
}

} // namespace objects
