// SVG drawings: from files and text, the cache, drawing into surfaces,
// recolouring, and what unsafe or malformed SVG gets.
#include "graphics/jsvg_juce.h"
#include "graphics/svg_guard.h"
#include "graphics/svg_tree.h"
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// GoogleTest takes ownership of the environment and sets it up before the first test runs. Binding
// the result to a variable at namespace scope is what makes the registration happen during static
// initialisation, before main starts the tests; nothing reads the pointer later.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::pixel;

// mkdtemp writes the real name over the six X's, so this has to be a writable array and not a
// pointer to a literal. Until scratch() has run it still holds the pattern, so code that builds a
// path from it needs an earlier scratch() or write().
char s_scratchdir[] = "/tmp/kiv-svg-XXXXXX";

// Makes the scratch folder on the first call and returns its path id from then on. The work sits
// in the initialiser of a function-local static, so it runs once per process however many tests
// ask for the folder.
short scratch()
{
    static short s_id = [] {
        const char *dir = mkdtemp(s_scratchdir);
        EXPECT_NE(dir, nullptr);
        // The folder is removed at process exit and not after a test, because the tests share it.
        // The lambda captures nothing, as atexit takes a plain function pointer; s_scratchdir has
        // static storage and can still be read then.
        std::atexit([] { juce::File(s_scratchdir).deleteRecursively(); });
        // The id comes from resolving a file's full path into a folder id and a file name, so an
        // empty file is put into the new folder to be resolved. The name that comes back is not
        // used.
        const std::string anchor = std::string(s_scratchdir) + "/anchor";
        std::fclose(std::fopen(anchor.c_str(), "w"));
        int16_t id = 0;
        char name[MAX_PATH_CHARS];
        EXPECT_EQ(path_frompathname(("Root:" + anchor).c_str(), &id, name), 0);
        // Runs once, together with making the folder, and so ahead of the files the tests load by
        // way of write() or the folder's id.
        jsvg_init();
        return (short)id;
    }();
    return s_id;
}

// Replaces the whole content when the file exists already. The cache test depends on this to
// change icon.svg under an unchanged name.
void write(const char *name, const std::string &text)
{
    // Called for its side effect: it fills in s_scratchdir, which the next line reads. Without it,
    // a first write would go to a path that still ends in the pattern.
    scratch();
    juce::File(juce::String(s_scratchdir) + "/" + name).replaceWithText(text);
}

// A 10 × 20 red rectangle.
const char *k_rect =
    R"x(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20" viewBox="0 0 10 20">)x"
    R"x(<rect x="0" y="0" width="10" height="20" fill="#ff0000"/></svg>)x";

using Svg = kivtest::DrawingTest<100, 100>;

TEST_F(Svg, FromTextFitsIntoTheRectangleKeepingItsShape)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(k_rect);
    ASSERT_NE(svg, nullptr);
    double w, h;
    jsvg_get_size(svg, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    t_rect r = {0, 0, 100, 100};
    // The user transform does not move a fitted drawing; it moves a rendered one.
    jgraphics_translate(g, 50, 0);
    // The height limits the fit: 100 / 20 gives a scale of 5, while 100 / 10 would allow 10. The
    // drawing becomes 50 × 100, and the 50 columns left over are shared as 25 on either side, so
    // it covers columns 25 to 74 and rows 0 to 99.
    jgraphics_draw_jsvg(g, svg, &r, 0, 1);
    EXPECT_EQ(kivtest::covered_span_x(surface, 50), std::make_pair(25, 74));
    EXPECT_EQ(kivtest::covered_span_y(surface, 50), std::make_pair(0, 99));
    clear();
    jsvg_render(svg, g);
    // Rendering takes no rectangle, so one drawing unit is one pixel and only the translation by
    // 50 applies: 10 units wide gives columns 50 to 59.
    EXPECT_EQ(kivtest::covered_span_x(surface, 5), std::make_pair(50, 59));
    EXPECT_EQ(pixel(surface, 55, 5), juce::Colours::red);
    // A rectangle of width 0 draws nothing; flag 2 clips to the view box.
    clear();
    r = {0, 0, 0, 100};
    jgraphics_draw_jsvg(g, svg, &r, 0, 1);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    r = {0, 0, 100, 100};
    // Nothing in this drawing reaches outside its view box, so clipping to it must leave the same
    // columns covered as without the flag.
    jgraphics_draw_jsvg(g, svg, &r, 2, 1);
    EXPECT_EQ(kivtest::covered_span_x(surface, 50), std::make_pair(25, 74));
    jsvg_destroy(svg);
    // A null drawing may be destroyed. Tests further down rely on this when they destroy the
    // result of a refused text.
    jsvg_destroy(nullptr);
}

