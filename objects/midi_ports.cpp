// The binding of MIDI boxes to ports and channels, and the bases of the
// channel-message input and output boxes. Ports come from the driver layer's
// table (objects_seams.h); incoming channel messages reach the input boxes
// through one named channel per class, which the scheduler's hook feeds.
#include "objects/midi_ports.h"

#include "kiv_eventcontext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace objects
{
namespace
{

// Turns the words and numbers typed into a MIDI box into a port binding, then uses that binding to
// filter incoming messages and address outgoing ones. getmidiargs parses the arguments and leaves
// extra facts on three symbols, which midicommon_setup reads while the create function runs.
// Incoming messages go from stdin_sendinput through a class channel to stdin_input, then through
// the port test and the channel test to the outlets. On the output side stdout_data and
// stdout_chan store state, and stdout_int sends the message. Port lookups share find_port, so a
// port marked deleted is not found by any of them.
bool is_placeholder(const t_symbol *s)
{
    // "#1" ... of an abstraction whose arguments were never given.
    return s && s->name[0] == '#' && s->name[1] >= '0' && s->name[1] <= '9';
}

// Maps a name of exactly one lowercase letter to its place in the alphabet, so "a" gives 1 and "c"
// gives 3. Null, longer names and other characters give 0, which midiport_fromletter treats as no
// letter.
long one_letter(const t_symbol *s)
{
    if (s && s->name[0] >= 'a' && s->name[0] <= 'z' && s->name[1] == 0)
        return s->name[0] - 'a' + 1;
    return 0;
}

bool is_special(const t_symbol *s)
{
    // Comparing pointers is enough because gensym returns the same symbol for the same text.
    return s == gensym("none") || s == gensym("all");
}

// Walks the driver table in order and returns the first live port the predicate accepts. The
// predicate runs once per live port and not at all for deleted or null entries, which lets
// midiport_fromindex and midiport_channels count inside it.
template <class Pred> t_midiportinfo *find_port(long direction, Pred pred)
{
    const long n = objects_midi_port_count(direction);
    for (long i = 0; i < n; ++i) {
        t_midiportinfo *p = objects_midi_port_nth(direction, i);
        if (p && !p->deleted && pred(*p))
            return p;
    }
    return nullptr;
}

// The id of a named port: found for an exact name or a one-letter name of
// a port; otherwise the id of the first port (-1 without one).
long parse_port(t_symbol *name, long direction, long *letter, long *found)
{
    *letter = 0;
    *found = 0;
    // "none" and "all" leave found at 0, so callers have to test is_special themselves to tell
    // them from an unknown name.
    if (is_special(name))
        return 0;
    // The exact name wins over the letter, so a port really named "b" is chosen before the port
    // whose abbreviation is 2.
    t_midiportinfo *p = midiport_fromname(name->name, direction, false);
    if (!p && one_letter(name))
        p = midiport_fromletter(one_letter(name), direction);
    if (p) {
        *letter = p->abbrev;
        *found = 1;
        return p->id;
    }
    // The id returned here comes with found still 0. It is a fallback and not a match, so callers
    // check found before binding to it.
    t_midiportinfo *first = midiport_fromindex(0, direction);
    return first ? first->id : -1;
}

// Keeps port, letter and portnumber in step. The number is id + 1, so that id 0 is stored as 1 and
// 0 can mean no port. A null port clears all three; portmode is left to the caller.
void bind(t_midicommon *x, t_midiportinfo *p)
{
    x->port = p;
    x->letter = p ? p->abbrev : 0;
    x->portnumber = p ? p->id + 1 : 0;
}

void unbind_special(t_midicommon *x, bool all)
{
    x->port = nullptr;
    x->portnumber = 0;
    x->letter = 0;
    // A box with allports set gets mode 0 even for "all"; for the others "all" gives 1 and "none"
    // gives 0.
    x->portmode = (all && !x->allports) ? 1 : 0;
}

// Looks for a plug-in interface on the patcher that "#P" points to. The answer depends on what
// that symbol is bound to at the moment of the call, so midicommon_setup asks once and keeps the
// result in the box.
t_object *patcher_pluginterface()
{
    t_object *patcher = gensym("#P")->thing;
    t_object *iface = nullptr;
    if (!patcher || object_obex_lookup(patcher, gensym("##pluginterface##"), &iface) != 0 || !iface)
        return nullptr;
    // An interface whose plugcontext is 2 is treated as if there were none, so the box then binds
    // to driver ports itself.
    return object_attr_getlong(iface, gensym("plugcontext")) != 2 ? iface : nullptr;
}

// ---------------------------------------------------------------- messages

void midicommon_enable(t_midicommon *x, t_atom_long n)
{
    x->enabled = n != 0;
}

void midicommon_port(t_midicommon *x, t_symbol *name)
{
    // Inside a plug-in the interface supplies the port, so a user's choice is ignored.
    if (x->pluginterface || !name)
        return;
    long letter = 0, found = 0;
    const long id = parse_port(name, x->direction, &letter, &found);
    // A name that is neither a port nor special falls through both branches and leaves the old
    // binding as it was.
    if (found) {
        bind(x, midiport_fromid(id, x->direction));
        x->portmode = 0;
    } else if (is_special(name)) {
        unbind_special(x, name == gensym("all"));
    }
}

// The selector itself is taken as the port name, so sending the bare word "b" works like "port b".
// Further arguments are ignored.
void midicommon_anything(t_midicommon *x, t_symbol *s, long, t_atom *)
{
    midicommon_port(x, s);
}

// Handles both the deletion and the update of a port. The box reacts if it is bound to that very
// port or if its letter equals the port's abbreviation; other boxes return untouched.
void midicommon_portchanged(t_midicommon *x, t_midiportinfo *p)
{
    if (!p)
        return;
    if (p != x->port) {
        // A box with neither letter nor port number falls back on the letter typed at creation.
        // That lets it pick up its port when a port with that letter is announced later.
        const long letter = (x->letter == 0 && x->portnumber == 0) ? x->savedletter : x->letter;
        if (letter == 0 || letter != p->abbrev)
            return;
    }
    // The old pointer is dropped before any lookup, so it cannot outlive the port. A plug-in box
    // stops here, and midicommon_askport fetches a new port at the next message.
    x->port = nullptr;
    if (x->pluginterface)
        return;
    const long letter = x->letter ? x->letter : x->savedletter;
    // The letter is tried first, so a replacement port with the same abbreviation takes over.
    // Otherwise the first live port is used, or null if there is none, while the letter stays
    // stored for the next change.
    if (t_midiportinfo *q = midiport_fromletter(letter, x->direction)) {
        x->port = q;
        x->letter = int16_t(letter);
    } else {
        x->port = midiport_fromindex(0, x->direction);
    }
}

void midicommon_nothing(t_midicommon *) {}

void midicommon_dblclick(t_midicommon *x)
{
    if (x->pluginterface)
        return;
    long flags = (x->port || x->portmode) ? 2 : 6;
    if (x->allports)
        flags += 1;
    t_midiportinfo *chosen = nullptr;
    const long result = objects_midi_dialog(x->direction, flags, &chosen);
    // A result of 0 leaves the binding as it was. Any other result is applied, either as the
    // chosen port or, with none chosen, as an unbinding.
    if (result == 0)
        return;
    if (chosen) {
        bind(x, chosen);
        x->portmode = 0;
    } else {
        x->port = nullptr;
        x->portnumber = 0;
        x->letter = 0;
        // Without a chosen port, -1 means no port; another nonzero result means all ports, except
        // for a box with allports set, which gets mode 0.
        x->portmode = (result != -1 && !x->allports) ? 1 : 0;
    }
}

void midicommon_enumerate(t_midicommon *x, long *count, t_symbol ***items)
{
    // For a plug-in box count and items are left untouched, so the caller's own initial values
    // stand.
    if (!x->pluginterface)
        objects_midi_listportitems(x->allports ? 3 : 2, x->port, x->direction, count, items);
}

void midicommon_itemchosen(t_midicommon *x, long k)
{
    // Menu items count one higher than ports: item 1 is the first live port. Item 0 becomes index
    // -1, which midiport_fromindex answers with null, and the box is left without a port.
    x->port = midiport_fromindex(k - 1, x->direction);
    x->portnumber = x->port ? x->port->id + 1 : 0;
}

// ---------------------------------------------------------------- attributes

long one_atom(long *count, t_atom **atoms)
{
    if (!count || !atoms)
        return KIV_ERR_INVALID_PTR;
    // A buffer the caller supplied is reused; one is allocated only when the count or the pointer
    // is empty. The count is set to 1 in both cases, so the getters write exactly one atom.
    if (!*count || !*atoms) {
        *atoms = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*atoms)
            return KIV_ERR_OUT_OF_MEM;
    }
    *count = 1;
    return KIV_ERR_NONE;
}

long name_get(t_midicommon *x, void *, long *count, t_atom **atoms)
{
    if (long err = one_atom(count, atoms))
        return err;
    // A bound port reports its own name. Without one, a box whose mode is nonzero reads "all",
    // including mode -1, while mode 0 or allports reads "none".
    t_symbol *s = x->port ? x->port->name : (x->allports || !x->portmode) ? gensym("none") : gensym("all");
    atom_setsym(*atoms, s);
    return KIV_ERR_NONE;
}

// Matches part of a port's name, unlike the "port" message, which wants the full name or a letter.
// Text that fits no port, or a first atom that is no symbol, changes nothing and still returns no
// error.
long name_set(t_midicommon *x, void *, long count, t_atom *atoms)
{
    if (count < 1 || !atoms || atoms[0].type != A_SYM)
        return KIV_ERR_NONE;
    t_symbol *s = atoms[0].value.w_sym;
    if (is_special(s)) {
        unbind_special(x, s == gensym("all"));
    } else if (t_midiportinfo *p = midiport_fromname(s->name, x->direction, true)) {
        bind(x, p);
    }
    return KIV_ERR_NONE;
}

long matchport_get(t_midicommon *x, void *, long *count, t_atom **atoms)
{
    if (long err = one_atom(count, atoms))
        return err;
    atom_setlong(*atoms, x->matchport ? 1 : 0);
    return KIV_ERR_NONE;
}

// Stores the flag and does not rebind the box. On the output side it takes effect at the next
// stdout_int or stdout_chan, which then stop choosing a port from the channel.
long matchport_set(t_midicommon *x, void *, long count, t_atom *atoms)
{
    if (count >= 1 && atoms)
        x->matchport = atom_as_long(atoms[0]) != 0;
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- input base

enum { CH_NOTE, CH_POLY, CH_CTL, CH_BEND, CH_TOUCH, CH_PGM, CH_COUNT };

// Indexed by the CH_ constants and filled by stdin_makechannels. An entry stays null until then,
// and stdin_sendinput drops messages for a null entry.
t_through *s_stdin_channels[CH_COUNT];

void stdin_makechannels()
{
    // The names follow the order of the CH_ constants and must equal the ones midicommon_setup
    // builds from the class name. A mismatch would leave the boxes listening on a channel nobody
    // feeds.
    static const char *const names[CH_COUNT] = {"##stdin_notein##", "##stdin_polyin##",  "##stdin_ctlin##",
                                                "##stdin_bendin##", "##stdin_touchin##", "##stdin_pgmin##"};
    // Runs once per input class that is set up; the null test keeps channels that earlier calls
    // made.
    for (int i = 0; i < CH_COUNT; ++i)
        if (!s_stdin_channels[i])
            s_stdin_channels[i] = through_new(gensym(names[i]));
}

// Whether a message of port p reaches the box; c becomes the channel within
// the box's port.
bool stdin_accepts(t_stdin *x, t_midiport *p, t_atom_long &c)
{
    if (!x->mc.enabled)
        return false;
    // A plug-in box may not have had a port when it was created, so it asks again here before the
    // port test.
    midicommon_askport(&x->mc);
    if (x->mc.port) {
        // Ports are told apart by the address of the input record inside the port entry, which is
        // what arrives with the message.
        if (p != &x->mc.port->input)
            return false;
        // Channels arrive counted across all ports. For a port with offset 16, channel 18 becomes
        // 2.
        c -= x->mc.port->offset;
        return true;
    }
    // Without a port only a box listening to all ports hears anything: "port
    // none" silences every input class alike.
    return x->mc.portmode == 1 && !x->mc.allports;
}

// Sends the channel from the channel outlet, or tests it against the box's.
bool stdin_channel(t_stdin *x, t_atom_long c)
{
    // A box with a channel outlet accepts every channel. The send happens during the test, so
    // callers must finish their other tests first and send their remaining values afterwards.
    if (x->chan) {
        outlet_int(x->chan, c);
        return true;
    }
    const t_atom_long mine = x->mc.channel;
    // A channel above 16 without a port names a channel of the port with
    // that offset: compared whole, not within a port.
    if (!x->mc.port && mine > 16)
        return c == mine;
    // Both sides are reduced to 0 to 15, and adding 16 keeps the result positive for values below
    // 1. A box set to 18 on a port with offset 16 compares 1 with 1 when local channel 2 arrives.
    return (((c - 1) % 16) + 16) % 16 == (((mine - 1) % 16) + 16) % 16;
}

void stdin_input1(t_stdin *x, t_midiport *p, t_atom_long v, t_atom_long c)
{
    // The port test comes first because it rewrites c to the local channel, which stdin_channel
    // then sends or compares.
    if (!stdin_accepts(x, p, c) || !stdin_channel(x, c))
        return;
    // With programs set, a data byte of 0 leaves the box as 1 and 127 as 128.
    outlet_int(x->left, x->programs ? v + 1 : v);
}

void stdin_input2(t_stdin *x, t_midiport *p, t_atom_long d1, t_atom_long d2, t_atom_long c)
{
    if (!stdin_accepts(x, p, c))
        return;
    // With a match number set, d1 is used as a filter and only d2 is sent. It is tested before
    // stdin_channel, since that call may already send the channel for a message that would then be
    // dropped.
    if (x->match != -1) {
        if (d1 != x->match || !stdin_channel(x, c))
            return;
        outlet_int(x->left, d2);
        return;
    }
    if (!stdin_channel(x, c))
        return;
    // With numberfirst 0, the bytes 60 and 100 send 100 from the middle outlet and then 60 from
    // the left. With it set, 7 and 90 send 7 and then 90. The left outlet goes last, after the
    // other values are out.
    const t_atom_long middle = x->numberfirst ? d1 : d2, left = x->numberfirst ? d2 : d1;
    if (x->middle)
        outlet_int(x->middle, middle);
    outlet_int(x->left, left);
}

// Gives null for an atom that holds no object. A box bound to a port then rejects the message,
// while a box hearing all ports does not look at the pointer.
t_midiport *atom_port(const t_atom &a)
{
    return a.type == A_OBJ ? reinterpret_cast<t_midiport *>(a.value.w_obj) : nullptr;
}

// Unpacks what stdin_sendinput packed: port, value and channel for three atoms, or port, two bytes
// and channel for more. The length test stands before eventcontext_begin, so each begin is paired
// with its end.
void stdin_input(t_stdin *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 3 || !argv)
        return;
    eventcontext_begin(EVENTCONTEXT_CLASS_MIDI, EVENTCONTEXT_VARIANT_NONE, nullptr, &x->mc.ob);
    if (argc == 3)
        stdin_input1(x, atom_port(argv[0]), atom_as_long(argv[1]), atom_as_long(argv[2]));
    else
        stdin_input2(x, atom_port(argv[0]), atom_as_long(argv[1]), atom_as_long(argv[2]),
                     atom_as_long(argv[3]));
    eventcontext_end();
}

// The data bytes a packet still holds from bytes on; a truncated message is
// dropped rather than read past its end.
long data_bytes(const t_midiport *port, const unsigned char *bytes, long wanted)
{
    // If bytes does not lie within the packet's buffer there is nothing to measure against, and
    // the full count is assumed.
    if (!port->data || bytes < port->data || bytes > port->data + port->length)
        return wanted;
    const long n = std::min<long>(wanted, long(port->data + port->length - bytes));
    // MIDI data bytes have the top bit clear, so a byte of 128 or more starts another message. For
    // the bytes 60, 144 with two wanted the result is 1, and the callers drop the message.
    for (long i = 0; i < n; ++i)
        if (bytes[i] & 0x80)
            return i;
    return n;
}

// ---------------------------------------------------------------- output base

void stdout_float(t_stdout *x, double f)
{
    stdfloat(x, f);
}

} // namespace

