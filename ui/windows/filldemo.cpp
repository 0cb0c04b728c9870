// The fill demo box: shows its `bgcolor` fill and, in edit mode, lets the
// gradient be edited on it: round handles at the start and end points, and
// a smaller one on the line between them for the midpoint (proportion).
// The colour pop-up makes a hidden one as its gradient editor and follows
// its notifications ("drag_start", "fill_dictionary_changed", "drag_end").
#include "kiv.h"
#include "kiv_fill.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_style.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/filldemo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

// Paints the box's fill and, in edit mode, turns mouse drags on the gradient's handles into a
// changed bgcolor attribute. Points are kept as proportions of the box, while the mouse speaks in
// pixels, so painting stores the pixel size and handle line length that the mouse methods then
// work with. A drag changes the box's own fill, writes it back to the attribute, tells the clients
// and redraws. An attribute change reported to the box is read into that fill again. The class has
// to be set up by filldemo_initclass before a box can be made.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The t_jbox comes first because the code hands &x->b.ob to the object calls and gets the same
// address back as a t_filldemo. Attributes reach fill and editmode by offsetof, so their types
// must match the types declared in filldemo_initclass.
struct t_filldemo {
    t_jbox b;
    char editmode;
    int32_t target; // -1 none, 0 start, 1 end, 2 proportion
    t_fillspec fill;
    // Indexed like the handles: 0 start, 1 end. Only the colour of the handle's ring depends on
    // it; visible_point tests the point itself.
    char outside[2];
    t_pt visible[2]; // handle positions, in proportions of the box
    double width, height;
    double length; // of the handle line at the last paint
};

t_kivclass *s_class = nullptr;

// The result is used as a pair, [0] for x and [1] for y, so each y must directly follow its x in
// t_fillspec. Any k other than 0 gives the end point, so the proportion handle (2) must be dealt
// with before calling.
double *point_of(t_filldemo *x, int k)
{
    return k == 0 ? &x->fill.pt1_x : &x->fill.pt2_x;
}

// The edges count as inside: 0 and 1 are not outside, 1.01 is.
bool is_outside(double px, double py)
{
    return px < 0 || px > 1 || py < 0 || py > 1;
}

void recompute_outside(t_filldemo *x)
{
    x->outside[0] = is_outside(x->fill.pt1_x, x->fill.pt1_y);
    x->outside[1] = is_outside(x->fill.pt2_x, x->fill.pt2_y);
}

// Where handle k shows: the point, or where the gradient line crosses the
// unit square when the point lies outside it (with both outside, the other
// end is its last visible place kept just inside).
t_pt visible_point(t_filldemo *x, int k)
{
    const double *p = point_of(x, k), *q = point_of(x, 1 - k);
    if (!is_outside(p[0], p[1]))
        return x->visible[k] = t_pt{p[0], p[1]};
    // The line is followed from the other end towards p. With q at (0.5, 0.5) and p at (1.5, 0.5),
    // handle k shows at (1, 0.5), on the right edge.
    double ox = q[0], oy = q[1];
    if (is_outside(ox, oy)) {
        ox = std::clamp(x->visible[1 - k].x, 0.01, 0.99);
        oy = std::clamp(x->visible[1 - k].y, 0.01, 0.99);
    }
    double ix = p[0], iy = p[1];
    const t_rect unit{0, 0, 1, 1};
    // When no crossing is found the handle stays where it was last visible.
    if (jgraphics_line_intersects_rect(ox, oy, p[0], p[1], unit, &ix, &iy))
        x->visible[k] = t_pt{ix, iy};
    return x->visible[k];
}

// Proportions to pixels at the last known size: (0.25, 0.5) in a box of 200 by 100 is (50, 50).
t_pt scaled(const t_filldemo *x, t_pt p)
{
    return t_pt{p.x * x->width, p.y * x->height};
}