TEST_F(Svg, FilesAndTheCache)
{
    write("icon.svg", k_rect);
    write("broken.svg", "this is not < XML");
    write("plain.svg", "<note>not svg</note>");
    // Text that does not parse as XML gives no holder, while plain.svg, which is well-formed but
    // not SVG, gives a holder whose drawable is null. Callers have to tell these two outcomes
    // apart.
    EXPECT_EQ(jsvg_create_from_file("broken.svg", scratch()), nullptr);
    t_jsvg *plain = jsvg_create_from_file("plain.svg", scratch());
    ASSERT_NE(plain, nullptr); // a holder with nothing to draw
    EXPECT_EQ(plain->drawable, nullptr);
    t_rect r = {0, 0, 100, 100};
    // Both ways of drawing must accept a holder without a drawable and leave the surface empty.
    jgraphics_draw_jsvg(g, plain, &r, 0, 1);
    jsvg_render(plain, g);
    EXPECT_EQ(kivtest::count_covered(surface), 0);
    jsvg_destroy(plain);

    // The symbol holds the file's full path and is the key for loading and for uncaching, so the
    // same symbol is used throughout. Building it needs s_scratchdir filled in, which write() has
    // done above.
    t_symbol *icon = gensym((std::string(s_scratchdir) + "/icon.svg").c_str());
    t_jsvg *a = nullptr, *b = nullptr;
    jsvg_load_cached(icon, &a);
    jsvg_load_cached(icon, &b);
    ASSERT_NE(a, nullptr);
    // The same pointer twice shows that the second load was answered by the cache. The test
    // destroys plain, which it created itself, but none of the cached drawings a, b and c.
    EXPECT_EQ(a, b);
    // After uncaching, the file is read again.
    write(
        "icon.svg",
        R"x(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="5"><rect width="30" height="5"/></svg>)x");
    // Neither a nor b is read after this point; only c, which is loaded anew, is.
    jsvg_uncache_drawable(icon);
    t_jsvg *c = nullptr;
    jsvg_load_cached(icon, &c);
    ASSERT_NE(c, nullptr);
    double w, h;
    jsvg_get_size(c, &w, &h);
    // The first icon.svg was 10 wide and the rewritten one is 30, so this width can only come from
    // reading the file again.
    EXPECT_EQ(w, 30);
    juce::Drawable *d = nullptr;
    jsvg_load_drawable(icon, &d);
    EXPECT_EQ(d, c->drawable);
    // A marker that is compared and never dereferenced. Starting from null could not show the
    // difference between a pointer left alone and one set to null.
    t_jsvg *missing = reinterpret_cast<t_jsvg *>(1);
    jsvg_load_cached(gensym("no_such.svg"), &missing);
    EXPECT_EQ(missing, reinterpret_cast<t_jsvg *>(1)); // not written
}

