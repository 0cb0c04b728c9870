// Small boxes the tool windows are built from: an invisible click area that
// tells its listener of clicks, a close button whose clients hear it
// pressed, a box showing an SVG file recoloured for its states, whose
// listeners hear the mouse enter, press, leave and release it, and a bar of
// named, coloured squares (the progress of a tour or a lesson) whose
// clients hear the square under the mouse, clicks on one and its state
// toggled; the hovered square grows to the box's height.
// The SVG box draws its file (found on the search path, else among the
// interface definition's icons) with its colour pairs applied: the global
// pair always, then the pair of its state. The line box draws a rule across
// its rectangle (the palette pop-up's rule and underline); the text box one
// line of text in its font and colour; the panel a filled, rounded
// rectangle behind other boxes.
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jcolor.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatchline.h"
#include "kiv_translation.h"

#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/clickboxes.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace
{

// Turns a function of whatever signature into the generic pointer the class system stores. The
// compiler no longer checks the arguments after this, so the argument types listed beside each
// class_addmethod call have to agree with the function's real parameters.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Symbols are compared by pointer throughout the code below, which relies on gensym giving the
// same pointer for the same text.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The box member comes first here and in the other box types, because the object pointer the class
// system hands to a method is read as the box's own type.
struct t_clickscreen {
    t_jbox b;
    // Set through the "listener" attribute and not owned: freeing the box leaves the listener
    // alone, and the mouse methods test it before each message.
    t_object *listener;
};

// A colour drawn in the file and its replacement.
struct t_svgcolor {
    t_jbox b;
    t_symbol *filename;
    double remap_global[8];
    double remap_off[8];
    double remap_on[8];
    double remap_mouseover[8];
    double remap_mousedown[8];
    t_symbol *dataname;
    t_atom_long dataindex;
    t_atom_long draggable;
    t_atom_long togglemode; // an on state set by "int", drawn with remap_on
    // Stored whatever togglemode says, but the painting looks at it only while togglemode is set.
    char on;
    // Set between mouse enter and mouse leave. While it is set the mouse-over pair is drawn, even
    // for a box that is on.
    char over;
    char dragged; // since the last press: a release then is no click
    char pulsating;
    double pulsestart;       // ms, where the pulse's cycle began
    // Owned by the box: made at the first pulse, stopped and started again for later ones, and
    // deleted in svgcolor_free.
    juce::Timer *pulsetimer; // redraws the box while it pulses
};

// The colour pairs of each state: red, green, blue and alpha of a colour of
// the drawing, then of the colour that replaces it. "off_remap" and
// "mouseover_remap" are the replacing colour alone of the off and mouse-over
// pairs, so that a theme's colour can be linked to them.
struct t_remapattr {
    // One row serves two places: the class setup registers an attribute from it, and
    // svgcolor_setremap finds by the same name where the numbers go and how many are needed. A new
    // row therefore gets both.
    const char *name;
    size_t offset; // of the first number the attribute holds
    long count;
};
// The replacing colour starts after the four doubles of the drawn colour, 32 bytes into a pair.
// "off_remap" thus writes elements 4 to 7 of remap_off and leaves 0 to 3 as they are.
constexpr size_t k_replacing = 4 * sizeof(double);
constexpr t_remapattr k_remaps[] = {
    {"remap_global", offsetof(t_svgcolor, remap_global), 8},
    {"remap_off", offsetof(t_svgcolor, remap_off), 8},
    {"remap_on", offsetof(t_svgcolor, remap_on), 8},
    {"remap_mouseover", offsetof(t_svgcolor, remap_mouseover), 8},
    {"remap_mousedown", offsetof(t_svgcolor, remap_mousedown), 8},
    {"off_remap", offsetof(t_svgcolor, remap_off) + k_replacing, 4},
    {"mouseover_remap", offsetof(t_svgcolor, remap_mouseover) + k_replacing, 4},
};

struct t_closebutton {
    t_jbox b;
};

t_kivclass *s_clickscreen = nullptr;
t_kivclass *s_svgcolor = nullptr;
t_kivclass *s_closebutton = nullptr;

// `init` sets the defaults that the document's attributes then override.
template <class T, class Init = void (*)(T *)>
T *box_new(
    t_kivclass *c, long argc, t_atom *argv, Init init = [](T *) {})
{
    // The constructors work from the dictionary found among the arguments. Without one, or before
    // the class's init function has filled its static pointer, no box is made and the caller gets
    // null.
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c)
        return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The defaults have to be in place before attr_dictionary_process runs. In the other order
    // they would overwrite what the document asked for.
    init(x);
    attr_dictionary_process(&x->b.ob, d);
    // Comes last, once the defaults and the document's attributes are both in place, so the box is
    // not declared ready with half its settings.
    jbox_ready(&x->b);
    return x;
}

// The boxes that own nothing beyond their box part.
template <class T> void box_free(T *x)
{
    // Passed to the class as its free method. A box with something of its own to release needs its
    // own function, as svgcolor_free and rectbar_free are.
    jbox_free(&x->b);
}

// The box's rectangle in the view it is painted in, its patching
// rectangle where the view has none of its own.
t_rect rect_in_view(t_jbox *b, t_object *view)
{
    t_rect r{};
    // A result other than 0 means that the view gave no rectangle, and whatever is in r is then
    // replaced.
    if (jbox_get_rect_for_view(&b->ob, view, &r) != 0)
        r = b->patching_rect;
    return r;
}

void *clickscreen_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = box_new<t_clickscreen>(s_clickscreen, argc, argv);
    return x;
}

// Draws nothing, which is what makes the click area invisible: the boxes beneath it stay in sight.
void clickscreen_paint(t_clickscreen *, t_object *) {}

void clickscreen_mousedown(t_clickscreen *x, t_object *view, t_pt pt, long modifiers)
{
    // The message goes straight to the listener, not to the box's clients. The box itself is
    // passed along, so one listener can serve several areas and tell them apart. The point is a
    // local copy, good only during the call.
    if (x->listener && !object_isnogood(x->listener))
        object_method(x->listener, sym("clickscreen_mousedown"), x, view, &pt, modifiers);
}

// Only a listener that asks for releases hears them: most want the press.
void clickscreen_mouseup(t_clickscreen *x, t_object *view, t_pt pt, long modifiers)
{
    if (x->listener && !object_isnogood(x->listener) && zgetfn(x->listener, sym("clickscreen_mouseup")))
        object_method(x->listener, sym("clickscreen_mouseup"), x, view, &pt, modifiers);
}

// ---------------------------------------------------------------- the check box

struct t_radiogroup {
    t_jbox b;
    // The value is kept at 0 or 1, since both radiogroup_choose and radiogroup_set reduce what
    // they are given to one of these.
    t_atom_long value, itemtype, size;
    t_jrgba activecolor;
    void *outlet;
};

t_kivclass *s_radiogroup = nullptr;

void *radiogroup_new(t_symbol *, long argc, t_atom *argv)
{
    // The outlet is made in the defaults step, before the attributes are read, so it exists by the
    // time a click or an int can reach radiogroup_choose.
    return box_new<t_radiogroup>(s_radiogroup, argc, argv, [](t_radiogroup *x) {
        x->size = 1;
        x->itemtype = 1;
        x->activecolor = {0.2, 0.2, 0.2, 1};
        x->outlet = outlet_new(&x->b.ob, nullptr);
    });
}

