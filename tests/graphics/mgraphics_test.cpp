// The scripted drawing object driven by its messages, off-screen: creation,
// the dispatcher's checks and number filter, relative coordinates, autofill,
// the returning messages, and the pattern, path, image and SVG objects.
#include "kernel/files/files_test_support.h"
#include "kiv_jbox.h"
#include "kiv_mgraphics.h"
#include "kiv_sketch_image.h"
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Checks each message by sending it as atoms through the kernel's typed dispatch and then reading
// the result atom, the context's state, the pixels of the surface or the console rows. Objects
// that come back in a result atom belong to the test: the fixture keeps them until TearDown, or a
// helper reads and frees them at once. Console rows are used up by reading, so each check sees
// what was posted since the last one. The environment here is registered during static
// initialisation, before any test runs, and googletest owns and deletes it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::pixel;

// A solid red square that fills its 10 x 10 drawing. On a 20 x 20 surface pixel (5, 5) is
// therefore inside it and (15, 15) outside, which the render checks below rely on.
const char *k_square_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                           R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)";

// Makes every number a float atom, whole numbers too, so the sizes and flags in these tests reach
// the methods as floats and not as longs.
std::vector<t_atom> nums(std::initializer_list<double> v)
{
    std::vector<t_atom> av;
    for (double d : v) {
        av.emplace_back();
        atom_setfloat(&av.back(), d);
    }
    return av;
}

std::vector<t_atom> words(std::initializer_list<const char *> v)
{
    std::vector<t_atom> av;
    for (const char *s : v) {
        av.emplace_back();
        atom_setsym(&av.back(), gensym(s));
    }
    return av;
}

// Puts the object first and the numbers after it, the argument order of the messages that draw or
// use another object. An empty list gives the object alone.
std::vector<t_atom> obj_then(t_object *o, std::initializer_list<double> v)
{
    std::vector<t_atom> av(1);
    atom_setobj(av.data(), o);
    for (auto &a : nums(v))
        av.push_back(a);
    return av;
}

// Reads an atom array out of a result and frees it, so it may be called once for each result;
// afterwards the atom still holds the old pointer and must be refilled before it is read as an
// object. A null object gives an empty vector, which then fails the comparison in the caller.
std::vector<double> floats_of(const t_atom &rv)
{
    std::vector<double> out;
    auto *aa = (t_atomarray *)atom_getobj(&rv);
    if (!aa)
        return out;
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(aa, &ac, &av);
    for (long i = 0; i < ac; i++)
        out.push_back(atom_getfloat(av + i));
    object_free(aa);
    return out;
}

// Fixture that owns what the tests create. Every object goes into one list through make or keep
// and is freed in TearDown, so a test must not free such an object itself.
class MGraphics : public ::testing::Test
{
  protected:
    // Runs once before the first test of the suite, because objects are made by class name and the
    // classes must be registered by then.
    static void SetUpTestSuite()
    {
        mgraphics_initclass();
        sketch_image_init();
    }
    // Drops the console rows left by earlier tests, since several checks compare the complete list
    // of messages.
    void SetUp() override { console_rows(); }
    // Frees in order of creation, so an owner goes before the drawing object attached to it. The
    // list needs no clearing because googletest builds a new fixture for each test.
    void TearDown() override
    {
        for (auto *o : made)
            object_free(o);
    }
    t_mgraphics *make(std::vector<t_atom> av = {})
    {
        auto *x =
            (t_mgraphics *)object_new_typed(gensym("nobox"), gensym("mgraphics"), (long)av.size(), av.data());
        made.push_back(&x->ob);
        return x;
    }
    // Wraps a creation call and hands the same pointer back. The cast holds only for types that
    // begin with an object header, as the structs declared in this file do.
    template <class T> T *keep(T *o)
    {
        made.push_back((t_object *)o);
        return o;
    }
    static void send(void *x, const char *msg, std::vector<t_atom> av = {})
    {
        object_method_typed(x, gensym(msg), (long)av.size(), av.data(), nullptr);
    }
    // Returns the method's own return value as an error code, 0 or -1 in these tests, while the
    // answer itself arrives in rv. The two are checked separately because some messages return 0
    // and still leave rv empty.
    static long ask(void *x, const char *msg, t_atom *rv, std::vector<t_atom> av = {})
    {
        return (long)object_method_typed(x, gensym(msg), (long)av.size(), av.data(), rv);
    }
    // Reads the current point from the context itself, so it is in device units even when the
    // object takes relative coordinates. The object must have a context.
    static std::pair<double, double> point(t_mgraphics *x)
    {
        double px = -1, py = -1;
        jgraphics_get_current_point(x->context, &px, &py);
        return {px, py};
    }
    std::vector<t_object *> made;
};