// ---------------------------------------------------------------- port lookups

t_midiportinfo *midiport_fromid(long id, long direction)
{
    return find_port(direction, [id](const t_midiportinfo &p) { return p.id == id; });
}

t_midiportinfo *midiport_fromletter(long letter, long direction)
{
    // Letter 0 stands for no letter, so it must not match a port whose abbreviation is 0.
    if (letter <= 0)
        return nullptr;
    return find_port(direction, [letter](const t_midiportinfo &p) { return p.abbrev == letter; });
}

t_midiportinfo *midiport_fromindex(long n, long direction)
{
    long k = 0;
    // The counter moves only for live ports. If the second of three ports is marked deleted, index
    // 1 gives the third.
    return n < 0 ? nullptr : find_port(direction, [&](const t_midiportinfo &) { return k++ == n; });
}

t_midiportinfo *midiport_fromoffset(long offset, long direction)
{
    return find_port(direction, [offset](const t_midiportinfo &p) { return p.offset == offset; });
}

t_midiportinfo *midiport_fromname(const char *text, long direction, bool substring)
{
    if (!text)
        return nullptr;
    return find_port(direction, [=](const t_midiportinfo &p) {
        // A port without a name is skipped before its text is read.
        if (!p.name)
            return false;
        return substring ? std::strstr(p.name->name, text) != nullptr : std::strcmp(p.name->name, text) == 0;
    });
}

