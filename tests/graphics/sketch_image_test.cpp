// The pixel image object: construction, pixels, channels, the chroma key,
// mirroring, swapping, scaling, and copying and blending between images.
#include "kernel/files/files_test_support.h"
#include "kiv_bitwrap.h"
#include "kiv_mgraphics.h"
#include "kiv_sketch_image.h"
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
// Sends a sketch_image object the messages a patch would send and compares the bytes that end up
// in its surface. The fixture's helpers split the work: one builds objects, one sends messages,
// and at() and put() bypass the messages by locking the surface, so that a message is checked
// against raw memory. Bytes are stored blue first, while message arguments name red first. The
// initialiser here runs before main, which is when googletest must be handed the environment;
// googletest then owns and frees it.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using Bytes = std::array<int, 4>; // blue, green, red, alpha as stored

// Objects added to made belong to the fixture and live until the test ends, even when an ASSERT
// leaves the test early. An object freed by hand must stay out of made, or it would be freed
// twice.
class SketchImage : public ::testing::Test
{
  protected:
    // Runs once, before the first test of the suite. The classes have to be set up before any
    // object is made, because make() and the last test ask for them by name.
    static void SetUpTestSuite()
    {
        bitwrap_init();
        sketch_image_init();
        mgraphics_initclass();
    }
    void TearDown() override
    {
        for (auto *x : made)
            object_free(x);
    }
    // Passes each number as an integer atom, so a fraction is cut off. Without arguments the
    // object chooses its own size, which the first test finds to be 32.
    t_sketch_image *make(std::initializer_list<double> args = {})
    {
        std::vector<t_atom> av;
        for (double a : args) {
            av.emplace_back();
            atom_setlong(&av.back(), (t_atom_long)a);
        }
        auto *x = (t_sketch_image *)object_new_typed(gensym("nobox"), gensym("sketch_image"), (long)av.size(),
                                                     av.data());
        made.push_back(x);
        return x;
    }
    // A typed send, as a patch or another object makes it: the answer is
    // what the message returns. Only "getpixel" answers in a result atom.
    long send(t_sketch_image *x, const char *msg, std::vector<t_atom> av, t_atom *rv = nullptr)
    {
        // With a result atom the returned number only reports on the call; the answer itself is in
        // rv.
        if (rv)
            return (long)object_method_typed(x, gensym(msg), (long)av.size(), av.data(), rv);
        // Here the method's own return value comes back as a pointer-sized integer, which is why
        // -1 and 0 can be compared directly.
        return (long)(intptr_t)typedmess((t_object *)x, gensym(msg), (short)av.size(), av.data());
    }
    // Makes float atoms of everything, coordinates and flags included, so the messages under test
    // must accept 2.0 where they mean column 2.
    static std::vector<t_atom> nums(std::initializer_list<double> v)
    {
        std::vector<t_atom> av;
        for (double d : v) {
            av.emplace_back();
            atom_setfloat(&av.back(), d);
        }
        return av;
    }
    // Reads a stored pixel by locking the whole image, so that the offset counts from its top left
    // corner. The object must have a surface and the position must lie inside it: nothing here
    // checks either.
    static Bytes at(t_sketch_image *x, long px, long py)
    {
        long stride, bpp;
        unsigned char *d =
            jgraphics_image_surface_lockpixels(x->surface, 0, 0, x->size[0], x->size[1], &stride, &bpp);
        // Rows are stride bytes apart and pixels 4 bytes apart, so in the 32 wide image pixel (2,
        // 3) starts at 3 * stride + 8.
        const unsigned char *p = d + py * stride + px * 4;
        Bytes b = {p[0], p[1], p[2], p[3]};
        // The bytes are copied out before the unlock, since the pointer is good only while the
        // lock is held.
        jgraphics_image_surface_unlockpixels(x->surface, d);
        return b;
    }
    // Stores the four bytes as given, without multiplying colour by alpha, so a test can set up
    // combinations such as colour under alpha 0. The position must be inside the image, as for
    // at().
    static void put(t_sketch_image *x, long px, long py, Bytes b)
    {
        long stride, bpp;
        unsigned char *d =
            jgraphics_image_surface_lockpixels(x->surface, 0, 0, x->size[0], x->size[1], &stride, &bpp);
        for (int k = 0; k < 4; k++)
            d[py * stride + px * 4 + k] = (unsigned char)b[k];
        jgraphics_image_surface_unlockpixels(x->surface, d);
    }
    std::vector<t_sketch_image *> made;
};