TEST_F(MGraphics, CreationSizesAndModes)
{
    // No arguments give 64 x 64, a single number is used for both sides, and sizes below 1 are
    // raised to 1, so {0, -5} becomes 1 x 1.
    struct Case {
        std::vector<t_atom> args;
        long w, h;
    } cases[] = {{{}, 64, 64}, {nums({0, -5}), 1, 1}, {nums({30}), 30, 30}, {nums({20, 10}), 20, 10}};
    for (auto &c : cases) {
        t_mgraphics *x = make(c.args);
        ASSERT_NE(x->surface, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(x->surface), c.w);
        EXPECT_EQ(jgraphics_image_surface_get_height(x->surface), c.h);
        EXPECT_EQ(x->size[0], c.w);
        EXPECT_EQ(x->size[1], c.h);
        EXPECT_EQ(object_attr_getlong(&x->ob, gensym("autosketch")), 1);
        EXPECT_EQ(object_attr_getlong(&x->ob, gensym("autopaint")), 0);
    }

    // A size the surfaces refuse leaves no context, which messages report.
    t_mgraphics *huge = make(nums({100000, 10}));
    EXPECT_EQ(huge->context, nullptr);
    // Discards anything posted during creation, so that the next check sees just the row caused by
    // paint.
    console_rows();
    send(huge, "paint");
    EXPECT_EQ(console_texts(1), std::vector<std::string>{"mgraphics: no jgraphics context"});

    // Attached to a box: no surface of its own, no context until the owner
    // hands one over, and drawing messages say so.
    t_mgraphics *owner = make();
    std::vector<t_atom> o(1);
    atom_setobj(o.data(), &owner->ob);
    t_mgraphics *x = make(o);
    EXPECT_EQ(x->owner, &owner->ob);
    EXPECT_EQ(x->surface, nullptr);
    EXPECT_EQ(x->context, nullptr);
    EXPECT_EQ(x->size[0], 0);
    send(x, "move_to", nums({1, 1}));
    EXPECT_EQ(console_texts(1), std::vector<std::string>{"mgraphics: no jgraphics context"});
    // After init an attached object has the two modes the other way round from the off-screen
    // objects above, which have autosketch 1 and autopaint 0.
    send(x, "init");
    EXPECT_EQ(x->autosketch, 0);
    EXPECT_EQ(x->autopaint, 1);
    // The context and view are set by code, never by user messages.
    for (const char *a : {"jgraphics", "view"}) {
        EXPECT_EQ(object_attr_usercanset(&x->ob, gensym(a)), 0) << a;
        EXPECT_EQ(object_attr_usercanget(&x->ob, gensym(a)), 0) << a;
    }
    // The counterpart to the loop above: an ordinary attribute answers non-zero, so the zeros
    // there are not simply what every attribute gives.
    EXPECT_NE(object_attr_usercanset(&x->ob, gensym("relative_coords")), 0);
}

TEST_F(MGraphics, DispatcherChecksCountsAndFiltersNumbers)
{
    t_mgraphics *x = make();
    // An arc takes five numbers. With four the dispatcher must refuse before it touches the
    // context, hence the check that the path is still empty.
    send(x, "arc", nums({32, 32, 10, 0}));
    EXPECT_EQ(console_texts(1), std::vector<std::string>{"mgraphics: not enough arguments for arc"});
    EXPECT_TRUE(x->context->path.isEmpty());
    // Surplus numbers are ignored: the arc from 0 to pi ends at (22, 32).
    send(x, "arc", nums({32, 32, 10, 0, M_PI, 99, 99}));
    EXPECT_TRUE(console_texts(1).empty());
    // The end point is 32 + 10 * cos(pi) = 22 across and 32 + 10 * sin(pi) = 32 down. It is
    // compared with a tolerance because sin(pi) is not exactly 0 in floating point.
    auto [px, py] = point(x);
    EXPECT_NEAR(px, 22, 1e-6);
    EXPECT_NEAR(py, 32, 1e-6);
    // Calls the dispatcher directly, so the unknown name reaches its own lookup and not the
    // class's message table.
    mgraphics_call_jgraphics_method(x, gensym("no_such"), 0, nullptr);
    EXPECT_EQ(console_texts(1), std::vector<std::string>{"mgraphics: no_such is an unrecognized method"});

    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // A bad number is replaced by 0 and the message still runs, so line_to ends at (0, 7). Had the
    // message been dropped, the point would still be the (5, 5) set just before. The last value is
    // finite, which shows that the filter also limits the magnitude.
    for (double bad : {nan, inf, -inf, 0x1p1023}) {
        send(x, "move_to", nums({5, 5}));
        send(x, "line_to", nums({bad, 7}));
        EXPECT_EQ(point(x), (std::pair<double, double>{0, 7})) << bad;
    }
}

