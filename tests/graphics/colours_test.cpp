// Colours: conversions to and from 8-bit colours, helpers, atoms and the
// setters of colour attributes.
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"

#include <cmath>
#include <cstddef>

namespace
{
// Checks how colours travel between doubles from 0 to 1, 8-bit toolkit colours, hexadecimal text,
// atoms and object attributes. The recurring question is where precision is lost: one conversion
// rounds, another truncates, and the helpers may return multiples of 1/255, so exact comparison is
// used where the value must survive untouched. Painted is a small object whose attributes use the
// colour setters, so those run through the normal attribute calls. The graphics environment is
// registered during static initialisation, before the tests start, and googletest owns it from
// then on.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

TEST(Colours, DoublesBecomeClampedRoundedBytes)
{
    // The inputs come first, then the bytes expected for red, green, blue and alpha.
    struct Case {
        double r, g, b, a;
        int er, eg, eb, ea;
    } cases[] = {
        {0.5, 0.5, 0.5, 1, 128, 128, 128, 255}, // a half rounds up
        {-0.2, 1.7, 0.25, 0.1, 0, 255, 64, 26}, // clamped, then rounded
        {0, 0, 0, 0, 0, 0, 0, 0},               //
        {1, 1, 1, 1, 255, 255, 255, 255},       //
        {NAN, 0.2, 0.2, 1, 0, 51, 51, 255},     // no number counts as 0
        {0.49 / 255, 1.51 / 255, 0, 1, 0, 2, 0, 255},
    };
    for (const Case &c : cases) {
        // Each channel is clamped, multiplied by 255 and rounded: 0.25 gives 63.75 and so 64, 0.1
        // gives 25.5 and so 26, and 1.51 / 255 gives 2.
        const juce::Colour k = juce_color_from_doubles(c.r, c.g, c.b, c.a);
        EXPECT_EQ(k.getRed(), c.er) << c.r;
        EXPECT_EQ(k.getGreen(), c.eg) << c.g;
        EXPECT_EQ(k.getBlue(), c.eb) << c.b;
        EXPECT_EQ(k.getAlpha(), c.ea) << c.a;
    }
    // The bytes are alpha, red, green, blue: 0x66 is 102 / 255 = 0.4 and 0x33 is 51 / 255 = 0.2.
    const t_jrgba back = jrgba_from_juce_color(juce::Colour(0x66ff3300));
    EXPECT_DOUBLE_EQ(back.red, 1.0);
    EXPECT_DOUBLE_EQ(back.green, 0.2);
    EXPECT_DOUBLE_EQ(back.alpha, 0.4);
}

TEST(Colours, CompareCopyAndClip)
{
    t_jrgba a{0.1, 0.2, 0.3, 0.4}, b{};
    EXPECT_EQ(jrgba_compare(&a, &a), 1);
    EXPECT_EQ(jrgba_compare(&a, &b), 0);
    EXPECT_EQ(jrgba_compare(&a, nullptr), 0);
    jrgba_copy(&b, &a);
    EXPECT_EQ(jrgba_compare(&a, &b), 1);
    jrgba_copy(&b, nullptr); // nothing happens
    t_jrgba n{NAN, 0, 0, 1};
    // Channels are compared by value even when both pointers are the same, and NaN is not equal to
    // itself. A shortcut for equal pointers would change this answer.
    EXPECT_EQ(jrgba_compare(&n, &n), 0);
    t_jrgba c{-1, 2, 0.5, 1.5};
    jgraphics_clip_rgba(&c);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 1);
    EXPECT_EQ(c.blue, 0.5);
    EXPECT_EQ(c.alpha, 1);
}

