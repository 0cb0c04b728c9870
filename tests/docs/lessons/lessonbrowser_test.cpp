// The lesson browser's catalogue (lesson order, new and known lessons, the
// folders it reads), a browser's levels, topic menu and layout, and the rows
// of its lesson list, in the started program (headless).
#include "support/kernel_fixtures.h"
#include "support/started_program.h"

#include "app/recent_items.h"
#include "docs/lessons/LessonBubble.h"
#include "docs/lessons/lessonbrowser.h"
#include "docs/lessons/lessonlist.h"
#include "docs/lessons/lessontopicmenu.h"
#include "patcher/frame/drawercontroller.h"

#include "kiv.h"
#include "kiv_smallstores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// GoogleTest takes ownership of the environment and deletes it after the run, so nothing here may
// free it; the pointer exists only to have the registration happen during static initialisation,
// ahead of the tests.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Kept an aggregate so that tests can write a lesson as a braced row. The minutes come last with a
// default, so a row may end at its id. The strings go into the JSON without escaping: a title
// holding a quote or a backslash would give a file that does not parse.
struct LessonSpec {
    const char *file, *title;
    long sequence;
    const char *level;
    const char *topics; // a JSON list, or empty
    const char *id;     // or empty
    long minutes = 0;
};

// The start patcher named in the text is not written to the folder, so these lessons can be listed
// but are not meant to be shown. The topics go in raw because they are a JSON list already, while
// the id gets its quotes here.
std::string json_of(const LessonSpec &l)
{
    std::ostringstream s;
    s << R"({ "metadata" : { "title" : ")" << l.title << R"(", "sequence" : )" << l.sequence
      << R"(, "level" : ")" << l.level << R"(", "estimated_time" : )" << l.minutes
      << R"(, "description" : "Basics")";
    // Looks at the first character, so a spec without topics must give "" and not a null pointer;
    // the same goes for the id.
    if (*l.topics)
        s << R"(, "topics" : )" << l.topics;
    if (*l.id)
        s << R"(, "id" : ")" << l.id << '"';
    s << R"( }, "files" : { "start_patcher" : "none.kivpat" }, "steps" : [ { "start" : 0 } ] })";
    return s.str();
}

// A fresh "lessons" folder holding these lessons, read as the catalogue.
class Catalogue : public ::testing::Test
{
  protected:
    // With a sub-folder the lesson files go that far below the folder the catalogue is given; left
    // empty, they lie directly in it.
    void read(const std::vector<LessonSpec> &lessons, const std::string &sub = "")
    {
        folder = fs::temp_directory_path() / ("kiv_lessonbrowser_" + std::to_string(getpid())) / "lessons";
        // Tests that call this in a loop rely on the folder being emptied: the lessons of one case
        // would otherwise turn up in the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const LessonSpec &l : lessons) {
            const fs::path at = folder / sub / l.file;
            fs::create_directories(at.parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the catalogue reads it.
            std::ofstream(at) << json_of(l);
        }
        reread();
    }
    // Reads the same folder once more without touching its files. Look lessons up again afterwards
    // with lesson_titled() instead of keeping earlier pointers, since the old catalogue is cleaned
    // up first. A failed ASSERT here leaves only this function; the test itself runs on.
    void reread()
    {
        lessonbrowserglobal_cleanup();
        int16_t id = 0;
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(folder.c_str(), &id, name), 0);
        lessonbrowser_findlessons_in(&id, 1);
    }
    // Removes the folder named after the process, one level above "lessons", so it counts on
    // read() having set the path. The error_code overload keeps a failed removal from throwing.
    void TearDown() override
    {
        lessonbrowserglobal_cleanup();
        std::error_code ec;
        fs::remove_all(folder.parent_path(), ec);
    }
    // A null list gives an empty vector, so a catalogue or level that has no list compares equal
    // to one without lessons.
    static std::vector<std::string> titles(t_linklist *list)
    {
        std::vector<std::string> out;
        for (t_linklist_node *n = list ? list->head : nullptr; n; n = n->next)
            out.push_back(static_cast<t_lesson *>(n->element)->title->name);
        return out;
    }
    // Gives the first match, or null. The tests dereference the result at once, so they must ask
    // for titles they have just read.
    static t_lesson *lesson_titled(const char *title)
    {
        for (t_linklist_node *n = lessonbrowser_lessons() ? lessonbrowser_lessons()->head : nullptr; n;
             n = n->next)
            if (auto *l = static_cast<t_lesson *>(n->element); std::string(l->title->name) == title)
                return l;
        return nullptr;
    }
    fs::path folder;
};

} // namespace