TEST_F(MGraphics, RelativeCoordinatesConvertInAndOut)
{
    // On 200 x 100 one relative unit is half the height, 50 pixels. The origin is the centre, y
    // points up, and x runs from -2 to 2. A point maps to ((x + 2) * 50, (1 - y) * 50), so (0, 0)
    // becomes (100, 50) and (-2, 1) becomes (0, 0).
    t_mgraphics *x = make(nums({200, 100}));
    object_attr_setlong(&x->ob, gensym("relative_coords"), 1);
    send(x, "move_to", nums({0, 0}));
    EXPECT_EQ(point(x), (std::pair<double, double>{100, 50}));
    send(x, "move_to", nums({-2, 1}));
    EXPECT_EQ(point(x), (std::pair<double, double>{0, 0}));
    // A distance is scaled and its y flipped, but it is not shifted to the centre: (1, 1) moves
    // the point by (50, -50). Read back as a position, (50, -50) gives 50 / 50 - 2 = -1 and 1 + 50
    // / 50 = 2.
    send(x, "rel_line_to", nums({1, 1}));
    EXPECT_EQ(point(x), (std::pair<double, double>{50, -50}));
    t_atom rv;
    EXPECT_EQ(ask(x, "get_current_point", &rv), 0);
    EXPECT_EQ(floats_of(rv), (std::vector<double>{-1, 2}));

    // A length is scaled by half the height alone: 0.1 * 50 = 5.
    send(x, "set_line_width", nums({0.1}));
    EXPECT_DOUBLE_EQ(jgraphics_get_line_width(x->context), 5);
    // Line width comes back in device units.
    EXPECT_EQ(ask(x, "get_line_width", &rv), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(&rv), 5);

    // The translation is scaled by 50 but, unlike a point or a distance, its y is not flipped, so
    // both offsets are +50. get_matrix divides the offsets by 50 again and leaves the other four
    // entries as they are.
    send(x, "translate", nums({1, 1}));
    t_jmatrix m;
    jgraphics_get_matrix(x->context, &m);
    EXPECT_EQ(m.x0, 50);
    EXPECT_EQ(m.y0, 50);
    EXPECT_EQ(ask(x, "get_matrix", &rv), 0);
    EXPECT_EQ(floats_of(rv), (std::vector<double>{1, 0, 0, 1, 1, 1}));
    // The origin mapped to the device and back, in relative units.
    EXPECT_EQ(ask(x, "user_to_device", &rv), 0);
    // With the translation in force the user origin lies at device (50, 50), which is 50 / 50 - 2
    // = -1 and 1 - 50 / 50 = 0 in relative units.
    EXPECT_EQ(floats_of(rv), (std::vector<double>{-1, 0}));
    EXPECT_EQ(ask(x, "device_to_user", &rv), 0);
    // The other way, device (0, 0) is user (-50, -50), hence -50 / 50 - 2 = -3 and 1 + 50 / 50 =
    // 2.
    EXPECT_EQ(floats_of(rv), (std::vector<double>{-3, 2}));
    // Only the offsets are converted here: the scale of 2 passes unchanged, while the y offset of
    // -1 becomes -50.
    send(x, "set_matrix", nums({2, 0, 0, 2, 1, -1}));
    jgraphics_get_matrix(x->context, &m);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.y0, -50);

    // Angles are never converted; in_fill converts its point.
    send(x, "identity_matrix");
    send(x, "new_path");
    // The corner lands on device (0, 0) and the size becomes 100 x 100. Point (-1, 0) is device
    // (50, 50), inside, and (1, 0) is (150, 50), outside. The matrix and path had to be reset
    // first, or the scale of 2 and the earlier line would count as well.
    send(x, "rectangle", nums({-2, 1, 2, 2}));
    EXPECT_EQ(ask(x, "in_fill", &rv, nums({-1, 0})), 0);
    EXPECT_EQ(atom_getlong(&rv), 1);
    EXPECT_EQ(ask(x, "in_fill", &rv, nums({1, 0})), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(ask(x, "fill_extents", &rv), 0);
    // The extents are two corners, not a corner and a size: device (0, 0) and (100, 100) come back
    // as (-2, 1) and (0, -1).
    EXPECT_EQ(floats_of(rv), (std::vector<double>{-2, 1, 0, -1}));
}

TEST_F(MGraphics, AutofillFillsShapesOnly)
{
    t_mgraphics *x = make(nums({20, 20}));
    object_attr_setlong(&x->ob, gensym("autofill"), 1);
    send(x, "set_source_rgba", nums({0, 0, 1, 1}));
    // With autofill on, the rectangle is painted without a fill message and the path is used up by
    // it.
    send(x, "rectangle", nums({0, 0, 10, 10}));
    EXPECT_EQ(pixel(x->surface, 5, 5), juce::Colours::blue);
    EXPECT_TRUE(x->context->path.isEmpty());
    // A full circle drawn with arc does not count as a shape, so nothing is painted and the path
    // stays for a later fill or stroke.
    send(x, "arc", nums({15, 15, 4, 0, 2 * M_PI}));
    EXPECT_EQ(pixel(x->surface, 15, 15).getAlpha(), 0);
    EXPECT_FALSE(x->context->path.isEmpty());
    send(x, "clear_surface");
    EXPECT_EQ(pixel(x->surface, 5, 5).getAlpha(), 0);
}

