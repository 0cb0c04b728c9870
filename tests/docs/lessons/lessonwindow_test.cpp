// The lesson player in the started program (headless): its layout for a
// drawer's size, the step logic over a stand-in movie box that answers the
// movie messages, the scrubber, page lessons, completion and the commands.
#include "support/started_program.h"

#include "app/recent_items.h"
#include "docs/lessons/lessondesc.h"
#include "docs/lessons/lessonwindow.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Without windows: the pop-ups of movie lessons are made but not shown.
const bool s_headless = [] { return unsetenv("DISPLAY") == 0; }();
// Variables at this level are initialised in the order they are defined, so DISPLAY is already
// unset when this object is made. Moving it above s_headless would lose that.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Hides a function's real signature behind the untyped method pointer that classes are built from.
// A lambda has to be passed with a leading +, which turns it into a function pointer, and so may
// not capture anything. No compiler check remains: the arguments must match what the caller of the
// message passes.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The movie box of the lessons is not part of this system: a stand-in that
// answers as the player expects and keeps what it was sent.
struct FakeMovie {
    // Must stay the first member, because the box and object functions are given a pointer to the
    // whole struct and treat it as a box.
    t_jbox b;
    t_symbol *name;
    // These fields are reached by offset through attributes of type "long", so their type has to
    // stay t_atom_long.
    t_atom_long border, autofit;
    t_atom_long moviedim[2];
};

// One state serves every movie box in the process. Making a Player resets it, so finish checking
// one movie player before making the next. The tests read what the player sent from here and set
// what its next poll will see.
struct MovieState {
    double duration = 300000;
    double position = 0; // fraction
    bool playing = false;
    std::vector<std::string> sent;
    // Gets one entry for each "pos" message, as a fraction of the duration like position itself.
    std::vector<double> positions;
} s_movie;

t_kivclass *s_moviecls = nullptr;

// The order matters: the box is set up first, the picture size gets its default of 640 by 360, and
// only then are the dictionary's attributes applied, so that a given value wins over the default.
// jbox_ready() comes last, once the object is complete.
void *movie_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = static_cast<FakeMovie *>(object_alloc(s_moviecls));
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->moviedim[0] = 640;
    x->moviedim[1] = 360;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void movie_free(FakeMovie *x)
{
    jbox_free(&x->b);
}

// A box of an outside class (the timeline is the program's own range
// slider).
struct FakeRange {
    t_jbox b;
    t_atom_long min, size;
};

