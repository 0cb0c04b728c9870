// midiparse and midiformat: raw MIDI bytes into channel messages and back.
// Neither uses a port.
#include "objects/objects.h"

#include <algorithm>
#include <cstddef>

namespace objects
{
namespace
{

// Decodes a stream of MIDI bytes into values and, in the second object, encodes values as bytes.
// midiparse is a state machine fed one byte at a time: it keeps the status byte, collects data
// bytes until a message is complete, then sends the channel, the decoded value and a midievent
// message in that order. midiformat keeps no partial message: each accepted input becomes a whole
// message at once, built on status bytes that already carry the channel. The initclass functions
// must run first, because the constructors allocate from the class pointers set there.
t_kivclass *s_midiparse_class;
t_kivclass *s_midiformat_class;

// Any value other than 1 or 2 gets the seven-bit text, matching the fallback branch of the pitch
// bend code in both objects.
const char *bend_assist(t_atom_long hires)
{
    return hires == 1   ? "Pitch Bend (-1 to 1)"
           : hires == 2 ? "Pitch Bend (-8192 to 8191)"
                        : "Pitch Bend (0-127)";
}

// The attribute reads and writes the field at the raw offset, so type has to name the field's real
// storage: "long" for the t_atom_long in t_midiparse, "char" for the char in t_midiformat.
void add_hires(t_kivclass *c, const char *type, long offset)
{
    t_symbol *ssym = gensym("symbol");
    class_addattr(c, attr_offset_new("hires", gensym(type), 0, nullptr, nullptr, offset));
    class_attr_addattr_parse(c, "hires", "style", ssym, 0, "enumindex");
    // With the enumindex style the stored value is the position in this list, so the order is tied
    // to the comparisons with 1 and 2 in the bend code.
    class_attr_addattr_parse(c, "hires", "enumvals", gensym("atom"), 0,
                             "\"Off (0-127)\" \"Float (-1 to 1)\" \"14-bit Fixed (-8192 to 8191)\"");
    class_attr_addattr_parse(c, "hires", "label", ssym, 0, "\"High-resolution Pitch Bend\"");
    class_attr_addattr_parse(c, "hires", "basic", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "hires", "category", ssym, 0, "Behavior");
    class_attr_addattr_parse(c, "hires", "introduced", ssym, 0, "7.2.0");
    class_attr_addattr_parse(c, "hires", "default", gensym(type), 0, "0");
}

// The atom array holds three, so n must not exceed 3; the callers here pass 2 or 3, status byte
// included.
void send_midievent(void *outlet, long n, const t_atom_long *bytes)
{
    t_atom a[3];
    for (long i = 0; i < n; ++i)
        atom_setlong(&a[i], bytes[i]);
    outlet_anything(outlet, gensym("midievent"), short(n), a);
}

void send_pair(void *outlet, t_atom_long a, t_atom_long b)
{
    t_atom l[2];
    atom_setlong(&l[0], a);
    atom_setlong(&l[1], b);
    outlet_list(outlet, nullptr, 2, l);
}

// ---------------------------------------------------------------- midiparse

enum { P_NOTE, P_POLY, P_CONTROL, P_PROGRAM, P_TOUCH, P_BEND, P_CHANNEL, P_EVENT, P_OUTLETS };

struct t_midiparse {
    t_object ob;
    t_atom_long status;  // -1: none
    t_atom_long pending; // -1: none
    t_atom_long hires;
    void *outlets[P_OUTLETS];
};

// Statuses 0x80 to 0xEF are kept after a message, so further data bytes form new messages without
// a new status (running status): 144, 60, 100, 62, 100 gives two note-ons.
void midiparse_int(t_midiparse *x, t_atom_long b)
{
    if (b >= 128) {
        // Every status byte, system and real-time ones too, replaces the running status.
        x->status = b % 256;
        // A half-received message is dropped here; otherwise its first data byte would be paired
        // with data belonging to the new status.
        x->pending = -1;
        return;
    }
    // Wraps any number below 128 into 0 to 127, negative ones too: -1 becomes 127.
    const t_atom_long d = ((b % 128) + 128) % 128;
    // Data is ignored while there is no status (-1) and after a system status, until the next
    // channel status arrives. An input above 255 can also leave a status below 0x80: 300 is stored
    // as 44.
    if (x->status < 0x80 || x->status >= 0xF0)
        return;
    // Maps the high half of the status to 0 to 6 and the low half to channels 1 to 16: 0x93 gives
    // kind 1, channel 4.
    const t_atom_long kind = (x->status >> 4) - 8;
    const t_atom_long channel = (x->status & 15) + 1;
    // Program change and channel pressure carry a single data byte, so they are sent at once and
    // never touch pending.
    if (kind == 4 || kind == 5) {
        outlet_int(x->outlets[P_CHANNEL], channel);
        outlet_int(x->outlets[kind == 4 ? P_PROGRAM : P_TOUCH], d);
        const t_atom_long ev[2] = {x->status, d};
        send_midievent(x->outlets[P_EVENT], 2, ev);
        return;
    }
    if (x->pending < 0) {
        x->pending = d;
        return;
    }
    const t_atom_long first = x->pending;
    // Cleared before anything is sent, so input that arrives back from an outlet during the sends
    // starts a new pair instead of reusing this byte.
    x->pending = -1;
    outlet_int(x->outlets[P_CHANNEL], channel);
    switch (kind) {
    case 0:
        // A note-off is reported as velocity 0. Its release velocity d survives only in the
        // midievent message below.
        send_pair(x->outlets[P_NOTE], first, 0);
        break;
    case 1:
        send_pair(x->outlets[P_NOTE], first, d);
        break;
    case 2:
        send_pair(x->outlets[P_POLY], first, d);
        break;
    case 3:
        send_pair(x->outlets[P_CONTROL], first, d);
        break;
    default: // pitch bend: first is the least significant seven bits
        // The centre is 8192: bytes 0 and 64 give 0, and 127 and 127 give 8191, or about 0.9999 as
        // a float. The seven-bit form discards the low byte.
        if (x->hires == 1)
            outlet_float(x->outlets[P_BEND], double(d * 128 + first - 8192) / 8192.0);
        else if (x->hires == 2)
            outlet_int(x->outlets[P_BEND], d * 128 + first - 8192);
        else
            outlet_int(x->outlets[P_BEND], d);
        break;
    }
    const t_atom_long ev[3] = {x->status, first, d};
    send_midievent(x->outlets[P_EVENT], 3, ev);
}

// Forgets the running status as well as a waiting byte, so data is ignored until a new channel
// status. The hires setting stays.
void midiparse_bang(t_midiparse *x)
{
    x->status = -1;
    x->pending = -1;
}

void midiparse_assist(t_midiparse *x, void *, long m, long a, char *s)
{
    static const char *const texts[P_OUTLETS] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                                 "Poly Key Pressure (list: Key, Value)",
                                                 "Control Change (list: Controller Number, Value)",
                                                 "Program Change",
                                                 "Aftertouch",
                                                 nullptr,
                                                 "MIDI Channel",
                                                 "midievent Message"};
    if (m == ASSIST_INLET)
        assist_printf(s, " MIDI Message Input");
    else if (m == ASSIST_OUTLET && a >= 0 && a < P_OUTLETS)
        assist_printf(s, "%s", a == P_BEND ? bend_assist(x->hires) : texts[a]);
}

void *midiparse_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_midiparse *>(object_alloc(s_midiparse_class));
    if (!x)
        return nullptr;
    x->status = -1;
    x->pending = -1;
    static const char *const types[P_OUTLETS] = {nullptr, nullptr, nullptr, "int",
                                                 "int",   nullptr, "int",   nullptr};
    // Made from last to first so that the outlet positions agree with the P_ constants, which the
    // assistance code uses as outlet numbers.
    for (int i = P_OUTLETS - 1; i >= 0; --i)
        x->outlets[i] = outlet_new(x, types[i]);
    // Attributes typed into the box are applied last, when the state and the outlets already
    // exist.
    if (argc > 0 && argv)
        attr_args_process(&x->ob, short(argc), argv);
    return x;
}

