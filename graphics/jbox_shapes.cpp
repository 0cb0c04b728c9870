// The shapes boxes of the patcher model paint besides rectangles and text
// (the triangle of an inlet or outlet box), filled through this layer's paths.

#include "graphics/jbox_shapes.h"

#include "kiv_jgraphics.h"
#include "patcher/model/patcher_seams.h"

namespace
{

void fill_polygon(t_jgraphics *g, const t_pt *points, long count, const t_jrgba *c)
{
    jgraphics_set_source_jrgba(g, c);
    jgraphics_new_path(g);
    jgraphics_move_to(g, points[0].x, points[0].y);
    for (long i = 1; i < count; i++)
        jgraphics_line_to(g, points[i].x, points[i].y);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

const t_patcher_shape_services k_shapes = {fill_polygon};

} // namespace

void jbox_shapes_install(void)
{
    patcher_shape_services_set(&k_shapes);
}
