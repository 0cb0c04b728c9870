/*
 * Builds, shows, drags and frees the pop-up that accompanies a movie lesson. lessondesc_new packs
 * its arguments into five atoms; the constructor turns them into a patcher whose boxes depend on
 * the step number, then places it beside the owner view and shows it. Clicks on the boxes come
 * back as notifications, which either free the pop-up or pass a command to the lesson window. The
 * strip's drag handler writes a process-wide offset that the next placement reads. Freeing can
 * start from the pop-up or from its patcher, so both paths clear the patcher field before going
 * on.
 */
#include "docs/lessons/lessondesc.h"

#include "docs/lessons/lessonwindow.h"
#include "model/boxes/jbox_order.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/patcher_seams.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Casts a function to the generic method type. The compiler no longer checks the signature after
// this, so each function passed in must take exactly the arguments its message or deferred call
// delivers.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Symbols are interned, so equal names give the same pointer; the == tests on messages and class
// names below depend on that.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Doubles as the flag that the classes are registered; see lessondesc_initclass.
t_kivclass *s_lessondesc_class = nullptr;
t_kivclass *s_lessondescui_class = nullptr;
// Zero means not measured yet. A failed lookup leaves it at zero, so the next pop-up tries again.
double s_lessondesc_introwidth = 0, s_lessondesc_introheight = 0;
// Shared by all pop-ups: how far the pop-up's right edge lies right of the anchor, and its top
// below the owner view's top.
double s_lessondesc_userorigin[2] = {20, 10};

// The strip box keeps the state of one drag: the press point in screen coordinates and the view's
// rectangle at that moment.
struct t_lessondescui {
    t_jbox b;
    t_object *parent;
    t_atom_long stepnumber;
    t_atom_long downx, downy;
    t_rect downrect;
};

void read_intro_size()
{
    if (s_lessondesc_introwidth != 0)
        return;
    char name[MAX_PATH_CHARS] = "lessonintro.svg";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
        jsvg_get_size(svg, &s_lessondesc_introwidth, &s_lessondesc_introheight);
        jsvg_destroy(svg);
    }
}

// The height of a step's text laid out 204 wide in the system font.
double step_height(const char *text)
{
    t_jfont *font =
        jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    // Without a font the height falls back to one line of 14: 2 * 14 + 32 = 60.
    if (!font)
        return lessondesc_stepheight(1, 14);
    long lines = 0;
    if (t_jtextlayout *layout = jtextlayout_create()) {
        // 204 is the pop-up's width of 220 less the markup box's border of 8 on either side, so
        // lines should break here as they do in the box. The 1000 only gives the layout ample
        // height.
        jtextlayout_set(layout, text ? text : "", font, 0, 0, 204, 1000, 9, 0);
        double w = 0, h = 0;
        jtextlayout_measuretext(layout, 0, -1, 1, &w, &h, &lines);
        jtextlayout_destroy(layout);
    }
    double fw = 0, fh = 0;
    // The sample word serves only for its height; its width is unused.
    jfont_text_measure(font, "foo", &fw, &fh);
    jfont_destroy(font);
    return lessondesc_stepheight(lines, fh);
}

