// Mapping events: the curve, the trigger rules, pickup and relative
// controllers setting a parameter's value; learning, replacing and deleting
// mappings in mapping mode; and the value echoed to the output ports with
// mapping output, through a fake port layer.

#include "param_map_fixture.h"

#include "objects/objects_seams.h"
#include "params/param_api.h"

#include "kiv_midi.h"
#include "kiv_sched.h"

#include <cmath>
#include <string>
#include <vector>

using namespace paramtest;

namespace
{

// ---------------------------------------------------------------- fake output ports

t_midiportinfo g_ports[3];
struct Sent {
    long port, status, data1, data2;
};
std::vector<Sent> g_sent;

long port_count(long)
{
    return 3;
}
t_midiportinfo *port_nth(long, long i)
{
    return i >= 0 && i < 3 ? &g_ports[i] : nullptr;
}
void sendbytes(t_midiportinfo *port, long, long status, long data1, long data2)
{
    g_sent.push_back({long(port - g_ports), status, data1, data2});
}
void openports(t_object *) {}
void listinfo() {}
const t_objects_midi_services k_ports = {port_count, port_nth, sendbytes, openports, listinfo};

class MapEvents : public MapFixture
{
  protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        parameter_map_clearlast();
        for (t_midiportinfo &p : g_ports)
            p = t_midiportinfo{};
        g_sent.clear();
    }
    void TearDown() override
    {
        objects_midi_services_set(nullptr);
        MapFixture::TearDown();
    }

    // A source event as the sources make it.
    long event(const char *type, const char *name, double normalized, long raw = 0, void *data = nullptr,
               t_parameter_map_flags flags = 0)
    {
        t_atom v;
        atom_setlong(&v, raw);
        return parameter_map_global_sourceevent_flags(sym(type), sym(name), data, &v, normalized, flags);
    }
    long midi(unsigned char type, unsigned char a, unsigned char b, long channel = 0)
    {
        t_midi_eventnotification n{};
        n.type = type;
        n.data1 = a;
        n.data2 = b;
        n.channel = channel;
        return parameter_map_global_midievent(&n);
    }
    long key(long code, bool down) { return parameter_map_source_key_newevent_keycode(code, 0, down); }

    double value(const char *param)
    {
        long ac = 0;
        t_atom *av = nullptr;
        double v = NAN;
        if (parameter_api_getvalue(patcher_, sym(param), &ac, &av) == 0 && ac)
            v = atom_getfloat(av);
        if (av)
            sysmem_freeptr(av);
        return v;
    }
    void setvalue(const char *param, double v)
    {
        t_atom a;
        atom_setfloat(&a, v);
        parameter_api_setvalue(patcher_, sym(param), 1, &a);
    }
};

TEST_F(MapEvents, TheCurveTurnsAnInputIntoAValueWithStepsAndExponent)
{
    numeric("level", "0. 100.");
    struct Case {
        int64_t steps;
        double exponent, input, expected;
    } cases[] = {
        {0, 1, 64.0 / 127, 64.0 / 127 * 100},
        {4, 1, 0.1, 0},
        {4, 1, 0.2, 25},
        {4, 1, 0.4, 50},
        {1, 1, 0.3, 100},
        {1, 1, 0, 0},
        {0, 2, 0.5, 25},
        {0, 1, 1e-17, 0},
    };
    for (const Case &c : cases) {
        t_parameter_mapinfo r = record("midi", "7.ctrl.0.chan.midi", "level", 0, 100);
        r.steps = c.steps;
        r.exponent = c.exponent;
        ASSERT_EQ(store(r), 0);
        setvalue("level", 33);
        EXPECT_EQ(event("midi", "7.ctrl.0.chan.midi", c.input), 1);
        EXPECT_NEAR(value("level"), c.expected, 1e-9) << c.steps << " " << c.exponent << " " << c.input;
    }
    // Through the MIDI path, and inverted: the control runs the other way.
    ASSERT_EQ(store("midi", "7.ctrl.0.chan.midi", "level", 100, 0), 0);
    midi(3, 7, 127);
    EXPECT_NEAR(value("level"), 0, 1e-9);
    // A switched-off mapping, or a source nobody maps, uses nothing.
    t_parameter_mapinfo r = stored("midi", "level");
    parameter_map_active(patcher_, &r, 0);
    EXPECT_EQ(midi(3, 7, 0), 0);
    EXPECT_EQ(midi(3, 8, 0), 0);
    EXPECT_NEAR(value("level"), 0, 1e-9);
}

