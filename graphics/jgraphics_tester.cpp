// A box for exercising the drawing layer: it paints one of a fixed set of
// samples, or a loaded image or SVG file, under a transform and an optional
// pattern fill that its messages change, and it can set the mouse cursor.
#include "graphics/graphics_seams.h"
#include "kiv.h"
#include "kiv_dialog.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jmouse.h"
#include "kiv_locate.h"
#include "kiv_mgraphics.h"
#include "model/document/jpatcher_paste.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{

// Draws a chosen sample into a box so that the calls of the drawing layer can be tried by eye.
// Messages store state in the box object (paint function, transform, pattern, loaded file) and
// then ask for a redraw; the paint message later reads that state, sets the matrix, lays down the
// pattern and calls the stored function. Samples take just a context and a size, so the two that
// need the box's own data reach it through a static pointer set around the call, as does the text
// sample. The class has to be registered before a box can be made, since creation allocates from
// the static class pointer.
const double k_pi = 3.14159265358979323846;

struct t_jgraphics_tester;
using PaintFn = void (*)(t_jgraphics *, double, double);

// One gradient stop, its fields in the order in which addcolorstop takes its arguments. The
// position along the gradient comes first, then the colour and its alpha.
struct t_colorstop {
    double offset, red, green, blue, alpha;
};

// The box header has to stay the first member, because the object pointer is also used as a box.
// The pattern, image, svg and stops are owned here: they are replaced by the messages and released
// in tester_free. The text is a symbol and is not released.
struct t_jgraphics_tester {
    t_jbox b;
    t_atom_long cursor;
    PaintFn paintmeth;
    double params[4];
    t_jmatrix transform;
    t_jpattern *pattern;
    // Kept apart from the pattern, so that it outlives a rebuild of the pattern; tester_paint puts
    // it on whichever pattern is there at the time.
    t_jmatrix patterntransform;
    t_jsurface *image;
    t_jsvg *svg;
    // A linear gradient uses entries 0, 1, 3 and 4 and leaves the radii at 0; a radial one uses
    // all six. The values stay here so that a new colour stop can rebuild the gradient without its
    // geometry being sent again.
    double geom[6]; // x1, y1, r1, x2, y2, r2
    long gradkind;  // 0 linear, 1 radial
    t_colorstop *stops;
    long nstops;
    t_atom_long autoscale;
    t_symbol *text;
};

// Null until jgraphics_tester_initclass has finished; it also serves there as the mark that
// registration is done.
t_kivclass *s_tester_class = nullptr;
// The box whose paint is running: the samples that draw its data read it.
t_jgraphics_tester *s_current = nullptr;

// Casts in two steps through a plain function type, which changes the type and not the address.
// The compiler therefore checks nothing about the signature: the argument types listed at
// registration must agree with the handler's parameters by hand.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// ---------------------------------------------------------------- samples

void unit(t_jgraphics *g, double w, double h)
{
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

void s_rectangle(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // The square is centred on the origin, so with an identity transform just the quarter from 0
    // to 0.5 falls inside the box; a translate message brings the rest into view.
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_stroke(g);
}

// Draws the same two angles in either direction. From 45 to 180 degrees the positive arc spans 135
// degrees, and the negative one goes the other way round through the remaining 225. The dot and
// the two spokes are the same in both, marking the centre and the end angles.
void arc_sample(t_jgraphics *g, double w, double h, bool negative)
{
    unit(g, w, h);
    const double xc = 0.5, yc = 0.5, r = 0.4, a1 = k_pi / 4, a2 = k_pi;
    if (negative)
        jgraphics_arc_negative(g, xc, yc, r, a1, a2);
    else
        jgraphics_arc(g, xc, yc, r, a1, a2);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, xc, yc, 0.05, 0, 2 * k_pi);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.03);
    // An arc whose start and end angles are equal adds just a point on the circle, which saves
    // working out sine and cosine. For 45 degrees that point is about (0.783, 0.783), and the line
    // from it to the centre makes the spoke.
    jgraphics_arc(g, xc, yc, r, a1, a1);
    jgraphics_line_to(g, xc, yc);
    jgraphics_arc(g, xc, yc, r, a2, a2);
    jgraphics_line_to(g, xc, yc);
    jgraphics_stroke(g);
}
void s_arc(t_jgraphics *g, double w, double h)
{
    arc_sample(g, w, h, false);
}
void s_arc_negative(t_jgraphics *g, double w, double h)
{
    arc_sample(g, w, h, true);
}

void s_curve_rectangle(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    const double x0 = 0.1, y0 = 0.1, x1 = 0.9, y1 = 0.9, r = 0.2;
    jgraphics_move_to(g, x0, y0 + r);
    // Both control points sit on the corner itself, so the curve is pulled towards it and rounds
    // it off without a true arc.
    jgraphics_curve_to(g, x0, y0, x0, y0, x0 + r, y0);
    jgraphics_line_to(g, x1 - r, y0);
    jgraphics_curve_to(g, x1, y0, x1, y0, x1, y0 + r);
    jgraphics_line_to(g, x1, y1 - r);
    jgraphics_curve_to(g, x1, y1, x1, y1, x1 - r, y1);
    jgraphics_line_to(g, x0 + r, y1);
    jgraphics_curve_to(g, x0, y1, x0, y1, x0, y1 - r);
    jgraphics_close_path(g);
    jgraphics_set_source_rgb(g, 0.5, 0.5, 1);
    // The preserving fill keeps the path for the stroke that follows; a plain fill would use it up
    // and leave nothing to outline.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.5, 0, 0, 0.5);
    jgraphics_stroke(g);
}

