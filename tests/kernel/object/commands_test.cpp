// Commands with enablers, disabled, invisible and frozen attributes,
// enabled enumeration entries, argument replacement and obsolete members.
#include "kernel/object/attrdecl_test_thing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using decltest::Instance;

long g_cuts = 0;
long g_enabled = 1;

long cmd_cut(void *, t_symbol *, long, t_atom *, t_atom *result)
{
    g_cuts++;
    if (result)
        atom_setlong(result, g_cuts);
    return 7;
}

long cmd_enable(void *, t_symbol *)
{
    return g_enabled;
}

bool heard(const Instance &i, const char *what)
{
    return std::find(i.heard.begin(), i.heard.end(), what) != i.heard.end();
}

TEST(Commands, DeclaredCommandsAnswerMessagesAndEnablers)
{
    t_kivclass *c = decltest::thing_class();
    ASSERT_EQ(class_addcommand(c, decltest::as_method(cmd_cut), decltest::as_method(cmd_enable), nullptr,
                               gensym("cut")),
              0);
    ASSERT_EQ(class_addcommand(c, decltest::as_method(cmd_cut), nullptr, nullptr, gensym("paste")), 0);
    Instance t;
    g_cuts = 0;
    t_atom rv;
    EXPECT_EQ(object_method_typed(t.ob(), gensym("cut"), 0, nullptr, &rv), 7);
    EXPECT_EQ(g_cuts, 1);
    EXPECT_EQ(object_handlecommand(t.ob(), gensym("cut"), 0, nullptr, &rv), 7);
    EXPECT_EQ(rv.value.w_long, 2);
    EXPECT_EQ(object_handlecommand(t.ob(), gensym("nosuch"), 0, nullptr, &rv), 0);

    g_enabled = 1;
    EXPECT_EQ(object_commandenabled(t.ob(), gensym("cut")), 1);
    g_enabled = 0;
    EXPECT_EQ(object_commandenabled(t.ob(), gensym("cut")), 0);
    EXPECT_EQ(object_commandenabled(t.ob(), gensym("paste")), 0) << "no enabler: not enabled";

    method fn = decltest::as_method(cmd_enable);
    EXPECT_EQ(object_getenabler(t.ob(), gensym("paste"), &fn), -1);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(object_getcommand(t.ob(), gensym("paste"), &fn), 0);
    EXPECT_EQ(fn, decltest::as_method(cmd_cut));
    EXPECT_EQ(class_addcommand(c, nullptr, nullptr, nullptr, gensym("none")), -2);
}

TEST(Commands, DisabledAttributes)
{
    Instance t, u;
    EXPECT_EQ(object_attr_getdisabled(t.ob(), gensym("color")), 0);
    EXPECT_EQ(object_attr_setdisabled(t.ob(), gensym("nosuch"), 1), -1);
    EXPECT_TRUE(t.heard.empty());

    ASSERT_EQ(object_attr_setdisabled(t.ob(), gensym("color"), 1), 0);
    EXPECT_EQ(object_attr_getdisabled(t.ob(), gensym("color")), 1);
    EXPECT_TRUE(heard(t, "attr_setdisabled"));

    // The attribute's own "disabled" speaks only while the object has no table.
    ASSERT_EQ(object_attr_addattr_parse(u.ob(), "color", "disabled", gensym("long"), 0, "1"), 0);
    EXPECT_EQ(object_attr_getdisabled(u.ob(), gensym("color")), 1);
    ASSERT_EQ(object_attr_setdisabled(u.ob(), gensym("color"), 0), 0);
    EXPECT_EQ(object_attr_getdisabled(u.ob(), gensym("color")), 0);
}

TEST(Commands, InvisibleAttributes)
{
    Instance t, u;
    ASSERT_EQ(object_attr_setinvisible(t.ob(), gensym("color"), 1), 0);
    EXPECT_EQ(object_attr_attr_getlong(t.ob(), gensym("color"), gensym("invisible")), 1);
    EXPECT_EQ(object_attr_attr_get(u.ob(), gensym("color"), gensym("invisible")), nullptr);
    EXPECT_TRUE(heard(t, "attr_setinvisible"));
    ASSERT_EQ(object_attr_setinvisible(t.ob(), gensym("color"), 0), 0);
    EXPECT_EQ(object_attr_attr_getlong(t.ob(), gensym("color"), gensym("invisible")), 0);
    EXPECT_EQ(object_attr_setinvisible(t.ob(), gensym("nosuch"), 1), -1);
}

