// The scripted drawing object: each message names one drawing operation and
// carries its numbers as atoms. Plain operations go through one dispatcher
// and a table of records (count, drawing function, how relative coordinates
// convert the arguments); the rest are their own methods.
#include "graphics/mgraphics_internal.h"

#include "kiv_atomarray.h"
#include "kiv_attrdecl.h"
#include "kiv_fill.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_registry.h"
#include "model/document/jpatcher_paste.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace
{

// Turns messages to a scripting object into calls on a drawing context. Set-up interns the names
// in a constant table, hashes the resulting records and registers one dispatcher for them; the
// dispatcher finds the record, checks the argument count and the context, then converts the
// numbers and draws or hands over to a handler. Messages that return values are separate methods
// that fill a result atom. With relative coordinates on, convert_args maps points to pixels and
// point_back maps them back. An object either works for an owner or owns the surface and context
// it creates.
t_kivclass *s_mgraphics_class = nullptr;
// Maps a message symbol to its MethodRecord. Null until mgraphics_initclass fills it, which
// record_of allows for.
t_hashtab *s_jgraphics_methods = nullptr;

// ---------------------------------------------------------------- records

// The drawing function is adapted to take its doubles from an array, so
// that one record type serves every arity.
using DrawFn = void (*)(t_jgraphics *, const double *);
using Handler = void (*)(t_mgraphics *, t_symbol *, long, t_atom *);

// The run-time form of a RecordSpec, with the name as a symbol. Each table row sets either draw or
// handler, not both. The hash table holds these records cast to t_object pointers, but they are
// not objects and must not be used as such.
struct MethodRecord {
    t_symbol *name;
    DrawFn draw;
    // Per argument: 'x' and 'y' a point, 'l' a length, 'u' and 'v' a
    // displacement, 't' a translation, '.' never converted; null when the
    // message converts nothing.
    const char *convert;
    Handler handler;
    // The fewest arguments accepted, and for a draw function also the number passed on. It must
    // not exceed 6 there, the size of the dispatcher's array.
    long count;
    // Nonzero for shapes that are filled at once when the object's own autofill is on.
    long autofill;
};

// Left undefined on purpose of matching: only functions that return void and take a context first
// fit the specialisation below, and others fail to compile.
template <auto F, class Sig> struct Adapt;
template <auto F, class... A> struct Adapt<F, void (*)(t_jgraphics *, A...)> {
    template <size_t... I> static void call(t_jgraphics *g, const double *v, std::index_sequence<I...>)
    {
        // The index pack spreads the array over the parameters: for jgraphics_move_to this becomes
        // F(g, v[0], v[1]). The array must hold at least as many values as F takes, so a record's
        // count has to match its function.
        F(g, v[I]...);
    }
    static void draw(t_jgraphics *g, const double *v) { call(g, v, std::index_sequence_for<A...>{}); }
};
template <auto F> constexpr DrawFn adapt() { return &Adapt<F, decltype(F)>::draw; }

double halfh(const t_mgraphics *x)
{
    // The pixel length of one relative unit. Relative y runs from 1 at the top to -1 at the
    // bottom, whatever the height.
    return (double)x->size[1] / 2;
}
double aspect(const t_mgraphics *x)
{
    // Relative x runs from minus this value to plus this value. A zero height gives 0 instead of a
    // division by zero.
    return x->size[1] ? (double)x->size[0] / (double)x->size[1] : 0;
}

// Changes relative values to pixels in place. On a 200 by 100 surface h2 is 50 and a is 2, so the
// point (0, 0) becomes (100, 50), the point (-2, 1) becomes (0, 0), and a length of 0.5 becomes
// 25. It does not look at relative_coords; the caller decides.
void convert_args(const t_mgraphics *x, const char *spec, double *v, long n)
{
    const double h2 = halfh(x), a = aspect(x);
    // Stops at the shorter of the values and the spec, so values past the end of the spec keep
    // their numbers.
    for (long i = 0; i < n && spec[i]; i++) {
        switch (spec[i]) {
        case 'x':
            v[i] = (v[i] + a) * h2;
            break;
        case 'y':
            v[i] = (1 - v[i]) * h2;
            break;
        case 'l':
        case 'u':
        // Both parts of a translation scale like lengths and y is not flipped: at height 100, a y
        // of 0.5 becomes 25. handle_matrix treats its offsets the same way.
        case 't':
            v[i] = v[i] * h2;
            break;
        // A displacement has no origin to add, but its y still changes sign, since relative y
        // grows upwards and pixel y downwards.
        case 'v':
            v[i] = -v[i] * h2;
            break;
        default:
            break;
        }
    }
}

// Declared ahead because the table below takes their addresses.
void handle_set_line_cap(t_mgraphics *x, t_symbol *, long, t_atom *av);
void handle_set_line_join(t_mgraphics *x, t_symbol *, long, t_atom *av);
void handle_text(t_mgraphics *x, t_symbol *s, long, t_atom *av);
void handle_matrix(t_mgraphics *x, t_symbol *s, long ac, t_atom *av);
void handle_set_source(t_mgraphics *x, t_symbol *, long, t_atom *av);
void handle_set_dash(t_mgraphics *x, t_symbol *, long, t_atom *av);

// The constant form of a record. The name stays a plain string here; its symbol is made when
// mgraphics_initclass runs.
struct RecordSpec {
    const char *name;
    DrawFn draw;
    const char *convert;
    Handler handler;
    long count;
    long autofill;
};

// clang-format off
const RecordSpec k_records[] = {
    {"new_path", adapt<jgraphics_new_path>(), nullptr, nullptr, 0, 0},
    {"close_path", adapt<jgraphics_close_path>(), nullptr, nullptr, 0, 0},
    {"path_roundcorners", adapt<jgraphics_path_roundcorners>(), "l", nullptr, 1, 0},
    {"arc", adapt<jgraphics_arc>(), "xyl..", nullptr, 5, 0},
    {"ovalarc", adapt<jgraphics_ovalarc>(), "xyll..", nullptr, 6, 0},
    {"arc_negative", adapt<jgraphics_arc_negative>(), "xyl..", nullptr, 5, 0},
    {"curve_to", adapt<jgraphics_curve_to>(), "xyxyxy", nullptr, 6, 0},
    {"rel_curve_to", adapt<jgraphics_rel_curve_to>(), "uvuvuv", nullptr, 6, 0},
    {"line_to", adapt<jgraphics_line_to>(), "xy", nullptr, 2, 0},
    {"move_to", adapt<jgraphics_move_to>(), "xy", nullptr, 2, 0},
    {"rel_line_to", adapt<jgraphics_rel_line_to>(), "uv", nullptr, 2, 0},
    {"rel_move_to", adapt<jgraphics_rel_move_to>(), "uv", nullptr, 2, 0},
    {"rectangle", adapt<jgraphics_rectangle>(), "xyll", nullptr, 4, 1},
    {"rectangle_rounded", adapt<jgraphics_rectangle_rounded>(), "xyllll", nullptr, 6, 1},
    {"ellipse", adapt<jgraphics_ellipse>(), "xyll", nullptr, 4, 1},
    {"set_font_size", adapt<jgraphics_set_font_size>(), nullptr, nullptr, 1, 0},
    {"show_text", nullptr, nullptr, handle_text, 1, 0},
    {"text_path", nullptr, nullptr, handle_text, 1, 0},
    {"translate", adapt<jgraphics_translate>(), "tt", nullptr, 2, 0},
    {"scale", adapt<jgraphics_scale>(), nullptr, nullptr, 2, 0},
    {"rotate", adapt<jgraphics_rotate>(), nullptr, nullptr, 1, 0},
    {"transform", nullptr, nullptr, handle_matrix, 6, 0},
    {"set_matrix", nullptr, nullptr, handle_matrix, 6, 0},
    {"identity_matrix", adapt<jgraphics_identity_matrix>(), nullptr, nullptr, 0, 0},
    {"save", adapt<jgraphics_save>(), nullptr, nullptr, 0, 0},
    {"restore", adapt<jgraphics_restore>(), nullptr, nullptr, 0, 0},
    {"push_group", adapt<jgraphics_push_group>(), nullptr, nullptr, 0, 0},
    {"pop_group_to_source", adapt<jgraphics_pop_group_to_source>(), nullptr, nullptr, 0, 0},
    {"set_source_rgba", adapt<jgraphics_set_source_rgba>(), nullptr, nullptr, 4, 0},
    {"set_source_rgb", adapt<jgraphics_set_source_rgb>(), nullptr, nullptr, 3, 0},
    {"set_source", nullptr, nullptr, handle_set_source, 1, 0},
    {"set_source_surface", nullptr, nullptr, mgraphics_set_source_surface, 1, 0},
    {"scale_source_rgba", adapt<jgraphics_scale_source_rgba>(), nullptr, nullptr, 4, 0},
    {"translate_source_rgba", adapt<jgraphics_translate_source_rgba>(), nullptr, nullptr, 4, 0},
    {"set_line_cap", nullptr, nullptr, handle_set_line_cap, 1, 0},
    {"set_line_join", nullptr, nullptr, handle_set_line_join, 1, 0},
    {"set_line_width", adapt<jgraphics_set_line_width>(), "l", nullptr, 1, 0},
    {"fill", adapt<jgraphics_fill>(), nullptr, nullptr, 0, 0},
    {"fill_preserve", adapt<jgraphics_fill_preserve>(), nullptr, nullptr, 0, 0},
    {"fill_with_alpha", adapt<jgraphics_fill_with_alpha>(), nullptr, nullptr, 1, 0},
    {"fill_preserve_with_alpha", adapt<jgraphics_fill_preserve_with_alpha>(), nullptr, nullptr, 1, 0},
    {"paint", adapt<jgraphics_paint>(), nullptr, nullptr, 0, 0},
    {"paint_with_alpha", adapt<jgraphics_paint_with_alpha>(), nullptr, nullptr, 1, 0},
    {"stroke", adapt<jgraphics_stroke>(), nullptr, nullptr, 0, 0},
    {"stroke_preserve", adapt<jgraphics_stroke_preserve>(), nullptr, nullptr, 0, 0},
    {"stroke_with_alpha", adapt<jgraphics_stroke_with_alpha>(), nullptr, nullptr, 1, 0},
    {"stroke_preserve_with_alpha", adapt<jgraphics_stroke_preserve_with_alpha>(), nullptr, nullptr, 1, 0},
    {"set_dash", nullptr, nullptr, handle_set_dash, 2, 0},
};
// clang-format on
constexpr size_t k_record_count = sizeof(k_records) / sizeof(k_records[0]);
// Filled by index from k_records. The hash table points into this array, so it has to outlive the
// table and its elements must not move.
MethodRecord s_records[k_record_count];

// Gives null for an unknown name and before set-up; a lookup result of 0 means found.
const MethodRecord *record_of(t_symbol *name)
{
    t_object *r = nullptr;
    if (!s_jgraphics_methods || hashtab_lookup(s_jgraphics_methods, name, &r) != 0)
        return nullptr;
    return reinterpret_cast<const MethodRecord *>(r);
}

// ---------------------------------------------------------------- handlers

// 1 for the first word, 2 for the second, 0 for any other.
long cap_or_join(t_symbol *s, t_symbol *one, t_symbol *two)
{
    return s == one ? 1 : s == two ? 2 : 0;
}

void handle_set_line_cap(t_mgraphics *x, t_symbol *, long, t_atom *av)
{
    const auto &k = mgraphics_syms();
    // An unknown word gives 0, the value m_get_line_cap reports as butt; round is 1 and square is
    // 2.
    jgraphics_set_line_cap(x->context, (int32_t)cap_or_join(atom_getsym(av), k.round, k.square));
}

void handle_set_line_join(t_mgraphics *x, t_symbol *, long, t_atom *av)
{
    const auto &k = mgraphics_syms();
    jgraphics_set_line_join(x->context, (int32_t)cap_or_join(atom_getsym(av), k.round, k.bevel));
}

void handle_text(t_mgraphics *x, t_symbol *s, long, t_atom *av)
{
    const char *text = atom_getsym(av)->name;
    // Two messages share this handler, so the selector decides between drawing the text and adding
    // its outline to the path.
    if (s == gensym("show_text"))
        jgraphics_show_text(x->context, text);
    else
        jgraphics_text_path(x->context, text);
}

void handle_matrix(t_mgraphics *x, t_symbol *s, long ac, t_atom *av)
{
    // Starts as the identity, in the order xx, yx, xy, yy, x0, y0. The dispatcher has already
    // required six arguments; further ones are ignored.
    double v[6] = {1, 0, 0, 1, 0, 0};
    for (long i = 0; i < ac && i < 6; i++)
        v[i] = mgraphics_filter(atom_getfloat(av + i));
    // Only the offsets are positions, so the other four stay as they are. At height 100 an offset
    // of 0.5 becomes 25, and m_get_matrix turns 25 back into 0.5.
    if (x->relative_coords)
        v[4] *= halfh(x), v[5] *= halfh(x);
    t_jmatrix m;
    jgraphics_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    if (s == gensym("transform"))
        jgraphics_transform(x->context, &m);
    else
        jgraphics_set_matrix(x->context, &m);
}

void handle_set_source(t_mgraphics *x, t_symbol *, long, t_atom *av)
{
    // An argument that is not a pattern object, or a pattern object holding no pattern, leaves the
    // current source in place.
    auto *p = (t_mgraphics_pattern *)mgraphics_object_of(av, mgraphics_syms().mgraphics_pattern);
    if (p && p->pattern)
        jgraphics_set_source(x->context, p->pattern);
}

void handle_set_dash(t_mgraphics *x, t_symbol *, long, t_atom *av)
{
    // Reading the second atom relies on the dispatcher having checked for two arguments.
    double d[2] = {mgraphics_filter(atom_getfloat(av)), mgraphics_filter(atom_getfloat(av + 1))};
    // Two zeros switch dashing off; the null array with a count of 0 means a solid line.
    if (d[0] == 0 && d[1] == 0)
        jgraphics_set_dash(x->context, nullptr, 0, 0);
    else
        jgraphics_set_dash(x->context, d, 2, 0);
}

// ---------------------------------------------------------------- results

// A list result goes back as a new atomarray; with no result atom it is
// computed and dropped.
void return_floats(t_atom *rv, std::initializer_list<double> values)
{
    mgraphics_return_floats(rv, values.begin(), (long)values.size());
}

// The reverse of the 'x' and 'y' cases in convert_args. On a 200 by 100 surface the pixel (100,
// 25) becomes 2 * 2 * 100 / 200 - 2 = 0 and 1 - 2 * 25 / 100 = 0.5.
void point_back(const t_mgraphics *x, double *px, double *py)
{
    // Pixel values stay as they are when relative coordinates are off or the height is 0, which
    // could not be divided by.
    if (!x->relative_coords || !x->size[1])
        return;
    const double w = (double)x->size[0], h = (double)x->size[1], a = aspect(x);
    *px = 2 * a * *px / w - a;
    *py = 1 - 2 * *py / h;
}

// Erases a function's type so that it can be registered. The argument types given at registration
// must fit the real signature, because the compiler can no longer check it.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// ---------------------------------------------------------------- messages

void m_init(t_mgraphics *x)
{
    // Reverses the two defaults set by mgraphics_new, which are autosketch on and autopaint off.
    x->autosketch = 0;
    x->autopaint = 1;
}

// Wraps a copy of the current path in a new object. With no context, path or object the result
// atom is left untouched, yet the return is still 0.
t_kiv_err m_copy_path(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->context)
        return 0;
    t_jpath *p = jgraphics_copy_path(x->context);
    if (!p)
        return 0;
    auto *o = (t_mgraphics_path *)object_new_typed(gensym("nobox"), mgraphics_syms().mgraphics_path, 0, nullptr);
    if (!o) {
        // Nothing else holds the copy yet, so it has to be destroyed here when no object can take
        // it.
        jgraphics_path_destroy(p);
        return 0;
    }
    o->path = p;
    // With a result atom the object goes to the caller; without one nobody would hold it, so it is
    // freed at once.
    if (rv)
        atom_setobj(rv, &o->ob);
    else
        object_free(o);
    return 0;
}

