// Inlet and outlet boxes painted without a display through their box
// components: the body in the patcher's object colour, the triangle pointing
// the way messages go in its own colour (the cold inlet's colour for a cold
// inlet box), the number of the containing box's inlet or outlet (or "i",
// "o" at the top level) in the object text colour, no number on a box too
// narrow for it, and the box's one port.
#include "support/view_fixtures.h"

#include "kiv_jbox.h"
#include "kiv_jcolor.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

std::string iobox(const char *id, const char *cls, double x, double w, double h, const char *more = "")
{
    return std::string("{ \"box\" : { \"kivclass\" : \"") + cls + "\", \"id\" : \"" + id +
           "\", \"patching_rect\" : [ " + std::to_string(x) + ", 20.0, " + std::to_string(w) + ", " +
           std::to_string(h) + " ]" + more + " } }";
}

// A subpatcher box whose patcher holds two inlet boxes (square and short),
// a cold one, a narrow one and an outlet box, beside a top-level inlet box.
std::string document()
{
    const std::string inner =
        "{ \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 600.0, 300.0 ], \"boxes\" : [ " +
        iobox("in-sq", "inlet", 20, 30, 30) + ", " + iobox("in-short", "inlet", 80, 30, 22) + ", " +
        iobox("in-cool", "inlet", 140, 30, 30, ", \"cool\" : 1") + ", " +
        iobox("in-narrow", "inlet", 200, 12, 30) + ", " + iobox("out-short", "outlet", 20, 30, 22) + " ] }";
    const std::string text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100.0, 100.0, 400.0, 300.0 ], "
        "\"boxes\" : [ { \"box\" : { \"kivclass\" : \"newobj\", \"id\" : \"sub\", \"text\" : "
        "\"p inside\", \"patching_rect\" : [ 20.0, 100.0, 70.0, 22.0 ], \"patcher\" : " +
        inner + " } }, " + iobox("in-top", "inlet", 200, 30, 30) + " ] } }";
    return text + std::string(256, ' ');
}

t_jrgba colour_attr(t_object *x, const char *name)
{
    t_jrgba c{0, 0, 0, 0};
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, sym(name), &n, &av) == 0 && n >= 4)
        c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    if (av)
        sysmem_freeptr(av);
    return c;
}

int distance(juce::Colour c, const t_jrgba &want)
{
    auto ch = [](double v) { return int(std::lround(v * 255)); };
    return std::abs(c.getRed() - ch(want.red)) + std::abs(c.getGreen() - ch(want.green)) +
           std::abs(c.getBlue() - ch(want.blue));
}