void radiogroup_paint(t_radiogroup *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    const t_rect r = rect_in_view(&x->b, view);
    // The square is 2 less than the box's height, counted up to 14, and at least 6. A box 18 high
    // gives 14 - 2 = 12 with 3 above it; a box 6 high gives 4, raised to 6, with nothing above it.
    const double side = std::max(6.0, std::min(r.height, 14.0) - 2);
    const double top = (r.height - side) / 2;
    jgraphics_set_source_jrgba(g, &x->activecolor);
    jgraphics_set_line_width(g, 1);
    // The half-pixel offsets put the centre of the one-pixel line in the middle of a pixel, so
    // that it does not spread over two at normal zoom.
    jgraphics_rectangle(g, 1.5, top + 0.5, side, side);
    jgraphics_stroke(g);
    if (x->value) {
        // The check mark.
        jgraphics_set_line_width(g, 2);
        // The three points are fractions of the square's side, so the mark grows and shrinks with
        // the box.
        jgraphics_move_to(g, 1.5 + side * 0.2, top + side * 0.55);
        jgraphics_line_to(g, 1.5 + side * 0.42, top + side * 0.8);
        jgraphics_line_to(g, 1.5 + side * 0.85, top + side * 0.2);
        jgraphics_stroke(g);
    }
}

// A value set by a click or an int is sent and told (the owner of a
// panel's switch hears it as the attribute's change); "set" only shows it.
void radiogroup_choose(t_radiogroup *x, t_atom_long v)
{
    // Any value other than 0 counts as checked: an int of 5 is stored and sent as 1. The value is
    // stored before the notification, so a client that asks for it at once reads the new one.
    x->value = v != 0;
    jbox_redraw(&x->b.ob);
    object_notify(&x->b.ob, sym("modified"), nullptr);
    outlet_int(x->outlet, x->value);
}

t_kiv_err radiogroup_getvalueof(t_radiogroup *x, long *ac, t_atom **av)
{
    char alloc = 0;
    // Missing pointers and a failed allocation give the same error. The count is written only
    // after the atom holds the value.
    if (!ac || !av || atom_alloc(ac, av, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*av, x->value);
    *ac = 1;
    return KIV_ERR_NONE;
}

void radiogroup_int(t_radiogroup *x, t_atom_long v)
{
    radiogroup_choose(x, v);
}

void radiogroup_set(t_radiogroup *x, t_atom_long v)
{
    // Neither notifies nor sends from the outlet, so a client can show a state in answer to
    // "modified" without setting off another round.
    x->value = v != 0;
    jbox_redraw(&x->b.ob);
}

void radiogroup_mousedown(t_radiogroup *x, t_object *, t_pt, long)
{
    // The switch flips on the press, without waiting for the release.
    radiogroup_choose(x, !x->value);
}

// ---------------------------------------------------------------- the range slider

// Two values, low and high, within min .. min + size - 1, shown as a bar
// along the box's longer side; a press moves the nearer end, a drag keeps
// moving it.
struct t_rslider {
    t_jbox b;
    // Both ends are inclusive and low is never above high after rslider_store, the one function
    // that writes them. The highest value is min + size - 1, so min 0 and size 128 give 0 to 127.
    t_atom_long low, high, min, size;
    t_jrgba color, fgcolor, bordercolor;
    int dragging; // 0 none, 1 the low end, 2 the high end
    void *outlet;
};

t_kivclass *s_rslider = nullptr;

void *rslider_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_rslider>(s_rslider, argc, argv, [](t_rslider *x) {
        x->size = 128;
        x->color = {0.4, 0.6, 0.9, 1};
        x->bordercolor = {0.5, 0.5, 0.5, 1};
        x->outlet = outlet_new(&x->b.ob, nullptr);
    });
}

bool rslider_vertical(const t_rect &r)
{
    // A square box counts as horizontal. Painting and hit testing both ask here, so the bar and
    // the mouse agree on the direction.
    return r.height > r.width;
}

void rslider_paint(t_rslider *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    const t_rect r = rect_in_view(&x->b, view);
    // A size below 1 is treated as 1 here, in rslider_store and in rslider_valueat, which avoids a
    // division by zero and an empty range.
    const double span = double(std::max<t_atom_long>(1, x->size));
    // The high end gets one more unit because it is included in the range. With min 0 and size
    // 128, the values 0 and 127 fill the whole box, from 0 to 1, and low = high = 64 still shows a
    // bar one unit wide, from 64/128 to 65/128.
    const double from = double(x->low - x->min) / span, to = double(x->high - x->min + 1) / span;
    // fgcolor takes the place of color as soon as it is at all opaque; with an alpha of 0 it
    // counts as not given.
    const t_jrgba &fill = x->fgcolor.alpha > 0 ? x->fgcolor : x->color;
    jgraphics_set_source_jrgba(g, &fill);
    // In a vertical slider the low values are at the top, since y grows downwards. rslider_valueat
    // measures the point from the same edge.
    if (rslider_vertical(r))
        jgraphics_rectangle(g, 1, from * r.height, r.width - 2, (to - from) * r.height);
    else
        jgraphics_rectangle(g, from * r.width, 1, (to - from) * r.width, r.height - 2);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &x->bordercolor);
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
}

void rslider_output(t_rslider *x)
{
    // Called after the ends are stored, so that the redraw, the clients told of "modified" and the
    // list sent from the outlet all see the same pair.
    jbox_redraw(&x->b.ob);
    object_notify(&x->b.ob, sym("modified"), nullptr);
    t_atom av[2];
    atom_setlong(av, x->low);
    atom_setlong(av + 1, x->high);
    outlet_list(x->outlet, nullptr, 2, av);
}

// Low and high kept in range and in order.
void rslider_store(t_rslider *x, t_atom_long low, t_atom_long high)
{
    // With min 0 and size 128 this is 127. The size being taken as at least 1 keeps top from
    // falling below min, which std::clamp requires of its bounds.
    const t_atom_long top = x->min + std::max<t_atom_long>(1, x->size) - 1;
    low = std::clamp(low, x->min, top);
    high = std::clamp(high, x->min, top);
    // Ends given the wrong way round are swapped, not refused: 90 and 40 are stored as low 40 and
    // high 90.
    x->low = std::min(low, high);
    x->high = std::max(low, high);
}

void rslider_set(t_rslider *x, t_symbol *, long argc, t_atom *argv)
{
    // Fewer than two numbers change nothing. This shows the new range silently, while rslider_list
    // also notifies the clients and sends the list.
    if (argc >= 2) {
        rslider_store(x, atom_getlong(argv), atom_getlong(argv + 1));
        jbox_redraw(&x->b.ob);
    }
}

void rslider_list(t_rslider *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc >= 2) {
        rslider_store(x, atom_getlong(argv), atom_getlong(argv + 1));
        rslider_output(x);
    }
}

t_atom_long rslider_valueat(t_rslider *x, t_object *view, t_pt pt)
{
    const t_rect r = rect_in_view(&x->b, view);
    // The point as a fraction of the longer side, which is counted as at least one pixel so that a
    // collapsed box does not divide by zero.
    const double along = rslider_vertical(r) ? pt.y / std::max(1.0, r.height) : pt.x / std::max(1.0, r.width);
    // Halfway along a slider of min 0 and size 128 gives 64. The far edge gives 128, one past the
    // highest value, and a drag can leave the box altogether, so the result is not yet in range
    // and rslider_store clamps it.
    return x->min + t_atom_long(along * double(std::max<t_atom_long>(1, x->size)));
}

