// Cached box layers: off-screen pictures of parts of a box, one per box,
// view and name, kept by the view and redrawn only when invalid or when the
// zoom, the display's density or the size changed.
#include "graphics/graphics_seams.h"
#include "graphics/jgraphics_internal.h"
#include "kiv_jbox.h"
#include "kiv_jpatchline.h"
#include "kiv_jpatcher_api.h"

#include <algorithm>

namespace
{
// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Set as the last step of boxlayer_initclass, so a non-null value also means that s_syms is filled
// in.
t_kivclass *s_boxlayer_class = nullptr;

struct t_boxlayer_syms {
    t_symbol *getboxlayer, *invalidateboxlayer, *invalidateallboxlayers, *removeboxlayer,
        *getdevicescalefactor;
};
t_boxlayer_syms s_syms;

// Above this zoom a layer is drawn at this zoom and scaled up when painted.
const double k_maxdrawingzoom = 4;

// Only marks the layer. The old surface stays and can still be painted until jbox_start_layer
// replaces it.
void *boxlayer_invalidate(t_boxlayer *x)
{
    x->invalid = 1;
    return nullptr;
}

void *boxlayer_getsurface(t_boxlayer *x)
{
    return x->surface;
}

// The view keeps the layers, so the lookup is a message to it; without a box, a view or a name
// there is no layer.
t_boxlayer *layer_of(t_object *box, t_object *view, t_symbol *name)
{
    if (!box || !view || !name)
        return nullptr;
    return (t_boxlayer *)object_method(view, s_syms.getboxlayer, box, name);
}

double device_scale(t_object *view)
{
    // Starting at 1 covers a view that writes nothing; a scale of 0, a negative one or NaN also
    // falls back to 1.
    double s = 1;
    object_method(view, s_syms.getdevicescalefactor, &s);
    return s > 0 ? s : 1;
}

// The message to the view, or to every view of the box's patcher.
void to_views(t_object *box, t_object *view, t_symbol *msg, t_symbol *name)
{
    if (!box)
        return;
    if (view) {
        object_method(view, msg, box, name);
        return;
    }
    // Each view keeps its own layers, so without a given view the message has to reach all of
    // them.
    for (t_object *v = jpatcher_get_firstview(jbox_get_patcher(box)); v; v = patcherview_get_nextview(v))
        object_method(v, msg, box, name);
}
} // namespace