void s_curve_to(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    // These two lines join each end of the curve to its own control point, (0.4, 0.9) and (0.6,
    // 0.1), showing what pulls the curve.
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    jgraphics_stroke(g);
}

// Adds a path without painting it, so that callers choose between fill, stroke and dashes. It runs
// from (0.5, 0.1) to (0.9, 0.9), left to (0.5, 0.9), then curves up to (0.5, 0.5). Closing adds
// the last side back to the start; left open, that side is missing from a stroke.
void figure(t_jgraphics *g, bool closed)
{
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_rel_line_to(g, -0.4, 0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
    if (closed)
        jgraphics_close_path(g);
}

void fill_blue_stroke_black(t_jgraphics *g)
{
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
}

void s_fill_and_stroke2(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    figure(g, true);
    // A second closed figure in the same path, a diamond through (0.25, 0.1), (0.45, 0.3), (0.25,
    // 0.5) and (0.05, 0.3). One fill and one stroke then paint both figures.
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void s_fill_and_stroke(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    figure(g, true);
    fill_blue_stroke_black(g);
}

void s_gradient(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    t_jpattern *lin = jgraphics_pattern_create_linear(0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 1, 0, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, lin);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(lin);
    // The two circles have different centres, (0.45, 0.4) and (0.4, 0.4), so the white spot lies
    // off the middle of the disc and makes it look like a lit ball.
    t_jpattern *rad = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5);
    jgraphics_pattern_add_color_stop_rgba(rad, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(rad, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, rad);
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * k_pi);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(rad);
}

// Looks the picture up by name and loads it anew at each call. The caller owns the surface and
// must destroy it; null means that the file was not found or could not be loaded, and both callers
// then draw nothing.
t_jsurface *prototypes_image()
{
    char name[2048] = "prototypes1.png";
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        post("can't find prototypes1.png");
        return nullptr;
    }
    return jgraphics_image_surface_create_from_file(name, path);
}

void s_image(t_jgraphics *g, double w, double h)
{
    t_jsurface *img = prototypes_image();
    if (!img)
        return;
    const double iw = (double)jgraphics_image_surface_get_width(img), ih = (double)jgraphics_image_surface_get_height(img);
    unit(g, w, h);
    // Transforms on the context reach a point in the reverse of the order of the calls. The
    // image's middle is first moved to the origin, then the image is shrunk to 1 by 1, turned by
    // 45 degrees and moved to the middle of the box. In another order it would turn about a
    // corner.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, k_pi / 4);
    jgraphics_scale(g, 1 / iw, 1 / ih);
    jgraphics_translate(g, -0.5 * iw, -0.5 * ih);
    jgraphics_set_source_surface(g, img, 0, 0);
    jgraphics_paint(g);
    jgraphics_surface_destroy(img);
}

void s_imagepattern(t_jgraphics *g, double w, double h)
{
    t_jsurface *img = prototypes_image();
    if (!img)
        return;
    const double iw = (double)jgraphics_image_surface_get_width(img), ih = (double)jgraphics_image_surface_get_height(img);
    t_jpattern *p = jgraphics_pattern_create_for_surface(img);
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
    unit(g, w, h);
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, k_pi / 4);
    // A unit square turned by 45 degrees is as wide as its diagonal, the square root of 2.
    // Dividing by that makes its corners just touch the edges of the box.
    jgraphics_scale(g, 1 / std::sqrt(2), 1 / std::sqrt(2));
    jgraphics_translate(g, -0.5, -0.5);
    t_jmatrix m;
    // The pattern's matrix leads from drawing space to image pixels, so a side of length 1 covers
    // five image widths. With the repeat mode set above, that gives five tiles each way, 25 in the
    // square.
    jgraphics_matrix_init_scale(&m, iw * 5, ih * 5);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_set_source(g, p);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(img);
}

void s_path(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    figure(g, false);
    jgraphics_stroke(g);
}

void s_set_line_cap(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    const int32_t caps[3] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_LINE_CAP_SQUARE};
    for (int i = 0; i < 3; i++) {
        jgraphics_set_line_cap(g, caps[i]);
        jgraphics_move_to(g, 0.25 + 0.25 * i, 0.2);
        jgraphics_line_to(g, 0.25 + 0.25 * i, 0.8);
        // A stroke uses the cap in force when it is made, so each line is stroked inside the loop.
        // Gathered into one path, the three would share the last cap.
        jgraphics_stroke(g);
    }
    jgraphics_set_source_rgb(g, 1, 0.2, 0.2);
    jgraphics_set_line_width(g, 0.01);
    // Thin red lines over the same end points show what the caps add: at a width of 0.12, the
    // round and square caps reach 0.06 beyond the end, to 0.86, while the butt cap stops at 0.8.
    for (int i = 0; i < 3; i++) {
        jgraphics_move_to(g, 0.25 + 0.25 * i, 0.2);
        jgraphics_line_to(g, 0.25 + 0.25 * i, 0.8);
    }
    jgraphics_stroke(g);
}

