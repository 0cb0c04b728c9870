// midiin, rtin and sysexin pass the bytes of their port as they come;
// midiout sends single bytes to its port. Raw input reaches them through one
// named channel per class, which the scheduler's raw hook feeds with a copy
// of each packet: nothing is gathered across packets, so an endless
// system-exclusive message costs one packet's copy at a time.
#include "objects/midi_ports.h"

#include "kiv_eventcontext.h"

#include <cstring>

namespace objects
{
namespace
{

// Delivers raw bytes from a port to boxes and sends raw bytes back out. The three input classes
// share one box type and one set of functions, and a template index picks the name, channel and
// help text from a table. midiin_sendinput copies a packet and posts it on a class channel, from
// where rawin_input unpacks it and rawin_input1 filters by port and sends the bytes. The output
// class uses the same port binding and sends one byte per call. The hook is installed by
// midiin_initclass and serves all three input classes.
enum { RAW_MIDIIN, RAW_RTIN, RAW_SYSEXIN, RAW_CLASSES };

struct t_rawspec {
    const char *name;
    const char *channel;
    const char *text;
};

// The rows follow the order of the enum, since the templates index this table with it. The channel
// names must equal those midicommon_setup builds from the class name, or the boxes would listen
// elsewhere.
const t_rawspec s_rawspecs[RAW_CLASSES] = {
    {"midiin", "##midiin_midiin##", " Raw MIDI Messages"},
    {"rtin", "##midiin_rtin##", " Incoming MIDI Clock Messages"},
    {"sysexin", "##midiin_sysexin##", " System-Exclusive Messages"},
};

t_kivclass *s_rawclasses[RAW_CLASSES];
t_kivclass *s_midiout_class;
// Filled by the first rawin_initclass that runs; until then midiin_sendinput drops its packets.
t_through *s_rawchannels[RAW_CLASSES];

struct t_rawin {
    t_midicommon mc;
    void *out;
};

void rawin_input1(t_rawin *x, t_midiport *p, const unsigned char *bytes, long length)
{
    if (!x->mc.enabled || !bytes)
        return;
    midicommon_askport(&x->mc);
    // A box without a port that listens to all ports (an rtin or sysexin
    // made without one) hears every port.
    const bool ours = x->mc.port ? p == &x->mc.port->input : x->mc.portmode == 1;
    if (!ours)
        return;
    // Each byte goes out as a separate integer in arrival order. A length of 0 or less sends
    // nothing.
    for (long i = 0; i < length; ++i)
        outlet_int(x->out, bytes[i]);
}

void rawin_input(t_rawin *x, t_symbol *, long argc, t_atom *argv)
{
    // The atoms are port, byte block and length. The two pointers are cast without further checks,
    // so their type tags are tested first. The block belongs to the sender and must not be kept or
    // freed here.
    if (argc < 3 || !argv || argv[0].type != A_OBJ || argv[1].type != A_OBJ)
        return;
    eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, EVENTCONTEXT_VARIANT_NONE, nullptr, &x->mc.ob);
    rawin_input1(x, reinterpret_cast<t_midiport *>(argv[0].value.w_obj),
                 reinterpret_cast<const unsigned char *>(argv[1].value.w_obj), long(atom_as_long(argv[2])));
    eventcontext_end();
}

template <int K> void rawin_assist(t_rawin *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, " port Message Sets MIDI Input Port/Device");
    else if (m == ASSIST_OUTLET && a == 0)
        assist_printf(s, "%s", s_rawspecs[K].text);
}

// Creates a box of class K, so s_rawclasses[K] must already be set by rawin_initclass. The first
// number is passed on as the channel; the other two arguments are not used.
template <int K> void *rawin_create(long id, long first, long, long, long letter, long found)
{
    auto *x = static_cast<t_rawin *>(object_alloc(s_rawclasses[K]));
    if (!x)
        return nullptr;
    // The raw hook reads midiin's channel from the scheduler thread.
    const bool region = K == RAW_MIDIIN;
    // midicommon_setup adds the box to its channel before the outlet exists. Holding the region
    // over both steps keeps a half-built box from being seen by code that takes the same lock.
    if (region)
        critical_enter(nullptr);
    midicommon_setup(&x->mc, id, first, letter, found, MIDI_INPUT);
    x->out = outlet_new(x, "int");
    if (region)
        critical_exit(nullptr);
    return x;
}

template <int K> void *rawin_new(t_symbol *, long argc, t_atom *argv)
{
    return getmidiargs(rawin_create<K>, MIDI_INPUT, s_rawspecs[K].name, argc, argv);
}

void rawin_free(t_rawin *x)
{
    midicommon_free(&x->mc);
}

// Release callback for the packet copy that midiin_sendinput allocates with sysmem_newptr.
void free_block(void *block)
{
    sysmem_freeptr(block);
}