TEST_F(MGraphics, LineStyleDashesAndFonts)
{
    t_mgraphics *x = make();
    t_atom rv;
    // Each word is checked twice: as the number held in the context and as the word the getter
    // gives back. Unknown words fall back to value 0, which reads as butt for caps and miter for
    // joins.
    struct Case {
        const char *set, *get, *word, *back;
        int32_t value;
    } cases[] = {
        {"set_line_cap", "get_line_cap", "round", "round", 1},
        {"set_line_cap", "get_line_cap", "square", "square", 2},
        {"set_line_cap", "get_line_cap", "other", "butt", 0},
        {"set_line_join", "get_line_join", "bevel", "bevel", 2},
        {"set_line_join", "get_line_join", "round", "round", 1},
        {"set_line_join", "get_line_join", "x", "miter", 0},
    };
    for (const auto &c : cases) {
        send(x, c.set, words({c.word}));
        EXPECT_EQ(std::string(c.set) == "set_line_cap" ? jgraphics_get_line_cap(x->context)
                                                       : jgraphics_get_line_join(x->context),
                  c.value)
            << c.word;
        EXPECT_EQ(ask(x, c.get, &rv), 0);
        EXPECT_EQ(atom_getsym(&rv), gensym(c.back));
    }
    // With no atom to put the answer in, the getter reports -1.
    EXPECT_EQ(ask(x, "get_line_cap", nullptr), -1);

    // A zero gap is kept as long as another entry is non-zero. When all entries are zero, as in
    // the next call, dashing is switched off and the count drops to 0.
    send(x, "set_dash", nums({4, 0}));
    ASSERT_EQ(x->context->state->dashcount, 2);
    EXPECT_EQ(x->context->state->dashes[0], 4);
    EXPECT_EQ(x->context->state->dashes[1], 0);
    send(x, "set_dash", nums({0, 0}));
    EXPECT_EQ(x->context->state->dashcount, 0);

    // The words after the family are recognised by what they say, not by their place: italic works
    // without a slot for the weight before it, and an unknown word sets neither style.
    struct FontCase {
        std::vector<t_atom> args;
        bool bold, italic;
    } fonts[] = {{words({"Arial", "bold", "italic"}), true, true},
                 {words({"Arial", "italic"}), false, true},
                 {words({"Arial", "heavy"}), false, false}};
    for (const auto &f : fonts) {
        send(x, "select_font_face", f.args);
        EXPECT_EQ(x->context->state->font.font.isBold(), f.bold);
        EXPECT_EQ(x->context->state->font.font.isItalic(), f.italic);
    }
    send(x, "set_font_size", nums({20}));
    EXPECT_EQ(ask(x, "text_measure", &rv, words({"wide text"})), 0);
    const auto wh = floats_of(rv);
    ASSERT_EQ(wh.size(), 2u);
    EXPECT_GT(wh[0], wh[1]);
    EXPECT_EQ(ask(x, "font_extents", &rv), 0);
    EXPECT_EQ(floats_of(rv).size(), 3u);
    ASSERT_EQ(ask(x, "getfontlist", &rv), 0);
    auto *families = (t_atomarray *)atom_getobj(&rv);
    ASSERT_NE(families, nullptr);
    EXPECT_GT(atomarray_getsize(families), 0);
    // The list holds names and not numbers, so it does not go through floats_of and has to be
    // freed by hand.
    object_free(families);
}

TEST_F(MGraphics, WithoutAContextReturningMessagesLeaveTheResult)
{
    t_mgraphics *owner = make();
    std::vector<t_atom> o(1);
    atom_setobj(o.data(), &owner->ob);
    t_mgraphics *x = make(o);
    // The kernel empties the result atom before the call; it stays empty.
    t_atom rv;
    for (const char *m : {"get_matrix", "font_extents", "text_measure", "fill_extents", "get_line_width"}) {
        EXPECT_EQ(ask(x, m, &rv), -1) << m;
        EXPECT_EQ(atom_gettype(&rv), A_NOTHING) << m;
    }
    EXPECT_EQ(ask(x, "in_fill", &rv, nums({1, 1})), -1);
    // Messages that would hand back an object return 0 even without a context, so a caller has to
    // look at the atom's type and not at the return value.
    for (const char *m : {"copy_path", "pop_group", "pattern_create_rgba"}) {
        EXPECT_EQ(ask(x, m, &rv, nums({1, 0, 0, 1})), 0) << m;
        EXPECT_EQ(atom_gettype(&rv), A_NOTHING) << m;
    }
    // The line cap is answered even without a context, with the default word.
    EXPECT_EQ(ask(x, "get_line_cap", &rv), 0);
    EXPECT_EQ(atom_getsym(&rv), gensym("butt"));
    EXPECT_EQ(object_method(x, gensym("get_surface_private")), nullptr);
    ask(x, "in_fill", &rv, nums({1}));
    // Exactly one row is expected for the whole test. The returning messages above therefore fail
    // silently, unlike the drawing messages, and in_fill counts its arguments before it looks for
    // a context.
    EXPECT_EQ(console_texts(1), std::vector<std::string>{"mgraphics: in_fill needs x and y args"});
}