void s_set_line_join(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const int32_t joins[3] = {JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_JOIN_BEVEL, JGRAPHICS_LINE_JOIN_ROUND};
    // The corners start at heights 0.33, 0.58 and 0.83. Setting the join after the path is built
    // still works, as it counts when the stroke is made.
    for (int i = 0; i < 3; i++) {
        jgraphics_move_to(g, 0.3, 0.33 + 0.25 * i);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        jgraphics_set_line_join(g, joins[i]);
        jgraphics_stroke(g);
    }
}

void s_dash(t_jgraphics *g, double w, double h)
{
    // Lengths alternate between drawn and skipped, in the unit space: 0.2 on, 0.05 off, 0.05 on,
    // 0.05 off, then again from the start. The pattern repeats after 0.35, about 45 pixels in a
    // box 128 wide.
    double dashes[4] = {0.2, 0.05, 0.05, 0.05};
    unit(g, w, h);
    jgraphics_set_dash(g, dashes, 4, 0);
    figure(g, false);
    jgraphics_stroke(g);
}

void s_long_lines(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0}};
    for (int i = 0; i < 4; i++) {
        jgraphics_set_source_rgb(g, colours[i][0], colours[i][1], colours[i][2]);
        // The ends lie a hundred box heights above and below, so what shows depends on clipping a
        // line far larger than the drawing area.
        jgraphics_move_to(g, 0.2 + 0.2 * i, -100);
        jgraphics_line_to(g, 0.2 + 0.2 * i, 100);
        jgraphics_stroke(g);
    }
}

void s_multi_segment_caps(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // Three separate pieces in one path, painted by one stroke. Each piece gets its own round
    // caps, since a move starts a new piece and does not join it to the last.
    for (int i = 0; i < 3; i++) {
        jgraphics_move_to(g, 0.2, 0.3 + 0.2 * i);
        jgraphics_line_to(g, 0.8, 0.3 + 0.2 * i);
    }
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
}

void s_self_intersect(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.3);
    // The path doubles back over its own last stretch before it turns down, so one stroke covers
    // the same ground twice.
    jgraphics_line_to(g, 0.5, 0.3);
    jgraphics_line_to(g, 0.5, 0.7);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jgraphics_stroke(g);
}

void s_clock(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_paint(g);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_arc(g, 0.5, 0.5, 0.4, 0, 2 * k_pi);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 0.8);
    jgraphics_arc(g, 0.5, 0.5, 0.05, 0, 2 * k_pi);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 1, 0.6);
    // Both hands go into one path and are stroked together, so the half-transparent blue is laid
    // down once where they meet at the centre.
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.5, 0.25);
    jgraphics_move_to(g, 0.5, 0.5);
    jgraphics_line_to(g, 0.7, 0.5);
    jgraphics_stroke(g);
}

void green_square(t_jgraphics *g)
{
    jgraphics_rectangle(g, 0.3, 0.3, 0.4, 0.4);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_stroke(g);
}