void m_append_path(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    // This message does not pass through the dispatcher, so it checks its own argument count
    // before reading the atom.
    auto *o = ac > 0 ? (t_mgraphics_path *)mgraphics_object_of(av, mgraphics_syms().mgraphics_path) : nullptr;
    if (x->context && o && o->path)
        jgraphics_append_path(x->context, o->path);
}

// Without a context the result is still a list, 0 and 0, where m_font_extents and others return -1
// and no list.
t_kiv_err m_get_current_point(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    double px = 0, py = 0;
    if (x->context) {
        jgraphics_get_current_point(x->context, &px, &py);
        point_back(x, &px, &py);
    }
    return_floats(rv, {px, py});
    return 0;
}

void m_select_font_face(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    if (!x->context || ac < 1)
        return;
    long slant = 0, weight = 0;
    // At most two words after the font name are read, in either order: "bold italic" and "italic
    // bold" both set weight and slant. Other words are ignored.
    for (long i = 1; i < ac && i < 3; i++) {
        t_symbol *w = atom_getsym(av + i);
        if (w == mgraphics_syms().italic)
            slant = 1;
        if (w == mgraphics_syms().bold)
            weight = 1;
    }
    jgraphics_select_font_face(x->context, atom_getsym(av)->name, slant, weight);
}

