// Probes on patch cords: types found through a subpatcher inlet and the
// outer object's probe methods asked by name, the signal stripe counter,
// watchpoints on loose cords and the event probe's data.
#include "kiv.h"
#include "kiv_jpatchline.h"
#include "kiv_outlets.h"
#include "model/periphery/jpatchline_probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Checks the calls that probe a patch cord, using two bare objects in which a signal outlet of the
// outer one feeds an inlet of the inner one. The fixture links the untyped outlet "fed" back to
// that inlet, so a lookup can go from "fed" through "boxinlet" to "signal" and its owner. A test
// puts one of these outlets in a zeroed cord record and hands the record to the jpatchline
// functions. The class below answers the by-name queries with fixed numbers and stores the ordinal
// it was given, which shows which object was asked and about which outlet.
struct Source {
    t_object ob;
    t_atom_long asked_ordinal;
};

t_kivclass *source_class()
{
    // The class is registered on the first call and kept in a static, so the fixture objects of
    // later tests reuse it.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvprobesource", nullptr, nullptr, sizeof(Source), nullptr, 0);
        // The atom array parameter is left unwritten, so the count of 3 comes without values and
        // the test can pass null for the array.
        auto probevalue = [](Source *x, void *, void *ordinal, long *err, long *count, t_atom **) -> void * {
            x->asked_ordinal = reinterpret_cast<t_atom_long>(ordinal);
            *err = 0;
            *count = 3;
            return nullptr;
        };
        auto channels = [](Source *, void *, long *n) -> void * {
            *n = 4;
            return nullptr;
        };
        // The unary plus turns the captureless lambda into a plain function pointer; the closure
        // object itself could not go through reinterpret_cast to method.
        class_addmethod(k, reinterpret_cast<method>(+probevalue), "signal_probevalue", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(+channels), "signal_probechannels", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A cord record that is not part of a patcher: only the fields the probes read.
struct LooseCord {
    // Zeroing the record makes each field a test does not set read as 0 or null.
    LooseCord() { std::memset(&cord, 0, sizeof cord); }
    t_jpatchline cord;
};

class Probes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        outer = static_cast<Source *>(object_alloc(source_class()));
        inner = static_cast<Source *>(object_alloc(source_class()));
        // A second signal outlet on the outer object, so that the ordinal has to pick the right
        // one of two.
        outlet_new(outer, "signal");
        signal = outlet_new(outer, "signal");
        fed = outlet_new(inner, nullptr); // an inlet box's outlet
        boxinlet = inlet_new(inner, nullptr);
        outlet_add(signal, boxinlet);
        ASSERT_NE(boxinlet->i_connections, nullptr);
        // Marks "fed" as passing on what arrives at boxinlet. The connection from "signal" is
        // already in place, so the way back to the outer object is complete.
        fed->o_feedinlet = boxinlet;
    }
    void TearDown() override
    {
        // The link is taken off first, so neither object is freed while "fed" still points at
        // boxinlet.
        fed->o_feedinlet = nullptr;
        object_free(inner);
        object_free(outer);
    }

    Source *outer = nullptr, *inner = nullptr;
    t_outlet *signal = nullptr, *fed = nullptr;
    t_inlet *boxinlet = nullptr;
};