void s_group(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    // What follows is drawn aside and comes back as one picture, so the alpha applies to the
    // finished square and not to its fill and outline in turn. Green at half strength over the red
    // ground gives (0.5, 0.5, 0).
    jgraphics_push_group(g);
    green_square(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

// Makes the picture of s_group by hand, with a surface and context of its own in place of a group.
// The surface is sized in whole pixels and is at least 1 by 1, as a width of 0.3 would otherwise
// round to 0.
void s_offscreen(t_jgraphics *g, double w, double h)
{
    const long iw = std::lround(w) > 0 ? std::lround(w) : 1, ih = std::lround(h) > 0 ? std::lround(h) : 1;
    unit(g, w, h);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
    if (!s)
        return;
    t_jgraphics *o = jgraphics_create(s);
    unit(o, (double)iw, (double)ih);
    green_square(o);
    jgraphics_destroy(o);
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    t_jmatrix m;
    // Since g is in unit space and the surface in pixels, this matrix stretches the lookup from 0
    // to 1 over the whole surface; without it the square would take in just the first pixel.
    jgraphics_matrix_init_scale(&m, (double)iw, (double)ih);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_set_source(g, p);
    jgraphics_paint_with_alpha(g, 0.5);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

void s_doughnut(t_jgraphics *g, double, double)
{
    // Under this rule an area covered twice counts as outside. The squares run from 0 to 100 and
    // from 50 to 150, so their overlap, from 50 to 100 both ways, stays empty. The sizes are fixed
    // and don't follow the box.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, 50, 50, 100, 100);
    jgraphics_set_source_rgb(g, 0.2, 0.8, 0);
    jgraphics_fill(g);
}

void s_fill_path_with_surface(t_jgraphics *g, double w, double h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    if (!s)
        return;
    t_jgraphics *o = jgraphics_create(s);
    jgraphics_set_source_rgb(o, 1, 1, 1);
    jgraphics_paint(o);
    jgraphics_set_source_rgb(o, 0.2, 0.2, 0.8);
    jgraphics_set_line_width(o, 3);
    // The diagonals are 8 apart, which divides the tile's 16, so they meet across the tile edges
    // when the pattern repeats. The first and last (i of -16 and 24) go past the tile so that
    // strokes 3 wide also fill its corners.
    for (int i = -16; i < 32; i += 8) {
        jgraphics_move_to(o, i, 16);
        jgraphics_line_to(o, i + 16, 0);
    }
    jgraphics_stroke(o);
    jgraphics_destroy(o);
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
    jgraphics_rectangle_rounded(g, 10, 10, w - 20, h - 20, 20, 20);
    jgraphics_set_source(g, p);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

void s_antialiased_lines(t_jgraphics *g, double w, double h)
{
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 1);
    jgraphics_move_to(g, 10.5, 5);
    jgraphics_line_to(g, 10.5, h - 5);
    jgraphics_move_to(g, 20, 5);
    jgraphics_line_to(g, 20, h - 5);
    jgraphics_move_to(g, 30, 5);
    jgraphics_line_to(g, w - 5, h - 5);
    jgraphics_move_to(g, 30, h - 5);
    jgraphics_line_to(g, w - 5, 5);
    jgraphics_stroke(g);
}

void s_image_surface_draw(t_jgraphics *g, double w, double h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s)
        return;
    const t_jrgba c = {0.1, 0.1, 1, 1};
    for (long y = 0; y < 256; y++)
        for (long x = 0; x < 256; x++)
            jgraphics_image_surface_set_pixel(s, x, y, c);
    // The 256 by 256 source is stretched to the box, so this tries both setting single pixels and
    // scaled drawing.
    jgraphics_image_surface_draw(g, s, {0, 0, 256, 256}, {0, 0, w, h});
    jgraphics_surface_destroy(s);
}

// Draws the box's text in a grid of three by three cells, each with another entry of the flags
// table, and outlines the cells. One layout object is set afresh for each cell. Without a current
// box or a text it falls back to an empty string.
void s_textlayout(t_jgraphics *g, double w, double h)
{
    const long flags[9] = {9, 33, 17, 12, 36, 20, 10, 34, 18};
    const char *text = s_current && s_current->text ? s_current->text->name : "";
    t_jfont *font = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout *layout = jtextlayout_create();
    const t_jrgba black = {0, 0, 0, 1};
    const double cw = w / 3, ch = h / 3;
    for (int i = 0; i < 9; i++) {
        // The cells go row by row: i = 5 gives column 2 and row 1.
        const double x = cw * (i % 3), y = ch * (i / 3);
        jtextlayout_set(layout, text, font, x, y, cw, ch, flags[i], 0);
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_draw(layout, g);
        jgraphics_set_source_rgb(g, 0, 0, 0);
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle(g, x, y, cw, ch);
        jgraphics_stroke(g);
    }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// The scroll sample's surfaces live for the run, as its marks accumulate
// from paint to paint.
t_jsurface *s_scroll[2] = {nullptr, nullptr};
// Counts the paints of the scroll sample across the boxes that show it, as the surfaces are shared
// too.
long s_scroll_row = 0;

// Keeps its picture between paints and moves it on by a pixel each time. The surface takes its
// size from the first paint; later paints stretch it to the box, even when that has been resized
// or is another box.
void s_scrollsample(t_jgraphics *g, double w, double h)
{
    const long iw = std::lround(w) > 0 ? std::lround(w) : 1, ih = std::lround(h) > 0 ? std::lround(h) : 1;
    if (!s_scroll[0]) {
        s_scroll[0] = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
        s_scroll[1] = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
        if (!s_scroll[0])
            return;
        t_jgraphics *o = jgraphics_create(s_scroll[0]);
        jgraphics_set_source_rgb(o, 0.7, 0.7, 0.7);
        jgraphics_paint(o);
        jgraphics_destroy(o);
    }
    t_jsurface *s = s_scroll[0];
    const long sw = jgraphics_image_surface_get_width(s), sh = jgraphics_image_surface_get_height(s);
    // Moves the picture one column to the right. Column 0 still holds its old pixels, so the loop
    // below repaints it before the new mark goes in.
    jgraphics_image_surface_scroll(s, 0, 0, (int)sw, (int)sh, 1, 0, nullptr);
    const t_jrgba light = {0.9, 0.9, 0.9, 1}, dark = {0.3, 0.3, 0.3, 1};
    for (long y = 0; y < sh; y++)
        jgraphics_image_surface_set_pixel(s, 0, y, light);
    // The mark goes one row lower at each paint while the older ones move right, which draws a
    // slanting line. The remainder wraps it to the top: with 128 rows, a count of 128 lands on row
    // 0 again.
    jgraphics_image_surface_set_pixel(s, 0, s_scroll_row % sh, dark);
    s_scroll_row++;
    jgraphics_image_surface_draw(g, s, {0, 0, (double)sw, (double)sh}, {0, 0, w, h});
}

void s_showtext(t_jgraphics *g, double, double)
{
    jgraphics_select_font_face(g, "Arial", 0, 1);
    jgraphics_set_font_size(g, 8);
    jgraphics_set_source_rgb(g, 0.7, 0.7, 0.7);
    jgraphics_move_to(g, 5, 13);
    jgraphics_show_text(g, "f");
}

void s_strokeroundedrect(t_jgraphics *g, double w, double h)
{
    // A stroke lies half on either side of its path, so at a width of 50 it reaches from 25 to 75
    // pixels in from the edge of the box.
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 10, 10);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 50);
    jgraphics_stroke(g);
}

void s_textlayouttransformed(t_jgraphics *g, double w, double h)
{
    t_jfont *font = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout *layout = jtextlayout_create();
    const t_jrgba black = {0, 0, 0, 1};
    for (int i = 0; i < 2; i++) {
        jtextlayout_set(layout, "herding cats", font, 0, 0, w, h / 2, 36, 0);
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_draw(layout, g);
        // The layout is set at 0, 0 both times; moving the context is what puts the second line in
        // the lower half. So this shows whether text follows the transform.
        jgraphics_translate(g, 0, h / 2);
    }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// Draws both shapes in the same bounds, at half size. The green ellipse comes second, so red shows
// just where the oval's outline differs from it.
void s_ellipsevsoval(t_jgraphics *g, double w, double h)
{
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_oval(g, 0, 0, w, h);
    jgraphics_stroke(g);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_ellipse(g, 0, 0, w, h);
    jgraphics_stroke(g);
}

// The gradient runs over the box's height in its own units, with no unit scaling, unlike the one
// in s_gradient.
void s_gradientmath(t_jgraphics *g, double w, double h)
{
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_set_source(g, p);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
}

// The loaded files.
void s_svg(t_jgraphics *g, double w, double h)
{
    if (!s_current || !s_current->svg)
        return;
    double sw = 0, sh = 0;
    jsvg_get_size(s_current->svg, &sw, &sh);
    if (sw <= 0 || sh <= 0)
        return;
    // Scaled to the height, the drawing repeats across the width.
    const double k = h / sh, step = sw * k;
    // A 50 by 100 drawing in a 128 by 128 box has a k of 1.28 and a step of 64, so copies start at
    // 0 and 64. A box with no height gives a step of 0, and the test on it keeps the loop from
    // running for ever.
    for (double x = 0; x < w && step > 0; x += step) {
        // Saving and restoring makes each copy start from the same matrix; otherwise the shifts
        // and scales would pile up from copy to copy.
        jgraphics_save(g);
        jgraphics_translate(g, x, 0);
        jgraphics_scale(g, k, k);
        jsvg_render(s_current->svg, g);
        jgraphics_restore(g);
    }
}

// Stretches the whole image to the box, so its proportions change with those of the box.
void s_loadedimage(t_jgraphics *g, double w, double h)
{
    if (!s_current || !s_current->image)
        return;
    t_jsurface *s = s_current->image;
    jgraphics_image_surface_draw(g, s,
                                 {0, 0, (double)jgraphics_image_surface_get_width(s),
                                  (double)jgraphics_image_surface_get_height(s)},
                                 {0, 0, w, h});
}

// The position in this table is the number that the int message takes, so s_rectangle is 0,
// s_textlayout 24 and s_gradientmath 30. Inserting an entry renumbers those after it, and a longer
// table also needs the range in tester_int changed. The functions for loaded files are left out,
// as tester_doread sets them itself.
const PaintFn s_paint_methods[31] = {
    s_rectangle,        s_arc,          s_arc_negative,     s_curve_rectangle,    s_curve_to,
    s_fill_and_stroke2, s_fill_and_stroke, s_gradient,      s_image,              s_imagepattern,
    s_path,             s_set_line_cap, s_set_line_join,    s_dash,               s_long_lines,
    s_multi_segment_caps, s_self_intersect, s_clock,        s_group,              s_offscreen,
    s_doughnut,         s_fill_path_with_surface, s_antialiased_lines, s_image_surface_draw, s_textlayout,
    s_scrollsample,     s_showtext,     s_strokeroundedrect, s_textlayouttransformed, s_ellipsevsoval,
    s_gradientmath,
};

// ---------------------------------------------------------------- messages

void redraw(t_jgraphics_tester *x)
{
    jbox_redraw(&x->b.ob);
}

// Makes the gradient anew from the stored geometry and stops, as either may have changed. With
// fewer than two stops there is no pattern. The old pattern is destroyed first, so callers may
// pass one or have cleared it already. It redraws in both cases.
void rebuild_gradient(t_jgraphics_tester *x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
    if (x->nstops >= 2) {
        const double *v = x->geom;
        x->pattern = x->gradkind ? jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5])
                                 : jgraphics_pattern_create_linear(v[0], v[1], v[3], v[4]);
        for (long i = 0; x->pattern && i < x->nstops; i++) {
            const t_colorstop &s = x->stops[i];
            jgraphics_pattern_add_color_stop_rgba(x->pattern, s.offset, s.red, s.green, s.blue, s.alpha);
        }
    }
    redraw(x);
}

