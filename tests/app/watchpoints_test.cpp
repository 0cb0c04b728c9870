// The Watchpoints window's table in the started program, headless: one row
// per probe in the order of their ids, whatever order they were made in;
// a watching probe's row shows the last value, the count and the recent
// history once the debugger records; the badge menu's edits of the count and
// the history; a probe removed from its cord leaves the table, and Undo
// brings it back; Remove All Probes takes every one off; the column widths
// outlive the table.
#include "support/started_program.h"

#include "kernel/console/msg_stack.h"
#include "console/tapviewer.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"
#include "model/periphery/jpatchline_probes.h"
#include "model/periphery/wiretap.h"
#include "ui/dataview/canvas_clue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// "t l l l" with a cord from each outlet to a "t l" of its own.
const char *k_doc =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 400, 300 ], \"boxes\" : [ "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l l l\", \"id\" : \"obj-s\", \"varname\" : "
    "\"s\", "
    "\"patching_rect\" : [ 40, 40, 60, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-0\", "
    "\"patching_rect\" : [ 40, 100, 40, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-1\", "
    "\"patching_rect\" : [ 100, 100, 40, 22 ] } }, "
    "{ \"box\" : { \"kivclass\" : \"newobj\", \"text\" : \"t l\", \"id\" : \"obj-2\", "
    "\"patching_rect\" : [ 160, 100, 40, 22 ] } } ], \"lines\" : [ "
    "{ \"patchline\" : { \"source\" : [ \"obj-s\", 0 ], \"destination\" : [ \"obj-0\", 0 ] } }, "
    "{ \"patchline\" : { \"source\" : [ \"obj-s\", 1 ], \"destination\" : [ \"obj-1\", 0 ] } }, "
    "{ \"patchline\" : { \"source\" : [ \"obj-s\", 2 ], \"destination\" : [ \"obj-2\", 0 ] } } ] } }";

enum { number = 1, action, classname, patchername, value, count, history };