t_kiv_err m_font_extents(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->context)
        return -1;
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(x->context, &e);
    return_floats(rv, {e.ascent, e.descent, e.height});
    return 0;
}

t_kiv_err m_text_measure(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    if (!x->context)
        return -1;
    double w = 0, h = 0;
    jgraphics_text_measure(x->context, ac > 0 ? atom_getsym(av)->name : "", &w, &h);
    return_floats(rv, {w, h});
    return 0;
}

// Returns the font names as an atomarray of symbols. When there are none it posts an error on the
// object, leaves the result atom alone and still returns 0.
t_kiv_err m_getfontlist(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!rv)
        return -1;
    long count = 0;
    t_symbol **list = nullptr;
    const t_kiv_err err = jfont_getfontlist(&count, &list);
    if (err)
        return err;
    if (count <= 0) {
        object_error(&x->ob, "no fonts available");
    } else {
        auto *av = (t_atom *)sysmem_newptr(count * (long)sizeof(t_atom));
        if (av) {
            for (long i = 0; i < count; i++)
                atom_setsym(av + i, list[i]);
            // The temporary atoms are freed on the next line, so this depends on atomarray_new
            // keeping its own copy.
            atom_setobj(rv, (t_object *)atomarray_new(count, av));
            sysmem_freeptr(av);
        }
    }
    // The list of names belongs to this method once the call has succeeded, and is freed even when
    // its count is 0.
    if (list)
        sysmem_freeptr(list);
    return 0;
}

