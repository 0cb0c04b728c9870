// What the scripted drawing object hands back and takes in again: pattern
// objects, copied paths and SVG drawings, the messages that make patterns,
// and the messages that draw images and drawings given as arguments.
#include "graphics/jsvg_juce.h"
#include "graphics/mgraphics_internal.h"

#include "kiv_locate.h"
#include "kiv_registry.h"
#include "kiv_string.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace
{

// Each of the three classes is a thin holder around one drawing-layer object, which it owns and
// destroys when freed. A pattern holder starts empty and ignores its setter messages until a
// pattern is stored in it; the mgraphics_pattern_create functions make the pattern and hand it
// back through mgraphics_return_pattern. Image arguments take one route: with_image resolves them,
// lends the surface to a callback, then disposes of whatever was made on the way. SVG text or file
// names go through mgraphics_svg_setsvg, for a lasting object and a one-off render alike.
// mgraphics_objects_initclass must run before any of these objects is created, since the
// constructors allocate from the class pointers it fills.
t_kivclass *s_pattern_class = nullptr;
t_kivclass *s_path_class = nullptr;
t_kivclass *s_svg_class = nullptr;

// The cast through void (*)() is the neutral function type that compilers accept without a
// mismatch warning. It also erases the signature, so the argument type given at registration has
// to fit the function by hand.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Up to n numbers, filtered; the defaults stand where atoms are missing.
template <size_t N> void read_numbers(double (&v)[N], long ac, const t_atom *av)
{
    // Atoms beyond N are ignored. With defaults {1, 0, 0, 1, 0, 0} and the atoms 2 0 0 2, the
    // result is {2, 0, 0, 2, 0, 0}.
    for (long i = 0; i < ac && i < (long)N; i++)
        v[i] = mgraphics_filter(atom_getfloat(av + i));
}

// ---------------------------------------------------------------- mgraphics_pattern

void *pattern_new(t_symbol *, long, t_atom *)
{
    auto *x = (t_mgraphics_pattern *)object_alloc(s_pattern_class);
    // Null means "no pattern yet"; the methods below test for it, and the free method relies on
    // it.
    if (x)
        x->pattern = nullptr;
    return x;
}

void pattern_free(t_mgraphics_pattern *x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

void p_add_color_stop_rgba(t_mgraphics_pattern *x, t_symbol *, long ac, t_atom *av)
{
    // Offset, red, green, blue, alpha. The last default makes a stop opaque when alpha is left
    // out: 0.5 1 0 0 adds opaque red halfway along.
    double v[5] = {0, 0, 0, 0, 1};
    if (!x->pattern || ac < 1)
        return;
    read_numbers(v, ac, av);
    jgraphics_pattern_add_color_stop_rgba(x->pattern, v[0], v[1], v[2], v[3], v[4]);
}

t_kiv_err p_get_type(t_mgraphics_pattern *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!rv)
        return -1;
    const auto &k = mgraphics_syms();
    // Indexed by the pattern type number, so the order must follow the library's numbering. An
    // empty holder counts as 0 and answers solid, as does a number outside the table.
    t_symbol *words[4] = {k.solid, k.surface, k.linear, k.radial};
    const long t = x->pattern ? (long)jgraphics_pattern_get_type(x->pattern) : 0;
    atom_setsym(rv, t >= 0 && t < 4 ? words[t] : k.solid);
    return 0;
}

void p_set_extend(t_mgraphics_pattern *x, t_symbol *, long ac, t_atom *av)
{
    if (!x->pattern || ac < 1)
        return;
    const auto &k = mgraphics_syms();
    t_symbol *w = atom_getsym(av);
    // These numbers are the indexes of the table in p_get_extend, and the two must change
    // together: reflect is stored as 2 and read back as words[2]. An unknown word gives 0, none.
    const long e = w == k.repeat ? 1 : w == k.reflect ? 2 : w == k.pad ? 3 : 0;
    jgraphics_pattern_set_extend(x->pattern, e);
}

t_kiv_err p_get_extend(t_mgraphics_pattern *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!rv)
        return -1;
    const auto &k = mgraphics_syms();
    t_symbol *words[4] = {k.none, k.repeat, k.reflect, k.pad};
    const long e = x->pattern ? jgraphics_pattern_get_extend(x->pattern) : 0;
    atom_setsym(rv, e >= 0 && e < 4 ? words[e] : k.none);
    return 0;
}

