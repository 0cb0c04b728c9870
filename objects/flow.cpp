// int (i), bangbang (b), change, gate and grab: small boxes that hold a
// number or steer where messages go.
#include "objects/objects.h"

#include "kiv_through.h"

#include <algorithm>
#include <vector>

namespace objects
{
namespace
{

// Implements five box classes that share one shape: an initclass function near the end binds
// message names to handlers and keeps the registered class in one of these pointers. The matching
// constructor allocates from that pointer, so registration has to come before the first box is
// made. Handlers then update the box's struct, send from its outlets or do both. Boxes with a
// variable number of outlets keep them in a separately allocated array that their free function
// releases. Outlets are created right to left, and where several fire for one message they fire in
// that order too.
t_kivclass *s_int_class;
t_kivclass *s_bangbang_class;
t_kivclass *s_change_class;
t_kivclass *s_gate_class;
t_kivclass *s_grab_class;

// ---------------------------------------------------------------- int

struct t_int {
    t_object ob;
    t_atom_long value;
    void *outlet;
};

void int_bang(t_int *x)
{
    outlet_int(x->outlet, x->value);
}

// Stores before sending, so a message that loops back into the box during the output already finds
// the new value.
void int_int(t_int *x, t_atom_long n)
{
    x->value = n;
    int_bang(x);
}

// Serves both the set message and in1; nothing is sent until a later bang, int or send.
void int_set(t_int *x, t_atom_long n)
{
    x->value = n;
}

// The arguments are a target, resolved by send_target, and an optional new value. With 5 stored,
// "send foo 7" stores 7 and delivers int 7 to foo, while "send foo" delivers 5. The box's own
// outlet stays silent.
void int_send(t_int *x, t_symbol *, long argc, t_atom *argv)
{
    // Looked up before the value is touched, so a failed lookup leaves the stored number as it
    // was.
    t_object *target = send_target(&x->ob, argc, argv);
    if (!target)
        return;
    // Only an integer counts here; with a float or symbol in second place the number already
    // stored is sent.
    if (argc > 1 && argv[1].type == A_LONG)
        x->value = argv[1].value.w_long;
    t_atom a;
    atom_setlong(&a, x->value);
    typedmess(target, gensym("int"), 1, &a);
}

void int_assist(t_int *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0 ? " bang Outputs Value, int Sets and Outputs Value"
                                : " Set Value Without Output");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, " Value");
}

void *int_new(t_atom_long n)
{
    auto *x = static_cast<t_int *>(object_alloc(s_int_class));
    if (!x)
        return nullptr;
    x->value = n;
    // The index 1 goes with the "in1" method that integer_initclass binds to int_set.
    intin(x, 1);
    x->outlet = intout(x);
    return x;
}

// ---------------------------------------------------------------- bangbang

struct t_bangbang {
    t_object ob;
    // Between 1 and 40 once bangbang_new has set it; outlets has exactly this many entries, so the
    // two must change together.
    long count;
    void **outlets;
};

// Counts down so that the rightmost outlet fires first: with three outlets the order is 2, 1, 0.
// Patches depend on this order, and bangbang_assist describes it to the user.
void bangbang_bang(t_bangbang *x)
{
    for (long i = x->count - 1; i >= 0; --i)
        outlet_bang(x->outlets[i]);
}

// The selector and arguments are dropped; the arrival of a message is all that matters.
void bangbang_anything(t_bangbang *x, t_symbol *, long, t_atom *)
{
    bangbang_bang(x);
}

// With a single outlet, a is both 0 and count - 1; the first test wins and the text is "First bang
// Output".
void bangbang_assist(t_bangbang *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, "Any Message, Repeated as One or More bangs");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == x->count - 1 ? "First bang Output"
                         : a == 0          ? "Last bang Output"
                                           : "bang Output After Right Outlet");
}

void *bangbang_new(t_atom_long n)
{
    auto *x = static_cast<t_bangbang *>(object_alloc(s_bangbang_class));
    if (!x)
        return nullptr;
    // Zero or a negative count gives the default of 2, and anything above 40 is held at 40. An
    // explicit 1 is kept.
    x->count = n <= 0 ? 2 : n > 40 ? 40 : long(n);
    x->outlets = static_cast<void **>(sysmem_newptrclear(long(sizeof(void *)) * x->count));
    if (!x->outlets) {
        object_free(x);
        return nullptr;
    }
    // Filled from the top index down because outlets are added right to left; this makes
    // outlets[0] the leftmost, matching the index that the assist method receives.
    for (long i = x->count - 1; i >= 0; --i)
        x->outlets[i] = bangout(x);
    return x;
}