// Creates the patcher and the boxes of the form chosen by x->step. When it fails early x->patcher
// stays null, which the functions that use it test for.
void makepatcher(t_lessondesc *x)
{
    t_dictionary *d = dictionary_sprintf("@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 "
                                         "@boxfadetime 0 @noedit 1 @toolbarid \"\"");
    if (!d)
        return;
    x->patcher = jpatcher_newwindowpatcher(d, 0, nullptr);
    if (!x->patcher)
        return;
    const char *font = mayquote(systemfontname());
    double w = 220, h = 0;
    t_object *illustration = nullptr;
    if (x->step == k_lessondesc_completed) {
        w = 385;
        h = 142;
        const struct {
            t_object **field;
            double x;
            const char *text;
        } buttons[] = {
            {&x->savebox, 26, "Save"}, {&x->closebox, 146, "Close"}, {&x->replaybox, 266, "Replay"}};
        // Each button is stored in its field and attached to, because lessondesc_notify tells the
        // buttons apart by comparing the sender with those fields.
        for (const auto &b : buttons) {
            *b.field = newobject_sprintf(x->patcher,
                                         "@kivclass textbutton @patching_rect %.0f 42 99 26 @text %s "
                                         "@fontsize 13 @fontname %s",
                                         b.x, b.text, font);
            if (*b.field)
                object_attach_byptr_register(&x->ob, *b.field, sym("box"));
        }
        const struct {
            double x, w;
            const char *text;
        } captions[] = {{27, 97, "your work in a new file"},
                        {146, 99, "without saving your patcher"},
                        {281, 90, "the lesson video"}};
        for (const auto &c : captions)
            newobject_sprintf(
                x->patcher,
                "@kivclass comment @patching_rect %.0f 75 %.0f 38 @text %s @textjustification 1 "
                "@fontsize 13 @fontname %s @linecount 2 @textcolor 1. 1. 1. 1.",
                c.x, c.w, mayquote(str_tr(c.text)), font);
    } else if (x->step == k_lessondesc_intro) {
        // The illustration sits at 10, 36, which leaves 10 free at the left, right and bottom: 300
        // by 200 gives a pop-up of 320 by 246. With no measured size the form is 20 by 46 and has
        // no illustration.
        w = s_lessondesc_introwidth + 20;
        h = s_lessondesc_introheight + 46;
        if (s_lessondesc_introwidth > 0)
            illustration = newobject_sprintf(
                x->patcher,
                "@kivclass svgcolor @filename lessonintro.svg @draggable 0 @patching_rect 10 36 %f %f",
                s_lessondesc_introwidth, s_lessondesc_introheight);
    } else {
        h = step_height(x->text ? x->text->name : "");
    }
    const t_rect r{0, 0, w, h};
    // Only the size counts here; positionview reads it back and supplies the origin.
    jpatcher_set_rect(x->patcher, &r);
    x->closebutton = newobject_sprintf(x->patcher, "@kivclass closebutton @patching_rect %f 5 13 13", w - 19);
    if (x->closebutton)
        object_attach_byptr_register(&x->ob, x->closebutton, sym("box"));
    x->uibox = newobject_sprintf(
        x->patcher, "@kivclass lessondescui @patching_rect 0 0 %f %f @stepnumber %ld", w, h, long(x->step));
    // The strip needs its parent to find the owner view when it is dragged.
    if (x->uibox)
        object_attr_setobj(x->uibox, sym("parent"), &x->ob);
    x->markupbox = newobject_sprintf(x->patcher,
                                     "@kivclass markup @patching_rect 0 24 %f %f @border 8 @fontname %s "
                                     "@fontsize 12 @textcolor 1 1 1 1",
                                     w, h - 16, font);
    // The close button stays above the strip that covers the pop-up.
    if (x->closebutton)
        jbox_bringtofront(x->closebutton);
    if (illustration) {
        jbox_bringtofront(illustration);
    } else if (x->step != k_lessondesc_completed && x->step != k_lessondesc_intro) {
        if (x->markupbox)
            jbox_bringtofront(x->markupbox);
        lessondesc_settext(x);
    }
    // Attached so that lessondesc_notify hears when something else frees the patcher.
    object_attach_byptr_register(&x->ob, x->patcher, sym("nobox"));
}

// Keeps the patcher's size and moves it to its place by the owner view. With no owner view it
// stays at 0, 0.
void positionview(t_lessondesc *x)
{
    if (!x->ownerview || !x->patcher)
        return;
    t_rect owner{}, own{};
    patcherview_get_rect(x->ownerview, &owner);
    jpatcher_get_rect(x->patcher, &own);
    const t_rect r = lessondesc_placement(x->step, owner, double(x->xoffset), own.width, own.height);
    jpatcher_set_rect(x->patcher, &r);
}

t_object *makepatcherview(t_lessondesc *x)
{
    if (!x->patcher)
        return nullptr;
    t_dictionary *d = dictionary_sprintf(
        "@autodismiss 0 @followownerview 1 @borderthickness 0. @bordercornersize 2. @candragbackground 1");
    // Entered as a reference: the dictionary is freed below, while the owner view must live on.
    if (d && x->ownerview)
        dictionary_appendobject_flags(d, sym("ownerview"), x->ownerview, DICTIONARY_ENTRY_FLAG_REF);
    // Done before the view is made, so that the view opens in place.
    positionview(x);
    t_atom a[3];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, sym("jpopupholder"));
    atom_setobj(a + 2, d);
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), d ? 3 : 2, a));
    if (x->view)
        object_attr_setobj(x->view, sym("owner"), &x->ob);
    if (d)
        object_free(reinterpret_cast<t_object *>(d));
    return x->view;
}