void p_set_matrix(t_mgraphics_pattern *x, t_symbol *, long ac, t_atom *av)
{
    // The identity, so a shorter list leaves the remaining entries neutral.
    double v[6] = {1, 0, 0, 1, 0, 0};
    if (!x->pattern)
        return;
    read_numbers(v, ac, av);
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    jgraphics_pattern_set_matrix(x->pattern, &m);
}

t_kiv_err p_get_matrix(t_mgraphics_pattern *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    // Without a pattern the identity: what a pattern starts from.
    t_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    if (x->pattern)
        jgraphics_pattern_get_matrix(x->pattern, &m);
    // Same order as the arguments of jgraphics_matrix_init, so a list read here can be sent back
    // to set_matrix.
    const double v[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    mgraphics_return_floats(rv, v, 6);
    return 0;
}

void p_translate(t_mgraphics_pattern *x, t_symbol *, long ac, t_atom *av)
{
    double v[2] = {0, 0};
    if (!x->pattern)
        return;
    read_numbers(v, ac, av);
    jgraphics_pattern_translate(x->pattern, v[0], v[1]);
}

void p_scale(t_mgraphics_pattern *x, t_symbol *, long ac, t_atom *av)
{
    // A missing factor is 1, not a copy of the first: the single number 2 stretches x only.
    double v[2] = {1, 1};
    if (!x->pattern)
        return;
    read_numbers(v, ac, av);
    jgraphics_pattern_scale(x->pattern, v[0], v[1]);
}

void p_rotate(t_mgraphics_pattern *x, t_symbol *, long ac, t_atom *av)
{
    double v[1] = {0};
    if (!x->pattern)
        return;
    read_numbers(v, ac, av);
    jgraphics_pattern_rotate(x->pattern, v[0]);
}

void p_identity_matrix(t_mgraphics_pattern *x, t_symbol *, long, t_atom *)
{
    if (x->pattern)
        jgraphics_pattern_identity_matrix(x->pattern);
}

t_jsurface *p_get_surface_private(t_mgraphics_pattern *x)
{
    return x->pattern ? jgraphics_pattern_get_surface(x->pattern) : nullptr;
}

// ---------------------------------------------------------------- mgraphics_path

void *path_new(t_symbol *, long, t_atom *)
{
    auto *x = (t_mgraphics_path *)object_alloc(s_path_class);
    if (x)
        x->path = nullptr;
    return x;
}

void path_free(t_mgraphics_path *x)
{
    if (x->path)
        jgraphics_path_destroy(x->path);
    x->path = nullptr;
}

// ---------------------------------------------------------------- mgraphics_svg

void *svg_new(t_symbol *s, long ac, t_atom *av)
{
    auto *x = (t_mgraphics_svg *)object_alloc(s_svg_class);
    if (!x)
        return nullptr;
    // Cleared before the drawing is loaded, because mgraphics_svg_setsvg destroys any drawing it
    // finds in x->svg and updates any remap it finds.
    x->svg = nullptr, x->loaded = 0, x->remap = nullptr;
    // The result is not checked: a drawing that fails to load still gives an object, with loaded
    // at 0, which a later setsvg can fill.
    if (ac > 0 && av)
        mgraphics_svg_setsvg(x, s, ac, av, nullptr);
    return x;
}

void svg_free(t_mgraphics_svg *x)
{
    // The remap goes first, as it was set up on the drawing destroyed next.
    if (x->remap)
        jsvg_remap_destroy(x->remap);
    if (x->svg)
        jsvg_destroy(x->svg);
    x->remap = nullptr, x->svg = nullptr;
}

t_kiv_err svg_setsvg_message(t_mgraphics_svg *x, t_symbol *s, long ac, t_atom *av, t_atom *rv)
{
    return mgraphics_svg_setsvg(x, s, ac, av, rv);
}

void svg_mapcolor(t_mgraphics_svg *x, t_symbol *, long ac, t_atom *av)
{
    if (ac < 8 || !av)
        return;
    // Created by the first colour pair and kept, so later calls add pairs to the same remap until
    // mapreset drops it.
    if (!x->remap)
        x->remap = jsvg_remap_create(x->svg);
    if (!x->remap)
        return;
    double v[8];
    for (long i = 0; i < 8; i++)
        v[i] = atom_getfloat(av + i);
    // Four numbers for the colour to replace, four for its replacement: 1 0 0 1 0 0 1 1 turns
    // opaque red into opaque blue.
    const t_jrgba from = {v[0], v[1], v[2], v[3]}, to = {v[4], v[5], v[6], v[7]};
    jsvg_remap_addcolor(x->remap, &from, &to);
}

// Without a remap, mgraphics_svg_render draws the stored drawing directly, so its own colours
// return.
void svg_mapreset(t_mgraphics_svg *x)
{
    if (x->remap)
        jsvg_remap_destroy(x->remap);
    x->remap = nullptr;
}

t_kiv_err svg_size_get(t_mgraphics_svg *x, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    // Makes room for the two atoms in the caller's ac and av; they must not be written if this
    // fails.
    if (atom_alloc_array(2, ac, av, &alloc) != 0)
        return -1;
    // An object without a drawing reports 0 by 0.
    double w = 0, h = 0;
    if (x->svg)
        jsvg_get_size(x->svg, &w, &h);
    atom_setfloat(*av, w);
    atom_setfloat(*av + 1, h);
    *ac = 2;
    return 0;
}

// The size is the drawing's own: setting it is refused, by code as by users.
// Without a setter of its own the attribute's default would write the two
// values at its offset, which is the object's header.
t_kiv_err svg_size_set(t_mgraphics_svg *, void *, long, t_atom *)
{
    return KIV_ERR_GENERIC;
}

// XML that holds no SVG gives an empty holder: that is no drawing.
t_jsvg *drawing_or_null(t_jsvg *svg)
{
    // Takes over the holder: it is either returned or destroyed here, so callers need only one
    // null test for both kinds of failure.
    if (svg && !svg->drawable) {
        jsvg_destroy(svg);
        return nullptr;
    }
    return svg;
}

// Draws a drawing into the context: fitted into the rectangle when one is
// given, else at its own size.
void draw_svg(t_mgraphics *x, t_jsvg *svg, t_rect *rect, double alpha)
{
    // Alpha takes effect only together with a rectangle. mgraphics_svg_render keeps to that,
    // reading an alpha only after four rectangle numbers.
    if (rect)
        jgraphics_draw_jsvg(x->context, svg, rect, 0, alpha);
    else
        jsvg_render(svg, x->context);
}

// Resolves the image argument, hands the surface to `use`, and disposes
// of what the resolution made.
template <class F> void with_image(long ac, t_atom *av, F use)
{
    t_object *temp = nullptr;
    long destroy = 0;
    // Count and pointer go in by address because the resolution may step past a leading word.
    // Afterwards av[0] is the image itself and its numbers start at av[1], whichever form was
    // used.
    t_jsurface *s = mgraphics_image_surface_from_args(&ac, &av, &temp, &destroy);
    if (s)
        use(s, ac, av);
    // Both disposals wait until `use` has returned. A temporary object is freed even when it gave
    // no surface; a surface that came from it is not destroyed separately, since destroy stays 0
    // in that case.
    if (s && destroy)
        jgraphics_surface_destroy(s);
    if (temp)
        freeobject(temp);
}

t_jsurface *ask_surface(t_object *o)
{
    return o ? (t_jsurface *)object_method(o, mgraphics_syms().get_image_surface) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- within the layer

void mgraphics_objects_initclass()
{
    // The pattern class pointer stands for all three, so a second call registers nothing twice.
    if (s_pattern_class)
        return;
    t_kivclass *c = class_new("mgraphics_pattern", fm(pattern_new), fm(pattern_free),
                              sizeof(t_mgraphics_pattern), nullptr, A_GIMME, 0);
    // The typed function pointer lets the compiler check these signatures before fm erases them; a
    // new list message belongs here for that reason.
    const struct {
        const char *name;
        void (*fn)(t_mgraphics_pattern *, t_symbol *, long, t_atom *);
    } lists[] = {
        {"add_color_stop_rgba", p_add_color_stop_rgba},
        {"set_extend", p_set_extend},
        {"set_matrix", p_set_matrix},
        {"translate", p_translate},
        {"scale", p_scale},
        {"rotate", p_rotate},
        {"identity_matrix", p_identity_matrix},
    };
    for (const auto &m : lists)
        class_addmethod(c, fm(m.fn), m.name, A_GIMME, 0);
    // A_GIMMEBACK methods take the extra rv atom for their answer, so they can't go in the table
    // above.
    class_addmethod(c, fm(p_get_type), "get_type", A_GIMMEBACK, 0);
    class_addmethod(c, fm(p_get_extend), "get_extend", A_GIMMEBACK, 0);
    class_addmethod(c, fm(p_get_matrix), "get_matrix", A_GIMMEBACK, 0);
    // A_CANT keeps this from being sent as an ordinary message: it returns a raw surface pointer,
    // meant for C callers.
    class_addmethod(c, fm(p_get_surface_private), "get_surface_private", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_pattern_class = c;

    c = class_new("mgraphics_path", fm(path_new), fm(path_free), sizeof(t_mgraphics_path), nullptr, A_GIMME,
                  0);
    class_register(gensym("nobox"), c);
    s_path_class = c;

    c = class_new("mgraphics_svg", fm(svg_new), fm(svg_free), sizeof(t_mgraphics_svg), nullptr, A_GIMME, 0);
    class_addmethod(c, fm(svg_setsvg_message), "setsvg", A_GIMMEBACK, 0);
    class_addmethod(c, fm(svg_mapcolor), "mapcolor", A_GIMME, 0);
    class_addmethod(c, fm(svg_mapreset), "mapreset", 0);
    class_addattr(
        c, attr_offset_new("loaded", gensym("long"), 0, nullptr, nullptr, offsetof(t_mgraphics_svg, loaded)));
    class_addattr(c, attr_offset_array_new("size", gensym("float64"), 2, 0x202, fm(svg_size_get),
                                           fm(svg_size_set), 0, 0));
    class_register(gensym("nobox"), c);
    s_svg_class = c;
    // mgraphics_svg_setsvg tells string objects from symbols itself, so its atoms must arrive
    // unconverted.
    mgraphics_method_atomex(c, "setsvg");
}

t_kiv_err mgraphics_pattern_create_rgba(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->context || ac < 1)
        return 0;
    // Alpha defaults to 1, so 1 0 0 gives opaque red.
    double v[4] = {0, 0, 0, 1};
    read_numbers(v, ac, av);
    // Without rv the pattern is not even created, as nobody would own it. The linear and radial
    // versions do the same.
    if (rv)
        mgraphics_return_pattern(rv, jgraphics_pattern_create_rgba(v[0], v[1], v[2], v[3]));
    return 0;
}

t_kiv_err mgraphics_pattern_create_linear(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->context || ac < 1)
        return 0;
    // The start point, then the end point of the gradient line.
    double v[4] = {0, 0, 0, 0};
    read_numbers(v, ac, av);
    if (rv)
        mgraphics_return_pattern(rv, jgraphics_pattern_create_linear(v[0], v[1], v[2], v[3]));
    return 0;
}

t_kiv_err mgraphics_pattern_create_radial(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->context || ac < 1)
        return 0;
    // Two circles, each as centre x, centre y and radius.
    double v[6] = {0, 0, 0, 0, 0, 0};
    read_numbers(v, ac, av);
    if (rv)
        mgraphics_return_pattern(rv, jgraphics_pattern_create_radial(v[0], v[1], v[2], v[3], v[4], v[5]));
    return 0;
}

