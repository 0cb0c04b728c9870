// Patterns (solid colours, gradients, surfaces), the source of a context
// with its colour transform, the shared checkerboard, and groups.
#include "graphics/jgraphics_internal.h"

#include <cmath>

// ---------------------------------------------------------------- fills
namespace
{
const juce::FillType &keep(std::unique_ptr<juce::FillType> &slot, juce::FillType fill)
{
    slot = std::make_unique<juce::FillType>(std::move(fill));
    return *slot;
}

bool transform_isfinite(const juce::AffineTransform &t)
{
    for (float v : {t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12})
        if (!std::isfinite(v))
            return false;
    return true;
}
} // namespace

const juce::FillType &t_jpattern_solid::getFillType(const juce::AffineTransform &, double a)
{
    juce::FillType f(juce_color_from_doubles(red, green, blue, alpha));
    if (a < 1)
        f.setOpacity(f.getOpacity() * (float)juce::jmax(0.0, a));
    return keep(fill, f);
}

const juce::FillType &t_jpattern_gradient::getFillType(const juce::AffineTransform &T, double a)
{
    // The toolkit needs two stops, the first at 0, and two distinct points:
    // no stop paints nothing, one stop or a gradient of no length paints the
    // colour it ends in, and a first stop later than 0 extends back to 0.
    juce::FillType f;
    const int n = gradient.getNumColours();
    const juce::AffineTransform t = matrix.inverted().followedBy(T);
    if (n == 0) {
        f = juce::FillType(juce::Colours::transparentBlack);
    } else if (n == 1 || gradient.point1 == gradient.point2 || !transform_isfinite(t)) {
        f = juce::FillType(gradient.getColour(n - 1));
    } else {
        juce::ColourGradient g = gradient;
        if (g.getColourPosition(0) > 0) {
            const juce::Colour first = g.getColour(0);
            juce::ColourGradient fixed(first, g.point1, first, g.point2, g.isRadial);
            fixed.clearColours();
            fixed.addColour(0.0, first);
            for (int i = 0; i < n; i++)
                fixed.addColour(g.getColourPosition(i), g.getColour(i));
            g = fixed;
        }
        f = juce::FillType(g);
        f.transform = t;
    }
    if (a < 1)
        f.setOpacity(f.getOpacity() * (float)juce::jmax(0.0, a));
    return keep(fill, f);
}

t_jpattern_image::~t_jpattern_image()
{
    jgraphics_surface_destroy(surface);
}

const juce::FillType &t_jpattern_image::getFillType(const juce::AffineTransform &T, double a)
{
    const juce::AffineTransform t = matrix.inverted().followedBy(
        T.followedBy(juce::AffineTransform::translation((float)offsetx, (float)offsety)));
    juce::FillType f = image.isValid() && transform_isfinite(t)
                           ? juce::FillType(image, t)
                           : juce::FillType(juce::Colours::transparentBlack);
    if (a < 1)
        f.setOpacity(f.getOpacity() * (float)juce::jmax(0.0, a));
    return keep(fill, f);
}

// ---------------------------------------------------------------- patterns
t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha)
{
    auto *p = new t_jpattern_solid;
    p->red = red;
    p->green = green;
    p->blue = blue;
    p->alpha = alpha;
    return p;
}

t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2)
{
    auto *p = new t_jpattern_gradient;
    p->gradient = juce::ColourGradient(juce::Colours::black, (float)x1, (float)y1, juce::Colours::black,
                                       (float)x2, (float)y2, false);
    p->gradient.clearColours();
    p->extend = JGRAPHICS_EXTEND_PAD;
    return p;
}

t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double radius0, double cx1, double cy1,
                                            double radius1)
{
    auto *p = new t_jpattern_gradient;
    p->gradient = juce::ColourGradient(juce::Colours::black, (float)cx0, (float)cy0, juce::Colours::black,
                                       (float)cx1, (float)cy1, true);
    p->gradient.clearColours();
    p->radius0 = (float)radius0;
    p->radius1 = (float)radius1;
    p->extend = JGRAPHICS_EXTEND_PAD;
    return p;
}