// Takes the class as an argument because the constructor a class registers is not told which class
// it is for; the lambda in register_button() supplies it. Without a dictionary no object is made.
void *fake_new(t_kivclass *cls, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = static_cast<FakeRange *>(object_alloc(cls));
    jbox_new(&x->b, 0, argc, argv);
    x->b.heldobject = &x->b.ob;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

// The text buttons of the completion pop-up, also from outside.
t_kivclass *s_buttoncls = nullptr;

void register_button()
{
    // The lambda reads s_buttoncls when a button is made, not when the class is registered, so it
    // is enough that the variable is set by the end of this function.
    t_kivclass *c =
        class_new("textbutton",
                  fm(+[](t_symbol *, long argc, t_atom *argv) { return fake_new(s_buttoncls, argc, argv); }),
                  fm(+[](FakeRange *x) { jbox_free(&x->b); }), long(sizeof(FakeRange)), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_TEXT | JBOX_FEATURE_FONTATTR);
    class_register(sym("box"), c);
    s_buttoncls = c;
}

// Called for each Player, but the classes live as long as the process, so the movie class pointer
// doubles as the mark that both are registered already.
void register_fakes()
{
    if (s_moviecls)
        return;
    register_button();
    t_kivclass *c =
        class_new("imovie", fm(movie_new), fm(movie_free), long(sizeof(FakeMovie)), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(+[](FakeMovie *, double *d) { *d = s_movie.duration; }), "getdurationms", A_CANT,
                    0);
    // Answers by writing through the caller's pointers: a single byte for playing and a double for
    // the position. Changing either type here would go unnoticed by the compiler and corrupt what
    // the caller reads.
    class_addmethod(c, fm(+[](FakeMovie *, unsigned char *playing, double *pos, void *) {
                        *playing = s_movie.playing;
                        *pos = s_movie.position;
                    }),
                    "getplaystate", A_CANT, 0);
    // Besides noting the message, this moves the movie, so a later poll finds it where the player
    // sent it. Pause and resume below change the playing state in the same way.
    class_addmethod(c, fm(+[](FakeMovie *, double f) {
                        s_movie.sent.push_back("pos");
                        s_movie.positions.push_back(f);
                        s_movie.position = f;
                    }),
                    "pos", A_FLOAT, 0);
    class_addmethod(c, fm(+[](FakeMovie *) {
                        s_movie.sent.push_back("pause");
                        s_movie.playing = false;
                    }),
                    "pause", 0);
    class_addmethod(c, fm(+[](FakeMovie *) {
                        s_movie.sent.push_back("resume");
                        s_movie.playing = true;
                    }),
                    "resume", 0);
    class_addattr(
        c, attr_offset_new("name", sym("symbol"), 0, nullptr, nullptr, long(offsetof(FakeMovie, name))));
    class_addattr(
        c, attr_offset_new("border", sym("long"), 0, nullptr, nullptr, long(offsetof(FakeMovie, border))));
    class_addattr(
        c, attr_offset_new("autofit", sym("long"), 0, nullptr, nullptr, long(offsetof(FakeMovie, autofit))));
    // An array attribute over both numbers of the picture size, width first; the player's layout
    // depends on their ratio.
    class_addattr(c, attr_offset_array_new("moviedim", sym("long"), 2, 0, nullptr, nullptr, 0,
                                           long(offsetof(FakeMovie, moviedim))));
    class_register(sym("box"), c);
    s_moviecls = c;
}

// Made on first use and then shared by the tests of this process. The "pages" sub-folder is
// created with it because the local page lesson needs a real folder to point to.
fs::path scratch()
{
    static const fs::path p = [] {
        fs::path d = fs::temp_directory_path() / ("kiv_player_" + std::to_string(getpid()));
        fs::create_directories(d / "pages");
        return d;
    }();
    return p;
}

// Each test uses a file name of its own, since the files stay in the shared folder while the
// others run. The check is an EXPECT because ASSERT can only be used where a function returns
// void; callers test the lesson for null.
t_lesson *open_lesson(const std::string &name, const std::string &json)
{
    std::ofstream(scratch() / name) << json;
    int16_t folder = 0;
    char file[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname((scratch() / name).c_str(), &folder, file), 0);
    return lesson_open(name.c_str(), folder, 0);
}

const char *k_movie = R"({
    "metadata" : { "title" : "Filters", "description" : "Low and high" },
    "files" : { "start_patcher" : "none.kivpat", "movie" : "filters.mov", "end_patcher" : "answer.kivpat" },
    "steps" : [ { "start" : 0, "description" : "first", "comment" : "one" },
                { "start" : "2:0:0", "description" : "second", "comment" : "two" } ]
})";

// A player over a work patcher of its own (a view without a window).
struct Player {
    explicit Player(t_lesson *l) : lesson(l)
    {
        // Has to come before the player is made, as its boxes are built from these classes.
        register_fakes();
        t_dictionary *d = dictionary_sprintf("@defrect 0 0 900 600");
        t_atom a;
        atom_setobj(&a, d);
        work = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
        // The dictionary was only needed to make the patcher and is released here, by its maker.
        object_free(reinterpret_cast<t_object *>(d));
        t_atom v[2];
        atom_setobj(v, work);
        atom_setsym(v + 1, sym(""));
        view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, v));
        // Reset before the player is made, so that it meets a stopped movie at 0, 300000 ms long,
        // whatever the previous test left behind.
        s_movie = MovieState{};
        x = lessonwindow_new(lesson, view);
        // The player may fail to open, and a constructor cannot use ASSERT, so each test checks x
        // itself before using it.
        if (x) {
            // The lesson is linked to its window and work patcher by hand here, since the tests do
            // not go through lesson_show().
            lesson->window = &x->ob;
            lesson->workpatcher = work;
        }
        // Runs what was put off to the queue while opening, so that a test starts from a settled
        // player.
        sched_dequeue();
    }
    // A test that frees the work patcher itself must set work to null, or it would be freed twice
    // here.
    ~Player()
    {
        // The view goes with its patcher.
        if (work)
            object_free(work);
    }
    // The player's boxes for a drawer of that size.
    void layout(double w, double h)
    {
        // The view is set aside for the call, so that the boxes are placed from the size given
        // here, and put back for whatever follows.
        t_object *v = x->view;
        x->view = nullptr;
        x->rect = {0, 0, w, h};
        lessonwindow_resized(x);
        x->view = v;
    }
    // The movie at `ms`, playing or not, as the next poll sees it.
    void at(double ms, bool playing)
    {
        // The movie reports a fraction, so the time is divided by the current duration: 120000 of
        // 300000 becomes 0.4. Change the duration first if a test needs another one.
        s_movie.position = ms / s_movie.duration;
        s_movie.playing = playing;
        // Calls the poll directly, which spares the tests from waiting for a timer.
        lessonwindow_qfn(x);
    }
    t_lesson *lesson;
    t_object *work = nullptr, *view = nullptr;
    t_lessonwindow *x = nullptr;
};