TEST(Commands, FrozenAttributesKeepTheirValue)
{
    Instance t;
    EXPECT_EQ(object_attr_freeze(t.ob(), gensym("color"), 0), -1) << "nothing was frozen";
    EXPECT_TRUE(t.heard.empty());

    double first[] = {1, 0, 0, 1}, second[] = {0, 1, 0, 1};
    object_attr_setdouble_array(t.ob(), gensym("color"), 4, first);
    ASSERT_EQ(object_attr_freeze(t.ob(), gensym("color"), 1), 0);
    EXPECT_TRUE(heard(t, "attr_freeze"));
    object_attr_setdouble_array(t.ob(), gensym("color"), 4, second);

    auto read = [&](long frozenonly, t_kiv_err *result) {
        long ac = 0;
        t_atom *av = nullptr;
        *result = object_attr_getvalueof_frozen(t.ob(), gensym("color"), frozenonly, &ac, &av);
        std::vector<double> v;
        for (long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
        if (ac)
            sysmem_freeptr(av);
        return v;
    };
    t_kiv_err r;
    EXPECT_EQ(read(0, &r), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(r, 0);

    ASSERT_EQ(object_attr_freeze(t.ob(), gensym("color"), 0), 0);
    EXPECT_EQ(read(0, &r), (std::vector<double>{0, 1, 0, 1}));
    read(1, &r);
    EXPECT_EQ(r, -1);

    // Freezing again takes the value of that moment.
    ASSERT_EQ(object_attr_freeze(t.ob(), gensym("color"), 1), 0);
    EXPECT_EQ(read(1, &r), (std::vector<double>{0, 1, 0, 1}));
}

TEST(Commands, EnumerationEntries)
{
    Instance t;
    long ac = 0;
    t_atom *av = nullptr;
    EXPECT_EQ(object_attr_getenumenabled(t.ob(), gensym("mode"), &ac, &av), -1);
    t_atom flags[3];
    atom_setlong(&flags[0], 1);
    atom_setlong(&flags[1], 0);
    atom_setlong(&flags[2], 1);
    ASSERT_EQ(object_attr_setenumenabled(t.ob(), gensym("mode"), 3, flags), 0);
    ASSERT_EQ(object_attr_getenumenabled(t.ob(), gensym("mode"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[1].value.w_long, 0);
    sysmem_freeptr(av);
}

TEST(Commands, ArgumentsComeFromThePatcher)
{
    Instance t, patcher;
    t_atom atoms[2];
    atom_setsym(&atoms[0], gensym("#1"));
    atom_setsym(&atoms[1], gensym("foo"));
    EXPECT_EQ(object_replaceargs(t.ob(), 2, atoms, '#', 0), -1) << "outside a patcher";
    EXPECT_EQ(atoms[0].value.w_sym, gensym("#1"));

    t_atom args[2];
    atom_setsym(&args[0], gensym("a"));
    atom_setsym(&args[1], gensym("b"));
    ASSERT_EQ(object_addattr_atoms(patcher.ob(), "arguments", gensym("atom"), 0, 2, args), 0);
    ASSERT_EQ(object_obex_store(t.ob(), gensym("#P"), patcher.ob()), 0);
    EXPECT_EQ(object_replaceargs(t.ob(), 2, atoms, '#', 0), 0);
    EXPECT_EQ(atoms[0].value.w_sym, gensym("b")) << "the digit indexes the arguments";
    EXPECT_EQ(atoms[1].value.w_sym, gensym("foo"));
    object_obex_store(t.ob(), gensym("#P"), nullptr);
}

TEST(Commands, ObsoleteMembersDoNothing)
{
    t_atom keep[1];
    long ac = 1;
    t_atom *av = keep;
    EXPECT_EQ(object_attr_obsolete_getter(nullptr, nullptr, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(object_attr_obsolete_setter(nullptr, nullptr, 1, keep), 0);
    object_method_obsolete(nullptr, nullptr, 0, nullptr);
}

} // namespace