::testing::AssertionResult pixel_is(const juce::Image &img, double x, double y, const t_jrgba &want)
{
    const juce::Colour c = img.getPixelAt(int(std::floor(x)), int(std::floor(y)));
    if (distance(c, want) <= 9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << c.toString() << ", expected rgb " << want.red << " "
           << want.green << " " << want.blue;
}

class InletBoxPaint : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string text = document();
        top = jpatcher_load_frombuffer("io.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
        ASSERT_TRUE(top);
        t_object *sub = jpatcher_getboxfromid(top, sym("sub"));
        ASSERT_TRUE(sub);
        inner = reinterpret_cast<t_jbox *>(sub)->heldobject;
        ASSERT_TRUE(inner);
    }
    void TearDown() override
    {
        owned.clear();
        if (top)
            object_free(top);
    }

    // The box painted by a component of a view of its patcher, unlocked (so
    // that its port shows), at zoom 1: the box's (0, 0) is the image's (7, 7).
    juce::Image paint(t_object *patcher, const char *id)
    {
        t_object *&view = patcher == top ? topview : innerview;
        if (!view) {
            view = jpatcher_window_makeview(patcher, nullptr, 0);
            patcherview_set_locked(view, 0);
        }
        PatcherComponent *canvas = patcherview_get_canvas(view);
        t_object *box = jpatcher_getboxfromid(patcher, sym(id));
        if (!canvas || !box)
            return {};
        owned.push_back(std::make_unique<BoxComponent>(*canvas, box));
        canvas->getBoxLayer()->addAndMakeVisible(*owned.back());
        owned.back()->updateComponentBounds();
        juce::Image img(juce::Image::ARGB, owned.back()->getWidth(), owned.back()->getHeight(), true,
                        juce::SoftwareImageType());
        juce::Graphics g(img);
        owned.back()->paintEntireComponent(g, false);
        return img;
    }

    // Pixels of the area (in box units) near the colour and far from the
    // body's.
    static int pixels_near(const juce::Image &img, juce::Rectangle<double> area, const t_jrgba &c,
                           const t_jrgba &body)
    {
        int n = 0;
        const juce::Rectangle<int> px = (area + juce::Point<double>(7, 7)).toNearestInt();
        for (int y = px.getY(); y < px.getBottom(); y++)
            for (int x = px.getX(); x < px.getRight(); x++)
                n += distance(img.getPixelAt(x, y), c) < 90 && distance(img.getPixelAt(x, y), body) > 200;
        return n;
    }

    // The label's pixels, in the part of an image that the label takes.
    static std::vector<juce::Colour> label_area(const juce::Image &img, bool outlet, double w, double h)
    {
        std::vector<juce::Colour> out;
        const double v = std::min(w, h);
        for (int y = int(7 + (outlet ? 0.45 : 0.05) * v); y < int(7 + (outlet ? 0.95 : 0.55) * v); y++)
            for (int x = int(7 + 0.2 * w); x < int(7 + 0.8 * w); x++)
                out.push_back(img.getPixelAt(x, y));
        return out;
    }

    t_object *top = nullptr, *inner = nullptr, *topview = nullptr, *innerview = nullptr;
    std::vector<std::unique_ptr<BoxComponent>> owned;
};

TEST_F(InletBoxPaint, BodyTriangleAndNumberInTheStylesColours)
{
    const t_jrgba body = colour_attr(inner, "bgcolor");
    const t_jrgba text = colour_attr(inner, "textcolor_inverse");
    // The object colour, not the canvas's: a box painted in the canvas's
    // colour shows only its number and triangle.
    ASSERT_GT(distance(juce::Colour::fromFloatRGBA(float(body.red), float(body.green), float(body.blue), 1.f),
                       colour_attr(inner, "locked_bgcolor")),
              60);
    struct Case {
        const char *id;
        bool outlet;
        double w, h;
    } cases[] = {{"in-sq", false, 30, 30}, {"in-short", false, 30, 22}, {"out-short", true, 30, 22}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const t_jrgba tri = colour_attr(jpatcher_getboxfromid(inner, sym(c.id)), "tricolor");
        ASSERT_GT(
            distance(juce::Colour::fromFloatRGBA(float(tri.red), float(tri.green), float(tri.blue), 1.f),
                     body),
            60)
            << "the triangle stands out from the body";
        const juce::Image img = paint(inner, c.id);
        ASSERT_TRUE(img.isValid());
        // Body beside the triangle, on the side away from the number.
        const double by = c.outlet ? 0.25 * c.h : 0.75 * c.h;
        EXPECT_TRUE(pixel_is(img, 7 + 0.1 * c.w, 7 + by, body));
        EXPECT_TRUE(pixel_is(img, 7 + 0.9 * c.w, 7 + by, body));
        // The triangle at the edge the messages cross: its wide side there,
        // its point towards the middle.
        const double top = c.outlet ? 0.1 : 0.6;
        EXPECT_TRUE(pixel_is(img, 7 + 0.38 * c.w, 7 + (top + 0.1) * c.h, tri));
        EXPECT_TRUE(pixel_is(img, 7 + 0.62 * c.w, 7 + (top + 0.1) * c.h, tri));
        EXPECT_TRUE(pixel_is(img, 7 + 0.5 * c.w, 7 + (top + 0.2) * c.h, tri));
        EXPECT_TRUE(pixel_is(img, 7 + 0.62 * c.w, 7 + (top + 0.22) * c.h, body));
        // The number, in the object text colour, in the other half.
        const double v = std::min(c.w, c.h);
        EXPECT_GT(pixels_near(img, {0.2 * c.w, (c.outlet ? 0.45 : 0.05) * v, 0.6 * c.w, 0.5 * v}, text, body),
                  3);
    }
}