// Where along the line the proportion handle sits.
double handle_t(const t_filldemo *x)
{
    // The handle keeps 8 pixels away from both ends so that it doesn't vanish under the round
    // ones. At a length of 16 both limits meet at 0.5, and below it they would cross, which
    // std::clamp doesn't allow. At length 100 a proportion of 0.02 shows at 0.08.
    if (x->length <= 16)
        return 0.5;
    return std::clamp(x->fill.proportion, 8 / x->length, 1 - 8 / x->length);
}

void read_fill(t_filldemo *x)
{
    t_fillspec spec;
    // If the attribute can't be read, the fill held so far stays.
    if (object_attr_getfillspec(&x->b.ob, sym("bgcolor"), &spec) == 0) {
        x->fill = spec;
        if (!x->fill.haspoints) {
            // Points from the angle, as the angle setter places them.
            const double th = -x->fill.angle * M_PI / 180;
            // The points lie 0.45 from the centre on opposite sides. The angle is negated because
            // y grows downwards: 0 degrees runs from (0.05, 0.5) to (0.95, 0.5), and 90 degrees
            // from (0.5, 0.95) up to (0.5, 0.05).
            x->fill.pt1_x = 0.5 - 0.45 * std::cos(th);
            x->fill.pt1_y = 0.5 - 0.45 * std::sin(th);
            x->fill.pt2_x = 0.5 + 0.45 * std::cos(th);
            x->fill.pt2_y = 0.5 + 0.45 * std::sin(th);
        }
    }
    recompute_outside(x);
}

// The specification back into the box's own fill.
void write_fill(t_filldemo *x)
{
    t_dictionary *d = dictionary_new();
    // An edit of the handles makes the fill a gradient, whatever it was before.
    x->fill.gradient = 1;
    fillspec_setdictionary(&x->fill, d);
    t_atom a;
    atom_setobj(&a, d);
    object_style_fill_setvalueof(&x->b.ob, sym("bgcolor"), 1, &a);
    // The dictionary is made and freed here, so the atom holding it is good only for the call
    // above.
    object_free(d);
}

void filldemo_paint(t_filldemo *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, x->b.patching_rect.width, x->b.patching_rect.height};
    t_rect got;
    if (jbox_get_rect_for_view(&x->b.ob, view, &got) == 0)
        r = {0, 0, got.width, got.height};
    // Kept for scaled() and drag_to(), which get no view and must convert with the size the user
    // sees.
    x->width = r.width;
    x->height = r.height;
    jgraphics_attr_fillrect(&x->b.ob, g, sym("bgcolor"), &r);
    if (!x->editmode)
        return;
    // These calls also refresh x->visible, which drag_to reads for the proportion handle.
    const t_pt a = scaled(x, visible_point(x, 0)), b = scaled(x, visible_point(x, 1));
    const t_jrgba line{0.8, 0.8, 0.8, 1};
    jgraphics_set_line_width(g, 2);
    jgraphics_set_source_jrgba(g, &line);
    jgraphics_move_to(g, a.x, a.y);
    jgraphics_line_to(g, b.x, b.y);
    jgraphics_stroke(g);
    // Must be stored before handle_t, which divides by it.
    x->length = std::hypot(b.x - a.x, b.y - a.y);
    const double t = handle_t(x);
    jgraphics_ellipse(g, a.x + (b.x - a.x) * t - 3, a.y + (b.y - a.y) * t - 3, 6, 6);
    jgraphics_fill(g);
    const t_pt ends[2] = {a, b};
    for (int k = 0; k < 2; k++) {
        const t_jrgba white{1, 1, 1, 1};
        const t_jrgba ring = x->outside[k] ? t_jrgba{0.85, 0.85, 0.85, 1} : t_jrgba{0.25, 0.25, 0.25, 1};
        jgraphics_ellipse(g, ends[k].x - 4, ends[k].y - 4, 8, 8);
        jgraphics_set_source_jrgba(g, &white);
        // Keeps the ellipse as the current path, so that the stroke below draws the ring around
        // the same shape.
        jgraphics_fill_preserve(g);
        jgraphics_set_source_jrgba(g, &ring);
        jgraphics_set_line_width(g, 2);
        jgraphics_stroke(g);
    }
}