void bangbang_free(t_bangbang *x)
{
    sysmem_freeptr(x->outlets);
}

// ---------------------------------------------------------------- change

struct t_change {
    t_object ob;
    // The value that the next input is compared with. Its type can differ from the input's, which
    // same_value allows for.
    t_atom last;
    // Set once from the type of the first creation argument; it decides whether change_float keeps
    // fractions.
    char isfloat;
    // Whether last is non-zero, kept in step with it so that transitions can be detected.
    char nonzero;
    char mode; // 0 any change, 1 "-", 2 "+"
    void *out_value, *out_rise, *out_fall;
};

// Two integers are compared as integers because a double cannot tell 2^53 from 2^53 + 1. Mixed
// types are compared as doubles, so int 3 equals float 3.0.
bool same_value(const t_atom &a, const t_atom &b)
{
    if (a.type == A_LONG && b.type == A_LONG)
        return a.value.w_long == b.value.w_long;
    return atom_as_double(a) == atom_as_double(b);
}

double value_of(const t_atom &a)
{
    return atom_as_double(a);
}

// The common path for input and for set. A repeated value ends here; a new one replaces last, and
// then, if output is wanted, the fall or rise outlet fires before the value outlet. In mode 2,
// going from 3 to 5 sends 1, and going from 5 to 3 sends nothing from the value outlet.
void change_take(t_change *x, const t_atom &v, bool output)
{
    if (same_value(v, x->last))
        return;
    // The old state is copied and the new one stored before anything is sent, so a message fed
    // back during output is compared with the new value while this call still judges the old
    // transition.
    const bool was_nonzero = x->nonzero;
    const t_atom previous = x->last;
    x->last = v;
    x->nonzero = value_of(v) != 0;
    if (!output)
        return;
    if (!x->nonzero && was_nonzero)
        outlet_int(x->out_fall, 1);
    if (x->nonzero && !was_nonzero)
        outlet_int(x->out_rise, 1);
    // Only mode 0 passes the number itself, in its own type. The other two modes report a
    // direction as 1 or -1 and stay silent when the change goes the other way.
    if (x->mode == 0) {
        if (v.type == A_FLOAT)
            outlet_float(x->out_value, v.value.w_float);
        else
            outlet_int(x->out_value, v.value.w_long);
    } else if (x->mode == 2 && value_of(v) > value_of(previous)) {
        outlet_int(x->out_value, 1);
    } else if (x->mode == 1 && value_of(v) < value_of(previous)) {
        outlet_int(x->out_value, -1);
    }
}

void change_int(t_change *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    change_take(x, a, true);
}

// Unless the box was created with a float argument, the input becomes an integer before the
// comparison, so two floats that convert to the same integer count as no change.
void change_float(t_change *x, double f)
{
    t_atom a;
    if (x->isfloat)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, trunc_to_long(f));
    change_take(x, a, true);
}

// Replaces the reference value, and with it the nonzero flag, without output. Arguments that do
// not start with a number are ignored.
void change_set(t_change *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc > 0 && argv && (argv[0].type == A_LONG || argv[0].type == A_FLOAT))
        change_take(x, argv[0], false);
}

// Any symbol other than "+" or "-" selects mode 0, so an unknown mode name returns the box to
// reporting every change.
char mode_of(t_symbol *s)
{
    if (s == gensym("+"))
        return 2;
    if (s == gensym("-"))
        return 1;
    return 0;
}

void change_mode(t_change *x, t_symbol *s)
{
    x->mode = mode_of(s);
}

void change_assist(t_change *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, " Repeated to Output if Number Changes");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == 0   ? " Number if it Changes"
                         : a == 1 ? " 1 for Logical Transition from 0 to Non-Zero"
                                  : " 1 for Logical Transition from Non-Zero to 0");
}

// Takes an optional starting number followed by an optional mode. For "5 -" the number moves i to
// 1 and the mode is read from there; for "+" alone i stays 0 and the first argument is the mode.
void *change_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_change *>(object_alloc(s_change_class));
    if (!x)
        return nullptr;
    atom_setlong(&x->last, 0);
    long i = 0;
    if (argc > 0 && (argv[0].type == A_LONG || argv[0].type == A_FLOAT)) {
        x->last = argv[0];
        x->isfloat = argv[0].type == A_FLOAT;
        i = 1;
    }
    // Derived from the starting value, so a box created with 5 reports a fall on its first 0, and
    // no rise on a first 7.
    x->nonzero = value_of(x->last) != 0;
    if (i < argc && argv[i].type == A_SYM)
        x->mode = mode_of(argv[i].value.w_sym);
    x->out_fall = intout(x);
    x->out_rise = intout(x);
    // Created without a fixed type because mode 0 can send either an int or a float here.
    x->out_value = outlet_new(x, nullptr);
    return x;
}