TEST_F(SketchImage, ConstructionAndPixels)
{
    t_sketch_image *x = make();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->size[0], 32);
    EXPECT_EQ(jgraphics_image_surface_get_height(x->surface), 32);
    EXPECT_EQ(at(x, 31, 31), (Bytes{0, 0, 0, 255}));
    // A width of 0 is raised to 1, while the height of 3 is kept.
    t_sketch_image *y = make({0, 3});
    EXPECT_EQ(y->size[0], 1);
    EXPECT_EQ(y->size[1], 3);

    // The arguments are x, y, red, green, blue, alpha. Green 0.5 * 255 is 127.5 and is stored as
    // 127: the fraction is dropped, not rounded.
    EXPECT_EQ(send(x, "setpixel", nums({2, 3, 1, 0.5, 0, 1})), 0);
    EXPECT_EQ(at(x, 2, 3), (Bytes{0, 127, 255, 255}));
    t_atom rv;
    // The answer is an atomarray that the caller has to free, holding red, green, blue and alpha
    // in that order.
    send(x, "getpixel", nums({2, 3}), &rv);
    auto *arr = (t_atomarray *)atom_getobj(&rv);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(arr, &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av), 1);
    // What comes back is the stored byte over 255, about 0.498, and not the 0.5 that was set.
    EXPECT_NEAR(atom_getfloat(av + 1), 127 / 255.0, 1e-9);
    EXPECT_EQ(atom_getfloat(av + 2), 0);
    EXPECT_EQ(atom_getfloat(av + 3), 1);
    object_free(arr);
    // Reading outside the image is no error: it answers opaque black. Writing outside is refused
    // with -1, as column 32 shows below, one past the last column 31.
    send(x, "getpixel", nums({-1, 0}), &rv);
    arr = (t_atomarray *)atom_getobj(&rv);
    atomarray_getatoms(arr, &ac, &av);
    EXPECT_EQ(atom_getfloat(av + 3), 1);
    EXPECT_EQ(atom_getfloat(av), 0);
    object_free(arr);
    EXPECT_EQ(send(x, "setpixel", nums({32, 0, 1, 1, 1, 1})), -1);

    // Sizes the surfaces refuse give no surface, and nothing crashes on it.
    t_sketch_image *huge = make({100000, 100000});
    // The object itself is still created, so each message has to cope with a null surface. at()
    // and put() must not be used on it.
    EXPECT_EQ(huge->surface, nullptr);
    EXPECT_EQ(send(huge, "setpixel", nums({0, 0, 1, 1, 1, 1})), -1);
    send(huge, "clear", {});
    send(huge, "scale", nums({8, 8}));
}

TEST_F(SketchImage, ReadLoadsAFileOrSaysItCannotFindIt)
{
    // An image file of 5 x 7 with one red pixel, read into a 32 x 32 image.
    t_sketch_image *src = make({5, 7});
    // Red is the third stored byte. The pixel is off the diagonal and the sides differ, so swapped
    // axes would show.
    put(src, 1, 2, Bytes{0, 0, 255, 255});
    const std::string dir = kivtest::fresh_folder("sketch_image_read");
    ASSERT_EQ(jgraphics_image_surface_writepng(src->surface, "dot.png", kivtest::folder_id(dir), 72), 0);
    const std::string file = dir + "/dot.png";

    t_sketch_image *x = make();
    std::vector<t_atom> name(1);
    atom_setsym(name.data(), gensym(file.c_str()));
    // Reading replaces the image, size included: 32 x 32 becomes 5 x 7.
    EXPECT_EQ(send(x, "read", name), 0);
    EXPECT_EQ(x->size[0], 5);
    EXPECT_EQ(x->size[1], 7);
    EXPECT_EQ(at(x, 1, 2), (Bytes{0, 0, 255, 255}));

    // Called for its effect, with the result dropped, so that the single message expected below is
    // the failed read's own.
    console_rows();
    atom_setsym(name.data(), gensym("no_such_image_here.png"));
    EXPECT_EQ(send(x, "read", name), -1);
    EXPECT_TRUE(posted(console_rows(), "sketch_image: can't find file no_such_image_here.png", 1));
    // A failed read leaves the image that was there before.
    EXPECT_EQ(x->size[0], 5);
    EXPECT_EQ(send(x, "read", {}), -1);
}

