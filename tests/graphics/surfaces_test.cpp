// Image surfaces: formats, pixels and locks, PNG and JPEG files, memory and
// base64, the shared cache, surfaces over caller memory and resources.
#include "kernel/platform/resource_bundle.h"
#include "support/graphics_fixtures.h"
#include "support/kernel_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Takes image surfaces through creation, pixel access, and the ways in and out: files, encoded
// memory, base64, the shared cache, the caller's own memory and a bundle's resources. Most tests
// start from the same small picture, send it one way and compare what comes back. Files go to one
// scratch folder, made on first use and removed at exit, so each test picks file names of its own.
// Bad input is fed in beside the good, and it must end in a null surface, an error code or
// unchanged outputs.
const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

using kivtest::near;
using kivtest::pixel;

// A scratch folder of this process: the program's temporary folder is
// emptied by every process that starts, and suites run side by side.
char s_scratchdir[] = "/tmp/kiv-graphics-XXXXXX";

// Returns the kernel's id for the scratch folder. The static's initialiser runs once per process,
// so all tests share one folder and later calls only return the id.
short scratch()
{
    static short s_id = [] {
        // mkdtemp writes the chosen name over the X's in place, so the name has to be a writable
        // array. It is also global because the exit handler below can capture nothing.
        const char *dir = mkdtemp(s_scratchdir);
        EXPECT_NE(dir, nullptr);
        std::atexit([] { juce::File(s_scratchdir).deleteRecursively(); });
        // path_frompathname splits a file's path into a folder id and a name, so an empty file is
        // put into the folder to ask about.
        const std::string anchor = std::string(s_scratchdir) + "/anchor";
        std::fclose(std::fopen(anchor.c_str(), "w"));
        int16_t id = 0;
        char name[MAX_PATH_CHARS];
        EXPECT_EQ(path_frompathname(("Root:" + anchor).c_str(), &id, name), 0);
        return (short)id;
    }();
    return s_id;
}

// Turns a folder id and a name into a path that juce::File can open, to look at files without the
// surface functions.
std::string syspath(short path, const char *name)
{
    char out[MAX_PATH_CHARS];
    EXPECT_EQ(path_toabsolutesystempath(path, name, out), 0);
    return out;
}

// A small picture with distinct pixels in every corner.
t_jsurface *picture(long format)
{
    // Red rises by 51 from column to column (255 / 5) and green by 85 from row to row (255 / 3),
    // so a swapped or shifted pixel differs in its bytes. The caller owns the surface.
    t_jsurface *s = jgraphics_image_surface_create(format, 6, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            jgraphics_image_surface_set_pixel(s, x, y, {x / 5.0, y / 3.0, 0.5, 1});
    return s;
}

TEST(Surfaces, SizesAndFormats)
{
    // Zero is not refused: each side is raised to 1, and the new pixel is transparent.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 1);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 1);
    EXPECT_EQ(pixel(s, 0, 0).getAlpha(), 0);
    EXPECT_EQ(s->image.getFormat(), juce::Image::ARGB);
    jgraphics_surface_destroy(s);

    struct Case {
        long format;
        juce::Image::PixelFormat want;
    } formats[] = {{JGRAPHICS_FORMAT_ARGB32, juce::Image::ARGB},
                   {JGRAPHICS_FORMAT_RGB24, juce::Image::RGB},
                   {JGRAPHICS_FORMAT_A8, juce::Image::SingleChannel},
                   {9, juce::Image::SingleChannel}};
    // The last case is an unknown format number, which gives a single-channel image instead of a
    // failure.
    for (const Case &c : formats) {
        s = jgraphics_image_surface_create(c.format, 3, 2);
        EXPECT_EQ(s->image.getFormat(), c.want);
        jgraphics_surface_destroy(s);
    }

    // Takes away what earlier calls posted, so that the one message expected for each refusal
    // below is its own.
    console_rows();
    // Not only the area is limited: 40000 x 1 has few pixels, yet is refused for its length.
    // 100000 x 100000 is ten thousand million pixels, more than a 32-bit product can hold.
    struct Bad {
        long w, h;
    } bad[] = {{-1, 10}, {10, -5}, {100000, 100000}, {40000, 1}, {JGRAPHICS_SURFACE_MAX_PIXELS, 2}};
    for (const Bad &b : bad) {
        EXPECT_EQ(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, b.w, b.h), nullptr) << b.w;
        EXPECT_EQ(console_texts(1).size(), 1u);
    }
    // The size, destroy and reference calls accept null, so the result of a failed creation can be
    // passed on to them.
    EXPECT_EQ(jgraphics_image_surface_get_width(nullptr), 0);
    jgraphics_surface_destroy(nullptr);
    EXPECT_EQ(jgraphics_surface_reference(nullptr), nullptr);
}