// ---------------------------------------------------------------- midiformat

enum { F_NOTEOFF, F_POLY, F_NOTEON, F_CONTROL, F_PROGRAM, F_TOUCH, F_BEND, F_KINDS };

// status holds one ready-made status byte per F_ kind, all for the same channel. The address of
// inletnum is handed to the proxy, so the field must live as long as the proxy does.
struct t_midiformat {
    t_object ob;
    t_atom_long status[F_KINDS];
    char hires;
    t_proxy *bend;
    t_atom_long inletnum;
    void *bytes, *event;
};

void set_channel(t_midiformat *x, t_atom_long c)
{
    // The entries follow the order of the F_ enum, not numeric order: poly pressure (0xA0) stands
    // before note-on (0x90). Changing one order without the other would send wrong message types.
    static const t_atom_long nibbles[F_KINDS] = {0x80, 0xA0, 0x90, 0xB0, 0xC0, 0xD0, 0xE0};
    // Channels wrap instead of being clamped: 1 gives 0, 17 gives 0 again, and 0 gives 15, which
    // is channel 16.
    const t_atom_long low = (((c - 1) % 16) + 16) % 16;
    for (int k = 0; k < F_KINDS; ++k)
        x->status[k] = nibbles[k] | low;
}

// n counts the data bytes without the status byte, hence the n + 1 and the inclusive loop. Data
// wraps to seven bits, so 200 goes out as 72; callers that want clamping do it beforehand. The
// midievent message leaves before the single bytes.
void format_send(t_midiformat *x, t_atom_long status, long n, t_atom_long d1, t_atom_long d2 = 0)
{
    const t_atom_long ev[3] = {status, ((d1 % 128) + 128) % 128, ((d2 % 128) + 128) % 128};
    send_midievent(x->event, n + 1, ev);
    for (long i = 0; i <= n; ++i)
        outlet_int(x->bytes, ev[i]);
}