void boxlayer_initclass(void)
{
    if (s_boxlayer_class)
        return;
    s_syms = {gensym("getboxlayer"), gensym("invalidateboxlayer"), gensym("invalidateallboxlayers"),
              gensym("removeboxlayer"), gensym("getdevicescalefactor")};
    t_kivclass *c = class_new("boxlayer", as_method(boxlayer_new), as_method(boxlayer_free),
                              sizeof(t_boxlayer), nullptr, A_CANT, 0);
    class_addmethod(c, as_method(boxlayer_invalidate), "invalidate", A_CANT, 0);
    class_addmethod(c, as_method(boxlayer_getsurface), "getsurface", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_boxlayer_class = c;
}

t_boxlayer *boxlayer_new(t_object *owner)
{
    boxlayer_initclass();
    auto *x = (t_boxlayer *)object_alloc(s_boxlayer_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->width = x->height = 0;
    x->zoom = x->drawingzoom = 1;
    x->surface = nullptr;
    x->context = nullptr;
    // A new layer starts invalid, so the first jbox_start_layer cannot take it for a finished
    // picture.
    x->invalid = 1;
    return x;
}

void boxlayer_free(t_boxlayer *x)
{
    // The context draws into the surface, so it is destroyed first.
    if (x->context)
        jgraphics_destroy(x->context);
    x->context = nullptr;
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
}

// Gives a context only when the layer has to be redrawn. Null means that the cached picture still
// holds or that nothing can be drawn. After drawing, the caller closes the context with
// jbox_end_layer; jbox_paint_layer then shows the surface, fresh or cached.
t_jgraphics *jbox_start_layer(t_object *box, t_object *view, t_symbol *name, double width, double height)
{
    t_boxlayer *x = layer_of(box, view, name);
    if (!x)
        return nullptr;
    const double s = device_scale(view);
    // A width or height of 0 stands for the box's own size in this view, each taken separately.
    if (width == 0 || height == 0) {
        t_rect r = {0, 0, 0, 0};
        jbox_get_rect_for_view(box, view, &r);
        if (width == 0)
            width = r.width;
        if (height == 0)
            height = r.height;
    }
    const double z = patcherview_get_zoomfactor(view);
    x->zoom = z;
    // With zoom 6, density 2 and width 100, drawingzoom is 4 and the surface is 800 pixels wide
    // instead of 1200.
    x->drawingzoom = std::min(z, k_maxdrawingzoom);
    // Truncated, as the pixel size of the box's own rectangle is.
    const double fw = width * x->drawingzoom * s, fh = height * x->drawingzoom * s;
    // The range test comes before the cast, as NaN or a huge value cannot be converted to long;
    // such sizes become 0 and end without a surface.
    const long pw = fw > 0 && fw < 1e9 ? (long)fw : 0, ph = fh > 0 && fh < 1e9 ? (long)fh : 0;
    // The pixel size stands for zoom, density and size together. Going from zoom 5 to 8 leaves it
    // unchanged, because both draw at 4, and the picture is reused.
    if (!x->invalid && x->surface && jgraphics_image_surface_get_width(x->surface) == pw &&
        jgraphics_image_surface_get_height(x->surface) == ph)
        return nullptr;
    // A context is still here if an earlier drawing was never closed with jbox_end_layer.
    if (x->context) {
        jgraphics_destroy(x->context);
        x->context = nullptr;
    }
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
    if (pw <= 0 || ph <= 0)
        return nullptr;
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, pw, ph);
    if (!x->surface)
        return nullptr;
    x->width = width;
    x->height = height;
    // Cleared before the caller draws, so an invalidation that arrives during the drawing is kept
    // for the next start.
    x->invalid = 0;
    // The context is scaled, so the caller draws in box units whatever the zoom and density.
    x->context = jgraphics_create_zoomed(x->surface, x->drawingzoom * s);
    return x->context;
}

t_kiv_err jbox_end_layer(t_object *box, t_object *view, t_symbol *name)
{
    t_boxlayer *x = layer_of(box, view, name);
    // Without an open context, as after jbox_start_layer returned null, this reports -1 and
    // changes nothing.
    if (!x || !x->context)
        return -1;
    jgraphics_destroy(x->context);
    x->context = nullptr;
    return 0;
}

t_kiv_err jbox_paint_layer(t_object *box, t_object *view, t_symbol *name, double x, double y)
{
    t_boxlayer *layer = layer_of(box, view, name);
    if (!layer || !layer->surface)
        return -1;
    t_jgraphics *g = gfxseam_views_get_jgraphics(view);
    if (!g)
        return -1;
    // The source rectangle is in surface pixels and the destination in box units: a layer 50 wide
    // at drawing zoom 2 and density 2 is read as 200 pixels and painted 50 wide.
    const double f = device_scale(view) * layer->drawingzoom;
    jgraphics_image_surface_draw(g, layer->surface, {0, 0, layer->width * f, layer->height * f},
                                 {x, y, layer->width, layer->height});
    return 0;
}

t_kiv_err jbox_invalidate_layer(t_object *box, t_object *view, t_symbol *name)
{
    boxlayer_initclass();
    // Without a name, all layers of the box are marked.
    to_views(box, view, name ? s_syms.invalidateboxlayer : s_syms.invalidateallboxlayers, name);
    return 0;
}

t_kiv_err jbox_remove_layer(t_object *box, t_object *view, t_symbol *name)
{
    boxlayer_initclass();
    to_views(box, view, s_syms.removeboxlayer, name);
    return 0;
}
