/*
 * Checks the class category lists, the obsolete entry points that are still callable, and the old
 * "#N" way of making objects. Categories go in as message atoms and come back both as a console
 * listing and as arrays. The lists and the "#N" binding belong to the process and not to a test,
 * so the exact counts and the first null check need a process where nothing else has filled them.
 */
#include "kiv.h"
#include "kiv_classinfo.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

void oblist(const char *category, const char *classname)
{
    t_atom a[2];
    atom_setsym(a, gensym(category));
    atom_setsym(a + 1, gensym(classname));
    finder_oblist(nullptr, gensym("oblist"), 2, a);
}

TEST(ClassCategories, KeptSortedIgnoringCase)
{
    // Added out of order on purpose. By byte value "Z" comes before "a", so a sort that minds case
    // would list Zeta first.
    oblist("Zeta", "zz");
    oblist("alpha", "Metro");
    oblist("alpha", "delay");
    oblist("alpha", "metro");
    oblist("Zeta", "zz"); // listed twice
    console_rows();
    finder_test(nullptr);
    EXPECT_EQ(
        console_texts(POST_LEVEL_POST),
        (std::vector<std::string>{"cat: alpha", " delay", " Metro", " metro", "cat: Zeta", " zz", " zz"}));

    long count = 0;
    t_symbol **names = nullptr;
    // The array belongs to the caller and is freed after each successful query; the symbols in it
    // are not.
    finder_getcategories(&count, &names);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names[0], gensym("alpha"));
    sysmem_freeptr(names);
    EXPECT_EQ(finder_getclasses(gensym("Zeta"), &count, &names), 2);
    sysmem_freeptr(names);
    // count still holds 2 from the query before, so the zero checked next must have been written
    // by this call.
    EXPECT_EQ(finder_getclasses(gensym("unknown"), &count, &names), 0);
    EXPECT_EQ(count, 0);
}

struct Obsolete {
    const char *name;
    long result;
    long expected;
};

TEST(ObsoleteEntries, SayUnsupportedAndAnswerAsBefore)
{
    console_rows();
    // Nonzero at the start, so the zeros checked below prove that post_getpos writes both.
    short x = 5, y = 5;
    // The calls run while this table is built, from top to bottom, which fixes the order of the
    // posts compared below. The last three entries post nothing.
    const Obsolete cases[] = {
        {"qtimage_open", qtimage_open("a", 0, nullptr, nullptr), -1},
        {"qti_extra_flags_get", qti_extra_flags_get(nullptr, nullptr), 0},
        {"handle2tempfile", handle2tempfile(nullptr, nullptr, nullptr), -1},
        {"textprefernces_default", textpreferences_default(), -1},
        {"rescopy", rescopy(0, 0), -1},
        {"post_getpos", post_getpos(&x, &y), 0},
        {"isr_set", isr_set(1), 0},
    };
    for (const Obsolete &c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(console_texts(POST_LEVEL_BUG),
              (std::vector<std::string>{"qtimage_open: unsupported in this version",
                                        "qti_extra_flags_get: unsupported in this version",
                                        "handle2tempfile: unsupported in this version",
                                        "textprefernces_default: not longer supported"}));
}

TEST(ObsoleteEntries, ClockFormsForwardToTheClock)
{
    t_clock *c = clock_new(nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    // Each old form is judged by the clock's state: set, cleared, then set again.
    clock_xdelay(c, 10);
    EXPECT_EQ(clock_isset_nolock(c), 1);
    clock_xunset(c);
    EXPECT_EQ(clock_isset_nolock(c), 0);
    clock_xset(c, 1000000);
    EXPECT_EQ(clock_isset_nolock(c), 1);
    clock_unset(c);
    object_free(c);
}

} // namespace

namespace
{

// Old patcher lines send the class name to "#N", which makes the object.
TEST(LegacyConstructors, HashNMakesObjectsByName)
{
    // Runs once per process, so the class is registered a single time. The constructor has no
    // captures, as it must become a plain function pointer, and so looks its class up by name.
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("ci_legacy", as_method(+[]() -> void * {
                          return object_alloc(class_findbyname(gensym("box"), gensym("ci_legacy")));
                      }),
                      nullptr, sizeof(t_object), nullptr, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    EXPECT_EQ(qnew_getclass(), nullptr);
    qnew_init();
    t_object *n = gensym("#N")->thing;
    ASSERT_EQ(n, &g_kiv_qnewobj);
    // The class name is the message itself; the result is the new object, which the caller must
    // free.
    auto *x = static_cast<t_object *>(typedmess(n, gensym("ci_legacy"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), c);
    object_free(x);

    console_rows();
    // Without a built-in "table" or "float" class these make nothing, and say so
    // where the name is looked for.
    EXPECT_EQ(typedmess(n, gensym("vtable"), 0, nullptr), nullptr);
    // The old name "vtable" is looked up as "table", and that is the name the error shows.
    EXPECT_EQ(console_texts(POST_LEVEL_ERROR), std::vector<std::string>{"table: No such object"});
    EXPECT_EQ(typedmess(n, gensym("f"), 0, nullptr), nullptr);
}

} // namespace
