// Drawing image surfaces into a context, and scrolling and clearing a
// surface's pixels in place.
#include "graphics/jgraphics_internal.h"

#include <cmath>

// Draws image surfaces into a context's toolkit graphics, and moves or clears rectangles of pixels
// inside a surface. The drawing functions apply the user transform and then the device transform
// themselves and pass whole pixels to the toolkit. The scaled form transforms just two opposite
// corners, so the image stays upright under a rotation.
void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, t_rect src, t_rect dst)
{
    const t_jgraphics_state *st = g->state;
    const auto T = st->usertransform.followedBy(st->devicetransform);
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!s || !s->image.isValid() || !tk)
        return;
    tk->setColour(st->currentcolour);
    float x1 = (float)dst.x, y1 = (float)dst.y, x2 = (float)(dst.x + dst.width),
          y2 = (float)(dst.y + dst.height);
    T.transformPoint(x1, y1);
    T.transformPoint(x2, y2);
    const float limit = (float)(1 << 22);
    // Keeps NaN, infinity and huge values away from the conversion to int; such a draw is skipped.
    for (double v : {(double)x1, (double)y1, (double)x2, (double)y2, src.x, src.y, src.width, src.height})
        if (!std::isfinite(v) || std::fabs(v) >= limit)
            return;
    tk->drawImage(s->image, jgraphics_roundint(x1), jgraphics_roundint(y1), jgraphics_roundint(x2 - x1),
                  jgraphics_roundint(y2 - y1), jgraphics_roundint(src.x), jgraphics_roundint(src.y),
                  jgraphics_roundint(src.width), jgraphics_roundint(src.height), false);
}

void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s)
{
    juce::Graphics *tk = jgraphics_toolkit(g);
    if (!s || !s->image.isValid() || !tk)
        return;
    const t_jgraphics_state *st = g->state;
    float x = 0, y = 0;
    st->usertransform.followedBy(st->devicetransform).transformPoint(x, y);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= (1 << 22) || std::fabs(y) >= (1 << 22))
        return;
    tk->setColour(st->currentcolour);
    tk->drawImageAt(s->image, (int)std::nearbyint(x), (int)std::nearbyint(y));
}

void jgraphics_image_surface_scroll(t_jsurface *s, int x, int y, int width, int height, int dx, int dy,
                                    t_jpath **path)
{
    if (!s || !s->image.isValid())
        return;
    s->image.moveImageSection(x + dx, y + dy, x, y, width, height);
    if (!path)
        return;
    // What the move left uncovered is the old rectangle minus the moved one: scrolling 100 by 50
    // with dx 10 leaves a strip 10 wide on the left. The caller owns the new path.
    juce::RectangleList<int> uncovered(juce::Rectangle<int>(x, y, width, height));
    uncovered.subtract(juce::Rectangle<int>(x + dx, y + dy, width, height));
    auto *p = new t_jpath;
    p->path = uncovered.toPath();
    *path = p;
}

void jgraphics_image_surface_clear(t_jsurface *s, int x, int y, int width, int height)
{
    // The pixels are replaced by transparent black, not drawn over.
    if (s && s->image.isValid())
        s->image.clear(juce::Rectangle<int>(x, y, width, height), juce::Colours::transparentBlack);
}
