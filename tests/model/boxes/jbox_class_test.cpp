// What a box class gets from the box set-up: attributes chosen by its
// features, their attribute attributes, and the box messages.
#include "tests/model/jbox_test_support.h"

using namespace jboxtest;

namespace
{

class BoxClass : public BoxFixture
{
};

// Gives 0 both when the attribute attribute is missing and when it is 0, so an expected 0 does not
// tell the two apart. The atoms are allocated by the call and freed here, even if it reported an
// error.
long attrattr(t_kivclass *c, const char *attr, const char *name)
{
    long ac = 0;
    t_atom *av = nullptr;
    long v = 0;
    if (class_attr_attr_getvalueof(c, sym(attr), sym(name), &ac, &av) == 0 && ac > 0 && av)
        v = static_cast<long>(atom_getlong(av));
    if (av)
        sysmem_freeptr(av);
    return v;
}

long received = 0;
void ui_bang(TestUI *)
{
    received++;
}

TEST_F(BoxClass, FeaturesChooseTheAttributes)
{
    // Made once for the process and kept in a static, as a class is registered under its name.
    static t_kivclass *quiet = make_ui_class("jboxtestquiet", JBOX_FEATURE_IGNORECLICK, false);
    struct Row {
        t_kivclass *c;
        const char *attr;
        bool present;
    };
    const Row rows[] = {
        {text_class(), "fontname", true},         {text_class(), "textjustification", true},
        {text_class(), "boxatoms", true},         {text_class(), "color", false},
        {ui_class(), "fontname", false},          {ui_class(), "color", true},
        {ui_class(), "patching_rect", true},      {ui_class(), "numoutlets", true},
        {ui_class(), "textjustification", false}, {quiet, "ignoreclick", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(class_attr_get(r.c, sym(r.attr)) != nullptr, r.present) << r.c->name->name << " " << r.attr;
    EXPECT_EQ(class_is_ui(ui_class()), 1);
    EXPECT_EQ(attrattr(ui_class(), "patching_rect", "jboxattr"), 1);
    // The feature does not remove the attribute but hides it: ignoreclick is present on this class
    // in the table above and marked invisible here.
    EXPECT_EQ(attrattr(quiet, "ignoreclick", "invisible"), 1);
    EXPECT_EQ(attrattr(ui_class(), "ignoreclick", "invisible"), 0);
    EXPECT_EQ(attrattr(ui_class(), "id", "invisible"), 1);
}

TEST_F(BoxClass, BoxMessages)
{
    t_jpatcher *p = patcher();
    // Added to the class that the other tests share, so it stays there after this test.
    class_addmethod(ui_class(), as_method(ui_bang), "bang", 0);
    t_object *b = make(p, "@patching_rect 0 0 20 20 @varname here @background 1");
    t_atom a;
    atom_setsym(&a, sym("bang"));
    received = 0;
    // The message method takes its first atom as the name of the message to send on, so bang
    // reaches ui_bang once.
    object_method_typed(b, sym("message"), 1, &a, nullptr);
    EXPECT_EQ(received, 1);

    // Takes away the rows posted so far, so the search below sees what boxdump wrote.
    console_rows();
    object_method(b, sym("boxdump"));
    bool seen = false;
    for (const ConsoleRow &r : console_rows())
        seen = seen || r.text == "jbox: varname=[here] kivclass=[jboxtestui] background=[1]";
    EXPECT_TRUE(seen);

    t_atom rv;
    // Starts as a number, so the null object read below must have been stored by the call.
    atom_setlong(&rv, 7);
    EXPECT_EQ(object_method_typed(b, sym("subpatcher"), 0, nullptr, &rv), 0);
    EXPECT_EQ(atom_getobj(&rv), nullptr); // a user-interface box holds itself
    atom_setsym(&a, sym("bang"));
    // The answer is 1 because bang was added to the class at the top of this test.
    EXPECT_EQ(object_method_typed(b, sym("understands"), 1, &a, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 1);
}

TEST_F(BoxClass, TextAttributesRefuseWhatTheyCannotUse)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(object_attr_setsym(b, sym("hint"), sym("tip")), 0);
    EXPECT_STREQ(jbox_get_hintstring(b), "tip");
    // A number is not a text and is refused. The empty symbol after it is accepted and clears the
    // hint.
    EXPECT_NE(object_attr_setlong(b, sym("hint"), 3), 0);
    EXPECT_EQ(object_attr_setsym(b, sym("hint"), sym("")), 0);
    EXPECT_STREQ(jbox_get_hintstring(b), "");
    EXPECT_NE(object_attr_setlong(b, sym("annotation"), 3), 0);
    // The painter file is kept and saved, and has no effect.
    EXPECT_EQ(object_attr_setsym(b, sym("jspainterfile"), sym("paint.js")), 0);
    EXPECT_EQ(object_attr_getsym(b, sym("jspainterfile")), sym("paint.js"));
    // boxatoms belongs to text boxes and answers their box text.
    t_object *t = make(p, "@patching_rect 0 0 100 20 @text \"a 1 ; b\"", text_class());
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(t, sym("boxatoms"), &ac, &av), 0);
    // The text is split into atoms: a, the number 1, the semicolon as a symbol of its own, and b.
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getsym(av), sym("a"));
    EXPECT_EQ(atom_getlong(av + 1), 1);
    EXPECT_EQ(atom_getsym(av + 2), sym(";"));
    sysmem_freeptr(av);
}

} // namespace