// ---------------------------------------------------------------- gate

struct t_gate {
    t_object ob;
    long count;
    void **outlets;
    long open; // 0 closed, else the outlet from 1
    t_inlet *right;
};

// Clamps the choice and reroutes the right inlet. With 4 outlets, 9 opens outlet 4, -3 opens
// outlet 1 and 0 closes the gate. It reads outlets and right, so both must exist before the first
// call.
void gate_open(t_gate *x, t_atom_long n)
{
    x->open = n == 0 ? 0 : n > x->count ? x->count : n < 0 ? 1 : long(n);
    // The right inlet passes every message straight to the open outlet.
    inlet_to(x->right, x->open ? x->outlets[x->open - 1] : nullptr);
}

// Reports the open outlet's number, or 0 when closed, through the leftmost outlet whichever one is
// open.
void gate_bang(t_gate *x)
{
    outlet_int(x->outlets[0], x->open);
}

void gate_assist(t_gate *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0 ? " 0 Closes gate, Non-zero Opens Gate Outlet" : " Incoming Gated Messages");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, "Gate Output %d (Currently %s)", int(a + 1), a + 1 == x->open ? "Open" : "Closed");
}

// Only the left (control) inlet is cold.
void gate_inletinfo(t_gate *, void *, long index, char *cold)
{
    if (cold && index == 0)
        *cold = 1;
}

void *gate_new(t_atom_long n, t_atom_long open)
{
    auto *x = static_cast<t_gate *>(object_alloc(s_gate_class));
    if (!x)
        return nullptr;
    // From 1 to 100 outlets, which guarantees that outlets[0] exists for gate_bang.
    x->count = n < 2 ? 1 : n > 100 ? 100 : long(n);
    x->outlets = static_cast<void **>(sysmem_newptrclear(long(sizeof(void *)) * x->count));
    if (!x->outlets) {
        object_free(x);
        return nullptr;
    }
    x->right = c_inlet_new(x, nullptr, nullptr, nullptr);
    for (long i = x->count - 1; i >= 0; --i)
        x->outlets[i] = outlet_new(x, nullptr);
    // Comes last because gate_open needs the inlet and the filled array. A negative initial
    // argument is turned into 0 and starts closed, whereas a negative number sent later opens
    // outlet 1.
    gate_open(x, open < 0 ? 0 : open);
    return x;
}

void gate_free(t_gate *x)
{
    sysmem_freeptr(x->outlets);
}

// ---------------------------------------------------------------- grab

struct t_grab {
    t_object ob;
    t_symbol *name;
    // Number of result outlets, 0 to 255; the connection outlet is not included.
    long count;
    void **results;
    void *connection; // only without a name
    t_scheduler *scheduler;
};

// Delivers a message elsewhere with the box's first result outlet passed along as the substitute
// for the receiver's output. An outlet connection takes priority; otherwise the object bound to
// the name is used, and if there is none the message is dropped.
void grab_message(t_grab *x, t_symbol *s, long argc, t_atom *argv)
{
    t_outlet *first = x->count > 0 ? static_cast<t_outlet *>(x->results[0]) : nullptr;
    if (x->connection) {
        outlet_substmess_leftmost(x->connection, first, s, short(argc), argv);
        return;
    }
    // Read from the symbol on each message, so the name may be bound to another object, or to
    // none, between messages.
    t_object *target = x->name ? x->name->thing : nullptr;
    if (!target)
        return;
    // A through object is handled by fanning the message out from outlet 0 of the peer found for
    // this box's scheduler, or of the object itself when there is no peer. The cast below is valid
    // only because of this class name test.
    if (object_classname(target) == gensym("through")) {
        auto *channel = reinterpret_cast<t_through *>(target);
        t_through *peer = through_findpeer(channel, x->scheduler);
        t_object *from = peer ? &peer->ob : &channel->ob;
        outlet_fanmess(outlet_nth(from, 0), first, s, short(argc), argv);
        return;
    }
    substmess(target, nullptr, first, s, short(argc), argv);
}

void grab_bang(t_grab *x)
{
    grab_message(x, gensym("bang"), 0, nullptr);
}

void grab_int(t_grab *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    grab_message(x, gensym("int"), 1, &a);
}

void grab_float(t_grab *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    grab_message(x, gensym("float"), 1, &a);
}

// Matters for boxes created with a name: one created without a name has a connection outlet, and
// grab_message tries that first.
void grab_set(t_grab *x, t_symbol *s)
{
    x->name = s;
}