TEST(Surfaces, PixelsReadWrittenAndLocked)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // Here 0.5 * 255 = 127.5 is rounded up to 128, as the reading below shows.
    jgraphics_image_surface_set_pixel(s, 1, 2, {1, 0.5, 0, 1});
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 2, &c);
    EXPECT_EQ(c.red, 1);
    EXPECT_DOUBLE_EQ(c.green, 128 / 255.0);
    EXPECT_EQ(c.alpha, 1);
    // Outside the surface nothing is written and transparent black is read.
    jgraphics_image_surface_set_pixel(s, 4, 0, {1, 1, 1, 1});
    jgraphics_image_surface_set_pixel(s, -1, 0, {1, 1, 1, 1});
    jgraphics_image_surface_get_pixel(s, 9, 9, &c);
    EXPECT_EQ(c.alpha, 0);

    long linestride = 0, pixelstride = 0;
    // The returned pointer is at the first pixel of the locked area, here (1, 2), not at the start
    // of the image.
    unsigned char *p = jgraphics_image_surface_lockpixels(s, 1, 2, 1, 1, &linestride, &pixelstride);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixelstride, 4);
    // The line stride is that of the whole image, at least 4 pixels of 4 bytes, although the lock
    // is one pixel wide.
    EXPECT_GE(linestride, 16);
    EXPECT_EQ(p[2], 255); // red of the native A R G B word
    EXPECT_EQ(p[1], 128);
    p[0] = 255; // blue
    // A second lock releases the first; a lock is clipped to the image.
    const unsigned char *q =
        jgraphics_image_surface_lockpixels_readonly(s, -10, -10, 100, 100, nullptr, nullptr);
    ASSERT_NE(q, nullptr);
    // The area begins at (0, 0) after clipping, so two rows and 4 bytes on is the blue byte of
    // pixel (1, 2), the one written through the first lock.
    EXPECT_EQ(q[(size_t)2 * linestride + 4], 255);
    jgraphics_image_surface_unlockpixels_readonly(s, q);
    jgraphics_image_surface_unlockpixels(s, nullptr); // no lock: nothing
    // An area wholly outside the image leaves nothing to lock, and null is returned.
    EXPECT_EQ(jgraphics_image_surface_lockpixels(s, 10, 10, 2, 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    // Reads the blue back through the ordinary call, which shows that the lock gave access to the
    // image's own pixels.
    jgraphics_image_surface_get_pixel(s, 1, 2, &c);
    EXPECT_EQ(c.blue, 1);
    jgraphics_surface_destroy(s);
}

TEST(Surfaces, PngAndJpegFilesReadBack)
{
    const short temp = scratch();
    for (long format :
         {(long)JGRAPHICS_FORMAT_ARGB32, (long)JGRAPHICS_FORMAT_RGB24, (long)JGRAPHICS_FORMAT_A8}) {
        t_jsurface *s = picture(format);
        ASSERT_EQ(jgraphics_image_surface_writepng(s, "surfaces_test.png", temp, 72), 0);
        t_jsurface *back = jgraphics_image_surface_create_from_file("surfaces_test.png", temp);
        ASSERT_NE(back, nullptr) << format;
        EXPECT_EQ(back->image.getFormat(), juce::Image::ARGB); // from a file, always with alpha
        EXPECT_EQ(jgraphics_image_surface_get_width(back), 6);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 6; x++) {
                // An alpha-only surface has no colour to compare, so just the alpha has to survive
                // the file.
                if (format == JGRAPHICS_FORMAT_A8)
                    EXPECT_EQ(pixel(back, x, y).getAlpha(), pixel(s, x, y).getAlpha());
                else
                    EXPECT_EQ(pixel(back, x, y), pixel(s, x, y)) << format << " " << x << "," << y;
            }
        // Both are destroyed here because the names are used again below for the JPEG half of the
        // round.
        jgraphics_surface_destroy(back);

        jgraphics_surface_destroy(s);
        if (format == JGRAPHICS_FORMAT_A8) {
            // A JPEG has no alpha: an alpha-only surface is written as an
            // opaque picture of its size.
            t_jsurface *mask = picture(format);
            ASSERT_EQ(jgraphics_image_surface_writejpeg(mask, "surfaces_mask.jpg", temp), 0);
            back = jgraphics_image_surface_create_from_file("surfaces_mask.jpg", temp);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(jgraphics_image_surface_get_width(back), 6);
            EXPECT_EQ(pixel(back, 0, 0).getAlpha(), 255);
            jgraphics_surface_destroy(back);
            jgraphics_surface_destroy(mask);
            continue;
        }
        // JPEG is lossy: a smooth picture comes back within a tolerance.
        s = jgraphics_image_surface_create(format, 16, 16);
        // Red runs from 0.2 to 0.45 and green from 0.3 to 0.55: a gentle slope that JPEG keeps
        // well, where the sharp steps of the small picture would stray further.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                jgraphics_image_surface_set_pixel(s, x, y, {0.2 + x / 60.0, 0.3 + y / 60.0, 0.5, 1});
        ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "surfaces_test.jpg", temp), 0);
        ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "surfaces_test.jpg", temp), 0); // replaces it
        back = jgraphics_image_surface_create_from_file("surfaces_test.jpg", temp);
        ASSERT_NE(back, nullptr);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                EXPECT_TRUE(near(pixel(back, x, y), pixel(s, x, y), 10)) << x << "," << y;
        jgraphics_surface_destroy(back);
        jgraphics_surface_destroy(s);
    }
    // The resolution is recorded in the file.
    juce::MemoryBlock png;
    // The file left by the loop is the one of its last round, the alpha-only picture.
    ASSERT_TRUE(juce::File(syspath(temp, "surfaces_test.png")).loadFileAsData(png));
    // A PNG starts with 8 bytes of signature and the 25 bytes of the IHDR chunk. The next chunk
    // starts at 33 with its 4-byte length, so its type stands at 37.
    EXPECT_EQ(std::string((const char *)png.getData() + 37, 4), "pHYs");

    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, "x.png", temp, 72), -1);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("surfaces_test.png", 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("no_such_file.png", temp), nullptr);
    // A collective's file is read from a copy, which nothing can make yet.
    console_rows();
    EXPECT_EQ(jgraphics_image_surface_create_from_file("surfaces_test.png", 3), nullptr);
    EXPECT_TRUE(
        posted(console_rows(), "jgraphics_image_surface_create_from_file: unable to write temp file", 1));
    // The extension is compared without regard to case. A kind that cannot be read gives 0, so the
    // answer also works as a yes or no.
    EXPECT_EQ(jgraphics_image_file_supported("a.PNG"), 2);
    EXPECT_EQ(jgraphics_image_file_supported("a.txt"), 0);
}