t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface)
{
    auto *p = new t_jpattern_image;
    p->surface = jgraphics_surface_reference(surface);
    if (surface)
        p->image = surface->image;
    p->extend = JGRAPHICS_EXTEND_NONE;
    return p;
}

void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double red, double green,
                                           double blue, double alpha)
{
    auto *gp = dynamic_cast<t_jpattern_gradient *>(p);
    if (!gp || !std::isfinite(offset))
        return;
    gp->gradient.addColour(juce::jlimit(0.0, 1.0, offset), juce_color_from_doubles(red, green, blue, alpha));
    gp->clearFillType();
}

void jgraphics_pattern_add_color_for_proportion(t_jpattern *p, double proportion)
{
    auto *gp = dynamic_cast<t_jpattern_gradient *>(p);
    if (!gp || !std::isfinite(proportion) || gp->gradient.getNumColours() == 0)
        return;
    const juce::Colour mid = gp->gradient.getColourAtPosition(0.5);
    gp->gradient.addColour(juce::jlimit(0.0, 1.0, proportion), mid);
    gp->clearFillType();
}

t_jpattern *jgraphics_pattern_reference(t_jpattern *p)
{
    if (p)
        p->refcount++;
    return p;
}

void jgraphics_pattern_destroy(t_jpattern *p)
{
    if (p && --p->refcount <= 0)
        delete p;
}

t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *p)
{
    return (t_jgraphics_pattern_type)p->getType();
}

void jgraphics_pattern_set_extend(t_jpattern *p, long extend)
{
    p->extend = extend;
}

long jgraphics_pattern_get_extend(t_jpattern *p)
{
    return p->extend;
}

t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p)
{
    auto *ip = dynamic_cast<t_jpattern_image *>(p);
    return ip ? ip->surface : nullptr;
}

void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *matrix)
{
    p->matrix = juce_matrix_from_matrix(matrix);
    p->clearFillType();
}

void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *matrix)
{
    jgraphics_matrix_from_juce_matrix(p->matrix, matrix);
}

namespace
{
template <typename F> void change_matrix(t_jpattern *p, F op)
{
    if (!p)
        return;
    t_jmatrix m;
    jgraphics_matrix_from_juce_matrix(p->matrix, &m);
    op(&m);
    p->matrix = juce_matrix_from_matrix(&m);
    p->clearFillType();
}
} // namespace

void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty)
{
    change_matrix(p, [&](t_jmatrix *m) { jgraphics_matrix_translate(m, tx, ty); });
}

void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy)
{
    change_matrix(p, [&](t_jmatrix *m) { jgraphics_matrix_scale(m, sx, sy); });
}

void jgraphics_pattern_rotate(t_jpattern *p, double angle)
{
    change_matrix(p, [&](t_jmatrix *m) { jgraphics_matrix_rotate(m, angle); });
}

void jgraphics_pattern_identity_matrix(t_jpattern *p)
{
    change_matrix(p, [](t_jmatrix *m) { jgraphics_matrix_init_identity(m); });
}

// ---------------------------------------------------------------- the source of a context
namespace
{
void replace_source(t_jgraphics *g, t_jpattern *source)
{
    if (juce::Graphics *tk = jgraphics_toolkit(g))
        tk->setFillType(juce::FillType());
    jgraphics_pattern_destroy(g->state->source);
    g->state->source = source;
}
} // namespace

void jgraphics_set_source(t_jgraphics *g, t_jpattern *source)
{
    if (g->state->source == source)
        return;
    replace_source(g, jgraphics_pattern_reference(source));
    g->state->sourcetransform = g->state->usertransform;
}

void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha)
{
    const t_colourtransform *ct = g->state->colourtransform;
    red = red * ct[0].scale + ct[0].offset;
    green = green * ct[1].scale + ct[1].offset;
    blue = blue * ct[2].scale + ct[2].offset;
    alpha = alpha * ct[3].scale + ct[3].offset;
    replace_source(g, jgraphics_pattern_create_rgba(red, green, blue, alpha));
    g->state->currentcolour = juce_color_from_doubles(red, green, blue, alpha);
}

