// Fill specifications turned into something to draw with: a context's
// source (a solid colour or a new linear gradient pattern), or a toolkit
// fill for code that paints with the toolkit directly; and rectangles
// filled with an attribute's fill.

#include "graphics/jgraphics_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kiv_fill.h"

#include <algorithm>
#include <cmath>

namespace
{

// The gradient's end colour: colour 1 scaled by the auto-gradient factor,
// or colour 2.
t_jrgba second_colour(const t_fillspec *spec)
{
    // A factor of 0 means that no automatic colour is wanted and color2 is used. Otherwise the
    // factor multiplies red, green and blue but not alpha: 0.5 turns (0.8, 0.4, 0.2) into (0.4,
    // 0.2, 0.1) at the same opacity. Results are not limited to 1 here.
    const double g = spec->autogradient;
    if (g == 0)
        return spec->color2;
    return {spec->color1.red * g, spec->color1.green * g, spec->color1.blue * g, spec->color1.alpha};
}

} // namespace

// Null is the normal result for a solid fill, whose colour has by then become the source of g, so
// callers can't read it as failure. A gradient returns a new pattern that the caller must destroy.
// Without g nothing is set, but the gradient is still built and returned.
t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const t_fillspec *spec, const t_rect *rect)
{
    if (!spec || !rect)
        return nullptr;
    if (!spec->gradient) {
        if (g)
            jgraphics_set_source_rgba(g, spec->color.red, spec->color.green, spec->color.blue,
                                      spec->color.alpha);
        return nullptr;
    }
    const t_jrgba c2 = second_colour(spec);
    t_jpattern *p = nullptr;
    if (spec->haspoints)
        jgraphics_gradient_with_points(nullptr, &spec->color1, &c2, rect, &p, spec->pt1_x, spec->pt1_y,
                                       spec->pt2_x, spec->pt2_y, spec->proportion);
    else
        jgraphics_gradient_setup(nullptr, &spec->color1, &c2, rect, &p, spec->proportion, spec->angle);
    if (g && p)
        jgraphics_set_source(g, p);
    return p;
}

// The points are fractions of the rectangle's size; its x and y are not used, so the pattern lies
// at the origin and callers move the context instead. For 200 by 100, (0, 0.5) to (1, 0.5) becomes
// (0, 50) to (200, 50).
void jgraphics_gradient_with_points(void *, const t_jrgba *c1, const t_jrgba *c2, const t_rect *rect,
                                    t_jpattern **pattern, double x1, double y1, double x2, double y2,
                                    double proportion)
{
    if (!pattern)
        return;
    *pattern = nullptr;
    // The output is cleared before this test, so a caller sees null rather than an old pointer
    // when an input is missing.
    if (!c1 || !c2 || !rect)
        return;
    t_jpattern *p = jgraphics_pattern_create_linear(x1 * rect->width, y1 * rect->height, x2 * rect->width,
                                                    y2 * rect->height);
    jgraphics_pattern_add_color_stop_rgba(p, 0, c1->red, c1->green, c1->blue, c1->alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, c2->red, c2->green, c2->blue, c2->alpha);
    // A proportion of 0.5 needs no extra stop. The finite test is needed because clamping lets a
    // NaN through; 1.3 is passed on as 1.
    if (proportion != 0.5 && std::isfinite(proportion))
        jgraphics_pattern_add_color_for_proportion(p, std::clamp(proportion, 0.0, 1.0));
    *pattern = p;
}

void jgraphics_gradient_setup(void *, const t_jrgba *c1, const t_jrgba *c2, const t_rect *rect,
                              t_jpattern **pattern, double proportion, double angle)
{
    if (!std::isfinite(angle))
        angle = 270;
    // The angle becomes negated radians, and the two points lie opposite each other on a circle of
    // radius 0.5 about the centre. An angle of 0 runs from (0, 0.5) to (1, 0.5), and 270 from
    // (0.5, 0) to (0.5, 1). At 45 the line ends near (0.85, 0.15), short of the corner.
    const double b = std::fmod(angle, 360) / -360 * 2 * M_PI;
    jgraphics_gradient_with_points(nullptr, c1, c2, rect, pattern, 0.5 + 0.5 * std::cos(b - M_PI),
                                   0.5 + 0.5 * std::sin(b - M_PI), 0.5 + 0.5 * std::cos(b),
                                   0.5 + 0.5 * std::sin(b), proportion);
}

