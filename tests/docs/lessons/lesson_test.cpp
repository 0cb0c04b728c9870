// Lesson files read into lessons, the topic index, the states the event
// calendar gives them and the headmaster's announcements, in the started
// program (headless).
#include "support/kernel_fixtures.h"
#include "support/started_program.h"

#include "app/recent_items.h"
#include "docs/lessons/lesson.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Registered while the globals are built, before the tests run, and owned by googletest from then
// on. The program starts once for the whole suite, so the topic index, the calendar and the
// console carry over between tests.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

fs::path scratch()
{
    static const fs::path p = [] {
        fs::path d = fs::temp_directory_path() / ("kiv_lessons_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return p;
}

// Writes a lesson file and returns its folder's path id.
int16_t write_lesson(const std::string &name, const std::string &json)
{
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // anything opens the file.
    std::ofstream(scratch() / name) << json;
    int16_t folder = 0;
    char file[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname((scratch() / name).c_str(), &folder, file), 0);
    return folder;
}

// Gives nullptr when the file can't be read as a lesson; otherwise the test has to give the lesson
// back with lesson_release, which also takes it out of the topic index.
t_lesson *open_lesson(const std::string &name, const std::string &json)
{
    const int16_t folder = write_lesson(name, json);
    return lesson_open(name.c_str(), folder, 0);
}

// Hears what the headmaster announces.
struct Listener {
    // Must stay first: the same address serves as the object and as the Listener. object_alloc
    // runs no C++ constructors, so the struct holds a pointer to the test's vector and not a
    // vector.
    t_object ob;
    std::vector<void *> *heard;
};

t_kivclass *listener_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("lessontestlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(
            k, as_method(+[](Listener *x, t_symbol *, t_symbol *msg, void *, void *data) -> t_kiv_err {
                if (msg == gensym("lesson_status_changed") && x->heard)
                    x->heard->push_back(data);
                return 0;
            }),
            "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

// Texts and numbers left out become "" and 0. A stop taken from the next start is used as it is,
// so the second step runs from 125000 to 1500. Steps count from 1 unless they bring a number: 1,
// 7, 3.
TEST(LessonFile, MetadataFilesAndSteps)
{
    t_lesson *x = open_lesson("movie.kivlesson", R"({
        "metadata" : { "title" : "Oscillators", "estimated_time" : 12, "description" : "Basics",
                       "level" : "intermediate", "sequence" : 4, "id" : "osc-1", "minwidth" : 300 },
        "files" : { "start_patcher" : "osc_start.kivpat", "end_patcher" : "osc_end.kivpat",
                    "movie" : "osc.mov", "coverimage" : "osc.png" },
        "steps" : [ { "start" : "1:30:50", "description" : "first", "name" : "ignored.html" },
                    { "start" : "2:5", "comment" : "look here", "number" : 7 },
                    { "start" : 1500 } ]
    })");
    ASSERT_TRUE(x);
    EXPECT_STREQ(x->title->name, "Oscillators");
    EXPECT_EQ(x->estimated_time, 12);
    EXPECT_STREQ(x->description, "Basics");
    EXPECT_STREQ(x->introtext, "");
    EXPECT_EQ(x->level, 1);
    EXPECT_EQ(x->sequence, 4);
    EXPECT_EQ(x->id, sym("osc-1"));
    EXPECT_EQ(x->minwidth, 300);
    EXPECT_EQ(x->maxwidth, 0);
    EXPECT_EQ(x->start_patcher, sym("osc_start.kivpat"));
    EXPECT_EQ(x->end_patcher, sym("osc_end.kivpat"));
    EXPECT_EQ(x->coverimage, sym("osc.png"));
    EXPECT_EQ(x->filename, sym("movie.kivlesson"));
    EXPECT_EQ(x->hasmovie, 1);
    EXPECT_EQ(x->isnew, 0);
    ASSERT_EQ(x->numsteps, 3);
    // Without "stop" a step runs to the next one's start; the last to the end.
    const struct {
        double start, stop;
        t_atom_long number;
        const char *description, *comment;
    } want[] = {{90500, 125000, 1, "first", ""}, {125000, 1500, 7, "", "look here"}, {1500, -1, 3, "", ""}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(x->steps[i].start, want[i].start) << i;
        EXPECT_EQ(x->steps[i].stop, want[i].stop) << i;
        EXPECT_EQ(x->steps[i].number, want[i].number) << i;
        EXPECT_STREQ(x->steps[i].description, want[i].description) << i;
        EXPECT_STREQ(x->steps[i].comment, want[i].comment) << i;
        // A movie lesson's steps have no pages.
        EXPECT_EQ(x->steps[i].name, sym("")) << i;
    }
    lesson_release(x);
}

TEST(LessonFile, PageLessonsReadTheirPagesAndOwnStops)
{
    t_lesson *x = open_lesson("pages.kivlesson", R"({
        "metadata" : { "title" : "Pages", "level" : "beginner" },
        "files" : { "start_patcher" : "p.kivpat", "html" : "pages", "htmlintro" : "intro.html" },
        "steps" : [ { "name" : "one.html", "stop" : "0:3" }, { "name" : "http://example.org/two" } ]
    })");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->hasmovie, 0);
    EXPECT_EQ(x->movie, sym(""));
    // A level that is none of the three names stays the first.
    EXPECT_EQ(x->level, 0);
    // What is missing doesn't look the same everywhere: movie and id are the empty symbol,
    // coverimage and end_patcher are null, so code reading a lesson has to expect both.
    EXPECT_EQ(x->coverimage, nullptr);
    EXPECT_EQ(x->end_patcher, nullptr);
    EXPECT_EQ(x->id, sym(""));
    EXPECT_EQ(x->htmlintro, sym("intro.html"));
    ASSERT_EQ(x->numsteps, 2);
    EXPECT_EQ(x->steps[0].name, sym("one.html"));
    EXPECT_EQ(x->steps[0].stop, 3000);
    EXPECT_EQ(x->steps[1].name, sym("http://example.org/two"));
    EXPECT_EQ(x->steps[1].stop, -1);
    // The pages' folder must be beside the lesson file.
    EXPECT_NE(lesson_resolvecontenturl(x), 0);
    // Resolving can be tried again on the same lesson: it failed while the folder was absent and
    // sets htmlpath once it is there.
    fs::create_directories(scratch() / "pages");
    EXPECT_EQ(lesson_resolvecontenturl(x), 0);
    EXPECT_NE(x->htmlpath, 0);
    lesson_release(x);
}

// Text is minutes and seconds, optionally with hundredths: "1:30:50" is 90 * 1000 + 50 * 10 =
// 90500 and "2:5" is 125 * 1000. Numbers pass unchanged, fractions too. A word, a list and a
// missing key give 0, which can't be told from a real time of 0.
TEST(LessonFile, TimeValues)
{
    t_dictionary *d = dictionary_new();
    const struct {
        const char *key;
        double want;
    } cases[] = {{"clock", 90500}, {"short", 125000}, {"number", 1500}, {"fraction", 2.5},
                 {"word", 0},      {"list", 0},       {"missing", 0}};
    dictionary_appendsym(d, sym("clock"), sym("1:30:50"));
    dictionary_appendsym(d, sym("short"), sym("2:5"));
    dictionary_appendlong(d, sym("number"), 1500);
    dictionary_appendfloat(d, sym("fraction"), 2.5);
    dictionary_appendsym(d, sym("word"), sym("soon"));
    t_atom two[2];
    atom_setlong(two, 1);
    atom_setlong(two + 1, 2);
    dictionary_appendatoms(d, sym("list"), 2, two);
    for (const auto &c : cases)
        EXPECT_EQ(lesson_gettime(d, sym(c.key)), c.want) << c.key;
    object_free(d);
}

TEST(LessonFile, RemoteLessonsReadOnlyTheirMetadata)
{
    t_dictionary *d = dictionary_sprintf("@dummy 0");
    ASSERT_TRUE(d);
    t_dictionary *meta = dictionary_new(), *remote = dictionary_new(), *files = dictionary_new();
    dictionary_appendsym(meta, sym("title"), sym("Far"));
    dictionary_appendstring(remote, sym("url"), "https://lessons.example/far.zip");
    dictionary_appendlong(remote, sym("size"), 1234);
    dictionary_appendsym(files, sym("start_patcher"), sym("far.kivpat"));
    // The three dictionaries belong to d once appended, so freeing d at the end frees them too.
    dictionary_appenddictionary(d, sym("metadata"), &meta->ob);
    dictionary_appenddictionary(d, sym("remote"), &remote->ob);
    dictionary_appenddictionary(d, sym("files"), &files->ob);
    t_lesson *x = lesson_new();
    // The last argument marks the lesson as remote. The files section is there on purpose: its
    // start patcher must not be read, so the field stays the empty symbol.
    lesson_fromdictionary(x, d, 1);
    EXPECT_EQ(x->title, sym("Far"));
    EXPECT_STREQ(x->url, "https://lessons.example/far.zip");
    EXPECT_STREQ(x->coverurl, "");
    EXPECT_EQ(x->size, 1234);
    EXPECT_EQ(x->start_patcher, sym(""));
    EXPECT_EQ(x->numsteps, 0);
    EXPECT_EQ(x->hasmovie, 1);
    long state = -1;
    EXPECT_EQ(lesson_status(x, nullptr, &state), 0);
    EXPECT_EQ(state, LESSON_NOTDOWNLOADED);
    x->downloading = 1;
    lesson_status(x, nullptr, &state);
    EXPECT_EQ(state, LESSON_DOWNLOADING);
    lesson_release(x);
    object_free(d);
}

TEST(LessonFile, UnreadableFilesMakeNoLesson)
{
    // Reading the console also empties it, so the rows checked below can come only from the
    // lessons opened here.
    console_rows();
    const struct {
        const char *name, *text;
    } cases[] = {{"broken.kivlesson", "{ \"metadata\" : "}, {"list.kivlesson", "[ 1, 2 ]"}};
    for (const auto &c : cases) {
        EXPECT_EQ(open_lesson(c.name, c.text), nullptr) << c.name;
        EXPECT_TRUE(posted(console_rows(), std::string("lesson ") + c.name + ": can't open", 1)) << c.name;
    }
    // Writing x.kivlesson serves only to get the id of an existing folder, so that the absent file
    // is the one thing wrong.
    EXPECT_EQ(lesson_open("absent.kivlesson", write_lesson("x.kivlesson", "{}"), 0), nullptr);
    EXPECT_TRUE(posted(console_rows(), "lesson absent.kivlesson: can't open", 1));
}

TEST(LessonFile, LessonsThatCannotStartSaySo)
{
    // Needed before lesson_show: until the recent files are read the calendar drops events, and
    // the third case would not show as started.
    recent_init();
    const struct {
        const char *name, *json, *error;
        // True where the start is recorded although the lesson fails: a start patcher that can't
        // be opened still leaves the event, while a lesson that names no patcher or has no steps
        // is turned away without one.
        bool recorded;
    } cases[] = {
        {"nostart.kivlesson", R"({ "metadata" : { "title" : "A" }, "steps" : [ { "start" : 0 } ] })",
         "lesson nostart.kivlesson: names no start patcher", false},
        {"nosteps.kivlesson",
         R"({ "metadata" : { "title" : "B" }, "files" : { "start_patcher" : "x.kivpat" } })",
         "lesson nosteps.kivlesson: has no steps", false},
        {"missing.kivlesson",
         R"({ "metadata" : { "title" : "C" }, "files" : { "start_patcher" : "no_such_start.kivpat" },)"
         R"( "steps" : [ { "start" : 0 } ] })",
         "lesson missing.kivlesson: its start patcher no_such_start.kivpat can't be opened", true},
    };
    for (const auto &c : cases) {
        t_lesson *x = open_lesson(c.name, c.json);
        ASSERT_TRUE(x) << c.name;
        console_rows();
        lesson_show(x);
        EXPECT_EQ(x->workpatcher, nullptr) << c.name;
        EXPECT_TRUE(posted(console_rows(), c.error, 1)) << c.name;
        // No state is -1, so a call that leaves the variable untouched can't pass.
        long state = -1;
        lesson_status(x, nullptr, &state);
        EXPECT_EQ(state, c.recorded ? LESSON_STARTED : LESSON_NOTSTARTED) << c.name;
        lesson_release(x);
    }
}

TEST(LessonTopics, IndexedSortedAndQueried)
{
    const std::string json = R"({ "metadata" : { "title" : "T", "topics" : [ "zeta", "alpha" ] } })";
    t_lesson *one = open_lesson("topics.kivlesson", json);
    t_lesson *two = open_lesson("topics.kivlesson", json);
    ASSERT_TRUE(one && two);
    // Each open makes its own lesson, listed under its topics.
    EXPECT_NE(one, two);
    for (t_lesson *x : {one, two}) {
        EXPECT_EQ(lesson_hastopic(x, sym("alpha")), 1);
        EXPECT_EQ(lesson_hastopic(x, sym("zeta")), 1);
        EXPECT_EQ(lesson_hastopic(x, sym("nowhere")), 0);
    }
    long n = 0;
    t_symbol **topics = nullptr;
    // The file names "zeta" first and two lessons carry each topic, yet the list is sorted and has
    // each name once. The array is the caller's to free, not the symbols in it.
    lesson_gettopics(&n, &topics);
    std::vector<std::string> got;
    for (long i = 0; i < n; i++)
        got.push_back(topics[i]->name);
    sysmem_freeptr(topics);
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "zeta"}));
    // A released lesson leaves the index; a topic nobody names goes.
    lesson_release(one);
    // A topic stays as long as one lesson still names it. The empty index further down also relies
    // on the other tests here, whose lessons name no topics.
    EXPECT_EQ(lesson_hastopic(two, sym("alpha")), 1);
    lesson_release(two);
    lesson_gettopics(&n, &topics);
    EXPECT_EQ(n, 0);
    if (topics)
        sysmem_freeptr(topics);
}

