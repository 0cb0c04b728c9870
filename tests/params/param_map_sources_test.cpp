// Mapping sources: raw MIDI messages and key presses become the source
// events every mapping table hears (14-bit pairs, notes, bends, values),
// source names read as the user sees them and back, and the registry's
// refusals.

#include "params_test_support.h"

#include "params/param_colors.h"
#include "params/param_map.h"

#include "kiv_keydispatch.h"

#include <string>
#include <vector>

using namespace paramtest;

namespace
{

// A copy of one source event, with symbols turned into strings, so that a test can look at it
// after the event itself is gone.
struct Heard {
    std::string type, name;
    long value = 0;
    double normalized = 0;
    long flags = 0;
};
// Global because hear is a plain function and gets no pointer to the test. SetUp empties it.
std::vector<Heard> g_heard;

// Takes the place of the walk over all mapping tables: it calls fn once, so an event is recorded
// once. The null table does no harm because hear ignores that argument.
void one_table(void (*fn)(t_object *, void *), void *arg)
{
    fn(nullptr, arg);
}

void hear(t_object *, t_parameter_map_sourceevent *e)
{
    g_heard.push_back({e->type->name, e->name->name, long(atom_getlong(&e->value)), e->normalized, long(e->flags)});
    // Bit 0 marks the event as handled. It comes back as the 1 that the tests expect from midi().
    e->result |= 1;
}

// Without the walk and the receiver nothing would be recorded; the two remaining entries are left
// null.
const t_parameter_map_tables k_tables = {one_table, hear, nullptr, nullptr};

class MapSources : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        params_up();
        parameter_map_init();
        parameter_map_settables(&k_tables);
        // A controller message remembered from an earlier test could pair with the first one of
        // this test, so that memory is cleared as well as the list.
        parameter_map_clearlast();
        g_heard.clear();
    }
    // The tables are global, so they are taken out again before another suite sends events.
    void TearDown() override { parameter_map_settables(nullptr); }

    // Sends one raw message. The types used below are 0 note-off, 1 note-on, 3 controller, 4
    // program change, 5 pressure and 6 bend. Channels count from 0, and without a port the source
    // name has no port part.
    long midi(unsigned char type, unsigned char a, unsigned char b, long channel = 0, short portnumber = 0,
              const void *port = nullptr)
    {
        t_midi_eventnotification n{};
        n.type = type;
        n.data1 = a;
        n.data2 = b;
        n.channel = channel;
        n.port = port;
        n.portnumber = portnumber;
        return parameter_map_global_midievent(&n);
    }
};

TEST_F(MapSources, MidiMessagesBecomeSourceEventsAndPairsOfControllersFourteenBitOnes)
{
    // Controller 7 then 39 on one port: the 7-bit event, then the 14-bit one.
    EXPECT_EQ(midi(3, 7, 100), 1);
    EXPECT_EQ(midi(3, 39, 5), 1);
    // Two messages give two events: the 39 that completes the pair is not reported a second time
    // as a plain controller 39.
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].name, "7.ctrl.0.chan.midi");
    EXPECT_DOUBLE_EQ(g_heard[0].normalized, 100.0 / 127);
    EXPECT_EQ(g_heard[0].flags, PARAMETER_MAP_FLAG_RELATIVE);
    EXPECT_EQ(g_heard[1].name, "7.ctrl14.0.chan.midi");
    // Controller 7 holds the upper seven bits and 39 the lower: 100 * 128 + 5 = 12805, divided by
    // the 14-bit maximum of 16383.
    EXPECT_DOUBLE_EQ(g_heard[1].normalized, (100.0 * 128 + 5) / 16383);

    // 39 alone, and 39 after a note came between: plain controllers.
    g_heard.clear();
    // Forgets the 7 sent above, so that this 39 has no partner.
    parameter_map_clearlast();
    midi(3, 39, 5);
    midi(3, 7, 100);
    midi(1, 60, 90);
    midi(3, 39, 5);
    // The events are 39, 7, the note and 39 again. A fourth event named ctrl14 would mean that the
    // note had failed to break the pair.
    ASSERT_EQ(g_heard.size(), 4u);
    EXPECT_EQ(g_heard[0].name, "39.ctrl.0.chan.midi");
    EXPECT_EQ(g_heard[2].name, "60.note.0.chan.midi");
    EXPECT_EQ(g_heard[2].flags, PARAMETER_MAP_FLAG_SWITCH | PARAMETER_MAP_FLAG_RELATIVE);
    EXPECT_EQ(g_heard[3].name, "39.ctrl.0.chan.midi");

    // Another port does not pair either.
    g_heard.clear();
    // The two variables just lend their addresses as distinct ports; their values are not used.
    int a = 0, b = 0;
    midi(3, 7, 100, 0, 1, &a);
    midi(3, 39, 5, 0, 2, &b);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].name, "7.ctrl.0.chan.1.port.midi");
    EXPECT_EQ(g_heard[1].name, "39.ctrl.0.chan.2.port.midi");

    // A note-on of velocity 0, a note-off, a bend; program change and
    // pressure are not sources.
    g_heard.clear();
    midi(1, 60, 0, 2);
    midi(0, 60, 64);
    midi(6, 0, 64, 3);
    // These return -1 and add nothing, which is why the count below is still 3.
    EXPECT_EQ(midi(4, 1, 0), -1);
    EXPECT_EQ(midi(5, 1, 0), -1);
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].name, "60.note.2.chan.midi");
    EXPECT_EQ(g_heard[0].value, 0);
    EXPECT_EQ(g_heard[0].normalized, 0.0);
    EXPECT_EQ(g_heard[1].value, 0);
    EXPECT_EQ(g_heard[2].name, "bend.3.chan.midi");
    // A bend has its low seven bits in the first data byte and the high ones in the second: 64 *
    // 128 + 0 = 8192, close to the middle of the range.
    EXPECT_DOUBLE_EQ(g_heard[2].normalized, 8192.0 / 16383);
}

