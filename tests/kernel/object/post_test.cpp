/*
 * Posts through each of the console calls and checks the rows that reach the queue, or for cpost
 * the text on standard error. A test posts, empties the queue with drain_rows and compares text,
 * poster name, kind and flags. The queue, the mirror flag, the cpost decision and KIV_LOGGING
 * belong to the whole process, so the fixture empties the queue around every test and with_logging
 * puts the environment and the decision back. Two small classes made here show where a row's
 * poster name comes from.
 */
#include "kiv.h"

#include "kernel/console/postqueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Row {
    std::string text;
    std::string refname;
    int kind;
    int flags;
};

std::vector<Row> drain_rows()
{
    std::vector<Row> rows;
    for (Postrow *r : postqueue_console().drain()) {
        // Text and name are copied out before postrow_free, since the queue's row must not be read
        // after it.
        rows.push_back({r->text, postrow_refnametext(r), r->kind, r->flags});
        postrow_free(r);
    }
    return rows;
}

class Posting : public ::testing::Test
{
  protected:
    void SetUp() override { drain_rows(); }
    void TearDown() override
    {
        g_kiv_mirrortoconsole = 0;
        drain_rows();
    }
};

// Runs `fn` with cpost's decision reset and KIV_LOGGING set to `value`
// (unset for null), and answers what it wrote to standard error.
template <class Fn> std::string with_logging(const char *value, Fn fn)
{
    const char *old = std::getenv("KIV_LOGGING");
    // The string behind getenv's pointer may change or go once the environment is altered, so it
    // is copied; later, old only tells a set variable from an unset one.
    std::string saved = old ? old : "";
    int32_t decided = gDisableCpost;
    if (value)
        setenv("KIV_LOGGING", value, 1);
    else
        unsetenv("KIV_LOGGING");
    // -1 means undecided: the next cpost looks at the environment again instead of keeping an
    // earlier answer.
    gDisableCpost = -1;
    testing::internal::CaptureStderr();
    fn();
    std::string log = testing::internal::GetCapturedStderr();
    if (old)
        setenv("KIV_LOGGING", saved.c_str(), 1);
    else
        unsetenv("KIV_LOGGING");
    gDisableCpost = decided;
    return log;
}

TEST_F(Posting, EachCallHandsOneRowWithItsLevel)
{
    post("p %d", 1);
    error("e %s", "x");
    warn("w");
    bug("b");
    object_post(nullptr, "op");
    object_error(nullptr, "oe");
    object_warn(nullptr, "ow");
    object_bug(nullptr, "ob");
    poststring("ps");
    std::vector<Row> rows = drain_rows();
    // In posting order. The kind is the level: 0 for post and poststring, 1 for error, 2 for warn,
    // 3 for bug, with or without an object.
    struct Expect {
        const char *text;
        int kind;
    } expected[] = {{"p 1", 0}, {"e x", 1}, {"w", 2},  {"b", 3}, {"op", 0},
                    {"oe", 1},  {"ow", 2},  {"ob", 3}, {"ps", 0}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].text, expected[i].text);
        EXPECT_EQ(rows[i].kind, expected[i].kind) << expected[i].text;
        EXPECT_EQ(rows[i].flags, 7);
        EXPECT_EQ(rows[i].refname, ""); // no poster, no prefix
    }
}

TEST_F(Posting, LongLinesAreCutAndPercentSignsSurvive)
{
    std::string longtext(5000, 'x');
    post("%s", longtext.c_str());
    // The text is an argument and must not be formatted again on its way: its "%d" and "%s" have
    // no values behind them.
    post("%s", "100% %d %s");
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, std::string(2047, 'x'));
    EXPECT_EQ(rows[1].text, "100% %d %s");
}

TEST_F(Posting, TrailingLineEndsAreRemoved)
{
    // Only the run of "\r" and "\n" at the very end goes: "a\nb\n" loses one character and "\rx"
    // none. "\n\n" shrinks to empty text but still makes a row.
    struct Case {
        const char *posted, *stored;
    } cases[] = {
        {"abc\r\n\n", "abc"},
        {"\n\n", ""},
        {"a\nb\n", "a\nb"},
        {"\rx", "\rx"},
    };
    for (const Case &c : cases)
        post("%s", c.posted);
    xsetpost();
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[i].text, cases[i].stored);
    EXPECT_EQ(rows.back().text, ""); // xsetpost: one empty row
}