t_midiportinfo *midiport_fromrecord(const t_midiport *record, long direction)
{
    if (!record)
        return nullptr;
    return find_port(direction, [record](const t_midiportinfo &p) { return &p.input == record; });
}

long midiport_channels(long direction)
{
    long n = 0;
    // The predicate refuses each port so that the walk reaches the end of the table. Three live
    // ports give 48 channels.
    find_port(direction, [&n](const t_midiportinfo &) {
        ++n;
        return false;
    });
    return 16 * std::max(1L, n);
}

// ---------------------------------------------------------------- creation

void *getmidiargs(t_midicreate create, long direction, const char *classname, long argc, t_atom *argv)
{
    // A negative count or a null array is treated as no arguments, so the box is still created
    // with its defaults.
    if (argc < 0 || !argv)
        argc = 0;
    // The number of plain arguments before the first attribute. Port name and numbers are read
    // from this part alone.
    const long lead = argc > 0 ? attr_args_offset(short(argc), argv) : 0;
    t_symbol *portname = nullptr;
    long id = 0, letter = 0, found = 0, i = 0, count = 0;
    long numbers[2] = {0, 0};
    if (lead > 0 && argv[0].type == A_SYM) {
        t_symbol *s = argv[0].value.w_sym;
        if (!is_placeholder(s)) {
            portname = s;
            id = parse_port(s, direction, &letter, &found);
            // An unknown one-letter name still passes on its letter. "c" without such a port gives
            // letter 3 with found 0.
            if (!found)
                letter = one_letter(s);
            i = 1;
        } else if (lead >= 3) {
            // Three or more arguments starting with a placeholder mean that the first stands for
            // the port. With fewer, i stays 0 and the placeholder is read as a number below, so
            // "#1 #2" gives the numbers 1 and 1 and no port.
            t_midiportinfo *p = midiport_fromid(1, direction);
            id = 1;
            found = p != nullptr;
            letter = p ? p->abbrev : 0;
            i = 1;
        }
    }
    for (; i < lead; ++i) {
        const t_atom &a = argv[i];
        const bool number = a.type == A_LONG || a.type == A_FLOAT;
        // At most two numbers may follow the port name. A third one, or a symbol that is no
        // placeholder, reports the error and creates nothing.
        if (count == 2 || !(number || (a.type == A_SYM && is_placeholder(a.value.w_sym)))) {
            char text[256];
            std::snprintf(text, sizeof text, "%s: bad argument", classname);
            error_for_box_under_construction(text);
            return nullptr;
        }
        numbers[count++] = number ? atom_as_long(a) : 1;
    }
    // Read ahead of time because the binding made inside create depends on it, while the
    // attributes themselves can be applied only once the box exists.
    bool match = false;
    for (long k = lead; k + 1 < argc; ++k)
        if (argv[k].type == A_SYM && argv[k].value.w_sym == gensym("@matchport"))
            match = atom_as_long(argv[k + 1]) != 0;
    t_symbol *sname = gensym("##sysmidi_savedportname##");
    t_symbol *sabbrev = gensym("##sysmidi_savedportabbrev##");
    t_symbol *smatch = gensym("##sysmidi_matchport##");
    // These symbols carry values the create signature has no room for. midicommon_setup reads
    // them, so it has to run inside create. The letter and the flag are plain integers stored in a
    // pointer field and must not be followed as objects.
    sname->thing = reinterpret_cast<t_object *>(portname);
    sabbrev->thing = reinterpret_cast<t_object *>(static_cast<intptr_t>(one_letter(portname)));
    smatch->thing = reinterpret_cast<t_object *>(static_cast<intptr_t>(match ? 1 : 0));
    void *box = create(id, numbers[0], numbers[1], count, letter, found);
    // Cleared right after creation so that a later box does not pick up this one's name, letter or
    // flag.
    sname->thing = nullptr;
    sabbrev->thing = nullptr;
    smatch->thing = nullptr;
    if (box && lead < argc)
        attr_args_process(static_cast<t_object *>(box), short(argc), argv);
    return box;
}

