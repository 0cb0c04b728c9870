// abs, accum, active, bag, random and stripnote.
#include "objects/objects.h"

#include "kiv_random.h"

#include "kernel/platform/tickcount.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace objects
{
namespace
{

// Six small independent boxes, each with its struct, handlers and constructor, followed at the end
// by the functions that register them. In most of them the left inlet acts and the right inlets
// only store a value for later. Objects share no state except the class pointers, which must be
// registered before a box is made, and the last time seed of random, which is guarded by a mutex.
t_kivclass *s_abs_class;
t_kivclass *s_accum_class;
t_kivclass *s_active_class;
t_kivclass *s_bag_class;
t_kivclass *s_random_class;
t_kivclass *s_stripnote_class;

// ---------------------------------------------------------------- abs

struct t_abs {
    t_object ob;
    // Fixed at creation, since the outlet's type is chosen to match it.
    char floatmode;
    void *outlet;
};

void abs_int(t_abs *x, t_atom_long n)
{
    // The integer passes through single precision first, so large values are rounded: 16777217
    // comes out as 16777216.
    if (x->floatmode)
        outlet_float(x->outlet, std::fabs(double(float(n))));
    else
        outlet_int(x->outlet, n < 0 ? t_atom_long(0 - uint64_t(n)) : n);
}

// In integer mode the fraction is cut before the sign is removed, so -2.7 gives 2. The subtraction
// is done unsigned because negating the most negative integer would overflow a signed type.
void abs_float(t_abs *x, double f)
{
    if (x->floatmode) {
        outlet_float(x->outlet, std::fabs(f));
        return;
    }
    const t_atom_long n = trunc_to_long(f);
    outlet_int(x->outlet, n < 0 ? t_atom_long(0 - uint64_t(n)) : n);
}

void abs_assist(t_abs *, void *, long m, long, char *s)
{
    assist_printf(s, m == ASSIST_INLET ? " Input for Absolute Value" : " Absolute Value of Input");
}

void *abs_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_abs *>(object_alloc(s_abs_class));
    if (!x)
        return nullptr;
    // The type of the first argument matters, not its value: 0. selects float mode and 0 selects
    // integer mode.
    x->floatmode = argc > 0 && argv && argv[0].type == A_FLOAT;
    x->outlet = outlet_new(x, x->floatmode ? "float" : "int");
    return x;
}

// ---------------------------------------------------------------- accum

struct t_accum {
    t_object ob;
    // A double in both modes, so fractions build up even when the output is an integer.
    double value;
    char floatmode;
    void *outlet;
};

void accum_bang(t_accum *x)
{
    if (x->floatmode) {
        outlet_float(x->outlet, x->value);
        return;
    }
    // Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3 and -2.5 gives
    // -3. Only the output is rounded; the stored value keeps its fraction.
    const double v = x->value;
    outlet_int(x->outlet, trunc_to_long(v >= 0 ? v + 0.5 : v - 0.5));
}

void accum_int(t_accum *x, t_atom_long n)
{
    // Replaces the total and then sends it through accum_bang, so the output follows the same mode
    // and rounding as a bang.
    x->value = double(n);
    accum_bang(x);
}

void accum_float(t_accum *x, double f)
{
    x->value = f;
    accum_bang(x);
}

// Adds without sending; the new total is heard at the next bang or left-inlet number.
void accum_in1(t_accum *x, t_atom_long n)
{
    x->value += double(n);
}

void accum_ft1(t_accum *x, double f)
{
    x->value += f;
}

// Multiplies silently in either mode. In integer mode 3 times 0.5 is held as 1.5 and shown as 2,
// and a further factor of 2 gives exactly 3.
void accum_in2(t_accum *x, double f)
{
    x->value *= f;
}

// Sets the total without output. No argument resets it to 0, and in integer mode the argument is
// converted to an integer before it is stored.
void accum_set(t_accum *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc <= 0 || !argv)
        x->value = 0;
    else
        x->value = x->floatmode ? atom_as_double(argv[0]) : double(atom_as_long(argv[0]));
}

void accum_assist(t_accum *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0   ? " int Sets and Outputs Value, bang Outputs Value"
                         : a == 1 ? " Add Input to Current Value"
                                  : " Multiplies Current Value by Input");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, " Accumulator Output");
}

