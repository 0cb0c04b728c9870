/*
 * Checks who hears the kernel's errors: catcher objects turn each "error" message into a string,
 * and the tests compare those strings after posting errors. A catcher is told either through the
 * outlet of an "error" box or by subscribing itself with error_subscribe. The list of subscribers
 * is shared by the whole process, so each test frees its boxes or unsubscribes its objects before
 * it ends.
 */
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include "kernel/console/postqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records every "error" message it gets as text, one string per message.
struct Catcher {
    // The header comes first so that a Catcher can be passed as a t_object. The strings live
    // outside, behind a borrowed pointer, because object_alloc runs no C++ constructor; the vector
    // must outlive the catcher.
    t_object ob;
    std::vector<std::string> *got;
};

// Longs get an L and floats an F, while symbols stay bare, so a number can be told from a word
// spelled the same: "plain" followed by the long 1 gives "plain L1".
std::string describe(long ac, t_atom *av)
{
    std::string out;
    for (long i = 0; i < ac; i++) {
        if (i)
            out += ' ';
        switch (av[i].type) {
        case A_LONG:
            out += "L" + std::to_string(av[i].value.w_long);
            break;
        case A_FLOAT:
            out += "F" + std::to_string(av[i].value.w_float);
            break;
        case A_SYM:
            out += av[i].value.w_sym->name;
            break;
        default:
            out += "?";
        }
    }
    return out;
}

void catcher_error(Catcher *x, t_symbol *, long ac, t_atom *av)
{
    if (x->got)
        x->got->push_back(describe(ac, av));
}

