// The clue window in the started program: the clue file read by class and
// item, the location preference, texts kept until the window opens, the
// colours of system and user text, and closing the window.
#include "support/gui_fixtures.h"
#include "support/started_program.h"

#include "docs/clue/jclue.h"
#include "ui/dataview/canvas_clue.h"

#include "kiv.h"
#include "kiv_jpatcher_api.h"
#include "kiv_path.h"
#include "kiv_preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Checks the clue texts first without a window, by lookup and by the last text written, and then
// in the window that shows them. The tests share one started program, one table of clues and one
// window, so their order counts: the location test and the first window test assert that no window
// exists yet. A text goes from a lookup or a direct write to the last headline and text, and from
// there to the window's attributes. The mode of a write picks the background colour.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The program's object is bound to this symbol; the tests read and set the window's stored
// rectangle as its attribute.
t_object *kiv()
{
    return sym("kiv")->thing;
}

// Reads the test's clues once for the process, so any test can call it first. The entries join
// those already loaded: "print" of the program's own file is still found afterwards.
void load_fixture()
{
    static bool loaded = [] {
        const char *data = std::getenv("KIV_TEST_DATA");
        EXPECT_TRUE(data);
        int16_t folder = 0;
        char name[MAX_FILENAME_CHARS];
        // A std::string must not be made from a null pointer, so an unset variable gives an empty
        // folder here and the path check below fails instead.
        const std::string file = std::string(data ? data : "") + "/clue/kivclues.json";
        // Splits the path into a folder number and a bare file name, the two forms in which the
        // reader takes it.
        EXPECT_EQ(path_frompathname(file.c_str(), &folder, name), 0) << file;
        EXPECT_EQ(jclue_interface_fromfile(name, folder), 0);
        return true;
    }();
    (void)loaded;
}

// The tolerance is below one step of an 8-bit channel, 1/255 or about 0.0039, so colours one step
// apart still count as different.
bool same(const t_jrgba &a, const t_jrgba &b)
{
    return std::abs(a.red - b.red) < 1e-3 && std::abs(a.green - b.green) < 1e-3 &&
           std::abs(a.blue - b.blue) < 1e-3 && std::abs(a.alpha - b.alpha) < 1e-3;
}

// Reads the colour from the window's patcher, so it is of use only while the window is open.
t_jrgba background()
{
    t_jrgba c{};
    jpatcher_get_bgcolor(jclue_patcher(), &c);
    return c;
}

// A missing value comes back as "<null>", which keeps it apart from a text that is empty.
std::string attr(const char *name)
{
    t_symbol *s = object_attr_getsym(jclue_instance(), sym(name));
    return s ? s->name : "<null>";
}

} // namespace

TEST(ClueFile, EntriesAreFoundByClassAndItem)
{
    load_fixture();
    const struct {
        const char *classname, *item;
        bool found;
        const char *headline, *text;
    } cases[] = {
        {"jpatcher", "lock", true, "Lock", "Locks the patcher for use."},
        {"jpatcher", "bodyonly", true, "", "A body without a headline."},
        {"jpatcher", "headonly", true, "Headline only", ""},
        {"jpatcher", "twice", true, "Second", "Second body."}, // a repeated id replaces
        {"replaced", "new", true, "New", "The later entry of the class."},
        {"replaced", "old", false, nullptr, nullptr}, // the class's later entry replaces its table
        {"jpatcher", "No id", false, nullptr, nullptr},
        {"jpatcher", "missing", false, nullptr, nullptr},
        {"nosuchclass", "lock", false, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.classname) + " " + c.item);
        // The marker texts show that a failed lookup writes neither result. An entry without a
        // headline is different: "bodyonly" is found and gives an empty string.
        const char *head = "untouched", *text = "untouched";
        const t_kiv_err err = jclue_getmessage(c.classname, c.item, &head, &text);
        EXPECT_EQ(err == 0, c.found);
        EXPECT_STREQ(head, c.found ? c.headline : "untouched");
        EXPECT_STREQ(text, c.found ? c.text : "untouched");
    }
    // The program's own file, from its interfaces folder.
    const char *head = nullptr, *text = nullptr;
    EXPECT_EQ(jclue_getmessage("objects", "print", &head, &text), 0);
    EXPECT_STREQ(head, "print");
}

TEST(ClueFile, MessagesWriteKnownEntriesAndLeaveUnknownOnesAlone)
{
    load_fixture();
    // Puts down a known text first, so that a write by either unknown entry would show as a
    // change.
    jclue_writetext(0, "kept", "as it was");
    jclue_writemessage("jpatcher", "missing");
    jclue_writemessage("nosuchclass", "lock");
    EXPECT_STREQ(jclue_lastheadline(), "kept");
    EXPECT_STREQ(jclue_lasttext(), "as it was");
    // A headline without a body is still shown, with an empty body.
    jclue_writemessage("jpatcher", "headonly");
    EXPECT_STREQ(jclue_lastheadline(), "Headline only");
    EXPECT_STREQ(jclue_lasttext(), "");
    // The canvas's hints go the same way once the seam is filled.
    canvasclue_writemessage("jpatcher", "lock");
    EXPECT_STREQ(jclue_lastheadline(), "Lock");
    // Clearing through the canvas's function empties the same last headline that jclue_writetext
    // sets.
    canvasclue_clear();
    EXPECT_STREQ(jclue_lastheadline(), "");
}

