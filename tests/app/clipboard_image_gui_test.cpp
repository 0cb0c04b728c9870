// An image another program put on the desktop's clipboard reaches the
// started program: a PNG offered whole or in increments (as large images
// go) is read into a surface of its size and colours; asking only whether
// there is one fetches nothing; a clipboard of text, or the program's own
// (the toolkit's, which holds text), offers no image.
#include "support/gui_fixtures.h"
#include "support/started_program.h"
#include "support/x_clipboard_owner.h"

#include "kiv.h"
#include "kiv_jgraphics.h"
#include "kiv_systemclip.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

using Offers = std::map<std::string, std::string>;

// A PNG of the size in one colour, with a red pixel in its top-left corner.
std::string png(int w, int h, juce::Colour fill)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), fill);
    image.setPixelAt(0, 0, juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return std::string(static_cast<const char *>(out.getData()), out.getDataSize());
}

TEST(ClipboardImage, AnImageOnTheDesktopsClipboardIsReadIntoASurface)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    struct Case {
        const char *what;
        int w, h;
        size_t chunk;
    } cases[] = {
        {"whole", 40, 30, 0},
        // Noise does not compress: a picture of some hundred kilobytes,
        // handed over in pieces of 16 kB.
        {"in increments", 300, 200, 16384},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = png(c.w, c.h, juce::Colours::blue);
        if (c.chunk) {
            juce::Image noisy(juce::Image::RGB, c.w, c.h, true);
            juce::Random r(7);
            for (int y = 0; y < c.h; y++)
                for (int x = 0; x < c.w; x++)
                    noisy.setPixelAt(x, y, juce::Colour(r.nextInt(256), r.nextInt(256), r.nextInt(256)));
            noisy.setPixelAt(0, 0, juce::Colours::red);
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream(noisy, out);
            data.assign(static_cast<const char *>(out.getData()), out.getDataSize());
            ASSERT_GT(data.size(), 4 * c.chunk);
        }
        kivtest::XClipboardOwner owner(Offers{{"image/png", data}, {"UTF8_STRING", "a caption"}}, c.chunk);
        ASSERT_TRUE(owner.ready());
        EXPECT_EQ(systemclip_getimage(nullptr), 0) << "the offer is seen";
        EXPECT_EQ(owner.pieces(), 0) << "a presence check fetches nothing";
        t_jsurface *surface = nullptr;
        ASSERT_EQ(systemclip_getimage(&surface), 0);
        ASSERT_TRUE(surface);
        EXPECT_EQ(jgraphics_image_surface_get_width(surface), c.w);
        EXPECT_EQ(jgraphics_image_surface_get_height(surface), c.h);
        t_jrgba corner{};
        jgraphics_image_surface_get_pixel(surface, 0, 0, &corner);
        EXPECT_NEAR(corner.red, 1.0, 0.01);
        EXPECT_NEAR(corner.blue, 0.0, 0.01);
        if (!c.chunk) {
            t_jrgba inside{};
            jgraphics_image_surface_get_pixel(surface, c.w / 2, c.h / 2, &inside);
            EXPECT_NEAR(inside.blue, 1.0, 0.01);
        } else {
            EXPECT_GT(owner.pieces(), 4) << "the picture came in pieces";
        }
        jgraphics_surface_destroy(surface);
    }
}

TEST(ClipboardImage, TextAndTheProgramsOwnClipboardOfferNoImage)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    t_jsurface *surface = nullptr;
    {
        kivtest::XClipboardOwner owner(Offers{{"UTF8_STRING", "only words"}});
        ASSERT_TRUE(owner.ready());
        EXPECT_EQ(systemclip_getimage(nullptr), -1);
        EXPECT_EQ(systemclip_getimage(&surface), -1);
        EXPECT_EQ(surface, nullptr);
        // Bytes that are no picture make no surface.
        kivtest::XClipboardOwner broken(Offers{{"image/png", "not a picture at all"}});
        ASSERT_TRUE(broken.ready());
        EXPECT_EQ(systemclip_getimage(nullptr), 0);
        EXPECT_EQ(systemclip_getimage(&surface), -1);
        EXPECT_EQ(surface, nullptr);
    }
    systemclip_puttext("copied here", 11);
    kivtest::pump(100);
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ(systemclip_getimage(&surface), -1);
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 900u) << "the program waited on itself";
    EXPECT_EQ(surface, nullptr);
}

} // namespace