// Just stores the value: the pointer changes when the mouse next enters the box.
void tester_setmouse(t_jgraphics_tester *x, t_atom_long v)
{
    x->cursor = v;
}

// Values of 0 and above go on as a cursor number, and -2 builds a cursor from a drawn picture.
// Other negative values, such as the initial -1, leave the pointer alone.
void tester_mouseenter(t_jgraphics_tester *x, t_object *view)
{
    if (x->cursor >= 0) {
        gfxseam_mouse_setcursor(view, &x->b.ob, (long)x->cursor);
    } else if (x->cursor == -2) {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
        if (!s)
            return;
        t_jgraphics *g = jgraphics_create(s);
        jgraphics_arc(g, 16, 16, 15, 0, 2 * k_pi);
        jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
        jgraphics_fill_preserve(g);
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        jgraphics_set_line_width(g, 1);
        jgraphics_stroke(g);
        jgraphics_destroy(g);
        // The point 16, 16 is the centre of the disc. The drawing context is destroyed before the
        // surface is handed over, and this function releases its own surface afterwards.
        gfxseam_mouse_setcursor_surface(view, &x->b.ob, s, 16, 16);
        jgraphics_surface_destroy(s);
    }
}

bool is_svg_name(const char *name)
{
    const size_t n = std::strlen(name);
    // Asks for at least one character before the extension: "a.svg" has five and passes, ".svg"
    // alone doesn't. Letter case is ignored.
    return n >= 5 && strcasecmp(name + n - 4, ".svg") == 0;
}