void *accum_new(t_symbol *, long argc, t_atom *argv)
{
    // Refused before anything is allocated, so there is nothing to release on this path.
    if (argc > 0 && argv && argv[0].type != A_LONG && argv[0].type != A_FLOAT) {
        error_for_box_under_construction("accum: bad input arg");
        return nullptr;
    }
    auto *x = static_cast<t_accum *>(object_alloc(s_accum_class));
    if (!x)
        return nullptr;
    x->floatmode = argc > 0 && argv[0].type == A_FLOAT;
    x->value = argc > 0 ? atom_as_double(argv[0]) : 0.0;
    x->outlet = outlet_new(x, x->floatmode ? "float" : "int");
    // The multiply inlet is made first so that it ends up rightmost. It takes floats in both
    // modes, while the add inlet created next follows the mode.
    c_inlet_new(x, x, gensym("float"), gensym("in2"));
    if (x->floatmode)
        floatin(x, 1);
    else
        intin(x, 1);
    return x;
}

// ---------------------------------------------------------------- active

struct t_active {
    t_object ob;
    void *outlet;
};

void active_int(t_active *x, t_atom_long n)
{
    // Reduces any nonzero input to 1, so -5 sends 1.
    outlet_int(x->outlet, n != 0);
}

void active_assist(t_active *, void *, long, long, char *s)
{
    assist_printf(s, " 1 When Window Active, O When Window Inactive");
}

void *active_new()
{
    auto *x = static_cast<t_active *>(object_alloc(s_active_class));
    if (x)
        x->outlet = intout(x);
    return x;
}

// ---------------------------------------------------------------- bag

struct t_bag {
    t_object ob;
    // A pointer created in bag_new and deleted in bag_free, because object_alloc only supplies raw
    // memory and runs no C++ constructor for a vector member.
    std::vector<t_atom_long> *items; // oldest first, so the newest is at the back
    // Nonzero makes bag_int add its number, zero makes it remove one.
    t_atom_long addremove;
    char duplicates;
    void *outlet;
};

void bag_in1(t_bag *x, t_atom_long n)
{
    x->addremove = n;
}

void bag_int(t_bag *x, t_atom_long n)
{
    std::vector<t_atom_long> &v = *x->items;
    if (x->addremove) {
        // Without duplicates, adding a number already present does nothing: it keeps its old place
        // in the order.
        if (!x->duplicates)
            for (t_atom_long item : v)
                if (item == n)
                    return;
        v.push_back(n);
        return;
    }
    // Searches from the newest end and removes one entry only. With 4 7 4 stored, removing 4
    // leaves 4 7. A number that is not found is ignored.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (*it == n) {
            // A reverse iterator's base points one place past its element, so it is advanced first
            // to make the base land on the element itself.
            v.erase(std::next(it).base());
            return;
        }
}

void bag_bang(t_bag *x)
{
    const std::vector<t_atom_long> copy = *x->items; // what is sent may change the bag
    // Sends newest first, the opposite of the storage order.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        outlet_int(x->outlet, *it);
}

void bag_length(t_bag *x)
{
    outlet_int(x->outlet, t_atom_long(x->items->size()));
}

void bag_clear(t_bag *x)
{
    x->items->clear();
}

void bag_cut(t_bag *x)
{
    if (x->items->empty())
        return;
    const t_atom_long oldest = x->items->front();
    // Removed before it is sent, so a message that comes back during the output sees a bag without
    // it, and a second cut takes the next one.
    x->items->erase(x->items->begin());
    outlet_int(x->outlet, oldest);
}

// Delivers to a named target rather than the outlet. With the target alone it sends each item as
// an int message, newest first; with the word length after it, just the item count. Other second
// arguments send nothing.
void bag_send(t_bag *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *target = send_target(&x->ob, argc, argv);
    if (!target)
        return;
    t_atom a;
    if (argc == 1) {
        // Copied because the target may change this bag while it is receiving.
        const std::vector<t_atom_long> copy = *x->items;
        for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
            atom_setlong(&a, *it);
            typedmess(target, gensym("int"), 1, &a);
        }
    } else if (argv[1].type == A_SYM && argv[1].value.w_sym == gensym("length")) {
        atom_setlong(&a, t_atom_long(x->items->size()));
        typedmess(target, gensym("int"), 1, &a);
    }
}

void bag_assist(t_bag *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0 ? " list Adds Items, bang Dumps Items" : " Item Value in List");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, " Output for Items When bang is Received");
}

