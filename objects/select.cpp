// select (sel): bang from the outlet of the first match value the input
// equals; an input that matches nothing leaves by the rightmost outlet.
#include "objects/objects.h"

#include <cstddef>

namespace objects
{
namespace
{

// Holds a list of values and compares each left-inlet message with them from left to right. The
// typed handlers first ask which inlet was used: inlet 0 leads through a test function to
// fire_first, while a right inlet leads to store_value, which replaces one value and sends
// nothing. The matchers read two shared flags, exact and loose, which decide how integers and
// floats compare. The arrays for values, outlets and proxies are sized once in select_new and
// freed in select_free, so count must not change in between.
t_kivclass *s_select_class;

// The flags decide how numbers compare: exact compares as doubles and overrides loose, while loose
// lets a stored float match on its integer part.
struct t_select {
    t_object ob;
    long count;
    t_atom *values;
    void **outlets; // one per value
    // Also the rightmost outlet, one past the last value's outlet, so its index in the assist text
    // equals count.
    void *reject;
    // Has count + 1 slots so that the index is the inlet number; slot 0 stays null because the
    // left inlet needs no proxy.
    t_proxy **proxies; // inlet j replaces value j - 1
    t_atom_long inletnum;
    char loose;
    char exact;
};

long inlet_of(t_select *x)
{
    return long(proxy_getinlet(x));
}

// The value a right inlet stores; numbers there make the comparison loose
// for good unless exact matching is on.
void store_value(t_select *x, const t_atom &v, bool number)
{
    // Inlet numbers start at 1 for values[0], so inlet 3 replaces values[2]. Anything outside 1 to
    // count is dropped before the array is touched.
    const long j = inlet_of(x);
    if (j < 1 || j > x->count)
        return;
    x->values[j - 1] = v;
    if (number && !x->exact)
        x->loose = 1;
}

// A stored float normally never matches an integer: value 3.0 and input 3 match only when exact or
// loose is set. With loose, value 3.9 also matches 3, because its fraction is cut first.
bool match_long(t_select *x, const t_atom &v, t_atom_long n)
{
    if (x->exact)
        return atom_getfloat(&v) == double(n);
    if (v.type == A_LONG)
        return v.value.w_long == n;
    return x->loose && v.type == A_FLOAT && trunc_to_long(v.value.w_float) == n;
}

bool match_float(t_select *x, const t_atom &v, double f)
{
    if (x->exact)
        return atom_getfloat(&v) == f;
    if (v.type == A_LONG)
        return v.value.w_long == trunc_to_long(f);
    if (v.type != A_FLOAT)
        return false;
    return v.value.w_float == f || (x->loose && trunc_to_long(v.value.w_float) == trunc_to_long(f));
}

bool match_symbol(const t_atom &v, t_symbol *s)
{
    // Symbols are compared by pointer, which works because gensym gives one t_symbol for each
    // spelling.
    return v.type == A_SYM && v.value.w_sym == s;
}

// Bangs the first matching outlet; answers whether one matched.
template <class Match> bool fire_first(t_select *x, Match match)
{
    // The scan stops at the first hit, so when two values are equal only the outlet further left
    // bangs. The function returns right after the bang and reads no value again, even if the bang
    // led to a stored value being changed.
    for (long i = 0; i < x->count; ++i)
        if (match(x->values[i])) {
            outlet_bang(x->outlets[i]);
            return true;
        }
    return false;
}

void test_int(t_select *x, t_atom_long n)
{
    if (!fire_first(x, [&](const t_atom &v) { return match_long(x, v, n); }))
        outlet_int(x->reject, n);
}

void test_float(t_select *x, double f)
{
    if (!fire_first(x, [&](const t_atom &v) { return match_float(x, v, f); }))
        outlet_float(x->reject, f);
}

void test_symbol(t_select *x, t_symbol *s)
{
    // An unmatched symbol goes out as a symbol message with the symbol as its argument, unlike
    // select_anything, which keeps the selector it was given.
    if (!fire_first(x, [&](const t_atom &v) { return match_symbol(v, s); })) {
        t_atom a;
        atom_setsym(&a, s);
        outlet_anything(x->reject, gensym("symbol"), 1, &a);
    }
}

void select_int(t_select *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    // The inlet is asked for here, and store_value asks again to find the slot. The last argument,
    // true, marks the value as a number, which is what may switch on loose.
    if (inlet_of(x) == 0)
        test_int(x, n);
    else
        store_value(x, a, true);
}

void select_float(t_select *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    if (inlet_of(x) == 0)
        test_float(x, f);
    else
        store_value(x, a, true);
}

void select_symbol(t_select *x, t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s);
    // Passing false keeps loose unchanged: storing a symbol has no effect on how numbers compare.
    if (inlet_of(x) == 0)
        test_symbol(x, s);
    else
        store_value(x, a, false);
}

void select_bang(t_select *x)
{
    // A bang is tested as the symbol bang, so it can be one of the values. From a right inlet it
    // is stored like any other symbol.
    select_symbol(x, gensym("bang"));
}

void select_anything(t_select *x, t_symbol *s, long argc, t_atom *argv)
{
    // Only the selector is stored from a right inlet; the arguments are ignored.
    if (inlet_of(x) != 0) {
        t_atom a;
        atom_setsym(&a, s);
        store_value(x, a, false);
        return;
    }
    // Only the selector is compared, but the whole message with its arguments leaves by the reject
    // outlet when nothing matches.
    if (!fire_first(x, [&](const t_atom &v) { return match_symbol(v, s); }))
        outlet_anything(x->reject, s, short(argc), argv);
}

// Tests only the first element; the rest of the list is not passed on, even when nothing matches.
// Lists at right inlets and empty lists do nothing.
void select_list(t_select *x, t_symbol *, long argc, t_atom *argv)
{
    if (inlet_of(x) != 0 || argc <= 0 || !argv)
        return;
    // The second element replaces the first value before the test runs, so in loose mode the list
    // 5 5 matches at once on the first outlet.
    if (x->loose && argc >= 2)
        x->values[0] = argv[1];
    const t_atom &a1 = argv[0];
    if (a1.type == A_LONG)
        test_int(x, a1.value.w_long);
    else if (a1.type == A_FLOAT)
        test_float(x, a1.value.w_float);
    else if (a1.type == A_SYM)
        select_anything(x, a1.value.w_sym, 0, nullptr);
}

// Writes the first value as an integer and leaves loose as it is.
void select_in1(t_select *x, t_atom_long n)
{
    atom_setlong(&x->values[0], n);
}

void select_assist(t_select *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        if (a == 0)
            assist_printf(s, "Value to be Tested");
        else if (a <= x->count)
            assist_printf(s, "Set Value (%s) to Match", atom_text(x->values[a - 1]).c_str());
    } else if (m == ASSIST_OUTLET) {
        // Outlets 0 to count - 1 belong to the values and outlet count is the reject outlet. The
        // range test comes before the array read.
        if (a >= 0 && a < x->count) {
            assist_printf(s, "bang if Input Matches %s", atom_text(x->values[a]).c_str());
        } else if (a == x->count) {
            assist_printf(s, "Input if Input Doesn't Match");
        }
    }
}