TEST_F(MapEvents, TriggerRulesOfNotesAndKeys)
{
    numeric("on", "0. 1.");
    numeric("gate", "0. 10.");
    numeric("mode", "0. 3.", "1");
    numeric("again", "0. 10.");
    // Toggle: a press flips, a release does nothing.
    store("key", "0.modifiers.65.code.key", "on");
    struct Press {
        bool down;
        double expected;
    } presses[] = {{true, 1}, {false, 1}, {true, 0}, {false, 0}};
    for (const Press &k : presses) {
        key(65, k.down);
        EXPECT_EQ(value("on"), k.expected) << k.down;
    }
    // Momentary: max on note-on, min on note-off.
    t_parameter_mapinfo r = record("midi", "60.note.0.chan.midi", "gate", 0, 10);
    r.trigger = 1;
    store(r);
    midi(1, 60, 100);
    EXPECT_EQ(value("gate"), 10);
    midi(0, 60, 0);
    EXPECT_EQ(value("gate"), 0);
    // Cycle on an integer parameter wraps past max to min.
    r = record("midi", "61.note.0.chan.midi", "mode", 0, 3);
    r.trigger = 2;
    store(r);
    setvalue("mode", 2);
    midi(1, 61, 100);
    EXPECT_EQ(value("mode"), 3);
    midi(1, 61, 100);
    EXPECT_EQ(value("mode"), 0);
    midi(0, 61, 0);
    EXPECT_EQ(value("mode"), 0);
    // Retrigger sends the current value again; an unknown rule is ignored.
    r = record("midi", "62.note.0.chan.midi", "again", 0, 10);
    r.trigger = 3;
    store(r);
    setvalue("again", 4);
    EXPECT_EQ(midi(1, 62, 100), 1);
    EXPECT_EQ(value("again"), 4);
    r.trigger = 7;
    store(r);
    EXPECT_EQ(midi(1, 62, 100), 0);
}

TEST_F(MapEvents, PickupWaitsForTheControlAndScaleCatchesUpGently)
{
    numeric("level", "0. 1.");
    t_parameter_mapinfo r = record("midi", "7.ctrl.0.chan.midi", "level", 0, 1);
    r.pickup = 1;
    store(r);
    setvalue("level", 0.8);
    for (double in : {0.1, 0.5, 0.7}) {
        event("midi", "7.ctrl.0.chan.midi", in);
        EXPECT_DOUBLE_EQ(value("level"), 0.8) << in;
    }
    event("midi", "7.ctrl.0.chan.midi", 0.85);
    EXPECT_DOUBLE_EQ(value("level"), 0.85);
    event("midi", "7.ctrl.0.chan.midi", 0.5);
    EXPECT_DOUBLE_EQ(value("level"), 0.5);

    // A jump across the parameter takes over at once.
    store(r);
    setvalue("level", 0.8);
    event("midi", "7.ctrl.0.chan.midi", 0.1);
    event("midi", "7.ctrl.0.chan.midi", 0.9);
    EXPECT_DOUBLE_EQ(value("level"), 0.9);

    // Scale: the parameter moves a little toward the control.
    r.pickup = 2;
    store(r);
    setvalue("level", 0.8);
    parameter_map_readlock(table, 1);
    parameter_map_lookup_dst(table, sym("midi"), sym("level"))->lastinput = 0.1;
    parameter_map_readlock(table, 0);
    event("midi", "7.ctrl.0.chan.midi", 0.2);
    EXPECT_NEAR(value("level"), 0.802, 1e-12);
    // Past the parameter the control has it.
    event("midi", "7.ctrl.0.chan.midi", 0.9);
    EXPECT_NEAR(value("level"), 0.9, 1e-12);
}

