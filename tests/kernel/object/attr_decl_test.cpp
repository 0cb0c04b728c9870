// Attribute declarations and attribute attributes: values from text, atoms
// and formats, class-wide data, and an object's own copy of a class
// attribute.
#include "kernel/data/msgtext_test_receiver.h"
#include "kernel/object/attrdecl_test_thing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using decltest::Instance;
using decltest::thing_class;

// Returns a copy of the value's atoms. The result is empty both when the call fails and when the
// value has no atoms, so a test that must tell the two apart has to call object_attr_getvalueof
// itself.
std::vector<t_atom> value_of(t_object *obj, t_symbol *name)
{
    long ac = 0;
    t_atom *av = nullptr;
    std::vector<t_atom> atoms;
    if (object_attr_getvalueof(obj, name, &ac, &av) == 0)
        atoms.assign(av, av + ac);
    // The zero count and null pointer passed in leave the array to the call, so the block has to
    // be released here once copied.
    if (ac > 0)
        sysmem_freeptr(av);
    return atoms;
}

TEST(AttrDecl, ClassAttributesFromText)
{
    // The class is one static shared by the tests of this program, so attributes added here stay
    // on it. New names such as decl_sym keep them apart from the attributes of other tests.
    t_kivclass *c = thing_class();
    ASSERT_EQ(class_addattr_parse(c, "decl_sym", gensym("symbol"), 0, ""), 0);
    // The same empty text gives different values by type: one empty symbol for "symbol", no atoms
    // at all for "long".
    ASSERT_EQ(class_addattr_parse(c, "decl_long", gensym("long"), 0, ""), 0);
    // The format has one letter per value: l takes 3, s takes the symbol x and f takes 0.5, which
    // makes the three atoms checked below.
    ASSERT_EQ(class_addattr_format(c, "decl_fmt", gensym("atom"), 0, "lsf", 3, gensym("x"), 0.5), 0);

    Instance a;
    auto sym = value_of(a.ob(), gensym("decl_sym"));
    ASSERT_EQ(sym.size(), 1u) << "a symbol attribute declared empty holds the empty symbol";
    // Symbols are interned, so comparing pointers is enough.
    EXPECT_EQ(sym[0].value.w_sym, ps_);
    EXPECT_TRUE(value_of(a.ob(), gensym("decl_long")).empty());
    auto fmt = value_of(a.ob(), gensym("decl_fmt"));
    ASSERT_EQ(fmt.size(), 3u);
    EXPECT_EQ(fmt[1].value.w_sym, gensym("x"));
}

