// Time values read and written in the eight units, against a source at
// tempo 120 in 4/4 with its bar grid at tick 0.
#include "media/miditime/itm_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// With a zero count and a null pointer, atom_setparse allocates the atoms itself, so they are
// copied into a vector and its buffer is freed here. The caller has nothing to release.
std::vector<t_atom> atoms(const std::string &text)
{
    long argc = 0;
    t_atom *argv = nullptr;
    atom_setparse(&argc, &argv, text.c_str());
    std::vector<t_atom> out(argv, argv + argc);
    sysmem_freeptr(argv);
    return out;
}

std::string text(long argc, t_atom *argv)
{
    char *t = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &t, 0);
    std::string out = t ? t : "";
    sysmem_freeptr(t);
    return out;
}

// What one call of itm_parse gave. It is zeroed before the call, so an output the parser leaves
// alone reads as 0, and a null unit becomes an empty string.
struct Parsed {
    long rc;
    double ticks, ms;
    std::string unit;
    t_itm_bbu bbu;
    long bbuflag;
};

Parsed parse(t_itm *x, const std::string &in, long flags)
{
    std::vector<t_atom> a = atoms(in);
    Parsed p{};
    t_symbol *unit = nullptr;
    p.rc = itm_parse(x, long(a.size()), a.data(), flags, &p.ticks, &p.ms, &unit, &p.bbu, &p.bbuflag);
    p.unit = unit ? unit->name : "";
    return p;
}

class TimeUnits : public testing::Test
{
  protected:
    void SetUp() override
    {
        itm_initclass();
        x = itm_getnamed(gensym("time_units_test"), nullptr, nullptr, 1);
    }
    t_itm *x = nullptr;
};

TEST_F(TimeUnits, EachUnitReadsAndFormatsBack)
{
    struct Row {
        const char *in;
        long flags;
        double ticks, ms;
        const char *unit;
        const char *formatted; // in its unit
    };
    // At tempo 120 a quarter note is 480 ticks or 500 ms, and a 4/4 bar is 1920 ticks. A duration
    // counts bars and beats from 0, a location from 1: 1.2.0 is 1920 + 2 * 480 = 2880 as a
    // duration, but 0 bars and 1 beat, 480, as a location. A bare 1:30 is hours and minutes
    // (5400000 ms), while 1 30 followed by its unit is minutes and seconds (90000 ms). 128nd is 15
    // * 1.5 = 22.5 and is expected as 22.
    const Row rows[] = {
        {"250", 0, 0, 250, "ms", "250. ms"},
        {"250", TIME_FLAGS_TICKSONLY, 250, 0, "ticks", "250. ticks"},
        {"00:01:30.250", 0, 0, 90250, "hh:mm:ss", "0 1 30 250 hh:mm:ss"},
        {"1:30", 0, 0, 5400000, "hh:mm:ss", "1 30 0 0 hh:mm:ss"},
        {"960 ticks", 0, 960, 0, "ticks", "960. ticks"},
        {"1.2.0", 0, 2880, 0, "bbu", "1 2 0 bbu"},
        {"1.2.0", TIME_FLAGS_LOCATION, 480, 0, "bbu", "1 2 0 bbu"},
        {"1 2 0", TIME_FLAGS_LOCATION, 480, 0, "bars.beats.units", "1 2 0 bars.beats.units"},
        {"4n", 0, 480, 0, "notevalues", "4n notevalues"},
        {"4nd", 0, 720, 0, "notevalues", "4nd notevalues"},
        {"128nd", 0, 22, 0, "notevalues", "128nd notevalues"},
        // Not in the table: 0 ticks, shown as the smallest entry above 0.
        {"3n", 0, 0, 0, "notevalues", "128n notevalues"},
        {"10 hz", 0, 0, 100, "hz", "10. hz"},
        {"44100 samples", 0, 0, 1000, "samples", "44100. samples"},
        {"1 30 hh:mm:ss", 0, 0, 90000, "hh:mm:ss", "0 1 30 0 hh:mm:ss"},
        {"500 ms", 0, 0, 500, "ms", "500. ms"},
        // Ticks only: fixed units become ticks; a location keeps its bars, beats and units.
        {"500 ms", TIME_FLAGS_TICKSONLY, 480, 0, "ticks", "480. ticks"},
        {"2.1.0", TIME_FLAGS_TICKSONLY | TIME_FLAGS_LOCATION, 1920, 0, "bbu", "2 1 0 bbu"},
        // Fixed only: musical values become milliseconds.
        {"4n", TIME_FLAGS_FIXEDONLY, 480, 500, "ms", "500. ms"},
        {"480 ticks", TIME_FLAGS_FIXEDONLY, 0, 500, "ms", "500. ms"},
        {"4n ms", 0, 480, 500, "ms", "500. ms"},
        // A symbol of no form with a unit reads as 0 of it.
        {"abc ms", 0, 0, 0, "ms", "0. ms"},
        {"-5", TIME_FLAGS_POSITIVE, 0, 0, "ms", "0. ms"},
    };
    for (const Row &r : rows) {
        const Parsed p = parse(x, r.in, r.flags);
        ASSERT_EQ(p.rc, 0) << r.in;
        EXPECT_EQ(p.unit, r.unit) << r.in;
        // Ticks are not compared for fixed units, so the row that turns 480 ticks into ms can
        // carry 0 in that column.
        if (p.unit != "ms" && p.unit != "hh:mm:ss" && p.unit != "hz" && p.unit != "samples") {
            EXPECT_NEAR(p.ticks, r.ticks, 1e-9) << r.in;
        }
        // In a musical row 0 ms means unchecked. In a fixed row it is a real expectation, as for
        // -5, which TIME_FLAGS_POSITIVE raises to 0.
        if (itm_isunitfixed(gensym(p.unit.c_str())) || r.ms != 0) {
            EXPECT_NEAR(p.ms, r.ms, 1e-9) << r.in;
        }
        long argc = 0;
        t_atom *argv = nullptr;
        // The unit that came out of the parse is formatted, not the one typed, and with the same
        // flags: 480 ticks come back as 1 2 0 only when they are still treated as a location.
        itm_format(x, r.flags, gensym(p.unit.c_str()), &argc, &argv, p.ms, p.ticks);
        EXPECT_EQ(text(argc, argv), r.formatted) << r.in;
        sysmem_freeptr(argv);
    }
}

