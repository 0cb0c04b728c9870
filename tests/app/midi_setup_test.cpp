// The MIDI layer's user side in the started program, headless, over the
// loopback driver (two inputs, two outputs, ports made on request): the port
// pop-up's entries and answers, the port items of a box's menu, the MIDI
// Setup window's rows and cells, and its list following the layer.
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_midi.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/dataview/midisetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Points the MIDI layer at the test drivers' folder through the environment. The last argument of
// setenv is 1, so a value already set in the shell is replaced.
struct DriverFolder : ::testing::Environment {
    void SetUp() override { setenv("KIV_MIDIDRIVER_PATH", KIV_TEST_DRIVER_DIR, 1); }
};

// Googletest runs the SetUp of global environments in the order they were added, and these
// variables are initialised from top to bottom. The driver path is therefore set before
// StartedProgram's SetUp runs; swapping the two lines would lose that. Googletest owns and deletes
// both objects.
const auto *s_driver = ::testing::AddGlobalTestEnvironment(new DriverFolder);
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

// isinput picks the direction: 1 looks among the inputs, 0 among the outputs. The tests count on
// null for a name that is not there.
t_midiportinfo *port(const char *name, long isinput)
{
    return sysmidi_nametoport(gensym(name), isinput);
}

// The entries as one line: "None|-|*All Devices by Channel|..." with a star on the ticked one.
std::string line(const std::vector<MidiPortEntry> &entries)
{
    std::string out;
    for (const MidiPortEntry &e : entries) {
        if (!out.empty())
            out += "|";
        // The star goes before the text of a ticked entry only; a separator is a bare "-" whatever
        // its other fields hold. A ticked None followed by a separator gives "*None|-".
        out += e.kind == midientry_separator ? "-" : (e.ticked ? "*" : "") + e.text;
    }
    return out;
}

// The arguments are taken by value because the typed call wants a pointer to atoms it may change.
// The message's result is dropped, so callers check the ports afterwards.
void send(const char *message, std::vector<t_atom> args)
{
    object_method_typed(sysmidi_getinstance(), gensym(message), long(args.size()), args.data(), nullptr);
}

t_atom a(const char *s)
{
    t_atom x;
    atom_setsym(&x, gensym(s));
    return x;
}

// The program and its ports outlive a single test, so what one test changes on a port is still
// there for the next. SetUp restores only the enable flag; a test that depends on other port state
// must set it first.
class MidiSetup : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(port("Loopback In 1", 1) && port("Loopback In 2", 1) && port("Loopback Out 1", 0) &&
                    port("Loopback Out 2", 0))
            << "the loopback driver from " << KIV_TEST_DRIVER_DIR;
        // All four names are tried in both directions. An output's name finds nothing among the
        // inputs and the reverse, which the null check skips.
        for (long isinput : {0L, 1L})
            for (const char *name : {"Loopback In 1", "Loopback In 2", "Loopback Out 1", "Loopback Out 2"})
                if (t_midiportinfo *p = port(name, isinput))
                    p->enable = 1;
    }
    // Takes the chooser out again so that a later test does not get its answers from s_pick.
    void TearDown() override { sysmidi_setportmenuchooser(nullptr); }
};

