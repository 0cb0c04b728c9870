// The drawing test box in a patcher, painted through a test view into a
// surface: its samples, the sample choice, the pattern fill and gradients,
// the transform, files read by name, and the cursor it sets.
#include "graphics/graphics_seams.h"
#include "kernel/files/files_test_support.h"
#include "kiv_jbox.h"
#include "kiv_mgraphics.h"
#include "model/patcher/jpatcher.h"
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"
#include "ui/windows/mouse_cursors.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::pixel;

t_jgraphics *s_g = nullptr;

struct View {
    t_object ob;
};
t_kivclass *view_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("testerview", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

juce::Component *s_cursor_target = nullptr;
std::vector<juce::Component *> cursor_components(t_object *, t_object *)
{
    return {s_cursor_target};
}

class Tester : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jpatcher_initclass();
        jgraphics_tester_initclass();
        static const t_gfxseam_views views = {[](t_object *) { return s_g; }};
        gfxseam_set_views(&views);
        // The windows layer's start-up step that gives this layer its cursors.
        kiv::mouseCursorsStartup();
    }
    void SetUp() override
    {
        p = static_cast<t_jpatcher *>(object_alloc(s_jpatcher_class));
        ASSERT_NE(p, nullptr);
        jpatcher_initfields(p, nullptr);
        view = static_cast<t_object *>(object_alloc(view_class()));
        t_atom a;
        atom_setobj(&a, p);
        box = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("jgraphics_tester"), 1, &a));
        ASSERT_NE(box, nullptr);
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 128, 128);
        s_g = jgraphics_create(surface);
        console_rows();
    }
    void TearDown() override
    {
        object_free(box);
        object_free(view);
        object_free(p);
        jgraphics_destroy(s_g);
        jgraphics_surface_destroy(surface);
        s_g = nullptr;
    }
    // A fresh surface, then one paint of the box.
    void paint()
    {
        jgraphics_image_surface_clear(surface, 0, 0, 128, 128);
        jgraphics_identity_matrix(s_g);
        jgraphics_new_path(s_g);
        object_method(box, gensym("paint"), view);
    }
    void send(const char *msg, std::vector<t_atom> av = {})
    {
        object_method_typed(box, gensym(msg), (long)av.size(), av.data(), nullptr);
    }
    void send_long(const char *msg, t_atom_long v)
    {
        t_atom a;
        atom_setlong(&a, v);
        send(msg, {a});
    }
    static std::vector<t_atom> nums(std::initializer_list<double> v)
    {
        std::vector<t_atom> av;
        for (double d : v) {
            av.emplace_back();
            atom_setfloat(&av.back(), d);
        }
        return av;
    }
    static std::vector<t_atom> sym_then(const char *s, std::initializer_list<double> v)
    {
        std::vector<t_atom> av(1);
        atom_setsym(av.data(), gensym(s));
        for (auto &a : nums(v))
            av.push_back(a);
        return av;
    }
    long covered() const
    {
        long n = 0;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                n += pixel(surface, x, y).getAlpha() > 0;
        return n;
    }
    t_jpatcher *p = nullptr;
    t_object *view = nullptr;
    t_object *box = nullptr;
    t_jsurface *surface = nullptr;
};

TEST_F(Tester, RegisteredAsAUserInterfaceBoxOf128)
{
    EXPECT_NE(class_findbyname(gensym("box"), gensym("jgraphics_tester")), nullptr);
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);
    // Nothing selected: the paint draws nothing.
    paint();
    EXPECT_EQ(covered(), 0);
}