TEST_F(Svg, Recolouring)
{
    // Four columns, each 10 units wide, hold one case each: solid black, green inside a group,
    // black with zero opacity, and a gradient between two black stops. The checks below sample
    // their centres at x = 5, 15, 25 and 35.
    const char *shapes = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="10">)x"
                         R"x(<rect x="0" width="10" height="10" fill="#000000"/>)x"
                         R"x(<g><rect x="10" width="10" height="10" fill="#00ff00"/></g>)x"
                         R"x(<rect x="20" width="10" height="10" fill="#000000" fill-opacity="0"/>)x"
                         R"x(<defs><linearGradient id="gr"><stop offset="0" stop-color="#000000"/>)x"
                         R"x(<stop offset="1" stop-color="#000000"/></linearGradient></defs>)x"
                         R"x(<rect x="30" width="10" height="10" fill="url(#gr)"/></svg>)x";
    t_jsvg *svg = jsvg_create_from_xmlstring(shapes);
    ASSERT_NE(svg, nullptr);
    // Clears before rendering, so the pixels read afterwards belong to this drawing alone and not
    // to an earlier one beneath it.
    auto draw = [&](t_jsvg *s) {
        clear();
        jsvg_render(s, g);
    };

    // The map collects the replacements, and performing it builds a separate drawing. That result
    // belongs to the caller, which is why out is destroyed after each use while svg and the map
    // live on to the end.
    t_jsvg_remap *map = jsvg_remap_create(svg);
    t_jrgba black = {0, 0, 0, 1}, blue = {0, 0, 1, 1}, green = {0, 1, 0, 1}, white = {1, 1, 1, 1};
    jsvg_remap_addcolor(map, &black, &blue);
    jsvg_remap_addcolor(map, &green, &white);
    t_jsvg *out = nullptr;
    jsvg_remap_perform(map, &out);
    ASSERT_NE(out, nullptr);
    draw(out);
    EXPECT_EQ(pixel(surface, 5, 5), juce::Colours::blue);
    EXPECT_EQ(pixel(surface, 15, 5), juce::Colours::white); // inside a group
    EXPECT_EQ(pixel(surface, 25, 5).getAlpha(), 0);         // transparent black is another colour
    EXPECT_EQ(pixel(surface, 35, 5), juce::Colours::black); // gradients stay
    jsvg_destroy(out);
    // The original is untouched.
    draw(svg);
    EXPECT_EQ(pixel(surface, 5, 5), juce::Colours::black);

    t_jrgba red = {1, 0, 0, 1};
    // One colour for everything takes over from the pairs added above: the green square, white in
    // the first result, is now red. The transparent square and the gradient still keep their own
    // colours.
    jsvg_remap_addsinglecolor(map, &red);
    jsvg_remap_perform(map, &out);
    draw(out);
    EXPECT_EQ(pixel(surface, 5, 5), juce::Colours::red);
    EXPECT_EQ(pixel(surface, 15, 5), juce::Colours::red);
    EXPECT_EQ(pixel(surface, 25, 5).getAlpha(), 0);
    EXPECT_EQ(pixel(surface, 35, 5), juce::Colours::black);
    jsvg_destroy(out);
    jsvg_remap_destroy(map);
    jsvg_destroy(svg);
}