TEST(LessonState, FollowsTheCalendar)
{
    t_lesson *x = open_lesson("state.kivlesson", R"({ "metadata" : { "title" : "State" } })");
    ASSERT_TRUE(x);
    // The calendar records nothing while the recent files are still unread,
    // as in the program before its menus are first built.
    recent_init();
    Listener *l = static_cast<Listener *>(object_alloc(listener_class()));
    std::vector<void *> heard;
    l->heard = &heard;
    // The listener attaches to the headmaster, not to x; which lesson changed comes as the
    // notification's data.
    object_attach_byptr_register(&l->ob, lesson_getheadmaster(), sym("nobox"));
    long state = -1;
    t_datetime when{};
    EXPECT_EQ(lesson_status(x, &when, &state), 0);
    EXPECT_EQ(state, LESSON_NOTSTARTED);
    // Started: shown without reaching the end.
    lesson_addevent(x, 0);
    // The result is 1 when the state comes from a calendar entry, and then the date is filled in;
    // without an entry, as above, it is 0.
    EXPECT_EQ(lesson_status(x, &when, &state), 1);
    EXPECT_EQ(state, LESSON_STARTED);
    EXPECT_GT(when.year, 2000);
    lesson_addevent(x, 1);
    EXPECT_EQ(lesson_status(x, &when, &state), 1);
    EXPECT_EQ(state, LESSON_COMPLETED);
    // The day's one lesson event: starting again replaces the completion.
    lesson_addevent(x, 0);
    lesson_status(x, &when, &state);
    EXPECT_EQ(state, LESSON_STARTED);
    EXPECT_EQ(heard, (std::vector<void *>{x, x, x}));
    // An open work patcher is in progress whatever the calendar says.
    x->workpatcher = &l->ob;
    EXPECT_EQ(lesson_status(x, &when, &state), 0);
    EXPECT_EQ(state, LESSON_INPROGRESS);
    // The listener only played the patcher. The field is cleared because the listener is freed
    // before the lesson, which would be left pointing at it.
    x->workpatcher = nullptr;
    // The headmaster outlives this test, while the listener and the vector it points to don't, so
    // it is detached before both go.
    object_detach_byptr(&l->ob, lesson_getheadmaster());
    object_free(&l->ob);
    lesson_release(x);
}