// Loads the named file, or asks for one in a dialog when no name or an empty one is given. The
// extension decides between SVG and image. The new file is loaded before the old one is destroyed,
// so a cancelled dialog or a failed load leaves the box showing what it did.
void tester_doread(t_jgraphics_tester *x, t_symbol *, long argc, t_atom *argv)
{
    char name[2048] = "";
    short path = 0;
    t_fourcc type = 0;
    if (argc > 0 && argv && atom_getsym(argv) != gensym("")) {
        std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
        int16_t p = 0;
        if (locatefile_extended(name, &p, &type, nullptr, 0) != 0) {
            object_error(&x->b.ob, "%s: can't find file", name);
            return;
        }
        path = p;
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return;
    }
    if (is_svg_name(name)) {
        t_jsvg *svg = jsvg_create_from_file(name, path);
        if (!svg)
            return;
        if (x->svg)
            jsvg_destroy(x->svg);
        x->svg = svg;
        // Reading also chooses what is painted. An int message can switch away from the loaded
        // file, which stays in memory, and a further read brings a loaded file back.
        x->paintmeth = s_svg;
    } else {
        t_jsurface *img = jgraphics_image_surface_create_from_file(name, path);
        if (!img)
            return;
        if (x->image)
            jgraphics_surface_destroy(x->image);
        x->image = img;
        x->paintmeth = s_loadedimage;
    }
    redraw(x);
}

// Puts the work on the low-priority queue of the main thread, where a dialog and file access
// belong, so the message returns before anything is loaded.
void tester_read(t_jgraphics_tester *x, t_symbol *s, long argc, t_atom *argv)
{
    defer_low(x, fm(tester_doread), s, (short)argc, argv);
}

// Sets the matrix, paints the pattern over the whole area if there is one, then runs the chosen
// sample on top. Without a sample just the pattern shows.
void tester_paint(t_jgraphics_tester *x, t_object *view)
{
    t_jgraphics *g = gfxseam_views_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    t_jmatrix m = x->transform;
    // Here the matrix takes in the box's size and the sample is told it is 1 by 1, so the size
    // isn't applied twice. A box 128 wide gets a scale of 128 from the matrix and 1 from unit().
    if (x->autoscale) {
        t_jmatrix s, out;
        jgraphics_matrix_init_scale(&s, r.width, r.height);
        jgraphics_matrix_multiply(&out, &s, &x->transform);
        m = out;
    }
    jgraphics_set_matrix(g, &m);
    if (x->pattern) {
        // Set at each paint, so the messages for the pattern's transform need just a redraw and no
        // rebuild.
        jgraphics_pattern_set_matrix(x->pattern, &x->patterntransform);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint(g);
    }
    if (x->paintmeth) {
        // Samples such as s_arc, s_path and s_dash begin without choosing a colour. Without this
        // line they would draw with the pattern, which is still the source.
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        // Set just for the length of the call, so that a sample reads the box being painted; the
        // samples that read it test for null.
        s_current = x;
        if (x->autoscale)
            x->paintmeth(g, 1, 1);
        else
            x->paintmeth(g, r.width, r.height);
        s_current = nullptr;
    }
}

void tester_identity(t_jgraphics_tester *x)
{
    jgraphics_matrix_init_identity(&x->transform);
    redraw(x);
}

void tester_translate(t_jgraphics_tester *x, double tx, double ty)
{
    jgraphics_matrix_translate(&x->transform, tx, ty);
    redraw(x);
}

void tester_scale(t_jgraphics_tester *x, double sx, double sy)
{
    jgraphics_matrix_scale(&x->transform, sx, sy);
    redraw(x);
}