void *lessondesc_new_raw(t_symbol *, long argc, t_atom *argv)
{
    // The atoms come in the order lessondesc_new writes them: owner view, lesson window, step,
    // text, xoffset.
    if (argc < 5 || !argv)
        return nullptr;
    auto *x = static_cast<t_lessondesc *>(object_alloc(s_lessondesc_class));
    if (!x)
        return nullptr;
    x->ownerview = static_cast<t_object *>(atom_getobj(argv));
    x->window = static_cast<t_lessonwindow *>(atom_getobj(argv + 1));
    x->step = atom_getlong(argv + 2);
    x->text = atom_getsym(argv + 3);
    x->xoffset = atom_getlong(argv + 4);
    // Must run before makepatcher, which sizes the introduction from these numbers.
    read_intro_size();
    makepatcher(x);
    if (makepatcherview(x))
        patcherview_set_visible(x->view, 1);
    return x;
}

// Detaches and clears the field before freeing the patcher. Otherwise the patcher's "free"
// notification would reach lessondesc_notify, which would free this object a second time.
void lessondesc_free(t_lessondesc *x)
{
    if (!x->patcher)
        return;
    t_object *p = x->patcher;
    object_detach_byptr(&x->ob, p);
    x->patcher = nullptr;
    x->view = nullptr;
    object_free(p);
}

// Makes a view again and places it afresh, from where the owner view is now and the offset last
// remembered.
void lessondesc_vis(t_lessondesc *x)
{
    if (makepatcherview(x))
        patcherview_set_visible(x->view, 1);
}

void lessondesc_deferredfree(t_lessondesc *x, t_symbol *, short, t_atom *)
{
    object_free(&x->ob);
}

// The message concerns the pop-up's own view, so the freeing waits until the current call has
// unwound.
void lessondesc_invis(t_lessondesc *x, t_object *)
{
    defer_low(&x->ob, fm(lessondesc_deferredfree), nullptr, 0, nullptr);
}

long lessondesc_isvisible(t_lessondesc *x)
{
    return x->view ? patcherview_get_visible(x->view) : 0;
}

// This and the next two adapt the lesson window's functions to the argument list of a deferred
// call.
void window_close(t_lessonwindow *w, t_symbol *, short, t_atom *)
{
    lessonwindow_closeworkpatcher(w);
}
void window_save(t_lessonwindow *w, t_symbol *, short, t_atom *)
{
    lessonwindow_saveworkpatcher(w);
}
void window_replay(t_lessonwindow *w, t_symbol *, short, t_atom *)
{
    lessonwindow_replaylessonvideo(w);
}

t_kiv_err lessondesc_notify(t_lessondesc *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    // The patcher is going away by itself. With the field cleared first, the object_free below
    // enters lessondesc_free and returns there at once, leaving the patcher to whoever is freeing
    // it.
    if (sender && sender == x->patcher && msg == sym("free")) {
        object_detach_byptr(&x->ob, x->patcher);
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(&x->ob);
        return 0;
    }
    // The test for a null sender also keeps a button field that this form left unset from matching
    // below.
    if (msg != sym("mousedown") || !sender)
        return 0;
    if (sender == x->closebutton) {
        // Deferred because the close button is still handling its click, and freeing the pop-up
        // frees that button too.
        defer_low(&x->ob, fm(lessondesc_deferredfree), nullptr, 0, nullptr);
        return 0;
    }
    method fn = sender == x->closebox    ? fm(window_close)
                : sender == x->savebox   ? fm(window_save)
                : sender == x->replaybox ? fm(window_replay)
                                         : nullptr;
    // Queued on the lesson window, not on the pop-up, so the command does not need the pop-up to
    // exist when it runs.
    if (fn && x->window)
        defer_low(&x->window->ob, fn, nullptr, 0, nullptr);
    return 0;
}

// ---------------------------------------------------------------- the title strip