void rslider_mousedrag(t_rslider *x, t_object *view, t_pt pt, long)
{
    const t_atom_long v = rslider_valueat(x, view, pt);
    if (x->dragging == 1)
        rslider_store(x, v, x->high);
    else if (x->dragging == 2)
        rslider_store(x, x->low, v);
    else
        return;
    // A drag may carry one end past the other, and the store then swaps them, so the drag has to
    // change ends as well. Take low 10 and high 20 with the low end dragged to 25: the store
    // leaves 20 and 25, high is now the value under the mouse, and dragging becomes 2.
    if (x->low == v || x->high == v)
        x->dragging = x->low == v ? 1 : 2;
    rslider_output(x);
}

void rslider_mousedown(t_rslider *x, t_object *view, t_pt pt, long modifiers)
{
    const t_atom_long v = rslider_valueat(x, view, pt);
    // The end nearer to the pressed value is taken, and the low one when both are equally near:
    // with 10 and 20, a press at 15 moves the low end.
    x->dragging = std::llabs(v - x->low) <= std::llabs(v - x->high) ? 1 : 2;
    // The press acts as the first step of a drag, so the chosen end jumps to the mouse at once.
    // dragging has to be set before this, since the drag does nothing while it is 0.
    rslider_mousedrag(x, view, pt, modifiers);
}

void rslider_mouseup(t_rslider *x, t_object *, t_pt, long)
{
    x->dragging = 0;
}

t_kiv_err rslider_getvalueof(t_rslider *x, long *ac, t_atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc_array(2, ac, av, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*av, x->low);
    atom_setlong(*av + 1, x->high);
    *ac = 2;
    return KIV_ERR_NONE;
}

void *svgcolor_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_svgcolor>(s_svgcolor, argc, argv);
}

// The drawings of files that are not on the search path: those among the
// interface definition's icons, loaded once each and kept to the end of the
// program (a table destroyed at exit would drop them while boxes still draw).
t_jsvg *interface_icon(t_symbol *name)
{
    static auto &s_icons = *new std::map<t_symbol *, t_jsvg *>();
    // An entry may hold null. A name that failed to load is remembered too, so a missing file is
    // not looked for again at each repaint.
    if (auto it = s_icons.find(name); it != s_icons.end())
        return it->second;
    t_jsvg *svg = nullptr;
    int16_t interfaces = 0, icons = 0;
    // Each folder is looked up only if the one before it was found. With a folder missing, the
    // drawing stays null.
    if (int16_t support = path_getsupportpath();
        support && path_getpath(support, "interfaces", &interfaces) == 0 && interfaces &&
        path_getpath(interfaces, "icons", &icons) == 0 && icons)
        svg = jsvg_create_from_file(name->name, icons);
    s_icons[name] = svg;
    return svg;
}

t_jsvg *svgcolor_drawing(t_svgcolor *x)
{
    // A box without a file name has no drawing, and svgcolor_paint then leaves it blank.
    if (!x->filename || !*x->filename->name)
        return nullptr;
    t_jsvg *svg = nullptr;
    // The cached drawing found on the search path comes first. The icons are tried only when that
    // leaves null, so a file on the path hides an icon of the same name.
    jsvg_load_cached(x->filename, &svg);
    return svg ? svg : interface_icon(x->filename);
}

// A pair of eight zeros was never set: it changes nothing.
bool pair_set(const double *pair)
{
    for (int i = 0; i < 8; ++i)
        if (pair[i] != 0)
            return true;
    return false;
}

// The numbers are split into the drawn colour, elements 0 to 3, and its replacement, 4 to 7. An
// unset pair is left out, as it would otherwise map transparent black to itself.
void add_pair(t_jsvg_remap *r, const double *pair)
{
    if (!pair_set(pair))
        return;
    const t_jrgba from{pair[0], pair[1], pair[2], pair[3]}, to{pair[4], pair[5], pair[6], pair[7]};
    jsvg_remap_addcolor(r, &from, &to);
}

// The pulse of a button that asks to be pressed: from full strength down
// to a faint drawing and back, smoothly, starting full so that the button
// does not jump when it begins.
constexpr double k_pulseperiod = 1500; // ms
constexpr double k_pulsefaintest = 0.3;
// About 25 redraws a second. The strength is worked out from the clock and not from a count of
// redraws, so late or missed ticks do not change the length of the pulse.
constexpr int k_pulseframe = 40; // ms between redraws

double svgcolor_alpha(const t_svgcolor *x)
{
    if (!x->pulsating)
        return 1.0;
    const double t = juce::Time::getMillisecondCounterHiRes() - x->pulsestart;
    // The cosine is moved into 0 to 1, with 1 at the start of a cycle. At 0 ms the strength is 1,
    // at 375 ms the wave is 0.5 and the strength 0.65, at 750 ms it is down to 0.3, and at 1500 ms
    // it is full again.
    const double wave = 0.5 + 0.5 * std::cos(2 * juce::MathConstants<double>::pi * t / k_pulseperiod);
    return k_pulsefaintest + (1 - k_pulsefaintest) * wave;
}

// The timer only asks for a redraw; svgcolor_paint finds the strength of the moment itself. It
// keeps a plain pointer to the box and so must not outlive it.
struct PulseTimer : juce::Timer {
    explicit PulseTimer(t_object *b) : box(b) {}
    void timerCallback() override { jbox_redraw(box); }
    t_object *box;
};

void svgcolor_free(t_svgcolor *x)
{
    // The timer goes before the box does: its destructor stops it, and no callback can then reach
    // a freed box. Deleting null, for a box that never pulsed, does nothing.
    delete x->pulsetimer;
    x->pulsetimer = nullptr;
    jbox_free(&x->b);
}

void svgcolor_paint(t_svgcolor *x, t_object *view)
{
    t_jsvg *svg = svgcolor_drawing(x);
    t_jgraphics *g = svg ? patcherseam_view_get_jgraphics(view) : nullptr;
    if (!g)
        return;
    const t_rect r = rect_in_view(&x->b, view);
    // The painting starts at the box's own corner, so only the size of the rectangle in the view
    // is used.
    t_rect area{0, 0, r.width, r.height};
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    // Without a remap the drawing is still shown, in its own colours, and there is nothing to
    // release.
    if (!remap) {
        jgraphics_draw_jsvg(g, svg, &area, 0, svgcolor_alpha(x));
        return;
    }
    add_pair(remap, x->remap_global);
    // The mouse being over the box wins over the on state, and the on pair needs both togglemode
    // and on. Every other case uses the off pair.
    add_pair(remap, x->over ? x->remap_mouseover : x->togglemode && x->on ? x->remap_on : x->remap_off);
    t_jsvg *coloured = nullptr;
    jsvg_remap_perform(remap, &coloured);
    // If no recoloured copy came back, the plain drawing is used. The copy belongs to this call
    // and is destroyed below, while svg is shared through the caches and must be left alone.
    jgraphics_draw_jsvg(g, coloured ? coloured : svg, &area, 0, svgcolor_alpha(x));
    if (coloured)
        jsvg_destroy(coloured);
    jsvg_remap_destroy(remap);
}

void svgcolor_mouseenter(t_svgcolor *x, t_object *, t_pt, long)
{
    // The state is changed before the clients are told, so that a client which redraws or asks in
    // its answer finds the box already in the mouse-over state.
    x->over = 1;
    jbox_redraw(&x->b.ob);
    object_notify(&x->b.ob, sym("mouseenter"), nullptr);
}

void svgcolor_mouseleave(t_svgcolor *x, t_object *, t_pt, long)
{
    x->over = 0;
    jbox_redraw(&x->b.ob);
    object_notify(&x->b.ob, sym("mouseleave"), nullptr);
}

