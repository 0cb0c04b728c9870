// Shared pieces of the drawing-layer suites: the toolkit held for the whole
// run, and reading back drawn pixels.
#pragma once

#include "graphics/jgraphics_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kivtest
{

class JuceGraphicsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

// The pixel as 8-bit unpremultiplied ARGB.
inline juce::Colour pixel(t_jsurface *s, int x, int y)
{
    return s->image.getPixelAt(x, y);
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance &&
           std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// The covered run (alpha at least half) of row y (`horizontal`) or column x,
// as [first, last]; -1, -1 when nothing is covered.
inline std::pair<int, int> covered_span(t_jsurface *s, int at, bool horizontal)
{
    int first = -1, last = -1;
    const int n = horizontal ? s->image.getWidth() : s->image.getHeight();
    for (int i = 0; i < n; i++)
        if ((horizontal ? pixel(s, i, at) : pixel(s, at, i)).getAlpha() >= 128) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}
inline std::pair<int, int> covered_span_x(t_jsurface *s, int y)
{
    return covered_span(s, y, true);
}
inline std::pair<int, int> covered_span_y(t_jsurface *s, int x)
{
    return covered_span(s, x, false);
}

inline int count_covered(t_jsurface *s)
{
    int n = 0;
    for (int y = 0; y < s->image.getHeight(); y++)
        for (int x = 0; x < s->image.getWidth(); x++)
            n += pixel(s, x, y).getAlpha() >= 128;
    return n;
}

// A context over a fresh ARGB surface of the given size.
template <int W, int H> struct DrawingTest : ::testing::Test {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, W, H);
    t_jgraphics *g = jgraphics_create(surface);
    ~DrawingTest() override
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    void clear() { surface->image.clear(surface->image.getBounds()); }
};

} // namespace kivtest