TEST_F(Tester, EverySamplePaintsIntoTheBox)
{
    for (int n = 0; n <= 30; n++) {
        send_long("int", n);
        paint();
        const auto rows = console_rows();
        if (n == 8 || n == 9) {
            // The sample image is not on the search path here.
            EXPECT_TRUE(posted(rows, "can't find prototypes1.png", 0)) << n;
            EXPECT_EQ(covered(), 0) << n;
            continue;
        }
        EXPECT_GT(covered(), 0) << "sample " << n;
    }

    struct Probe {
        int sample, x, y;
        juce::Colour want;
        int tolerance;
    } probes[] = {
        {0, 64, 32, juce::Colours::black, 0},            // the square's right side at x 0.5
        {0, 100, 100, juce::Colours::transparentBlack, 0},
        {20, 25, 25, juce::Colour::fromFloatRGBA(0.2f, 0.8f, 0, 1), 1}, // even-odd doughnut
        {20, 75, 75, juce::Colours::transparentBlack, 0},
        {20, 125, 125, juce::Colour::fromFloatRGBA(0.2f, 0.8f, 0, 1), 1},
        {23, 64, 64, juce::Colour::fromFloatRGBA(0.1f, 0.1f, 1, 1), 1},
        {30, 64, 1, juce::Colours::white, 8},
        {30, 64, 126, juce::Colours::black, 8},
        {18, 5, 5, juce::Colours::red, 0},
        {18, 64, 64, juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0, 1), 2}, // green over red at half
        {19, 64, 64, juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0, 1), 2}, // the same off-screen
    };
    for (const auto &pr : probes) {
        send_long("int", pr.sample);
        paint();
        EXPECT_TRUE(kivtest::near(pixel(surface, pr.x, pr.y), pr.want, pr.tolerance))
            << "sample " << pr.sample << " at " << pr.x << "," << pr.y << ": "
            << pixel(surface, pr.x, pr.y).toDisplayString(true);
    }
}

TEST_F(Tester, ChoosingSamplesAndText)
{
    send_long("int", 20);
    paint();
    const long doughnut = covered();
    // Out of range keeps the current sample.
    for (t_atom_long n : {31, -1}) {
        send_long("int", n);
        paint();
        EXPECT_EQ(covered(), doughnut) << n;
    }
    t_atom w;
    atom_setsym(&w, gensym("rectangle"));
    send("paintmeth", {w});
    paint();
    EXPECT_EQ(pixel(surface, 64, 32), juce::Colours::black);
    atom_setsym(&w, gensym("other"));
    send("paintmeth", {w});
    paint();
    EXPECT_EQ(covered(), 0);

    // The text grid shows the box's text.
    send_long("int", 24);
    paint();
    juce::Image before = surface->image.createCopy();
    atom_setsym(&w, gensym("WWWWWW"));
    send("settext", {w});
    paint();
    bool differs = false;
    for (int y = 0; y < 128 && !differs; y++)
        for (int x = 0; x < 128 && !differs; x++)
            differs = before.getPixelAt(x, y) != pixel(surface, x, y);
    EXPECT_TRUE(differs);
}

TEST_F(Tester, PatternsAndGradientsFillTheBox)
{
    send("setpattern", nums({0, 0, 1, 1}));
    paint();
    EXPECT_EQ(pixel(surface, 64, 64), juce::Colours::blue);

    // A gradient needs two stops before there is a pattern.
    send("setpattern", sym_then("linear", {0, 0, 128, 0}));
    paint();
    EXPECT_EQ(covered(), 0);
    send("addcolorstop", nums({0, 1, 0, 0, 1}));
    paint();
    EXPECT_EQ(covered(), 0);
    send("addcolorstop", nums({1, 0, 0, 1, 1}));
    paint();
    EXPECT_GT(pixel(surface, 1, 64).getRed(), 240);
    EXPECT_GT(pixel(surface, 126, 64).getBlue(), 240);
    // The pattern transform moves the gradient: user x 60 reads the
    // gradient at 124.
    send("patterntranslate", nums({64, 0}));
    paint();
    EXPECT_GT(pixel(surface, 60, 64).getBlue(), 240);
    send("patternidentity");

    // The layer's radial gradient reaches from the first centre to the
    // second.
    send("setpattern", sym_then("radial", {64, 64, 0, 128, 64, 64}));
    paint();
    EXPECT_GT(pixel(surface, 64, 64).getRed(), 240);
    EXPECT_GT(pixel(surface, 64, 2).getBlue(), 200);
    send("clearcolorstops");
    paint();
    EXPECT_EQ(covered(), 0);

    t_atom img;
    atom_setsym(&img, gensym("image"));
    send("setpattern", nums({1, 0, 0, 1}));
    send("setpattern", {img});
    paint();
    EXPECT_EQ(covered(), 0);
}