void jgraphics_filltype_from_fillspec(const t_fillspec *spec, double x, double y, double width, double height,
                                      juce::FillType *fill)
{
    if (!spec || !fill)
        return;
    if (!spec->gradient) {
        *fill = juce::FillType(juce_color_from_jrgba(&spec->color));
        return;
    }
    // Unlike the context patterns, these points include x and y, as no translation goes with a
    // toolkit fill. The last argument makes the gradient linear, not radial.
    juce::ColourGradient gradient(juce_color_from_jrgba(&spec->color1), (float)(x + spec->pt1_x * width),
                                  (float)(y + spec->pt1_y * height), juce_color_from_jrgba(&spec->color2),
                                  (float)(x + spec->pt2_x * width), (float)(y + spec->pt2_y * height), false);
    // The halfway blend is sampled while only the two end colours exist, then pinned at the
    // proportion. With 0.25 the even mix is reached a quarter of the way along.
    if (spec->proportion != 0.5 && std::isfinite(spec->proportion))
        gradient.addColour(std::clamp(spec->proportion, 0.0, 1.0), gradient.getColourAtPosition(0.5));
    *fill = juce::FillType(gradient);
}

void jgraphics_filltype_from_dictionary(t_dictionary *d, double x, double y, double width, double height,
                                        juce::FillType *fill)
{
    t_fillspec spec;
    fillspec_fromdictionary(d, &spec);
    if (d) {
        // The caller's size is the fallback for a dictionary without its own width or height.
        dictionary_getdeffloat(d, gensym("width"), &width, width);
        dictionary_getdeffloat(d, gensym("height"), &height, height);
    }
    jgraphics_filltype_from_fillspec(&spec, x, y, width, height, fill);
}

t_jpattern *jgraphics_attr_setfill(t_object *x, t_jgraphics *g, t_symbol *name, const t_rect *rect)
{
    return jgraphics_attr_setfill_transformed(x, g, name, rect, nullptr);
}

t_jpattern *jgraphics_attr_setfill_transformed(t_object *x, t_jgraphics *g, t_symbol *name,
                                               const t_rect *rect, t_dictionary *transforms)
{
    t_fillspec spec;
    if (!rect || object_attr_getfillspec(x, name, &spec) != 0)
        return nullptr;
    // The transforms act on the local spec, after the attribute is read and before any colour or
    // pattern is derived from it.
    if (transforms)
        fillspec_transform(&spec, transforms);
    return jgraphics_setfill_fromfillspec(g, &spec, rect);
}

void jgraphics_attr_fillrect(t_object *x, t_jgraphics *g, t_symbol *name, const t_rect *rect)
{
    t_fillspec spec;
    // With no fill to draw the rectangle stays as it is.
    if (!g || !rect || object_attr_getfillspec(x, name, &spec) != 0)
        return;
    // Gradients are built from the origin, so the context is moved to the rectangle and everything
    // is drawn at 0, 0.
    const t_rect local = {0, 0, rect->width, rect->height};
    jgraphics_translate(g, rect->x, rect->y);
    if (t_jpattern *p = jgraphics_setfill_fromfillspec(g, &spec, &local)) {
        jgraphics_rectangle(g, 0, 0, rect->width, rect->height);
        jgraphics_fill(g);
        // The pattern belongs to this function and is released only after the fill that draws with
        // it.
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_rectangle_fill_fast(g, 0, 0, rect->width, rect->height);
    }
    // Undoes the move above; the early return comes before that move, so the two stay paired.
    jgraphics_translate(g, -rect->x, -rect->y);
}

void jgraphics_fill_init(void)
{
    // The table is static because its address is handed over and must stay valid after this
    // returns. The entries are positional, so their order must follow the struct's fields.
    static const t_prefseam_colours s_colours = {
        jgraphics_jrgba_darker,       jgraphics_jrgba_brighter,    jgraphics_jrgba_contrasting,
        jgraphics_jrgba_contrastwith, jgraphics_jrgba_interpolate, jgraphics_jrgba_overlay,
    };
    prefseam_set_colours(&s_colours);
}