// A pair is eight numbers, a replacing colour four: fewer replace nothing.
long svgcolor_setremap(t_svgcolor *x, t_object *attr, long argc, t_atom *argv)
{
    // All the colour attributes share this setter, and the attribute's own name tells which one is
    // being set.
    auto *name = static_cast<t_symbol *>(object_method(attr, sym("getname")));
    for (const t_remapattr &remap : k_remaps) {
        if (!name || name != sym(remap.name))
            continue;
        // The count is checked before anything is written, so a list that is too short leaves the
        // old colours whole. Numbers beyond the count are ignored.
        if (argc < remap.count || !argv) {
            object_error(&x->b.ob, "%s requires %ld arguments", remap.name, remap.count);
            return -1;
        }
        // The table's offset is in bytes from the start of the box, hence the step through a char
        // pointer. "off_remap" and "remap_off" share storage: setting the whole pair later also
        // replaces the colour set through "off_remap".
        auto *numbers = reinterpret_cast<double *>(reinterpret_cast<char *>(x) + remap.offset);
        for (long i = 0; i < remap.count; ++i)
            numbers[i] = atom_getfloat(argv + i);
        jbox_redraw(&x->b.ob);
        return 0;
    }
    return -1;
}

void svgcolor_pulsate(t_svgcolor *x, t_atom_long on)
{
    // Asking for the state the box is already in does nothing. Without this, a repeated "on" would
    // reset the start time and make the button jump back to full strength.
    if ((on != 0) == (x->pulsating != 0))
        return;
    x->pulsating = on != 0;
    if (x->pulsating) {
        x->pulsestart = juce::Time::getMillisecondCounterHiRes();
        if (!x->pulsetimer)
            x->pulsetimer = new PulseTimer(&x->b.ob);
        x->pulsetimer->startTimer(k_pulseframe);
    } else if (x->pulsetimer)
        x->pulsetimer->stopTimer();
    // Needed when the pulse stops as well: the last tick may have left the drawing faint, and this
    // repaint brings it back to full strength.
    jbox_redraw(&x->b.ob);
}

void svgcolor_mousedown(t_svgcolor *x, t_object *, t_pt, long)
{
    // A new press starts clean, so that a drag from an earlier press whose release was never heard
    // does not swallow this click.
    x->dragged = 0;
    object_notify(&x->b.ob, sym("mousedown"), nullptr);
}

void svgcolor_mousedrag(t_svgcolor *x, t_object *, t_pt, long)
{
    x->dragged = 1;
}

void svgcolor_int(t_svgcolor *x, t_atom_long on)
{
    // Sets the state without notifying anyone. It shows only with togglemode set and the mouse
    // elsewhere.
    x->on = on != 0;
    jbox_redraw(&x->b.ob);
}

void svgcolor_mouseup(t_svgcolor *x, t_object *, t_pt, long)
{
    // For the clients "mouseup" therefore means a finished click. A release after any drag is not
    // passed on.
    if (!x->dragged)
        object_notify(&x->b.ob, sym("mouseup"), nullptr);
    x->dragged = 0;
}

// Both members are attributes registered by their offsets, with four doubles for the colour, so
// their types and the attribute types have to change together.
struct t_linebox {
    t_jbox b;
    double linecolor[4];
    double border;
};

t_kivclass *s_linebox = nullptr;

void *linebox_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_linebox>(s_linebox, argc, argv, [](t_linebox *x) {
        x->linecolor[0] = x->linecolor[1] = x->linecolor[2] = 0.5;
        x->linecolor[3] = 1;
        x->border = 1;
    });
}

// A rule as thick as the border across the middle of the rectangle (a
// rectangle taller than wide is a vertical rule).
void linebox_paint(t_linebox *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    const t_rect r = rect_in_view(&x->b, view);
    const t_jrgba c{x->linecolor[0], x->linecolor[1], x->linecolor[2], x->linecolor[3]};
    jgraphics_set_source_jrgba(g, &c);
    // A border of 0 or less still gives a line one pixel thick, so the rule does not vanish.
    jgraphics_set_line_width(g, x->border > 0 ? x->border : 1);
    // The line runs along the longer side through the middle of the shorter one. A square box gets
    // a horizontal rule.
    if (r.height > r.width) {
        jgraphics_move_to(g, r.width / 2, 0);
        jgraphics_line_to(g, r.width / 2, r.height);
    } else {
        jgraphics_move_to(g, 0, r.height / 2);
        jgraphics_line_to(g, r.width, r.height / 2);
    }
    jgraphics_stroke(g);
}

// A filled rectangle behind other boxes, rounded by `rounded`, with a frame
// of `border` in `bordercolor` when that is above 0. Nothing is filled
// until it is given a `bgcolor`.
struct t_panelbox {
    t_jbox b;
    double bgcolor[4];
    double bordercolor[4];
    double rounded;
    double border;
};

t_kivclass *s_panelbox = nullptr;

void *panelbox_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_panelbox>(s_panelbox, argc, argv, [](t_panelbox *x) {
        // An alpha of 0 in bgcolor is what leaves the panel unfilled. The frame's colour starts as
        // opaque black but is not seen until border is raised above 0.
        for (int i = 0; i < 4; ++i)
            x->bgcolor[i] = x->bordercolor[i] = 0;
        x->bordercolor[3] = 1;
        x->rounded = 8;
        x->border = 0;
    });
}

void panelbox_paint(t_panelbox *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    const t_rect r = rect_in_view(&x->b, view);
    // A line is drawn half to each side of its path, so the path is moved in by half the border to
    // keep the frame inside the box. A box 100 by 40 with a border of 4 gets a path of 96 by 36
    // starting at 2, and the frame covers 0 to 4.
    const double inset = x->border > 0 ? x->border / 2 : 0;
    const double w = std::max(0.0, r.width - 2 * inset), h = std::max(0.0, r.height - 2 * inset);
    // The corners can take at most half of the shorter side. For a path of 96 by 36, a rounding of
    // 30 is cut to 18. The sizes are kept from going below 0 above, so the upper bound is never
    // under the lower one.
    const double round = std::clamp(x->rounded, 0.0, std::min(w, h) / 2);
    // The shape is built once for the fill and again for the frame, because filling uses up the
    // current path.
    const auto shape = [&] {
        if (round > 0)
            jgraphics_rectangle_rounded(g, inset, inset, w, h, round, round);
        else
            jgraphics_rectangle(g, inset, inset, w, h);
    };
    const t_jrgba fill{x->bgcolor[0], x->bgcolor[1], x->bgcolor[2], x->bgcolor[3]};
    if (fill.alpha > 0) {
        jgraphics_set_source_jrgba(g, &fill);
        shape();
        jgraphics_fill(g);
    }
    if (x->border > 0) {
        const t_jrgba line{x->bordercolor[0], x->bordercolor[1], x->bordercolor[2], x->bordercolor[3]};
        jgraphics_set_source_jrgba(g, &line);
        jgraphics_set_line_width(g, x->border);
        shape();
        jgraphics_stroke(g);
    }
}

struct t_textbox {
    t_jbox b;
    t_symbol *text;
    double textcolor[4];
    double fontsize;
    t_symbol *fontname;
    t_symbol *fontface;
};

t_kivclass *s_textbox = nullptr;

