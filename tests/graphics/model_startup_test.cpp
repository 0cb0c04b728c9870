// The patcher model started through its own start-up in a program that links
// the drawing layer, as an external, a tool or a test does: the layer comes
// up in its places of the model's order and fills the model's seams whose
// other side it holds, without the application's start-up.
#include "kiv_jpatcher_api.h"
#include "kiv_mgraphics.h"
#include "model/patcher/patcher_seams.h"
#include "support/graphics_fixtures.h"

#include <cmath>

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

t_object *patcher_of(double fontsize, long fileversion)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("default_fontname"), gensym("Arial"));
    dictionary_appendfloat(d, gensym("default_fontsize"), fontsize);
    if (fileversion >= 0)
        dictionary_appendlong(d, gensym("fileversion"), fileversion);
    t_atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

TEST(ModelStartup, TheDrawingLayerFillsTheModelsSeams)
{
    jpatcher_api_init();
    // An older document's font size is converted by the font's own ratio,
    // not the stand-in's.
    t_jfont *font = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    ASSERT_NE(font, nullptr);
    const double ratio = jfont_get_heighttocharheightratio(font);
    jfont_destroy(font);
    ASSERT_GT(std::abs(ratio - 1.333333333333), 1e-6) << "the font's ratio must tell the conversion apart";
    t_object *old = patcher_of(12, -1);
    ASSERT_NE(old, nullptr);
    EXPECT_NEAR(jpatcher_get_default_fontsize(old), 12 * 1.333333333333 / ratio, 1e-4);
    object_free(old);
    t_object *current = patcher_of(12, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_FLOAT_EQ(float(jpatcher_get_default_fontsize(current)), 12.0f);
    object_free(current);
    // Cords are drawn by the layer, and its classes are there.
    EXPECT_NE(patchlineseam_draw(), nullptr);
    for (const char *name : {"mgraphics", "jglbox"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
}

} // namespace
