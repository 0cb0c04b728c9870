// Drawing a cached image onto the canvas without the toolkit's general
// image path.
//
// The software renderer draws an image by building an edge table of its
// area, clipping that against the context and blending every pixel, clear
// ones included. The canvas draws two kinds of image many times a paint: a
// thousand small box images, where building the table costs more than the
// pixels, and the cord layer's image, as large as the view and mostly clear.
// Here, where the context is the software renderer with a plain offset and
// a clip of rectangles, the pixels are written straight into its target with
// the toolkit's own pixel arithmetic: the picture is the same, pixel for
// pixel.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where each row of a mostly clear image has pixels that are not clear, so
// that drawing it touches only those: the cord layer's image is as large as
// the view, and reading all of it each paint cost more than its cords.
class ImageRuns
{
  public:
    // Finds the runs of rows [top, bottom) of the image again; the first
    // call, or one for an image of another size, finds those of every row.
    void update(const juce::Image &image, int top, int bottom);
    void clear() { rows.clear(); }
    // Whether these are the runs of an image of that size.
    bool fits(const juce::Image &image) const
    {
        return image.getHeight() == int(rows.size()) && image.getWidth() == width;
    }
    const std::vector<juce::Range<int>> &row(int y) const { return rows[size_t(y)]; }

  private:
    std::vector<std::vector<juce::Range<int>>> rows;
    int width = 0;
};

// Draws `image` with its top-left corner at `at` in the context's
// coordinates, as `g.drawImageAt(image, at.x, at.y)` would at the context's
// current opacity; with `runs` that fit the image, only the pixels inside
// them, the others being clear. False where the context is not one this
// can draw into (another renderer, a scaled or rotated context, a clip of
// another shape, an opacity other than full or none): nothing is drawn
// then, and the caller draws through the toolkit.
bool drawImageDirect(juce::Graphics &g, const juce::Image &image, juce::Point<int> at,
                     const ImageRuns *runs = nullptr);
