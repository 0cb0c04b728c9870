// Drawing contexts: creation over surfaces and over a component's graphics,
// the state stack, line style and fill rule, and the module's start-up.
#include "graphics/graphics_seams.h"
#include "graphics/jgraphics_internal.h"
#include "graphics/jsvg_juce.h"
#include "kiv_bitwrap.h"
#include "kiv_sketch_image.h"
#include "kernel/seams/graphics_services.h"

#include <cmath>
#include <cstring>

namespace
{
// Made on first need and marked as owned by the surface. A surface that already has graphics keeps
// them, and one without a valid image stays without.
void surface_ensure_graphics(t_jsurface *s)
{
    if (!s->graphics && s->image.isValid()) {
        s->graphics = new juce::Graphics(s->image);
        s->ownsgraphics = 1;
    }
}

// Takes two references to the surface, one for the state and one for the context, which
// jgraphics_state_free and jgraphics_destroy give back separately. Drawing starts in opaque black.
t_jgraphics *context_new(t_jsurface *surface, const juce::AffineTransform &device)
{
    auto *st = new t_jgraphics_state;
    st->source = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    st->target = jgraphics_surface_reference(surface);
    surface_ensure_graphics(surface);
    auto *g = new t_jgraphics;
    g->state = st;
    g->target = jgraphics_surface_reference(surface);
    st->devicetransform = device;
    return g;
}
} // namespace

juce::Graphics *jgraphics_toolkit(t_jgraphics *g)
{
    // Can be null, so callers test the result before using it.
    return g->state->target ? g->state->target->graphics : nullptr;
}

t_jgraphics *jgraphics_create(t_jsurface *target)
{
    if (!target) {
        // Without a target the context gets a private surface of one pixel. Its own references
        // keep that surface alive after the local one is dropped.
        t_jsurface *own = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1, 1);
        t_jgraphics *g = context_new(own, {});
        jgraphics_surface_destroy(own);
        return g;
    }
    return context_new(target, {});
}

t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom)
{
    t_jgraphics *g = jgraphics_create(target);
    // The zoom is kept in the state, so jgraphics_save copies it and jgraphics_restore brings it
    // back.
    g->state->devicetransform = juce::AffineTransform::scale((float)zoom);
    return g;
}

t_jgraphics *jgraphics_create_internal(juce::Graphics &graphics, const juce::AffineTransform &transform,
                                       double width, double height)
{
    auto *s = new t_jsurface;
    // The graphics are borrowed: the flag of 0 below marks them as the caller's, and they must
    // outlive the context. This surface gets no image, so its size is recorded instead.
    s->graphics = &graphics;
    s->ownsgraphics = 0;
    s->recordedwidth = width;
    s->recordedheight = height;
    t_jgraphics *g = context_new(s, transform);
    jgraphics_surface_destroy(s); // the context's references remain
    return g;
}

t_jgraphics *jgraphics_reference(t_jgraphics *g)
{
    if (g)
        g->refcount++;
    return g;
}

void jgraphics_destroy(t_jgraphics *g)
{
    if (!g || --g->refcount > 0)
        return;
    jgraphics_state_free(g->state);
    // States saved but never restored are freed here, newest first.
    for (auto it = g->saved.rbegin(); it != g->saved.rend(); ++it)
        jgraphics_state_free(*it);
    jgraphics_surface_destroy(g->target);
    delete g;
}

t_jsurface *jgraphics_get_target(t_jgraphics *g)
{
    return g->target;
}

t_jgraphics_state *jgraphics_state_copy(const t_jgraphics_state *s)
{
    // The plain copy duplicates raw pointers, and both states will be freed. The copy therefore
    // needs its own dash array and its own references to source and target, or
    // jgraphics_state_free would release them twice.
    auto *c = new t_jgraphics_state(*s);
    if (s->dashcount > 0) {
        c->dashes = new float[(size_t)s->dashcount];
        std::memcpy(c->dashes, s->dashes, sizeof(float) * (size_t)s->dashcount);
    } else {
        c->dashes = nullptr;
    }
    // The copied font starts a count of its own instead of inheriting the original's.
    c->font.refcount = 1;
    jgraphics_pattern_reference(c->source);
    jgraphics_surface_reference(c->target);
    return c;
}

void jgraphics_state_free(t_jgraphics_state *s)
{
    if (!s)
        return;
    delete[] s->dashes;
    jgraphics_pattern_destroy(s->source);
    jgraphics_surface_destroy(s->target);
    delete s;
}

void jgraphics_save(t_jgraphics *g)
{
    // The copy goes on the stack and the current state stays in use. The toolkit saves at the same
    // time, so both stacks keep the same depth.
    g->saved.push_back(jgraphics_state_copy(g->state));
    if (juce::Graphics *tk = jgraphics_toolkit(g))
        tk->saveState();
}