TEST_F(SketchImage, ChannelsChromaFlipSwapScale)
{
    t_sketch_image *x = make({2, 2});
    put(x, 0, 0, {10, 20, 30, 255});
    std::vector<t_atom> av(2);
    atom_setsym(&av[0], gensym("alpha"));
    atom_setfloat(&av[1], 0);
    // Only the named channel changes. The colours stay at 10, 20, 30 under alpha 0, so the image
    // does not hold premultiplied pixels.
    EXPECT_EQ(send(x, "clearchannel", av), 0);
    EXPECT_EQ(at(x, 0, 0), (Bytes{10, 20, 30, 0}));
    atom_setsym(&av[0], gensym("purple"));
    EXPECT_EQ(send(x, "clearchannel", av), -1);
    EXPECT_EQ(at(x, 0, 0), (Bytes{10, 20, 30, 0}));

    put(x, 0, 0, {0, 255, 0, 255});
    put(x, 1, 0, {0, 200, 0, 255});
    // The first three numbers are the key colour, here pure green. The pixel that equals it gets
    // alpha 0; the darker green, 200 instead of 255, is some way off the key and lands between
    // transparent and opaque.
    send(x, "alphachroma", nums({0, 1, 0, 0.1, 0.2, 0, 1}));
    EXPECT_EQ(at(x, 0, 0)[3], 0);
    EXPECT_EQ(at(x, 1, 0)[3], 149);

    std::vector<t_atom> adj(3);
    atom_setsym(&adj[0], gensym("green"));
    atom_setfloat(&adj[1], 0.5);
    atom_setfloat(&adj[2], 0.1);
    send(x, "adjustchannel", adj);
    // The factor comes first, then the offset: 200 * 0.5 is 100, and 0.1 * 255 is 25.5, which
    // counts as 25. That 200 is still there also shows that the chroma key changed alpha and not
    // colour.
    EXPECT_EQ(at(x, 1, 0)[1], 25 + 100);

    t_sketch_image *s = make({3, 2});
    // Each pixel records its own position, x in blue and y in green, so after any move a pixel
    // tells where it came from.
    for (int yy = 0; yy < 2; yy++)
        for (int xx = 0; xx < 3; xx++)
            put(s, xx, yy, {xx, yy, 7, 255});
    // The flags are horizontal, then vertical. Only the rows change places, so (2, 0) now holds
    // what was at (2, 1).
    send(s, "flip", nums({0, 1}));
    EXPECT_EQ(at(s, 2, 0), (Bytes{2, 1, 7, 255}));
    // Without arguments both directions are mirrored. The rows return to their first order and the
    // columns are reversed, so (0, 0) holds the old (2, 0).
    send(s, "flip", {});
    EXPECT_EQ(at(s, 0, 0), (Bytes{2, 0, 7, 255}));
    // Mirrors the columns back, which restores the first picture, so that the swap below can be
    // traced from the original positions.
    send(s, "flip", nums({1, 0}));
    send(s, "swapxy", {});
    EXPECT_EQ(s->size[0], 2);
    EXPECT_EQ(s->size[1], 3);
    EXPECT_EQ(at(s, 1, 2), (Bytes{2, 1, 7, 255})); // the old (2, 1)

    // The arguments are sizes in pixels, not factors: a factor of 2 would turn 3 rows into 6. The
    // 2 asked for comes out as 4 on both sides.
    send(s, "scale", nums({2, 2}));
    EXPECT_EQ(s->size[0], 4);
    EXPECT_EQ(jgraphics_image_surface_get_height(s->surface), 4);
    t_sketch_image *flat = make({5, 5});
    send(flat, "clear", nums({0.5, 0.5, 0.5, 1}));
    // With one argument only the width changes, to 9; the height stays 5. An even grey must come
    // through the scaling unchanged, up to the last column.
    send(flat, "scale", nums({9}));
    EXPECT_EQ(flat->size[1], 5);
    EXPECT_EQ(at(flat, 8, 4), (Bytes{127, 127, 127, 255}));

    // Setting the size rebuilds.
    t_atom sz[2];
    atom_setlong(sz, 6);
    // Only one value is passed, and it sets both sides. The rebuilt image is opaque black: the
    // grey is not carried over.
    object_attr_setvalueof((t_object *)flat, gensym("size"), 1, sz);
    EXPECT_EQ(jgraphics_image_surface_get_width(flat->surface), 6);
    EXPECT_EQ(jgraphics_image_surface_get_height(flat->surface), 6);
    EXPECT_EQ(at(flat, 5, 5), (Bytes{0, 0, 0, 255}));
}