t_kiv_err mgraphics_pattern_create_for_surface(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->context || ac < 1)
        return 0;
    // The pattern is made inside the callback, while the surface is still held; with_image may
    // destroy the surface straight afterwards.
    with_image(ac, av, [&](t_jsurface *s, long, t_atom *) {
        if (rv)
            mgraphics_return_pattern(rv, jgraphics_pattern_create_for_surface(s));
    });
    return 0;
}

// Finds the surface for the first atom and tells the caller what to dispose of. A registered
// matrix sets *destroy, so the caller destroys the surface; an image made from a name goes into
// *temp, which the caller frees after use; an object passed in stays its owner's and sets neither.
// A null return can still leave an object in *temp.
t_jsurface *mgraphics_image_surface_from_args(long *argc, t_atom **argv, t_object **temp, long *destroy)
{
    *temp = nullptr;
    *destroy = 0;
    if (*argc < 1 || !*argv)
        return nullptr;
    if (atom_gettype(*argv) == A_SYM) {
        // The word is optional and is skipped: for vzt_matrix foo 10 20 the count drops from 4 to
        // 3 and foo becomes the first atom. With nothing after it there is no image.
        if (atom_getsym(*argv) == gensym("vzt_matrix")) {
            --*argc, ++*argv;
            if (*argc < 1)
                return nullptr;
        }
        t_symbol *name = atom_getsym(*argv);
        // Registered matrices are tried first, so a matrix hides an image file of the same name.
        if (t_object *matrix = object_findregistered(mgraphics_syms().glimra, name)) {
            t_jsurface *s = ask_surface(matrix);
            *destroy = s != nullptr;
            return s;
        }
        t_atom a;
        atom_setsym(&a, name);
        *temp = (t_object *)object_new_typed(gensym("nobox"), mgraphics_syms().sketch_image, 1, &a);
        return ask_surface(*temp);
    }
    return ask_surface((t_object *)atom_getobj(*argv));
}