TEST(Surfaces, FailedWriteKeepsTheEarlierFile)
{
    const short temp = scratch();
    t_jsurface *s = picture(JGRAPHICS_FORMAT_ARGB32);
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "kept.png", temp, 0), 0);
    const juce::File file(syspath(temp, "kept.png"));
    const juce::int64 size = file.getSize();
    // A surface around a null JUCE image exists but has nothing to encode, which makes the write
    // fail on demand.
    t_jsurface *empty = jgraphics_image_surface_create_from_juce_image(juce::Image());
    EXPECT_EQ(jgraphics_image_surface_writepng(empty, "kept.png", temp, 0), -1);
    // The failing write uses the same name, so an unchanged size shows that the earlier file was
    // not emptied first.
    EXPECT_EQ(file.getSize(), size);
    // Folders missing from the name are not created; the write fails.
    EXPECT_EQ(jgraphics_image_surface_writepng(s, "no_such_folder/x.png", temp, 0), -1);
    jgraphics_surface_destroy(empty);
    jgraphics_surface_destroy(s);
}

TEST(Surfaces, MemoryAndBase64)
{
    t_jsurface *rgb = picture(JGRAPHICS_FORMAT_RGB24);
    void *data = nullptr;
    unsigned long size = 0;
    // The encoded bytes are allocated for the caller, who frees them with sysmem_freeptr.
    jgraphics_write_image_surface_to_filedata(rgb, JGRAPHICS_FILEFORMAT_PNG, &data, &size);
    ASSERT_NE(data, nullptr);
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(data, size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->image.getFormat(), juce::Image::RGB); // from memory: unconverted
    EXPECT_EQ(pixel(back, 5, 3), pixel(rgb, 5, 3));
    jgraphics_surface_destroy(back);

    // Corrupt, truncated and oversized data gives nothing.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(data, size / 2), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(data, 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 10), nullptr);
    juce::MemoryBlock huge(data, size);
    auto *h = (unsigned char *)huge.getData();
    // The header holds the width at byte 16 and the height at byte 20, high byte first. With 0x7f
    // in front, the width of 6 becomes 0x7f000006, which is 2130706438. Such a size must be
    // refused with a message, not allocated.
    h[16] = h[20] = 0x7f; // the header announces 2 billion pixels a side
    console_rows();
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(huge.getData(), huge.getSize()), nullptr);
    EXPECT_EQ(console_texts(1).size(), 1u);
    // Memory of the right length with no image signature at all.
    juce::MemoryBlock garbage(size);
    garbage.fillWith(0x5a);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(garbage.getData(), size), nullptr);
    sysmem_freeptr(data);

    data = nullptr;
    jgraphics_write_image_surface_to_filedata(rgb, JGRAPHICS_FILEFORMAT_JPEG, &data, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(((unsigned char *)data)[0], 0xFF);
    // A truncated JPEG is refused or read as far as it goes, never past it.
    if (t_jsurface *cut = jgraphics_image_surface_create_from_filedata(data, size / 3)) {
        EXPECT_EQ(jgraphics_image_surface_get_width(cut), 6);
        jgraphics_surface_destroy(cut);
    }
    sysmem_freeptr(data);
    // The pointer starts as a value that is not null. For a file format that does not exist the
    // size is set to 0, so the size is what a caller should test.
    data = (void *)1;
    jgraphics_write_image_surface_to_filedata(rgb, 7, &data, &size);
    EXPECT_EQ(size, 0u);

    char *text = nullptr;
    unsigned long length = 0;
    jgraphics_write_image_surface_to_base64(rgb, JGRAPHICS_FILEFORMAT_PNG, &text, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text) + 1, length); // the kernel's base64 counts the terminator
    // The text is one unbroken line.
    EXPECT_EQ(std::strchr(text, '\n'), nullptr);
    back = jgraphics_image_surface_create_from_base64(text, length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixel(back, 2, 1), pixel(rgb, 2, 1));
    jgraphics_surface_destroy(back);
    // Not base64: nothing.
    text[3] = '*';
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(text, length), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_base64(text, 3), nullptr);
    sysmem_freeptr(text);

    // base64 of something that is no image: the placeholder.
    const juce::String notimage = juce::Base64::toBase64("just some text");
    back = jgraphics_image_surface_create_from_base64(notimage.toRawUTF8(), notimage.length());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(back), 512);
    EXPECT_EQ(jgraphics_image_surface_get_height(back), 512);
    jgraphics_surface_destroy(back);
    jgraphics_surface_destroy(rgb);
}