// A missing box gives an empty vector, so the comparison fails with a readable message instead of
// crashing. The -1 values would show an attribute that was not answered.
std::vector<double> rect_of(t_object *box)
{
    double r[4] = {-1, -1, -1, -1};
    if (!box)
        return {};
    object_attr_getdouble_array(box, sym("patching_rect"), 4, r);
    return {r[0], r[1], r[2], r[3]};
}

// The reported size may include the closing zero, which is then dropped: "02:05 / 04:59" reported
// as 14 still gives 13 characters. A box without a text field gives an empty string.
std::string text_of(t_object *box)
{
    t_object *tf = box ? jbox_get_textfield(box) : nullptr;
    char *text = nullptr;
    long size = 0;
    if (tf)
        object_method(tf, sym("gettextptr"), &text, &size);
    return text ? std::string(text, size_t(size > 0 && !text[size - 1] ? size - 1 : size)) : std::string();
}

// Tells only whether the message came at least once since the list was last cleared, not how often
// or in what order. Tests therefore clear it just before the step they look at.
bool sent(const char *what)
{
    for (const std::string &s : s_movie.sent)
        if (s == what)
            return true;
    return false;
}

} // namespace

TEST(LessonPlayer, TheBoxesFollowTheDrawersSize)
{
    t_lesson *movie = open_lesson("layout_movie.kivlesson", k_movie);
    ASSERT_TRUE(movie);
    Player p(movie);
    ASSERT_TRUE(p.x);
    using R = std::vector<double>;
    // From the top: 36 for the title, then the movie at 320 * 360 / 640 = 180, so the text row
    // starts at 216 and the controls at 240. The comment begins 50 further down, at 290, and takes
    // the remaining 310.
    p.layout(320, 600);
    EXPECT_EQ(rect_of(p.x->titlebox), (R{0, 0, 320, 36}));
    EXPECT_EQ(rect_of(p.x->playerbox), (R{0, 36, 320, 180}));
    EXPECT_EQ(rect_of(p.x->stepbox), (R{0, 216, 160, 24}));
    EXPECT_EQ(rect_of(p.x->timebox), (R{160, 216, 160, 24}));
    EXPECT_EQ(rect_of(p.x->scrubbox), (R{100, 248, 120, 27}));
    EXPECT_EQ(rect_of(p.x->prevbox), (R{14.5, 251, 21, 21}));
    EXPECT_EQ(rect_of(p.x->nextbox), (R{234.5, 251, 21, 21}));
    EXPECT_EQ(rect_of(p.x->replaybox), (R{284.5, 251, 21, 21}));
    EXPECT_EQ(rect_of(p.x->playbox), (R{50, 240, 42, 42}));
    EXPECT_EQ(rect_of(p.x->commentbox), (R{0, 290, 320, 310}));
    // 84 left under the movie is too little: the movie shrinks to fit.
    p.layout(320, 300);
    // Here the height is settled first: 300 less the title's 36, the text row's 24, the controls'
    // 50 and 24 for the comment leaves 166, and 16:9 makes that 295 wide.
    EXPECT_EQ(rect_of(p.x->playerbox), (R{0, 36, 295, 166}));
    EXPECT_EQ(rect_of(p.x->commentbox), (R{0, 276, 320, 24}));

    t_lesson *page = open_lesson("layout_page.kivlesson", R"({
        "metadata" : { "title" : "Pages" }, "files" : { "start_patcher" : "none.kivpat" },
        "steps" : [ { "name" : "http://localhost/one" } ] })");
    ASSERT_TRUE(page);
    // Making this second player resets the shared movie state, which is harmless only because the
    // checks on the first are done.
    Player q(page);
    ASSERT_TRUE(q.x);
    q.layout(320, 600);
    EXPECT_EQ(rect_of(q.x->playerbox), (R{0, 36, 320, 400}));
    EXPECT_EQ(object_classname(jbox_get_object(q.x->playerbox)), sym("jweb"));
    // A page has no time line, so the boxes that deal with time must not exist at all; code that
    // uses them has to allow for null.
    for (t_object *none : {q.x->timebox, q.x->playbox, q.x->replaybox, q.x->rangebox, q.x->scrubbox})
        EXPECT_EQ(none, nullptr);
}