// Takes an angle in degrees and an optional centre, and changes the matrix by three steps in this
// order. Missing arguments count as 0, so with an angle alone both shifts do nothing. An angle of
// 90 becomes about 1.571 radians.
void rotate_about(t_jmatrix *m, long argc, t_atom *argv)
{
    const double deg = argc > 0 ? atom_getfloat(argv) : 0, cx = argc > 1 ? atom_getfloat(argv + 1) : 0,
                 cy = argc > 2 ? atom_getfloat(argv + 2) : 0;
    jgraphics_matrix_translate(m, -cx, -cy);
    jgraphics_matrix_rotate(m, deg * k_pi / 180);
    jgraphics_matrix_translate(m, cx, cy);
}

void tester_rotate(t_jgraphics_tester *x, t_symbol *, long argc, t_atom *argv)
{
    rotate_about(&x->transform, argc, argv);
    redraw(x);
}

void tester_patternidentity(t_jgraphics_tester *x)
{
    jgraphics_matrix_init_identity(&x->patterntransform);
    redraw(x);
}

void tester_patterntranslate(t_jgraphics_tester *x, double tx, double ty)
{
    jgraphics_matrix_translate(&x->patterntransform, tx, ty);
    redraw(x);
}

void tester_patternrotate(t_jgraphics_tester *x, double deg)
{
    jgraphics_matrix_rotate(&x->patterntransform, deg * k_pi / 180);
    redraw(x);
}

// As the pattern's matrix leads from drawing space to pattern space, a larger scale makes the
// pattern look smaller, just as a factor of five gives five tiles in s_imagepattern.
void tester_patternscale(t_jgraphics_tester *x, double sx, double sy)
{
    jgraphics_matrix_scale(&x->patterntransform, sx, sy);
    redraw(x);
}

// Replaces the pattern. No arguments or an unknown word leaves none; numbers give a solid colour;
// "linear" takes x1 y1 x2 y2 and "radial" x1 y1 r1 x2 y2 r2. A gradient appears once two colour
// stops exist, whether they were added before or after this message.
void tester_setpattern(t_jgraphics_tester *x, t_symbol *, long argc, t_atom *argv)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    // Cleared at once, as rebuild_gradient also destroys a pattern it finds and would otherwise
    // free this one twice.
    x->pattern = nullptr;
    if (argc < 1 || !argv) {
        redraw(x);
        return;
    }
    // Arguments beyond the end read as 0, so short lists are accepted. Alpha is handled apart
    // below, since a default of 0 would make the colour invisible.
    auto num = [&](long i) { return i < argc ? atom_getfloat(argv + i) : 0.0; };
    if (atom_gettype(argv) == A_FLOAT || atom_gettype(argv) == A_LONG) {
        x->pattern = jgraphics_pattern_create_rgba(num(0), num(1), num(2), argc > 3 ? num(3) : 1);
        redraw(x);
        return;
    }
    t_symbol *kind = atom_getsym(argv);
    if (kind == gensym("linear")) {
        x->gradkind = 0;
        x->geom[0] = num(1), x->geom[1] = num(2), x->geom[2] = 0;
        x->geom[3] = num(3), x->geom[4] = num(4), x->geom[5] = 0;
        rebuild_gradient(x);
    } else if (kind == gensym("radial")) {
        x->gradkind = 1;
        for (long i = 0; i < 6; i++)
            x->geom[i] = num(i + 1);
        rebuild_gradient(x);
    } else {
        redraw(x);
    }
}

void tester_addcolorstop(t_jgraphics_tester *x, t_symbol *, long argc, t_atom *argv)
{
    auto *grown = (t_colorstop *)sysmem_resizeptr(x->stops, (x->nstops + 1) * (long)sizeof(t_colorstop));
    // On failure the old array and its count stay as they were. The count goes up after the array
    // has grown, so it doesn't run ahead of the storage.
    if (!grown)
        return;
    x->stops = grown;
    // Left-out values give opaque black at position 0: a message of 0.5 1 makes a fully opaque red
    // stop half way along.
    double v[5] = {0, 0, 0, 0, 1};
    for (long i = 0; i < argc && i < 5; i++)
        v[i] = atom_getfloat(argv + i);
    x->stops[x->nstops++] = {v[0], v[1], v[2], v[3], v[4]};
    rebuild_gradient(x);
}

void tester_clearcolorstops(t_jgraphics_tester *x)
{
    if (x->stops)
        sysmem_freeptr(x->stops);
    x->stops = nullptr;
    x->nstops = 0;
    // Relies on the linear and radial types having the highest type numbers. A solid colour needs
    // no stops and is kept, whereas a gradient loses its pattern here.
    if (x->pattern && jgraphics_pattern_get_type(x->pattern) >= JGRAPHICS_PATTERN_TYPE_LINEAR)
        rebuild_gradient(x);
}

void tester_autoscale(t_jgraphics_tester *x, t_atom_long v)
{
    x->autoscale = v;
    redraw(x);
}

void tester_size(t_jgraphics_tester *x, t_atom_long w, t_atom_long h)
{
    const t_size s = {(double)w, (double)h};
    jbox_set_size(&x->b.ob, &s);
}

template <int N> void tester_param(t_jgraphics_tester *x, double v)
{
    x->params[N] = v;
    redraw(x);
}