t_kivclass *catcher_class()
{
    // A static local, so the class is built and registered on first use only.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("errorsub_test_catcher", nullptr, nullptr, sizeof(Catcher), nullptr, 0);
        class_addmethod(k, kiv_fn<method>(catcher_error), "error", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A poster whose console name is its class name, and an object that does
// not understand "error".
t_kivclass *plain_class(const char *name)
{
    // Each call registers a class, so callers keep the result in a static and ask once per name.
    t_kivclass *k = class_new(name, nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("nobox"), k);
    return k;
}

Catcher *make_catcher(std::vector<std::string> *got)
{
    auto *x = static_cast<Catcher *>(object_alloc(catcher_class()));
    x->got = got;
    return x;
}

// A negative arg stands for creating the box with no argument: the atom is still filled, but the
// count passed is 0. When a catcher is given, it is connected to the first outlet.
t_object *make_box(long arg, Catcher *to)
{
    t_atom a;
    atom_setlong(&a, arg);
    auto *box =
        static_cast<t_object *>(object_new_typed(gensym("box"), gensym("error"), arg < 0 ? 0 : 1, &a));
    if (box && to)
        outlet_add(outlet_nth(box, 0), to);
    return box;
}

class ErrorSubscription : public ::testing::Test
{
  protected:
    void SetUp() override { postqueue_console().drain(); }
    void TearDown() override
    {
        for (Postrow *r : postqueue_console().drain())
            postrow_free(r);
    }
};

TEST_F(ErrorSubscription, BoxListensWhenSwitchedOn)
{
    std::vector<std::string> on, off;
    Catcher *con = make_catcher(&on), *coff = make_catcher(&off);
    t_object *listening = make_box(1, con);
    t_object *silent = make_box(-1, coff); // no argument
    ASSERT_TRUE(listening);
    ASSERT_TRUE(silent);

    error("plain %d", 1);
    // The line arrives split into atoms, with the formatted number turned back into a long.
    EXPECT_EQ(on, std::vector<std::string>{"plain L1"}) << "no poster: no name atom";
    EXPECT_TRUE(off.empty());

    // On twice subscribes once; one 0 takes it off the list again.
    object_method(silent, gensym("int"), 1);
    object_method(silent, gensym("int"), 1);
    error("twice");
    EXPECT_EQ(off, std::vector<std::string>{"twice"});
    object_method(silent, gensym("int"), 0);
    error("after");
    EXPECT_EQ(off.size(), 1u);

    t_atom f;
    atom_setfloat(&f, 0.5); // truncates to 0: off
    object_method_typed(listening, gensym("float"), 1, &f, nullptr);
    error("gone");
    // "twice" and "after" arrived while the box was on; "gone" is absent because the float had
    // switched it off.
    EXPECT_EQ(on, (std::vector<std::string>{"plain L1", "twice", "after"}));

    char text[256] = {};
    // The 1 asks for the inlet's help text and the 2 below for the outlet's.
    object_method(listening, gensym("assist"), nullptr, 1, 0, text);
    EXPECT_STREQ(text, " 1 Turns Error Listening On, 0 Turns It Off");
    object_method(listening, gensym("assist"), nullptr, 2, 0, text);
    EXPECT_STREQ(text, " Error Message Output");

    object_free(listening);
    object_free(silent);
    object_free(con);
    object_free(coff);
}

// The poster's class name, followed by a colon, comes as the first word of the message. Only
// errors are forwarded, so the post that follows leaves the count at one.
TEST_F(ErrorSubscription, ErrorsOfAnObjectCarryItsNameFirst)
{
    static t_kivclass *number = plain_class("errorsub_test_number");
    auto *poster = static_cast<t_object *>(object_alloc(number));
    std::vector<std::string> got;
    Catcher *c = make_catcher(&got);
    t_object *box = make_box(1, c);

    object_error(poster, "bad thing %d", 42);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "errorsub_test_number: bad thing L42");
    object_post(poster, "a normal line");
    EXPECT_EQ(got.size(), 1u) << "normal lines reach no listener";

    object_free(box);
    object_free(c);
    object_free(poster);
}

TEST_F(ErrorSubscription, SubscribeAndUnsubscribe)
{
    std::vector<std::string> got;
    Catcher *c = make_catcher(&got);
    // The returned number grows by one with each subscription, duplicates included, so it is
    // compared with its earlier value and not with a fixed one.
    const t_atom_long before = error_subscribe(&c->ob);
    EXPECT_GE(before, 1);
    EXPECT_EQ(error_subscribe(&c->ob), before + 1) << "no check for one already there";
    error("x");
    EXPECT_EQ(got.size(), 2u) << "subscribed twice, told twice";
    // Each call removes a single entry, so two subscriptions take two calls and the third finds
    // nothing.
    EXPECT_EQ(error_unsubscribe(&c->ob), 0);
    EXPECT_EQ(error_unsubscribe(&c->ob), 0);
    EXPECT_EQ(error_unsubscribe(&c->ob), -1) << "no longer on the list";
    error("y");
    EXPECT_EQ(got.size(), 2u);

    // A very long line is cut to what the dispatch buffer holds.
    std::string words;
    // Each word becomes one atom, so counting the letter w counts atoms. The 400 must stay above
    // ERROR_DISPATCH_MAXATOMS for the cut to show.
    for (int i = 0; i < 400; i++)
        words += "w ";
    error_subscribe(&c->ob);
    got.clear();
    error_dispatch(nullptr, "", words.c_str());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::count(got[0].begin(), got[0].end(), 'w'), ERROR_DISPATCH_MAXATOMS);
    error_unsubscribe(&c->ob);
    object_free(c);
}

// A class without an "error" method is subscribed beside a working catcher. The exact comparison
// with one string shows that the catcher heard the original error and nothing about the other
// listener's failure.
TEST_F(ErrorSubscription, ListenerThatFailsDoesNotFeedItself)
{
    static t_kivclass *deaf = plain_class("errorsub_test_deaf");
    auto *x = static_cast<t_object *>(object_alloc(deaf));
    std::vector<std::string> got;
    Catcher *c = make_catcher(&got);
    error_subscribe(x);
    error_subscribe(&c->ob);
    // The deaf listener's failure is itself an error; it is posted, but no
    // listener hears it, or each would be told of its own failure for ever.
    error("once");
    EXPECT_EQ(got, std::vector<std::string>{"once"});
    // Both go off the list before they are freed, so that no later error is sent to a dead object.
    error_unsubscribe(x);
    error_unsubscribe(&c->ob);
    object_free(c);
    object_free(x);
}

} // namespace