TEST_F(MapEvents, RelativeControllersStepByTheirEncodingAndTheRange)
{
    struct Case {
        const char *range;
        long raw;
        double from, expected;
    } cases[] = {
        {"0. 100.", 65, 50, 51}, {"0. 10.", 65, 5, 5.1},  {"0. 1.", 65, 0.5, 0.51}, {"0. 100.", 70, 50, 70},
        {"0. 100.", 63, 50, 49}, {"0. 100.", 64, 50, 50}, {"0. 100.", 0, 50, 50},
    };
    int i = 0;
    for (const Case &c : cases) {
        const std::string name = "rel" + std::to_string(i++);
        t_param_object *p = numeric(name.c_str(), c.range);
        t_parameter_mapinfo r = record("midi", "20.ctrl.0.chan.midi", name.c_str(),
                                       getfloat(p, "parameter_mmin"), getfloat(p, "parameter_mmax"));
        r.relative = 2;
        r.flags = PARAMETER_MAP_FLAG_RELATIVE;
        store(r);
        setvalue(name.c_str(), c.from);
        midi(3, 20, static_cast<unsigned char>(c.raw));
        EXPECT_NEAR(value(name.c_str()), c.expected, 1e-9) << c.range << " " << c.raw;
        parameter_map_deletemap_forsource(patcher_, sym("midi"), sym(name.c_str()));
    }
    // An inverted mapping steps the other way, from where the value is.
    numeric("inv", "0. 100.");
    t_parameter_mapinfo r = record("midi", "20.ctrl.0.chan.midi", "inv", 100, 0);
    r.relative = 2;
    r.flags = PARAMETER_MAP_FLAG_RELATIVE;
    store(r);
    setvalue("inv", 50);
    midi(3, 20, 65);
    EXPECT_NEAR(value("inv"), 49, 1e-9);
}

TEST_F(MapEvents, LearningMakesMovesAndDeletesTheFocusedParametersMapping)
{
    numeric("level", "0. 100.");
    ASSERT_EQ(parameter_map_mappingenabled(patcher_, sym("midi"), 1), 0);
    parameter_map_setlearning_forparameter(patcher_, sym("level"));
    // The first control learnt takes the whole range and sets no value.
    setvalue("level", 10);
    EXPECT_EQ(midi(3, 7, 100), 1);
    EXPECT_EQ(maps(), "7.ctrl.0.chan.midi>level 0..100");
    EXPECT_EQ(value("level"), 10);
    // The same control then drives it.
    midi(3, 7, 127);
    EXPECT_EQ(value("level"), 100);
    // Another control takes the mapping over with its settings.
    t_parameter_mapinfo before = stored("midi", "level"), after = before;
    after.max = 50;
    ASSERT_EQ(parameter_map_updatemap(patcher_, &before, &after), 0);
    midi(3, 8, 0);
    EXPECT_EQ(maps(), "8.ctrl.0.chan.midi>level 0..50");
    EXPECT_EQ(value("level"), 100);
    // Keys are not learnt while learning MIDI; backspace deletes the focused
    // parameter's mapping of the learning type.
    EXPECT_EQ(key('A', true), 0);
    EXPECT_EQ(key('A', false), 0);
    EXPECT_EQ(key(127, true), 1);
    EXPECT_EQ(key(127, false), 0);
    EXPECT_EQ(maps(), "");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(maps(), "8.ctrl.0.chan.midi>level 0..50");

    // Without a focus nothing is learnt; out of mapping mode the control
    // only drives.
    parameter_map_setlearning_forparameter(patcher_, nullptr);
    midi(3, 9, 10);
    EXPECT_EQ(maps(), "8.ctrl.0.chan.midi>level 0..50");
    parameter_map_mappingenabled(patcher_, nullptr, 0);
    parameter_map_setlearning_forparameter(patcher_, sym("level"));
    midi(3, 9, 10);
    EXPECT_EQ(maps(), "8.ctrl.0.chan.midi>level 0..50");

    // A key learnt in key mode: press learns, then presses toggle.
    numeric("on", "0. 1.");
    parameter_map_mappingenabled(patcher_, sym("key"), 1);
    parameter_map_setlearning_forparameter(patcher_, sym("on"));
    EXPECT_EQ(key('A', true), 1);
    EXPECT_EQ(key('A', false), 0);
    EXPECT_EQ(maps("key"), "0.modifiers.65.code.key>on 0..1");
    EXPECT_EQ(stored("key", "on").trigger, 0);
    parameter_map_mappingenabled(patcher_, nullptr, 0);
    key('A', true);
    EXPECT_EQ(value("on"), 1);
}