void *textbox_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_textbox>(s_textbox, argc, argv, [](t_textbox *x) {
        // The symbols are given values before the attributes are read, so the painting has a text
        // and a font to work with even when the document names none.
        x->text = sym("");
        x->textcolor[0] = x->textcolor[1] = x->textcolor[2] = 0;
        x->textcolor[3] = 1;
        x->fontsize = 12;
        x->fontname = sym("");
        x->fontface = sym("regular");
    });
}

void textbox_paint(t_textbox *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g || !x->text || !*x->text->name)
        return;
    // Only the face "bold" selects the heavy weight; any other word gives the normal one.
    jgraphics_select_font_face(g, x->fontname ? x->fontname->name : "", JGRAPHICS_FONT_SLANT_NORMAL,
                               x->fontface == sym("bold") ? JGRAPHICS_FONT_WEIGHT_BOLD
                                                          : JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(g, x->fontsize > 0 ? x->fontsize : 12);
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    const t_jrgba c{x->textcolor[0], x->textcolor[1], x->textcolor[2], x->textcolor[3]};
    jgraphics_set_source_jrgba(g, &c);
    // Text is placed by its baseline. Adding the font's ascent to 2 puts the top of the line two
    // pixels below the box's top edge, whatever the font size.
    jgraphics_move_to(g, 2, 2 + e.ascent);
    jgraphics_show_text(g, x->text->name);
}

// Any change of what it shows draws it again.
long textbox_setattr(t_textbox *x, t_object *attr, long argc, t_atom *argv)
{
    auto *name = static_cast<t_symbol *>(object_method(attr, sym("getname")));
    // A value that is not a symbol, or no value at all, empties the text, and the box then draws
    // nothing.
    if (name == sym("text"))
        x->text = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : sym("");
    else if (name == sym("textcolor"))
        for (long i = 0; i < 4 && i < argc; ++i)
            x->textcolor[i] = atom_getfloat(argv + i);
    jbox_redraw(&x->b.ob);
    return 0;
}

void *closebutton_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_closebutton>(s_closebutton, argc, argv);
}

// The button has no picture of its own; whatever lies beneath it shows through.
void closebutton_paint(t_closebutton *, t_object *) {}

void closebutton_mousedown(t_closebutton *x, t_object *, t_pt, long)
{
    // Told to the clients attached to the box at the press itself, not at the release.
    object_notify(&x->b.ob, sym("mousedown"), nullptr);
}

// ---------------------------------------------------------------- the bar of squares

constexpr long k_maxsquares = 49; // of room for 50
constexpr int k_colours = 8;      // by state: bgcolor, color, color2 … color6, playcolor

// The name is the key by which the messages find a square. start and end are horizontal positions
// within the box. A value of 0 is the plain state, drawn only while the square is hovered and
// expanded; other values pick one of the bar's colours.
struct Square {
    t_symbol *name;
    double start, end;
    t_atom_long value;
};

struct t_rectbar {
    t_jbox b;
    // Filled from the front without gaps, in the order the squares were added. The place in this
    // array is also the index given to the state supplier and held in mouseover.
    Square squares[k_maxsquares + 1];
    long count;
    // When set, it is asked for each drawn square's colour index in place of the square's own
    // value. It is not owned by the bar.
    t_object *statesupplier;
    // The index of the hovered square, or -1 for none.
    t_atom_long mouseover;
    t_atom_long id;
    double colours[k_colours][4];
    char expand, toggle, playbutton, showcaption, down;
    t_atom_long normalheight;
    double gradient;
    t_object *caption; // the "caption" class's pop-up, made when first shown
};

t_kivclass *s_rectbar = nullptr;

// Names are compared as symbols, by pointer. Null means that there is no such square, and the
// callers take that as nothing to do, or for rectbar_addrect as a square to add.
Square *find(t_rectbar *x, t_symbol *name)
{
    for (long i = 0; i < x->count; ++i)
        if (x->squares[i].name == name)
            return x->squares + i;
    return nullptr;
}

t_rect bar_rect(t_rectbar *x, t_object *view)
{
    t_rect got;
    // The position is dropped and only the size kept, because the painting is done from the box's
    // own corner. Without a view, or when the view has no rectangle, the patching rectangle gives
    // the size.
    if (view && jbox_get_rect_for_view(&x->b.ob, view, &got) == 0)
        return {0, 0, got.width, got.height};
    return {0, 0, x->b.patching_rect.width, x->b.patching_rect.height};
}

// The first square strictly around px whose strip holds py (or the hovered
// square, which may stand expanded) when squares expand.
long square_at(t_rectbar *x, double px, double py)
{
    for (long i = 0; i < x->count; ++i) {
        const Square &s = x->squares[i];
        // Both edges are left out, so with squares from 0 to 10 and from 10 to 20 a point at
        // exactly 10 belongs to neither.
        if (!(px > s.start && px < s.end))
            continue;
        // Below the strip only the square already standing expanded can be hit. With a normal
        // height of 5, a point at y 8 keeps the hovered square but does not pick a new one, so the
        // mouse can go down a grown square without losing it.
        if (!x->expand || py <= double(x->normalheight) || i == x->mouseover)
            return i;
    }
    return -1;
}

void *rectbar_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_rectbar>(s_rectbar, argc, argv, [](t_rectbar *x) {
        // Must be -1 from the start, as 0 would mark the first square as hovered.
        x->mouseover = -1;
        for (auto &c : x->colours)
            c[0] = c[1] = c[2] = c[3] = 0;
        // The first two colours, the background and the colour for state 1, come from the theme
        // and fall back to opaque black. The others stay fully transparent until their attributes
        // are given.
        for (int k = 0; k < 2; ++k) {
            t_jrgba on{0, 0, 0, 1}, off{0, 0, 0, 1};
            if (jcolor_getcolor(sym(k == 0 ? "formatpalette_background" : "formatpalette_inherited"), &on,
                                &off) == 0) {
                x->colours[k][0] = on.red;
                x->colours[k][1] = on.green;
                x->colours[k][2] = on.blue;
                x->colours[k][3] = on.alpha;
            } else {
                x->colours[k][3] = 1;
            }
        }
        x->expand = x->toggle = x->showcaption = 1;
        x->playbutton = x->down = 0;
        x->normalheight = 5;
        x->gradient = 0;
        x->caption = nullptr;
    });
}

void rectbar_free(t_rectbar *x)
{
    // The caption belongs to the bar. It is hidden before it is freed, so that it does not stay on
    // the screen after its box.
    if (x->caption) {
        object_method(x->caption, sym("hide"));
        object_free(x->caption);
        x->caption = nullptr;
    }
    jbox_free(&x->b);
}

void rectbar_addrect(t_rectbar *x, t_symbol *name, double start, double end, t_atom_long value)
{
    // A known name moves the existing square instead of adding a second one, which keeps the names
    // unique.
    Square *s = find(x, name);
    if (!s) {
        // A full bar drops the new square without a word; known names can still be moved.
        if (x->count >= k_maxsquares)
            return;
        s = x->squares + x->count++;
        s->name = name; // a new square keeps the byte stored in its place
    }
    s->start = start;
    s->end = end;
    // With -1 the stored value stays, so a square can be moved or resized without touching its
    // state.
    if (value != -1)
        s->value = value;
    jbox_redraw(&x->b.ob);
}

void rectbar_removerect(t_rectbar *x, t_symbol *name)
{
    Square *s = find(x, name);
    if (!s)
        return;
    // The squares after the removed one move down by a place, which keeps them in order and
    // without gaps. count still holds the old number here and is lowered after the loop.
    for (Square *n = s + 1; n < x->squares + x->count; ++n)
        n[-1] = *n;
    x->count--;
    if (x->mouseover >= x->count)
        x->mouseover = -1;
    jbox_redraw(&x->b.ob);
}