// The hit area is a square of 8 by 8 pixels around the handle, edges included.
bool near(t_pt p, t_pt c)
{
    return std::fabs(p.x - c.x) <= 4 && std::fabs(p.y - c.y) <= 4;
}

// Needs a target of 0, 1 or 2: the callers check for -1 first, since the target indexes outside[]
// below.
void drag_to(t_filldemo *x, t_pt pt)
{
    if (x->target == 2) {
        const t_pt a = scaled(x, x->visible[0]), b = scaled(x, x->visible[1]);
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // The pointer is projected onto the visible line, so moving across it changes nothing.
        // From a = (0, 0) to b = (100, 0), the pointer at (30, 20) gives 3000 / 10000 = 0.3. A
        // line without length gives 0 instead of a division by zero.
        x->fill.proportion = len2 > 0 ? std::clamp(((pt.x - a.x) * dx + (pt.y - a.y) * dy) / len2, 0.01, 0.99) : 0;
    } else {
        double *p = point_of(x, x->target);
        // Not clamped: a point may be dragged out of the box. At a width of 200, x = 250 gives
        // 1.25 and marks the handle as outside.
        p[0] = x->width > 0 ? pt.x / x->width : 0;
        p[1] = x->height > 0 ? pt.y / x->height : 0;
        // Without this, read_fill would replace the dragged points by ones worked out from the
        // angle.
        x->fill.haspoints = 1;
        x->outside[x->target] = pt.x < 0 || pt.y < 0 || pt.x > x->width || pt.y > x->height;
    }
    // Written before the notification, so that a client asking for the fill in response gets the
    // new one.
    write_fill(x);
    object_notify(&x->b.ob, sym("fill_dictionary_changed"), nullptr);
    jbox_redraw(&x->b.ob);
}

void filldemo_mousedown(t_filldemo *x, t_object *, t_pt pt, long)
{
    if (!x->editmode)
        return;
    x->target = -1;
    const t_pt a = scaled(x, visible_point(x, 0)), b = scaled(x, visible_point(x, 1));
    const double t = x->length > 0 ? std::clamp(x->fill.proportion, 8 / x->length, 1 - 8 / x->length) : 0.5;
    // Where handles overlap, the start wins over the end, and both win over the proportion handle.
    if (near(pt, a))
        x->target = 0;
    else if (near(pt, b))
        x->target = 1;
    else if (near(pt, t_pt{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}))
        x->target = 2;
    // Sent even when no handle was hit; the mouse-up sends "drag_end" on the same terms, so
    // clients see a pair as long as edit mode stays on.
    object_notify(&x->b.ob, sym("drag_start"), nullptr);
}

void filldemo_mousedrag(t_filldemo *x, t_object *, t_pt pt, long)
{
    if (x->editmode && x->target != -1)
        drag_to(x, pt);
}

void filldemo_mouseup(t_filldemo *x, t_object *, t_pt pt, long)
{
    if (!x->editmode)
        return;
    if (x->target != -1)
        drag_to(x, pt);
    x->target = -1;
    object_notify(&x->b.ob, sym("drag_end"), nullptr);
}

t_kiv_err filldemo_notify(t_filldemo *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    // Symbols are unique, so names compare by pointer. Changes reported by other senders are
    // ignored.
    if (msg == sym("attr_modified") && sender == &x->b.ob &&
        object_method(data, sym("getname")) == static_cast<void *>(sym("bgcolor")))
        read_fill(x);
    (void)s;
    return 0;
}

t_kiv_err angle_get(t_filldemo *x, t_object *, long *argc, t_atom **argv)
{
    // Without an array from the caller one is allocated and handed over through argv.
    if (!*argc || !*argv) {
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*argv)
            return -4;
    }
    *argc = 1;
    // The factor -180 undoes the negation in angle_set. Points from (0.5, 0.95) to (0.5, 0.05)
    // give 90; adding 360 before fmod brings negative angles into 0 to 360, so -90 becomes 270.
    const double deg = std::atan2(x->fill.pt2_y - x->fill.pt1_y, x->fill.pt2_x - x->fill.pt1_x) * -180 / M_PI;
    atom_setfloat(*argv, std::fmod(deg + 360, 360));
    return 0;
}

