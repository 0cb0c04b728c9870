// send, receive and value: boxes joined by name across patchers.
#include "tests/objects/objects_test_support.h"

using objtest::Box;
using objtest::Lines;

namespace
{

// Checks that boxes sharing a name share one channel: what a send or value box takes in is read
// back from its partners. The channel hangs on the name's symbol, which outlives a test, so each
// test uses names of its own. take() gives lines of outlet number and message.
TEST(SendReceive, MessagesReachEveryReceiverOfTheName)
{
    Box r1("receive", "sr_foo");
    Box r2("r", "sr_foo");
    Box s("send", "sr_foo");
    ASSERT_TRUE(r1 && r2 && s);
    EXPECT_EQ(inlet_count(r1.get()), 0);
    s.send("int 5");
    s.send("bar 1");
    EXPECT_EQ(r1.take(), (Lines{"0: int 5", "0: bar 1"}));
    EXPECT_EQ(r2.take(), (Lines{"0: int 5", "0: bar 1"}));
}

TEST(SendReceive, AReceiveWithoutANameIsSetAndUnset)
{
    Box r("receive");
    Box s("s", "sr_set");
    ASSERT_TRUE(r && s);
    EXPECT_EQ(inlet_count(r.get()), 1);
    EXPECT_EQ(r.assist(objects::ASSIST_INLET, 0), "set Changes Receive Source (currently not assigned)");
    s.send("int 1");
    EXPECT_TRUE(r.take().empty());
    r.send("set sr_set");
    r.send("set sr_set"); // the same name again changes nothing
    s.send("int 2");
    EXPECT_EQ(r.take(), (Lines{"0: int 2"}));
    r.send("set");
    s.send("int 3");
    EXPECT_TRUE(r.take().empty());
}

TEST(SendReceive, ANameHeldByAnotherKindOfObjectIsRefused)
{
    Box v("value", "sr_taken 1");
    ASSERT_TRUE(v);
    // The symbol is borrowed by hand here, so it must be cleared again before v is destroyed.
    gensym("sr_other")->thing = v.get(); // bound to an object that is not a channel
    // Empties the console, so the check below sees only what the refused box posts.
    console_rows();
    Box s("send", "sr_other");
    EXPECT_FALSE(s);
    EXPECT_TRUE(posted(console_rows(), "sr_other: already exists", POST_LEVEL_ERROR));
    gensym("sr_other")->thing = nullptr;
}

TEST(SendReceive, TheLastBoxOfANameFreesItsChannel)
{
    {
        // The inner scope destroys the box, so the name can be examined afterwards.
        Box s("send", "sr_gone");
        ASSERT_TRUE(s);
        EXPECT_NE(gensym("sr_gone")->thing, nullptr);
    }
    EXPECT_EQ(gensym("sr_gone")->thing, nullptr);
}

TEST(Value, BoxesOfOneNameShareOneMessage)
{
    Box a("value", "vx");
    Box b("v", "vx");
    ASSERT_TRUE(a && b);
    b.send("bang");
    EXPECT_TRUE(b.take().empty()); // a fresh name holds nothing
    a.send("int 5");
    b.send("bang");
    EXPECT_EQ(b.take(), (Lines{"0: int 5"}));
    a.send("symbol foo");
    b.send("bang");
    a.send("foo 1 2");
    b.send("bang");
    EXPECT_EQ(b.take(), (Lines{"0: symbol foo", "0: foo 1 2"}));
    // Arguments overwrite the message already held, so the older box a now reports 7 8 instead of
    // foo 1 2.
    Box c("value", "vx 7 8");
    a.send("bang");
    EXPECT_EQ(a.take(), (Lines{"0: list 7 8"}));
}

TEST(Value, ANumberForANameIsRefused)
{
    console_rows();
    Box v("value", "3");
    EXPECT_FALSE(v);
    EXPECT_TRUE(posted(console_rows(), "value: new: missing or bad arguments", POST_LEVEL_ERROR));
}

} // namespace