void mgraphics_set_source_surface(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    with_image(ac, av, [&](t_jsurface *s, long n, t_atom *a) {
        // n counts the image atom too, so the offset is in atoms 1 and 2; either one missing reads
        // as 0.
        const double px = n > 1 ? atom_getfloat(a + 1) : 0, py = n > 2 ? atom_getfloat(a + 2) : 0;
        jgraphics_set_source_surface(x->context, s, px, py);
    });
}

void mgraphics_image_surface_draw(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    if (!x->context || ac < 1)
        return;
    with_image(ac, av, [&](t_jsurface *s, long n, t_atom *a) {
        auto num = [&](long i) { return mgraphics_filter(atom_getfloat(a + i)); };
        // The default source is the whole image, at its pixel size.
        t_rect src = {0, 0, (double)jgraphics_image_surface_get_width(s),
                      (double)jgraphics_image_surface_get_height(s)};
        if (n >= 5)
            src = {num(1), num(2), num(3), num(4)};
        // With a source but no full destination, the part is drawn at its own size and at the same
        // coordinates it has in the image. The numbers 0 0 32 32 10 10 64 64 instead draw a 32 by
        // 32 part at 10, 10, doubled in size.
        t_rect dst = src;
        if (n >= 9)
            dst = {num(5), num(6), num(7), num(8)};
        // Only the destination is converted; the source stays in image pixels.
        if (x->relative_coords)
            mgraphics_convert_rect(x, &dst);
        jgraphics_image_surface_draw(x->context, s, src, dst);
    });
}