// Fills the shared part of a box, in an order that matters: the plug-in interface is found before
// the ports are opened, and the class name is known before the mode and the channel name are
// chosen. Call it from the create function, while getmidiargs still has the saved symbols set.
void midicommon_setup(t_midicommon *x, long id, long channel, long letter, long found, long direction)
{
    const bool match = gensym("##sysmidi_matchport##")->thing != nullptr;
    auto *saved = reinterpret_cast<t_symbol *>(gensym("##sysmidi_savedportname##")->thing);
    const bool special = is_special(saved);
    x->savedletter = int16_t(
        reinterpret_cast<intptr_t>(static_cast<void *>(gensym("##sysmidi_savedportabbrev##")->thing)));
    x->pluginterface = nullptr;
    x->port = nullptr;
    x->direction = direction;
    x->matchport = match;
    x->portnumber = 0;
    x->scheduler = scheduler_fromobject(&x->ob);
    x->pluginterface = patcher_pluginterface();
    if (x->pluginterface)
        object_method(x->pluginterface,
                      gensym(direction == MIDI_INPUT ? "announcemidiin" : "announcemidiout"));
    objects_midi_openports(x->pluginterface);
    t_symbol *cls = object_classname(&x->ob);
    x->allports = cls == gensym("midiin") || cls == gensym("midiout");
    // Starting modes: 0 for a box with allports or an exact-match request, otherwise -1, which
    // lets an output box choose its port by channel. A typed "all" or "none" overrides this below.
    x->portmode = (x->allports || match) ? 0 : -1;
    if (special)
        x->portmode = saved == gensym("all") ? 1 : 0;
    if (x->pluginterface) {
        midicommon_askport(x);
    } else if (found) {
        // The port's offset is added to the channel within it: channel 2 on a port with offset 16
        // is stored as 18. A channel out of range becomes 0.
        x->port = midiport_fromid(id, direction);
        x->portnumber = x->port ? id + 1 : 0;
        if (x->port)
            channel = (channel >= 1 && channel <= midiport_channels(MIDI_INPUT))
                          ? ((channel - 1) % 16) + x->port->offset + 1
                          : 0;
    }
    x->channel = int16_t(channel);
    x->letter = int16_t(letter);
    if (direction == MIDI_INPUT) {
        const bool raw = cls == gensym("midiin") || cls == gensym("sysexin") || cls == gensym("rtin");
        char name[256];
        // Builds the name of the class channel, for example "##stdin_notein##" or
        // "##midiin_rtin##". It has to agree letter for letter with the tables the senders use.
        std::snprintf(name, sizeof name, "##%s%s##", raw ? "midiin_" : "stdin_", cls ? cls->name : "");
        x->inchannel = through_new(gensym(name));
        if (x->inchannel)
            through_add(x->inchannel, x->scheduler, x);
    }
    x->enabled = 1;
    if (!x->pluginterface && !x->port && !special && !match) {
        if (direction == MIDI_OUTPUT || x->allports)
            x->port = channel >= 0 ? midiport_fromoffset(16 * channel, direction) : nullptr;
        else
            x->portmode = 1;
    }
}