TEST_F(Probes, ACordFromAnInletBoxIsTypedByTheOuterOutletAndAsksItsObject)
{
    t_object *owner = nullptr;
    t_atom_long ordinal = -1;
    EXPECT_EQ(outlet_gets2(fed, &owner, &ordinal), gensym("signal"));
    EXPECT_EQ(owner, &outer->ob);
    // The position is searched for instead of assumed, so the test does not depend on which end
    // new outlets are added to.
    t_atom_long at = 0;
    while (outlet_nth(outer, at) != signal)
        at++;
    EXPECT_EQ(ordinal, at);
    LooseCord c;
    c.cord.outlet = fed;
    long count = -1;
    jpatchline_getprobevalue(&c.cord, nullptr, &count, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(outer->asked_ordinal, at);
    EXPECT_EQ(jpatchline_getchannels(&c.cord), 4);
    // An untyped outlet without an inlet behind it: nothing to ask.
    LooseCord plain;
    plain.cord.outlet = outlet_new(inner, nullptr);
    // The count still holds 3 from the query above, so reading 0 shows that the call writes it
    // even when there is no object to ask.
    jpatchline_getprobevalue(&plain.cord, nullptr, &count, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(jpatchline_getchannels(&plain.cord), 1);
    // A junk non-null start value: null afterwards proves that the result is cleared although
    // nothing handled the message.
    void *result = reinterpret_cast<void *>(1);
    EXPECT_EQ(jpatchline_probemessage(&plain.cord, gensym("startprobe"), &result), 0);
    EXPECT_EQ(result, nullptr);
}

// The count starts at 1: an owner whose method leaves it untouched has one
// channel; one that answers 0 defers to its multichannel outputs.
struct Channels {
    t_object ob;
    long answer; // -1: leave the count as it is
};

TEST_F(Probes, TheChannelCountStartsAtOne)
{
    static t_kivclass *k = [] {
        t_kivclass *c = class_new("kvprobechannels", nullptr, nullptr, sizeof(Channels), nullptr, 0);
        auto channels = [](Channels *x, void *, long *n) -> void * {
            if (x->answer >= 0)
                *n = x->answer;
            return nullptr;
        };
        // This method gives its number as the pointer-sized return value, not through an out
        // parameter.
        auto outputs = [](Channels *, void *) -> void * { return reinterpret_cast<void *>(8); };
        class_addmethod(c, reinterpret_cast<method>(+channels), "signal_probechannels", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<method>(+outputs), "multichanneloutputs", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    // With -1 the method writes nothing and the initial 1 stands; with 0 the 8 from
    // multichanneloutputs is taken; with 3 that is the answer and the 8 is not used.
    const struct {
        long answer, channels;
    } k_cases[] = {{-1, 1}, {0, 8}, {3, 3}};
    for (auto c : k_cases) {
        auto *x = static_cast<Channels *>(object_alloc(k));
        x->answer = c.answer;
        LooseCord cord;
        cord.cord.outlet = outlet_new(x, "signal");
        EXPECT_EQ(jpatchline_getchannels(&cord.cord), c.channels) << c.answer;
        object_free(x);
    }
}

TEST_F(Probes, TheStripeCounterMarchesWhileTheSignalRuns)
{
    LooseCord c;
    c.cord.outlet = signal;
    struct Step {
        int8_t before;
        double value;
        int8_t after;
        long repaint;
    };
    // The counter runs from 0 to 31 and wraps, so 31 with a signal becomes 0. A value of 0.0 holds
    // it in place, without a repaint at 5 but with one at 0. NAN compares unequal to zero and
    // advances the counter like a signal, from 3 to 4.
    const Step steps[] = {{5, 0.0, 5, 0}, {5, 0.3, 6, 1}, {31, 1.0, 0, 1}, {0, 0.0, 0, 1}, {3, NAN, 4, 1}};
    for (const Step &s : steps) {
        c.cord.probecounter = s.before;
        long repaint = 0;
        jpatchline_showprobe(&c.cord, s.value, &repaint);
        EXPECT_EQ(c.cord.probecounter, s.after) << int(s.before) << " " << s.value;
        EXPECT_EQ(repaint, s.repaint) << int(s.before) << " " << s.value;
    }
    long repaint = 0;
    // The last step left the counter at 4, so this shows it going back to 0 with a repaint
    // requested.
    jpatchline_exitprobe(&c.cord, &repaint);
    EXPECT_EQ(c.cord.probecounter, 0);
    EXPECT_EQ(repaint, 1);
    // A cord of another type ignores the stripes.
    LooseCord other;
    other.cord.outlet = outlet_new(inner, "int");
    other.cord.probecounter = 2;
    jpatchline_showprobe(&other.cord, 1.0, &repaint);
    EXPECT_EQ(other.cord.probecounter, 2);
}

TEST_F(Probes, AWatchpointOnALooseCordIsOnlyRemembered)
{
    LooseCord c;
    // The first atom is the watchpoint's id and the second its flags.
    t_atom v[2];
    atom_setlong(v, 7);
    atom_setlong(v + 1, 1);
    jpatchline_setwiretapinfo(&c.cord, 2, v);
    EXPECT_EQ(c.cord.watchpoint_id, 7);
    EXPECT_EQ(c.cord.watchpoint_flags, 1);
    EXPECT_EQ(c.cord.wiretap, nullptr);
    // Fewer than two values do nothing; (0, 0) removes it.
    jpatchline_setwiretapinfo(&c.cord, 1, v);
    EXPECT_EQ(c.cord.watchpoint_id, 7);
    atom_setlong(v, 0);
    atom_setlong(v + 1, 0);
    jpatchline_setwiretapinfo(&c.cord, 2, v);
    EXPECT_EQ(c.cord.watchpoint_id, 0);
    EXPECT_EQ(c.cord.watchpoint_flags, 0);
}

TEST_F(Probes, TheEventProbeGivesOnlyWhatPassedSinceTheCordWasConnected)
{
    const char saved = g_outlet_cache;
    // Set before anything is sent, since the probe reads back what the outlet has kept. The flag
    // is global, hence the saved value put back at the end.
    g_outlet_cache = 1;
    t_outlet *o = outlet_new(inner, nullptr);
    t_inlet *target = inlet_new(outer, nullptr);
    outlet_add(o, target);
    outlet_int(o, 5);
    LooseCord c;
    c.cord.outlet = o;
    // The cord remembers the outlet's delivery count. The 5 is already included in it, so the
    // first read finds nothing new; the 9 moves the outlet's count past it and is returned.
    c.cord.outletcount = o->o_deliverycount; // connected after the 5 went out
    t_symbol *sel = nullptr;
    t_atom_long n = 0;
    t_atom *av = nullptr;
    jpatchline_eventprobe_getdata(&c.cord, &sel, &n, &av);
    EXPECT_EQ(sel, nullptr);
    EXPECT_EQ(n, 0);
    outlet_int(o, 9);
    jpatchline_eventprobe_getdata(&c.cord, &sel, &n, &av);
    EXPECT_EQ(sel, gensym("int"));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(av), 9);
    // The returned atoms belong to the caller.
    sysmem_freeptr(av);
    jpatchline_eventprobe_start(&c.cord);
    EXPECT_EQ(o->o_probecord, &c.cord);
    // The outlet holds a bare pointer to the cord, which lives on this test's stack, so the probe
    // has to be stopped before the test returns.
    jpatchline_eventprobe_stop(&c.cord);
    EXPECT_EQ(o->o_probecord, nullptr);
    outlet_rm(o, target);
    g_outlet_cache = saved;
}

} // namespace