void *select_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_select *>(object_alloc(s_select_class));
    if (!x)
        return nullptr;
    // Counts the arguments before the first attribute. For the arguments 1 2 @exact 1, leading is
    // 2 while argc is 4.
    const long leading = argc > 0 && argv ? attr_args_offset(short(argc), argv) : 0;
    // Loose starts on only when there are no arguments at all; attribute arguments alone are
    // enough to keep it off.
    x->loose = argc <= 0;
    // Without leading values there is still one slot, set to integer 0 below, so values[0] exists
    // for select_list and select_in1.
    x->count = leading > 0 ? leading : 1;
    x->values = static_cast<t_atom *>(sysmem_newptrclear(long(sizeof(t_atom)) * x->count));
    x->outlets = static_cast<void **>(sysmem_newptrclear(long(sizeof(void *)) * x->count));
    x->proxies = static_cast<t_proxy **>(sysmem_newptrclear(long(sizeof(t_proxy *)) * (x->count + 1)));
    // count and the three pointers are set by now, because object_free runs select_free, which
    // reads them.
    if (!x->values || !x->outlets || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    if (leading > 0)
        for (long i = 0; i < leading; ++i)
            x->values[i] = argv[i];
    else
        atom_setlong(&x->values[0], 0);
    // Outlets are made from right to left, so the reject outlet comes first and the outlet of
    // values[0] last. Changing the order would pair outlets with the wrong values.
    x->reject = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 0; --i)
        x->outlets[i] = bangout(x);
    for (long j = x->count; j >= 1; --j)
        x->proxies[j] = proxy_new(x, j, &x->inletnum);
    // Attributes are applied last, to an object whose arrays, outlets and inlets are all in place.
    if (argc > 0 && argv)
        attr_args_process(&x->ob, short(argc), argv);
    return x;
}

void select_free(t_select *x)
{
    // The array may be null after a failed construction, and its slots are null until proxy_new
    // fills them because the memory was cleared. Both tests are needed to free a half-built
    // object.
    if (x->proxies)
        for (long j = 1; j <= x->count; ++j)
            if (x->proxies[j])
                object_free(x->proxies[j]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->outlets);
    sysmem_freeptr(x->values);
}

} // namespace

void select_initclass()
{
    t_kivclass *c =
        class_new("select", fn(select_new), fn(select_free), long(sizeof(t_select)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(select_int), "int", A_LONG, 0);
    class_addmethod(c, fn(select_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(select_symbol), "symbol", A_DEFSYM, 0);
    class_addmethod(c, fn(select_bang), "bang", 0);
    class_addmethod(c, fn(select_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(select_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(select_in1), "in1", A_LONG, 0);
    class_addmethod(c, fn(select_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    t_symbol *schar = gensym("char");
    t_symbol *ssym = gensym("symbol");
    // The attribute writes straight into the exact field by its offset, so the field's type must
    // stay in step with the char type given here.
    class_addattr(c, attr_offset_new("exact", schar, 0, nullptr, nullptr, long(offsetof(t_select, exact))));
    class_attr_addattr_parse(c, "exact", "style", ssym, 0, "onoff");
    class_attr_addattr_format(c, "exact", "label", ssym, 0, "s", gensym("Match Float Values"));
    class_attr_addattr_parse(c, "exact", "introduced", ssym, 0, "8.1.2");
    s_select_class = register_box(c);
}

} // namespace objects