// The name is built from the modifiers and the key code, 65 for 'A', and not from the typed
// character 'a'. In the last call the nonzero final argument, -2, takes the place of the code.
// Press and release differ in value, 1 and 0.
TEST_F(MapSources, KeyPressesAndReleasesReachTheTablesThroughTheEventNotifier)
{
    kiv_unicode_keynotify(gensym("key"), 'a', 'A', 2, 0);
    kiv_unicode_keynotify(gensym("keyup"), 0, 'A', 2, 0);
    kiv_unicode_keynotify(gensym("key"), ' ', ' ', 0, -2);
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].type, "key");
    EXPECT_EQ(g_heard[0].name, "2.modifiers.65.code.key");
    EXPECT_EQ(g_heard[0].value, 1);
    EXPECT_EQ(g_heard[0].flags, PARAMETER_MAP_FLAG_SWITCH);
    EXPECT_EQ(g_heard[1].value, 0);
    EXPECT_EQ(g_heard[1].normalized, 0.0);
    EXPECT_EQ(g_heard[2].name, "0.modifiers.-2.code.key");
}

TEST(MapSourceNames, ReadableNamesAndBack)
{
    params_up();
    parameter_map_init();
    // Stored channels count from 0 and read from 1, so 15 becomes 16, and port 1 reads as "a".
    // Modifiers add up as bits: 2 is Shift, and 9 is 8 + 1, Cmd and Alt together. A key name that
    // can't be parsed comes back unchanged.
    struct Case {
        const char *type, *source, *readable;
    } reads[] = {
        {"midi", "60.note.2.chan.1.port.midi", "NOTE#60/3/a"},
        {"midi", "bend.0.chan.midi", "BEND/1"},
        {"midi", "7.ctrl.0.chan.midi", "CC#7/1"},
        {"midi", "7.ctrl14.15.chan.midi", "CC14#7/16"},
        {"key", "0.modifiers.-2.code.key", "<space>"},
        {"key", "9.modifiers.-17.code.key", "Cmd+Alt+<fn1>"},
        {"key", "2.modifiers.65.code.key", "Shift+a"},
        {"key", "10.char.key", "<enter>"},
        {"key", "-3.code.key", "<esc>"},
        {"key", "not a key name", "not a key name"},
    };
    for (const Case &c : reads) {
        t_symbol *r = parameter_map_readablesrcname_fromsrcname(gensym(c.type), gensym(c.source));
        EXPECT_STREQ(r ? r->name : "(null)", c.readable) << c.source;
    }
    // Unlike the key name above, a MIDI name that can't be parsed gives null here, so callers have
    // to check the result.
    EXPECT_EQ(parameter_map_source_getreadablename(gensym("midi"), gensym("nonsense")), nullptr);
    // An unregistered type reads as the name itself.
    EXPECT_EQ(parameter_map_readablesrcname_fromsrcname(gensym("osc"), gensym("x")), gensym("x"));

    // Reading a name and typing it back need not give the same source: "<space>" is typed as
    // "-2.code.key", without the modifiers part. A missing channel means channel 1. Refused are
    // controller 128, channel 321 and a port in upper case.
    struct Typed {
        const char *type, *readable, *source; // null: refused
    } typed[] = {
        {"midi", "CC#7", "7.ctrl.0.chan.midi"},
        {"midi", "CC#7/2", "7.ctrl.1.chan.midi"},
        {"midi", "CC14#3/1", "3.ctrl14.0.chan.midi"},
        {"midi", "NOTE#60/3/a", "60.note.2.chan.1.port.midi"},
        {"midi", "CC#128/1", nullptr},
        {"midi", "CC#7/321", nullptr},
        {"midi", "CC#7/1/A", nullptr},
        {"midi", "BEND/16/b", "bend.15.chan.2.port.midi"},
        {"midi", "bend", "bend.0.chan.midi"},
        {"midi", "hello", nullptr},
        {"key", "<space>", "-2.code.key"},
        {"key", "<enter>", "10.char.key"},
        {"key", "x", "120.char.key"},
        {"key", "", nullptr},
    };
    for (const Typed &t : typed) {
        t_symbol *s = parameter_map_source_setreadablename(gensym(t.type), gensym(t.readable));
        // Null is turned into "(null)" on both sides, so a refusal compares as text and a failure
        // still prints.
        EXPECT_STREQ(s ? s->name : "(null)", t.source ? t.source : "(null)") << t.readable;
    }
}

