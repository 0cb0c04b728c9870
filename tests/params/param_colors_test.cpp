// The host's 53 default colours by name and index, current colours handed
// over by a host, and a class attribute registered to follow one.

#include "params_test_support.h"

#include "params/param_colors.h"

#include <string>

using namespace paramtest;

namespace
{

// Checks the colour table through its free functions, mostly with a null object, so SetUp() starts
// the parameter system and builds no patcher. The current colours are global state shared by the
// tests: one test replaces a colour through a dictionary and has to put the built-in ones back
// before it ends.
class Colors : public ::testing::Test
{
  protected:
    void SetUp() override { params_up(); }
};

TEST_F(Colors, TableByNameAndIndex)
{
    EXPECT_EQ(tarn_default_color_count(), 53);
    EXPECT_EQ(tarn_default_color_symbol(0), gensym("surface_bg"));
    EXPECT_EQ(tarn_default_color_symbol(52), gensym("display_scale_text"));
    // Valid indexes run from 0 to 52; one step outside at either end gives the empty symbol, while
    // param_global_index_to_colorname() gives null.
    EXPECT_EQ(tarn_default_color_symbol(53), gensym(""));
    EXPECT_EQ(tarn_default_color_symbol(-1), gensym(""));
    EXPECT_EQ(param_global_colorname_to_index(nullptr, gensym("display_scale_text")), 52);
    EXPECT_EQ(param_global_colorname_to_index(nullptr, gensym("no_such_colour")), -1);
    EXPECT_EQ(param_global_index_to_colorname(nullptr, 53), nullptr);
    EXPECT_STREQ(tarn_default_color_rgbastring(45), "1.000000 1.000000 1.000000 0.149020");
    EXPECT_STREQ(tarn_default_color_rgbastring(53), "");
    // Starting from nines proves that an index past the end overwrites the whole colour with zeros
    // instead of leaving it alone.
    t_jrgba c{9, 9, 9, 9};
    tarn_default_color_rgba(&c, 53);
    EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 0);
    t_jrgba u{};
    EXPECT_EQ(object_parameter_color_get(nullptr, gensym("no_such_colour"), &u), -1);
    // The lookup fails, yet it still writes the output: alpha was zero before the call and is one
    // after it.
    EXPECT_EQ(u.alpha, 1.0);
}

TEST_F(Colors, CurrentColoursWinOverTheBuiltInOnes)
{
    t_kivclass *k = knob_class();
    class_parameter_register_default_color(k, gensym("bgcolor"), gensym("control_fg"));
    t_dictionary *d = dictionary_new();
    t_atom red[4];
    atom_setfloat(red, 1);
    atom_setfloat(red + 1, 0);
    atom_setfloat(red + 2, 0);
    atom_setfloat(red + 3, 1);
    dictionary_appendatoms(d, gensym("control_fg"), 4, red);
    param_global_colors_changed(param_global_new(), d);
    // The dictionary can go at once; the lookups below still find red, so they don't depend on it.
    object_free(d);
    t_jrgba c{};
    ASSERT_EQ(object_parameter_color_get(nullptr, gensym("control_fg"), &c), 0);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    // Index 3 is control_fg, so the lookup by index has to agree with the one by name.
    tarn_default_color_rgba(&c, 3);
    EXPECT_EQ(c.red, 1);
    // The built-in text stays what it was.
    EXPECT_STREQ(tarn_default_color_rgbastring(3), "0.000000 0.000000 0.000000 1.000000");
    EXPECT_NE(object_method(param_global_new(), gensym("getdefaults")), nullptr);
    // Back to the built-in colours.
    param_global_initializecolors();
    object_parameter_color_get(nullptr, gensym("control_fg"), &c);
    // Red falls from 1 back to 0, which confirms that the replaced colour is gone.
    EXPECT_EQ(c.red, 0);
}

} // namespace
