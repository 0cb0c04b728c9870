// Drawing into a 1,000 x 1,000 ARGB surface: filled rounded rectangles and
// stroked curved paths, each counted as one item.
#include "kiv.h"

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

namespace
{

// Holds the drawing target for one benchmark run. The surface member must stay declared before the
// context, because members are initialised in declaration order and the context is created from
// the surface. The destructor goes the other way, context first.
struct Canvas {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1000, 1000);
    t_jgraphics *g = jgraphics_create(surface);
    ~Canvas()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
};

void BM_FilledRoundedRectangles(benchmark::State &state)
{
    Canvas c;
    const double size = (double)state.range(0);
    jgraphics_set_source_rgba(c.g, 0.2, 0.4, 0.8, 0.9);
    int i = 0;
    for (auto _ : state) {
        // The steps of 37 and 53 scatter the shapes, and the modulus keeps each one inside the
        // surface: with size 200, pass 22 gives x = 814 % 800 = 14 and y = 1166 % 800 = 366. The
        // size must stay below 1000, or the modulus reaches zero.
        const double x = (i * 37) % (int)(1000 - size), y = (i * 53) % (int)(1000 - size);
        jgraphics_rectangle_rounded(c.g, x, y, size, size * 0.6, 12, 12);
        jgraphics_fill(c.g);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledRoundedRectangles)->Arg(20)->Arg(200);

void BM_StrokedCurvedPaths(benchmark::State &state)
{
    Canvas c;
    const double span = (double)state.range(0);
    jgraphics_set_source_rgba(c.g, 0.1, 0.1, 0.1, 1);
    jgraphics_set_line_width(c.g, 2);
    int i = 0;
    for (auto _ : state) {
        const double x = (i * 37) % (int)(1000 - span), y = (i * 53) % (int)(1000 - span);
        jgraphics_move_to(c.g, x, y);
        jgraphics_curve_to(c.g, x + span * 0.3, y + span, x + span * 0.7, y - span * 0.2, x + span, y + span);
        jgraphics_stroke(c.g);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokedCurvedPaths)->Arg(50)->Arg(500);

} // namespace