void jgraphics_restore(t_jgraphics *g)
{
    // A restore without a save returns before the toolkit is reached, which would otherwise pop a
    // state this context never pushed.
    if (g->saved.empty())
        return;
    t_jgraphics_state *top = g->saved.back();
    g->saved.pop_back();
    jgraphics_state_free(g->state);
    // The saved state becomes the current one without a copy; it has already left the stack, so it
    // has a single owner.
    g->state = top;
    if (juce::Graphics *tk = jgraphics_toolkit(g))
        tk->restoreState();
}

void jgraphics_set_line_width(t_jgraphics *g, double width)
{
    g->state->linewidth = width;
}

double jgraphics_get_line_width(t_jgraphics *g)
{
    return g->state->linewidth;
}

void jgraphics_set_line_cap(t_jgraphics *g, int32_t cap)
{
    g->state->linecap = cap;
}

int32_t jgraphics_get_line_cap(t_jgraphics *g)
{
    return g->state->linecap;
}

void jgraphics_set_line_join(t_jgraphics *g, int32_t join)
{
    g->state->linejoin = join;
}

int32_t jgraphics_get_line_join(t_jgraphics *g)
{
    return g->state->linejoin;
}

void jgraphics_set_fill_rule(t_jgraphics *g, int32_t rule)
{
    g->state->fillrule = rule;
}

int32_t jgraphics_get_fill_rule(t_jgraphics *g)
{
    return g->state->fillrule;
}

// All checks come before the first change, so a refused call keeps the previous dashes. A count of
// 0 passes and clears them.
void jgraphics_set_dash(t_jgraphics *g, double *dashes, int32_t count, double offset)
{
    if (count < 0 || (count > 0 && !dashes)) {
        error("jgraphics_set_dash: bad dash count %d", (int)count);
        return;
    }
    // Dashes of no length, or of negative length, would never advance along
    // the path: the stroke would never end.
    double total = 0;
    // Single zeros are allowed as long as the sum is positive: 0 and 4 pass, 0 and 0 are refused
    // below.
    for (int32_t i = 0; i < count; i++) {
        if (!std::isfinite(dashes[i]) || dashes[i] < 0) {
            error("jgraphics_set_dash: dash lengths must be finite and not negative");
            return;
        }
        total += dashes[i];
    }
    if (count > 0 && !(total > 0)) {
        error("jgraphics_set_dash: dash lengths must not all be 0");
        return;
    }
    t_jgraphics_state *s = g->state;
    delete[] s->dashes;
    // Stays null when count is 0, which jgraphics_state_copy and jgraphics_state_free both accept.
    s->dashes = nullptr;
    s->dashcount = count;
    if (count > 0) {
        s->dashes = new float[(size_t)count];
        for (int32_t i = 0; i < count; i++)
            s->dashes[i] = (float)dashes[i];
    }
    s->dashoffset = offset;
}

// ---------------------------------------------------------------- module services
namespace
{
void quit_graphics(void *)
{
    // Releases the checkerboard requested in jgraphics_init. It runs as a quit task, as
    // jgraphics_shutdown does not free it.
    jgraphics_shared_checkerboard_free();
}
} // namespace

void jgraphics_init(void)
{
    // Makes the start-up run once per process; later calls return at once, and jgraphics_shutdown
    // does not reset it.
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    jgraphics_shared_checkerboard();
    gfxseam_app_quittask_install(quit_graphics, nullptr);
    jgraphics_fill_init();
    jsvg_init();
    bitwrap_init();
    sketch_image_init();
    // The file kinds' icons and the file browser's images and posters are
    // surfaces of this layer.
    static const t_graphics_services s_services = {
        [](const char *filename, short path) -> void * {
            // Lambdas without captures turn into plain function pointers, and the void pointers
            // keep the surface type out of the service table.
            return jgraphics_image_surface_create_referenced(filename, path);
        },
        [](void *s) { jgraphics_surface_reference((t_jsurface *)s); },
        [](void *s) { jgraphics_surface_destroy((t_jsurface *)s); },
        jgraphics_image_file_supported,
        [](void *s, const char *filename, short path) {
            return jgraphics_image_surface_writejpeg((t_jsurface *)s, filename, path);
        },
    };
    // The table is static, so the address handed over stays valid after this function returns.
    graphics_services_set(&s_services);
}

void jgraphics_shutdown(void)
{
    jsvg_cache_free();
    bitwrap_quit();
}

long jgraphics_system_canantialiastexttotransparentbg(void)
{
    return 1;
}

// The entry point can still be called, but it only reports an error and ignores its argument, as
// do the two after it.
void jgraphics_setdebugrepaints(long)
{
    error("debugrepaints message is no longer supported!");
}

void jgraphics_setcoalescerepaintrectangles(long)
{
    error("coalescerepaintrectangles message is no longer supported!");
}

void jgraphics_settriggerrepaintsfrommainthread(long)
{
    error("triggerrepaintsfrommainthread message is no longer supported!");
}

// Accepts any value and does nothing, without a message, like the function after it.
void jgraphics_setscrollmultiplier(double) {}

void jgraphics_setwindowrefreshperiod(double) {}
