// route and routepass: a message out of every outlet whose match equals its
// selector or first element (route strips what matched, routepass passes the
// whole message); messfilt, the older filter that matches selectors only.
#include "objects/objects.h"

#include <cstring>

namespace objects
{
namespace
{

// Compares each incoming message with the arguments typed into the box and sends it from the
// outlets that match, or from a last reject outlet if none does. A t_route keeps its matches as
// atoms that can be replaced at run time: its message handlers first call route_store, which uses
// up whatever came in at a right inlet. Otherwise they walk the matches from first to last, so one
// message can fire several outlets. messfilt keeps only symbols, fixed at creation, and sends
// every message through messfilt_fire. send_rest serves both once the matched part is stripped.
t_kivclass *s_route_class;
t_kivclass *s_messfilt_class;

struct t_match {
    t_atom atom;
    void *outlet;
};

struct t_route {
    t_object ob;
    char pass;
    short count;
    t_match *matches;
    t_proxy **proxies; // inlet j replaces match j - 1
    t_atom_long inletnum;
    void *reject;
};

constexpr int kMessfiltMax = 10;

struct t_messfilt {
    t_object ob;
    long count;
    t_symbol *names[kMessfiltMax]; // null for a numeric argument, which never matches
    void *outlets[kMessfiltMax];
    void *reject;
};

t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool is_sym(const t_atom &a, t_symbol *s)
{
    return a.type == A_SYM && a.value.w_sym == s;
}

// Equality of a list's first atom with a match; numbers compare through
// single precision, as stored documents rely on.
bool route_matchatom(const t_atom &m, const t_atom &a1)
{
    // Match 3 accepts 3.0 and match 3.0 accepts 3. Beyond 24 bits the rounding shows: match
    // 16777217 becomes 16777216 in single precision, so a list starting with 16777216.0 matches
    // it.
    switch (m.type) {
    case A_LONG:
        return (a1.type == A_LONG && a1.value.w_long == m.value.w_long) ||
               (a1.type == A_FLOAT && a1.value.w_float == double(float(m.value.w_long)));
    case A_FLOAT:
        return (a1.type == A_FLOAT && a1.value.w_float == m.value.w_float) ||
               (a1.type == A_LONG && double(float(a1.value.w_long)) == m.value.w_float);
    case A_SYM:
        return (a1.type == A_SYM && a1.value.w_sym == m.value.w_sym) ||
               (m.value.w_sym == sym("list") && (a1.type == A_LONG || a1.type == A_FLOAT));
    default:
        return false;
    }
}

// What a firing outlet sends for atoms left after the matched part.
void send_rest(void *outlet, long argc, t_atom *argv)
{
    // Nothing left becomes a bang. With match 5, the list 5 gives a bang, 5 7 the int 7, 5 7 8 the
    // list 7 8, and 5 foo 1 the message foo with argument 1. An atom that is neither number nor
    // symbol in front sends nothing.
    if (argc <= 0) {
        outlet_bang(outlet);
        return;
    }
    const t_atom &a = argv[0];
    if (a.type == A_LONG) {
        if (argc == 1)
            outlet_int(outlet, a.value.w_long);
        else
            outlet_list(outlet, nullptr, short(argc), argv);
    } else if (a.type == A_FLOAT) {
        if (argc == 1)
            outlet_float(outlet, a.value.w_float);
        else
            outlet_list(outlet, nullptr, short(argc), argv);
    } else if (a.type == A_SYM) {
        outlet_anything(outlet, a.value.w_sym, short(argc - 1), argv + 1);
    }
}

long route_inlet(t_route *x)
{
    return long(proxy_getinlet(x));
}

// True means the message came in at a right inlet and is used up, even if j lies beyond the
// matches; the caller must then send nothing. Inlet j sets match j - 1, so inlet 2 changes
// matches[1].
bool route_store(t_route *x, const t_atom &a)
{
    const long j = route_inlet(x);
    if (j < 1)
        return false;
    if (j <= x->count)
        x->matches[j - 1].atom = a;
    return true;
}

void route_int(t_route *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    if (route_store(x, a))
        return;
    bool fired = false;
    for (short i = 0; i < x->count; ++i) {
        const t_atom &m = x->matches[i].atom;
        // Types must agree here, unlike in route_matchatom: the int 3 fires a match of 3 but not
        // one of 3.0. Nothing is left after a matched number, so route sends a bang and routepass
        // the number.
        if (m.type == A_LONG && m.value.w_long == n) {
            fired = true;
            x->pass ? outlet_int(x->matches[i].outlet, n) : outlet_bang(x->matches[i].outlet);
        } else if (is_sym(m, sym("int"))) {
            fired = true;
            // The match int names a type, so the number is kept for route as well as routepass.
            outlet_int(x->matches[i].outlet, n);
        }
    }
    if (!fired)
        outlet_int(x->reject, n);
}

void route_float(t_route *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    if (route_store(x, a))
        return;
    bool fired = false;
    for (short i = 0; i < x->count; ++i) {
        const t_atom &m = x->matches[i].atom;
        if (m.type == A_FLOAT && m.value.w_float == f) {
            fired = true;
            x->pass ? outlet_float(x->matches[i].outlet, f) : outlet_bang(x->matches[i].outlet);
        } else if (is_sym(m, sym("float"))) {
            fired = true;
            outlet_float(x->matches[i].outlet, f);
        }
    }
    if (!fired)
        outlet_float(x->reject, f);
}

void route_list(t_route *x, t_symbol *, long argc, t_atom *argv)
{
    // An empty list ends here, with no output even from reject.
    if (argc <= 0 || !argv)
        return;
    if (route_store(x, argv[0]))
        return;
    bool fired = false;
    for (short i = 0; i < x->count; ++i) {
        const t_atom &m = x->matches[i].atom;
        if (!route_matchatom(m, argv[0]))
            continue;
        fired = true;
        void *out = x->matches[i].outlet;
        // With matches list and 5, route sends the list 5 6 whole from the first outlet, since its
        // type matched and no element did, and 6 from the second. A list whose first element is
        // the symbol list is stripped as usual.
        const bool bytype = is_sym(m, sym("list")) && argv[0].type != A_SYM;
        if (x->pass || bytype)
            outlet_list(out, nullptr, short(argc), argv);
        else
            send_rest(out, argc - 1, argv + 1);
    }
    if (!fired)
        outlet_list(x->reject, nullptr, short(argc), argv);
}

void route_anything(t_route *x, t_symbol *s, long argc, t_atom *argv)
{
    t_atom a;
    // The selector plays the part of the first element; at a right inlet it alone is stored and
    // the arguments are dropped.
    atom_setsym(&a, s);
    if (route_store(x, a))
        return;
    bool fired = false;
    for (short i = 0; i < x->count; ++i) {
        if (!is_sym(x->matches[i].atom, s))
            continue;
        fired = true;
        // argv holds no selector, so it is already the rest: foo 1 2 gives the list 1 2, and foo
        // alone a bang.
        if (x->pass)
            outlet_anything(x->matches[i].outlet, s, short(argc), argv);
        else
            send_rest(x->matches[i].outlet, argc, argv);
    }
    if (!fired)
        outlet_anything(x->reject, s, short(argc), argv);
}

void route_bang(t_route *x)
{
    t_atom a;
    atom_setsym(&a, sym("bang"));
    if (route_store(x, a))
        return;
    bool fired = false;
    for (short i = 0; i < x->count; ++i)
        if (is_sym(x->matches[i].atom, sym("bang"))) {
            fired = true;
            outlet_bang(x->matches[i].outlet);
        }
    if (!fired)
        outlet_bang(x->reject);
}

void route_assist(t_route *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        if (a == 0)
            assist_printf(s, "Number or list to be Routed");
        else if (a <= x->count)
            assist_printf(s, "Change Selector for Match %s", atom_text(x->matches[a - 1].atom).c_str());
    } else if (m == ASSIST_OUTLET) {
        if (a >= 0 && a < x->count)
            assist_printf(s, "Outputs if Input Matches %s", atom_text(x->matches[a].atom).c_str());
        else if (a == x->count)
            assist_printf(s, "Input if Input Doesn't Match");
    }
}

void route_helpname(t_route *x, char *buf)
{
    if (buf)
        std::strcpy(buf, x->pass ? "routepass" : "route");
}

void *route_new(t_symbol *s, long argc, t_atom *argv)
{
    auto *x = static_cast<t_route *>(object_alloc(s_route_class));
    if (!x)
        return nullptr;
    // s is the name the box was made under; routepass reaches this constructor through the alias
    // set in route_initclass.
    x->pass = s == sym("routepass");
    const bool defaults = argc <= 0 || !argv;
    // Held to 32767, the largest value of a 16-bit short, before the cast. With no arguments there
    // is one match, the integer 0.
    x->count = short(defaults ? 1 : (argc > 32767 ? 32767 : argc));
    x->matches = static_cast<t_match *>(sysmem_newptrclear(long(sizeof(t_match)) * x->count));
    // The extra entry lets the index equal the inlet number; entry 0 stays null.
    x->proxies = static_cast<t_proxy **>(sysmem_newptrclear(long(sizeof(t_proxy *)) * (x->count + 1)));
    if (!x->matches || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    for (short i = 0; i < x->count; ++i) {
        if (defaults)
            atom_setlong(&x->matches[i].atom, 0);
        else
            x->matches[i].atom = argv[i];
    }
    // Created first, then the matches from last to first, which puts the outlet of the first
    // argument leftmost and reject rightmost.
    x->reject = outlet_new(x, nullptr);
    for (short i = short(x->count - 1); i >= 0; --i)
        x->matches[i].outlet = outlet_new(x, nullptr);
    for (long j = x->count; j >= 1; --j)
        x->proxies[j] = proxy_new(x, j, &x->inletnum);
    return x;
}

void route_free(t_route *x)
{
    if (x->proxies)
        for (long j = 1; j <= x->count; ++j)
            if (x->proxies[j])
                object_free(x->proxies[j]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->matches);
}

// ---------------------------------------------------------------- messfilt

void messfilt_fire(t_messfilt *x, t_symbol *s, long argc, t_atom *argv)
{
    bool fired = false;
    // Goes from the last match to the first, the reverse of route, and fires duplicates too: with
    // arguments foo foo both outlets send, the second one first.
    for (long i = x->count - 1; i >= 0; --i) {
        if (x->names[i] != s)
            continue;
        fired = true;
        void *out = x->outlets[i];
        // bang, int, float and list go out again in their own form, since they name the type and
        // not a word to strip; with another selector just its arguments go out, through send_rest.
        if (s == sym("bang"))
            outlet_bang(out);
        else if (s == sym("int") && argc > 0)
            outlet_int(out, argv[0].value.w_long);
        else if (s == sym("float") && argc > 0)
            outlet_float(out, argv[0].value.w_float);
        else if (s == sym("list"))
            outlet_list(out, nullptr, short(argc), argv);
        else
            send_rest(out, argc, argv);
    }
    if (fired)
        return;
    // Reject gets the message unstripped: foo 1 leaves as foo 1.
    if (s == sym("bang"))
        outlet_bang(x->reject);
    else if (s == sym("int") && argc > 0)
        outlet_int(x->reject, argv[0].value.w_long);
    else if (s == sym("float") && argc > 0)
        outlet_float(x->reject, argv[0].value.w_float);
    else if (s == sym("list"))
        outlet_list(x->reject, nullptr, short(argc), argv);
    else
        outlet_anything(x->reject, s, short(argc), argv);
}

void messfilt_bang(t_messfilt *x)
{
    messfilt_fire(x, sym("bang"), 0, nullptr);
}

void messfilt_int(t_messfilt *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    messfilt_fire(x, sym("int"), 1, &a);
}

void messfilt_float(t_messfilt *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    messfilt_fire(x, sym("float"), 1, &a);
}

void messfilt_list(t_messfilt *x, t_symbol *, long argc, t_atom *argv)
{
    messfilt_fire(x, sym("list"), argc, argv);
}

void messfilt_anything(t_messfilt *x, t_symbol *s, long argc, t_atom *argv)
{
    messfilt_fire(x, s, argc, argv);
}

void messfilt_assist(t_messfilt *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, "Input Message if Message Doesn't Match");
    else if (m == ASSIST_OUTLET && a >= 0 && a < x->count)
        // A numeric argument has no selector to name; it never matches.
        assist_printf(s, "Message Arguments if Message is %s", x->names[a] ? x->names[a]->name : "(never)");
    else if (m == ASSIST_OUTLET && a == x->count)
        assist_printf(s, "Message to be Routed");
}

void *messfilt_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_messfilt *>(object_alloc(s_messfilt_class));
    if (!x)
        return nullptr;
    // At most 10 arguments count and the rest are ignored; with none, every message goes to
    // reject.
    x->count = argc > kMessfiltMax ? kMessfiltMax : (argc > 0 ? argc : 0);
    // A numeric argument still takes up an outlet, so positions stay in line: foo 3 bar gives bar
    // the third outlet.
    for (long i = 0; i < x->count; ++i)
        x->names[i] = argv[i].type == A_SYM ? argv[i].value.w_sym : nullptr;
    x->reject = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 0; --i)
        x->outlets[i] = outlet_new(x, nullptr);
    return x;
}

} // namespace

void route_initclass()
{
    t_kivclass *c =
        class_new("route", fn(route_new), fn(route_free), long(sizeof(t_route)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(route_int), "int", A_LONG, 0);
    class_addmethod(c, fn(route_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(route_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(route_bang), "bang", 0);
    class_addmethod(c, fn(route_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(route_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(route_helpname), "helpname", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_route_class = register_box(c);
    class_alias(c, sym("routepass"));
}

void messfilt_initclass()
{
    // No free function is given: names and outlets are arrays inside the struct, so there is no
    // separate memory to release.
    t_kivclass *c =
        class_new("messfilt", fn(messfilt_new), nullptr, long(sizeof(t_messfilt)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(messfilt_bang), "bang", 0);
    class_addmethod(c, fn(messfilt_int), "int", A_LONG, 0);
    class_addmethod(c, fn(messfilt_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(messfilt_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(messfilt_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(messfilt_assist), "assist", A_CANT, 0);
    s_messfilt_class = register_box(c);
}

} // namespace objects