TEST(Watchpoints, TheTableListsTheProbesByIdAndShowsWhatTheyRecorded)
{
    t_object *patcher = static_cast<t_object *>(
        jpatcher_load_frombuffer("watched.kivpat", 0, k_doc, long(std::strlen(k_doc)), 0, nullptr));
    ASSERT_TRUE(patcher);
    std::vector<t_object *> cords;
    for (t_object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        cords.push_back(l);
    ASSERT_EQ(cords.size(), 3u);
    // Made with the ids 5, 3 and 4, the last one watching.
    const long ids[] = {5, 3, 4};
    for (size_t i = 0; i < 3; i++)
        jpatchline_addwiretap(reinterpret_cast<t_jpatchline *>(cords[i]), ids[i], i == 2 ? WIRETAP_WATCH : 0);

    TapViewerComponent table;
    ASSERT_EQ(table.getNumRows(), 3);
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(table.cellText(row, number), juce::String(3 + row));
    EXPECT_EQ(table.cellText(1, action), "watch");
    EXPECT_EQ(table.cellText(0, action), "none");
    EXPECT_EQ(table.cellText(1, classname), "trigger");

    t_object *source = jbox_get_object(jpatcher_getnamedbox_ex(patcher, sym("s"), nullptr));
    ASSERT_TRUE(source);
    auto send = [&](long from, long to) {
        trace_enable(1);
        for (long n = from; n <= to; n++) {
            t_atom a;
            atom_setlong(&a, n);
            object_method_typed(source, sym("int"), 1, &a, nullptr);
        }
        trace_enable(0);
    };
    send(1, 5);
    EXPECT_EQ(table.cellText(1, value), "5");
    EXPECT_EQ(table.cellText(1, count), "5");
    EXPECT_EQ(table.cellText(1, history), "4 3 2") << "the three before the newest, newest first";
    EXPECT_EQ(table.cellText(0, count), "0") << "a probe with no action records nothing";

    t_object *watching = wiretap_nth(1);
    tapviewer_numberchoice(watching, tap_resetcount);
    EXPECT_EQ(table.cellText(1, count), "0");
    tapviewer_numberchoice(watching, tap_clearhistory);
    EXPECT_EQ(table.cellText(1, history), "");
    tapviewer_numberchoice(watching, tap_togglehistory);
    send(6, 8);
    EXPECT_EQ(table.cellText(1, history), "") << "history switched off";
    EXPECT_EQ(table.cellText(1, count), "3");
    tapviewer_numberchoice(watching, tap_togglehistory);
    send(9, 10);
    EXPECT_EQ(table.cellText(1, history), "9");

    // Removed from the badge's menu, the probe leaves its cord and the table,
    // as one step that Undo takes back.
    tapviewer_numberchoice(watching, tap_remove);
    EXPECT_FALSE(jpatchline_get_wiretap(cords[2]));
    EXPECT_EQ(table.getNumRows(), 2);
    t_object *controller = jpatcher_get_controller(patcher);
    ASSERT_TRUE(controller);
    object_method(controller, sym("undo"));
    ASSERT_TRUE(jpatchline_get_wiretap(cords[2])) << "the watchpoint is back";
    EXPECT_EQ(wiretap_get_id(jpatchline_get_wiretap(cords[2])), 4);
    EXPECT_EQ(wiretap_get_flags(jpatchline_get_wiretap(cords[2])), WIRETAP_WATCH);
    EXPECT_EQ(table.getNumRows(), 3);
    jpatchline_setwatchpoint(cords[2], 0, 0, "Remove Watchpoint");
    EXPECT_EQ(table.getNumRows(), 2);
    // Debug > Remove All Probes takes every one off, and shows only while
    // there is one.
    t_object *kiv = sym("kiv")->thing;
    ASSERT_TRUE(kiv);
    long flag = -1;
    object_method(kiv, sym("updatecommand"), sym("removeallwiretaps"), &flag);
    EXPECT_EQ(flag, 2);
    object_method(kiv, sym("removeallwiretaps"));
    EXPECT_EQ(table.getNumRows(), 0);
    object_method(kiv, sym("updatecommand"), sym("removeallwiretaps"), &flag);
    EXPECT_EQ(flag, 0);
    object_method(controller, sym("undo"));
    EXPECT_GE(table.getNumRows(), 2) << "Undo puts them back";
    object_free(patcher);
    EXPECT_EQ(table.getNumRows(), 0);
}

TEST(Watchpoints, ATableKeepsTheColumnWidthsTheLastOneWasLeftWith)
{
    {
        TapViewerComponent first;
        first.getTable().getHeader().setColumnWidth(value, 180);
        first.getTable().getHeader().setColumnWidth(action, 500); // beyond its largest, 100
    }
    TapViewerComponent next;
    EXPECT_EQ(next.getTable().getHeader().getColumnWidth(value), 180);
    EXPECT_EQ(next.getTable().getHeader().getColumnWidth(action), 100);
    EXPECT_EQ(next.getTable().getHeader().getColumnWidth(count), 60) << "untouched";
    next.getTable().getHeader().setColumnWidth(value, 75);
}

// The pointer over a column's header writes that column's clue; moving
// within the same column writes it once.
TEST(Watchpoints, TheColumnHeadersShowTheirCluesUnderThePointer)
{
    TapViewerComponent table;
    table.setSize(600, 200);
    juce::TableHeaderComponent &header = table.getTable().getHeader();
    auto over = [&](int column) {
        const juce::Rectangle<int> r = header.getColumnPosition(header.getIndexOfColumnId(column, true));
        const juce::Point<float> p(float(r.getCentreX()), float(r.getCentreY()));
        const juce::Time now = juce::Time::getCurrentTime();
        table.mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {},
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation,
                                         juce::MouseInputSource::defaultTiltX,
                                         juce::MouseInputSource::defaultTiltY, &header, &header, now, p, now, 0,
                                         false));
    };
    const struct {
        int column;
        const char *headline;
    } cases[] = {{count, "Count"}, {number, "Watchpoint"}, {classname, "Sender"}, {history, "History"}};
    for (const auto &k : cases) {
        over(k.column);
        EXPECT_EQ(canvasclue_title().toStdString(), k.headline);
        EXPECT_FALSE(canvasclue_text().isEmpty()) << k.headline;
    }
    canvasclue_clear();
    over(history);
    EXPECT_TRUE(canvasclue_title().isEmpty()) << "still over the same column: nothing new is written";
}

} // namespace