TEST_F(MGraphics, PathsAndPatternsGoOutAndComeBack)
{
    t_mgraphics *x = make(nums({20, 20}));
    send(x, "rectangle", nums({2, 2, 6, 6}));
    t_atom rv;
    ASSERT_EQ(ask(x, "copy_path", &rv), 0);
    // The path is now the test's to free, so it is kept at once, before an assertion can leave the
    // test early.
    auto *path = keep((t_object *)atom_getobj(&rv));
    ASSERT_EQ(object_classname(path), gensym("mgraphics_path"));

    // The copy outlives the context's path and is drawn by another object.
    t_mgraphics *y = make(nums({20, 20}));
    send(y, "append_path", obj_then(path, {}));
    send(y, "append_path", obj_then(&x->ob, {})); // wrong class: ignored
    // Three numbers are enough: the missing alpha counts as opaque, or the pixel below would not
    // equal plain lime.
    ASSERT_EQ(ask(y, "pattern_create_rgba", &rv, nums({0, 1, 0})), 0);
    auto *green = keep((t_object *)atom_getobj(&rv));
    ASSERT_EQ(object_classname(green), gensym("mgraphics_pattern"));
    send(y, "set_source", obj_then(green, {}));
    send(y, "fill");
    EXPECT_EQ(pixel(y->surface, 5, 5), juce::Colours::lime);
    EXPECT_EQ(pixel(y->surface, 12, 12).getAlpha(), 0);

    struct TypeCase {
        const char *msg;
        std::vector<double> args;
        const char *type;
    } types[] = {{"pattern_create_rgba", {1}, "solid"},
                 {"pattern_create_linear", {0, 0, 10, 0}, "linear"},
                 {"pattern_create_radial", {5, 5, 0, 5, 5, 5}, "radial"}};
    for (const auto &t : types) {
        auto av = nums({});
        for (double d : t.args)
            av.push_back(nums({d})[0]);
        ASSERT_EQ(ask(x, t.msg, &rv, av), 0);
        auto *p = keep((t_object *)atom_getobj(&rv));
        t_atom type;
        EXPECT_EQ(ask(p, "get_type", &type), 0);
        EXPECT_EQ(atom_getsym(&type), gensym(t.type));
    }
    // No arguments: nothing is made.
    EXPECT_EQ(ask(x, "pattern_create_linear", &rv), 0);
    EXPECT_EQ(atom_gettype(&rv), A_NOTHING);

    // A gradient drawn through its pattern object: red at the left, blue at
    // the right; extend and matrix round trips.
    ASSERT_EQ(ask(x, "pattern_create_linear", &rv, nums({0, 0, 20, 0})), 0);
    auto *grad = keep((t_object *)atom_getobj(&rv));
    send(grad, "add_color_stop_rgba", nums({0, 1, 0, 0, 1}));
    send(grad, "add_color_stop_rgba", nums({1, 0, 0, 1, 1}));
    // Leaves the gradient on none, the last word. The drawing below does not depend on it, since
    // the gradient spans the full width of 20.
    for (const char *e : {"repeat", "reflect", "pad", "none"}) {
        send(grad, "set_extend", words({e}));
        t_atom got;
        EXPECT_EQ(ask(grad, "get_extend", &got), 0);
        EXPECT_EQ(atom_getsym(&got), gensym(e));
    }
    send(grad, "translate", nums({3, 4}));
    ASSERT_EQ(ask(grad, "get_matrix", &rv), 0);
    EXPECT_EQ(floats_of(rv), (std::vector<double>{1, 0, 0, 1, 3, 4}));
    // Undoes the translation before painting; otherwise the gradient would be drawn with that
    // offset still in its matrix.
    send(grad, "identity_matrix");
    send(x, "set_source", obj_then(grad, {}));
    send(x, "paint");
    // Pixel 1 already lies a few percent along the gradient, so its red is a little below 255. The
    // checks therefore use a threshold and not an exact colour.
    EXPECT_GT(pixel(x->surface, 1, 10).getRed(), 200);
    EXPECT_GT(pixel(x->surface, 18, 10).getBlue(), 200);

    // A group comes back as a pattern that another object can paint with.
    send(y, "push_group");
    send(y, "set_source_rgb", nums({1, 0, 0}));
    send(y, "paint");
    ASSERT_EQ(ask(y, "pop_group", &rv), 0);
    auto *group = keep((t_object *)atom_getobj(&rv));
    t_mgraphics *z = make(nums({20, 20}));
    send(z, "set_source", obj_then(group, {}));
    send(z, "paint");
    EXPECT_EQ(pixel(z->surface, 1, 1), juce::Colours::red);
}

// A matrix of the video layer: answers with a new surface each time.
struct FakeMatrix {
    // The header must stay the first member, because the kernel handles the struct through a
    // t_object pointer.
    t_object ob;
    long asked;
};
// Draws an opaque blue 4 x 4 surface and gives it away: the context is destroyed here, the surface
// is left for the caller to destroy. The count tells the test how often a surface was asked for.
t_jsurface *matrix_surface(FakeMatrix *m)
{
    m->asked++;
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_paint(g);
    jgraphics_destroy(g);
    return s;
}