TEST_F(Posting, PostsFromManyThreadsAllArriveWhole)
{
    constexpr int k_threads = 8, k_posts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < k_posts; ++i)
                post("thread %d line %d", t, i);
        });
    for (auto &th : threads)
        th.join();
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), size_t(k_threads * k_posts));
    // next[t] is the line number due from thread t. Rows of different threads may mix, but those
    // of one thread must count 0, 1, 2 and so on, up to 1600 rows in all.
    std::vector<int> next(k_threads, 0);
    for (const Row &r : rows) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(r.text.c_str(), "thread %d line %d", &t, &i), 2) << r.text;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, k_threads);
        EXPECT_EQ(i, next[size_t(t)]++) << "rows of one thread keep their order";
    }
}

TEST_F(Posting, MirrorWritesEachLineToTheLogOnce)
{
    g_kiv_mirrortoconsole = 1;
    std::string log = with_logging(nullptr, [] { post("a"); });
    // The line end is added for the log. The row still reaches the queue, so the mirror is a
    // second copy, not a detour.
    EXPECT_EQ(log, "a\n");
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "a");
}

TEST_F(Posting, CpostIsSilencedOnlyByExactlyDisabled)
{
    // The comparison is exact: a capital letter or a trailing space keeps logging on, and so does
    // an empty or unset variable.
    struct Case {
        const char *value;
        bool silent;
    } cases[] = {
        {"disabled", true}, {"Disabled", false}, {"disabled ", false}, {"", false}, {nullptr, false},
    };
    for (const Case &c : cases) {
        std::string log = with_logging(c.value, [] { cpost("line %d%%\n", 7); });
        EXPECT_EQ(log, c.silent ? "" : "line 7%\n") << (c.value ? c.value : "(unset)");
    }
}

TEST_F(Posting, CpostDecidesOnceAtTheFirstCall)
{
    // Changing the variable between the two calls alters nothing, in either direction.
    // with_logging undoes that change and resets the decision, so the second half starts afresh.
    std::string log = with_logging(nullptr, [] {
        cpost("first\n");
        setenv("KIV_LOGGING", "disabled", 1);
        cpost("second\n");
    });
    EXPECT_EQ(log, "first\nsecond\n");

    log = with_logging("disabled", [] {
        cpost("first\n");
        unsetenv("KIV_LOGGING");
        cpost("second\n");
    });
    EXPECT_EQ(log, "");
}

TEST_F(Posting, PostatomPostsTheAtomsTextOrNothing)
{
    t_atom atoms[6];
    atom_setlong(&atoms[0], 42);
    atom_setsym(&atoms[1], gensym("50%"));
    atom_setfloat(&atoms[2], 1.5);
    // This atom and the two after it are to post nothing, like the null pointer below: seven calls
    // leave three rows.
    atoms[3].type = A_NOTHING;
    atoms[4].type = A_SEMI;
    atoms[5].type = 99;
    for (const t_atom &a : atoms)
        postatom(&a);
    postatom(nullptr);
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 3u) << "atoms without a text form post nothing";
    EXPECT_EQ(rows[0].text, "42");
    EXPECT_EQ(rows[1].text, "50%");
    EXPECT_EQ(rows[2].text, "1.50");

    // A symbol longer than a line is cut like any line.
    std::string huge(5000, 's');
    t_atom longsym;
    atom_setsym(&longsym, gensym(huge.c_str()));
    postatom(&longsym);
    rows = drain_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text.size(), 2047u);
}

TEST_F(Posting, DictionaryCallsIgnoreNull)
{
    postdictionary(nullptr);
    object_postdictionary(nullptr, nullptr);
    EXPECT_TRUE(drain_rows().empty());
}

TEST_F(Posting, PostdictionaryPostsTheJsonTextAsOneCutLine)
{
    t_dictionary *d = dictionary_new();
    ASSERT_NE(d, nullptr);
    dictionary_appendlong(d, gensym("n"), 7);
    postdictionary(d);
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].text.find("\"n\""), std::string::npos) << rows[0].text;
    EXPECT_EQ(rows[0].kind, 0);
    EXPECT_EQ(rows[0].flags, 7);

    dictionary_appendstring(d, gensym("long"), std::string(3000, 'x').c_str());
    postdictionary(d);
    rows = drain_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text.size(), 2047u);
    object_free(d);
}