TEST_F(Tester, TransformAndAutoscale)
{
    auto matrix_after_paint = [&] {
        paint();
        t_jmatrix m;
        jgraphics_get_matrix(s_g, &m);
        return m;
    };
    // An angle alone turns about the box's origin.
    send("rotate", nums({90}));
    t_jmatrix m = matrix_after_paint();
    EXPECT_NEAR(m.xx, 0, 1e-6);
    EXPECT_NEAR(m.yx, 1, 1e-6);
    EXPECT_NEAR(m.x0, 0, 1e-6);
    EXPECT_NEAR(m.y0, 0, 1e-6);
    // About a centre, the centre stays where it is.
    send("identity");
    send("rotate", nums({90, 64, 32}));
    m = matrix_after_paint();
    double cx = 64, cy = 32;
    jgraphics_matrix_transform_point(&m, &cx, &cy);
    EXPECT_NEAR(cx, 64, 1e-4);
    EXPECT_NEAR(cy, 32, 1e-4);

    // Each change applies after the ones before it.
    send("identity");
    send("translate", nums({10, 5}));
    send("scale", nums({2, 3}));
    m = matrix_after_paint();
    double px = 1, py = 1;
    jgraphics_matrix_transform_point(&m, &px, &py);
    EXPECT_NEAR(px, 22, 1e-4);
    EXPECT_NEAR(py, 18, 1e-4);

    // Autoscale: the unit square is the box.
    send("identity");
    send_long("autoscale", 1);
    m = matrix_after_paint();
    EXPECT_EQ(m.xx, 128);
    EXPECT_EQ(m.yy, 128);
    send_long("int", 0);
    paint();
    // The unit square about the origin: its right edge at x 64.
    EXPECT_EQ(pixel(surface, 64, 32).getAlpha(), 255);

    t_atom sz[2];
    atom_setlong(sz, 64);
    atom_setlong(sz + 1, 40);
    send("size", {sz[0], sz[1]});
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 40);
}

TEST_F(Tester, ReadsImagesAndSvgByName)
{
    const std::string dir = kivtest::fresh_folder("tester");
    const int16_t folder = kivtest::folder_id(dir);
    t_jsurface *red = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jgraphics *g = jgraphics_create(red);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    jgraphics_destroy(g);
    // The picture again under a name of four characters ending in ".svg":
    // too short to count as a drawing, so it is read as an image.
    ASSERT_EQ(jgraphics_image_surface_writepng(red, "red.png", folder, 72), 0);
    ASSERT_EQ(jgraphics_image_surface_writepng(red, ".svg", folder, 72), 0);
    jgraphics_surface_destroy(red);
    kivtest::write_file(dir + "/BLUE.SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                           R"(<rect width="10" height="10" fill="#0000ff"/></svg>)");
    path_setdefault(folder, 0);

    struct Case {
        const char *name;
        juce::Colour want;
    } cases[] = {{"red.png", juce::Colours::red}, {"BLUE.SVG", juce::Colours::blue}, {".svg", juce::Colours::red}};
    for (const auto &c : cases) {
        t_atom a;
        atom_setsym(&a, gensym(c.name));
        send("read", {a});
        sched_dequeue();
        paint();
        EXPECT_EQ(pixel(surface, 100, 100), c.want) << c.name;
    }
    // A name that is not found keeps what was read.
    t_atom a;
    atom_setsym(&a, gensym("missing.png"));
    send("read", {a});
    sched_dequeue();
    paint();
    EXPECT_EQ(pixel(surface, 100, 100), juce::Colours::red);
    console_rows();
}

TEST_F(Tester, SetsTheCursorOnEntering)
{
    juce::Component target;
    s_cursor_target = &target;
    kiv::setCursorComponentFinder(cursor_components);
    auto enter = [&] { object_method(box, gensym("mouseenter"), view); };
    // The default setting leaves the cursor alone.
    enter();
    EXPECT_EQ(target.getMouseCursor(), juce::MouseCursor());
    send_long("setmouse", JMOUSE_CURSOR_CROSSHAIR);
    // Before the windows layer gives its cursors, entering changes nothing.
    gfxseam_set_mouse(nullptr);
    enter();
    EXPECT_EQ(target.getMouseCursor(), juce::MouseCursor());
    kiv::mouseCursorsStartup();
    enter();
    EXPECT_EQ(target.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    send_long("setmouse", -2);
    enter();
    EXPECT_NE(target.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    EXPECT_NE(target.getMouseCursor(), juce::MouseCursor());
    kiv::setCursorComponentFinder(nullptr);
    s_cursor_target = nullptr;
}
} // namespace