TEST_F(Catalogue, LessonOrder)
{
    // The rows are given out of order on purpose. In the first case 3, 1 and -1 come out as -1, 1,
    // 3. In the second both are -1, so the number cannot decide, and "A" still precedes "b"
    // although it was written second.
    const struct {
        std::vector<LessonSpec> lessons;
        std::vector<std::string> order;
    } cases[] = {
        {{{"b.kivlesson", "b", 3, "intro", "", ""},
          {"a.kivlesson", "a", 1, "intro", "", ""},
          {"z.kivlesson", "Z", -1, "intro", "", ""}},
         {"Z", "a", "b"}},
        {{{"b.kivlesson", "b", -1, "intro", "", ""}, {"a.kivlesson", "A", -1, "intro", "", ""}}, {"A", "b"}},
        // Without a "sequence" a lesson is number 0, before every higher one.
        {{{"two.kivlesson", "two", 2, "intro", "", ""}, {"zero.kivlesson", "zero", 0, "intro", "", ""}},
         {"zero", "two"}},
    };
    for (const auto &c : cases) {
        read(c.lessons);
        EXPECT_EQ(titles(lessonbrowser_lessons()), c.order);
    }
}

TEST_F(Catalogue, LessonFilesAtAnyDepthAndWithMoreToTheirNames)
{
    read({{"deep.kivlesson.v2", "deep", 1, "intro", "", ""}, {"also.kivlesson", "also", 2, "intro", "", ""}},
         "one/two");
    // Written after read(), which empties the folder, so only the reread below meets these two
    // files and the report checked at the end cannot stem from the first reading.
    std::ofstream(folder / "notes.txt") << "not a lesson";
    std::ofstream(folder / "broken.kivlesson") << "{ nope";
    console_rows();
    reread();
    EXPECT_EQ(titles(lessonbrowser_lessons()), (std::vector<std::string>{"deep", "also"}));
    // The broken file is reported and skipped.
    EXPECT_TRUE(posted(console_rows(), "lesson broken.kivlesson: can't open", 1));
}

TEST_F(Catalogue, KnownLessonsAreNewUntilTheNextSave)
{
    read({{"a.kivlesson", "a", 1, "intro", "", "lesson-a"}, {"b.kivlesson", "b", 2, "intro", "", ""}});
    // Holds only while the preferences the program started with do not list "lesson-a" already.
    EXPECT_EQ(lesson_titled("a")->isnew, 1);
    EXPECT_EQ(lesson_titled("b")->isnew, 1);
    lessonbrowser_saveknownlessons();
    // Saved at once, as the quit does it.
    int16_t prefs = 0;
    ASSERT_EQ(preferences_path("", 1, &prefs), 0);
    char file[MAX_PATH_CHARS] = "";
    ASSERT_EQ(path_toabsolutesystempath(prefs, "kivsimplepreferences.json", file), 0);
    // The file is read straight from disk instead of through the preferences calls, which shows
    // that the save reached it and not just memory.
    std::ifstream in(file);
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function named text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"knownlessons\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"lesson-a\""), std::string::npos) << text;
    // At the next reading the one with an id is known; one without an id is
    // new every time.
    reread();
    EXPECT_EQ(lesson_titled("a")->isnew, 0);
    EXPECT_EQ(lesson_titled("b")->isnew, 1);
    // A second save after a harvest hands the preferences a dictionary of
    // their own again.
    lessonbrowser_saveknownlessons();
    reread();
    // Still known after a second save and a third reading, so saving again did not lose the id.
    EXPECT_EQ(lesson_titled("a")->isnew, 0);
}