void midiformat_notes(t_midiformat *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv)
        return;
    const t_atom_long p = atom_getlong(&argv[0]), v = atom_getlong(&argv[1]);
    // Only a list of exactly three with velocity 0 and a positive release velocity makes a real
    // note-off: 60 0 64 on channel 1 gives 128, 60, 64. The list 60 0 gives 144, 60, 0, a note-on
    // with velocity 0.
    if (argc == 3 && v == 0 && atom_getlong(&argv[2]) > 0)
        format_send(x, x->status[F_NOTEOFF], 2, p, atom_getlong(&argv[2]));
    else
        format_send(x, x->status[F_NOTEON], 2, p, v);
}

// Kind is a template argument so that each instance can be registered as a plain method pointer.
// Shorter lists are ignored and elements after the second are not read.
template <int Kind> void midiformat_pair(t_midiformat *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2 && argv)
        format_send(x, x->status[Kind], 2, atom_getlong(&argv[0]), atom_getlong(&argv[1]));
}

void midiformat_program(t_midiformat *x, t_atom_long v)
{
    format_send(x, x->status[F_PROGRAM], 1, v);
}

void midiformat_touch(t_midiformat *x, t_atom_long v)
{
    format_send(x, x->status[F_TOUCH], 1, v);
}

void bend_from_fixed(t_midiformat *x, t_atom_long v)
{
    // Clamping first keeps e within 0 to 16383, so neither byte can wrap: 0 becomes 8192, sent as
    // 0 and 64.
    const t_atom_long e = std::clamp<t_atom_long>(v, -8192, 8191) + 8192;
    format_send(x, x->status[F_BEND], 2, e % 128, (e >> 7) % 128);
}

void bend_from_unit(t_midiformat *x, double f)
{
    // The two sides scale differently because the 14-bit range has 8192 steps below the centre but
    // 8191 above it. Thus -1 reaches 0, 0 gives 8192 and 1 reaches 16383.
    const double scaled = f >= 0 ? std::min(f, 1.0) * 8191.0 : std::max(f, -1.0) * 8192.0;
    // The sum is positive after the clamp, so adding 0.5 makes the truncation round to the nearest
    // step.
    const t_atom_long e = trunc_to_long(scaled + 8192.0 + 0.5);
    format_send(x, x->status[F_BEND], 2, e % 128, (e >> 7) % 128);
}

void bend_int(t_midiformat *x, t_atom_long v)
{
    if (x->hires == 1) {
        bend_from_unit(x, double(v));
    } else if (x->hires == 2) {
        bend_from_fixed(x, v);
    } else {
        const t_atom_long msb = std::clamp<t_atom_long>(v, 0, 127);
        // Fills the low byte for upper positions so that the top of the range is nearly reached:
        // 127 gives a low byte of 126, while the centre 64 gives 0 and stays exactly 8192.
        format_send(x, x->status[F_BEND], 2, msb > 65 ? 2 * msb - 128 : 0, msb);
    }
}

void midiformat_int(t_midiformat *x, t_atom_long v)
{
    // Inlet 5 is the proxy for pitch bend; a number reported from another inlet is ignored.
    if (proxy_getinlet(x) == 5)
        bend_int(x, v);
}

void midiformat_float(t_midiformat *x, double f)
{
    if (proxy_getinlet(x) != 5)
        return;
    // Only the float mode keeps the fraction. The other modes truncate toward zero before
    // clamping, so 64.9 bends like 64.
    if (x->hires == 1)
        bend_from_unit(x, f);
    else
        bend_int(x, trunc_to_long(f));
}

