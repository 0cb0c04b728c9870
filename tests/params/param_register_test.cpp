// Registration at loadbang: unique long names per hub holder, names from
// scripting names and class names, placeholders left by deleted boxes and
// taken over by renames, the read-only rule and the rename notice.

#include "params_test_support.h"

#include "kiv_undo.h"

#include <vector>

using namespace paramtest;

namespace
{

class Registration : public ParamFixture
{
};

TEST_F(Registration, SameLongNameGetsIndexedSuffixes)
{
    std::vector<t_param_object *> ps;
    for (int i = 0; i < 4; ++i) {
        t_object *k = knob();
        ASSERT_NE(k, nullptr);
        ps.push_back(param(k));
        ASSERT_NE(ps.back(), nullptr);
        set(ps.back(), "parameter_longname", "gain");
    }
    loadbang();
    EXPECT_EQ(name(ps[0]), "gain");
    EXPECT_EQ(name(ps[1]), "gain[1]");
    EXPECT_EQ(name(ps[2]), "gain[2]");
    EXPECT_EQ(name(ps[3]), "gain[3]");
    for (t_param_object *p : ps) {
        EXPECT_TRUE(p->initialized);
        EXPECT_EQ(&p->ob, object_parameter_get_param_object(patcher_, p->longname));
    }
}

} // namespace