void *lessondescui_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = static_cast<t_lessondescui *>(object_alloc(s_lessondescui_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 558, argc, argv);
    x->b.heldobject = &x->b.ob;
    // Takes stepnumber from the creation text; parent is set afterwards by makepatcher.
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void lessondescui_free(t_lessondescui *x)
{
    jbox_free(&x->b);
}

// The fallback is a copy that the lookup may overwrite; it comes back as passed if the lookup
// leaves it alone.
t_jrgba colour(const char *name, t_jrgba fallback)
{
    jcolor_getcolor(sym(name), &fallback, nullptr);
    return fallback;
}

// Paints the body with a gradient, then the border, then a rounded badge behind the title. Without
// a font the title is left out and the badge shrinks to 16 by 8.
void lessondescui_paint(t_lessondescui *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{};
    if (jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        r = x->b.patching_rect;
    const double W = r.width, H = r.height;
    char title[128];
    if (x->stepnumber == k_lessondesc_completed)
        snprintf(title, sizeof title, "%s", str_tr("Lesson Completed"));
    else if (x->stepnumber == k_lessondesc_intro)
        snprintf(title, sizeof title, "%s", str_tr("How to Use Lessons"));
    else
        snprintf(title, sizeof title, "%s %ld", str_tr("Step"), long(x->stepnumber));
    t_jfont *font =
        jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 12);
    double tw = 0, th = 0;
    if (font)
        jfont_text_measure(font, title, &tw, &th);
    const t_jrgba bar = colour("lesson_step_titlebar", {0.16, 0.16, 0.18, 1});
    const t_jrgba top = colour("lesson_step_topgradient", {0.26, 0.27, 0.3, 1});
    const t_jrgba bottom = colour("lesson_step_bottomgradient", {0.18, 0.19, 0.21, 1});
    const t_jrgba border = colour("lesson_step_border", {0.1, 0.1, 0.1, 1});
    const t_jrgba circle = colour("lesson_step_circle", {0.35, 0.55, 0.85, 1});
    // The strip's share of the height, as gradient stops run from 0 to 1: a title 15 high in a
    // pop-up of 92 gives 23 / 92 = 0.25.
    const double split = H > 0 ? (th + 8) / H : 0;
    if (t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, H)) {
        jgraphics_pattern_add_color_stop_rgba(p, 0, bar.red, bar.green, bar.blue, 1);
        // Two stops at the same position make a hard edge: plain bar colour above it, the
        // top-to-bottom gradient below.
        jgraphics_pattern_add_color_stop_rgba(p, split, bar.red, bar.green, bar.blue, 1);
        jgraphics_pattern_add_color_stop_rgba(p, split, top.red, top.green, top.blue, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, bottom.red, bottom.green, bottom.blue, 1);
        jgraphics_rectangle_rounded(g, 0, 0, W, H, 20, 20);
        jgraphics_set_source(g, p);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
    jgraphics_rectangle_rounded(g, 0, 0, W, H, 20, 20);
    jgraphics_set_source_rgba(g, border.red, border.green, border.blue, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    jgraphics_rectangle_rounded(g, 0, 0, tw + 16, th + 8, 20, 20);
    jgraphics_set_source_rgba(g, circle.red, circle.green, circle.blue, circle.alpha);
    jgraphics_fill(g);
    if (font) {
        jgraphics_select_jfont(g, font);
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_move_to(g, 8, th + 2);
        jgraphics_show_text(g, title);
        jfont_destroy(font);
    }
}

// The attribute accepts any object, so the class name is checked before the cast.
t_lessondesc *parent_of(t_lessondescui *x)
{
    return x->parent && object_classname(x->parent) == sym("lessondesc")
               ? reinterpret_cast<t_lessondesc *>(x->parent)
               : nullptr;
}

// Screen coordinates are kept because the view moves under the mouse, which would shift canvas
// coordinates during the drag.
void lessondescui_mousedown(t_lessondescui *x, t_object *view, t_pt pt, long)
{
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, pt.x, pt.y, &sx, &sy);
    x->downx = sx;
    x->downy = sy;
    patcherview_get_rect(view, &x->downrect);
}

void lessondescui_drag(t_lessondescui *x, t_object *view, t_pt pt, long)
{
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, pt.x, pt.y, &sx, &sy);
    // Starts from the rectangle at the press each time, so rounding does not add up. A press at
    // 500, 300 and a mouse now at 530, 290 move it by 30 and -10.
    t_rect moved = x->downrect;
    moved.x += double(sx - x->downx);
    moved.y += double(sy - x->downy);
    patcherview_set_rect(view, &moved);
    if (t_lessondesc *d = parent_of(x); d && d->ownerview) {
        t_rect owner{};
        patcherview_get_rect(d->ownerview, &owner);
        // Measured between right edges, so the offset holds for pop-ups of other widths. A right
        // edge at 930 against an owner's at 900 stores 30.
        s_lessondesc_userorigin[0] = (moved.x + moved.width) - (owner.x + owner.width);
        s_lessondesc_userorigin[1] = moved.y - owner.y;
    }
}

} // namespace