TEST_F(MGraphics, ImagesFromObjectsMatricesAndFiles)
{
    // A pixel image 10 x 10: the left half red, the right half green.
    std::vector<t_atom> size = nums({10, 10});
    auto *img =
        keep((t_sketch_image *)object_new_typed(gensym("nobox"), gensym("sketch_image"), 2, size.data()));
    {
        // Draws straight into the image's surface. Destroying the context leaves that surface,
        // which belongs to the image object, in place.
        t_jgraphics *g = jgraphics_create(img->surface);
        jgraphics_set_source_rgba(g, 1, 0, 0, 1);
        jgraphics_rectangle(g, 0, 0, 5, 10);
        jgraphics_fill(g);
        jgraphics_set_source_rgba(g, 0, 1, 0, 1);
        jgraphics_rectangle(g, 5, 0, 5, 10);
        jgraphics_fill(g);
        jgraphics_destroy(g);
    }
    // Four numbers pick a part of the source and draw it where it was, so the part at x = 5 shows
    // at x = 7 and leaves x = 2 empty. Eight numbers add a destination: the 5 x 10 red half is
    // stretched over 20 x 20 and covers (15, 15).
    struct Case {
        std::vector<double> rest;
        int x, y;
        juce::Colour want;
    } cases[] = {
        {{}, 2, 2, juce::Colours::red}, // whole, at its own size
        {{}, 12, 2, juce::Colours::transparentBlack},
        {{5, 0, 5, 5}, 7, 2, juce::Colours::lime}, // part, same place
        {{5, 0, 5, 5}, 2, 2, juce::Colours::transparentBlack},
        {{0, 0, 5, 10, 0, 0, 20, 20}, 15, 15, juce::Colours::red}, // scaled
    };
    for (const auto &c : cases) {
        t_mgraphics *x = make(nums({32, 32}));
        auto av = obj_then(&img->ob, {});
        for (double d : c.rest)
            av.push_back(nums({d})[0]);
        send(x, "image_surface_draw", av);
        EXPECT_EQ(pixel(x->surface, c.x, c.y), c.want) << c.rest.size() << " at " << c.x;
    }
    // Relative coordinates convert the destination only.
    t_mgraphics *rel = make(nums({20, 20}));
    object_attr_setlong(&rel->ob, gensym("relative_coords"), 1);
    // Here half the height is 10 pixels, so the destination (0, 1) with size 1 x 1 is the device
    // square from (10, 0) to (20, 10). The source rectangle stays in pixels: converted too, it
    // would no longer pick the red half.
    send(rel, "image_surface_draw", obj_then(&img->ob, {0, 0, 5, 10, 0, 1, 1, 1}));
    EXPECT_EQ(pixel(rel->surface, 15, 4), juce::Colours::red);
    EXPECT_EQ(pixel(rel->surface, 5, 4).getAlpha(), 0);

    // A matrix by name, with and without the marker; the surface it gave is
    // destroyed after the pattern is made (a leak would show under the address sanitizer).
    static t_kivclass *k = [] {
        t_kivclass *c = class_new("mgtest_matrix", nullptr, nullptr, sizeof(FakeMatrix), nullptr, 0);
        class_addmethod(c, as_method(matrix_surface), "get_image_surface", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    auto *m = keep((FakeMatrix *)object_alloc(k));
    // The class has no creation function, so the counter is set by hand after object_alloc.
    m->asked = 0;
    object_register(gensym("glimra"), gensym("mgtest_m"), &m->ob);
    for (auto args : {words({"vzt_matrix", "mgtest_m"}), words({"mgtest_m"})}) {
        t_mgraphics *x = make(nums({8, 8}));
        t_atom rv;
        ASSERT_EQ(ask(x, "pattern_create_for_surface", &rv, args), 0);
        auto *p = keep((t_object *)atom_getobj(&rv));
        t_atom type;
        ask(p, "get_type", &type);
        EXPECT_EQ(atom_getsym(&type), gensym("surface"));
        send(x, "set_source", obj_then(p, {}));
        send(x, "paint");
        EXPECT_EQ(pixel(x->surface, 1, 1), juce::Colours::blue);
        send(x, "image_surface_draw_fast", args);
    }
    // Two rounds of two messages, one making a pattern and one drawing, each asked for a surface
    // of its own: nothing is cached between them.
    EXPECT_EQ(m->asked, 4);
    // Takes the name away while the object still exists, since TearDown is about to free it.
    object_unregister(&m->ob);
    // The marker alone, and a file that cannot be found, draw nothing.
    t_mgraphics *x = make(nums({8, 8}));
    send(x, "image_surface_draw", words({"vzt_matrix"}));
    send(x, "image_surface_draw", words({"no_such_image_file.png"}));
    send(x, "set_source_surface", words({"no_such_image_file.png"}));
    EXPECT_EQ(pixel(x->surface, 1, 1).getAlpha(), 0);
    console_rows();
}

TEST_F(MGraphics, SvgObjectsLoadRecolourAndRender)
{
    // The first argument may be the XML text itself, passed as one symbol; an empty list makes an
    // object that holds no drawing.
    auto make_svg = [&](std::vector<t_atom> av) {
        return keep((t_mgraphics_svg *)object_new_typed(gensym("nobox"), gensym("mgraphics_svg"),
                                                        (long)av.size(), av.data()));
    };
    t_mgraphics_svg *svg = make_svg(words({k_square_svg}));
    EXPECT_EQ(object_attr_getlong(&svg->ob, gensym("loaded")), 1);
    double wh[2] = {0, 0};
    object_attr_getdouble_array(&svg->ob, gensym("size"), 2, wh);
    EXPECT_EQ(wh[0], 10);
    EXPECT_EQ(wh[1], 10);
    // The size is the drawing's: setting it is refused and the object stays
    // whole (the set once wrote over its header).
    const double ones[2] = {1, 1};
    EXPECT_NE(object_attr_setdouble_array(&svg->ob, gensym("size"), 2, ones), 0);
    EXPECT_EQ(object_classname(&svg->ob), gensym("mgraphics_svg"));
    object_attr_getdouble_array(&svg->ob, gensym("size"), 2, wh);
    EXPECT_EQ(wh[0], 10);
    EXPECT_EQ(wh[1], 10);

    t_mgraphics *x = make(nums({20, 20}));
    // Without numbers the drawing appears at the origin in its own size of 10 x 10, so (15, 15)
    // stays empty until the next render.
    send(x, "svg_render", obj_then(&svg->ob, {}));
    EXPECT_EQ(pixel(x->surface, 5, 5), juce::Colours::red);
    EXPECT_EQ(pixel(x->surface, 15, 15).getAlpha(), 0);
    // Fitted into a rectangle, at an alpha.
    send(x, "svg_render", obj_then(&svg->ob, {10, 10, 10, 10, 1}));
    EXPECT_EQ(pixel(x->surface, 15, 15), juce::Colours::red);

    // Seven numbers change nothing; eight map red to blue for the render.
    send(svg, "mapreset");
    send(svg, "mapcolor", nums({1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(svg->remap, nullptr);
    // The first four numbers are the colour to replace and the last four its replacement, each
    // with its alpha: opaque red becomes opaque blue.
    send(svg, "mapcolor", nums({1, 0, 0, 1, 0, 0, 1, 1}));
    send(x, "svg_render", obj_then(&svg->ob, {}));
    EXPECT_EQ(pixel(x->surface, 5, 5), juce::Colours::blue);
    // A new drawing under the table keeps its pairs and is what they read.
    t_atom rv;
    EXPECT_EQ(ask(svg, "setsvg", &rv, words({k_square_svg})), 0);
    // Wipes the blue of the render before, or the next pixel check would pass even if nothing were
    // drawn.
    send(x, "clear_surface");
    send(x, "svg_render", obj_then(&svg->ob, {}));
    EXPECT_EQ(pixel(x->surface, 5, 5), juce::Colours::blue);
    send(svg, "mapreset");
    EXPECT_EQ(svg->remap, nullptr);

    // Not SVG: the error, nothing held, 0 in the result, -1 returned.
    for (const char *bad : {"<notsvg></oops", "<notsvg></notsvg>"}) {
        EXPECT_EQ(ask(svg, "setsvg", &rv, words({bad})), -1) << bad;
        EXPECT_EQ(atom_getlong(&rv), 0);
        console_rows();
    }
    // Repeats the failure because the loop has already used up its console rows; now exactly one
    // row is left to compare.
    EXPECT_EQ(ask(svg, "setsvg", &rv, words({"<notsvg></oops"})), -1);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(svg->svg, nullptr);
    EXPECT_EQ(svg->loaded, 0);
    EXPECT_TRUE(posted(console_rows(), "could not create svg object from XML string", 1));
    EXPECT_EQ(ask(svg, "setsvg", &rv, words({"no_such_drawing.svg"})), -1);
    EXPECT_TRUE(posted(console_rows(), "could not locate svg file: no_such_drawing.svg", 1));
    send(x, "clear_surface");
    send(x, "svg_render", obj_then(&svg->ob, {}));
    EXPECT_EQ(pixel(x->surface, 5, 5).getAlpha(), 0);

    // Text given straight to svg_render is drawn without being kept.
    send(x, "svg_render", words({k_square_svg}));
    // The object svg is empty at this point, so the red can come only from the text in the
    // message.
    EXPECT_EQ(pixel(x->surface, 5, 5), juce::Colours::red);

    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("mgraphics"));
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, gensym("svg_render")), gensym("atomex")), 1);
    c = class_findbyname(gensym("nobox"), gensym("mgraphics_svg"));
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, gensym("setsvg")), gensym("atomex")), 1);
}

