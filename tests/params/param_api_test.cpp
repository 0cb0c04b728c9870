// The parameter query functions and the "param.api" box: values by long
// name through a patcher's hub, whether a box is or could be a parameter,
// and the unsupported-object warning posted once.

#include "params_test_support.h"

#include "params/param_api.h"

#include <string>

using namespace paramtest;

namespace
{

// Fixture for asking about parameters by long name or by box, with patcher_ as the starting point.
// named makes a parameter with the range 0 to 100, on which the maximum and the normalized value
// checked below depend.
class Api : public ParamFixture
{
  protected:
    t_param_object *named(const char *name, const char *type = "0") { return numeric(name, "0. 100.", type); }
    // The record knows the object that owns it, not the box around it. The box is found under #B
    // in the owner's obex, and the result stays null if the lookup finds nothing.
    static t_object *box_of(t_param_object *p)
    {
        t_object *b = nullptr;
        object_obex_lookup(p->owner, gensym("#B"), &b);
        return b;
    }
};

TEST_F(Api, SetValueSnapsWhatIsAHairOffAWholeNumber)
{
    t_param_object *p = named("level");
    t_atom a;
    // This is 0.00000001 below 64 and is stored as 64. The next value, 63.9999, is 0.0001 below
    // and must stay as it is, so the snapping distance lies between the two.
    atom_setfloat(&a, 63.99999999);
    ASSERT_EQ(parameter_api_setvalue(patcher_, gensym("level"), 1, &a), 0);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 64);
    atom_setfloat(&a, 63.9999);
    parameter_api_setvalue(patcher_, gensym("level"), 1, &a);
    EXPECT_DOUBLE_EQ(knobvalue(p->owner), 63.9999);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(parameter_api_getvalue(patcher_, gensym("level"), &ac, &av), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 63.9999);
    sysmem_freeptr(av);
    // Reset after the free, so the next getter allocates afresh instead of writing into freed
    // memory. Over the range 0 to 100, 63.9999 normalizes to 0.639999.
    av = nullptr;
    ASSERT_EQ(parameter_api_getnormalizedvalue(patcher_, gensym("level"), &ac, &av), 0);
    EXPECT_NEAR(atom_getfloat(av), 0.639999, 1e-9);
    sysmem_freeptr(av);
    EXPECT_EQ(parameter_api_setvalue(patcher_, gensym("nobody"), 1, &a), -1);
    EXPECT_EQ(parameter_api_verify_paramname(patcher_, gensym("level")), 1);
    EXPECT_EQ(parameter_api_box_fromparamname(patcher_, gensym("level")), box_of(p));
    t_parameter_api_info info{};
    ASSERT_EQ(parameter_api_getinfo(patcher_, gensym("level"), &info), 0);
    EXPECT_EQ(info.owner, p->owner);
    EXPECT_DOUBLE_EQ(info.mmax, 100);
}

TEST_F(Api, OnlyWorkingNumbersAreParametersOfBoxes)
{
    t_param_object *num = named("num");
    // Type 3 is a parameter with a record like any other, but the box queries below must treat its
    // box as no parameter at all.
    t_param_object *blob = named("data", "3");
    EXPECT_EQ(parameter_api_objectisparameter(patcher_, box_of(num)), 1);
    EXPECT_EQ(parameter_api_getparamname(patcher_, box_of(num)), gensym("num"));
    EXPECT_EQ(parameter_api_getparameterenablestate(patcher_, box_of(num)), 3);
    EXPECT_EQ(parameter_api_objectismappable(patcher_, box_of(num), 0), 1);
    EXPECT_EQ(parameter_api_objectisparameter(patcher_, box_of(blob)), 0);
    EXPECT_EQ(parameter_api_getparamname(patcher_, box_of(blob)), nullptr);
    EXPECT_EQ(parameter_api_getparameterenablestate(patcher_, box_of(blob)), 0);
    // The switch is on the held object, while the query takes the box. Once it is off, the answer
    // is 0 even with 1 as the last argument.
    object_attr_setlong(num->owner, gensym("parameter_mappable"), 0);
    EXPECT_EQ(parameter_api_objectismappable(patcher_, box_of(num), 1), 0);
    EXPECT_EQ(parameter_api_objectisparameter(nullptr, box_of(num)), 0);
    // Without a hub every name question fails.
    t_object *bare =
        static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    EXPECT_EQ(parameter_api_verify_paramname(bare, gensym("num")), 0);
    object_free(bare);
}

TEST_F(Api, TheBoxWarnsOncePerProcess)
{
    console_rows();
    t_object *a = newobj("param.api level");
    t_object *b = newobj("param.api");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    long warnings = 0;
    // Both boxes exist before the rows are counted, so a warning for each of them would give 2.
    for (const ConsoleRow &r : console_rows())
        warnings +=
            r.text.find("the param.api object is unsupported and subject to change.") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    named("level");
    // Sent out as a named dictionary; with nothing connected, nothing breaks.
    object_method(objbox::held(a), gensym("getinfo"), gensym(""));
    // Asks for a name no parameter has. There is no result to compare; the test passes if the
    // calls return.
    object_method(objbox::held(b), gensym("getinfo"), gensym("nobody"));
}

} // namespace