t_kiv_err m_get_matrix(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->context)
        return -1;
    t_jmatrix m;
    jgraphics_get_matrix(x->context, &m);
    // Undoes the offset scaling of handle_matrix: the factor is 2 / height, so at height 100 an
    // offset of 25 is returned as 0.5.
    double k = 1;
    if (x->relative_coords && x->size[1])
        k = 2 / (double)x->size[1];
    return_floats(rv, {m.xx, m.yx, m.xy, m.yy, m.x0 * k, m.y0 * k});
    return 0;
}

// Sends the point (0, 0) through the given conversion, so the result is that transform's offset.
// In absolute coordinates, after a translate of 10 20 from the identity, user_to_device gives 10
// 20 and device_to_user gives -10 -20.
t_kiv_err map_origin(t_mgraphics *x, t_atom *rv, void (*map)(t_jgraphics *, double *, double *))
{
    double px = 0, py = 0;
    if (x->context) {
        map(x->context, &px, &py);
        point_back(x, &px, &py);
    }
    return_floats(rv, {px, py});
    return 0;
}

t_kiv_err m_user_to_device(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    return map_origin(x, rv, jgraphics_user_to_device);
}

t_kiv_err m_device_to_user(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    return map_origin(x, rv, jgraphics_device_to_user);
}

