// SVG toolbar icons drawn from the cache into 32 x 32 surfaces, and a canvas
// of 1,000 boxes repainted from their cached layers against drawing each box
// again (a rounded, gradient-filled body with a border and its text).
#include "graphics/graphics_seams.h"
#include "graphics/jsvg_juce.h"
#include "kiv.h"
#include "kiv_jfont.h"
#include "toolkit_bench_support.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace
{
// A toolbar icon as drawn by an editor: groups, a gradient, strokes, arcs.
const char *k_icon =
    R"x(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)x"
    R"x(<defs><linearGradient id="body" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5a5a5a"/>)x"
    R"x(<stop offset="1" stop-color="#2b2b2b"/></linearGradient></defs>)x"
    R"x(<g fill="none" stroke="#cfcfcf" stroke-width="2" stroke-linecap="round">)x"
    R"x(<path d="M10 14 V10 a6 6 0 0 1 12 0 V14"/></g>)x"
    R"x(<rect x="7" y="14" width="18" height="13" rx="2" fill="url(#body)" stroke="#cfcfcf"/>)x"
    R"x(<circle cx="16" cy="20" r="2" fill="#e8e8e8"/><path d="M16 21 L16 24" stroke="#e8e8e8" stroke-width="1.5"/>)x"
    R"x(</svg>)x";

// The load before the loop brings the icon into the cache untimed, so each timed pass covers a
// look-up by name and one draw into the 32 by 32 surface.
void BM_SvgIconFromCache(benchmark::State &state)
{
    kivbench::keep_toolkit();
    jsvg_init();
    const juce::File file = juce::File::createTempFile(".svg");
    file.replaceWithText(k_icon);
    t_symbol *name = gensym(file.getFullPathName().toRawUTF8());
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    t_jgraphics *g = jgraphics_create(surface);
    t_rect r = {0, 0, 32, 32};
    t_jsvg *first = nullptr;
    jsvg_load_cached(name, &first);
    // There is no return here: after SkipWithError the range-for loop runs zero times and control
    // still reaches the clean-up below.
    if (!first || !first->drawable)
        state.SkipWithError("the icon does not load");
    for (auto _ : state) {
        t_jsvg *svg = nullptr;
        jsvg_load_cached(name, &svg);
        jgraphics_draw_jsvg(g, svg, &r, 0, 1);
    }
    state.SetItemsProcessed(state.iterations());
    // The passes give nothing back for the pointers they fetch. The cache entry is dropped once,
    // by the same name, after the last draw.
    jsvg_uncache_drawable(name);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    file.deleteFile();
}
BENCHMARK(BM_SvgIconFromCache);

// ---------------------------------------------------------------- parsing
// Texts a stranger could hand over: n sibling groups, n shapes filled from a
// gradient defined after them, n uses of the last element. The time per
// element to answer must stay flat as n grows (the toolkit's groups
// recompute their bounds over all their children on each one added, and
// look every reference up from the top): the groups are drawn, the others
// drawn while their look-ups stay few and refused beyond.
std::string svg_of(const std::string &body)
{
    // The xlink prefix has to be declared on the root because the bodies with use elements write
    // xlink:href.
    return R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )x"
           R"x(width="100" height="100">)x" +
           body + "</svg>";
}

// Gives the element n times in a row, so "<g/>" with n = 3 becomes "<g/><g/><g/>". An n of zero or
// less gives an empty string.
std::string repeated(const char *element, long n)
{
    std::string s;
    for (long i = 0; i < n; i++)
        s += element;
    return s;
}