TEST(Colours, HelpersPassThroughEightBits)
{
    // The base channels are no multiples of 1/255 (0.3001 * 255 = 76.5255), so a trip through
    // bytes would show in the exact comparison.
    const t_jrgba base{0.3001, 0.4002, 0.5003, 1}, clear{1, 0, 0, 0}, red{1, 0, 0, 1};
    // A transparent overlay leaves the base exactly, unrounded.
    t_jrgba o = jgraphics_jrgba_overlay(&base, &clear);
    EXPECT_EQ(jrgba_compare(&o, &base), 1);
    o = jgraphics_jrgba_overlay(&base, &red);
    EXPECT_EQ(o.red, 1);
    EXPECT_EQ(o.green, 0);

    const t_jrgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
    const t_jrgba mid = jgraphics_jrgba_interpolate(&black, &white, 0.5);
    // One byte step of tolerance, since half of 255 is no whole number and the result has to be
    // 127 or 128 of 255.
    EXPECT_NEAR(mid.red, 0.5, 1.0 / 255);
    EXPECT_EQ(std::round(mid.red * 255), mid.red * 255); // a multiple of 1/255

    const t_jrgba hsb = jgraphics_jrgba_fromhsb(0, 1, 1, 1);
    EXPECT_EQ(jrgba_compare(&hsb, &red), 1);
    double h, s, v;
    jgraphics_jrgba_gethsb(&red, &h, &s, &v);
    EXPECT_NEAR(h, 0, 1e-6);
    EXPECT_NEAR(s, 1, 1e-6);
    EXPECT_NEAR(v, 1, 1e-6);

    t_jrgba grey{0.5, 0.5, 0.5, 1};
    // The sign of the amount sets the direction: positive lightens, negative darkens.
    jgraphics_jrgba_set_brightness(&grey, 0.5);
    EXPECT_GT(grey.red, 0.5);
    t_jrgba dark{0.5, 0.5, 0.5, 1};
    jgraphics_jrgba_set_brightness(&dark, -0.5);
    EXPECT_LT(dark.red, 0.5);
    const t_jrgba darker = jgraphics_jrgba_darker(&white, 0.5),
                  brighter = jgraphics_jrgba_brighter(&black, 0.5);
    EXPECT_LT(darker.red, 1);
    EXPECT_GE(brighter.red, 0);
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&black, 1.0);
    EXPECT_GT(contrast.red, 0.5);
    const t_jrgba both = jgraphics_jrgba_contrastwith(&black, &white);
    EXPECT_GT(both.red + both.green + both.blue, 0);
}

TEST(Colours, HexadecimalText)
{
    const t_jrgba red{1, 0, 0, 1}, half{0, 0.5, 1, 0.5};
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&red, 0), "FF0000");
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&red, 1), "FFFF0000");
    // With the flag set alpha is written first: 80 for 0.5, then 00, 80 and FF for red, green and
    // blue.
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&half, 1), "800080FF");
}

TEST(Colours, Atoms)
{
    t_jrgba c{0.1, 0.2, 0.3, 0.4};
    t_atom atoms[4];
    jrgba_to_atoms(&c, atoms);
    EXPECT_EQ(atoms[3].type, A_FLOAT);
    EXPECT_DOUBLE_EQ(atom_getfloat(atoms + 2), 0.3);

    // 9 lies outside the range of a channel, so any write by the refused call would be seen.
    t_jrgba out{9, 9, 9, 9};
    EXPECT_EQ(atoms_to_jrgba(2, atoms, &out), -1);
    EXPECT_EQ(out.red, 9); // unchanged
    EXPECT_EQ(atoms_to_jrgba(3, atoms, &out), 0);
    EXPECT_EQ(out.alpha, 1); // three atoms: opaque
    EXPECT_EQ(atoms_to_jrgba(4, atoms, &out), 0);
    EXPECT_DOUBLE_EQ(out.alpha, 0.4);
}

// ---------------------------------------------------------------- colour attributes
struct Painted {
    t_object ob;
    // Its offset is given to the class below by class_obexoffset_set, so the two must stay in
    // step.
    void *obex;
    t_jrgba color;
    t_jrgba bgcolor;
};

