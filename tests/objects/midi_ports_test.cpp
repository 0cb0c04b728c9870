// The binding of MIDI boxes to ports: arguments, port selection by message,
// attribute and menu, and ports that are deleted or change.
#include "tests/objects/midi_loopback_ports.h"

using objtest::Box;
using objtest::LoopbackPorts;
using objtest::midicommon;

namespace
{

using MidiBinding = objtest::TwoPortsEach;

// Reads the binding record directly, because port, mode and letter do not show in what a box
// sends.
TEST_F(MidiBinding, ArgumentsChooseThePortAndChannel)
{
    struct Row {
        const char *cls, *args;
        int port; // 0 none, 1 ina, 2 inb, 3 outa, 4 outb
        long channel, portmode, letter;
    };
    // The stored channel includes the port's offset: "b 1" gives 1 + 16 = 17, and 0 means any
    // channel on the input boxes. Mode 1 listens to all ports. An unknown letter still makes a
    // box: "z 1" keeps letter 26 and channel 1 and hears all ports meanwhile. Without arguments
    // noteout, midiin and midiout take the first port of their direction, but notein takes none
    // and hears all.
    const Row rows[] = {
        {"notein", "b 1", 2, 17, -1, 2}, {"notein", "", 0, 0, 1, 0},
        {"notein", "3", 0, 3, 1, 0},     {"noteout", "", 3, 1, -1, 0},
        {"noteout", "b", 4, 1, -1, 2},   {"midiin", "", 1, 0, 0, 0},
        {"midiout", "", 3, 0, 0, 0},     {"notein", "all", 0, 0, 1, 0},
        {"notein", "none", 0, 0, 0, 0},  {"ctlin", "nosuch", 0, 0, 1, 0},
        {"notein", "z 1", 0, 1, 1, 26},  {"notein", "a @matchport 1", 1, 0, 0, 1},
    };
    t_midiportinfo *const byindex[] = {nullptr, ina, inb, outa, outb};
    for (const Row &r : rows) {
        Box box(r.cls, r.args);
        ASSERT_TRUE(box) << r.cls << " " << r.args;
        objects::t_midicommon *m = midicommon(box);
        EXPECT_EQ(m->port, byindex[r.port]) << r.cls << " " << r.args;
        EXPECT_EQ(m->channel, r.channel) << r.cls << " " << r.args;
        EXPECT_EQ(m->portmode, r.portmode) << r.cls << " " << r.args;
        EXPECT_EQ(m->letter, r.letter) << r.cls << " " << r.args;
    }
    Box match("notein", "a @matchport 1");
    EXPECT_EQ(object_attr_getlong(match.get(), gensym("matchport")), 1);
}

// Too many numbers, two port letters, and a word after the channel are refused. A single unknown
// word is not: "nosuch" in the table above makes a box on all ports.
TEST_F(MidiBinding, BadArgumentsMakeNoBox)
{
    console_rows();
    for (const char *args : {"1 2 3", "a b", "1 foo"}) {
        Box box("notein", args);
        EXPECT_FALSE(box) << args;
        EXPECT_TRUE(posted(console_rows(), "notein: bad argument", POST_LEVEL_ERROR)) << args;
    }
}

// Part of a name is enough to bind, and the attribute then reads back the full name. A name that
// matches nothing leaves the old binding in place.
TEST_F(MidiBinding, TheNameAttributeMatchesAPartOfAPortName)
{
    Box box("notein", "");
    t_object *x = box.get();
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("all"));
    object_attr_setsym(x, gensym("name"), gensym("In 2"));
    EXPECT_EQ(midicommon(box)->port, inb);
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("Loopback In 2"));
    object_attr_setsym(x, gensym("name"), gensym("nothing like it"));
    EXPECT_EQ(midicommon(box)->port, inb);
    object_attr_setsym(x, gensym("name"), gensym("none"));
    EXPECT_EQ(midicommon(box)->port, nullptr);
    EXPECT_EQ(object_attr_getsym(x, gensym("name")), gensym("none"));
    // midiin starts on the first input and cannot listen to all ports, so "all" leaves it with
    // none.
    Box raw("midiin", "");
    object_attr_setsym(raw.get(), gensym("name"), gensym("all"));
    EXPECT_EQ(object_attr_getsym(raw.get(), gensym("name")), gensym("none"));
}

TEST_F(MidiBinding, ADeletedPortGivesWayToThePortWithItsLetterOrTheFirst)
{
    Box onb("notein", "b");
    Box ona("notein", "a");
    ASSERT_TRUE(onb && ona);
    // A port of another letter changing leaves the box alone.
    object_method(onb.get(), gensym("inportupdate"), ina);
    EXPECT_EQ(midicommon(onb)->port, inb);
    // Port b goes and comes back under another record with the same letter.
    inb->deleted = 1;
    // The new port must exist before the box hears of the deletion, or there would be no letter 2
    // left to move to.
    t_midiportinfo *newb = ports.add(1, "Loopback In 2 again", 2, 16);
    object_method(onb.get(), gensym("inportdeleted"), inb);
    EXPECT_EQ(midicommon(onb)->port, newb);
    // Now both original inputs are marked deleted, which leaves newb as the first usable one.
    ina->deleted = 1;
    object_method(ona.get(), gensym("inportdeleted"), ina);
    EXPECT_EQ(midicommon(ona)->port, newb); // no port a left: the first port
}