void *bag_new(t_symbol *name)
{
    auto *x = static_cast<t_bag *>(object_alloc(s_bag_class));
    if (!x)
        return nullptr;
    x->items = new (std::nothrow) std::vector<t_atom_long>;
    if (!x->items) {
        object_free(x);
        return nullptr;
    }
    // Any name given as the argument allows duplicates; its spelling does not matter.
    x->duplicates = name && name != gensym("");
    x->outlet = intout(x);
    intin(x, 1);
    return x;
}

void bag_free(t_bag *x)
{
    // The vector may be null here when its allocation failed in bag_new; deleting null does
    // nothing.
    delete x->items;
}

// ---------------------------------------------------------------- random

struct t_random {
    t_object ob;
    int32_t range;
    int32_t state;
    int32_t table[32];
    int32_t last;
    void *outlet;
};

std::mutex s_seed_lock;
// The highest time seed handed out so far, shared by all random objects and touched only under the
// lock above.
uint32_t s_last_timeseed;

// Restarts the sequence. A nonzero seed is used directly and repeats the same draws; zero takes a
// seed from the clock, draws once from it, and uses that draw as the real seed.
void random_seed(t_random *x, t_atom_long n)
{
    if (n == 0) {
        uint32_t seed;
        {
            // Two boxes made in one tick must not share a sequence.
            std::lock_guard<std::mutex> lock(s_seed_lock);
            seed = platform_tickcount();
            // Forces each time seed above the last one: if 5000 was just used and the clock still
            // reads 5000, the new object gets 5001.
            if (seed <= s_last_timeseed)
                seed = s_last_timeseed + 1;
            s_last_timeseed = seed;
        }
        // The mask keeps the value within 31 bits, so the negation cannot overflow.
        x->state = -int32_t(seed & 0x7fffffff);
        x->last = 0;
        int32_t drawn = 0;
        ran1s(&x->state, x->table, &drawn);
        // A draw of 0 is replaced by 1, so the state set below is not zero on this path.
        n = drawn ? drawn : 1;
    }
    // The state is stored negative whatever the sign of the seed, so 7 and -7 give the same
    // sequence. Clearing last along with it makes the next draw rebuild the table.
    x->state = int32_t(-(n < 0 ? -n : n));
    x->last = 0;
}

void random_bang(t_random *x)
{
    // The last value tells the generator its table is made: a fresh zero
    // would rebuild the table on every draw.
    ran1s(&x->state, x->table, &x->last);
    const int32_t r = x->last;
    const int32_t R = x->range;
    // Small ranges scale a value from 0 to 32766. For a range of 100, 16384 gives 50 and the
    // largest, 32766, gives 99, so the range itself is never reached. Wider ranges need more than
    // 15 bits of input and use the remainder instead.
    if (R > 32766)
        outlet_int(x->outlet, r % R);
    else
        outlet_int(x->outlet, (int64_t(R) * (r % 32767)) >> 15);
}

void random_in1(t_random *x, t_atom_long n)
{
    // Limits the range to 1 through the largest 32-bit integer. This also keeps the remainder in
    // random_bang from dividing by zero; a range of 1 can only give 0.
    x->range = n < 2 ? 1 : int32_t(n > 0x7fffffff ? 0x7fffffff : n);
}

void random_assist(t_random *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0 ? " Causes Random Number Output" : " Set the Random Number Range");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, " Random Number Output");
}

void *random_new(t_atom_long range, t_atom_long seed)
{
    auto *x = static_cast<t_random *>(object_alloc(s_random_class));
    if (!x)
        return nullptr;
    // Both run through the message handlers, so creation arguments follow the same limits, and a
    // seed of 0 means a seed from the clock.
    random_in1(x, range);
    random_seed(x, seed);
    intin(x, 1);
    x->outlet = intout(x);
    return x;
}

// ---------------------------------------------------------------- stripnote

struct t_stripnote {
    t_object ob;
    // Stays in force until replaced, so it must arrive before the pitch it belongs to.
    t_atom_long velocity;
    void *out_pitch, *out_velocity;
};

void stripnote_int(t_stripnote *x, t_atom_long pitch)
{
    // Velocity 0 marks a note-off, and the pitch is then dropped without any output.
    if (!x->velocity)
        return;
    // Velocity leaves first, so whatever receives the pair has it ready when the pitch arrives
    // from the left outlet.
    outlet_int(x->out_velocity, x->velocity);
    outlet_int(x->out_pitch, pitch);
}