TEST(Surfaces, SharedCacheCountsReferences)
{
    const short temp = scratch();
    t_jsurface *s = picture(JGRAPHICS_FORMAT_ARGB32);
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "cached.png", temp, 0), 0);
    // The second request returns the same surface with one more reference, so each request needs a
    // destroy of its own.
    t_jsurface *a = jgraphics_image_surface_create_referenced("cached.png", temp);
    t_jsurface *b = jgraphics_image_surface_create_referenced("cached.png", temp);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refcount, 2);
    jgraphics_surface_destroy(a);
    jgraphics_surface_destroy(b);

    // Released: the next request reads the file afresh.
    jgraphics_image_surface_set_pixel(s, 0, 0, {0, 0, 1, 1});
    ASSERT_EQ(jgraphics_image_surface_writepng(s, "cached.png", temp, 0), 0);
    t_jsurface *c = jgraphics_image_surface_create_referenced("cached.png", temp);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->refcount, 1);
    EXPECT_EQ(pixel(c, 0, 0), juce::Colour(0xff0000ff));
    jgraphics_surface_destroy(c);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("not_there.png", temp), nullptr);

    // Names alike in their first 520 characters are still two surfaces.
    const std::string stem =
        std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
    ASSERT_TRUE(juce::File(syspath(temp, "anchor")).getSiblingFile(stem).createDirectory());
    const std::string stem_file = stem + "/";
    ASSERT_EQ(jgraphics_image_surface_writepng(s, (stem_file + "1.png").c_str(), temp, 0), 0);
    ASSERT_EQ(jgraphics_image_surface_writepng(s, (stem_file + "2.png").c_str(), temp, 0), 0);
    t_jsurface *one = jgraphics_image_surface_create_referenced((stem_file + "1.png").c_str(), temp);
    t_jsurface *two = jgraphics_image_surface_create_referenced((stem_file + "2.png").c_str(), temp);
    // A cache that compared shortened names would hand out the first picture for both.
    EXPECT_NE(one, two);
    jgraphics_surface_destroy(one);
    jgraphics_surface_destroy(two);
    jgraphics_surface_destroy(s);
}