t_kivclass *painted_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("colours_test_painted", nullptr, nullptr, sizeof(Painted), nullptr, 0);
        // Set before the attributes are added and the class is registered.
        class_obexoffset_set(k, offsetof(Painted, obex));
        t_symbol *f = gensym("float64");
        class_addattr(k, attr_offset_array_new("color", f, 4, 0, nullptr, as_method(jgraphics_attr_setrgba),
                                               0, offsetof(Painted, color)));
        class_addattr(k, attr_offset_array_new("bgcolor", f, 4, 0, nullptr, as_method(jgraphics_attr_setrgba),
                                               0, offsetof(Painted, bgcolor)));
        // A second name for the color field: three integers go in, and the setter turns them into
        // the doubles stored there. The declared type describes the input and not the field, so
        // this attribute depends on its own setter.
        class_addattr(k, attr_offset_array_new("rgb", gensym("long"), 3, 0, nullptr,
                                               as_method(jgraphics_attr_setrgb_alias), 0,
                                               offsetof(Painted, color)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(ColourAttributes, SetterFillsMissingChannels)
{
    auto *x = static_cast<Painted *>(object_alloc(painted_class()));
    ASSERT_NE(x, nullptr);
    struct Case {
        long count;
        double in[4];
        t_jrgba want;
    } cases[] = {
        {0, {}, {0, 0, 0, 1}},
        {1, {0.3}, {0.3, 0, 0, 1}},
        {3, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 1}},
        {4, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
    };
    // One object takes all the rows in turn. Missing colour channels become 0 and a missing alpha
    // becomes 1, so no atoms at all give opaque black.
    for (const Case &c : cases) {
        t_atom atoms[4];
        for (long i = 0; i < c.count; i++)
            atom_setfloat(atoms + i, c.in[i]);
        ASSERT_EQ(object_attr_setvalueof(&x->ob, gensym("color"), c.count, atoms), 0);
        EXPECT_EQ(jrgba_compare(&x->color, &c.want), 1) << c.count;
    }
    t_jrgba read{};
    // Reads what the last row left, the one that set alpha to 0.4.
    EXPECT_EQ(object_attr_getjrgba(x, gensym("color"), &read), 0);
    EXPECT_DOUBLE_EQ(read.alpha, 0.4);
    // These fractions are exact in binary, so the comparison can ask for equality.
    const t_jrgba set{0.5, 0.25, 0.125, 1};
    EXPECT_EQ(object_attr_setjrgba(x, gensym("bgcolor"), &set), 0);
    EXPECT_EQ(jrgba_compare(&x->bgcolor, &set), 1);
    EXPECT_NE(object_attr_getjrgba(x, gensym("nosuchattr"), &read), 0);
    object_free(x);
}

TEST(ColourAttributes, OldIntegerColoursAreScaledAndClamped)
{
    auto *x = static_cast<Painted *>(object_alloc(painted_class()));
    ASSERT_NE(x, nullptr);
    t_atom atoms[3];
    atom_setlong(atoms, 255);
    atom_setlong(atoms + 1, 128);
    // 300 is above the 8-bit range and ends as 1, where 128 becomes 128 / 255 = 0.50196. Alpha is
    // not passed and comes out opaque.
    atom_setlong(atoms + 2, 300);
    ASSERT_EQ(object_attr_setvalueof(&x->ob, gensym("rgb"), 3, atoms), 0);
    EXPECT_DOUBLE_EQ(x->color.red, 1);
    EXPECT_NEAR(x->color.green, 0.50196, 1e-5);
    EXPECT_DOUBLE_EQ(x->color.blue, 1);
    EXPECT_DOUBLE_EQ(x->color.alpha, 1);
    object_free(x);
}

TEST(Colours, InterfaceColoursAsToolkitColours)
{
    jcolor_initclass();
    // Both start with known colours, so a lookup that writes nothing can be told from one that
    // does.
    juce::Colour a = juce::Colours::red, b = juce::Colours::blue;
    jcolor_getjucecolors(gensym("colours_test_unknown"), &a, &b);
    EXPECT_EQ(a, juce::Colours::red); // nothing written
    EXPECT_EQ(b, juce::Colours::blue);

    // Channels are truncated, not rounded.
    const t_jrgba on{0.5, 0.999, 0, 1}, off{1, 1, 1, 0.5};
    jcolor_new(gensym("colours_test_pair"), &on, &off, 0, nullptr, nullptr);
    // The off colour is null and the flag says there is none, so a lookup has just the first
    // colour to write.
    jcolor_new(gensym("colours_test_single"), &on, nullptr, JCOLOR_FLAG_NOOFF, nullptr, nullptr);
    jcolor_getjucecolors(gensym("colours_test_pair"), &a, &b);
    // 0.5 * 255 = 127.5 becomes 127 and 0.999 * 255 = 254.745 becomes 254; juce_color_from_doubles
    // would give 128 and 255.
    EXPECT_EQ(a, juce::Colour(127, 254, 0));
    EXPECT_EQ(b.getRed(), 255);
    EXPECT_NEAR(b.getAlpha(), 128, 1);
    // The lookup of the pair overwrote b, so it is set back before the next check.
    b = juce::Colours::blue;
    jcolor_getjucecolors(gensym("colours_test_single"), &a, &b);
    EXPECT_EQ(b, juce::Colours::blue); // a single colour: the second stays
}

} // namespace