// An owner box for parentpaint: counts its paints; one class makes its own
// view component and so is never painted by its drawing object.
struct Owner {
    t_object ob;
    long paints;
};
void owner_paint(Owner *o, t_object *)
{
    o->paints++;
}
// Does nothing when called; what counts is that the class has a newpatcherview method at all.
void owner_newview(Owner *) {}

TEST_F(MGraphics, ParentPaintCallsTheOwnersPaint)
{
    auto owner_class = [](const char *name, bool ownview) {
        t_kivclass *c = class_new(name, nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, as_method(owner_paint), "paint", A_CANT, 0);
        if (ownview)
            class_addmethod(c, as_method(owner_newview), "newpatcherview", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    };
    static t_kivclass *plain = owner_class("mgtest_owner", false);
    static t_kivclass *ownview = owner_class("mgtest_ownview", true);
    t_mgraphics *offscreen = make(nums({4, 4}));
    // Each owner is asked twice, first without and then with a context and view. A total of 1 for
    // the plain class shows that the first request was ignored and the second carried out.
    for (auto [c, want] : {std::pair{plain, 1L}, std::pair{ownview, 0L}}) {
        auto *o = keep((Owner *)object_alloc(c));
        o->paints = 0;
        std::vector<t_atom> av(1);
        atom_setobj(av.data(), o);
        t_mgraphics *x = make(av);
        send(x, "parentpaint"); // no context or view yet
        // Borrows the context of the off-screen object, as x has none of its own. Any object will
        // do as the view, because owner_paint ignores it.
        x->context = offscreen->context;
        x->view = &offscreen->ob;
        send(x, "parentpaint");
        EXPECT_EQ(o->paints, want);
        // Gives the context back: it still belongs to offscreen, which TearDown frees before x.
        x->context = nullptr;
    }
}
TEST_F(MGraphics, FilesByNameOnTheSearchPath)
{
    const std::string dir = kivtest::fresh_folder("mgraphics");
    const int16_t folder = kivtest::folder_id(dir);
    t_jsurface *green = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jgraphics *g = jgraphics_create(green);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_paint(g);
    jgraphics_destroy(g);
    ASSERT_EQ(jgraphics_image_surface_writepng(green, "green.png", folder, 72), 0);
    // The test's surface is gone after this, so the green seen below can come only from the file.
    jgraphics_surface_destroy(green);
    kivtest::write_file(dir + "/square.svg", k_square_svg);
    // Well-formed markup whose root is not svg: the file is found, but no drawing can be made from
    // it.
    kivtest::write_file(dir + "/broken.svg", "<html><body>no drawing</body></html>");
    // Makes the folder the default one, which lets the messages below find the files by their bare
    // names.
    path_setdefault(folder, 0);

    // An image file by name: read through a temporary pixel image, which
    // is freed once the pattern is made (a leak would show under the address sanitizer).
    t_mgraphics *x = make(nums({8, 8}));
    t_atom rv;
    ASSERT_EQ(ask(x, "pattern_create_for_surface", &rv, words({"green.png"})), 0);
    auto *p = keep((t_object *)atom_getobj(&rv));
    send(x, "set_source", obj_then(p, {}));
    send(x, "paint");
    EXPECT_EQ(pixel(x->surface, 1, 1), juce::Colours::lime);
    send(x, "clear_surface");
    send(x, "image_surface_draw", words({"green.png"}));
    EXPECT_EQ(pixel(x->surface, 1, 1), juce::Colours::lime);
    // The image is drawn in its own size of 4 x 4, so (6, 6) stays clear.
    EXPECT_EQ(pixel(x->surface, 6, 6).getAlpha(), 0);

    // An SVG file drawn straight from its name, and loaded into an object.
    t_mgraphics *y = make(nums({20, 20}));
    send(y, "svg_render", words({"square.svg"}));
    EXPECT_EQ(pixel(y->surface, 5, 5), juce::Colours::red);
    // Made without arguments, so it starts out empty and gets its drawing from setsvg alone.
    auto *svg =
        keep((t_mgraphics_svg *)object_new_typed(gensym("nobox"), gensym("mgraphics_svg"), 0, nullptr));
    EXPECT_EQ(ask(svg, "setsvg", &rv, words({"square.svg"})), 0);
    EXPECT_EQ(atom_getlong(&rv), 1);
    EXPECT_EQ(svg->loaded, 1);
    // A failed load drops the drawing held before.
    EXPECT_EQ(ask(svg, "setsvg", &rv, words({"broken.svg"})), -1);
    EXPECT_EQ(svg->svg, nullptr);
    EXPECT_TRUE(posted(console_rows(), "could not create svg object for file: broken.svg", 1));
}
// A box with a text field, to see the drawing object show and hide it.
struct FieldBox {
    // The box must come first, since the kernel and the drawing object reach the struct through
    // the header at its start.
    t_jbox b;
    t_object *field;
    double bgcolor[4];
};
struct Field {
    t_object ob;
    char visible;
};

TEST_F(MGraphics, TextFieldVisibleActsOnTheOwnersField)
{
    static t_kivclass *fc = [] {
        t_kivclass *c = class_new("mgtest_field", nullptr, nullptr, sizeof(Field), nullptr, 0);
        class_addattr(
            c, attr_offset_new("visible", gensym("char"), 0, nullptr, nullptr, offsetof(Field, visible)));
        class_register(gensym("nobox"), c);
        return c;
    }();
    static t_kivclass *bc = [] {
        t_kivclass *c = class_new("mgtest_fieldbox", nullptr, nullptr, sizeof(FieldBox), nullptr, 0);
        class_addattr(c, attr_offset_new("textfield", gensym("object"), 0, nullptr, nullptr,
                                         offsetof(FieldBox, field)));
        class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(FieldBox, bgcolor)));
        class_register(gensym("nobox"), c);
        return c;
    }();
    auto *field = keep((Field *)object_alloc(fc));
    auto *box = keep((FieldBox *)object_alloc(bc));
    // Neither class has a creation function, so the test fills in the fields and links the text
    // field to its box before the drawing object looks for it.
    field->visible = 1;
    box->field = &field->ob;
    std::vector<t_atom> av(1);
    atom_setobj(av.data(), box);
    t_mgraphics *x = make(av);
    // The drawing object stores no flag of its own for this: the value is read from the text field
    // of its owner, which was set to 1 above.
    EXPECT_EQ(object_attr_getlong(&x->ob, gensym("textfieldvisible")), 1);
    // The same value changes nothing and asks for no repaint.
    object_attr_setlong(&x->ob, gensym("textfieldvisible"), 1);
    EXPECT_EQ(box->b.redrawkind, 0);
    object_attr_setlong(&x->ob, gensym("textfieldvisible"), 0);
    EXPECT_EQ(field->visible, 0);
    EXPECT_EQ(box->b.redrawkind, 2);
    // The owner's fill attribute as the source, over the object's size or
    // a rectangle of its own; an empty name sets nothing.
    box->bgcolor[0] = 1, box->bgcolor[1] = 0, box->bgcolor[2] = 0, box->bgcolor[3] = 1;
    t_mgraphics *offscreen = make(nums({8, 8}));
    x->context = offscreen->context;
    // An attached object starts with size 0, so it needs a size as well as the borrowed context
    // before a fill over its whole area can cover anything.
    x->size[0] = x->size[1] = 8;
    send(x, "attr_setfill", words({""}));
    send(x, "paint");
    EXPECT_EQ(pixel(offscreen->surface, 4, 4), juce::Colours::black);
    send(x, "attr_setfill", words({"bgcolor"}));
    send(x, "paint");
    EXPECT_EQ(pixel(offscreen->surface, 4, 4), juce::Colours::red);
    // The context belongs to offscreen, so x lets go of it before TearDown frees them both.
    x->context = nullptr;

    // Without a text field: read as 0, setting does nothing.
    box->field = nullptr;
    EXPECT_EQ(object_attr_getlong(&x->ob, gensym("textfieldvisible")), 0);
    object_attr_setlong(&x->ob, gensym("textfieldvisible"), 1);
    // The old field is detached but still alive, and its 0 shows that the set did not reach it
    // through a remembered pointer.
    EXPECT_EQ(field->visible, 0);
}
} // namespace