// Stands in for the caller's clean-up: it frees nothing and counts its calls in the integer behind
// arg.
void count_release(void *, void *arg)
{
    ++*(int *)arg;
}

TEST(Surfaces, CallerMemory)
{
    unsigned char px[2 * 3 * 4] = {};
    const unsigned char pm[8] = {50, 100, 200, 128, 9, 9, 9, 0};
    std::memcpy(px, pm, 8);
    int released = 0;
    // A row of 3 pixels takes 12 bytes, so rows follow one another without a gap. The colours are
    // multiplied by alpha in the caller's own array, which is therefore changed by the creation.
    t_jsurface *s = jgraphics_image_surface_create_for_data_premult(px, JGRAPHICS_FORMAT_ARGB32, 3, 2, 12,
                                                                    count_release, &released);
    ASSERT_NE(s, nullptr);
    // For the first pixel, (50 * 128 + 127) / 256 is 25 after the fraction is dropped; 100 and 200
    // become 50 and 100 in the same way.
    EXPECT_EQ(px[0], 25); // (c * a + 127) / 256
    EXPECT_EQ(px[1], 50);
    EXPECT_EQ(px[2], 100);
    EXPECT_EQ(px[3], 128);
    EXPECT_EQ(px[4], 0); // alpha 0 clears the colour
    EXPECT_EQ(s->image.getPixelData()->createType()->getTypeID(), 101);

    // Drawing goes straight into the caller's memory.
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_rectangle_fill_fast(g, 0, 1, 3, 1);
    jgraphics_destroy(g);
    // Row 1 starts at byte 12, and red and alpha are the third and fourth bytes of its first
    // pixel. The array shows the drawing without any copy back.
    EXPECT_EQ(px[12 + 2], 255);
    EXPECT_EQ(px[12 + 3], 255);
    // A copy has rows of its own.
    juce::Image copy = s->image.createCopy();
    copy.setPixelAt(0, 0, juce::Colours::white);
    EXPECT_EQ(px[3], 128);
    // The copy is let go before the count is checked: its end must not run the release function,
    // because the surface still uses the memory.
    copy = {};
    EXPECT_EQ(released, 0);
    jgraphics_surface_destroy(s);
    // The release function runs once, when the last reference goes. Until then px and released
    // must both stay alive.
    EXPECT_EQ(released, 1);

    console_rows();
    // A stride of 8 cannot hold a row of 12 bytes and would make rows overlap, so it is refused.
    // So is null memory, and each refusal posts one message.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(px, JGRAPHICS_FORMAT_ARGB32, 3, 2, 8, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(
        jgraphics_image_surface_create_for_data(nullptr, JGRAPHICS_FORMAT_ARGB32, 3, 2, 12, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(console_texts(1).size(), 2u);
}

TEST(Surfaces, ResourcesOfABundle)
{
    const short temp = scratch();
    t_jsurface *s = picture(JGRAPHICS_FORMAT_ARGB32);
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "icon.jpg", temp), 0);
    const std::string folder =
        juce::File(syspath(temp, "icon.jpg")).getParentDirectory().getFullPathName().toStdString();
    // The bundle is opened on the scratch folder itself, where the JPEG was just written.
    t_resbundle *bundle = resbundle_new(folder.c_str());

    t_jsurface *icon = jgraphics_image_surface_create_from_resource(bundle, "icon");
    ASSERT_NE(icon, nullptr); // "png" missing, "jpg" found
    EXPECT_EQ(jgraphics_image_surface_get_width(icon), 6);
    jgraphics_surface_destroy(icon);

    // Both outputs start with marks of their own, so that an untouched output can be told from one
    // that was cleared.
    void *data = (void *)1;
    unsigned long size = 77;
    EXPECT_EQ(jgraphics_get_resource_data(bundle, "missing", 0, nullptr, &data, &size), 0);
    EXPECT_EQ(data, (void *)1); // not written
    EXPECT_EQ(size, 77u);
    // The return value is 0 here as well as for the missing resource, so success shows only in
    // data. A caller has to give data a known value first.
    EXPECT_EQ(jgraphics_get_resource_data(bundle, "icon.jpg", 0, nullptr, &data, &size), 0);
    ASSERT_NE(data, (void *)1);
    sysmem_freeptr(data);
    // A resource name never leaves the bundle's folder.
    data = nullptr;
    // The path goes up and straight back into the same folder, where the file does exist. Null
    // therefore means that the name was refused, not that nothing was found.
    const std::string escape = "../" + juce::File(folder).getFileName().toStdString() + "/icon.jpg";
    jgraphics_get_resource_data(bundle, escape.c_str(), 0, nullptr, &data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(nullptr, "icon"), nullptr);
    resbundle_free(bundle);
    jgraphics_surface_destroy(s);
}