t_jsurface *m_get_surface_private(t_mgraphics *x)
{
    return x->context ? jgraphics_get_target(x->context) : nullptr;
}

t_kiv_err m_pop_group(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->context)
        return 0;
    // The popped pattern is handed over whether or not there is a result atom;
    // mgraphics_return_pattern destroys it when nobody can receive it.
    mgraphics_return_pattern(rv, jgraphics_pop_group(x->context));
    return 0;
}

t_kiv_err return_word(t_mgraphics *x, t_atom *rv, int32_t (*get)(t_jgraphics *), t_symbol *a, t_symbol *b,
                      t_symbol *c)
{
    if (!rv)
        return -1;
    const int32_t v = x->context ? get(x->context) : 0;
    // Word a serves for 0, for any number other than 1 and 2, and for an object without a context.
    atom_setsym(rv, v == 1 ? b : v == 2 ? c : a);
    return 0;
}

t_kiv_err m_get_line_cap(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    const auto &k = mgraphics_syms();
    return return_word(x, rv, jgraphics_get_line_cap, k.butt, k.round, k.square);
}

t_kiv_err m_get_line_join(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    const auto &k = mgraphics_syms();
    return return_word(x, rv, jgraphics_get_line_join, k.miter, k.round, k.bevel);
}

t_kiv_err m_get_line_width(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->context)
        return -1;
    if (rv)
        atom_setfloat(rv, jgraphics_get_line_width(x->context));
    return 0;
}

t_kiv_err m_in_fill(t_mgraphics *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    // The dispatcher's count check does not cover this message, and both atoms are read below.
    if (ac < 2) {
        error("mgraphics: in_fill needs x and y args");
        return -1;
    }
    if (!x->context)
        return -1;
    double v[2] = {mgraphics_filter(atom_getfloat(av)), mgraphics_filter(atom_getfloat(av + 1))};
    // The path is held in pixels, so a relative point must be converted before the test: on a 200
    // by 100 surface (0, 0) is tested as (100, 50).
    if (x->relative_coords)
        convert_args(x, "xy", v, 2);
    const long in = jgraphics_in_fill(x->context, v[0], v[1]);
    if (rv)
        atom_setlong(rv, in);
    return 0;
}

t_kiv_err m_fill_extents(t_mgraphics *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    if (!x->context)
        return -1;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_fill_extents(x->context, &x1, &y1, &x2, &y2);
    // Each corner is converted by itself, so with relative coordinates the first y is the larger
    // one. On a 200 by 100 surface, pixel extents 50 25 150 75 come back as -1 0.5 1 -0.5.
    point_back(x, &x1, &y1);
    point_back(x, &x2, &y2);
    return_floats(rv, {x1, y1, x2, y2});
    return 0;
}

void m_redraw(t_mgraphics *x)
{
    // An object drawing on a surface of its own has no box to repaint.
    if (x->owner)
        jbox_redraw(x->owner);
}

// The class's own function for the message, or null.
method class_method_of(t_kivclass *c, t_symbol *sel)
{
    t_messlist *m = class_mess(c, sel);
    // An entry found under a different symbol counts as no method.
    return m && m->sym == sel ? m->fun : nullptr;
}

// Runs the paint method of the owner's class into this object's context. It needs the view as well
// as the context, since paint takes the view as its argument.
void m_parentpaint(t_mgraphics *x)
{
    if (!x->owner || !x->context || !x->view)
        return;
    t_kivclass *c = object_class(x->owner);
    // Classes with a newpatcherview method of their own are left out; nothing is painted for them.
    if (!c || class_method_of(c, gensym("newpatcherview")))
        return;
    method paint = class_method_of(c, gensym("paint"));
    // The save and restore pair keeps changes the owner's paint makes to the drawing state from
    // leaking into the script's later drawing.
    jgraphics_save(x->context);
    // The stored pointer has lost its type, so it is cast back to the two-argument form that paint
    // must have.
    if (paint)
        reinterpret_cast<void (*)(t_object *, t_object *)>(reinterpret_cast<void (*)()>(paint))(x->owner, x->view);
    jgraphics_restore(x->context);
}