TEST(AttrDecl, AttributeAttributesOnTheClass)
{
    t_kivclass *c = thing_class();
    EXPECT_EQ(class_attr_addattr_parse(c, "nosuch", "label", gensym("symbol"), 0, "Nothing"), -1);
    // The inner quotes keep the two words together as one symbol. Without them the text would
    // split at the space, as "two words" does in the next test.
    ASSERT_EQ(class_attr_addattr_parse(c, "color", "label", gensym("symbol"), 0, "\"Background Color\""), 0);
    ASSERT_EQ(class_attr_addattr_parse(c, "color", "default", gensym("float64"), 0, "0. 0. 200. 200."), 0);
    // A count of 0 with a null array is accepted and still declares the attribute.
    ASSERT_EQ(class_attr_addattr_atoms(c, "color", "order", gensym("long"), 0, 0, nullptr), 0);

    Instance a, b;
    // The label was declared on the class but is read through an instance, which finds it on the
    // attribute it shares.
    EXPECT_EQ(object_attr_attr_getsym(a.ob(), gensym("color"), gensym("label")), gensym("Background Color"));
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(class_attr_attr_getvalueof(c, gensym("color"), gensym("default"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(av[0].type, A_FLOAT);
    EXPECT_DOUBLE_EQ(av[3].value.w_float, 200.0);
    sysmem_freeptr(av);
    EXPECT_EQ(class_attr_attr_getvalueof(c, gensym("nosuch"), gensym("default"), &ac, &av), -1);

    // Without enforcement a change reaches every instance.
    t_atom label;
    atom_setsym(&label, gensym("Tint"));
    // a has not asked for its own copy, so this writes to the class's attribute and b reads Tint
    // as well. The new label also stays on the class after the test.
    ASSERT_EQ(object_attr_attr_setvalueof(a.ob(), gensym("color"), gensym("label"), 1, &label), 0);
    EXPECT_EQ(object_attr_attr_getsym(b.ob(), gensym("color"), gensym("label")), gensym("Tint"));
    EXPECT_NE(class_attr_attr_get(c, gensym("color"), gensym("label")), nullptr);
}

// Defaults are usually declared with the type "symbol" whatever they hold:
// a text of numbers must come back whole, not as empty symbols.
TEST(AttrDecl, SymbolTypedAttributeAttributesKeepNumbersAsText)
{
    t_kivclass *c = thing_class();
    // A text with a number in it stays one symbol, even when mixed as in "left 2". Only the text
    // made of two plain words is split, into two symbols.
    struct Case {
        const char *text;
        std::vector<std::string> want;
    } cases[] = {
        {"0. 0. 100. 0.", {"0. 0. 100. 0."}}, {"0", {"0"}}, {"left 2", {"left 2"}}, {"rgba", {"rgba"}},
        {"two words", {"two", "words"}},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        // Each case needs a fresh attribute because the class outlives the loop; the counter gives
        // decl_default0 to decl_default4.
        const std::string name = "decl_default" + std::to_string(n++);
        ASSERT_EQ(class_addattr_parse(c, name.c_str(), gensym("float64"), 0, ""), 0);
        ASSERT_EQ(class_attr_addattr_parse(c, name.c_str(), "default", gensym("symbol"), 0, k.text), 0);
        long ac = 0;
        t_atom *av = nullptr;
        ASSERT_EQ(class_attr_attr_getvalueof(c, gensym(name.c_str()), gensym("default"), &ac, &av), 0);
        std::vector<std::string> got;
        for (long i = 0; i < ac; i++)
            got.push_back(atom_gettype(av + i) == A_SYM ? atom_getsym(av + i)->name : "<not a symbol>");
        if (ac > 0)
            sysmem_freeptr(av);
        EXPECT_EQ(got, k.want);
    }
}

// Pointer identity is the evidence here: a shared attribute has the same address from each
// instance, an own copy has a different one.
TEST(AttrDecl, ObjectsGetTheirOwnCopyBeforeAChange)
{
    Instance a, b;
    t_object *shared = object_attr_get(a.ob(), gensym("color"));
    // Adding to the object's attribute first gives a its own copy, so "invisible" lands there and
    // b finds nothing.
    ASSERT_EQ(object_attr_addattr_parse(a.ob(), "color", "invisible", gensym("long"), 0, "1"), 0);
    t_object *own = object_attr_get(a.ob(), gensym("color"));
    EXPECT_NE(own, shared);
    EXPECT_EQ(object_attr_attr_getlong(a.ob(), gensym("color"), gensym("invisible")), 1);
    EXPECT_EQ(object_attr_attr_get(b.ob(), gensym("color"), gensym("invisible")), nullptr);
    EXPECT_EQ(object_attr_get(b.ob(), gensym("color")), shared);

    // The copy still reaches the instance's own value.
    double rgba[] = {0.1, 0.2, 0.3, 1.0};
    object_attr_setdouble_array(a.ob(), gensym("color"), 4, rgba);
    EXPECT_DOUBLE_EQ(a.x()->color[2], 0.3);

    // Enforcing again keeps the copy.
    EXPECT_EQ(object_attr_enforcelocal(a.ob(), gensym("color")), 0);
    EXPECT_EQ(object_attr_get(a.ob(), gensym("color")), own);
}

TEST(AttrDecl, FailuresAreReported)
{
    Instance a;
    // The comparison below expects exactly one line, so anything posted earlier has to be taken
    // out first.
    msgtest::posted();
    EXPECT_EQ(object_attr_enforcelocal(a.ob(), gensym("nosuch")), -1);
    EXPECT_EQ(msgtest::posted(),
              std::vector<std::string>{
                  "object_attr_enforcelocal: could not enforce nosuch in attrdecl_test_thing"});
    EXPECT_EQ(object_attr_addattr_parse(a.ob(), "nosuch", "label", gensym("symbol"), 0, "x"), -1);
    // The unknown attribute is reported with -1 even though both output pointers are null.
    EXPECT_EQ(object_attr_attr_getvalueof(a.ob(), gensym("nosuch"), gensym("label"), nullptr, nullptr), -1);
}

TEST(AttrDecl, AttributesForOneObject)
{
    Instance a, b;
    // With type "atom" each word keeps its own kind: a long, a symbol and, because of the dot, a
    // float.
    ASSERT_EQ(object_addattr_parse(a.ob(), "mine", gensym("atom"), 0, "1 two 3."), 0);
    auto v = value_of(a.ob(), gensym("mine"));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].type, A_FLOAT);
    EXPECT_EQ(object_attr_get(b.ob(), gensym("mine")), nullptr);
    // The instance hears itself because Instance turns self-notification on; adding one attribute
    // must be announced once, not twice.
    EXPECT_EQ(std::count(a.heard.begin(), a.heard.end(), "attr_added"), 1);

    t_object *attr = attribute_new_format("made", gensym("long"), 0, "ll", 4, 5);
    ASSERT_NE(attr, nullptr);
    // The attribute is made on its own and then handed to b; the test does not free it afterwards.
    ASSERT_EQ(object_addattr(b.ob(), attr), 0);
    auto w = value_of(b.ob(), gensym("made"));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].value.w_long, 5);
}

} // namespace