TEST(SvgInput, RefusedOrDrawnWithoutWhatReachesOutside)
{
    // Texts refused before parsing.
    const std::string deep = [] {
        // The 5,000 groups are never closed, so this is not well-formed either. The expected
        // reason is still the depth, because the check works on the text before a parser sees it.
        std::string s = "<svg>";
        for (int i = 0; i < 5000; i++)
            s += "<g>";
        return s + "</svg>";
    }();
    // The two tags add 11 bytes to the k_svg_maxbytes spaces, so the text is over the limit
    // whatever value that constant has.
    const std::string huge = "<svg>" + std::string(k_svg_maxbytes, ' ') + "</svg>";
    // The first three texts fail as UTF-8 for different reasons: a lead byte with no continuation
    // byte after it, an encoded surrogate (U+D800), and a zero byte. The last needs its length of
    // 12 given (5 + 1 + 6), since a string built from the literal alone would end at the zero.
    const struct {
        std::string text;
        const char *why;
    } refused[] = {
        {"<svg>\xC3</svg>", "not valid UTF-8"},
        {"<svg>\xED\xA0\x80</svg>", "not valid UTF-8"},
        {std::string("<svg>\0</svg>", 12), "not valid UTF-8"},
        {"<!DOCTYPE svg [<!ENTITY a \"aaaa\">]><svg>&a;</svg>", "declares entities"},
        {"<svg><text>&ext;</text></svg>", "refers to entities"},
        {deep, "nests too deeply"},
        {huge, "too large"},
    };
    for (const auto &c : refused) {
        // The size is passed along with the pointer, so the check can see past a zero byte inside
        // the text.
        const char *why = svg_text_check(c.text.data(), c.text.size());
        // This has to stop the test on failure, because the next line builds a std::string from
        // the pointer and that must not be null.
        ASSERT_NE(why, nullptr) << c.why;
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
    }
    EXPECT_EQ(svg_text_check(k_rect, std::strlen(k_rect)), nullptr);
    EXPECT_EQ(jsvg_create_from_xmlstring(deep.c_str()), nullptr);
    // The entities built into XML and numeric character references need no declaration and are
    // accepted, unlike &ext; in the table above.
    EXPECT_EQ(jsvg_create_from_xmlstring("<svg>&lt;&#65;</svg>") != nullptr, true);

    // An image in a file is not read; a <use> that would use itself is cut.
    write("outside.png", "");
    t_jsurface *png = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // A real 4 × 4 picture is written at the place the drawing points to, so an image missing from
    // the result cannot be put down to a missing or unreadable file.
    jgraphics_image_surface_writepng(png, "outside.png", scratch(), 72);
    jgraphics_surface_destroy(png);
    // Three kinds of cycle: u uses itself, v and w use each other, and the clip path c holds a
    // shape that is clipped by c. Following any of them without a stop would not end.
    const std::string tricks =
        std::string(
            R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">)x") +
        R"x(<image xlink:href=")x" + s_scratchdir + R"x(/outside.png" width="4" height="4"/>)x" +
        R"x(<use id="u" xlink:href="#u"/><use id="v" xlink:href="#w"/><use id="w" xlink:href="#v"/>)x" +
        R"x(<clipPath id="c"><rect width="5" height="5" clip-path="url(#c)"/></clipPath>)x" +
        R"x(<rect width="10" height="10" clip-path="url(#c)"/></svg>)x";
    t_jsvg *svg = jsvg_create_from_xmlstring(tricks.c_str());
    // Cycles and outside images do not cost the whole text its drawing; the last rectangle is
    // still there to be drawn. The search below also needs a drawable that is not null.
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(svg->drawable, nullptr);
    // A std::function, because the lambda calls itself by name and so captures its own variable by
    // reference. It looks through the whole tree, since an image could sit at any depth.
    std::function<bool(juce::Component *)> has_image = [&](juce::Component *c) {
        if (dynamic_cast<juce::DrawableImage *>(c))
            return true;
        for (auto *child : c->getChildren())
            if (has_image(child))
                return true;
        return false;
    };
    EXPECT_FALSE(has_image(svg->drawable));
    jsvg_destroy(svg);
}
// What a drawing holds: the most children any one group adds, and how many
// texts and images it draws.
struct Shape {
    // The counts must start at zero for every drawing, because measure() adds to what it finds
    // here. A test that measures a second drawing resets the struct first.
    int widest = 0, texts = 0, images = 0;
};

// Walks the tree depth first. widest keeps the largest number of direct children at any single
// level, not the total, while texts and images are summed over all levels. The component must not
// be null, so callers look at the drawable first where it may be missing.
void measure(juce::Component *c, Shape &s)
{
    s.widest = std::max(s.widest, c->getNumChildComponents());
    s.texts += dynamic_cast<juce::DrawableText *>(c) != nullptr;
    s.images += dynamic_cast<juce::DrawableImage *>(c) != nullptr;
    for (auto *child : c->getChildren())
        measure(child, s);
}

// Wraps a body in a root of 100 × 100 units, the size of the Svg fixture's surface, and declares
// the xlink prefix so that bodies can use xlink:href. The body goes in unescaped and must be
// well-formed by itself.
std::string svg_of(const std::string &body)
{
    return R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )x"
           R"x(width="100" height="100">)x" +
           body + "</svg>";
}

// The copies become siblings, not nested elements. A count of zero gives an empty string.
std::string repeated(const std::string &element, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += element;
    return s;
}

// Joins the console's rows, one to a line. Tests call this, or console_rows(), once and drop the
// result before they load a drawing, then read again: they count on reading to use up the rows, so
// that the second call shows that load's messages alone.
std::string console_text()
{
    std::string all;
    for (const auto &r : console_rows())
        all += r.text + "\n";
    return all;
}

TEST_F(Svg, WideGroupsAreSplitAndDrawAsBefore)
{
    // 5,000 siblings: the toolkit's group would recompute its bounds over all
    // of them on each one it adds. The first and the last still draw, in
    // their order (the last red over the blue).
    std::string body = R"x(<rect x="0" y="0" width="10" height="10" fill="#0000ff"/>)x";
    // Together with the rectangles before and after, this makes 1 + 4,998 + 1 = 5,000 children of
    // the root.
    body += repeated("<g/>", 4998);
    body += R"x(<rect x="5" y="0" width="10" height="10" fill="#ff0000"/>)x";
    t_jsvg *svg = jsvg_create_from_xmlstring(svg_of(body).c_str());
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(svg->drawable, nullptr);
    Shape shape;
    measure(svg->drawable, shape);
    EXPECT_LE(shape.widest, k_svg_groupwidth);
    jsvg_render(svg, g);
    // Blue covers x from 0 to 10 and red from 5 to 15. So 2 is blue alone, 7 lies in the overlap
    // and shows which was painted last, and 12 is red alone.
    EXPECT_EQ(pixel(surface, 2, 5), juce::Colours::blue);
    EXPECT_EQ(pixel(surface, 7, 5), juce::Colours::red);
    EXPECT_EQ(pixel(surface, 12, 5), juce::Colours::red);
    jsvg_destroy(svg);
    // Spans of a text are split into spans: every piece of text is still drawn.
    svg = jsvg_create_from_xmlstring(
        svg_of("<text x=\"0\" y=\"20\">" + repeated("<tspan>k</tspan>", 100) + "</text>").c_str());
    ASSERT_NE(svg, nullptr);
    shape = {};
    measure(svg->drawable, shape);
    EXPECT_LE(shape.widest, k_svg_groupwidth);
    // Exactly 100, so splitting has neither lost a span nor drawn one twice.
    EXPECT_EQ(shape.texts, 100);
    jsvg_destroy(svg);
}

TEST(SvgInput, ReferencesAndReusesBeyondTheDocumentsSizeAreRefused)
{
    // Whether this stands before or after the shapes decides the outcome: 5,000 references pass
    // with the gradient first and are refused with it last. What counts is how much of the
    // document lies before the target, about 5,000 × 5,000 = 25 million elements in the refused
    // case.
    const std::string late =
        R"x(<linearGradient id="late"><stop offset="0" stop-color="red"/></linearGradient>)x";
    const std::string shape = R"x(<rect width="1" height="1" fill="url(#late)"/>)x";
    // With 2,000 spans, 200 uses amount to 400,000 drawn spans and are refused, while 20 uses
    // amount to 40,000 and pass. The inherited clip multiplies in the same way: 1,000 rectangles
    // for each of 300 shapes is 300,000.
    const std::string text =
        R"x(<text id="t" x="0" y="10">)x" + repeated("<tspan>k</tspan>", 2000) + "</text>";
    const struct {
        const char *what;
        std::string body;
        const char *why; // null: drawn
    } cases[] = {
        {"shapes filled from a gradient defined after them", repeated(shape, 5000) + late,
         "refers to its elements too often"},
        {"shapes filled from a group's fill",
         "<g fill=\"url(#late)\">" + repeated("<rect/>", 5000) + "</g>" + late,
         "refers to its elements too often"},
        {"the same shapes with the gradient first", late + repeated(shape, 5000), nullptr},
        {"a long text used 200 times", text + repeated(R"x(<use xlink:href="#t"/>)x", 200),
         "uses its elements too often"},
        {"a long text used 20 times", text + repeated(R"x(<use xlink:href="#t"/>)x", 20), nullptr},
        {"a large clip inherited by many shapes",
         "<clipPath id=\"c\">" + repeated("<rect/>", 1000) + "</clipPath><g clip-path=\"url(#c)\">" +
             repeated("<rect/>", 300) + "</g>",
         "uses its elements too often"},
    };
    for (const auto &c : cases) {
        // Drops what earlier cases left on the console, so that said holds this case's messages.
        console_text();
        t_jsvg *svg = jsvg_create_from_xmlstring(svg_of(c.body).c_str());
        const std::string said = console_text();
        if (!c.why) {
            EXPECT_NE(svg, nullptr) << c.what << ": " << said;
        } else {
            EXPECT_EQ(svg, nullptr) << c.what;
            // The message starts with the name of the function that was called, followed by the
            // reason, so a refusal for some other reason fails here.
            EXPECT_NE(said.find(std::string("jsvg_create_from_xmlstring: SVG text ") + c.why),
                      std::string::npos)
                << c.what << ": " << said;
        }
        jsvg_destroy(svg);
    }
}

// juce::Base64 gives the standard encoding that data: links need. MemoryBlock's own
// toBase64Encoding has a different alphabet and puts the length in front, so it cannot stand in
// here.
std::string base64_of(const juce::MemoryBlock &bytes)
{
    return juce::Base64::toBase64(bytes.getData(), bytes.getSize()).toStdString();
}

// The image starts cleared to transparent, and its content does not matter, only its size and
// format. The format is an rvalue reference so that callers can pass a temporary, and the block
// returned is a copy that outlives the stream.
juce::MemoryBlock encoded(juce::ImageFileFormat &&format, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// A PNG header alone, declaring a size; what follows is missing.
juce::MemoryBlock png_header(uint32_t w, uint32_t h)
{
    // Width and height go in as four bytes, highest first: 16000 is 0x3E80 and becomes 0, 0, 0x3E,
    // 0x80. With no pixels behind the header, a message that names the size shows that it was read
    // without decoding the image.
    const unsigned char head[] = {0x89,
                                  'P',
                                  'N',
                                  'G',
                                  '\r',
                                  '\n',
                                  0x1a,
                                  '\n',
                                  0,
                                  0,
                                  0,
                                  13,
                                  'I',
                                  'H',
                                  'D',
                                  'R',
                                  uint8_t(w >> 24),
                                  uint8_t(w >> 16),
                                  uint8_t(w >> 8),
                                  uint8_t(w),
                                  uint8_t(h >> 24),
                                  uint8_t(h >> 16),
                                  uint8_t(h >> 8),
                                  uint8_t(h),
                                  1,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
    return juce::MemoryBlock(head, sizeof head);
}

// A JPEG's start, an application segment, then a frame header declaring a size.
juce::MemoryBlock jpeg_header(uint16_t w, uint16_t h)
{
    // Here the height comes before the width, in two bytes each, highest first: 5000 is 0x1388 and
    // becomes 0x13, 0x88. To get to them, a reader has to step over the segment in front by its
    // stated length.
    const unsigned char head[] = {0xFF,       0xD8,
                                  0xFF,       0xE0,
                                  0,          4,
                                  'J',        'F',
                                  0xFF,       0xC0,
                                  0,          11,
                                  8,          uint8_t(h >> 8),
                                  uint8_t(h), uint8_t(w >> 8),
                                  uint8_t(w), 1,
                                  1,          0x11,
                                  0};
    return juce::MemoryBlock(head, sizeof head);
}

TEST(SvgInput, EmbeddedImagesLargerThanADrawingUsesAreLeftOut)
{
    // size is a string of attributes, pasted in as it is. When it is empty, the image is shown at
    // its own pixel size.
    const auto image = [](const char *mime, const juce::MemoryBlock &bytes, const std::string &size) {
        return std::string("<image ") + size + " xlink:href=\"data:" + mime + ";base64," + base64_of(bytes) +
               "\"/>";
    };
    const juce::MemoryBlock small = encoded(juce::PNGImageFormat(), 2, 2);
    // The bound applies to each side and not to the area: 5000 x 20 is only 100,000 pixels and is
    // still left out. It also applies to the size shown, so a 2 × 2 PNG stretched to 5000 x 5000
    // goes as well.
    const struct {
        const char *what;
        std::string body;
        int images;      // drawn
        const char *why; // what the console says, or null
    } cases[] = {
        {"a small PNG", image("image/png", small, ""), 1, nullptr},
        {"a small JPEG",
         image("image/jpeg", encoded(juce::JPEGImageFormat(), 4, 4), "width=\"40\" height=\"40\""), 1,
         nullptr},
        {"a PNG declaring 16000 x 16000", image("image/png", png_header(16000, 16000), ""), 0,
         "an embedded image of 16000 x 16000 pixels is left out: a drawing uses at most 4096 x 4096"},
        {"a JPEG declaring 5000 x 20", image("image/jpeg", jpeg_header(5000, 20), ""), 0,
         "an embedded image of 5000 x 20 pixels"},
        {"a small PNG shown at 5000 x 5000", image("image/png", small, "width=\"5000\" height=\"5000\""), 0,
         "an embedded image of 5000 x 5000 pixels"},
        {"bytes of no known image", image("image/png", juce::MemoryBlock("GIF89a\x10\0\x10\0", 10), ""), 0,
         "an embedded image whose size cannot be read is left out"},
        {"one of two too large", image("image/png", small, "") + image("image/png", png_header(9000, 1), ""),
         1, "an embedded image of 9000 x 1 pixels"},
    };
    for (const auto &c : cases) {
        console_text();
        t_jsvg *svg = jsvg_create_from_xmlstring(svg_of(c.body).c_str());
        const std::string said = console_text();
        // An image that is left out does not refuse the text: the drawing exists in every one of
        // these cases, with or without its image.
        ASSERT_NE(svg, nullptr) << c.what << ": " << said;
        Shape shape;
        // With its only image gone, a drawing may have no drawable. The counts then stay at zero,
        // which is what those cases expect.
        if (svg->drawable)
            measure(svg->drawable, shape);
        EXPECT_EQ(shape.images, c.images) << c.what;
        if (c.why)
            EXPECT_NE(said.find(std::string("jsvg_create_from_xmlstring: ") + c.why), std::string::npos)
                << c.what << ": " << said;
        else
            EXPECT_EQ(said, "") << c.what;
        jsvg_destroy(svg);
    }
    // Each image may be as large as a drawing uses, but not all of them
    // together: the pixels of each use count again.
    const std::string wide = image("image/png", small, "id=\"i\" width=\"4096\" height=\"4096\"");
    console_text();
    // One image shown at 4096 × 4096 is exactly at the bound for a single image. The use element
    // shows it again, which makes 2 × 16,777,216 = 33,554,432 pixels, and now the whole text is
    // refused.
    t_jsvg *svg = jsvg_create_from_xmlstring(svg_of(wide + R"x(<use xlink:href="#i"/>)x").c_str());
    EXPECT_EQ(svg, nullptr);
    EXPECT_NE(console_text().find("SVG text's embedded images are too large together"), std::string::npos);
    jsvg_destroy(svg);
}
} // namespace

TEST(SvgInput, DashesAlongPathsAreBoundedAsDrawn)
{
    // The toolkit's stroke, asked directly for more dashes than it can end.
    juce::Path line;
    line.startNewSubPath(0, 50);
    line.lineTo(2000000, 50);
    // At 0.01 a piece, the line of 2,000,000 units would break into 200 million pieces.
    const float tiny[] = {0.01f}, fair[] = {4.0f, 2.0f};
    juce::Path out;
    // The output starts with a rectangle in it, so finding it empty shows that the stroke cleared
    // it and did not merely return early.
    out.addRectangle(0, 0, 1, 1);
    juce::PathStrokeType(1.0f).createDashedStroke(out, line, tiny, 1);
    EXPECT_TRUE(out.isEmpty());
    juce::Path shortline;
    shortline.startNewSubPath(0, 0);
    shortline.lineTo(100, 0);
    // Dashes of 4 and gaps of 2 along 100 units make about 17 dashes, an amount that is stroked as
    // usual. out was empty before, so what it holds now comes from this call.
    juce::PathStrokeType(1.0f).createDashedStroke(out, shortline, fair, 2);
    EXPECT_FALSE(out.isEmpty());

    // Ends the element that the bodies below leave open, so each one stops after its last
    // attribute.
    const std::string dashed = R"x( stroke="#000" stroke-dasharray="0.01"/>)x";
    // Length divided by dash length gives the pieces: 60,000 / 0.01 is 6 million. The scaled line
    // draws 200 × 1,000 units, so 20 million; unscaled it would be 20,000, fewer than the accepted
    // case of 40 lines with 40,000. The 120 lines come to 120,000 together, though each has just
    // 1,000.
    const struct {
        std::string body;
        bool refused;
    } cases[] = {
        {R"x(<line x1="0" y1="50" x2="2000000" y2="50")x" + dashed, true},
        {R"x(<line x1="0" y1="50" x2="60000" y2="50")x" + dashed, true},
        // Measured as drawn: the group's scale lengthens the path, not the dashes.
        {R"x(<g transform="scale(1000)"><line x1="0" y1="5" x2="200" y2="5")x" + dashed + "</g>", true},
        // From a style class, and inherited from a group.
        {R"x(<style>.d{stroke-dasharray:0.01}</style><path class="d" stroke="#000" d="M0 0 H60000"/>)x",
         true},
        {R"x(<g stroke-dasharray="0.02"><polyline stroke="#000" points="0,0 30000,0 30000,30000"/></g>)x",
         true},
        // Many paths share one budget.
        {repeated(R"x(<line x1="0" y1="1" x2="1000" y2="1" stroke="#000" stroke-dasharray="1 1"/>)x", 120),
         true},
        {repeated(R"x(<line x1="0" y1="1" x2="1000" y2="1" stroke="#000" stroke-dasharray="1 1"/>)x", 40),
         false},
        {R"x(<rect x="10" y="10" width="80" height="80" fill="none" stroke="#000" stroke-dasharray="4 2"/>)x",
         false},
    };
    for (const auto &c : cases) {
        console_rows();
        const std::string text = svg_of(c.body);
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        EXPECT_EQ(svg == nullptr, c.refused) << c.body.substr(0, 120);
        // Compared in both directions: the message must appear when the text is refused and must
        // be absent when it is drawn.
        EXPECT_EQ(console_text().find("dashes along its paths") != std::string::npos, c.refused)
            << c.body.substr(0, 120);
        if (svg)
            jsvg_destroy(svg);
    }

    // What is kept is still dashed: a dash and the gap after it.
    const std::string kept = svg_of(
        R"x(<line x1="0" y1="50" x2="100" y2="50" stroke="#000" stroke-width="4" stroke-dasharray="10 10"/>)x");
    t_jsvg *svg = jsvg_create_from_xmlstring(kept.c_str());
    ASSERT_NE(svg, nullptr);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        // The block ends the Graphics object before the pixels are read, so the drawing is
        // complete in the image by then.
        juce::Graphics g(image);
        svg->drawable->draw(g, 1.0f);
    }
    // The first dash runs from x = 0 to 10 and the gap from 10 to 20, so 5 and 15 are their
    // middles. A stroke 4 wide around y = 50 covers row 50 completely.
    EXPECT_GT(image.getPixelAt(5, 50).getAlpha(), 200);
    EXPECT_EQ(image.getPixelAt(15, 50).getAlpha(), 0);
    jsvg_destroy(svg);
}