void m_attr_setfill(t_mgraphics *x, t_symbol *, long ac, t_atom *av)
{
    if (!x->context || !x->owner)
        return;
    t_rect r = {0, 0, (double)x->size[0], (double)x->size[1]};
    // Only a name followed by all four numbers sets the rectangle. With fewer arguments the whole
    // drawing area is used.
    if (ac >= 5)
        r = {atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
    t_symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    if (name && name != gensym(""))
        jgraphics_attr_setfill(x->owner, x->context, name, &r);
}

void m_clear_surface(t_mgraphics *x)
{
    // Clears the area given by size, from the top left corner.
    if (x->surface)
        jgraphics_image_surface_clear(x->surface, 0, 0, (int)x->size[0], (int)x->size[1]);
}

// ---------------------------------------------------------------- attributes

t_kiv_err textfieldvisible_get(t_mgraphics *x, void *, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -1;
    // Without an owner or a text field the attribute reads as 0.
    t_object *tf = x->owner ? jbox_get_textfield(x->owner) : nullptr;
    atom_setlong(*av, tf ? object_attr_getchar(tf, gensym("visible")) : 0);
    *ac = 1;
    return 0;
}

t_kiv_err textfieldvisible_set(t_mgraphics *x, void *, long ac, t_atom *av)
{
    t_object *tf = x->owner ? jbox_get_textfield(x->owner) : nullptr;
    if (!tf || ac < 1 || !av)
        return 0;
    // The value is narrowed before the comparison below, so the test and the write use the same
    // number.
    const char v = (char)atom_getlong(av);
    // Setting the value it already has returns early and causes no redraw.
    if (object_attr_getchar(tf, gensym("visible")) == v)
        return 0;
    object_attr_setchar(tf, gensym("visible"), v);
    jbox_redraw(x->owner);
    return 0;
}

void *mgraphics_new_method(t_symbol *s, long argc, t_atom *argv)
{
    return mgraphics_new(s, argc, argv);
}

} // namespace

// ---------------------------------------------------------------- shared within the layer

const t_mgraphics_syms &mgraphics_syms()
{
    // Built on the first call and kept. gensym gives the same pointer for the same text, which is
    // why the rest of the code can compare symbols with ==.
    static const t_mgraphics_syms k = [] {
        t_mgraphics_syms s;
        s.atomarray = gensym("atomarray"), s.butt = gensym("butt"), s.round = gensym("round");
        s.square = gensym("square"), s.miter = gensym("miter"), s.bevel = gensym("bevel");
        s.bold = gensym("bold"), s.italic = gensym("italic"), s.none = gensym("none");
        s.repeat = gensym("repeat"), s.reflect = gensym("reflect"), s.pad = gensym("pad");
        s.solid = gensym("solid"), s.surface = gensym("surface"), s.linear = gensym("linear");
        s.radial = gensym("radial"), s.get_image_surface = gensym("get_image_surface");
        s.sketch_image = gensym("sketch_image"), s.mgraphics_pattern = gensym("mgraphics_pattern");
        s.mgraphics_path = gensym("mgraphics_path"), s.mgraphics_svg = gensym("mgraphics_svg");
        s.glimra = gensym("glimra");
        return s;
    }();
    return k;
}

// Replaces numbers too large or not finite by 0 before they reach the drawing calls. The limit is
// about 8.99e307, so 8e307 passes, while 1e308 and -1e308 become 0.
double mgraphics_filter(double v)
{
    // Magnitudes from 2^1023 up, infinities and NaNs: an exponent field of
    // 2046 or 2047.
    return (std::isfinite(v) && std::fabs(v) < 0x1p1023) ? v : 0;
}

// Gives the object only when its class name is cls. Callers cast the result to that class's struct
// on the strength of this test, so cls and the cast must agree.
t_object *mgraphics_object_of(const t_atom *a, t_symbol *cls)
{
    if (!a || atom_gettype(a) != A_OBJ)
        return nullptr;
    auto *o = (t_object *)atom_getobj(a);
    return o && object_classname(o) == cls ? o : nullptr;
}

// Converts whatever relative_coords says, so the caller has to test that setting first.
void mgraphics_convert_rect(const t_mgraphics *x, t_rect *r)
{
    double v[4] = {r->x, r->y, r->width, r->height};
    convert_args(x, "xyll", v, 4);
    *r = {v[0], v[1], v[2], v[3]};
}

void mgraphics_return_floats(t_atom *rv, const double *v, long n)
{
    if (!rv)
        return;
    // Room for six values, as many as get_matrix returns; further ones are dropped. The array
    // lives on the stack, so atomarray_new must not keep a pointer to it.
    t_atom av[6];
    for (long i = 0; i < n && i < 6; i++)
        atom_setfloat(av + i, v[i]);
    atom_setobj(rv, (t_object *)atomarray_new(n < 6 ? n : 6, av));
}