TEST(LessonPlayer, AutostopPausesAtAStepsEndAndPlayGoesOn)
{
    t_lesson *l = open_lesson("autostop.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // The last step runs to the end of the movie.
    EXPECT_EQ(l->steps[1].stop, 299999);
    // The player keeps its own copy of the movie's duration.
    EXPECT_EQ(p.x->duration, 300000);
    // The introduction's pop-up, then a step's, then the completion's.
    ASSERT_TRUE(p.x->desc);
    EXPECT_EQ(p.x->desc->step, k_lessondesc_intro);
    // Halfway through the first step nothing may stop. At 120000, its end, the movie pauses but
    // the step index stays at 0: the player waits for the user before going on.
    p.at(60000, true);
    EXPECT_FALSE(sent("pause"));
    p.at(120000, true);
    EXPECT_TRUE(sent("pause"));
    EXPECT_EQ(p.x->stepindex, 0);
    s_movie.sent.clear();
    lessonwindow_playpause(p.x);
    // Play after such a stop moves to the next step first and then resumes, sending the movie to
    // that step's start, 120000 / 300000 = 0.4.
    EXPECT_EQ(p.x->stepindex, 1);
    EXPECT_TRUE(sent("resume"));
    ASSERT_FALSE(s_movie.positions.empty());
    EXPECT_DOUBLE_EQ(s_movie.positions.back(), 0.4);
    ASSERT_TRUE(p.x->desc);
    // Pop-ups number the steps from 1 while stepindex counts from 0, so index 1 belongs to step 2.
    EXPECT_EQ(p.x->desc->step, 2);
    EXPECT_STREQ(p.x->desc->text->name, "second");
    // This is 49 ms short of the last step's stop and counts as the end already, so the player
    // does not depend on a poll landing exactly on the stop.
    p.at(299950, true);
    ASSERT_TRUE(p.x->desc);
    EXPECT_EQ(p.x->desc->step, k_lessondesc_completed);
    // The timeline marks the second step's span, out of 200 whole steps.
    ASSERT_TRUE(p.x->rangebox);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_getvalueof(p.x->rangebox, &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    // The values are the span's start and end, not start and length: 120000 / 300000 * 200 = 80,
    // and 199.99 is cut to 199.
    EXPECT_EQ(atom_getlong(av), 80);
    EXPECT_EQ(atom_getlong(av + 1), long(299999.0 / 300000 * 200));
    // The value array was handed over to the caller, who has to free it.
    sysmem_freeptr(av);
}

TEST(LessonPlayer, WithoutAutostopTheStepFollowsTheMovie)
{
    t_lesson *l = open_lesson("follow.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    t_atom rv;
    // Sent without arguments the message works as a switch: autostop is on in a new player, so one
    // call turns it off.
    object_method_typed(&p.x->ob, sym("autostop"), 0, nullptr, &rv);
    EXPECT_EQ(p.x->autostop, 0);
    p.at(120000, true);
    EXPECT_FALSE(sent("pause"));
    // At the same time at which the other test sees a pause with the index still 0, the step moves
    // on by itself here.
    EXPECT_EQ(p.x->stepindex, 1);
}

TEST(LessonPlayer, PreviousReplaysAStepPastItsFirstQuarterElseGoesBack)
{
    t_lesson *l = open_lesson("previous.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // At the first step's start there is nothing before.
    p.at(0, false);
    lessonwindow_updateforstep(p.x);
    // The button stays in place but ignores clicks, so a user cannot go back before the first
    // step.
    EXPECT_EQ(object_attr_getlong(p.x->prevbox, sym("ignoreclick")), 1);
    // The second step runs from 120000 to 299999, so its first quarter ends near 165000. At 125000
    // the player goes back to the first step, at 0; at 170000 it starts the second again, at 0.4.
    const struct {
        double at;
        t_atom_long step;
        double moved;
    } cases[] = {{125000, 0, 0}, {170000, 1, 0.4}};
    for (const auto &c : cases) {
        // Set anew in each round, because the first case leaves the player on step 0.
        p.x->stepindex = 1;
        p.at(c.at, false);
        s_movie.sent.clear();
        s_movie.positions.clear();
        lessonwindow_prev(p.x);
        EXPECT_EQ(p.x->stepindex, c.step) << c.at;
        ASSERT_FALSE(s_movie.positions.empty()) << c.at;
        EXPECT_DOUBLE_EQ(s_movie.positions.back(), c.moved) << c.at;
        // The movie was stopped, and going back must not start it.
        EXPECT_FALSE(sent("resume")) << c.at;
    }
    EXPECT_EQ(object_attr_getlong(p.x->prevbox, sym("ignoreclick")), 0);
}

TEST(LessonPlayer, TheTimeRowShowsMinutesAndSeconds)
{
    t_lesson *l = open_lesson("time.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // Changed in both places, as the player already took its copy when it was made. The value is 1
    // ms short of five minutes, to show that seconds are cut and not rounded: 299999 gives 04:59,
    // and 125500 gives 02:05.
    s_movie.duration = 299999;
    p.x->duration = 299999;
    p.at(125500, false);
    EXPECT_EQ(text_of(p.x->timebox), "02:05 / 04:59");
    char text[64];
    // A duration under one second must still give a full text.
    lessonwindow_formattime(0, 100, text, sizeof text);
    EXPECT_STREQ(text, "00:00 / 00:00");
}

TEST(LessonPlayer, ScrubbingPausesWhilePlayingAndResumesAfter)
{
    t_lesson *l = open_lesson("scrub.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // Plays a whole drag: the slider gets its value first, then the player hears press, drag and
    // release in that order. All three are needed, since the release is what ends the drag and may
    // resume the movie.
    const auto scrub = [&](double value) {
        t_atom a;
        atom_setfloat(&a, value);
        object_method_typed(p.x->scrubbox, sym("set"), 1, &a, nullptr);
        for (const char *m : {"mousedown", "mousedrag", "mouseup"})
            lessonwindow_scrub(p.x, sym(m));
    };
    for (const bool playing : {true, false}) {
        p.at(10000, playing);
        // Cleared after the poll and before the drag, so that only the drag's own messages are
        // counted.
        s_movie.sent.clear();
        scrub(0.5);
        // Half of 300000 is 150000, inside the second step. The pause is sent even if the movie
        // was stopped; the resume comes only if it was playing before.
        EXPECT_EQ(p.x->stepindex, 1) << playing;
        EXPECT_TRUE(sent("pause")) << playing;
        EXPECT_EQ(sent("resume"), playing) << playing;
    }
    // Past the last step's stop no step holds the time: only the dot moves.
    p.x->stepindex = 0;
    p.at(1000, false);
    s_movie.positions.clear();
    // The full value means 300000, one past the last stop at 299999.
    scrub(1.0);
    EXPECT_EQ(p.x->stepindex, 0);
    EXPECT_TRUE(s_movie.positions.empty());
}

TEST(LessonPlayer, TheScrubDotFollowsTheClickInsideItsMargins)
{
    t_lesson *l = open_lesson("dot.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    p.layout(320, 600); // the scrubber is 120 wide
    using Mouse = void (*)(t_object *, t_object *, t_pt, long);
    // The signature is given by hand and unchecked: the box, the view, the point and the
    // modifiers. The view may be null for this method, as the call below shows.
    auto down =
        reinterpret_cast<Mouse>(reinterpret_cast<void (*)()>(zgetfn(p.x->scrubbox, sym("mousedown"))));
    ASSERT_TRUE(down);
    // The ends lie inside the box: 3 already gives 0, and 116.5 of 120 already gives 1, so a click
    // close to an edge is held within the range. The middle, 60, gives one half.
    const struct {
        double x, value;
    } cases[] = {{3, 0}, {116.5, 1}, {60, 0.5}};
    for (const auto &c : cases) {
        down(p.x->scrubbox, nullptr, t_pt{c.x, 5}, 0);
        double v = -1;
        object_method(p.x->scrubbox, sym("getvalue"), &v);
        EXPECT_DOUBLE_EQ(v, c.value) << c.x;
    }
}

TEST(LessonPlayer, APageLessonStartsWithNextAndLoadsAddressesWithoutItsFolder)
{
    t_lesson *l = open_lesson("pages_http.kivlesson", R"({
        "metadata" : { "title" : "Web" },
        "files" : { "start_patcher" : "none.kivpat", "html" : "missing", "htmlintro" : "http://localhost/intro" },
        "steps" : [ { "name" : "http://localhost/one" }, { "name" : "http://localhost/two" } ] })");
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // Reads the address from the browser object held in the player's box, not from the box itself;
    // an unset address gives an empty string.
    const auto url = [&] {
        t_symbol *u = object_attr_getsym(jbox_get_object(p.x->playerbox), sym("url"));
        return std::string(u ? u->name : "");
    };
    EXPECT_EQ(url(), "http://localhost/intro");
    // The first step forward leaves the introduction and shows step 0. The index therefore moves
    // only with the second call.
    lessonwindow_next(p.x, 0);
    EXPECT_EQ(p.x->intro, 0);
    EXPECT_EQ(p.x->stepindex, 0);
    EXPECT_EQ(url(), "http://localhost/one");
    lessonwindow_next(p.x, 0);
    EXPECT_EQ(p.x->stepindex, 1);
    EXPECT_EQ(url(), "http://localhost/two");
    // The folder "missing" does not exist, so the path stays 0, and the addresses load all the
    // same because they do not need it.
    EXPECT_EQ(l->htmlpath, 0);
    // No pop-up for pages.
    EXPECT_EQ(p.x->desc, nullptr);
}

TEST(LessonPlayer, APageLessonReadsItsPagesFromItsFolderOrShowsNothingWithout)
{
    // Only the first page is written, as the test does not go beyond it.
    std::ofstream(scratch() / "pages" / "one.html") << "<html><body>one</body></html>";
    const struct {
        const char *file, *folder;
        bool loads;
    } cases[] = {{"pages_local.kivlesson", "pages", true}, {"pages_missing.kivlesson", "nowhere", false}};
    for (const auto &c : cases) {
        t_lesson *l = open_lesson(c.file, std::string(R"({ "metadata" : { "title" : "Local" },
            "files" : { "start_patcher" : "none.kivpat", "html" : ")") +
                                              c.folder + R"(" },
            "steps" : [ { "name" : "one.html" }, { "name" : "two.html" } ] })");
        ASSERT_TRUE(l) << c.file;
        Player p(l);
        ASSERT_TRUE(p.x) << c.file;
        // One step forward is enough to reach the first page, even though this lesson names no
        // introduction.
        lessonwindow_next(p.x, 0);
        t_symbol *u = object_attr_getsym(jbox_get_object(p.x->playerbox), sym("url"));
        const std::string url = u ? u->name : "";
        // Looks for the file name only, since the rest of the address depends on the temporary
        // folder.
        EXPECT_EQ(url.find("one.html") != std::string::npos, c.loads) << c.file << " " << url;
        EXPECT_EQ(l->htmlpath != 0, c.loads) << c.file;
    }
}

TEST(LessonPlayer, CompletionIsRecordedOnceWhenTheLastStepBecomesCurrent)
{
    struct Listener {
        t_object ob;
    };
    // Static so that the method below can count without capturing: a lambda with captures could
    // not become a function pointer. It also has to be set to 0 before counting.
    static int heard = 0;
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("playertestlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(k, fm(+[](Listener *, t_symbol *, t_symbol *msg, void *, void *) -> t_kiv_err {
                            // Symbols of the same name are the same pointer, so comparing pointers
                            // is enough.
                            if (msg == gensym("lesson_status_changed"))
                                heard++;
                            return 0;
                        }),
                        "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // The calendar records once the recent files are read, as in the program.
    recent_init();
    auto *ear = static_cast<t_object *>(object_alloc(c));
    // Status changes are announced by this one object, so the listener attaches to it and not to
    // the lesson.
    object_attach_byptr_register(ear, lesson_getheadmaster(), sym("nobox"));

    t_lesson *l = open_lesson("complete.kivlesson", k_movie);
    ASSERT_TRUE(l);
    {
        Player p(l);
        ASSERT_TRUE(p.x);
        // Set after the player is made, so that anything announced while opening does not count.
        heard = 0;
        lessonwindow_playpause(p.x);
        EXPECT_EQ(p.x->completed, 0);
        // Reaches the last step three times and goes back each time. Completion must be announced
        // on the first visit only, hence the single message expected below.
        for (int i = 0; i < 3; i++) {
            lessonwindow_next(p.x, 0);
            lessonwindow_prev(p.x);
        }
        EXPECT_EQ(p.x->completed, 1);
        EXPECT_EQ(heard, 1);
    }
    long state = -1;
    lesson_status(l, nullptr, &state);
    EXPECT_EQ(state, LESSON_COMPLETED);

    // A lesson of one step is complete as soon as its player shows it.
    t_lesson *one = open_lesson("onestep.kivlesson", R"({
        "metadata" : { "title" : "One" }, "files" : { "start_patcher" : "none.kivpat" },
        "steps" : [ { "name" : "http://localhost/only" } ] })");
    ASSERT_TRUE(one);
    // With one step the first is also the last, so no call to next is needed.
    Player q(one);
    ASSERT_TRUE(q.x);
    EXPECT_EQ(q.x->completed, 1);
    // Detached before it is freed, so that later announcements, such as any from closing the
    // remaining player, do not go to a dead object.
    object_detach_byptr(ear, lesson_getheadmaster());
    object_free(ear);
}

TEST(LessonPlayer, CommandsAndTheToolbarCaption)
{
    t_lesson *with = open_lesson("answer.kivlesson", k_movie);
    t_lesson *without = open_lesson("noanswer.kivlesson", R"({
        "metadata" : { "title" : "No answer" }, "files" : { "start_patcher" : "none.kivpat" },
        "steps" : [ { "name" : "http://localhost/only" } ] })");
    ASSERT_TRUE(with && without);
    Player a(with), b(without);
    ASSERT_TRUE(a.x && b.x);
    // Two answers come back: whether the command is known, through the pointer, and whether it is
    // enabled, as the return value. The return type is a pointer, so it goes through intptr_t to
    // become a number. A disabled command must still be reported as handled.
    const auto enabled = [](t_lessonwindow *x, const char *command) {
        long handled = 0;
        const long on = long(
            reinterpret_cast<intptr_t>(object_method(&x->ob, sym("updatecommand"), sym(command), &handled)));
        EXPECT_EQ(handled, 1) << command;
        return on;
    };
    // The difference between the two lessons is the end patcher, which only the first one names.
    EXPECT_EQ(enabled(a.x, "showanswer"), 1);
    EXPECT_EQ(enabled(b.x, "showanswer"), 0);
    EXPECT_EQ(enabled(a.x, "lesson_related"), 0);
    EXPECT_EQ(enabled(a.x, "autostop"), 1);

    // The player sets the pointer only for items it names itself; one left null means that the
    // caption is not changed. A returned string belongs to the caller and is freed here after
    // copying.
    const auto caption = [&](const char *item, long open) {
        char *answer = nullptr;
        object_method(&a.x->ob, sym("caption"), sym(item), reinterpret_cast<void *>(open), &answer);
        std::string s = answer ? answer : "(untouched)";
        if (answer)
            sysmem_freeptr(answer);
        return s;
    };
    EXPECT_EQ(caption("lessonbrowser", 1), "Hide Lesson");
    EXPECT_EQ(caption("lessonbrowser", 0), "Show Lesson");
    EXPECT_EQ(caption("sidebar", 1), "(untouched)");
}

TEST(LessonPlayer, ClosingTheWorkPatcherEndsThePlayerAndAnnouncesIt)
{
    t_lesson *l = open_lesson("close.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // The lesson hears its work patcher go as the program attaches it.
    object_attach_byptr_register(&l->ob, p.work, sym("nobox"));
    // Freeing the patcher notifies the lesson attached above, which then drops its links to both
    // patcher and window. The player must not be used from here on.
    object_free(p.work);
    // Keeps the Player's destructor from freeing the patcher a second time.
    p.work = nullptr;
    EXPECT_EQ(l->workpatcher, nullptr);
    EXPECT_EQ(l->window, nullptr);
    long state = -1;
    lesson_status(l, nullptr, &state);
    EXPECT_NE(state, LESSON_INPROGRESS);
}

TEST(LessonDescription, TheCompletionPopUpsReplayStartsTheLessonAgain)
{
    t_lesson *l = open_lesson("replay.kivlesson", k_movie);
    ASSERT_TRUE(l);
    Player p(l);
    ASSERT_TRUE(p.x);
    // Played to the first step's end, then on to the end of the movie.
    lessonwindow_playpause(p.x);
    p.at(120000, true);
    lessonwindow_playpause(p.x);
    p.at(299950, true);
    ASSERT_TRUE(p.x->desc);
    t_lessondesc *d = p.x->desc;
    // Checked before its boxes are used, because the introduction and step pop-ups use the same
    // pointer in the player.
    ASSERT_EQ(d->step, k_lessondesc_completed);
    ASSERT_TRUE(d->savebox && d->closebox && d->replaybox);
    EXPECT_EQ(p.x->stepindex, 1);
    // Cleared so that the resume and position found below can only come from the replay button.
    s_movie.sent.clear();
    s_movie.positions.clear();
    // The button's press reaches the player through the low-priority queue.
    object_notify(d->replaybox, sym("mousedown"), nullptr);
    // Without this the press would still be waiting and the step index would still be 1.
    sched_dequeue();
    EXPECT_EQ(p.x->stepindex, 0);
    EXPECT_TRUE(sent("resume"));
    ASSERT_FALSE(s_movie.positions.empty());
    EXPECT_DOUBLE_EQ(s_movie.positions.back(), 0);
}

TEST(LessonDescription, SizeAndPlaceOfThePopUp)
{
    // Three lines measured 14.6 high.
    EXPECT_EQ(lessondesc_stepheight(3, 14.6), 92);
    const t_rect owner{100, 50, 900, 600};
    lessondesc_setuserorigin(20, 10);
    // The pop-up's right edge is placed at the owner's left plus the anchor at 580 plus the user's
    // offset: 100 + 580 + 20 = 700, less the width of 220 gives 480. The top is 50 + 10 = 60.
    t_rect r = lessondesc_placement(2, owner, 580, 220, 92);
    EXPECT_EQ(r.x, 100 + 580 + 20 - 220);
    EXPECT_EQ(r.y, 60);
    // After a drag the next pop-up goes where the last was left.
    lessondesc_setuserorigin(-40, 120);
    r = lessondesc_placement(3, owner, 580, 220, 92);
    EXPECT_EQ(r.x, 100 + 580 - 40 - 220);
    EXPECT_EQ(r.y, 170);
    // The introduction is centred on the anchor, 30 below the view's top.
    r = lessondesc_placement(k_lessondesc_intro, owner, 580, 300, 200);
    // The introduction ignores the user's offset: with the dragged values its top would be 170 and
    // not 80. Half of its width of 300 is taken off the anchor to centre it.
    EXPECT_EQ(r.x, 100 + 580 - 150);
    EXPECT_EQ(r.y, 80);
    // The offset outlives the test, so it is put back to the values set at the start.
    lessondesc_setuserorigin(20, 10);
}