// The comparison is not symmetric. A ctrl14 name given first matches the plain controller of the
// same number, but a plain name given first does not match ctrl14, so the order of the arguments
// matters to callers.
TEST(MapSourceNames, AFourteenBitMappingIsNotTheSevenBitMessageOfItsController)
{
    params_up();
    parameter_map_init();
    t_symbol *midi = gensym("midi");
    EXPECT_TRUE(parameter_map_source_isequal(midi, gensym("7.ctrl14.0.chan.midi"), gensym("7.ctrl.0.chan.midi")));
    EXPECT_FALSE(parameter_map_source_isequal(midi, gensym("7.ctrl14.0.chan.midi"), gensym("8.ctrl.0.chan.midi")));
    EXPECT_TRUE(parameter_map_source_isequal(midi, gensym("60.note.0.chan.midi"), gensym("60.note.0.chan.midi")));
    EXPECT_FALSE(parameter_map_source_isequal(midi, gensym("7.ctrl.0.chan.midi"), gensym("7.ctrl14.0.chan.midi")));
}

TEST(MapSourceRegistry, TypesInOrderAndTheRefusals)
{
    params_up();
    parameter_map_init();
    EXPECT_EQ(parameter_map_global_getsrctype(0), gensym("midi"));
    EXPECT_EQ(parameter_map_global_getsrctype(1), gensym("key"));
    // An index outside the list, on either side, gives the empty symbol and not null, so a loop
    // over the types can stop there.
    EXPECT_EQ(parameter_map_global_getsrctype(2), gensym(""));
    EXPECT_EQ(parameter_map_global_getsrctype(-1), gensym(""));
    EXPECT_TRUE(parameter_map_global_verify_srctype(gensym("key")));
    EXPECT_FALSE(parameter_map_global_verify_srctype(gensym("osc")));
    // A source event of a type nobody registered reaches no table.
    EXPECT_EQ(parameter_map_global_sourceevent_flags(gensym("osc"), gensym("x"), nullptr, nullptr, 0, -1), 2);

    t_parameter_map_source *midi = parameter_map_global_getsource(gensym("midi"));
    ASSERT_TRUE(midi);
    t_jrgba c{};
    tarn_default_color_rgba(&c, 15);
    EXPECT_EQ(midi->color.red, c.red);
    EXPECT_EQ(midi->flags, PARAMETER_MAP_FLAG_RELATIVE);

    // A second "midi", and a kind without the two naming methods, are refused.
    t_parameter_map_global *registry = parameter_map_global_new();
    ASSERT_TRUE(registry);
    // The kind is a valid one here, so the refusal comes from the name, which is already taken.
    EXPECT_EQ(parameter_map_global_doregister(registry, midi->kind, gensym("midi"), 0), -1);
    t_dictionary *plain = dictionary_new();
    // A dictionary is a valid object but has no naming methods, so "osc" is refused for its kind.
    EXPECT_EQ(parameter_map_global_doregister(registry, reinterpret_cast<t_object *>(plain), gensym("osc"), 0), -1);
    EXPECT_EQ(parameter_map_global_doregister(registry, midi->kind, gensym(""), 0), -1);
    // A refused kind still belongs to the caller, hence the free here.
    object_free(plain);
    object_free(registry);
}

} // namespace