// The port menus' pop-up, answering as the test says.
struct PortDialog {
    // 0 leaves the binding alone, 1 binds the choice, and -1 stands for "None".
    long result = 0;
    t_midiportinfo *choice = nullptr;
    // Starts at a value that no call in the test expects, so a menu that never opened is noticed.
    long flags = -1;
};
// Shared through a global because the callback is a plain function with no argument for test data.
PortDialog s_dialog;

long port_dialog(long, long flags, t_midiportinfo **chosen)
{
    s_dialog.flags = flags;
    *chosen = s_dialog.choice;
    return s_dialog.result;
}

TEST_F(MidiBinding, ThePortMenuBindsWhatTheUserChose)
{
    // Static, so that the table outlives any use of the pointer registered on the next line.
    static const t_objects_midimenu_services menus = {port_dialog, nullptr};
    objects_midimenu_services_set(&menus);
    internals_initclass();
    Box box("notein", "");
    t_object *x = box.get();
    s_dialog.result = 0;
    object_method(x, gensym("dblclick"));
    EXPECT_EQ(s_dialog.flags, 2); // listening to all ports: "None" offered
    EXPECT_EQ(midicommon(box)->portmode, 1);
    s_dialog.result = 1;
    s_dialog.choice = inb;
    object_method(x, gensym("dblclick"));
    EXPECT_EQ(midicommon(box)->port, inb);
    // portnumber is kept one above the port's id.
    EXPECT_EQ(midicommon(box)->portnumber, inb->id + 1);
    s_dialog.result = -1;
    s_dialog.choice = nullptr;
    object_method(x, gensym("dblclick"));
    EXPECT_EQ(midicommon(box)->port, nullptr);
    EXPECT_EQ(midicommon(box)->portmode, 0);
    // The dialog still answers -1, so this second opening checks the flags and leaves the box
    // unbound.
    object_method(x, gensym("dblclick"));
    EXPECT_EQ(s_dialog.flags, 6); // no port, no mode: "None" checked
    // Item 1 binds the first input without opening the dialog.
    object_method(x, gensym("objectspecific_itemchosen"), reinterpret_cast<void *>(1));
    EXPECT_EQ(midicommon(box)->port, ina);
    Box raw("midiout", "");
    object_method(raw.get(), gensym("dblclick"));
    EXPECT_EQ(s_dialog.flags, 3);
    objects_midimenu_services_set(nullptr);
}

struct MappedEvent {
    int kind, d1, d2;
    long channel;
    std::string port;
    long letter;
};
std::vector<MappedEvent> s_mapped;

// Copies the port's name into a string, so that rows can be compared by text.
void record_mapping(unsigned char kind, unsigned char d1, unsigned char d2, long channel, t_symbol *port,
                    long letter)
{
    s_mapped.push_back({kind, d1, d2, channel, port->name, letter});
}

// Calls the mapping function directly with a hand-made parse state, without a box or the
// scheduler.
TEST_F(MidiBinding, NotesControllersAndBendsReachTheParameterMappings)
{
    static const t_objects_mapping_services table = {record_mapping};
    objects_mapping_services_set(&table);
    struct Row {
        std::vector<unsigned char> bytes;
        bool mapped;
    };
    // Notes, controllers and bends are passed on; program changes and key pressure are not, nor is
    // a note that lacks its velocity.
    const Row rows[] = {{{0x91, 60, 100}, true}, {{0xB0, 7, 1}, true},   {{0xE0, 0, 64}, true},
                        {{0xC0, 5}, false},      {{0xA0, 60, 1}, false}, {{0x90, 60}, false}};
    for (const Row &r : rows) {
        s_mapped.clear();
        // The row is const, so the port record gets a copy that it can point to during this pass.
        std::vector<unsigned char> bytes = r.bytes;
        inb->input.data = bytes.data();
        // The call below passes no length, so the record's is what tells the short note from a
        // whole one.
        inb->input.length = long(bytes.size());
        // Kind is the status without its top bit, and the channel counts from 0 here: 0x91 on port
        // b gives kind 1 and channel 1 + 16 = 17, where a notein box would send 18.
        t_midiparse parse = {(bytes[0] >> 4) & 7, (bytes[0] & 15) + 16, 0};
        objects::stdin_handlemapping(&parse, &inb->input, bytes.data() + 1);
        // Stops the test on a wrong count, since the checks below read the first entry.
        ASSERT_EQ(s_mapped.size(), r.mapped ? 1u : 0u) << int(bytes[0]);
        if (r.mapped) {
            EXPECT_EQ(s_mapped[0].kind, (bytes[0] >> 4) & 7);
            EXPECT_EQ(s_mapped[0].d1, bytes[1]);
            EXPECT_EQ(s_mapped[0].channel, (bytes[0] & 15) + 16);
            EXPECT_EQ(s_mapped[0].port, "Loopback In 2");
            EXPECT_EQ(s_mapped[0].letter, 2);
        }
    }
    objects_mapping_services_set(nullptr);
}

} // namespace