void rectbar_clear(t_rectbar *x)
{
    x->count = 0;
    // The hovered index would otherwise point at a square that no longer counts.
    x->mouseover = -1;
    jbox_redraw(&x->b.ob);
}

void rectbar_set(t_rectbar *x, t_symbol *name, t_atom_long value)
{
    // An unknown name is ignored. The clients are not notified, unlike after a click that toggles
    // a square.
    if (Square *s = find(x, name)) {
        s->value = value;
        jbox_redraw(&x->b.ob);
    }
}

void rectbar_getvalue(t_rectbar *x, t_symbol *name, t_atom_long *value)
{
    // The answer goes through the pointer, and an unknown name reads as 0, the same as a square in
    // its plain state.
    if (value) {
        const Square *s = find(x, name);
        *value = s ? s->value : 0;
    }
}

// The index is not checked here, so the caller has to keep it from 0 to 7.
t_jrgba colour_of(const t_rectbar *x, long index)
{
    const double *c = x->colours[index];
    return t_jrgba{c[0], c[1], c[2], c[3]};
}

void rectbar_paint(t_rectbar *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    const t_rect r = bar_rect(x, view);
    // The background fills only the strip of the normal height. Whatever lies below it in the box
    // is left for the hovered square to grow into.
    const double strip = double(x->normalheight);
    const t_jrgba bg = colour_of(x, 0);
    if (x->gradient != 0) {
        // The gradient runs from the brightened colour at the top to the background colour at the
        // bottom of the strip.
        const t_jrgba top = jgraphics_jrgba_brighter(&bg, x->gradient);
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, strip);
        jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
        jgraphics_pattern_add_color_stop_rgba(p, 1, bg.red, bg.green, bg.blue, bg.alpha);
        jgraphics_set_source(g, p);
        jgraphics_rectangle(g, 0, 0, r.width, strip);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_set_source_jrgba(g, &bg);
        jgraphics_rectangle(g, 0, 0, r.width, strip);
        jgraphics_fill(g);
    }
    for (long i = 0; i < x->count; ++i) {
        const Square &s = x->squares[i];
        const bool over = i == x->mouseover;
        // A square in state 0 looks like the background and is skipped, except when it is hovered
        // and expands: then it shows in the brightened background colour as something to click.
        if (!(over && x->expand) && s.value == 0)
            continue;
        const double h = over && x->expand ? r.height : strip;
        t_atom_long index = s.value;
        // The id and the square's index travel as integers in pointer-sized arguments. The
        // square's own value has already decided above whether it is drawn at all; the supplier
        // decides only the colour.
        if (x->statesupplier)
            index = reinterpret_cast<t_atom_long>(
                object_method(x->statesupplier, sym("getstate"), reinterpret_cast<void *>(x->id),
                              reinterpret_cast<void *>(static_cast<t_atom_long>(i))));
        // A supplier can answer anything and a value can be set freely, so an index outside the
        // eight colours leaves the square undrawn.
        if (index < 0 || index >= k_colours)
            continue;
        t_jrgba c = colour_of(x, long(index));
        if (over)
            c = jgraphics_jrgba_brighter(&c, 0.25);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, s.start, 0, s.end - s.start, h);
        jgraphics_fill(g);
        if (over && x->playbutton) {
            const double w = s.end - s.start;
            const t_jrgba play = colour_of(x, 7);
            jgraphics_set_source_jrgba(g, &play);
            // A triangle pointing right, in fractions of the square. For a square starting at 20,
            // 10 wide and 6 high, its points are 23, 1.2 then 27, 3 then 23, 4.8.
            jgraphics_move_to(g, s.start + 0.3 * w, 0.2 * h);
            jgraphics_line_to(g, s.start + 0.7 * w, 0.5 * h);
            jgraphics_line_to(g, s.start + 0.3 * w, 0.8 * h);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
    }
}

void hide_caption(t_rectbar *x)
{
    if (x->caption)
        object_method(x->caption, sym("hide"));
}

// "Set to Default Value" for the hovered square, whose rectangle (as wide as
// the square, as tall as the box) is given in screen coordinates. Without the caption class (a
// program without its frame library) nothing is shown.
void show_caption(t_rectbar *x, t_object *view)
{
    // The old caption goes first, so the early returns below cannot leave it standing beside a
    // square that is no longer hovered.
    hide_caption(x);
    if (!view || x->mouseover < 0 || x->mouseover >= x->count)
        return;
    // The pop-up is made once and used again for later squares. The class is looked up before the
    // object is asked for, since it may not be there.
    if (!x->caption && class_findbyname(sym("nobox"), sym("caption")))
        x->caption = static_cast<t_object *>(object_new(sym("nobox"), sym("caption")));
    t_rect box{};
    if (!x->caption || jbox_get_rect_for_view(&x->b.ob, view, &box) != 0)
        return;
    const Square &s = x->squares[x->mouseover];
    long left = 0, top = 0, right = 0, bottom = 0;
    // Both corners are converted, not one corner and a size, so the view's zoom and scrolling are
    // taken into account for each.
    patcherview_canvas_to_screen(view, box.x + s.start, box.y, &left, &top);
    patcherview_canvas_to_screen(view, box.x + s.end, box.y + box.height, &right, &bottom);
    // The rectangle is kept at least one pixel wide and high, so that very narrow squares still
    // give the pop-up a place.
    t_rect screen{double(left), double(top), double(std::max(1L, right - left)),
                  double(std::max(1L, bottom - top))};
    char text[256];
    std::snprintf(text, sizeof text, "%s", str_tr("Set to Default Value"));
    // Below the square, kept inside the view's window: over it, the pop-up
    // would take the pointer from the bar and go again at once.
    object_method(x->caption, sym("show"), view, &screen, text, nullptr, nullptr, reinterpret_cast<void *>(1),
                  nullptr);
}

// The hovered square follows the point; false when it stayed the same.
bool track(t_rectbar *x, t_object *view, t_pt pt, bool notify)
{
    const long over = square_at(x, pt.x, pt.y);
    if (over == x->mouseover)
        return false;
    // Changed before the notification, so that a client asking for "mouseover" in its answer gets
    // the new square. The caption is settled last.
    x->mouseover = over;
    if (notify)
        object_notify(&x->b.ob, sym("rectbar_track"), view);
    jbox_redraw(&x->b.ob);
    // Only a square with a value other than 0 has something to set back to its default, so the
    // others get no caption.
    if (x->showcaption && over >= 0 && x->squares[over].value != 0)
        show_caption(x, view);
    else
        hide_caption(x);
    return true;
}

void rectbar_mousemove(t_rectbar *x, t_object *view, t_pt pt, long)
{
    track(x, view, pt, true);
}

void rectbar_mousedown(t_rectbar *x, t_object *view, t_pt pt, long)
{
    hide_caption(x);
    x->down = 1;
    // track has asked for a redraw itself when the hovered square changed, so this covers the
    // other case.
    if (!track(x, view, pt, true))
        jbox_redraw(&x->b.ob);
}