void midicommon_free(t_midicommon *x)
{
    // Without a channel there is nothing to undo. The pointer is cleared at the end, so a second
    // call does nothing.
    if (!x->inchannel)
        return;
    // The box is removed with the same scheduler it was added with, and before the channel is
    // detached, so no message can be sent to a freed box.
    through_rm(x->inchannel, x->scheduler, x);
    through_detach(x->inchannel);
    x->inchannel = nullptr;
}

void midicommon_askport(t_midicommon *x)
{
    // Asks only while the port is null, so a port once received is kept until
    // midicommon_portchanged clears it.
    if (!x->pluginterface || x->port)
        return;
    void *p =
        object_method(x->pluginterface, gensym(x->direction == MIDI_INPUT ? "midiinport" : "midioutport"));
    x->port = static_cast<t_midiportinfo *>(p);
}

t_midiportinfo *midicommon_portforchannel(t_midicommon *x, long channel)
{
    // Rounds the channel down to the start of its group of 16. Channel 20 gives offset 16, and 0
    // or less is treated as channel 1 and gives offset 0.
    return midiport_fromoffset(((std::max(1L, channel) - 1) / 16) * 16, x->direction);
}

void midicommon_addmethods(t_kivclass *c, long direction)
{
    class_addmethod(c, fn(midicommon_enable), "enable", A_LONG, 0);
    class_addmethod(c, fn(midicommon_port), "port", A_SYM, 0);
    class_addmethod(c, fn(midicommon_anything), "anything", A_GIMME, 0);
    const bool in = direction == MIDI_INPUT;
    // Deletion and update share one handler, which finds the port again by letter in both cases.
    class_addmethod(c, fn(midicommon_portchanged), in ? "inportdeleted" : "outportdeleted", A_CANT, 0);
    class_addmethod(c, fn(midicommon_portchanged), in ? "inportupdate" : "outportupdate", A_CANT, 0);
    class_addmethod(c, fn(midicommon_nothing), "dblclick", A_CANT, 0);
    class_addmethod(c, fn(midicommon_nothing), "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, fn(midicommon_nothing), "objectspecific_itemchosen", A_CANT, 0);
    t_symbol *ssym = gensym("symbol");
    class_addattr(c, attribute_new("name", ssym, 0, fn(name_get), fn(name_set)));
    class_attr_addattr_parse(c, "name", "style", ssym, 0, "text_onesymbol");
    class_attr_addattr_parse(c, "name", "label", ssym, 0, "\"Port Name\"");
    class_attr_addattr_parse(c, "name", "basic", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "category", ssym, 0, "Behavior");
    class_addattr(c, attribute_new("matchport", gensym("long"), 0, fn(matchport_get), fn(matchport_set)));
    class_attr_addattr_parse(c, "matchport", "style", ssym, 0, "onoff");
    class_attr_addattr_parse(c, "matchport", "label", ssym, 0, "\"Enable MIDI for exact port match only\"");
    class_attr_addattr_parse(c, "matchport", "default", gensym("long"), 0, "0");
    class_attr_addattr_parse(c, "matchport", "category", ssym, 0, "Behavior");
}

void midicommon_ui_initclass(t_kivclass *c)
{
    // Uses the same three method names that midicommon_addmethods registers with the do-nothing
    // function, so it belongs after that call.
    if (!c)
        return;
    class_addmethod(c, fn(midicommon_dblclick), "dblclick", A_CANT, 0);
    class_addmethod(c, fn(midicommon_enumerate), "objectspecific_enumerate", A_CANT, 0);
    class_addmethod(c, fn(midicommon_itemchosen), "objectspecific_itemchosen", A_CANT, 0);
}

// ---------------------------------------------------------------- input base

void stdin_new(t_stdin *x, long id, long channel, long letter, long found, bool middle)
{
    midicommon_setup(&x->mc, id, channel, letter, found, MIDI_INPUT);
    // -1 means no filter on the first data byte; stdin_setmatch changes it after creation.
    x->match = -1;
    // The channel outlet exists only when no usable channel was given. stdin_channel relies on
    // this pointer to choose between sending the channel and comparing it.
    x->chan = (channel <= 0 || channel > midiport_channels(MIDI_INPUT)) ? outlet_new(x, "int") : nullptr;
    x->middle = middle ? outlet_new(x, "int") : nullptr;
    x->left = outlet_new(x, "int");
    // Both flags start at 0, so a class that wants the other order or counting from 1 must set
    // them after this call.
    x->numberfirst = 0;
    x->programs = 0;
}

void stdin_setmatch(t_stdin *x, t_atom_long n)
{
    x->match = n;
}

void stdin_addmethods(t_kivclass *c, bool twobytes)
{
    // The channels are made with the class, so they exist before a box of it can be created.
    stdin_makechannels();
    midicommon_addmethods(c, MIDI_INPUT);
    class_addmethod(c, fn(stdin_input1), "input1", A_CANT, 0);
    class_addmethod(c, fn(stdin_input), "input", A_GIMME, 0);
    if (twobytes)
        class_addmethod(c, fn(stdin_input2), "input2", A_CANT, 0);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
}

void stdin_free(t_stdin *x)
{
    midicommon_free(&x->mc);
}

// Turns one parsed channel message into an "input" message on the channel of its class. The atoms
// are port, one or two values, and the channel counted from 1, which is the layout stdin_input
// expects.
void stdin_sendinput(t_scheduler *s, t_midiparse *parse, t_midiport *port, unsigned char *bytes)
{
    if (!parse || !port || !bytes)
        return;
    // Kinds 0 and 1, note-off and note-on, share the note channel.
    static const int channel_of_kind[7] = {CH_NOTE, CH_NOTE, CH_POLY, CH_CTL, CH_PGM, CH_TOUCH, CH_BEND};
    const t_atom_long kind = parse->status;
    // The range is tested before kind is used as an index into the table.
    if (kind < 0 || kind > 6 || !s_stdin_channels[channel_of_kind[kind]])
        return;
    const long wanted = (kind == 4 || kind == 5) ? 1 : 2;
    if (data_bytes(port, bytes, wanted) < wanted)
        return;
    t_atom a[4];
    long n = 0;
    atom_setobj(&a[n++], port);
    if (wanted == 1) {
        atom_setlong(&a[n++], bytes[0]);
    } else if (kind == 6) {
        // Pitch bend sends its low byte first, so the second byte holds the upper seven bits. Only
        // that one is passed on, giving a value from 0 to 127.
        atom_setlong(&a[n++], bytes[1]);
    } else {
        atom_setlong(&a[n++], bytes[0]);
        // A note-off is passed on with velocity 0, whatever release velocity it carried.
        atom_setlong(&a[n++], kind == 0 ? 0 : bytes[1]);
    }
    atom_setlong(&a[n++], parse->channel + 1);
    through_scheduler_sendit(s_stdin_channels[channel_of_kind[kind]], s, nullptr, 0, gensym("input"), n, a);
}

// Offers notes, controllers and pitch bend to the mapping layer, with both raw bytes and the name
// and letter of the port. The channel is passed as parsed, without the 1 that stdin_sendinput
// adds.
void stdin_handlemapping(t_midiparse *parse, t_midiport *port, unsigned char *bytes)
{
    if (!parse || !port || !bytes)
        return;
    const t_atom_long kind = parse->status;
    if (kind != 0 && kind != 1 && kind != 3 && kind != 6)
        return;
    t_midiportinfo *p = midiport_fromrecord(port, MIDI_INPUT);
    if (!p || data_bytes(port, bytes, 2) < 2)
        return;
    objects_mapping_midievent(static_cast<unsigned char>(kind), bytes[0], bytes[1], long(parse->channel),
                              p->name, p->abbrev);
}

// ---------------------------------------------------------------- output base

void stdout_setup(t_stdout *x, long id, long channel, long letter, long found, long base, long order,
                  long count, long inlets)
{
    // The setup comes first because stdout_chan reads the port number and mode it fills in. The
    // base must also be stored before stdout_chan, which builds the status byte from it.
    midicommon_setup(&x->mc, id, channel, letter, found, MIDI_OUTPUT);
    x->count = static_cast<unsigned char>(count);
    x->base = static_cast<unsigned char>(base);
    x->order = static_cast<unsigned char>(order);
    x->data = 0;
    if (inlets == 2)
        intin(x, 2);
    intin(x, 1);
    stdout_chan(x, channel);
}

void stdout_addmethods(t_kivclass *c, bool datainlet)
{
    // The last inlet sets the channel in both layouts: in2 behind a data inlet, or in1 without
    // one.
    if (datainlet) {
        class_addmethod(c, fn(stdout_data), "in1", A_LONG, 0);
        class_addmethod(c, fn(stdout_chan), "in2", A_LONG, 0);
    } else {
        class_addmethod(c, fn(stdout_chan), "in1", A_LONG, 0);
    }
    class_addmethod(c, fn(stdout_float), "float", A_FLOAT, 0);
    midicommon_addmethods(c, MIDI_OUTPUT);
    class_addmethod(c, fn(stdinletinfo), "inletinfo", A_CANT, 0);
}

void stdout_int(t_stdout *x, t_atom_long v)
{
    t_midicommon *m = &x->mc;
    if (!m->enabled)
        return;
    midicommon_askport(m);
    if (!m->port) {
        // Only mode -1 may choose a port by channel. "none", an exact-match request or a plug-in
        // without a port stays silent instead of reaching some other port.
        if (m->pluginterface || m->matchport || m->portmode != -1)
            return;
        m->port = midicommon_portforchannel(m, m->channel);
        if (!m->port)
            return;
    }
    v = std::clamp<t_atom_long>(v, 0, 127);
    // With order 0, value 60 and stored byte 100 go out as 60, 100; with order 1 as 100, 60.
    // Clamping keeps both within the data byte range.
    const long first = x->order ? x->data : long(v), second = x->order ? long(v) : x->data;
    objects_midi_sendbytes(m->port, x->count, x->status, first, second);
}

void stdout_data(t_stdout *x, t_atom_long v)
{
    x->data = int16_t(std::clamp<t_atom_long>(v, 0, 127));
}

void stdout_chan(t_stdout *x, t_atom_long c)
{
    t_midicommon *m = &x->mc;
    const long channels = midiport_channels(MIDI_OUTPUT);
    // Values below 2 become 1, and the upper limit is 16 times the number of output ports.
    c = c < 2 ? 1 : std::min<t_atom_long>(c, channels);
    m->channel = int16_t(c);
    // Only the place within the group of 16 goes into the status byte. With base 144, channel 18
    // gives 145, and the port supplies the rest.
    x->status = int16_t(x->base + (c - 1) % 16);
    // A box with no port chosen by the user follows its channel: going from 3 to 20 moves it from
    // the port at offset 0 to the one at 16.
    if (!m->portnumber && !m->pluginterface && !m->matchport && m->portmode == -1)
        m->port = midicommon_portforchannel(m, long(c));
}

} // namespace objects
