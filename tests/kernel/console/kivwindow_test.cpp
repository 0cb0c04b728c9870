#include "kiv.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/msg_stack.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>
#include <cstring>

namespace
{

struct Poster {
    t_object ob;
    t_object *shown; // what "info" names, when set
    t_atom_long tag;
};

void poster_info(Poster *x, t_object **shown, t_atom_long *tag)
{
    if (x->shown) {
        *shown = x->shown;
        *tag = x->tag;
    }
}

t_kivclass *poster_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c = class_new("consoletester", nullptr, nullptr, sizeof(Poster), nullptr, 0, 0);
        class_addmethod(c, as_method(poster_info), "info", A_CANT, 0);
        return c;
    }();
    return s_class;
}

Poster *new_poster()
{
    auto *p = static_cast<Poster *>(object_alloc(poster_class()));
    p->shown = nullptr;
    p->tag = 0;
    return p;
}

// Hears what a console tells its clients.
struct Listener {
    t_object ob;
    std::vector<std::string> *heard;
};

void listener_notify(Listener *x, t_symbol *, t_symbol *msg, t_object *, void *data)
{
    std::string what = msg->name;
    if (what == "kivwindow_updated")
        what += data == nullptr ? " null" : (reinterpret_cast<intptr_t>(data) < 0 ? " -1" : " 1");
    x->heard->push_back(what);
}

t_kivclass *listener_class()
{
    static t_kivclass *s_class = [] {
        t_kivclass *c = class_new("consolelistener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(c, as_method(listener_notify), "notify", A_CANT, 0);
        return c;
    }();
    return s_class;
}

t_object *ob(t_kivwindow *c)
{
    return reinterpret_cast<t_object *>(c);
}

void postto(t_kivwindow *c, t_object *x, long kind, long flags, const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    kivwindow_poststring(c, x, kind, flags, buf.data());
}

std::vector<std::string> texts(t_kivwindow *c)
{
    std::vector<std::string> out;
    for (long i = 0; i < kivwindow_getsize(c); ++i) {
        char *text = nullptr;
        kivwindow_getdata(c, i, nullptr, nullptr, nullptr, nullptr, &text, nullptr);
        out.emplace_back(text);
    }
    return out;
}

class Console : public testing::Test
{
  protected:
    void SetUp() override
    {
        console_rows();
        console = kivwindow_new();
        ASSERT_NE(console, nullptr);
        listener = static_cast<Listener *>(object_alloc(listener_class()));
        listener->heard = &heard;
        object_attach_byptr_register(&listener->ob, ob(console), gensym("nobox"));
    }
    void TearDown() override
    {
        object_detach_byptr(&listener->ob, ob(console));
        object_free(listener);
        object_free(console);
    }
    // Runs the main thread's passes until the ring is empty; the rows moved
    // by each pass.
    std::vector<long> pump()
    {
        std::vector<long> passes;
        while (long n = kivwindow_qfn(console))
            passes.push_back(n);
        kivwindow_pvqfn(console);
        return passes;
    }
    t_kivwindow *console = nullptr;
    Listener *listener = nullptr;
    std::vector<std::string> heard;
};

TEST_F(Console, PostsFromFourThreadsArriveInChunksWithErrorCountsAndTables)
{
    Poster *posters[4];
    for (auto &p : posters)
        p = new_poster();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                postto(console, &posters[t]->ob, i % 10 == 0 ? 1 : 0, 7,
                       "t" + std::to_string(t) + " " + std::to_string(i));
        });
    for (auto &th : threads)
        th.join();
    std::vector<long> passes = pump();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.front(), POSTQUEUE_DEFAULT_CHUNK) << "one chunk per pass";
    EXPECT_EQ(kivwindow_getsize(console), 8000);
    EXPECT_EQ(kivwindow_errorcount(console), 800);
    EXPECT_EQ(kivwindow_classcount(console, gensym("consoletester")), 8000);
    for (auto *p : posters)
        EXPECT_TRUE(kivwindow_hasobject(console, &p->ob));
    // Each thread's rows keep their order.
    std::vector<int> next(4, 0);
    for (const std::string &t : texts(console)) {
        int th = t[1] - '0';
        EXPECT_EQ(t, "t" + std::to_string(th) + " " + std::to_string(next[th]));
        ++next[th];
    }
    EXPECT_EQ(heard.front(), "add");
    EXPECT_EQ(heard.back(), "kivwindow_updated -1") << "the error count changed too";

    // Clearing resets the indicators and keeps the filter tables.
    heard.clear();
    kivwindow_clear(console);
    EXPECT_EQ(kivwindow_getsize(console), 0);
    EXPECT_EQ(kivwindow_errorcount(console), 0);
    EXPECT_EQ((std::vector<std::string>{"kivwindow_updated null", "clear"}), heard);
    EXPECT_TRUE(kivwindow_hasobject(console, &posters[0]->ob));
    for (auto *p : posters)
        object_free(p);
}