void rectbar_mouseup(t_rectbar *x, t_object *view, t_pt pt, long)
{
    x->down = 0;
    // The hovered square is brought up to date without "rectbar_track", as the click below is what
    // the clients hear. It is the square under the release that is clicked, whichever one was
    // pressed.
    track(x, view, pt, false);
    if (x->mouseover >= 0 && x->mouseover < x->count) {
        Square &s = x->squares[x->mouseover];
        // Sent before the value is toggled, so a client that reads the value now still gets the
        // old one. "rectbar_modified" follows after the change and carries the square's name.
        object_notify(&x->b.ob, sym("rectbar_click"), view);
        if (x->toggle) {
            // A toggle knows only off and on: a square of value 3 goes to 0, and the next click
            // gives it 1, not 3.
            s.value = s.value == 0 ? 1 : 0;
            object_notify(&x->b.ob, sym("rectbar_modified"), s.name);
        }
    }
    jbox_redraw(&x->b.ob);
}

// The number its state supplier is asked with; a document's box "id" (a
// symbol such as "obj-6", read as attributes at creation) leaves it.
t_kiv_err rectbar_setid(t_rectbar *x, t_object *, long argc, t_atom *argv)
{
    if (argc > 0 && argv && (atom_gettype(argv) == A_LONG || atom_gettype(argv) == A_FLOAT))
        x->id = atom_getlong(argv);
    return 0;
}

void rectbar_mouseleave(t_rectbar *x, t_object *view, t_pt, long)
{
    // Leaving a bar with no hovered square is no change, so the clients are not told.
    if (x->mouseover == -1)
        return;
    x->mouseover = -1;
    object_notify(&x->b.ob, sym("rectbar_track"), view);
    hide_caption(x);
    jbox_redraw(&x->b.ob);
}

t_kivclass *make(const char *name, method mnew, method mfree, long size)
{
    // A class already registered under the name is used as it is. The init functions make the same
    // lookup once more to decide whether the methods still have to be added.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym(name)))
        return existing;
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_GIMME, 0);
    // Goes with box_new, which makes no box unless it finds a dictionary among the constructor's
    // arguments.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    return c;
}

} // namespace

void clickscreen_initclass(void)
{
    if (s_clickscreen)
        return;
    t_kivclass *c =
        make("clickscreen", fm(clickscreen_new), fm(box_free<t_clickscreen>), sizeof(t_clickscreen));
    // The class is registered only after its methods and attributes are added, so finding it here
    // means that it is complete and must not be given them twice. The init functions below follow
    // the same pattern.
    if (!class_findbyname(sym("box"), sym("clickscreen"))) {
        class_addmethod(c, fm(clickscreen_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(clickscreen_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, fm(clickscreen_mouseup), "mouseup", A_CANT, 0);
        class_addattr(c, attr_offset_new("listener", sym("object"), 0, nullptr, nullptr,
                                         long(offsetof(t_clickscreen, listener))));
        class_register(sym("box"), c);
    }
    s_clickscreen = c;
}

void radiogroup_initclass(void)
{
    if (s_radiogroup)
        return;
    t_kivclass *c = make("radiogroup", fm(radiogroup_new), fm(box_free<t_radiogroup>), sizeof(t_radiogroup));
    if (!class_findbyname(sym("box"), sym("radiogroup"))) {
        class_addmethod(c, fm(radiogroup_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(radiogroup_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, fm(radiogroup_int), "int", A_LONG, 0);
        class_addmethod(c, fm(radiogroup_set), "set", A_LONG, 0);
        class_addmethod(c, fm(radiogroup_getvalueof), "getvalueof", A_CANT, 0);
        class_addattr(c, attr_offset_new("value", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_radiogroup, value))));
        class_addattr(c, attr_offset_new("itemtype", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_radiogroup, itemtype))));
        class_addattr(
            c, attr_offset_new("size", sym("long"), 0, nullptr, nullptr, long(offsetof(t_radiogroup, size))));
        // The colour is registered as four doubles at the place of a t_jrgba, which relies on that
        // type holding red, green, blue and alpha as doubles in this order.
        class_addattr(c, attr_offset_array_new("activecolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_radiogroup, activecolor))));
        class_register(sym("box"), c);
    }
    s_radiogroup = c;
}

void rslider_initclass(void)
{
    if (s_rslider)
        return;
    t_kivclass *c = make("rslider", fm(rslider_new), fm(box_free<t_rslider>), sizeof(t_rslider));
    if (!class_findbyname(sym("box"), sym("rslider"))) {
        class_addmethod(c, fm(rslider_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(rslider_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, fm(rslider_mousedrag), "mousedrag", A_CANT, 0);
        class_addmethod(c, fm(rslider_mouseup), "mouseup", A_CANT, 0);
        class_addmethod(c, fm(rslider_set), "set", A_GIMME, 0);
        class_addmethod(c, fm(rslider_list), "list", A_GIMME, 0);
        class_addmethod(c, fm(rslider_getvalueof), "getvalueof", A_CANT, 0);
        // Only the range has attributes. low and high are reached through "set", "list" and
        // "getvalueof", so they pass through the clamping in rslider_store.
        for (const auto &[name, offset] : {std::pair{"min", offsetof(t_rslider, min)},
                                           std::pair{"size", offsetof(t_rslider, size)}})
            class_addattr(c, attr_offset_new(name, sym("long"), 0, nullptr, nullptr, long(offset)));
        for (const auto &[name, offset] : {std::pair{"color", offsetof(t_rslider, color)},
                                           std::pair{"fgcolor", offsetof(t_rslider, fgcolor)},
                                           std::pair{"bordercolor", offsetof(t_rslider, bordercolor)}})
            class_addattr(c,
                          attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, nullptr, 0, long(offset)));
        class_register(sym("box"), c);
    }
    s_rslider = c;
}

void svgcolor_initclass(void)
{
    if (s_svgcolor)
        return;
    t_kivclass *c = make("svgcolor", fm(svgcolor_new), fm(svgcolor_free), sizeof(t_svgcolor));
    if (!class_findbyname(sym("box"), sym("svgcolor"))) {
        class_addmethod(c, fm(svgcolor_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(svgcolor_mouseenter), "mouseenter", A_CANT, 0);
        class_addmethod(c, fm(svgcolor_mouseleave), "mouseleave", A_CANT, 0);
        class_addmethod(c, fm(svgcolor_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, fm(svgcolor_mousedrag), "mousedrag", A_CANT, 0);
        class_addmethod(c, fm(svgcolor_mouseup), "mouseup", A_CANT, 0);
        class_addattr(c, attr_offset_new("filename", sym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_svgcolor, filename))));
        // Registers each row of the table with the shared setter, so the attribute's count and
        // place agree with what the setter checks and writes.
        for (const t_remapattr &remap : k_remaps)
            class_addattr(c, attr_offset_array_new(remap.name, sym("float64"), remap.count, 0, nullptr,
                                                   fm(svgcolor_setremap), 0, long(remap.offset)));
        class_addattr(c, attr_offset_new("draggable", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_svgcolor, draggable))));
        class_addmethod(c, fm(svgcolor_pulsate), "pulsate", A_LONG, 0);
        class_addmethod(c, fm(svgcolor_int), "int", A_LONG, 0);
        class_addattr(c, attr_offset_new("togglemode", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_svgcolor, togglemode))));
        class_addattr(c, attr_offset_new("dataname", sym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_svgcolor, dataname))));
        class_addattr(c, attr_offset_new("dataindex", sym("long"), 0, nullptr, nullptr,
                                         long(offsetof(t_svgcolor, dataindex))));
        class_register(sym("box"), c);
    }
    s_svgcolor = c;
}