TEST_F(SketchImage, CopyingAndBlending)
{
    // The source is wider and the target is taller, so a plain copy is cut at the right and leaves
    // the target's last row alone.
    t_sketch_image *src = make({4, 2}), *dst = make({3, 3});
    for (int yy = 0; yy < 2; yy++)
        for (int xx = 0; xx < 4; xx++)
            put(src, xx, yy, {xx * 10, yy * 10, 255, 255});
    std::vector<t_atom> av(1);
    atom_setobj(&av[0], (t_object *)src);
    EXPECT_EQ(send(dst, "copypixels", av), 0);
    EXPECT_EQ(at(dst, 2, 1), (Bytes{20, 10, 255, 255}));
    EXPECT_EQ(at(dst, 0, 2), (Bytes{0, 0, 0, 255})); // below the source
    // dx -2: the source from its third column on into column 0.
    send(dst, "clear", {});
    // Puts the source atom in front of the numbers. It captures av by reference, so each call uses
    // whatever source av[0] holds at that time.
    auto with = [&](std::initializer_list<double> n) {
        std::vector<t_atom> a = av;
        for (t_atom x : nums(n))
            a.push_back(x);
        return a;
    };
    EXPECT_EQ(send(dst, "copypixels", with({-2, 0})), 0);
    EXPECT_EQ(at(dst, 0, 0), (Bytes{20, 0, 255, 255}));
    EXPECT_EQ(at(dst, 1, 0), (Bytes{30, 0, 255, 255}));
    // This column would need the source's column 4, which does not exist, so it keeps the black of
    // the clear.
    EXPECT_EQ(at(dst, 2, 0), (Bytes{0, 0, 0, 255}));
    send(dst, "clear", {});
    // A copy with nothing to copy still answers 0 and leaves the target as it was.
    EXPECT_EQ(send(dst, "copypixels", with({0, 0, 5, 0})), 0); // sx beyond the source
    EXPECT_EQ(at(dst, 0, 0), (Bytes{0, 0, 0, 255}));

    // Blending: opacity 0.5 over 0 gives 126; 1 replaces; 2 is 1; -1 is 0.
    send(dst, "blendpixels", with({0.5}));
    EXPECT_EQ(at(dst, 0, 0)[2], 126);
    send(dst, "clear", {});
    send(dst, "blendpixels", with({2}));
    EXPECT_EQ(at(dst, 1, 0), (Bytes{10, 0, 255, 255}));
    send(dst, "clear", {});
    send(dst, "blendpixels", with({-1}));
    EXPECT_EQ(at(dst, 1, 0), (Bytes{0, 0, 0, 255}));

    // Channels.
    std::vector<t_atom> ch(4);
    atom_setobj(&ch[0], (t_object *)src);
    atom_setsym(&ch[1], gensym("alpha"));
    atom_setsym(&ch[2], gensym("red"));
    atom_setlong(&ch[3], 0);
    // Alpha is 200 while red is 0, so a 200 in the target's red can only have come from the alpha
    // channel.
    put(src, 0, 0, {0, 0, 0, 200});
    EXPECT_EQ(send(dst, "copychannel", ch), 0);
    EXPECT_EQ(at(dst, 0, 0)[2], 200);
    // The last argument inverts the value on the way: 255 - 200 is 55.
    atom_setlong(&ch[3], 1);
    send(dst, "copychannel", ch);
    EXPECT_EQ(at(dst, 0, 0)[2], 55);
    atom_setsym(&ch[1], gensym("purple"));
    EXPECT_EQ(send(dst, "copychannel", ch), -1);
    EXPECT_EQ(at(dst, 0, 0)[2], 55);
    // A source that is no image is refused.
    t_atomarray *other = atomarray_new(0, nullptr);
    atom_setobj(&ch[0], (t_object *)other);
    EXPECT_EQ(send(dst, "copychannel", ch), -1);
    av[0] = ch[0];
    // Unlike copychannel, copypixels answers 0 for such a source, so its return value does not
    // tell that nothing was an image.
    EXPECT_EQ(send(dst, "copypixels", av), 0);
    object_free(other);

    // An image copied from itself.
    std::vector<t_atom> self(1);
    atom_setobj(&self[0], (t_object *)dst);
    EXPECT_EQ(send(dst, "copypixels", self), 0);
    // Constructed from another image: its size and pixels.
    std::vector<t_atom> from(1);
    // Made directly, since make() can pass only numbers; it therefore has to be added to made
    // here.
    atom_setobj(&from[0], (t_object *)src);
    auto *copy = (t_sketch_image *)object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, from.data());
    made.push_back(copy);
    EXPECT_EQ(copy->size[0], 4);
    EXPECT_EQ(at(copy, 3, 1), at(src, 3, 1));
}