double lessondesc_stepheight(long lines, double lineheight)
{
    // One line more than the text has, each rounded to whole pixels, plus 32: three lines of 14.6
    // give 4 * 15 + 32 = 92.
    return double(lines + 1) * std::floor(lineheight + 0.5) + 32;
}

t_rect lessondesc_placement(t_atom_long step, const t_rect &owner, double xoffset, double w, double h)
{
    const double ax = owner.x + xoffset;
    // The introduction is centred on the anchor and ignores the remembered offset.
    if (step == k_lessondesc_intro)
        return {ax - w * 0.5, owner.y + 30, w, h};
    // The offset fixes the right edge, so the width is subtracted. An owner at 100, 50 with
    // xoffset 300, width 220 and the initial offset 20, 10 gives 200, 60.
    return {ax + s_lessondesc_userorigin[0] - w, owner.y + s_lessondesc_userorigin[1], w, h};
}

// Either pointer may be null when that value is not wanted.
void lessondesc_userorigin(double *x, double *y)
{
    if (x)
        *x = s_lessondesc_userorigin[0];
    if (y)
        *y = s_lessondesc_userorigin[1];
}

// Affects later placements only; a pop-up already open does not move.
void lessondesc_setuserorigin(double x, double y)
{
    s_lessondesc_userorigin[0] = x;
    s_lessondesc_userorigin[1] = y;
}

t_lessondesc *lessondesc_new(t_object *ownerview, t_lessonwindow *window, t_atom_long step, const char *text,
                             long xoffset)
{
    lessondesc_initclass();
    t_atom av[5];
    atom_setobj(av, ownerview);
    atom_setobj(av + 1, window);
    atom_setlong(av + 2, step);
    // Interned as a symbol, so the caller's buffer need not outlive the call. Null becomes the
    // empty text.
    atom_setsym(av + 3, gensym(text ? text : ""));
    atom_setlong(av + 4, xoffset);
    return static_cast<t_lessondesc *>(object_new_typed(sym("nobox"), sym("lessondesc"), 5, av));
}

void lessondesc_doclose(t_lessondesc *x)
{
    if (x)
        object_free(&x->ob);
}

void lessondesc_destroy(t_lessondesc *x)
{
    lessondesc_doclose(x);
}

void lessondesc_settext(t_lessondesc *x)
{
    if (x->markupbox)
        object_method(x->markupbox, sym("prepend2"), const_cast<char *>(x->text ? x->text->name : ""));
}

void lessondesc_initclass(void)
{
    if (s_lessondesc_class)
        return;
    t_kivclass *c = class_new("lessondesc", fm(lessondesc_new_raw), fm(lessondesc_free),
                              long(sizeof(t_lessondesc)), nullptr, A_GIMME, 0);
    class_addmethod(c, fm(lessondesc_vis), "vis", 0);
    class_addmethod(c, fm(lessondesc_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(lessondesc_isvisible), "isvisible", A_CANT, 0);
    class_addmethod(c, fm(lessondesc_notify), "notify", A_CANT, 0);
    class_addattr(
        c, attr_offset_new("step", sym("long"), 0, nullptr, nullptr, long(offsetof(t_lessondesc, step))));
    class_register(sym("nobox"), c);
    s_lessondesc_class = c;

    t_kivclass *u = class_new("lessondescui", fm(lessondescui_new), fm(lessondescui_free),
                              long(sizeof(t_lessondescui)), nullptr, A_GIMME, 0);
    // Has the box created with a dictionary, without which lessondescui_new returns null.
    u->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(u, 0);
    class_addmethod(u, fm(lessondescui_paint), "paint", A_CANT, 0);
    class_addmethod(u, fm(lessondescui_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(u, fm(lessondescui_drag), "mousedrag", A_CANT, 0);
    // The release runs the drag code once more, so the final position is the one remembered. A
    // click without movement therefore stores the offset too.
    class_addmethod(u, fm(lessondescui_drag), "mouseup", A_CANT, 0);
    class_addattr(u, attr_offset_new("stepnumber", sym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessondescui, stepnumber))));
    class_addattr(u, attr_offset_new("parent", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessondescui, parent))));
    class_register(sym("box"), u);
    s_lessondescui_class = u;
}
