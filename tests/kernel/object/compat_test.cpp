// The accessors older external objects call: logical time as whole
// milliseconds, the version word, event numbers and object creation.
#include "tests/support/kernel_fixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(Compat, LogicalTimeIsTruncatedToWholeMilliseconds)
{
    // A scheduler run from outside keeps exactly the time it is given.
    t_scheduler *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s);
    t_scheduler *was = scheduler_set(s);
    scheduler_settime(s, 1234.9);
    EXPECT_EQ(getschedtime(), 1234);
    EXPECT_EQ(gettime(), 1234);
    EXPECT_EQ(getexttime(), 0);
    t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("quickmap")));
    double t = 0;
    object_getftime(x, &t);
    EXPECT_EQ(gettime_forobject(x), t);
    object_free(x);
    scheduler_set(was);
    object_free(s);
    EXPECT_EQ(defvolume(), path_getdefault());
}

TEST(Compat, VersionWordKeepsSixteenBitsSignExtended)
{
    struct {
        long set, read;
    } cases[] = {{0x12345, 9029}, {0x8000, -32768}, {-1, -1}, {0x10000, 0}, {0x0801, 0x0801}};
    for (const auto &c : cases) {
        kivversion_set(c.set);
        EXPECT_EQ(kivversion(), c.read) << c.set;
    }
}

TEST(Compat, EventNumberFollowsTheCurrentContext)
{
    ASSERT_EQ(eventcontext_get(), nullptr);
    EXPECT_EQ(evnum_get(), 0);
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_MOUSE, nullptr, nullptr);
    const long first = evnum_get();
    evnum_incr();
    EXPECT_EQ(evnum_get(), first) << "only a new event moves the number";
    eventcontext_end();
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_KEYBOARD, nullptr, nullptr);
    const long second = evnum_get();
    eventcontext_end();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(evnum_get(), 0);
}

t_messlist *s_old_list;

void old_define()
{
    c_new(gensym("compat_old"), nullptr, long(sizeof(t_object)), 0, 0);
}

TEST(Compat, ObjectsOfOldStyleAndNamedClasses)
{
    void *first = obj_new(&s_old_list, as_method(old_define));
    ASSERT_NE(first, nullptr);
    void *second = newobject(s_old_list);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(object_classname(second), gensym("compat_old"));
    freeobject(first);
    freeobject(second);
    EXPECT_EQ(newobject(nullptr), nullptr);
    EXPECT_EQ(newinstance(gensym("compat_no_such_class"), 0, nullptr), nullptr);
}

} // namespace