void tester_settext(t_jgraphics_tester *x, t_symbol *s)
{
    x->text = s;
    redraw(x);
}

// Chooses a sample by number. A number out of range keeps the present one, yet still redraws,
// which moves the scroll sample on.
void tester_int(t_jgraphics_tester *x, t_atom_long n)
{
    if (n >= 0 && n <= 30)
        x->paintmeth = s_paint_methods[n];
    redraw(x);
}

// Knows one name; any other turns the sample off, leaving just the pattern, if there is one.
void tester_paintmeth(t_jgraphics_tester *x, t_symbol *s)
{
    x->paintmeth = s == gensym("rectangle") ? s_rectangle : nullptr;
    redraw(x);
}

// Fills in the fields before jbox_ready declares the box finished, so that a paint finds usable
// matrices and null pointers where nothing is loaded. A new box shows nothing until a message
// chooses something.
void *tester_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = (t_jgraphics_tester *)object_alloc(s_tester_class);
    if (!x)
        return nullptr;
    jbox_new(&x->b, 329, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->cursor = -1;
    x->paintmeth = nullptr;
    for (double &p : x->params)
        p = 0;
    jgraphics_matrix_init_identity(&x->transform);
    jgraphics_matrix_init_identity(&x->patterntransform);
    x->pattern = nullptr, x->image = nullptr, x->svg = nullptr;
    for (double &v : x->geom)
        v = 0;
    x->gradkind = 0;
    x->stops = nullptr, x->nstops = 0;
    x->autoscale = 0;
    x->text = gensym("testing the textlayout stuff");
    jbox_ready(&x->b);
    return x;
}

// Takes the box down first, then releases what it owns. The surfaces of the scroll sample are
// shared between boxes and are not touched here.
void tester_free(t_jgraphics_tester *x)
{
    jbox_free(&x->b);
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    if (x->image)
        jgraphics_surface_destroy(x->image);
    if (x->svg)
        jsvg_destroy(x->svg);
    if (x->stops)
        sysmem_freeptr(x->stops);
    x->pattern = nullptr, x->image = nullptr, x->svg = nullptr, x->stops = nullptr;
}

} // namespace

// Registers the class once; later calls return at once. The type lists tell the caller how to pass
// arguments to the handlers, so they must match the handlers' parameters. Messages marked A_CANT
// are sent by the application and can't be typed by a user.
void jgraphics_tester_initclass(void)
{
    if (s_tester_class)
        return;
    t_kivclass *c = class_new("jgraphics_tester", fm(tester_new), fm(tester_free), sizeof(t_jgraphics_tester),
                              nullptr, A_GIMME, 0);
    jbox_initclass(c, 0x100000);
    class_addmethod(c, fm(tester_setmouse), "setmouse", A_LONG, 0);
    class_addmethod(c, fm(tester_mouseenter), "mouseenter", A_CANT, 0);
    class_addmethod(c, fm(tester_read), "read", A_GIMME, 0);
    class_addmethod(c, fm(tester_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(tester_identity), "identity", 0);
    class_addmethod(c, fm(tester_translate), "translate", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, fm(tester_scale), "scale", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, fm(tester_rotate), "rotate", A_GIMME, 0);
    class_addmethod(c, fm(tester_patternidentity), "patternidentity", 0);
    class_addmethod(c, fm(tester_patterntranslate), "patterntranslate", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, fm(tester_patternrotate), "patternrotate", A_FLOAT, 0);
    class_addmethod(c, fm(tester_patternscale), "patternscale", A_FLOAT, A_FLOAT, 0);
    class_addmethod(c, fm(tester_setpattern), "setpattern", A_GIMME, 0);
    class_addmethod(c, fm(tester_addcolorstop), "addcolorstop", A_GIMME, 0);
    class_addmethod(c, fm(tester_clearcolorstops), "clearcolorstops", 0);
    class_addmethod(c, fm(tester_autoscale), "autoscale", A_LONG, 0);
    class_addmethod(c, fm(tester_size), "size", A_LONG, A_LONG, 0);
    // The message names count from 1 and the array from 0, so param1 fills params[0].
    class_addmethod(c, fm(tester_param<0>), "param1", A_FLOAT, 0);
    class_addmethod(c, fm(tester_param<1>), "param2", A_FLOAT, 0);
    class_addmethod(c, fm(tester_param<2>), "param3", A_FLOAT, 0);
    class_addmethod(c, fm(tester_param<3>), "param4", A_FLOAT, 0);
    class_addmethod(c, fm(tester_settext), "settext", A_SYM, 0);
    class_addmethod(c, fm(tester_int), "int", A_LONG, 0);
    class_addmethod(c, fm(tester_paintmeth), "paintmeth", A_SYM, 0);
    class_register(gensym("box"), c);
    t_atom rect[4];
    // The default rectangle in the prototype is 0, 0, 128, 128: position first, then width and
    // height.
    for (int i = 0; i < 4; i++)
        atom_setlong(rect + i, i < 2 ? 0 : 128);
    dictionary_appendatoms(dictionary_prototypefromclass(c), gensym("rect"), 4, rect);
    s_tester_class = c;
}
