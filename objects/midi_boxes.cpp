// The channel-message boxes: notein, ctlin, polyin, pgmin, touchin and bendin
// on the input base, noteout, ctlout, polyout, pgmout, touchout and bendout
// on the output base. Each class differs from its family only by the table
// rows below.
#include "objects/midi_ports.h"

#include <algorithm>

namespace objects
{
namespace
{

// Two tables describe the boxes, and templates indexed by table row turn each row into a class
// with its own constructor, assist text and methods. The constructors pass the typed arguments to
// getmidiargs together with a creation function, which allocates the box and sets it up through
// the shared stdin_ or stdout_ functions. The public functions at the end instantiate the
// templates and hand out the registered classes. An initclass function must run before its box is
// created, because creation reads the class pointer it stores.
const char *const kPortInletText = " port Message Sets MIDI Input Port/Device";

// ---------------------------------------------------------------- input classes

enum { IN_NOTE, IN_CTL, IN_POLY, IN_PGM, IN_TOUCH, IN_BEND, IN_CLASSES };

// The middle text is null for messages that carry one value, which have no middle outlet to
// describe.
struct t_inspec {
    const char *name;
    bool twobytes;
    const char *texts[3]; // left, middle, channel outlet
};

// Rows are looked up by the IN_ constants, so their order must match the enum. A new class needs a
// constant and a row at the same position.
const t_inspec s_inspecs[IN_CLASSES] = {
    {"notein", true, {" Pitch", " Velocity", " MIDI Channel"}},
    {"ctlin", true, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"polyin", true, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"pgmin", false, {" Program Change", nullptr, " MIDI Channel"}},
    {"touchin", false, {" After Touch", nullptr, " MIDI Channel"}},
    {"bendin", false, {" Pitch Bend Amount", nullptr, " MIDI Channel"}},
};

t_kivclass *s_inclasses[IN_CLASSES];

// The controller or key selection of ctlin and polyin: -1 listens to every
// number, 128 to number 0 (an older way to name it).
t_atom_long number_match(long k, bool given)
{
    // A missing, negative or too large number means every number, so -5 and 200 both give -1. 7
    // stays 7, and 0 and 128 both select number 0.
    if (!given || k < 0 || k > 128)
        return -1;
    return k == 128 ? 0 : k;
}

// K fixes the class at compile time, so each instantiation is a plain function that getmidiargs
// can take as its callback.
template <int K> void *in_create(long id, long first, long second, long count, long letter, long found)
{
    auto *x = static_cast<t_stdin *>(object_alloc(s_inclasses[K]));
    if (!x)
        return nullptr;
    if (K == IN_CTL || K == IN_POLY) {
        const bool named = gensym("##sysmidi_savedportname##")->thing != nullptr;
        // A polyin with a port takes its first number as the channel and
        // listens to every key.
        const bool keyfirst = K == IN_CTL || !named;
        // With "ctlin 7 2" the match is 7 and the channel argument is 2. Without arguments count
        // is 0, so the match is -1 whatever value first holds.
        const t_atom_long match = keyfirst ? number_match(first, count > 0) : -1;
        stdin_new(x, id, keyfirst ? second : first, letter, found, match == -1);
        x->numberfirst = 1;
        stdin_setmatch(x, match);
    } else {
        // These classes have no number to select, so the first number is the channel. Only notein
        // passes true at the end, as it is the only one of them with a second value, the velocity.
        stdin_new(x, id, first, letter, found, K == IN_NOTE);
        x->programs = K == IN_PGM;
    }
    return x;
}

template <int K> void *in_new(t_symbol *, long argc, t_atom *argv)
{
    return getmidiargs(in_create<K>, MIDI_INPUT, s_inspecs[K].name, argc, argv);
}

template <int K> void in_assist(t_stdin *x, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET) {
        assist_printf(s, "%s", kPortInletText);
        return;
    }
    // The outlets that exist, from the left.
    const char *present[3];
    int n = 0;
    present[n++] = s_inspecs[K].texts[0];
    // The one-value classes must never have middle set, since their middle text is null.
    if (x->middle)
        present[n++] = s_inspecs[K].texts[1];
    if (x->chan)
        present[n++] = s_inspecs[K].texts[2];
    if (m == ASSIST_OUTLET && a >= 0 && a < n)
        assist_printf(s, "%s", present[a]);
}

// The number goes straight to stdin_setmatch, without the mapping that number_match applies at
// creation.
void ctlin_set(t_stdin *x, t_atom_long n)
{
    stdin_setmatch(x, n);
}

template <int K> void in_initclass()
{
    t_kivclass *c = class_new(s_inspecs[K].name, fn(in_new<K>), fn(stdin_free), long(sizeof(t_stdin)),
                              nullptr, A_GIMME, 0);
    stdin_addmethods(c, s_inspecs[K].twobytes);
    class_addmethod(c, fn(in_assist<K>), "assist", A_CANT, 0);
    if (K == IN_CTL)
        class_addmethod(c, fn(ctlin_set), "set", A_LONG, 0);
    s_inclasses[K] = register_box(c);
}

// ---------------------------------------------------------------- output classes

enum { OUT_NOTE, OUT_CTL, OUT_POLY, OUT_PGM, OUT_TOUCH, OUT_BEND, OUT_CLASSES };

struct t_outspec {
    const char *name;
    // Status byte for the first MIDI channel; the channel fills its low four bits. For
    // controllers, 0xB0 is channel 1 and 0xB1 is channel 2.
    unsigned char base;
    // MIDI puts the controller or key number before its value, so ctlout and polyout use 1:
    // controller 7 with value 100 on channel 1 is 0xB0, 7, 100. noteout uses 0, as the pitch from
    // the left inlet goes before the stored velocity.
    unsigned char order; // 1: the stored byte first
    // Length of the whole message including the status byte, so program change and after touch
    // have 2.
    unsigned char count;
    bool datainlet;
    bool numberfirst; // the first number is the stored byte, the second the channel
    const char *texts[3];
};

// Rows follow the OUT_ constants. The texts are listed by inlet, and the last is null where there
// is no data inlet.
const t_outspec s_outspecs[OUT_CLASSES] = {
    {"noteout", 0x90, 0, 3, true, false, {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
    {"ctlout", 0xB0, 1, 3, true, true, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {"polyout", 0xA0, 1, 3, true, true, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {"pgmout", 0xC0, 0, 2, false, false, {" Program Change", " MIDI Channel", nullptr}},
    {"touchout", 0xD0, 0, 2, false, false, {" After Touch", " MIDI Channel", nullptr}},
    {"bendout", 0xE0, 1, 3, false, false, {" Pitch Bend Amount", " MIDI Channel", nullptr}},
};

t_kivclass *s_outclasses[OUT_CLASSES];

template <int K> void *out_create(long id, long first, long second, long count, long letter, long found)
{
    auto *x = static_cast<t_stdout *>(object_alloc(s_outclasses[K]));
    if (!x)
        return nullptr;
    const t_outspec &spec = s_outspecs[K];
    // "ctlout 7 2" stores controller 7 and uses channel 2, while "noteout 2" takes its first
    // number as the channel.
    stdout_setup(x, id, spec.numberfirst ? second : first, letter, found, spec.base, spec.order, spec.count,
                 spec.datainlet ? 2 : 1);
    // Must follow stdout_setup, which prepares the box that this value is stored in. A ctlout
    // without arguments starts with controller 1; otherwise the first number is used.
    if (spec.numberfirst)
        stdout_data(x, (K == OUT_CTL && count == 0) ? 1 : first);
    return x;
}

template <int K> void *out_new(t_symbol *, long argc, t_atom *argv)
{
    return getmidiargs(out_create<K>, MIDI_OUTPUT, s_outspecs[K].name, argc, argv);
}

// Only pgmout shifts the number: 1 goes out as 0 and 128 as 127. The other boxes pass it on
// unchanged.
template <int K> void out_int(t_stdout *x, t_atom_long v)
{
    // Programs are counted from 1 at the box and from 0 on the wire.
    stdout_int(x, K == OUT_PGM ? v - 1 : v);
}

template <int K> void out_assist(t_stdout *, void *, long m, long a, char *s)
{
    // The limit also keeps a null text from reaching the format, since the two-inlet classes have
    // no third text.
    const int inlets = s_outspecs[K].datainlet ? 3 : 2;
    if (m == ASSIST_INLET && a >= 0 && a < inlets)
        assist_printf(s, "%s", s_outspecs[K].texts[a]);
}

template <int K> void out_initclass()
{
    t_kivclass *c =
        class_new(s_outspecs[K].name, fn(out_new<K>), nullptr, long(sizeof(t_stdout)), nullptr, A_GIMME, 0);
    // The int method is the template rather than stdout_int itself, so that pgmout gets its shift.
    class_addmethod(c, fn(out_int<K>), "int", A_LONG, 0);
    stdout_addmethods(c, s_outspecs[K].datainlet);
    class_addmethod(c, fn(out_assist<K>), "assist", A_CANT, 0);
    s_outclasses[K] = register_box(c);
}

} // namespace

// The templates are local to this file, so these plain functions are how the rest of the program
// registers the classes.
void bendin_initclass()
{
    in_initclass<IN_BEND>();
}
void ctlin_initclass()
{
    in_initclass<IN_CTL>();
}
void notein_initclass()
{
    in_initclass<IN_NOTE>();
}
void pgmin_initclass()
{
    in_initclass<IN_PGM>();
}
void polyin_initclass()
{
    in_initclass<IN_POLY>();
}
void touchin_initclass()
{
    in_initclass<IN_TOUCH>();
}
void bendout_initclass()
{
    out_initclass<OUT_BEND>();
}
void ctlout_initclass()
{
    out_initclass<OUT_CTL>();
}
void noteout_initclass()
{
    out_initclass<OUT_NOTE>();
}
void pgmout_initclass()
{
    out_initclass<OUT_PGM>();
}
void polyout_initclass()
{
    out_initclass<OUT_POLY>();
}
void touchout_initclass()
{
    out_initclass<OUT_TOUCH>();
}

// This and the getters below return null until the matching initclass function has run.
t_kivclass *bendin_getclass()
{
    return s_inclasses[IN_BEND];
}
t_kivclass *ctlin_getclass()
{
    return s_inclasses[IN_CTL];
}
t_kivclass *notein_getclass()
{
    return s_inclasses[IN_NOTE];
}
t_kivclass *pgmin_getclass()
{
    return s_inclasses[IN_PGM];
}
t_kivclass *polyin_getclass()
{
    return s_inclasses[IN_POLY];
}
t_kivclass *touchin_getclass()
{
    return s_inclasses[IN_TOUCH];
}
t_kivclass *bendout_getclass()
{
    return s_outclasses[OUT_BEND];
}
t_kivclass *ctlout_getclass()
{
    return s_outclasses[OUT_CTL];
}
t_kivclass *noteout_getclass()
{
    return s_outclasses[OUT_NOTE];
}
t_kivclass *pgmout_getclass()
{
    return s_outclasses[OUT_PGM];
}
t_kivclass *polyout_getclass()
{
    return s_outclasses[OUT_POLY];
}
t_kivclass *touchout_getclass()
{
    return s_outclasses[OUT_TOUCH];
}

} // namespace objects