// The lessons are written as c, a, b to show that the lists are sorted. Level 0 takes "intro" and
// level 2 "advanced"; level 1 stays empty between them, which lets the layout checks see a hidden
// level.
TEST_F(Catalogue, LevelsTopicsAndLayout)
{
    read({{"c.kivlesson", "c", 3, "advanced", R"([ "synthesis" ])", ""},
          {"a.kivlesson", "a", 1, "intro", R"([ "midi", "synthesis" ])", ""},
          {"b.kivlesson", "b", 2, "intro", R"([ "midi" ])", ""}});
    t_lessonbrowser *x = lessonbrowser_new();
    ASSERT_TRUE(x);
    // Set before the refresh, since the places checked below are worked out from this size.
    x->rect = {0, 0, 300, 600};
    lessonbrowser_refresh(x);
    EXPECT_EQ(titles(x->levels[0].lessons), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(titles(x->levels[1].lessons), (std::vector<std::string>{}));
    EXPECT_EQ(titles(x->levels[2].lessons), (std::vector<std::string>{"c"}));
    auto rect = [](t_object *box) {
        t_rect r{};
        jbox_get_rect_for_sym(box, sym("patching_rect"), &r);
        return r;
    };
    // Two levels shown, then the topics: the list box 64 below the last.
    EXPECT_EQ(object_attr_getlong(x->levels[1].bar, sym("hidden")), 1);
    // The empty level takes no room: the "advanced" header sits one level of 46 below the top 6,
    // at 52, not two. The list then starts at 6 + 92 + 64 = 162 and takes the remaining 438 of the
    // 600.
    EXPECT_EQ(rect(x->levels[2].header).y, 6 + 46);
    EXPECT_EQ(rect(x->listbox).y, 6 + 46 * 2 + 64);
    EXPECT_EQ(rect(x->listbox).height, 600 - (6 + 46 * 2 + 64));
    EXPECT_EQ(rect(x->levels[0].bar).width, 280);
    // A header is as wide as its quoted text and 5 more.
    t_jfont *font = jfont_create(systemfontname(), 0, 0, 14);
    // Measured here instead of written as a number because the width depends on the system font of
    // the machine.
    double w = 0, h = 0;
    jfont_text_measure(font, lessonbrowser_levelheader(0), &w, &h);
    jfont_destroy(font);
    EXPECT_STREQ(lessonbrowser_levelheader(0), "\"Getting Started wth Kiv\"");
    EXPECT_DOUBLE_EQ(rect(x->levels[0].header).width, w + 5);
    // The menu: "All", then the topics in order.
    ASSERT_EQ(lessontopicmenu_count(x->topicmenu), 3);
    // Three entries for four mentions: "midi" and "synthesis" are each named by two lessons but
    // listed once, with "All" at item 0.
    EXPECT_EQ(object_attr_getsym(x->topicmenu, sym("activename")), sym("All"));
    EXPECT_EQ(titles(x->filtered), (std::vector<std::string>{"a", "b", "c"}));
    // A topic keeps its lessons in the list; the level bars keep all.
    const struct {
        long item;
        std::vector<std::string> listed;
    } choices[] = {{1, {"a", "b"}}, {2, {"a", "c"}}, {0, {"a", "b", "c"}}};
    // Item 1 is "midi" (a and b) and item 2 "synthesis" (a and c). Going back to item 0 last shows
    // that a choice can be undone and that no lesson was dropped for good.
    for (const auto &c : choices) {
        lessontopicmenu_choose(x->topicmenu, c.item);
        EXPECT_EQ(titles(x->filtered), c.listed) << c.item;
        EXPECT_EQ(titles(x->levels[2].lessons), (std::vector<std::string>{"c"}));
    }
    // A square's state is its lesson's state plus one; past the end, 1.
    typedef t_atom_long (*getstate_fn)(t_object *, t_atom_long, t_atom_long);
    // The cast passes through void (*)() so that compilers do not warn about unrelated function
    // types. Nothing checks the signature after that, so the typedef must match the method's real
    // arguments.
    auto getstate =
        reinterpret_cast<getstate_fn>(reinterpret_cast<void (*)()>(zgetfn(&x->ob, sym("getstate"))));
    ASSERT_TRUE(getstate);
    // The event below makes b completed, state 2, so its square at level 0, index 1 reads 3. Index
    // 2 is past the two lessons and level 1 has none, yet both read 1, the same as the unstarted a
    // and c.
    const struct {
        long level, index, want;
    } squares[] = {{0, 0, 1}, {0, 1, 3}, {0, 2, 1}, {1, 0, 1}, {2, 0, 1}};
    // (The calendar records once the recent files are read.)
    recent_init();
    lesson_addevent(lesson_titled("b"), 1);
    for (const auto &s : squares)
        EXPECT_EQ(getstate(&x->ob, s.level, s.index), s.want) << s.level << "/" << s.index;
    // The browser goes with its patcher, so x must not be used after this.
    object_free(x->patcher);
}

TEST_F(Catalogue, LayoutWithoutLevelsOrTopics)
{
    // Without lessons the list starts at 30. One level without topics puts it at 6 + 46 + 24 = 76,
    // and a topic moves it to 116, as the menu and its label need 40 more.
    const struct {
        std::vector<LessonSpec> lessons;
        double listy;
        long menuhidden;
    } cases[] = {
        {{}, 30, 1},
        {{{"a.kivlesson", "a", 1, "intro", "", ""}}, 6 + 46 + 24, 1},
        {{{"a.kivlesson", "a", 1, "intro", R"([ "x" ])", ""}}, 6 + 46 + 64, 0},
    };
    for (const auto &c : cases) {
        read(c.lessons);
        t_lessonbrowser *x = lessonbrowser_new();
        ASSERT_TRUE(x);
        x->rect = {0, 0, 300, 600};
        lessonbrowser_refresh(x);
        t_rect r{};
        jbox_get_rect_for_sym(x->listbox, sym("patching_rect"), &r);
        EXPECT_EQ(r.y, c.listy);
        // Menu and label must be hidden together, or a label would stand over nothing.
        EXPECT_EQ(object_attr_getlong(x->topicmenu, sym("hidden")), c.menuhidden);
        EXPECT_EQ(object_attr_getlong(x->topiclabel, sym("hidden")), c.menuhidden);
        object_free(x->patcher);
    }
}

TEST_F(Catalogue, TheListsRowsAndClicks)
{
    read({{"a.kivlesson", "a", 1, "intro", "", "", 12}, {"b.kivlesson", "b", 2, "intro", "", "", 0}});
    t_lessonbrowser *x = lessonbrowser_new();
    ASSERT_TRUE(x);
    lessonbrowser_refresh(x);
    // A second model over the browser's own list box, so that rows can be asked for directly
    // without anything being painted.
    LessonList model(x->listbox);
    ASSERT_EQ(model.getNumRows(), 2);
    // The time is added only when there is one: 12 minutes gives the parenthesis, 0 leaves the
    // description as it is.
    EXPECT_EQ(model.getItem(0).description, "Basics (12 minutes)");
    EXPECT_EQ(model.getItem(1).description, "Basics");
    EXPECT_EQ(model.getItem(0).statetext, "Not Started");
    EXPECT_EQ(model.getItem(0).isnew, 1);
    // A row of no lesson is empty, state 0.
    EXPECT_EQ(model.getItem(5).title, "");
    EXPECT_EQ(model.getItem(5).state, 0);
    // A long description is cut to fit.
    t_lesson *a = lesson_titled("a");
    std::string longer(800, 'x');
    a->description = longer.c_str();
    // The limit covers the whole text, the added time included: 800 characters and the 12 minutes
    // still come to 499.
    EXPECT_EQ(model.getItem(0).description.length(), 499);
    a->description = "Basics";
    // A remote lesson's row does not open it.
    a->remote = 1;
    // The row number travels in a pointer-sized argument because object_method() passes untyped
    // values. Row 0 is lesson a, whose work patcher must stay null.
    object_method(x->listbox, sym("itemclicked"), reinterpret_cast<void *>(t_atom_long(0)), nullptr, nullptr);
    EXPECT_EQ(a->workpatcher, nullptr);
    a->remote = 0;
    // Without a browser there are no rows.
    object_attr_setobj(x->listbox, sym("browser"), nullptr);
    // The model asks the list box for its browser on each call, so clearing the attribute takes
    // effect without a refresh.
    EXPECT_EQ(model.getNumRows(), 0);
    object_free(x->patcher);
}

TEST_F(Catalogue, RowPainting)
{
    read({{"a.kivlesson", "a", 1, "intro", "", ""}, {"b.kivlesson", "b", 2, "intro", "", ""}});
    t_lessonbrowser *x = lessonbrowser_new();
    ASSERT_TRUE(x);
    lessonbrowser_refresh(x);
    LessonList model(x->listbox);
    const int w = 340, h = 100;
    // Each call paints into a new, cleared image, so that differences between two calls come from
    // the model's state alone.
    auto paint = [&](int row) {
        juce::Image img(juce::Image::ARGB, w, h, true);
        juce::Graphics g(img);
        model.paintListBoxItem(row, g, w, h, false);
        return img;
    };
    t_jrgba even{}, odd{}, off{};
    // Rows count from 0, so the first row, row 0, takes the "row2" colour and row 1 the "row1"
    // colour.
    jcolor_getcolor(sym("lessonbrowser_row2_background"), &even, &off);
    jcolor_getcolor(sym("lessonbrowser_row1_background"), &odd, &off);
    // The image keeps 8 bits a channel, so an exact match cannot be expected; 0.02 allows about 5
    // steps of 255.
    auto near = [](juce::Colour c, const t_jrgba &want) {
        return std::abs(c.getFloatRed() - float(want.red)) < 0.02f &&
               std::abs(c.getFloatGreen() - float(want.green)) < 0.02f &&
               std::abs(c.getFloatBlue() - float(want.blue)) < 0.02f;
    };
    // The pixel lies near the lower left corner, clear of the button's area.
    EXPECT_TRUE(near(paint(0).getPixelAt(3, 95), even));
    EXPECT_TRUE(near(paint(1).getPixelAt(3, 95), odd));
    // The disc shows on the hovered row only, brighter over the button.
    const juce::Point<int> inside(w - 80, 47);
    // At width 340 the point is (260, 47), within the button's 253 to 297 across and 25 to 69
    // down. The same pixel is read three times, with only the hover state changed in between.
    const float plain = paint(0).getPixelAt(inside.x, inside.y).getBrightness();
    model.hoverrow = 0;
    const float dim = paint(0).getPixelAt(inside.x, inside.y).getBrightness();
    model.overbutton = true;
    const float bright = paint(0).getPixelAt(inside.x, inside.y).getBrightness();
    EXPECT_GT(dim, plain);
    EXPECT_GT(bright, dim);
    EXPECT_EQ(model.rowwidth, w);
    // The button's area for the hit test.
    const struct {
        // The first two rows are opposite corners that still count, making an area of 45 by 45.
        // The other four lie one pixel outside, on the right, left, top and bottom in that order.
        int dx, dy;
        bool on;
    } hits[] = {{w - 87, 25, true},  {w - 43, 69, true},  {w - 42, 40, false},
                {w - 88, 40, false}, {w - 60, 24, false}, {w - 60, 70, false}};
    for (const auto &hit : hits)
        EXPECT_EQ(LessonList::onButton(w, hit.dx, hit.dy), hit.on) << hit.dx << "," << hit.dy;
    object_free(x->patcher);
}

TEST(LessonBubble, PointsAtTheSquaresBottomCentre)
{
    // Squares count from 0, so this is the third. The tip's y is the bar's top plus its height, 33
    // + 16 = 49; its x lies 50 from the bar's left edge at 20.
    const t_pt tip = lessonbubble_tip({20, 33, 260, 16}, 2);
    EXPECT_EQ(tip.x, 70);
    EXPECT_EQ(tip.y, 49);
}

TEST(LessonStates, Texts)
{
    const char *const want[] = {"Not Started",    "Started",     "Completed", "In Progress",
                                "Not Downloaded", "Downloading", "",          ""};
    // Runs in step with the texts above, so both arrays and the loop's 8 must change together. The
    // values 6 and -1 lie outside the known states and must give an empty string: a null would
    // fail the comparison.
    const long states[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(lesson_statetext(states[i]), want[i]) << states[i];
}

TEST_F(Catalogue, TheDrawersLessonsTabMakesABrowserWithItsOwnView)
{
    read({{"a.kivlesson", "a", 1, "intro", "", ""}});
    EXPECT_TRUE(drawercontroller_hasviewmaker("Lessons"));
    t_object *shown = lessonbrowser_drawerview(nullptr);
    ASSERT_TRUE(shown);
    EXPECT_EQ(object_classname(shown), sym("lessonbrowser"));
    // This cast rests on the class name checked just above, as the drawer is handed a plain
    // object.
    auto *x = reinterpret_cast<t_lessonbrowser *>(shown);
    ASSERT_TRUE(x->view);
    // Browser and view must find each other in both directions: the view by its owner, the browser
    // by its view attribute.
    EXPECT_EQ(object_attr_getobj(x->view, sym("owner")), shown);
    EXPECT_EQ(object_attr_getobj(shown, sym("view")), x->view);
    // The drawer lets go of it: its patcher goes, and the browser with it.
    object_method(shown, sym("close"));
    EXPECT_EQ(lessonbrowser_windowbrowser(), nullptr);
}

TEST_F(Catalogue, AHarvestReadsThePackagesAgainAndEveryBrowserFollows)
{
    read({{"a.kivlesson", "a", 1, "intro", "", ""}, {"b.kivlesson", "b", 2, "intro", "", ""}});
    t_lessonbrowser *x = lessonbrowser_new();
    ASSERT_TRUE(x);
    // A new browser fills its lists by itself; no refresh has been called here.
    EXPECT_EQ(linklist_getsize(x->filtered), 2);
    // On the main thread (at once, from it): the packages here have no
    // lessons.
    lessonbrowser_harvestlessons();
    // Runs the message loop in case the work was queued, for at most 50 rounds of 20 ms, about a
    // second, and stops as soon as the list is empty.
    for (int i = 0; i < 50 && linklist_getsize(x->filtered) > 0; i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(linklist_getsize(x->filtered), 0);
    EXPECT_EQ(linklist_getsize(x->levels[0].lessons), 0);
    // The catalogue may be gone or merely empty after a harvest that finds nothing; both count as
    // no lessons.
    EXPECT_EQ(lessonbrowser_lessons() ? linklist_getsize(lessonbrowser_lessons()) : 0, 0);
    object_free(x->patcher);
}