// States 0 to 5 have a colour each; 7 and -1, which have none, get that of state 0. The wanted
// colours are looked up by name, so no colour values are fixed here.
TEST(LessonState, Colours)
{
    const struct {
        long state;
        const char *colour;
    } cases[] = {{0, "lesson_todo"},       {1, "lesson_step_circle"}, {2, "calendar_success"},
                 {3, "lesson_inprogress"}, {4, "lesson_remote"},      {5, "lesson_downloading"},
                 {7, "lesson_todo"},       {-1, "lesson_todo"}};
    for (const auto &c : cases) {
        t_jrgba got{}, want{}, off{};
        lesson_colorforstate(c.state, &got);
        jcolor_getcolor(sym(c.colour), &want, &off);
        EXPECT_EQ(got.red, want.red) << c.state;
        EXPECT_EQ(got.green, want.green) << c.state;
        EXPECT_EQ(got.blue, want.blue) << c.state;
    }
}

TEST(LessonDrawer, DefaultWidthFollowsTheDisplay)
{
    const struct {
        double width;
        long drawer;
    } cases[] = {{1440, 500}, {1024, 389}, {1280, 486}};
    for (const auto &c : cases) {
        const t_rect r{0, 0, c.width, 800};
        lesson_setdisplayrect(&r);
        EXPECT_EQ(lesson_drawerwidth(), c.drawer) << c.width;
    }
}