void mgraphics_image_surface_draw_fast(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    if (!x->context || ac < 1)
        return;
    with_image(ac, av,
               [&](t_jsurface *s, long, t_atom *) { jgraphics_image_surface_draw_fast(x->context, s); });
}

void mgraphics_svg_render(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    if (!x->context || ac < 1 || !av)
        return;
    t_rect r{};
    t_rect *rect = nullptr;
    double alpha = 1;
    // Atom 0 is the drawing, 1 to 4 the rectangle and 5 the alpha. With fewer than five atoms the
    // rectangle is left out altogether and the drawing keeps its own size.
    if (ac >= 5) {
        r = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
        rect = &r;
        if (ac >= 6)
            alpha = atom_getfloat(av + 5);
    }
    if (auto *o = (t_mgraphics_svg *)mgraphics_object_of(av, mgraphics_syms().mgraphics_svg)) {
        if (!o->svg)
            return;
        if (o->remap) {
            // The remapped colours go into a copy made for this one draw and destroyed after it;
            // o->svg remains the drawing for the next render.
            t_jsvg *copy = nullptr;
            jsvg_remap_perform(o->remap, &copy);
            if (copy) {
                draw_svg(x, copy, rect, alpha);
                jsvg_destroy(copy);
            }
        } else {
            draw_svg(x, o->svg, rect, alpha);
        }
        return;
    }
    // Anything but an SVG object is taken as XML text or a file name. The constructor passes the
    // atoms to mgraphics_svg_setsvg, which reads just the first, so the rectangle numbers do no
    // harm there. A failed load has already posted its error and leaves temp->svg null.
    auto *temp = (t_mgraphics_svg *)object_new_typed(gensym("nobox"), mgraphics_syms().mgraphics_svg, ac, av);
    if (!temp)
        return;
    if (temp->svg)
        draw_svg(x, temp->svg, rect, alpha);
    object_free(temp);
}