void grab_assist(t_grab *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, "Message to Send to Object");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a < x->count ? "Result of Remote Message"
                                      : "Connect to Object That Will Receive Message");
}

void *grab_new(t_atom_long n, t_symbol *name)
{
    auto *x = static_cast<t_grab *>(object_alloc(s_grab_class));
    if (!x)
        return nullptr;
    // Zero gives one result outlet, a negative number gives none, and larger numbers stop at 255.
    x->count = n == 0 ? 1 : n < 0 ? 0 : long(std::min<t_atom_long>(n, 255));
    x->name = name && name != gensym("") ? name : nullptr;
    x->scheduler = scheduler_fromobject(&x->ob);
    // The extra slot keeps the allocation size above zero when count is 0, so a null result still
    // means failure.
    x->results = static_cast<void **>(sysmem_newptrclear(long(sizeof(void *)) * (x->count + 1)));
    if (!x->results) {
        object_free(x);
        return nullptr;
    }
    // Created before the result outlets so that it ends up to their right, where grab_assist
    // expects index count.
    if (!x->name)
        x->connection = outlet_new(x, nullptr);
    for (long i = x->count - 1; i >= 0; --i)
        x->results[i] = outlet_new(x, nullptr);
    return x;
}

void grab_free(t_grab *x)
{
    sysmem_freeptr(x->results);
}

} // namespace

void integer_initclass()
{
    t_kivclass *c = class_new("int", fn(int_new), nullptr, long(sizeof(t_int)), nullptr, A_DEFLONG, 0);
    class_addmethod(c, fn(int_bang), "bang", 0);
    class_addmethod(c, fn(int_int), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(int_set), "in1", A_LONG, 0);
    class_addmethod(c, fn(int_set), "set", A_LONG, 0);
    class_addmethod(c, fn(int_send), "send", A_GIMME, 0);
    class_addmethod(c, fn(int_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_int_class = register_box(c);
    class_alias(c, gensym("i"));
}

void bangbang_initclass()
{
    t_kivclass *c = class_new("bangbang", fn(bangbang_new), fn(bangbang_free), long(sizeof(t_bangbang)),
                              nullptr, A_DEFLONG, 0);
    class_addmethod(c, fn(bangbang_bang), "bang", 0);
    // Numbers go straight to the bang handler, which has no use for their value.
    class_addmethod(c, fn(bangbang_bang), "int", A_LONG, 0);
    class_addmethod(c, fn(bangbang_bang), "float", A_FLOAT, 0);
    class_addmethod(c, fn(bangbang_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(bangbang_assist), "assist", A_CANT, 0);
    s_bangbang_class = register_box(c);
    class_alias(c, gensym("b"));
}

void change_initclass()
{
    t_kivclass *c = class_new("change", fn(change_new), nullptr, long(sizeof(t_change)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(change_int), "int", A_LONG, 0);
    class_addmethod(c, fn(change_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(change_set), "set", A_GIMME, 0);
    class_addmethod(c, fn(change_mode), "mode", A_DEFSYM, 0);
    class_addmethod(c, fn(change_assist), "assist", A_CANT, 0);
    s_change_class = register_box(c);
}

void gate_initclass()
{
    t_kivclass *c = class_new("gate", fn(gate_new), fn(gate_free), long(sizeof(t_gate)), nullptr, A_DEFLONG,
                              A_DEFLONG, 0);
    class_addmethod(c, fn(gate_open), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(gate_bang), "bang", 0);
    class_addmethod(c, fn(gate_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(gate_inletinfo), "inletinfo", A_CANT, 0);
    s_gate_class = register_box(c);
}

void grab_initclass()
{
    t_kivclass *c =
        class_new("grab", fn(grab_new), fn(grab_free), long(sizeof(t_grab)), nullptr, A_DEFLONG, A_DEFSYM, 0);
    class_addmethod(c, fn(grab_bang), "bang", 0);
    class_addmethod(c, fn(grab_int), "int", A_LONG, 0);
    class_addmethod(c, fn(grab_float), "float", A_FLOAT, 0);
    // Lists and other messages share grab_message, which forwards the selector it receives
    // unchanged.
    class_addmethod(c, fn(grab_message), "list", A_GIMME, 0);
    class_addmethod(c, fn(grab_message), "anything", A_GIMME, 0);
    class_addmethod(c, fn(grab_set), "set", A_SYM, 0);
    class_addmethod(c, fn(grab_assist), "assist", A_CANT, 0);
    s_grab_class = register_box(c);
}

} // namespace objects