TEST(LessonDrawer, MinimumAndMaximumWidths)
{
    const t_rect display{0, 0, 1440, 900};
    // The display rectangle outlasts a test, so it is set again here: 1440 less the view's 1200
    // leaves a room of 240.
    lesson_setdisplayrect(&display);
    // A limit of 0 means none. In the first case the drawer needs 400 but has 240, so the view
    // gives up 160 and ends at 1040. In the last the view narrows for the minimum all the same,
    // though the maximum then sets the drawer to 200.
    const struct {
        t_atom_long minwidth, maxwidth;
        double view, narrowed;
        long drawer;
    } cases[] = {
        {400, 0, 1200, 1040, 400},   // room 240: the view gives 160
        {200, 0, 1200, 1200, 500},   // enough room: the default
        {0, 200, 1200, 1200, 200},   // less than the room
        {0, 300, 1200, 1200, 500},   // more than the room: the default
        {400, 200, 1200, 1040, 200}, // the largest is looked at last
    };
    for (const auto &c : cases) {
        t_lesson *x = lesson_new();
        x->minwidth = c.minwidth;
        x->maxwidth = c.maxwidth;
        double width = c.view;
        EXPECT_EQ(lesson_fitdrawer(x, &width), c.drawer) << c.minwidth << "/" << c.maxwidth;
        EXPECT_EQ(width, c.narrowed) << c.minwidth << "/" << c.maxwidth;
        lesson_release(x);
    }
}

// No argument, a number and an unknown file name all pass without a word, unlike lesson_open,
// which posts an error for a file it can't open.
TEST(OpenLesson, OnlyAFoundSymbolOpens)
{
    console_rows();
    t_object *kiv = sym("kiv")->thing;
    ASSERT_TRUE(kiv);
    t_atom a[1];
    object_method_typed(kiv, sym("openlesson"), 0, nullptr, nullptr);
    atom_setlong(a, 3);
    object_method_typed(kiv, sym("openlesson"), 1, a, nullptr);
    atom_setsym(a, sym("no_such_lesson.kivlesson"));
    object_method_typed(kiv, sym("openlesson"), 1, a, nullptr);
    EXPECT_TRUE(console_rows().empty());
}