template <int K> void rawin_initclass()
{
    t_kivclass *c = class_new(s_rawspecs[K].name, fn(rawin_new<K>), fn(rawin_free), long(sizeof(t_rawin)),
                              nullptr, A_GIMME, 0);
    midicommon_addmethods(c, MIDI_INPUT);
    class_addmethod(c, fn(rawin_input), "input", A_GIMME, 0);
    class_addmethod(c, fn(rawin_input1), "input1", A_CANT, 0);
    class_addmethod(c, fn(rawin_assist<K>), "assist", A_CANT, 0);
    // Makes the channels of all three classes whichever is set up first, and keeps those already
    // there.
    for (int i = 0; i < RAW_CLASSES; ++i)
        if (!s_rawchannels[i])
            s_rawchannels[i] = through_new(gensym(s_rawspecs[i].channel));
    s_rawclasses[K] = register_box(c);
}

// ---------------------------------------------------------------- midiout

struct t_midiout {
    t_midicommon mc;
};

void midiout_int(t_midiout *x, t_atom_long n)
{
    if (!x->mc.enabled)
        return;
    midicommon_askport(&x->mc);
    // A number that is no byte is not cut down to one.
    if (x->mc.port && n >= 0 && n <= 255)
        objects_midi_sendbytes(x->mc.port, 1, long(n), 0, 0);
}

void midiout_list(t_midiout *x, t_symbol *, long argc, t_atom *argv)
{
    // The list 144 60 100 becomes three calls of one byte each. Elements that are not integers,
    // floats included, are skipped.
    for (long i = 0; argv && i < argc; ++i)
        if (argv[i].type == A_LONG)
            midiout_int(x, argv[i].value.w_long);
}

void midiout_info(t_midiout *)
{
    if (objects_midi_hasdriver())
        objects_midi_listinfo();
}

void midiout_assist(t_midiout *, void *, long, long a, char *s)
{
    if (a == 0)
        assist_printf(s, " Raw MIDI Messages");
}

void *midiout_create(long id, long first, long, long, long letter, long found)
{
    auto *x = static_cast<t_midiout *>(object_alloc(s_midiout_class));
    if (x)
        midicommon_setup(&x->mc, id, first, letter, found, MIDI_OUTPUT);
    return x;
}

void *midiout_new(t_symbol *, long argc, t_atom *argv)
{
    return getmidiargs(midiout_create, MIDI_OUTPUT, "midiout", argc, argv);
}

} // namespace

void midiin_sendinput(long kind, t_scheduler *s, t_midiparse *, t_midiport *port, unsigned char *bytes,
                      long length, double)
{
    // Kinds 1, 2 and 3 select rtin, midiin and sysexin. Any other kind gives -1 and is dropped
    // before the array is indexed.
    const int channel = kind == 1 ? RAW_RTIN : kind == 2 ? RAW_MIDIIN : kind == 3 ? RAW_SYSEXIN : -1;
    if (channel < 0 || !s_rawchannels[channel] || !bytes || length <= 0)
        return;
    // The packet is copied so that delivery does not depend on the caller's buffer staying valid.
    // If the allocation fails, this packet is dropped.
    auto *block = static_cast<unsigned char *>(sysmem_newptr(length));
    if (!block)
        return;
    std::memcpy(block, bytes, size_t(length));
    t_atom a[3];
    atom_setobj(&a[0], port);
    atom_setobj(&a[1], block);
    atom_setlong(&a[2], length);
    // The block travels with its release function, so ownership passes to the channel and this
    // function must not touch it afterwards. Boxes receive the same copy and only read it.
    through_scheduler_sendit_extended(s_rawchannels[channel], s, nullptr, 0, gensym("input"), 3, a,
                                      free_block, block);
}

void midiin_initclass()
{
    rawin_initclass<RAW_MIDIIN>();
    // One hook feeds all three raw classes, so rtin and sysexin also depend on this call having
    // been made.
    sched_set_midiin_sendinput_method(midiin_sendinput);
}

void rtin_initclass()
{
    rawin_initclass<RAW_RTIN>();
}

void sysexin_initclass()
{
    rawin_initclass<RAW_SYSEXIN>();
}

void midiout_initclass()
{
    // No free function is given: the box holds no input channel, which is the one thing
    // midicommon_free releases.
    t_kivclass *c =
        class_new("midiout", fn(midiout_new), nullptr, long(sizeof(t_midiout)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(midiout_int), "int", A_LONG, 0);
    class_addmethod(c, fn(midiout_list), "list", A_GIMME, 0);
    class_addmethod(c, fn(stdfloat), "float", A_FLOAT, 0);
    class_addmethod(c, fn(midiout_info), "info", A_CANT, 0);
    midicommon_addmethods(c, MIDI_OUTPUT);
    class_addmethod(c, fn(midiout_assist), "assist", A_CANT, 0);
    s_midiout_class = register_box(c);
}

t_kivclass *midiin_getclass()
{
    // Null until midiin_initclass has run; the getters below follow the same rule for their own
    // classes.
    return s_rawclasses[RAW_MIDIIN];
}
t_kivclass *rtin_getclass()
{
    return s_rawclasses[RAW_RTIN];
}
t_kivclass *sysexin_getclass()
{
    return s_rawclasses[RAW_SYSEXIN];
}
t_kivclass *midiout_getclass()
{
    return s_midiout_class;
}

} // namespace objects