t_kiv_err angle_set(t_filldemo *x, t_object *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    const double th = -atom_getfloat(argv) * M_PI / 180;
    x->fill.pt1_x = 0.5 - 0.45 * std::cos(th);
    x->fill.pt1_y = 0.5 - 0.45 * std::sin(th);
    x->fill.pt2_x = 0.5 + 0.45 * std::cos(th);
    x->fill.pt2_y = 0.5 + 0.45 * std::sin(th);
    // Points placed from an angle lie between 0.05 and 0.95, so neither can be outside.
    x->outside[0] = x->outside[1] = 0;
    return 0;
}

t_kiv_err points_set(t_filldemo *x, t_object *, long argc, t_atom *argv)
{
    // Anything but four values is ignored without an error.
    if (argc != 4 || !argv)
        return 0;
    x->fill.pt1_x = atom_getfloat(argv);
    x->fill.pt1_y = atom_getfloat(argv + 1);
    x->fill.pt2_x = atom_getfloat(argv + 2);
    x->fill.pt2_y = atom_getfloat(argv + 3);
    x->fill.haspoints = 1;
    recompute_outside(x);
    write_fill(x);
    jbox_redraw(&x->b.ob);
    return 0;
}

void *filldemo_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_filldemo *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->editmode = 0;
    x->target = -1;
    // The defaults are set before attr_dictionary_process, so that attributes in the dictionary
    // override them.
    x->fill = t_fillspec{};
    x->fill.proportion = 0.5;
    x->fill.haspoints = 1;
    x->outside[0] = x->outside[1] = 0;
    // Gives visible_point a place inside the box to start from if both points are outside at the
    // first paint.
    x->visible[0] = x->visible[1] = t_pt{0.5, 0.5};
    x->length = 0;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    x->width = x->b.patching_rect.width;
    x->height = x->b.patching_rect.height;
    // Comes last, once the dictionary's bgcolor has been applied.
    read_fill(x);
    return x;
}

void filldemo_free(t_filldemo *x)
{
    jbox_free(&x->b);
}

} // namespace

void filldemo_initclass(void)
{
    if (s_class)
        return;
    // A class already registered under this name is taken over instead of being registered twice.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("filldemo"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("filldemo", fm(filldemo_new), fm(filldemo_free), sizeof(t_filldemo), nullptr,
                              A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(filldemo_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(filldemo_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(filldemo_mousedrag), "mousedrag", A_CANT, 0);
    class_addmethod(c, fm(filldemo_mouseup), "mouseup", A_CANT, 0);
    class_addmethod(c, fm(filldemo_notify), "notify", A_CANT, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_filldemo, fill) + offsetof(t_fillspec, color))));
    class_attr_addattr_parse(c, "bgcolor", "style", sym("symbol"), 0, "rgba");
    class_attr_addattr_format(c, "bgcolor", "label", sym("symbol"), 0, "s", sym("Fill"));
    class_attr_addattr_parse(c, "bgcolor", "paint", sym("long"), 0, "1");
    class_attr_setstyle(c, "bgcolor");
    class_attr_stylemap(c, "bgcolor", "bgfillcolor");
    class_attr_setfill(c, "bgcolor", 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("editmode", sym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_filldemo, editmode))));
    // The angle has no field of its own: the getter works it out from the points, and the setter
    // places them.
    class_addattr(c, attr_offset_new("angle", sym("float64"), 0, fm(angle_get), fm(angle_set), 0));
    // Covers four doubles from pt1_x on, so the two points must stay next to each other in
    // t_fillspec, in this order.
    class_addattr(c, attr_offset_array_new("points", sym("float64"), 4, 0, nullptr, fm(points_set), 0,
                                           long(offsetof(t_filldemo, fill) + offsetof(t_fillspec, pt1_x))));
    class_addattr(c, attr_offset_new("proportion", sym("float64"), 0, nullptr, nullptr,
                                     long(offsetof(t_filldemo, fill) + offsetof(t_fillspec, proportion))));
    class_register(sym("box"), c);
    s_class = c;
}