TEST_F(MidiSetup, ThePortPopUpListsItsEntriesAndTicksOne)
{
    t_midiportinfo *in2 = port("Loopback In 2", 1);
    // The cases read flags as bits: 2 puts None at the top, 1 leaves out All Devices, and 4 moves
    // the tick to None when no port is current. So 3 gives None and the ports, 1 the bare ports,
    // and 0 All Devices without None.
    struct Case {
        long flags, isinput;
        t_midiportinfo *current;
        const char *want;
    } cases[] = {
        {2, 1, nullptr, "None|-|*All Devices by Channel|-|Loopback In 1|Loopback In 2"},
        {6, 1, nullptr, "*None|-|All Devices by Channel|-|Loopback In 1|Loopback In 2"},
        {2, 1, in2, "None|-|All Devices by Channel|-|Loopback In 1|*Loopback In 2"},
        {3, 1, nullptr, "*None|-|Loopback In 1|Loopback In 2"},
        {1, 1, nullptr, "Loopback In 1|Loopback In 2"},
        {0, 1, nullptr, "*All Devices by Channel|-|Loopback In 1|Loopback In 2"},
        // An output menu never offers all devices.
        {2, 0, nullptr, "*None|-|Loopback Out 1|Loopback Out 2"},
        {0, 0, nullptr, "Loopback Out 1|Loopback Out 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(line(sysmidi_portmenu(c.flags, c.current, c.isinput)), c.want)
            << "flags " << c.flags << " input " << c.isinput;

    // A disabled port stays in the list and only its text changes, so the positions of the other
    // entries hold.
    in2->enable = 0;
    EXPECT_EQ(line(sysmidi_portmenu(1, nullptr, 1)), "Loopback In 1|Loopback In 2 (disabled)");
    EXPECT_STREQ(sysmidi_getportname_decorated(in2)->name, "Loopback In 2 (disabled)");
    in2->enable = 1;
    EXPECT_STREQ(sysmidi_getportname_decorated(in2)->name, "Loopback In 2");
}

// The chooser lambda captures nothing, so each step passes its answer through this variable before
// opening the dialog.
int s_pick = 0;

TEST_F(MidiSetup, ThePortPopUpAnswersWhatWasChosen)
{
    // Replaces the pop-up, so no window is needed. The answer is the entry's position counted from
    // 1, separators included, and 0 means a cancel.
    sysmidi_setportmenuchooser([](const std::vector<MidiPortEntry> &, int, int) { return s_pick; });
    t_midiportinfo *in1 = port("Loopback In 1", 1), *in2 = port("Loopback In 2", 1);
    t_midiportinfo *chosen = in1;
    // Entries with flags 2: None, -, All Devices by Channel, -, In 1, In 2.
    s_pick = 0;
    EXPECT_EQ(sysmidi_inputdialog(2, &chosen), 0);
    EXPECT_EQ(chosen, in1) << "a cancel leaves the port";
    s_pick = 1;
    // None returns -1 and clears the port. All devices clears it too but returns 1, so a caller
    // has to look at the result and not just at the pointer.
    EXPECT_EQ(sysmidi_inputdialog(2, &chosen), -1);
    EXPECT_EQ(chosen, nullptr);
    s_pick = 3;
    chosen = in1;
    EXPECT_EQ(sysmidi_inputdialog(2, &chosen), 1);
    EXPECT_EQ(chosen, nullptr) << "all devices";
    // Position 6 is In 2 because the separators take up 2 and 4.
    s_pick = 6;
    EXPECT_EQ(sysmidi_inputdialog(2, &chosen), 1);
    EXPECT_EQ(chosen, in2);
    // The output list has no All Devices group: None, -, Out 1, Out 2. Position 3 is now Out 1,
    // where in the input list it was All Devices.
    s_pick = 3;
    chosen = nullptr;
    EXPECT_EQ(sysmidi_outputdialog(2, &chosen), 1);
    EXPECT_EQ(chosen, port("Loopback Out 1", 0));
}

TEST_F(MidiSetup, ABoxsMenuItemsMarkTheCurrentPort)
{
    const auto items = [](long flags, t_midiportinfo *current, long isinput) {
        // Starts at -1 so that a call which leaves count alone gives an empty text and fails the
        // comparison, with the loop never touching the list.
        long count = -1;
        t_symbol **list = nullptr;
        sysmidi_listportitems(flags, current, isinput, &count, &list);
        std::string out;
        for (long i = 0; i < count; i++)
            out += std::string(i ? "|" : "") + list[i]->name;
        // The caller frees the array but not the symbols in it, which belong to the symbol table.
        if (list)
            sysmem_freeptr(list);
        return out;
    };
    // Here "!" marks the current port, and the list opens with a separator where the pop-up would
    // have None.
    EXPECT_EQ(items(2, nullptr, 1), "-|!All Devices by Channel|-|Loopback In 1|Loopback In 2");
    EXPECT_EQ(items(3, port("Loopback In 1", 1), 1), "-|!Loopback In 1|Loopback In 2");
    EXPECT_EQ(items(2, port("Loopback In 2", 1), 1), "-|All Devices by Channel|-|Loopback In 1|!Loopback In 2");
}

TEST_F(MidiSetup, TheWindowsRowsShowThePortsAndSetThem)
{
    midisetup_show();
    ASSERT_TRUE(midisetup_patcher());
    t_object *v = deviceviewer_current();
    ASSERT_TRUE(v);
    // The second argument is the direction, 1 for inputs and 0 for outputs; rows count from 0
    // within it.
    ASSERT_EQ(deviceviewer_rowcount(v, 1), 2);
    ASSERT_EQ(deviceviewer_rowcount(v, 0), 2);
    EXPECT_EQ(deviceviewer_celltext(v, 1, 0, midicol_name), "Loopback In 1");
    EXPECT_EQ(deviceviewer_celltext(v, 0, 1, midicol_name), "Loopback Out 2");

    // Inputs lettered a and b: either row's menu has both disabled, "_" enabled.
    deviceviewer_setcellvalue(v, 1, 0, midicol_abbrev, 0);
    // Both letters are cleared before any is set, since a letter still held by the other input
    // would make the new one be refused.
    deviceviewer_setcellvalue(v, 1, 1, midicol_abbrev, 0);
    deviceviewer_setcellvalue(v, 1, 0, midicol_abbrev, 1);
    deviceviewer_setcellvalue(v, 1, 1, midicol_abbrev, 2);
    EXPECT_EQ(deviceviewer_celltext(v, 1, 1, midicol_abbrev), "b");
    for (long row : {0L, 1L}) {
        const auto menu = deviceviewer_cellmenu(v, 1, row, midicol_abbrev);
        // "_" and the 26 letters. A cell's value is its place in this menu: 0 is "_", 1 is a, 2 is
        // b.
        ASSERT_EQ(menu.size(), 27u);
        EXPECT_EQ(menu[0].first, "_");
        EXPECT_TRUE(menu[0].second);
        // Letters in use are disabled in the holder's own menu as well, so row 0 cannot pick its a
        // again.
        EXPECT_FALSE(menu[1].second) << "a";
        EXPECT_FALSE(menu[2].second) << "b";
        EXPECT_TRUE(menu[3].second) << "c";
    }
    // A letter another input holds is refused; an output may have it.
    deviceviewer_setcellvalue(v, 1, 1, midicol_abbrev, 1);
    // The refused write leaves the old value, 2 for b, rather than clearing the cell.
    EXPECT_EQ(deviceviewer_cellvalue(v, 1, 1, midicol_abbrev), 2);
    EXPECT_TRUE(deviceviewer_cellmenu(v, 0, 0, midicol_abbrev)[1].second);
    deviceviewer_setcellvalue(v, 1, 0, midicol_abbrev, 0);
    EXPECT_EQ(deviceviewer_celltext(v, 1, 0, midicol_abbrev), "-");

    // Offset entry 32 (the third of 0, 16, 32 ... 304).
    const auto offsets = deviceviewer_cellmenu(v, 0, 1, midicol_offset);
    // Steps of 16 from 0 to 304 make 304 / 16 + 1 = 20 entries.
    ASSERT_EQ(offsets.size(), 20u);
    EXPECT_EQ(offsets.back().first, "304");
    deviceviewer_setcellvalue(v, 0, 1, midicol_offset, 2);
    // The cell takes a menu position while the port stores the offset itself: position 2 becomes 2
    // * 16 = 32, and reading the cell turns 32 back into 2.
    EXPECT_EQ(port("Loopback Out 2", 0)->offset, 32);
    EXPECT_EQ(deviceviewer_celltext(v, 0, 1, midicol_offset), "32");
    EXPECT_EQ(deviceviewer_cellvalue(v, 0, 1, midicol_offset), 2);

    // The check boxes switch the port and its mapping.
    deviceviewer_setcellvalue(v, 1, 1, midicol_enable, 0);
    EXPECT_EQ(port("Loopback In 2", 1)->enable, 0);
    deviceviewer_setcellvalue(v, 1, 1, midicol_enable, 1);
    EXPECT_EQ(port("Loopback In 2", 1)->enable, 1);
    deviceviewer_setcellvalue(v, 0, 0, midicol_mappingenable, 1);
    EXPECT_EQ(deviceviewer_cellvalue(v, 0, 0, midicol_mappingenable), 1);
    // The layer's answer covers the outputs as a whole, so it turns false below only because no
    // other output has its mapping on.
    EXPECT_TRUE(sysmidi_has_outgoing_mapping());
    deviceviewer_setcellvalue(v, 0, 0, midicol_mappingenable, 0);
    EXPECT_FALSE(sysmidi_has_outgoing_mapping());
}

TEST_F(MidiSetup, TheListFollowsPortsThatComeAndGo)
{
    midisetup_show();
    t_object *v = deviceviewer_current();
    ASSERT_TRUE(v);
    // A port made on request shows after the driver says it changed.
    send("createoutport", {a("Made Out"), a("loopback")});
    ASSERT_TRUE(port("Made Out", 0));
    // The layer already knows the port, but the window still has its two old rows: the list is
    // rebuilt on the notification, not on creation.
    EXPECT_EQ(deviceviewer_rowcount(v, 0), 2);
    // The test sends the driver's notification itself, with the port's driver as the sender.
    object_method(sysmidi_getinstance(), gensym("notify"), gensym("driverchanged"), gensym("driverchanged"),
                  port("Made Out", 0)->driver, nullptr);
    ASSERT_EQ(deviceviewer_rowcount(v, 0), 3);
    EXPECT_EQ(deviceviewer_celltext(v, 0, 2, midicol_name), "Made Out");
    // Deleted while the window is open: its row goes, no stale row stays.
    send("deleteoutport", {a("Made Out")});
    EXPECT_FALSE(port("Made Out", 0));
    // No notification is sent by hand this time; the row must be gone as soon as the delete
    // message returns.
    ASSERT_EQ(deviceviewer_rowcount(v, 0), 2);
    for (long row = 0; row < 2; row++)
        EXPECT_NE(deviceviewer_celltext(v, 0, row, midicol_name), "Made Out");
    EXPECT_EQ(deviceviewer_rowcount(v, 1), 2);
}

// The window's table is a data view whose client is the viewer box: its
// columns, its two sections, a styled row, and the cells' kinds and menus as
// the data view asks for them.
TEST_F(MidiSetup, TheTableIsADataViewOfThePorts)
{
    // A window left open by an earlier test would keep rows built before the mark below was set,
    // so it is freed and midisetup_show builds a new one.
    if (midisetup_patcher())
        object_free(midisetup_patcher());
    t_midiportinfo *styled = port("Loopback In 2", 1);
    // The mark is bit 4 of the element just past a pointer's size in the driver's data. It is set
    // only while the window is built; style 2 is still expected after it is cleared, so the row
    // keeps the style it got then.
    styled->driverdata[sizeof(void *)] |= 4;
    midisetup_show();
    styled->driverdata[sizeof(void *)] &= ~4;
    t_object *v = deviceviewer_current();
    ASSERT_TRUE(v);
    t_jdataview *dv = jdataview_cast(object_attr_getobj(v, gensym("dv")));
    ASSERT_TRUE(dv) << "the box's dv attribute";
    EXPECT_EQ(jdataview_getclient(&dv->ob), v);
    struct Column {
        const char *name, *label;
        long width;
        long kind;
    } const columns[] = {{"enable", "On", 40, JCOLUMN_COMPONENT_CHECKBOX},
                         {"mappingenable", "Map", 40, JCOLUMN_COMPONENT_CHECKBOX},
                         {"name", "Name", 180, JCOLUMN_COMPONENT_NONE},
                         {"abbrev", "Abbrev", 60, JCOLUMN_COMPONENT_MENU},
                         {"offset", "Offset", 60, JCOLUMN_COMPONENT_MENU}};
    ASSERT_EQ(jdataview_getnumcolumns(&dv->ob), 5);
    ASSERT_EQ(jdataview_numsections(&dv->ob), 2);
    // Sections count the other way from the deviceviewer calls: section 0 is Inputs, which those
    // calls name with 1.
    t_jsection inputs = jdataview_getnthsection(&dv->ob, 0);
    EXPECT_EQ(jdataview_section_getname(&dv->ob, inputs), gensym("Inputs"));
    EXPECT_EQ(jdataview_section_getname(&dv->ob, jdataview_getnthsection(&dv->ob, 1)), gensym("Outputs"));
    long count = 0;
    // The array of rows is the caller's to free, which the last line does. rows[0] is In 1 and
    // rows[1] is In 2.
    t_rowref *rows = jdataview_section_getallrows(&dv->ob, inputs, &count);
    ASSERT_EQ(count, 2);
    for (long i = 0; i < 5; ++i) {
        t_jcolumn *c = jcolumn_cast(jdataview_getnthcolumn(&dv->ob, i));
        ASSERT_TRUE(c);
        // Symbols with the same text are one object, so comparing pointers compares the names.
        EXPECT_EQ(c->name, gensym(columns[i].name));
        EXPECT_EQ(c->label, gensym(columns[i].label));
        EXPECT_EQ(c->width, columns[i].width);
        long options = 0;
        // The kind is asked for a cell, not a column, so the first input's row answers for all
        // five.
        EXPECT_EQ(jdataview_cellcomponent(dv, c, rows[0], &options), columns[i].kind) << columns[i].name;
    }
    t_jcolumn *name = jcolumn_cast(jdataview_getnamedcolumn(&dv->ob, gensym("name")));
    EXPECT_EQ(jdataview_celltext(dv, name, rows[1]), "Loopback In 2");
    long style = 0, align = 0;
    jdataview_celltextstyle(dv, name, rows[1], &style, &align);
    EXPECT_EQ(style, 2) << "the driver's mark shows the row in text style 2";
    jdataview_celltextstyle(dv, name, rows[0], &style, &align);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(jdataview_cellindent(dv, name, rows[0]), 1) << "rows indent one level";
    // The offset menu through the data view: entry 32 is the third.
    t_jcolumn *offset = jcolumn_cast(jdataview_getnamedcolumn(&dv->ob, gensym("offset")));
    const t_dvmenu m = jdataview_cellmenu(dv, offset, rows[0]);
    ASSERT_EQ(m.items.size(), 20u);
    EXPECT_EQ(m.items[2], "32");
    t_atom third;
    atom_setlong(&third, 2);
    // A menu cell is set with the entry's position in an atom, not with its text: 2 here, which
    // reaches the port as 32.
    jdataview_setcellvalue(dv, offset, rows[0], 1, &third);
    EXPECT_EQ(port("Loopback In 1", 1)->offset, 32);
    EXPECT_EQ(jdataview_celltext(dv, offset, rows[0]), "32");
    EXPECT_EQ(jdataview_cellmenu(dv, offset, rows[0]).current, 2);
    // The atom is used again with position 0 to put the port's offset back, as the port stays
    // around after this test.
    atom_setlong(&third, 0);
    jdataview_setcellvalue(dv, offset, rows[0], 1, &third);
    sysmem_freeptr(rows);
}

} // namespace