TEST_F(MapEvents, APatcherInsideThePlugInDeviceIgnoresEvents)
{
    numeric("level", "0. 100.");
    store("midi", "7.ctrl.0.chan.midi", "level", 0, 100);
    static t_kivclass *device = [] {
        t_kivclass *c =
            class_new("kivtilde_plugdevice", nullptr, nullptr, long(sizeof(t_object)), nullptr, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    t_object *d = static_cast<t_object *>(object_alloc(device));
    setvalue("level", 10);
    object_obex_store(patcher_, gensym("##plugdevice##"), d);
    EXPECT_EQ(midi(3, 7, 127), 0);
    EXPECT_EQ(value("level"), 10);
    // Taken out again without being freed, then freed here.
    object_obex_chuck(patcher_, gensym("##plugdevice##"));
    object_free(d);
    EXPECT_EQ(midi(3, 7, 127), 1);
    EXPECT_EQ(value("level"), 100);
}

TEST_F(MapEvents, AnAppliedControllerIsEchoedToThePortsWithMappingOutput)
{
    objects_midi_services_set(&k_ports);
    numeric("level", "0. 100.");
    store("midi", "7.ctrl.2.chan.midi", "level", 0, 100);
    t_parameter_mapinfo k = record("key", "0.modifiers.65.code.key", "level", 0, 100);
    k.trigger = 1;
    store(k);

    t_scheduler *g = scheduler_getglobal();
    const char saved = g->s_pluginterface;
    g->s_pluginterface = 1;
    double now = 0;
    clock_getftime(&now);
    now = std::floor(now) + 1000;
    auto run = [&](double ms) {
        for (double end = now + ms; now <= end; now += 10) {
            scheduler_settime(nullptr, now);
            scheduler_run(g, now);
        }
    };
    scheduler_settime(nullptr, now);

    // No port with mapping output: nothing is sent.
    midi(3, 7, 64, 2);
    run(300);
    EXPECT_TRUE(g_sent.empty());

    g_ports[0].mappingenable = 1;
    g_ports[2].mappingenable = 1;
    g_ports[2].offset = 0;
    midi(3, 7, 32, 2);
    midi(3, 7, 64, 2);
    run(150);
    EXPECT_TRUE(g_sent.empty());
    run(100);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].port, 0);
    EXPECT_EQ(g_sent[1].port, 2);
    for (const Sent &s : g_sent) {
        EXPECT_EQ(s.status, 176 | 2);
        EXPECT_EQ(s.data1, 7);
        EXPECT_EQ(s.data2, 64);
    }

    // A value from elsewhere (here the key) is echoed at once.
    g_sent.clear();
    key('A', true);
    EXPECT_EQ(value("level"), 100);
    run(20);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].data2, 127);

    g->s_pluginterface = saved;
}

} // namespace