void midiformat_channel(t_midiformat *x, t_atom_long c)
{
    set_channel(x, c);
}

void midiformat_assist(t_midiformat *x, void *, long m, long a, char *s)
{
    static const char *const texts[] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                        " Poly Key Pressure (list: Key, Value)",
                                        " Control Change (list: Controller Number, Value)",
                                        " Program Change",
                                        " After Touch",
                                        nullptr,
                                        " Set MIDI Channel"};
    if (m == ASSIST_INLET && a >= 0 && a < 7)
        assist_printf(s, "%s", a == 5 ? bend_assist(x->hires) : texts[a]);
    else if (m == ASSIST_OUTLET)
        assist_printf(s, a == 0 ? " MIDI Message Output" : "midievent Message Output");
}

void midiformat_inletinfo(t_midiformat *, void *, long index, char *cold)
{
    // The channel inlet is marked cold because it only stores status bytes and sends nothing.
    if (cold && index == 6)
        *cold = 1;
}

void *midiformat_new(t_symbol *, long argc, t_atom *argv)
{
    s_midiformat_class->noinlet = 1; // all seven inlets are its own
    auto *x = static_cast<t_midiformat *>(object_alloc(s_midiformat_class));
    if (!x)
        return nullptr;
    // Counts the arguments before the first attribute, so that in a box with only attributes none
    // of them is taken for a channel.
    const long leading = argc > 0 && argv ? attr_args_offset(short(argc), argv) : 0;
    const t_atom_long c = leading > 0 ? atom_getlong(&argv[0]) : 0;
    // A missing or zero argument means channel 1 here, whereas 0 sent to the channel inlet later
    // wraps to channel 16.
    set_channel(x, c == 0 ? 1 : c);
    x->event = outlet_new(x, nullptr);
    x->bytes = outlet_new(x, "int");
    // Made from the right: each new inlet lands at the left.
    c_inlet_new(x, x, gensym("int"), gensym("in7"));
    // This inlet is a proxy so that floats reach the float method with their fraction. It takes
    // the place of an "in6", and its number 5 is what the int and float methods test.
    x->bend = proxy_new(x, 5, &x->inletnum);
    c_inlet_new(x, x, gensym("int"), gensym("in5"));
    c_inlet_new(x, x, gensym("int"), gensym("in4"));
    c_inlet_new(x, x, gensym("list"), gensym("in3"));
    c_inlet_new(x, x, gensym("list"), gensym("in2"));
    c_inlet_new(x, x, gensym("list"), gensym("in1"));
    if (argc > 0 && argv)
        attr_args_process(&x->ob, short(argc), argv);
    return x;
}

// The proxy belongs to this object and is released with it; it is null if it could not be made.
void midiformat_free(t_midiformat *x)
{
    if (x->bend)
        object_free(x->bend);
}

} // namespace

void midiparse_initclass()
{
    t_kivclass *c =
        class_new("midiparse", fn(midiparse_new), nullptr, long(sizeof(t_midiparse)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(midiparse_int), "int", A_LONG, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(midiparse_bang), "bang", 0);
    class_addmethod(c, fn(midiparse_assist), "assist", A_CANT, 0);
    add_hires(c, "long", long(offsetof(t_midiparse, hires)));
    s_midiparse_class = register_box(c);
}

void midiformat_initclass()
{
    t_kivclass *c = class_new("midiformat", fn(midiformat_new), fn(midiformat_free),
                              long(sizeof(t_midiformat)), nullptr, A_GIMME, 0);
    // The in names must match the symbols given to c_inlet_new. They count from 1, so "in7" is
    // inlet 6, and there is no "in6" because that inlet delivers int and float.
    class_addmethod(c, fn(midiformat_notes), "in1", A_GIMME, 0);
    class_addmethod(c, fn(midiformat_pair<F_POLY>), "in2", A_GIMME, 0);
    class_addmethod(c, fn(midiformat_pair<F_CONTROL>), "in3", A_GIMME, 0);
    class_addmethod(c, fn(midiformat_program), "in4", A_LONG, 0);
    class_addmethod(c, fn(midiformat_touch), "in5", A_LONG, 0);
    class_addmethod(c, fn(midiformat_int), "int", A_LONG, 0);
    class_addmethod(c, fn(midiformat_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(midiformat_channel), "in7", A_LONG, 0);
    class_addmethod(c, fn(midiformat_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(midiformat_inletinfo), "inletinfo", A_CANT, 0);
    add_hires(c, "char", long(offsetof(t_midiformat, hires)));
    s_midiformat_class = register_box(c);
}

} // namespace objects