void jgraphics_set_source_jrgba(t_jgraphics *g, const t_jrgba *rgba)
{
    if (g && rgba)
        jgraphics_set_source_rgba(g, rgba->red, rgba->green, rgba->blue, rgba->alpha);
}

void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue)
{
    jgraphics_set_source_rgba(g, red, green, blue, 1.0);
}

void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface, double x, double y)
{
    t_jpattern *p = jgraphics_pattern_create_for_surface(surface);
    if (x != 0 || y != 0)
        jgraphics_pattern_translate(p, -x, -y);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

namespace
{
t_jsurface *s_checkersurface = nullptr;
t_jpattern *s_checkerpattern = nullptr;
} // namespace

t_jpattern *jgraphics_shared_checkerboard()
{
    if (!s_checkerpattern) {
        s_checkersurface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 8, 8);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const double v = (x % 2) != (y % 2) ? 1.0 : 0.0;
                jgraphics_image_surface_set_pixel(s_checkersurface, x, y, {v, v, v, 1});
            }
        s_checkerpattern = jgraphics_pattern_create_for_surface(s_checkersurface);
    }
    return s_checkerpattern;
}

void jgraphics_shared_checkerboard_free()
{
    jgraphics_pattern_destroy(s_checkerpattern);
    s_checkerpattern = nullptr;
    jgraphics_surface_destroy(s_checkersurface);
    s_checkersurface = nullptr;
}

void jgraphics_set_source_shared(t_jgraphics *g)
{
    jgraphics_set_source(g, jgraphics_shared_checkerboard());
}

void jgraphics_scale_source_rgba(t_jgraphics *g, double redscale, double greenscale, double bluescale,
                                 double alphascale)
{
    t_colourtransform *ct = g->state->colourtransform;
    ct[0].scale *= redscale;
    ct[1].scale *= greenscale;
    ct[2].scale *= bluescale;
    ct[3].scale *= alphascale;
}

void jgraphics_translate_source_rgba(t_jgraphics *g, double redtrans, double greentrans, double bluetrans,
                                     double alphatrans)
{
    t_colourtransform *ct = g->state->colourtransform;
    ct[0].offset += redtrans;
    ct[1].offset += greentrans;
    ct[2].offset += bluetrans;
    ct[3].offset += alphatrans;
}

// ---------------------------------------------------------------- groups
void jgraphics_push_group(t_jgraphics *g)
{
    juce::Graphics *previous = jgraphics_toolkit(g);
    jgraphics_save(g);
    t_jgraphics_state *s = g->state;
    // An image surface is already in device pixels; a view's graphics has
    // only the size it was recorded with, in its own units.
    float w = (float)g->target->recordedwidth, h = (float)g->target->recordedheight;
    if (g->target->image.isValid()) {
        w = (float)g->target->image.getWidth();
        h = (float)g->target->image.getHeight();
    } else {
        s->devicetransform.transformPoint(w, h);
    }
    auto side = [](float v) { return std::isfinite(v) ? std::max(1L, (long)jgraphics_roundint(v)) : 1L; };
    t_jsurface *group = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, side(w), side(h));
    if (!group)
        group = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
    group->graphics = new juce::Graphics(group->image);
    group->ownsgraphics = 1;
    if (previous)
        group->graphics->setFont(previous->getCurrentFont());
    jgraphics_surface_destroy(s->target);
    s->target = group;
}

t_jsurface *jgraphics_get_group_target(t_jgraphics *g)
{
    return g->state->target;
}

t_jpattern *jgraphics_pop_group(t_jgraphics *g)
{
    if (g->saved.empty())
        return nullptr;
    t_jpattern *p = jgraphics_pattern_create_for_surface(g->state->target);
    jgraphics_restore(g);
    p->matrix = g->state->usertransform;
    return p;
}

void jgraphics_pop_group_to_source(t_jgraphics *g)
{
    t_jpattern *p = jgraphics_pop_group(g);
    if (!p)
        return;
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g)
{
    if (g->saved.empty())
        return nullptr;
    t_jsurface *s = jgraphics_surface_reference(g->state->target);
    jgraphics_restore(g);
    return s;
}