TEST(CluePreferences, TheLocationKeepsAtLeastFiftyPixelsEachWay)
{
    load_fixture();
    // The four numbers are x, y, width and height. In the first case the width 20 is raised to 50
    // while 10, 20 and 300 stay; the third is large enough both ways and comes back unchanged.
    const struct {
        double in[4], out[4];
    } cases[] = {{{10, 20, 20, 300}, {10, 20, 50, 300}},
                 {{30, 40, 200, 10}, {30, 40, 200, 50}},
                 {{200, 200, 140, 300}, {200, 200, 140, 300}}};
    ASSERT_FALSE(jclue_instance()) << "the rectangle is read from the window while it exists";
    for (const auto &c : cases) {
        t_atom a[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(a + i, c.in[i]);
        object_attr_setvalueof(kiv(), sym("cluewindow_rect"), 4, a);
        long n = 0;
        // With a count of 0 and a null pointer the getter supplies the memory itself, which has to
        // be freed after each case.
        t_atom *got = nullptr;
        ASSERT_EQ(object_attr_getvalueof(kiv(), sym("cluewindow_rect"), &n, &got), 0);
        ASSERT_EQ(n, 4);
        for (int i = 0; i < 4; i++)
            EXPECT_DOUBLE_EQ(atom_getfloat(got + i), c.out[i]) << i;
        sysmem_freeptr(got);
    }
}

TEST(ClueWindow, ShowsTextsWrittenBeforeItOpenedAndColoursByMode)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    load_fixture();
    jclue_writetext(0, "Before", "Written before the window opened.");
    ASSERT_FALSE(jclue_instance());
    jclue_show();
    ASSERT_TRUE(jclue_instance());
    // The window takes up the earlier text while events are handled, so the test pumps until it
    // appears.
    ASSERT_TRUE(kivtest::pump_until([] { return attr("headline") == "Before"; })) << attr("headline");
    EXPECT_EQ(attr("text"), "Written before the window opened.");
    // Channels are written as 8-bit values over 255; the point in 255. keeps the division from
    // being one of integers, which would give 0.
    const t_jrgba system{250 / 255., 1, 206 / 255., 1}, user{1, 227 / 255., 167 / 255., 1};
    EXPECT_TRUE(same(background(), system));
    // Read-only: setting returns an error and changes nothing.
    EXPECT_NE(object_attr_setsym(jclue_instance(), sym("headline"), sym("set")), 0);
    EXPECT_EQ(attr("headline"), "Before");

    // The order of these writes matters: mode -1 keeps the colour of the write before it, so the
    // second expects the user's colour from the first, and the fourth the system's from the third.
    const struct {
        long mode;
        const char *headline;
        bool userbg;
    } writes[] = {{1, "A user's annotation", true},
                  {-1, "Keeps the user's colour", true},
                  {0, "A system clue", false},
                  {-1, "Keeps the system colour", false}};
    for (const auto &w : writes) {
        SCOPED_TRACE(w.headline);
        jclue_writetext(w.mode, w.headline, "body");
        // No events are pumped here: once the window is open, a write reaches its attributes
        // before the call returns.
        EXPECT_EQ(attr("headline"), w.headline);
        EXPECT_TRUE(same(background(), w.userbg ? user : system));
    }
    // The table ended on the system colour, so the user's is set again; a clear that fell back to
    // the system colour would then be noticed.
    jclue_writetext(1, "user", "text");
    jclue_clear();
    EXPECT_EQ(attr("headline"), "");
    EXPECT_EQ(attr("text"), "");
    EXPECT_TRUE(same(background(), user)) << "clearing keeps the mode";
    jclue_writetext(0, "Lock", "Locks the patcher for use.");
    // Lets the window draw the new text before the screen is saved.
    kivtest::pump(300);
    kivtest::save_screen();
}

TEST(ClueWindow, ClosingItClearsTheStartupPreferenceAndKeepsItsPlace)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    // Uses the window left open by the test before, or opens one when this test runs alone.
    jclue_show();
    ASSERT_TRUE(jclue_patcher());
    t_object *view = jpatcher_get_firstview(jclue_patcher());
    ASSERT_TRUE(view);
    EXPECT_EQ(preferences_getchar("cluewindow_startup"), 1);
    // The window listens to its view once the queue has run.
    kivtest::pump(300);
    t_atom r[4];
    // Indexes an unnamed array to fill the atoms in order: x 300, y 250, width 180, height 220.
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, (double[]){300, 250, 180, 220}[i]);
    object_attr_setvalueof(view, sym("rect"), 4, r);
    kivtest::pump(200);
    object_method(view, sym("wclose"));
    // The preference changes only as events are handled after the close, so it is polled and not
    // read at once.
    ASSERT_TRUE(kivtest::pump_until([] { return preferences_getchar("cluewindow_startup") == 0; }));
    long n = 0;
    t_atom *got = nullptr;
    // With the window closed the rectangle can no longer come from it, so this reads the stored
    // one.
    ASSERT_EQ(object_attr_getvalueof(kiv(), sym("cluewindow_rect"), &n, &got), 0);
    ASSERT_EQ(n, 4);
    // Indices 2 and 3 are the width and height set on the view before it closed.
    EXPECT_DOUBLE_EQ(atom_getfloat(got + 2), 180);
    EXPECT_DOUBLE_EQ(atom_getfloat(got + 3), 220);
    sysmem_freeptr(got);
    // Opened again, it comes back there with the last texts.
    jclue_show();
    // Closing took the old patcher with it, so the patcher is asked for again; the earlier view
    // pointer is of no more use.
    ASSERT_TRUE(jclue_patcher());
    t_rect back{};
    jpatcher_get_rect(jclue_patcher(), &back);
    EXPECT_DOUBLE_EQ(back.width, 180);
    EXPECT_EQ(preferences_getchar("cluewindow_startup"), 1);
}
