// The box menus of receive and send boxes in the started program: a named
// receive offers "Create send <name>", which makes the send box beside it,
// and a named send "Create receive <name>"; an unnamed receive offers
// nothing.
#include "support/object_boxes.h"
#include "support/started_program.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Puts named and unnamed boxes in a patcher that is never shown, asks the object inside a box for
// its menu lines, then reports a choice back and looks for the box that appeared. Both tests use
// the same pair of messages, objectspecific_enumerate and then objectspecific_itemchosen, sent to
// the object and not to the box around it. The environment is registered during static
// initialisation, so it is in place before the tests run, and googletest owns it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_object *make(t_object *patcher, const char *text, double x, double y)
{
    return kivtest::make_object_box(patcher, text, x, y);
}

TEST(ReceiveMenu, ANamedReceiveOffersASendBoxBesideIt)
{
    t_object *patcher =
        static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_TRUE(patcher);
    t_object *named = make(patcher, "receive foo", 100, 50);
    t_object *unnamed = make(patcher, "receive", 100, 150);
    ASSERT_TRUE(named && unnamed);

    // Starting at -1 tells a handler that answered 0 from one that never wrote the count.
    long count = -1;
    t_symbol **items = nullptr;
    object_method(jbox_get_object(unnamed), gensym("objectspecific_enumerate"), &count, &items);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(items, nullptr);

    object_method(jbox_get_object(named), gensym("objectspecific_enumerate"), &count, &items);
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(items);
    EXPECT_STREQ(items[0]->name, "Create send foo");
    // The array belongs to the caller once it is handed out; the symbols in it do not.
    sysmem_freeptr(items);

    // The choice travels as a pointer-sized argument, and 1 picks the single line offered.
    object_method(jbox_get_object(named), gensym("objectspecific_itemchosen"), reinterpret_cast<void *>(1));
    t_object *made = nullptr;
    // The message hands no box back, so the new one is found by ruling out the known ones.
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (b != named && b != unnamed)
            made = b;
    ASSERT_TRUE(made);
    t_object *send = jbox_get_object(made);
    ASSERT_TRUE(send);
    EXPECT_EQ(object_classname(send), gensym("send"));
    t_rect r{};
    jbox_get_patching_rect(made, &r);
    // The new box stands 25 right of and 25 below its source: 100 + 25 and 50 + 25.
    EXPECT_EQ(r.x, 125);
    EXPECT_EQ(r.y, 75);
    object_free(patcher);
}

// The mirror: a named send offers a receive box beside it.
TEST(ReceiveMenu, ANamedSendOffersAReceiveBoxBesideIt)
{
    t_object *patcher =
        static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_TRUE(patcher);
    t_object *named = make(patcher, "send foo", 40, 60);
    ASSERT_TRUE(named);
    long count = -1;
    t_symbol **items = nullptr;
    object_method(jbox_get_object(named), gensym("objectspecific_enumerate"), &count, &items);
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(items);
    EXPECT_STREQ(items[0]->name, "Create receive foo");
    sysmem_freeptr(items);

    object_method(jbox_get_object(named), gensym("objectspecific_itemchosen"), reinterpret_cast<void *>(1));
    t_object *made = nullptr;
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (b != named)
            made = b;
    ASSERT_TRUE(made);
    EXPECT_EQ(object_classname(jbox_get_object(made)), gensym("receive"));
    t_rect r{};
    jbox_get_patching_rect(made, &r);
    // The same offset from the send box at 40, 60 gives 65, 85.
    EXPECT_EQ(r.x, 65);
    EXPECT_EQ(r.y, 85);
    object_free(patcher);
}

} // namespace