TEST_F(Console, TheFlagProtocolOpensShowsAppendsAndClosesRows)
{
    Poster *a = new_poster(), *b = new_poster();
    struct Step {
        t_object *x;
        long flags;
        const char *text;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<std::string> stored;
    } cases[] = {
        // Opened, shown (the showing post's own text is dropped), closed.
        {{{&a->ob, 2, "open"}, {&a->ob, 4, "dropped"}, {&a->ob, 1, "end"}}, {"open end"}},
        // Another object's row closes the pending one with its text.
        {{{&a->ob, 2, "mine"}, {&b->ob, 8, "theirs"}}, {"mine theirs"}},
        // Continued rows append; an ending row closes and stores once.
        {{{&a->ob, 2, "one"}, {&a->ob, 2, "two"}, {&a->ob, 1, "three"}}, {"one two three"}},
        // Flags 0 and no pending row: nothing.
        {{{&a->ob, 0, "lost"}}, {}},
        // Line ends only: an empty row.
        {{{&a->ob, 7, "\r\n\n"}}, {""}},
    };
    for (const Case &c : cases) {
        kivwindow_clear(console);
        for (const Step &s : c.steps)
            postto(console, s.x, 0, s.flags, s.text);
        pump();
        EXPECT_EQ(texts(console), c.stored) << c.steps.front().text;
    }
    object_free(a);
    object_free(b);
}

TEST_F(Console, ForwardedPostsShowTheNamedObjectAndFreedPostersAreNotHandedOut)
{
    Poster *probe = new_poster(), *target = new_poster();
    probe->shown = &target->ob;
    probe->tag = 42;
    postto(console, &probe->ob, 4, 7, "value 3");
    pump();
    ASSERT_EQ(kivwindow_getsize(console), 1);
    void *row = nullptr;
    t_object *obj = nullptr;
    long kind = -1;
    kivwindow_getdata(console, 0, &row, &obj, nullptr, nullptr, nullptr, &kind);
    EXPECT_EQ(obj, &target->ob);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(static_cast<Postrow *>(row)->tag, 42);
    EXPECT_EQ(kivwindow_errorcount(console), 0) << "forwarded rows are no errors";

    t_object *past = &target->ob;
    kivwindow_getdata(console, 1, nullptr, &past, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(past, nullptr) << "past the end only the object is set";

    object_free(target);
    kivwindow_getdata(console, 0, nullptr, &obj, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(obj, nullptr) << "a freed poster is no longer handed out";
    std::vector<Postrow *> rows = {static_cast<Postrow *>(row)};
    EXPECT_EQ(kivwindow_gettext(rows), "consoletester: value 3\n");
    // The text goes into the caller's handle, which it grows.
    t_handle all = sysmem_newhandle(0);
    ASSERT_NE(all, nullptr);
    object_method(ob(console), gensym("getalltext"), all);
    EXPECT_EQ(sysmem_handlesize(all), long(std::strlen("consoletester: value 3\n") + 1));
    EXPECT_STREQ(*all, "consoletester: value 3\n");
    sysmem_freehandle(all);

    kivwindow_delete(console, rows);
    EXPECT_EQ(kivwindow_getsize(console), 0);
    object_free(probe);
}

TEST_F(Console, BadTextsAreShownCut)
{
    std::string huge(3 * 1024 * 1024, 'x');
    postto(console, nullptr, 0, 7, huge);
    postto(console, nullptr, 0, 7, std::string("bad \xff\xc3 then \xc3\xa9 \xed\xa0\x80!"));
    pump();
    std::vector<std::string> t = texts(console);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].size(), POSTROW_MAX_TEXT + 6);
    EXPECT_EQ(t[0].substr(t[0].size() - 6), " [...]");
    EXPECT_EQ(t[1], "bad ?? then \xc3\xa9 ??\?!");
}

// The debugger's nested loop runs only the system queue: rows posted while
// it holds the program reach the console there, and afterwards the usual
// way again.
TEST_F(Console, WhileTheDebuggerHoldsTheProgramRowsStillArrive)
{
    trace_enable(1);
    postto(console, nullptr, POST_LEVEL_POST, 7, "held");
    sysqelem_dequeue();
    trace_enable(0);
    EXPECT_EQ(texts(console), (std::vector<std::string>{"held"}));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "add"), heard.end());
    postto(console, nullptr, POST_LEVEL_POST, 7, "free");
    sysqelem_dequeue();
    EXPECT_EQ(texts(console).size(), 1u) << "without the debugger the rows wait for the main thread's pass";
    pump();
    EXPECT_EQ(texts(console), (std::vector<std::string>{"held", "free"}));
}

TEST(ConsoleObject, ThePostPathFillsTheProcessWideConsole)
{
    console_rows();
    t_kivwindow *c = kivwindow_instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(gensym("__kivwindow__")->thing, ob(c));
    kivwindow_clear(c);
    post("hello");
    error("trouble");
    testing::internal::CaptureStderr();
    while (postqueue_transfer() > 0) {
    }
    testing::internal::GetCapturedStderr();
    kivwindow_pvqfn(c);
    EXPECT_EQ(texts(c), (std::vector<std::string>{"hello", "trouble"}));
    EXPECT_EQ(kivwindow_errorcount(c), 1);
    long size = -1;
    object_method(ob(c), gensym("getsize"), &size);
    EXPECT_EQ(size, 2);
    kivwindow_clear(c);
}

} // namespace