void stripnote_in1(t_stripnote *x, t_atom_long v)
{
    x->velocity = v;
}

void stripnote_ft1(t_stripnote *x, double v)
{
    // The fraction is cut, so 0.6 counts as 0 and silences the following pitches.
    x->velocity = trunc_to_long(v);
}

void stripnote_assist(t_stripnote *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, a == 0 ? " Pitch (from notein Left Outlet)"
                                : " Velocity (from notein Velocity Outlet)");
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == 0 ? " Pitch" : " Velocity if Note-on Message");
}

void *stripnote_new()
{
    auto *x = static_cast<t_stripnote *>(object_alloc(s_stripnote_class));
    if (!x)
        return nullptr;
    intin(x, 1);
    // Made first so that it lands to the right of the pitch outlet.
    x->out_velocity = intout(x);
    x->out_pitch = intout(x);
    return x;
}

} // namespace

void absval_initclass()
{
    // A_GIMME is needed so that abs_new can see whether the argument was written as a float or an
    // integer; accum relies on the same thing.
    t_kivclass *c = class_new("abs", fn(abs_new), nullptr, long(sizeof(t_abs)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(abs_int), "int", A_LONG, 0);
    class_addmethod(c, fn(abs_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(abs_assist), "assist", A_CANT, 0);
    s_abs_class = register_box(c);
}

void accum_initclass()
{
    t_kivclass *c = class_new("accum", fn(accum_new), nullptr, long(sizeof(t_accum)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(accum_bang), "bang", 0);
    class_addmethod(c, fn(accum_int), "int", A_LONG, 0);
    class_addmethod(c, fn(accum_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(accum_in1), "in1", A_LONG, 0);
    class_addmethod(c, fn(accum_ft1), "ft1", A_FLOAT, 0);
    class_addmethod(c, fn(accum_in2), "in2", A_FLOAT, 0);
    class_addmethod(c, fn(accum_set), "set", A_GIMME, 0);
    class_addmethod(c, fn(accum_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_accum_class = register_box(c);
}

void active_initclass()
{
    t_kivclass *c = class_new("active", fn(active_new), nullptr, long(sizeof(t_active)), nullptr, 0);
    class_addmethod(c, fn(active_int), "int", A_LONG, 0);
    class_addmethod(c, fn(active_assist), "assist", A_CANT, 0);
    s_active_class = register_box(c);
}

void bag_initclass()
{
    // The only class here with a free function, because its objects own memory allocated outside
    // the object itself.
    t_kivclass *c = class_new("bag", fn(bag_new), fn(bag_free), long(sizeof(t_bag)), nullptr, A_DEFSYM, 0);
    class_addmethod(c, fn(bag_int), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(bag_in1), "in1", A_LONG, 0);
    class_addmethod(c, fn(bag_bang), "bang", 0);
    class_addmethod(c, fn(bag_length), "length", 0);
    class_addmethod(c, fn(bag_clear), "clear", 0);
    class_addmethod(c, fn(bag_cut), "cut", 0);
    class_addmethod(c, fn(bag_send), "send", A_GIMME, 0);
    class_addmethod(c, fn(bag_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_bag_class = register_box(c);
}

void random_initclass()
{
    // The two optional integers reach random_new in this order: range, then seed.
    t_kivclass *c = class_new("random", fn(random_new), nullptr, long(sizeof(t_random)), nullptr, A_DEFLONG,
                              A_DEFLONG, 0);
    class_addmethod(c, fn(random_bang), "bang", 0);
    class_addmethod(c, fn(random_in1), "in1", A_LONG, 0);
    class_addmethod(c, fn(random_seed), "seed", A_LONG, 0);
    class_addmethod(c, fn(random_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_random_class = register_box(c);
}

void stripnote_initclass()
{
    t_kivclass *c = class_new("stripnote", fn(stripnote_new), nullptr, long(sizeof(t_stripnote)), nullptr, 0);
    class_addmethod(c, fn(stripnote_int), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(stripnote_in1), "in1", A_LONG, 0);
    class_addmethod(c, fn(stripnote_ft1), "ft1", A_FLOAT, 0);
    class_addmethod(c, fn(stripnote_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
    s_stripnote_class = register_box(c);
}

} // namespace objects
