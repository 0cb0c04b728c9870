// Images drawn straight into the software renderer's target give the same
// pixels as the toolkit's own drawing, for each pair of pixel formats,
// clips of one or several rectangles, origins and images reaching past the
// target; drawn by their runs of drawing, as they are kept up to date row
// by row; and the contexts it leaves to the toolkit draw nothing.
#include "patcher/view/DirectImageDrawing.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A picture with clear, half-covered and solid pixels, and strokes like
// cords' over a clear ground.
juce::Image sample(juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image(format, w, h, true);
    juce::Graphics g(image);
    juce::Random random(seed);
    if (format == juce::Image::RGB)
        g.fillAll(juce::Colour(0xff203040));
    for (int i = 0; i < 12; i++) {
        g.setColour(juce::Colour(random.nextInt()).withAlpha(random.nextFloat()));
        g.drawLine(random.nextFloat() * w, random.nextFloat() * h, random.nextFloat() * w,
                   random.nextFloat() * h, 1.0f + 2.0f * random.nextFloat());
    }
    g.setColour(juce::Colours::orange);
    g.fillRect(w / 4, h / 4, w / 8, h / 8);
    return image;
}

juce::Image ground(juce::Image::PixelFormat format)
{
    juce::Image image(format, 120, 90, true);
    juce::Graphics g(image);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0x80ff0000), 0, 0, juce::Colour(0xff0000ff), 120, 90, false));
    g.fillAll();
    return image;
}

int differing(const juce::Image &a, const juce::Image &b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++)
            n += a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB();
    return n;
}

using ContextSetup = std::function<void(juce::Graphics &)>;

// The ground with the image drawn on it at `at`, after `setup`, by the
// toolkit or directly; `drawn` tells whether the direct way drew.
juce::Image drawn(juce::Image::PixelFormat format, const juce::Image &image, juce::Point<int> at,
                  const ContextSetup &setup, bool direct, const ImageRuns *runs = nullptr,
                  bool *answered = nullptr)
{
    juce::Image out = ground(format).createCopy();
    juce::Graphics g(out);
    setup(g);
    g.setColour(juce::Colours::black);
    if (direct) {
        const bool ok = drawImageDirect(g, image, at, runs);
        if (answered)
            *answered = ok;
    } else {
        g.drawImageAt(image, at.getX(), at.getY());
    }
    return out;
}

TEST(DirectImageDrawing, GivesTheToolkitsPixelsForEachFormatClipAndPlace)
{
    struct Clip {
        const char *name;
        ContextSetup setup;
    };
    const Clip clips[] = {
        {"whole target", [](juce::Graphics &) {}},
        {"one rectangle", [](juce::Graphics &g) { g.reduceClipRegion(10, 5, 70, 60); }},
        {"rectangles around a hole",
         [](juce::Graphics &g) {
             g.reduceClipRegion(5, 5, 100, 70);
             g.excludeClipRegion({30, 20, 25, 30});
         }},
        {"an origin moved",
         [](juce::Graphics &g) {
             g.setOrigin({7, -3});
             g.reduceClipRegion(0, 10, 90, 50);
         }},
    };
    const juce::Point<int> places[] = {{0, 0}, {13, 9}, {-20, -15}, {90, 70}};
    for (auto to : {juce::Image::ARGB, juce::Image::RGB})
        for (auto from : {juce::Image::ARGB, juce::Image::RGB}) {
            const juce::Image image = sample(from, 57, 41, 7);
            for (const auto &clip : clips)
                for (const auto at : places) {
                    SCOPED_TRACE(testing::Message()
                                 << "onto " << (to == juce::Image::ARGB ? "ARGB" : "RGB") << ", from "
                                 << (from == juce::Image::ARGB ? "ARGB" : "RGB") << ", " << clip.name
                                 << ", at " << at.toString());
                    bool answered = false;
                    const juce::Image direct = drawn(to, image, at, clip.setup, true, nullptr, &answered);
                    EXPECT_TRUE(answered);
                    EXPECT_EQ(differing(direct, drawn(to, image, at, clip.setup, false)), 0);
                }
        }
}

TEST(DirectImageDrawing, RunsKeptUpToDateRowByRowDrawTheSamePixels)
{
    juce::Image image = sample(juce::Image::ARGB, 100, 80, 3);
    ImageRuns runs;
    runs.update(image, 10, 20); // the first update finds every row's
    ASSERT_TRUE(runs.fits(image));
    const ContextSetup none = [](juce::Graphics &) {};
    const juce::Point<int> at(6, 4);
    EXPECT_EQ(differing(drawn(juce::Image::ARGB, image, at, none, true, &runs),
                        drawn(juce::Image::ARGB, image, at, none, false)),
              0);
    // A row with drawing only at its ends, and rows drawn again.
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.fillRect(0, 50, 1, 1);
        g.fillRect(99, 50, 1, 1);
        g.drawLine(0, 30, 100, 36, 2.0f);
    }
    runs.update(image, 28, 51);
    EXPECT_EQ(differing(drawn(juce::Image::ARGB, image, at, none, true, &runs),
                        drawn(juce::Image::ARGB, image, at, none, false)),
              0);
    // Runs of an image of another size are not used for it.
    const juce::Image other = sample(juce::Image::ARGB, 60, 80, 5);
    EXPECT_FALSE(runs.fits(other));
    EXPECT_EQ(differing(drawn(juce::Image::ARGB, other, at, none, true, &runs),
                        drawn(juce::Image::ARGB, other, at, none, false)),
              0);
}

TEST(DirectImageDrawing, LeavesOtherContextsToTheToolkit)
{
    const juce::Image image = sample(juce::Image::ARGB, 40, 30, 9);
    struct Case {
        const char *name;
        ContextSetup setup;
        bool answers;
    };
    const Case cases[] = {
        {"scaled", [](juce::Graphics &g) { g.addTransform(juce::AffineTransform::scale(2.0f)); }, false},
        {"clipped to a path",
         [](juce::Graphics &g) {
             juce::Path p;
             p.addEllipse(0, 0, 60, 40);
             g.reduceClipRegion(p);
         },
         false},
        {"half opaque", [](juce::Graphics &g) { g.setOpacity(0.5f); }, false},
        // Nothing shows, as the toolkit would show nothing.
        {"clipped away", [](juce::Graphics &g) { g.reduceClipRegion(200, 200, 5, 5); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        juce::Image out = ground(juce::Image::ARGB).createCopy();
        juce::Graphics g(out);
        c.setup(g);
        if (std::string(c.name) != "half opaque")
            g.setColour(juce::Colours::black);
        EXPECT_EQ(drawImageDirect(g, image, {5, 5}), c.answers);
        EXPECT_EQ(differing(out, ground(juce::Image::ARGB)), 0);
    }
    // A clear colour draws nothing, as with the toolkit.
    juce::Image out = ground(juce::Image::ARGB).createCopy();
    juce::Graphics g(out);
    g.setColour(juce::Colours::transparentBlack);
    EXPECT_TRUE(drawImageDirect(g, image, {5, 5}));
    EXPECT_EQ(differing(out, ground(juce::Image::ARGB)), 0);
}

} // namespace