// Times parsing and destroying together; the text is built by the caller before the loop. With
// drawn set, a missing drawable is an error. Left false, a refused text counts as a valid answer
// and its time is still measured.
void parse_text(benchmark::State &state, const std::string &text, bool drawn = false)
{
    kivbench::keep_toolkit();
    for (auto _ : state) {
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        if (drawn && (!svg || !svg->drawable))
            state.SkipWithError("the text does not parse");
        jsvg_destroy(svg);
    }
    // Items are elements, not documents: 10 passes over a text of 1,000 count as 10,000. Growth in
    // step with n therefore shows as a constant item rate. The caller must be registered with a
    // size, as range(0) is read here.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SvgSiblingGroups(benchmark::State &state)
{
    parse_text(state, svg_of(repeated("<g/>", state.range(0))), true);
}
// The sizes are 1,000, the powers of 4 in between (1,024, 4,096, 16,384 and 65,536) and 199,000.
BENCHMARK(BM_SvgSiblingGroups)->RangeMultiplier(4)->Range(1000, 199000)->Unit(benchmark::kMillisecond);

// The gradient comes after the last rectangle, so each url(#late) refers forward. The drawn flag
// is left out because the larger sizes may be refused.
void BM_SvgShapesFilledFromALateGradient(benchmark::State &state)
{
    parse_text(state,
               svg_of(repeated(R"x(<rect width="1" height="1" fill="url(#late)"/>)x", state.range(0)) +
                      R"x(<linearGradient id="late"><stop offset="0" stop-color="red"/></linearGradient>)x"));
}
BENCHMARK(BM_SvgShapesFilledFromALateGradient)
    ->RangeMultiplier(4)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond);

// The target follows the whole group of uses, so a search from the top in document order passes
// all n of them first. For n = 1,000 that would be about a million visits over all look-ups.
void BM_SvgUsesOfTheLastElement(benchmark::State &state)
{
    parse_text(state, svg_of("<g>" + repeated(R"x(<use xlink:href="#last"/>)x", state.range(0)) +
                             R"x(</g><rect id="last" width="1" height="1"/>)x"));
}
BENCHMARK(BM_SvgUsesOfTheLastElement)->RangeMultiplier(4)->Range(1000, 16000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- box layers
struct BenchBox {
    // The object header must stay the first member: the code casts freely between BenchBox and
    // t_object pointers.
    t_object ob;
    double rect[4];
};

struct BenchView {
    t_object ob;
    double zoomfactor;
    t_jgraphics *painting;
    // Held by pointer because object_alloc works from the class's byte size and runs no C++
    // constructor. Canvas creates the map and deletes it.
    std::map<std::pair<t_object *, t_symbol *>, t_boxlayer *> *layers;
};

// Finds or makes the layer for a box and name. The [] operator inserts a null slot on the first
// request, which is then filled through the reference; later requests return the same layer. The
// map keeps ownership, so callers must not free it.
void *view_getboxlayer(BenchView *v, t_object *box, t_symbol *name)
{
    auto &slot = (*v->layers)[{box, name}];
    if (!slot)
        slot = boxlayer_new(box);
    return slot;
}

// The answer goes through the out pointer, not the return value. A scale of 1 together with
// zoomfactor 1 keeps one patcher unit to one pixel.
void *view_scale(BenchView *, double *out)
{
    *out = 1;
    return nullptr;
}

t_kivclass *view_class()
{
    // The static initialiser runs once, so the class is registered a single time however many
    // Canvas objects are built.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("boxlayerbench_view", nullptr, nullptr, sizeof(BenchView), nullptr, 0);
        class_addattr(k, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(BenchView, zoomfactor)));
        class_addmethod(k, (method)view_getboxlayer, "getboxlayer", A_CANT, 0);
        class_addmethod(k, (method)view_scale, "getdevicescalefactor", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

t_kivclass *box_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("boxlayerbench_box", nullptr, nullptr, sizeof(BenchBox), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// One box's picture in patcher units at (0, 0).
void draw_box(t_jgraphics *g, double w, double h)
{
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0.35, 0.35, 0.38, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0.2, 0.2, 0.22, 1);
    jgraphics_set_source(g, p);
    // The half-unit inset keeps the border inside the box. At 120 by 22 the path runs from 0.5 to
    // 119.5 and 0.5 to 21.5, and a line of width 1 centred on it reaches exactly 0 to 120 and 0 to
    // 22.
    jgraphics_rectangle_rounded(g, 0.5, 0.5, w - 1, h - 1, 6, 6);
    // The preserving fill keeps the path for the stroke below; a plain fill would clear it and
    // leave no border.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    jgraphics_set_source_rgba(g, 0.8, 0.8, 0.8, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    jgraphics_select_font_face(g, "DejaVu Sans", 0, 0);
    jgraphics_set_font_size(g, 12);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_move_to(g, 5, h - 6);
    jgraphics_show_text(g, "metro 500 @active 1");
}

// The screen surface is made by its member initialiser, before the constructor body opens a
// drawing context on it.
struct Canvas {
    static constexpr int k_boxes = 1000;
    static constexpr double k_w = 120, k_h = 22;
    t_jsurface *screen = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1600, 1000);
    BenchView *view = nullptr;
    BenchBox *boxes[k_boxes] = {};
    t_symbol *name = gensym("body");
    Canvas()
    {
        boxlayer_initclass();
        view = (BenchView *)object_alloc(view_class());
        view->zoomfactor = 1;
        view->layers = new std::map<std::pair<t_object *, t_symbol *>, t_boxlayer *>;
        view->painting = jgraphics_create(screen);
        // Static because only its address is handed over, and it must outlive the constructor. The
        // lambda captures nothing, so it converts to a plain function pointer.
        static const t_gfxseam_views views = {[](t_object *v) { return ((BenchView *)v)->painting; }};
        gfxseam_set_views(&views);
        for (auto *&b : boxes)
            b = (BenchBox *)object_alloc(box_class());
    }
    ~Canvas()
    {
        // Layers go first, while the boxes they were made for still exist. The map and the context
        // are released before the view that holds their pointers, and the context before its
        // surface.
        for (auto &[key, layer] : *view->layers)
            object_free(layer);
        delete view->layers;
        jgraphics_destroy(view->painting);
        object_free(view);
        for (auto *b : boxes)
            object_free(b);
        jgraphics_surface_destroy(screen);
        gfxseam_set_views(nullptr);
    }
    // Twelve columns 130 apart: box 13 lands at x = 135, y = 12. The last column ends at 1,555,
    // within the 1,600 wide screen.
    static double x_of(int i) { return (i % 12) * 130.0 + 5; }
    // Integer division gives the row. Rows are 12 apart and boxes 22 high, so each row overlaps
    // the next by 10.
    static double y_of(int i) { return (i / 12) * 12.0; }
};

void BM_BoxesDrawnDirectly(benchmark::State &state)
{
    Canvas c;
    t_jgraphics *g = c.view->painting;
    for (auto _ : state)
        for (int i = 0; i < Canvas::k_boxes; i++) {
            // Without the save and restore pair the translations would add up from box to box.
            jgraphics_save(g);
            jgraphics_translate(g, Canvas::x_of(i), Canvas::y_of(i));
            draw_box(g, Canvas::k_w, Canvas::k_h);
            jgraphics_restore(g);
        }
    state.SetItemsProcessed(state.iterations() * Canvas::k_boxes);
}
BENCHMARK(BM_BoxesDrawnDirectly)->Unit(benchmark::kMillisecond);

void BM_BoxesFromCachedLayers(benchmark::State &state)
{
    Canvas c;
    for (auto _ : state)
        for (int i = 0; i < Canvas::k_boxes; i++) {
            auto *box = (t_object *)c.boxes[i];
            // A context comes back only when the layer needs drawing; on null the stored picture
            // is painted as it is. Nothing fills the layers beforehand, so the first pass also
            // pays for drawing them.
            if (t_jgraphics *lg =
                    jbox_start_layer(box, (t_object *)c.view, c.name, Canvas::k_w, Canvas::k_h)) {
                // The picture is drawn at the layer's own origin. The position on the canvas is
                // applied only by the paint call, which must follow the end of the layer.
                draw_box(lg, Canvas::k_w, Canvas::k_h);
                jbox_end_layer(box, (t_object *)c.view, c.name);
            }
            jbox_paint_layer(box, (t_object *)c.view, c.name, Canvas::x_of(i), Canvas::y_of(i));
        }
    state.SetItemsProcessed(state.iterations() * Canvas::k_boxes);
}
BENCHMARK(BM_BoxesFromCachedLayers)->Unit(benchmark::kMillisecond);
} // namespace