void closebutton_initclass(void)
{
    if (s_closebutton)
        return;
    t_kivclass *c =
        make("closebutton", fm(closebutton_new), fm(box_free<t_closebutton>), sizeof(t_closebutton));
    if (!class_findbyname(sym("box"), sym("closebutton"))) {
        class_addmethod(c, fm(closebutton_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(closebutton_mousedown), "mousedown", A_CANT, 0);
        class_register(sym("box"), c);
    }
    s_closebutton = c;
}

void rectbar_initclass(void)
{
    if (s_rectbar)
        return;
    t_kivclass *c = make("rectbar", fm(rectbar_new), fm(rectbar_free), sizeof(t_rectbar));
    if (class_findbyname(sym("box"), sym("rectbar"))) {
        s_rectbar = c;
        return;
    }
    class_addmethod(c, fm(rectbar_paint), "paint", A_CANT, 0);
    // The types match rectbar_addrect after its first parameter: a symbol, two floats and an
    // integer.
    class_addmethod(c, fm(rectbar_addrect), "addrect", A_SYM, A_FLOAT, A_FLOAT, A_LONG, 0);
    class_addmethod(c, fm(rectbar_removerect), "removerect", A_SYM, 0);
    class_addmethod(c, fm(rectbar_set), "set", A_SYM, A_LONG, 0);
    class_addmethod(c, fm(rectbar_clear), "clear", 0);
    class_addmethod(c, fm(rectbar_getvalue), "getvalue", A_CANT, 0);
    class_addmethod(c, fm(rectbar_mousedown), "mousedown", A_CANT, 0);
    // Entering the bar is handled as a move, so the square under the mouse is hovered at once,
    // without waiting for the next movement.
    class_addmethod(c, fm(rectbar_mousemove), "mouseenter", A_CANT, 0);
    class_addmethod(c, fm(rectbar_mousemove), "mousemove", A_CANT, 0);
    class_addmethod(c, fm(rectbar_mouseup), "mouseup", A_CANT, 0);
    class_addmethod(c, fm(rectbar_mouseleave), "mouseleave", A_CANT, 0);
    class_addattr(c, attr_offset_new("statesupplier", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_rectbar, statesupplier))));
    class_addattr(c, attr_offset_new("mouseover", sym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_rectbar, mouseover))));
    class_addattr(
        c, attr_offset_new("id", sym("long"), 0, nullptr, fm(rectbar_setid), long(offsetof(t_rectbar, id))));
    // The type named in a row has to fit the member's size: "char" for the one-byte flags, "long"
    // for a t_atom_long. A wider type would write over the members next to it.
    static const struct {
        const char *name;
        size_t offset;
        const char *type;
    } k_flags[] = {
        {"expand", offsetof(t_rectbar, expand), "char"},
        {"toggle", offsetof(t_rectbar, toggle), "char"},
        {"playbutton", offsetof(t_rectbar, playbutton), "char"},
        {"showcaption", offsetof(t_rectbar, showcaption), "char"},
        {"normalheight", offsetof(t_rectbar, normalheight), "long"},
        {"gradient", offsetof(t_rectbar, gradient), "float64"},
    };
    for (const auto &f : k_flags) {
        class_addattr(c, attr_offset_new(f.name, sym(f.type), 0, nullptr, nullptr, long(f.offset)));
        // Marks the attribute as one that affects the drawing, so a change to it repaints the box
        // without a setter of its own.
        class_attr_addattr_parse(c, f.name, "paint", sym("long"), 0, "1");
    }
    for (int i = 0; i < k_colours; ++i) {
        char name[16];
        // The names by index are bgcolor, color, color2 to color6, then playcolor at 7. The number
        // in a name is thus the state it colours, and plain "color" stands for state 1.
        if (i == 0)
            std::snprintf(name, sizeof name, "bgcolor");
        else if (i == 1)
            std::snprintf(name, sizeof name, "color");
        else if (i == k_colours - 1)
            std::snprintf(name, sizeof name, "playcolor");
        else
            std::snprintf(name, sizeof name, "color%d", i);
        // Each colour takes four doubles, 32 bytes, so color3 starts 96 bytes into the table.
        class_addattr(c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_rectbar, colours) + sizeof(double[4]) * i)));
        class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
    }
    // The default box is 6 high against a normal strip of 5, so a hovered square has one pixel to
    // grow.
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 100. 6.");
    class_register(sym("box"), c);
    s_rectbar = c;
}

void linebox_initclass(void)
{
    if (s_linebox)
        return;
    t_kivclass *c = make("tarn.line", fm(linebox_new), fm(box_free<t_linebox>), sizeof(t_linebox));
    if (!class_findbyname(sym("box"), sym("tarn.line"))) {
        class_addmethod(c, fm(linebox_paint), "paint", A_CANT, 0);
        class_addattr(c, attr_offset_array_new("linecolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_linebox, linecolor))));
        class_addattr(c, attr_offset_new("border", sym("float64"), 0, nullptr, nullptr,
                                         long(offsetof(t_linebox, border))));
        // A rule is one pixel across: the boxes' least size would make it ten.
        class_attr_addattr_parse(c, "patching_size", "min", sym("float64"), 0, "1. 1.");
        class_register(sym("box"), c);
    }
    s_linebox = c;
}

void panelbox_initclass(void)
{
    if (s_panelbox)
        return;
    t_kivclass *c = make("panel", fm(panelbox_new), fm(box_free<t_panelbox>), sizeof(t_panelbox));
    if (!class_findbyname(sym("box"), sym("panel"))) {
        class_addmethod(c, fm(panelbox_paint), "paint", A_CANT, 0);
        // Both colours get the same treatment: edited as a colour, repainted on change and saved
        // with the document.
        for (const auto &[name, offset] : {std::pair{"bgcolor", offsetof(t_panelbox, bgcolor)},
                                           std::pair{"bordercolor", offsetof(t_panelbox, bordercolor)}}) {
            class_addattr(
                c, attr_offset_array_new(name, sym("float64"), 4, 0, nullptr, nullptr, 0, long(offset)));
            class_attr_addattr_parse(c, name, "style", sym("symbol"), 0, "rgba");
            class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
            class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
        }
        for (const auto &[name, offset] : {std::pair{"rounded", offsetof(t_panelbox, rounded)},
                                           std::pair{"border", offsetof(t_panelbox, border)}}) {
            class_addattr(c, attr_offset_new(name, sym("float64"), 0, nullptr, nullptr, long(offset)));
            class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
            class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
        }
        class_register(sym("box"), c);
    }
    s_panelbox = c;
}

void textbox_initclass(void)
{
    if (s_textbox)
        return;
    t_kivclass *c = make("tarn.text", fm(textbox_new), fm(box_free<t_textbox>), sizeof(t_textbox));
    if (!class_findbyname(sym("box"), sym("tarn.text"))) {
        class_addmethod(c, fm(textbox_paint), "paint", A_CANT, 0);
        // text and textcolor go through textbox_setattr, which does the storing itself; the font
        // attributes below have no setter and are written straight to their members.
        class_addattr(c, attr_offset_new("text", sym("symbol"), 0, nullptr, fm(textbox_setattr),
                                         long(offsetof(t_textbox, text))));
        class_addattr(c, attr_offset_array_new("textcolor", sym("float64"), 4, 0, nullptr,
                                               fm(textbox_setattr), 0, long(offsetof(t_textbox, textcolor))));
        class_addattr(c, attr_offset_new("fontsize", sym("float64"), 0, nullptr, nullptr,
                                         long(offsetof(t_textbox, fontsize))));
        class_addattr(c, attr_offset_new("fontname", sym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_textbox, fontname))));
        class_addattr(c, attr_offset_new("fontface", sym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_textbox, fontface))));
        class_register(sym("box"), c);
    }
    s_textbox = c;
}