TEST_F(Posting, ObjectPostdictionaryPostsTheReadableTextWhole)
{
    t_dictionary *d = dictionary_new();
    ASSERT_NE(d, nullptr);
    object_postdictionary(nullptr, d);
    EXPECT_TRUE(drain_rows().empty()) << "an empty dictionary has no text to post";

    dictionary_appendstring(d, gensym("long"), std::string(3000, 'x').c_str());
    object_postdictionary(nullptr, d);
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GT(rows[0].text.size(), 3000u) << "not cut to a line";
    // rfind from position 0 is a prefix test: the text must begin with the bare key, without the
    // brace or quotes of JSON.
    EXPECT_EQ(rows[0].text.rfind("long", 0), 0u) << rows[0].text.substr(0, 40);
    object_free(d);
}

TEST_F(Posting, SymbolPostsKeepTheirTextUnchanged)
{
    // On the main thread the post happens before the call returns.
    error_sym(nullptr, gensym("50% %s off"));
    post_sym(nullptr, gensym("plain"));
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "50% %s off");
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_EQ(rows[1].text, "plain");
    EXPECT_EQ(rows[1].kind, 0);
}

// The t_object comes first because the memory from object_alloc is used both as a Poster and as
// the object at its start.
struct Poster {
    t_object ob;
    const char *name;
};

// With a null name, s is left untouched, which means no answer; an empty name does answer, with
// the empty symbol.
void poster_postname(Poster *x, t_symbol **s)
{
    if (x->name)
        *s = gensym(x->name);
}

t_kivclass *poster_class(const char *classname)
{
    t_kivclass *c = class_new(classname, nullptr, nullptr, sizeof(Poster), nullptr, 0, 0);
    class_addmethod(c, reinterpret_cast<method>(reinterpret_cast<void (*)()>(poster_postname)), "postname",
                    A_CANT, 0);
    return c;
}

TEST_F(Posting, RowsNameThePosterByPostnameElseByClass)
{
    static t_kivclass *s_plain = poster_class("posttester");
    static t_kivclass *s_patcher = poster_class("jpatcher");
    // Null and "" both fall back to the class name, and the class "jpatcher" is shown as
    // "patcher".
    struct Case {
        t_kivclass *c;
        const char *postname;
        const char *shown;
    } cases[] = {
        {s_plain, nullptr, "posttester"},
        {s_plain, "", "posttester"},
        {s_plain, "voice 3", "voice 3"},
        {s_patcher, nullptr, "patcher"},
    };
    for (const Case &c : cases) {
        auto *x = static_cast<Poster *>(object_alloc(c.c));
        ASSERT_NE(x, nullptr);
        x->name = c.postname;
        object_error(&x->ob, "oops");
        std::vector<Row> rows = drain_rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].refname, c.shown);
        EXPECT_EQ(rows[0].text, "oops") << "the name travels with the row, not in the text";
        object_free(x);
    }

    // A forwarded post from a poster without "info" is a normal row of its own.
    auto *probe = static_cast<Poster *>(object_alloc(s_plain));
    probe->name = nullptr;
    char text[] = "forwarded\n";
    // Kind 4 goes in, but the row is expected with kind 0. The line end is cut from text itself,
    // hence a writable array, and the second call gets it already trimmed.
    object_poststring(&probe->ob, 4, 7, text);
    object_poststring(nullptr, 4, 7, text);
    std::vector<Row> forwarded = drain_rows();
    ASSERT_EQ(forwarded.size(), 2u);
    EXPECT_EQ(forwarded[0].kind, 0);
    EXPECT_EQ(forwarded[0].refname, "posttester");
    EXPECT_EQ(forwarded[1].text, "forwarded");
    EXPECT_STREQ(text, "forwarded") << "line ends are removed in the caller's buffer";
    object_free(probe);

    // Something that is not an object is named by nothing.
    t_object fake{};
    object_post(&fake, "stray");
    std::vector<Row> rows = drain_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].refname, "");
}

} // namespace