TEST_F(TimeUnits, BarsBeatsAndUnitsAreKeptWithTheirTicks)
{
    Parsed p = parse(x, "2.1.0", TIME_FLAGS_TICKSONLY | TIME_FLAGS_LOCATION);
    EXPECT_EQ(p.bbuflag, 1);
    EXPECT_EQ(p.bbu.bars, 2);
    EXPECT_EQ(p.bbu.beats, 1);
    EXPECT_EQ(p.bbu.units, 0);
    p = parse(x, "1 2 0", 0);
    EXPECT_EQ(p.bbu.bars, 1);
    EXPECT_EQ(p.bbu.beats, 2);
    EXPECT_EQ(p.bbu.units, 0);
}

TEST_F(TimeUnits, WhatIsNoTimeValueIsRefused)
{
    // A lone abc is refused although abc ms reads as 0 in the table above: the unit after it makes
    // the difference.
    for (const char *in : {"4x", "abc", "1 foo 3", "4n 4n"})
        EXPECT_EQ(parse(x, in, 0).rc, -1) << in;
    EXPECT_EQ(itm_parse(x, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

// Near 1e40 a double does not change when 4 beats are taken off it, so a loop that carries one bar
// at a time would never end. That the call returns at all is part of the check.
TEST_F(TimeUnits, ALocationFarOutIsReadAtOnce)
{
    // So far out that its beats past the bar line are more than a double
    // counts one by one: the bars they make are carried at once.
    const Parsed p = parse(x, "10211491794929053000000000000000000000000. bars.beats.units",
                           TIME_FLAGS_POSITIVE | TIME_FLAGS_LOCATION);
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.unit, "bars.beats.units");
}

TEST_F(TimeUnits, NoteValuesFoundByTicksAreTheNextLargerEntry)
{
    long argc = 0;
    t_atom *argv = nullptr;
    // 500 lies between 4n (480) and 2nt (640), so the larger one is named.
    itm_format(x, 0, gensym("notevalues"), &argc, &argv, 0, 500);
    EXPECT_EQ(text(argc, argv), "2nt notevalues");
    sysmem_freeptr(argv);
    // 3000 ticks is longer than a dotted whole note (2880) and finds no entry, which shows as 0.
    // TIME_FLAGS_NOUNITS drops the unit atom, leaving one.
    itm_format(x, TIME_FLAGS_NOUNITS, gensym("notevalues"), &argc, &argv, 0, 3000);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(text(argc, argv), "0.");
    sysmem_freeptr(argv);
    EXPECT_NEAR(parse(x, "100 notevalues", 0).ticks, 120, 1e-9);
}

TEST_F(TimeUnits, ConversionsUseTempo120WhenTheSourceSaysZero)
{
    EXPECT_NEAR(itm_tickstoms(x, 480), 500, 1e-9);
    EXPECT_NEAR(itm_mstoticks(x, 500), 480, 1e-9);
    EXPECT_NEAR(itm_mstosamps(x, 1000), 44100, 1e-9);
    EXPECT_NEAR(itm_sampstoms(x, 22050), 500, 1e-9);
    EXPECT_NEAR(itm_tickstosamps(x, 480), 22050, 1e-6);
    EXPECT_EQ(itm_tickstosamps(x, 0), 0);
    t_itm *host = itm_getnamed(gensym("time_units_host"), nullptr, gensym("time_units_zero"), 1);
    // The 0 asks for a source that exists already, so the host that names it has to be made first.
    t_itm_clocksource *c = itm_clocksource_getnamed(gensym("time_units_zero"), 0);
    ASSERT_NE(c, nullptr);
    c->gettempo = [](t_itm_clocksource *, t_itm *, double *t) { *t = 0; };
    // The host's source now reports tempo 0, yet 480 ticks still have to give the 500 ms of tempo
    // 120.
    EXPECT_NEAR(itm_tickstoms(host, 480), 500, 1e-9);
    EXPECT_TRUE(itm_validunit(gensym("bbu")));
    EXPECT_FALSE(itm_validunit(gensym("beats")));
    EXPECT_TRUE(itm_isunitfixed(gensym("samples")));
    EXPECT_FALSE(itm_isunitfixed(gensym("ticks")));
}

} // namespace
