#include "patcher/view/DirectImageDrawing.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

using State = juce::RenderingHelpers::SoftwareRendererSavedState;

// The renderer keeps its current state to itself; this reaches it through
// the renderer's own type, without changing anything in it.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer {
    static State *of(juce::LowLevelGraphicsSoftwareRenderer &r)
    {
        return (r.*(&RendererState::stack)).operator->();
    }
};

// Whether an opaque three-byte pixel read as a little-endian word, with its
// top byte set, is the four-byte pixel: so here, not on every platform.
constexpr bool k_rgbWidens = juce::PixelARGB::indexA == 3 && juce::PixelARGB::indexR == 2 &&
                             juce::PixelARGB::indexB == 0 && juce::PixelRGB::indexR == 2 &&
                             juce::PixelRGB::indexB == 0 && std::endian::native == std::endian::little;

template <class Dest, class Src>
void blendRow(juce::uint8 *d, int dStride, const juce::uint8 *s, int sStride, int width)
{
    // An opaque pixel replaces what is under it, which is what blending it
    // does: the toolkit does that a component at a time, and a box's image
    // is a thousand of them.
    if constexpr (std::is_same_v<Dest, juce::PixelARGB> && std::is_same_v<Src, juce::PixelRGB>) {
        if (k_rgbWidens && dStride == 4 && sStride == 3) {
            // The word read for the last pixel would reach past the row.
            for (; width > 1; width--, d += 4, s += 3) {
                uint32_t v;
                std::memcpy(&v, s, 4);
                v = (v & 0x00ffffffu) | 0xff000000u;
                std::memcpy(d, &v, 4);
            }
        }
    }
    for (int i = 0; i < width; i++, d += dStride, s += sStride) {
        const Src &p = *reinterpret_cast<const Src *>(s);
        // A clear pixel leaves the destination as it is: blending it is
        // the identity, so skipping it changes nothing.
        if constexpr (std::is_same_v<Src, juce::PixelARGB>)
            if (p.getNativeARGB() == 0)
                continue;
        reinterpret_cast<Dest *>(d)->blend(p);
    }
}

// `area`: where the image lies on the target; `target`: the part of it on
// the target's pixels.
template <class Dest, class Src>
void drawRects(const juce::Image::BitmapData &to, const juce::Image::BitmapData &from,
               const juce::RectangleList<int> &clip, juce::Rectangle<int> target, juce::Rectangle<int> area,
               const ImageRuns *runs)
{
    for (const auto &c : clip) {
        const auto r = c.getIntersection(target);
        if (runs) {
            const auto across = juce::Range<int>(r.getX(), r.getRight()) - area.getX();
            for (int y = r.getY(); y < r.getBottom(); y++)
                for (const auto run : runs->row(y - area.getY())) {
                    const auto part = run.getIntersectionWith(across);
                    if (part.isEmpty())
                        continue;
                    blendRow<Dest, Src>(to.getPixelPointer(part.getStart() + area.getX(), y), to.pixelStride,
                                        from.getPixelPointer(part.getStart(), y - area.getY()),
                                        from.pixelStride, part.getLength());
                }
            continue;
        }
        for (int y = r.getY(); y < r.getBottom(); y++) {
            juce::uint8 *d = to.getPixelPointer(r.getX(), y);
            const juce::uint8 *s = from.getPixelPointer(r.getX() - area.getX(), y - area.getY());
            if constexpr (std::is_same_v<Dest, Src> && std::is_same_v<Src, juce::PixelRGB>) {
                if (to.pixelStride == from.pixelStride) {
                    std::memcpy(d, s, size_t(r.getWidth()) * size_t(from.pixelStride));
                    continue;
                }
            }
            blendRow<Dest, Src>(d, to.pixelStride, s, from.pixelStride, r.getWidth());
        }
    }
}

template <class Dest>
void drawOnto(const juce::Image::BitmapData &to, const juce::Image::BitmapData &from,
              const juce::RectangleList<int> &clip, juce::Rectangle<int> target, juce::Rectangle<int> area,
              const ImageRuns *runs)
{
    if (from.pixelFormat == juce::Image::ARGB)
        drawRects<Dest, juce::PixelARGB>(to, from, clip, target, area, runs);
    else
        drawRects<Dest, juce::PixelRGB>(to, from, clip, target, area, runs);
}

} // namespace

void ImageRuns::update(const juce::Image &image, int top, int bottom)
{
    if (!fits(image)) {
        rows.assign(size_t(image.getHeight()), {});
        width = image.getWidth();
        top = 0;
        bottom = image.getHeight();
    }
    top = std::max(0, top);
    bottom = std::min(bottom, image.getHeight());
    if (top >= bottom)
        return;
    const juce::Image::BitmapData d(image, juce::Image::BitmapData::readOnly);
    // Runs closer than this are one: a few clear pixels cost less to blend
    // than a run to start.
    constexpr int k_gap = 4;
    for (int y = top; y < bottom; y++) {
        auto &runs = rows[size_t(y)];
        runs.clear();
        const juce::uint8 *line = d.getLinePointer(y);
        int start = -1, end = -1;
        for (int x = 0; x < d.width; x++) {
            bool clear = true;
            for (int b = 0; b < d.pixelStride; b++)
                clear = clear && line[x * d.pixelStride + b] == 0;
            if (clear)
                continue;
            if (start >= 0 && x - end >= k_gap) {
                runs.push_back({start, end});
                start = -1;
            }
            if (start < 0)
                start = x;
            end = x + 1;
        }
        if (start >= 0)
            runs.push_back({start, end});
    }
}

bool drawImageDirect(juce::Graphics &g, const juce::Image &image, juce::Point<int> at, const ImageRuns *runs)
{
    if (runs && !runs->fits(image))
        runs = nullptr;
    auto *renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&g.getInternalContext());
    if (!renderer || !image.isValid())
        return false;
    State *state = RendererState::of(*renderer);
    if (!state || !state->transform.isOnlyTranslated || !state->fillType.isColour())
        return false;
    if (state->clip == nullptr || state->fillType.colour.isTransparent())
        return true;
    if (state->fillType.colour.getAlpha() != 255)
        return false;
    const auto *rects = dynamic_cast<const State::RectangleListRegionType *>(state->clip.get());
    if (!rects)
        return false;
    const auto area = juce::Rectangle<int>(at.getX(), at.getY(), image.getWidth(), image.getHeight())
                          .translated(state->transform.offset.getX(), state->transform.offset.getY());
    const auto target = area.getIntersection(state->image.getBounds());
    if (target.isEmpty() || !rects->clip.intersectsRectangle(target))
        return true;
    const auto isColour = [](juce::Image::PixelFormat f) {
        return f == juce::Image::ARGB || f == juce::Image::RGB;
    };
    if (!isColour(image.getFormat()) || !isColour(state->image.getFormat()))
        return false;
    const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(state->image, juce::Image::BitmapData::readWrite);
    if (to.pixelFormat == juce::Image::ARGB)
        drawOnto<juce::PixelARGB>(to, from, rects->clip, target, area, runs);
    else
        drawOnto<juce::PixelRGB>(to, from, rects->clip, target, area, runs);
    return true;
}