TEST(Surfaces, DeviceOffsetMovesTheOrigin)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 20, 20);
    t_jgraphics *g = jgraphics_create(s);
    // The offset is set after the context was made and still applies to what the context draws.
    jgraphics_surface_set_device_offset(s, 5.5, 5);
    double x = 0, y = 0;
    jgraphics_surface_get_device_offset(s, &x, &y);
    // The offset is kept as given; only the drawing rounds it. The 2 x 2 square lands on columns 6
    // and 7 and rows 5 and 6.
    EXPECT_EQ(x, 5.5);
    jgraphics_rectangle_fill_fast(g, 0, 0, 2, 2);
    EXPECT_EQ(pixel(s, 6, 5).getAlpha(), 255); // moved by whole pixels, halves up
    EXPECT_EQ(pixel(s, 5, 5).getAlpha(), 0);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);

    long count = 0;
    t_fourcc *types = nullptr;
    // Starts as 1 so that the 0 below must have been written: the list was not allocated for the
    // caller, and the test does not free it.
    char alloc = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &alloc);
    EXPECT_EQ(count, 34);
    EXPECT_EQ(alloc, 0);
    // A type code packs four characters into one integer, the first in the highest byte, and
    // shorter names are filled with a space.
    EXPECT_EQ(types[24], ('P' << 24) | ('N' << 16) | ('G' << 8) | ' ');
}

} // namespace