void mgraphics_method_atomex(t_kivclass *c, const char *name)
{
    // Finds the method's own object, so the method must already be in the class; otherwise nothing
    // is marked.
    t_object *m = class_getmethod_object(c, gensym(name));
    if (m)
        object_addattr_parse(m, "atomex", gensym("long"), 0, "1");
}

// Takes over the pattern on every path: it ends in a new object given to the caller, or it is
// destroyed. Callers must not use or free it afterwards.
void mgraphics_return_pattern(t_atom *rv, t_jpattern *p)
{
    // A null pattern leaves the result atom as it was.
    if (!p)
        return;
    if (!rv) {
        jgraphics_pattern_destroy(p);
        return;
    }
    auto *o =
        (t_mgraphics_pattern *)object_new_typed(gensym("nobox"), mgraphics_syms().mgraphics_pattern, 0, nullptr);
    if (!o) {
        jgraphics_pattern_destroy(p);
        return;
    }
    o->pattern = p;
    atom_setobj(rv, &o->ob);
}

// ---------------------------------------------------------------- set-up and life

void mgraphics_initclass(void)
{
    // Every mgraphics_new calls this, so later calls must return at once and not register the
    // class again.
    if (s_mgraphics_class)
        return;
    mgraphics_syms();
    s_jgraphics_methods = hashtab_new(29);
    for (size_t i = 0; i < k_record_count; i++) {
        const RecordSpec &r = k_records[i];
        // The record is filled before it is stored, because its symbol is the key.
        s_records[i] = {gensym(r.name), r.draw, r.convert, r.handler, r.count, r.autofill};
        // A plain value: the table never frees the records.
        hashtab_storeflags(s_jgraphics_methods, s_records[i].name, reinterpret_cast<t_object *>(&s_records[i]), 2);
    }

    t_kivclass *c = class_new("mgraphics", fm(mgraphics_new_method), fm(mgraphics_free), sizeof(t_mgraphics),
                              nullptr, A_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_mgraphics, obex));
    // All table names share one function. The dispatcher tells them apart by the selector it
    // receives, so a new row in k_records is registered without further code.
    for (const RecordSpec &r : k_records)
        class_addmethod(c, fm(mgraphics_call_jgraphics_method), r.name, A_GIMME, 0);

    // These functions take a result atom as their last argument, which A_GIMMEBACK supplies. The
    // typed member makes the compiler reject a function of another shape before fm erases its
    // type.
    const struct {
        const char *name;
        t_kiv_err (*fn)(t_mgraphics *, t_symbol *, long, t_atom *, t_atom *);
    } returning[] = {
        {"copy_path", m_copy_path},
        {"get_current_point", m_get_current_point},
        {"font_extents", m_font_extents},
        {"text_measure", m_text_measure},
        {"getfontlist", m_getfontlist},
        {"pattern_create_rgba", mgraphics_pattern_create_rgba},
        {"pattern_create_for_surface", mgraphics_pattern_create_for_surface},
        {"pattern_create_linear", mgraphics_pattern_create_linear},
        {"pattern_create_radial", mgraphics_pattern_create_radial},
        {"get_matrix", m_get_matrix},
        {"user_to_device", m_user_to_device},
        {"device_to_user", m_device_to_user},
        {"pop_group", m_pop_group},
        {"get_line_cap", m_get_line_cap},
        {"get_line_join", m_get_line_join},
        {"get_line_width", m_get_line_width},
        {"in_fill", m_in_fill},
        {"fill_extents", m_fill_extents},
    };
    for (const auto &m : returning)
        class_addmethod(c, fm(m.fn), m.name, A_GIMMEBACK, 0);

    // The same arrangement for messages without a result: the functions here have no result atom
    // and are registered with A_GIMME.
    const struct {
        const char *name;
        void (*fn)(t_mgraphics *, t_symbol *, long, t_atom *);
    } lists[] = {
        {"append_path", m_append_path},
        {"select_font_face", m_select_font_face},
        {"attr_setfill", m_attr_setfill},
        {"image_surface_draw", mgraphics_image_surface_draw},
        {"image_surface_draw_fast", mgraphics_image_surface_draw_fast},
        {"svg_render", mgraphics_svg_render},
    };
    for (const auto &m : lists)
        class_addmethod(c, fm(m.fn), m.name, A_GIMME, 0);
    class_addmethod(c, fm(m_init), "init", 0);
    class_addmethod(c, fm(m_redraw), "redraw", 0);
    class_addmethod(c, fm(m_parentpaint), "parentpaint", 0);
    class_addmethod(c, fm(m_clear_surface), "clear_surface", 0);
    class_addmethod(c, fm(m_get_surface_private), "get_surface_private", A_CANT, 0);

    // These attributes are read and written straight in the struct through their offsets, with no
    // accessor, so the fields must keep the type named here.
    for (auto [name, off] : {std::pair{"autosketch", offsetof(t_mgraphics, autosketch)},
                             std::pair{"autopaint", offsetof(t_mgraphics, autopaint)},
                             std::pair{"autofill", offsetof(t_mgraphics, autofill)},
                             std::pair{"relative_coords", offsetof(t_mgraphics, relative_coords)}})
        class_addattr(c, attr_offset_new(name, gensym("long"), 0, nullptr, nullptr, (long)off));
    class_addattr(c, attr_offset_new("jgraphics", gensym("object"), 0x300, nullptr, nullptr,
                                     offsetof(t_mgraphics, context)));
    class_addattr(c, attr_offset_new("view", gensym("object"), 0x300, nullptr, nullptr, offsetof(t_mgraphics, view)));
    class_addattr(c, attr_offset_array_new("size", gensym("long"), 2, 0, nullptr, nullptr, 0,
                                           offsetof(t_mgraphics, size)));
    // Has accessors instead of an offset, as the value lives in the owner's text field and not in
    // this object.
    class_addattr(c, attribute_new("textfieldvisible", gensym("long"), 0, fm(textfieldvisible_get),
                                   fm(textfieldvisible_set)));
    // The name space has to match the one passed to object_new_typed in this layer.
    class_register(gensym("nobox"), c);
    s_mgraphics_class = c;
    // Comes after the loop that added svg_render, since it looks the method up.
    mgraphics_method_atomex(c, "svg_render");

    mgraphics_objects_initclass();
}