// Replaces the drawing from XML text or a file name. The old drawing is gone even if the new one
// fails to load: loaded and rv then become 0 and the result is -1. A call without arguments
// returns 0 and changes nothing.
t_kiv_err mgraphics_svg_setsvg(t_mgraphics_svg *x, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    if (argc < 1 || !argv)
        return 0;
    const char *text = nullptr;
    if (atomisstring(argv))
        text = string_getptr((t_string *)atom_getobj(argv));
    else
        text = atom_getsym(argv)->name;
    if (!text)
        text = "";
    if (x->svg)
        jsvg_destroy(x->svg);
    x->svg = nullptr;
    // Any of these marks makes the text XML; everything else, such as logo.svg, is looked up as a
    // file name.
    if (std::strstr(text, "<svg") || std::strstr(text, "<SVG") || std::strstr(text, "</")) {
        x->svg = drawing_or_null(jsvg_create_from_xmlstring(text));
        if (!x->svg)
            error("could not create svg object from XML string");
    } else {
        char name[2048];
        // The lookup gets a writable copy, cut to 2047 characters; the messages below quote the
        // text as it was given.
        std::snprintf(name, sizeof name, "%s", text);
        int16_t path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            error("could not locate svg file: %s", text);
        } else {
            x->svg = drawing_or_null(jsvg_create_from_file(name, path));
            if (!x->svg)
                error("could not create svg object for file: %s", text);
        }
    }
    // The remap outlives the change of drawing, so it must be moved off the destroyed one; after a
    // failed load it is given null.
    if (x->remap)
        jsvg_remap_setsvg(x->remap, x->svg);
    x->loaded = x->svg ? 1 : 0;
    if (rv)
        atom_setlong(rv, x->loaded);
    return x->svg ? 0 : -1;
}