TEST_F(InletBoxPaint, EachBoxShowsItsOwnNumberAndTheTopLevelShowsALetter)
{
    // The square inlet is the containing box's inlet 1, the short one 2:
    // their labels differ; at the top level the label is a letter, unlike
    // either number.
    EXPECT_EQ(jinlet_getindex(jpatcher_getboxfromid(inner, sym("in-sq"))), 1);
    EXPECT_EQ(jinlet_getindex(jpatcher_getboxfromid(inner, sym("in-cool"))), 3);
    const auto one = label_area(paint(inner, "in-sq"), false, 30, 30);
    const auto three = label_area(paint(inner, "in-cool"), false, 30, 30);
    const auto letter = label_area(paint(top, "in-top"), false, 30, 30);
    ASSERT_EQ(one.size(), three.size());
    ASSERT_EQ(one.size(), letter.size());
    EXPECT_NE(one, three);
    EXPECT_NE(one, letter);
    EXPECT_NE(three, letter);
}

TEST_F(InletBoxPaint, AColdInletBoxHasTheColdInletsTriangleAndANarrowBoxNoNumber)
{
    t_jrgba cool{0.2, 0.45, 0.69, 1};
    jcolor_getcolor(sym("patcher_cool_inlet"), &cool, nullptr);
    const juce::Image img = paint(inner, "in-cool");
    EXPECT_TRUE(pixel_is(img, 7 + 0.5 * 30, 7 + 0.7 * 30, cool));

    const t_jrgba body = colour_attr(inner, "bgcolor");
    const t_jrgba text = colour_attr(inner, "textcolor_inverse");
    const juce::Image narrow = paint(inner, "in-narrow");
    EXPECT_TRUE(pixel_is(narrow, 7 + 0.5 * 12, 7 + 0.3 * 30, body));
    EXPECT_EQ(pixels_near(narrow, {0, 0, 12, 0.55 * 30}, text, body), 0);
}

TEST_F(InletBoxPaint, AnInletBoxHasOneOutletAndAnOutletBoxOneInlet)
{
    t_object *in = jpatcher_getboxfromid(inner, sym("in-sq"));
    t_object *out = jpatcher_getboxfromid(inner, sym("out-short"));
    EXPECT_EQ(jbox_numinlets(in), 0);
    EXPECT_EQ(jbox_numoutlets(in), 1);
    EXPECT_EQ(jbox_numinlets(out), 1);
    EXPECT_EQ(jbox_numoutlets(out), 0);
    // Its port shows over the body on the edge the triangle points at (an
    // inlet box's outlet at the bottom, an outlet box's inlet at the top);
    // the other edge has none.
    const t_jrgba body = colour_attr(inner, "bgcolor");
    struct Case {
        const char *id;
        long outlet;
        double h;
    } cases[] = {{"in-sq", 1, 30}, {"out-short", 0, 22}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const juce::Image img = paint(inner, c.id);
        t_rect r{};
        ASSERT_EQ(
            jbox_ioplacement(jpatcher_getboxfromid(inner, sym(c.id)), innerview, 0, &r, nullptr, c.outlet),
            0);
        const double port = c.outlet ? c.h - 2 : 2, other = c.outlet ? 2 : c.h - 2;
        EXPECT_GT(distance(img.getPixelAt(int(7 + r.x + 3.5), int(7 + port)), body), 30);
        EXPECT_TRUE(pixel_is(img, 7 + r.x + 3.5, 7 + other, body));
    }
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::view_headless_main(argc, argv);
}