// An object atom as first argument makes an object that works for that owner; otherwise the
// arguments are a size. No arguments give 64 by 64, a single 100 gives 100 by 100, and 100 0 gives
// 100 by 1.
t_mgraphics *mgraphics_new(t_symbol *, long argc, t_atom *argv)
{
    mgraphics_initclass();
    auto *x = (t_mgraphics *)object_alloc(s_mgraphics_class);
    if (!x)
        return nullptr;
    x->autosketch = 1;
    x->autopaint = 0;
    x->autofill = 0;
    x->context = nullptr, x->surface = nullptr, x->owner = nullptr;
    long w = 64, h = 64;
    if (argc > 0 && argv && atom_gettype(argv) == A_OBJ) {
        x->owner = (t_object *)atom_getobj(argv);
        // The owner form returns with a null context and surface. Until a context is set, messages
        // sent through the dispatcher only post an error.
        if (x->owner)
            return x;
    }
    if (argc > 0 && argv) {
        w = (long)atom_getlong(argv);
        h = argc > 1 ? (long)atom_getlong(argv + 1) : w;
        w = w > 0 ? w : 1;
        h = h > 0 ? h : 1;
    }
    // A size the layer refuses leaves the object without a context: its
    // messages then say so.
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    // A context is made only over a surface that exists. The size below is stored in either case.
    x->context = x->surface ? jgraphics_create(x->surface) : nullptr;
    x->size[0] = w, x->size[1] = h;
    return x;
}

// Frees the context and surface only when the object made them itself; with an owner they are left
// alone.
void mgraphics_free(t_mgraphics *x)
{
    if (x->owner)
        return;
    // The context draws on the surface, so it goes first.
    if (x->context)
        jgraphics_destroy(x->context);
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->context = nullptr, x->surface = nullptr;
}

// Carries out one table message. On a 200 by 100 surface with relative coordinates, "rectangle 0 0
// 1 1" has the spec xyll and is drawn at 100, 50 with a size of 50 by 50.
void mgraphics_call_jgraphics_method(t_mgraphics *x, t_symbol *s, long argc, t_atom *argv)
{
    const MethodRecord *r = record_of(s);
    if (!r) {
        error("mgraphics: %s is an unrecognized method", s ? s->name : "");
        return;
    }
    // Handlers rely on this check: they read as many atoms as their record's count without testing
    // again. Extra arguments are not an error.
    if (argc < r->count) {
        error("mgraphics: not enough arguments for %s", s->name);
        return;
    }
    if (!x->context) {
        error("mgraphics: no jgraphics context");
        return;
    }
    if (r->handler) {
        // A handler gets the atoms as sent, so filtering and any coordinate conversion are its own
        // job.
        r->handler(x, s, argc, argv);
    } else if (r->draw) {
        double v[6] = {0, 0, 0, 0, 0, 0};
        // Filtered before conversion, so an infinite argument enters the arithmetic as 0.
        for (long i = 0; i < r->count; i++)
            v[i] = mgraphics_filter(atom_getfloat(argv + i));
        if (x->relative_coords && r->convert) {
            convert_args(x, r->convert, v, r->count);
            // A zero height gives values that are not finite: drawn as 0.
            for (long i = 0; i < r->count; i++)
                v[i] = mgraphics_filter(v[i]);
        }
        r->draw(x->context, v);
    }
    // Filling comes after the shape has been added to the path, and only if both the record and
    // the object ask for it: rectangle, rectangle_rounded and ellipse.
    if (r->autofill && x->autofill)
        jgraphics_fill(x->context);
}