TEST_F(SketchImage, HalfResolutionAndUnpremultiplied)
{
    t_sketch_image *src = make({4, 4}), *dst = make({2, 2});
    put(src, 0, 0, {0, 0, 100, 0});
    put(src, 1, 0, {0, 0, 200, 0});
    put(src, 0, 1, {0, 0, 0, 0});
    put(src, 1, 1, {0, 0, 100, 0});
    // Each target pixel is the mean of a 2 x 2 block: (100 + 200 + 0 + 100) / 4 is 100. The
    // source's alpha of 0 does not weigh on the colours, and the opaque flag makes the result's
    // alpha 255.
    EXPECT_EQ(sketch_image_docopypixels(dst, src, SKETCH_COPY_HALFRES | SKETCH_COPY_OPAQUE, 0, 0, 0, 0, 1, 0,
                                        0, 0, 0),
              0);
    EXPECT_EQ(at(dst, 0, 0), (Bytes{0, 0, 100, 255}));

    // A drawing object's surface is un-premultiplied: alpha 128 and red 64
    // give red 128.
    std::vector<t_atom> wh(2);
    atom_setlong(&wh[0], 2);
    atom_setlong(&wh[1], 1);
    // Not added to made, because the test frees it itself at the end.
    auto *drawing = (t_mgraphics *)object_new_typed(gensym("nobox"), gensym("mgraphics"), 2, wh.data());
    ASSERT_NE(drawing, nullptr);
    long stride, bpp;
    unsigned char *d = jgraphics_image_surface_lockpixels(drawing->surface, 0, 0, 2, 1, &stride, &bpp);
    const unsigned char bytes[8] = {0, 0, 64, 128, 10, 20, 30, 255};
    // Both pixels lie in the one row, so the 8 bytes can be copied without regard to the stride.
    std::memcpy(d, bytes, 8);
    jgraphics_image_surface_unlockpixels(drawing->surface, d);
    std::vector<t_atom> from(1);
    atom_setobj(&from[0], (t_object *)drawing);
    auto *copy = (t_sketch_image *)object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, from.data());
    made.push_back(copy);
    EXPECT_EQ(copy->size[0], 2);
    // 64 * 255 / 128 is 127.5, which is rounded up here. The second pixel has alpha 255, for which
    // both forms are the same, and is unchanged.
    EXPECT_EQ(at(copy, 0, 0), (Bytes{0, 0, 128, 128}));
    EXPECT_EQ(at(copy, 1, 0), (Bytes{10, 20, 30, 255}));
    object_free(drawing);
}
} // namespace
