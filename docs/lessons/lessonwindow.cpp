/*
 * Builds the player that accompanies a lesson's work patcher: a patcher of its own, filled with
 * text, buttons and either a movie or a web page. lessonwindow_new makes the patcher, then the
 * boxes, then the view, and leaves filling in the first step to a deferred call. Clicks come back
 * as notifications, which lessonwindow_notify matches to the box that sent them. The player lives
 * as long as the work patcher: when that is freed, the player frees itself. The scrubber, a small
 * slider box used for movies, is defined here as well.
 */
#include "docs/lessons/lessonwindow.h"

#include "docs/lessons/lessondesc.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/patcher_seams.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *s_lessonwindow_class = nullptr;
t_kivclass *s_scrubber_class = nullptr;
t_symbol *ps_getplaystate = nullptr;
t_symbol *ps_lessonbrowser = nullptr;

// Every listen needs its unlisten before the player goes. Both skip null, so callers can pass
// boxes that were not made.
void listen(t_lessonwindow *x, t_object *to)
{
    if (to)
        object_attach_byptr_register(&x->ob, to, sym("nobox"));
}

void unlisten(t_lessonwindow *x, t_object *from)
{
    if (from)
        object_detach_byptr(&x->ob, from);
}

// A null box is skipped, which lets lessonwindow_resized place the boxes of movie and page lessons
// with the same list of calls.
void set_xywh(t_object *box, double px, double py, double w, double h)
{
    if (box)
        object_attr_set_xywh(box, sym("patching_rect"), px, py, w, h);
}

bool hasmovie(const t_lessonwindow *x)
{
    return x->lesson && x->lesson->hasmovie;
}

// ---------------------------------------------------------------- the player's patcher and boxes

void makepatcher(t_lessonwindow *x)
{
    x->rect = {600, 100, 250, 600};
    // The colour used if the lookup leaves it untouched.
    t_jrgba bg{0.2, 0.2, 0.2, 1};
    jcolor_getcolor(sym("browser_background"), &bg, nullptr);
    char text[512];
    snprintf(
        text, sizeof text,
        "@defrect %.6f %.6f %.6f %.6f @title Lesson @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid lessonwindow",
        x->rect.x, x->rect.y, x->rect.width, x->rect.height, bg.red, bg.green, bg.blue, bg.alpha);
    long ac = 0;
    t_atom *av = nullptr;
    // Turns the text into atoms allocated for the caller, which are released below once the
    // dictionary has been filled from them.
    atom_setparse(&ac, &av, text);
    t_dictionary *d = dictionary_new();
    if (d && av)
        attr_args_dictionary(d, short(ac), av);
    if (av)
        sysmem_freeptr(av);
    x->patcher = jpatcher_newwindowpatcher(d, 1, nullptr);
}

// The box starts outside the visible area with a size of 1 by 1; lessonwindow_resized gives it its
// real place.
t_object *comment(t_lessonwindow *x, int fontsize, const char *colour)
{
    t_object *b = newobject_sprintf(
        x->patcher, "@kivclass comment @patching_rect -100 -100 1 1 @fontsize %d @fontname %s @text \"\"",
        fontsize, mayquote(systemfontname()));
    if (b && colour)
        jcolor_linkcolor(b, sym(colour), sym("textcolor"));
    return b;
}

t_object *button(t_lessonwindow *x, const char *file, const char *hint)
{
    t_object *b =
        newobject_sprintf(x->patcher,
                          "@kivclass svgcolor @patching_rect -100 -100 1 1 @draggable 0 @filename %s "
                          "@hint %s",
                          file, mayquote(hint));
    // Without this, the button's "mouseup" would not reach lessonwindow_notify.
    listen(x, b);
    return b;
}

void makemovieobjects(t_lessonwindow *x)
{
    x->scrubbox = newobject_sprintf(x->patcher, "@kivclass scrubber @patching_rect -100 -100 10 10");
    if (x->scrubbox)
        object_attach_byptr_register(&x->ob, x->scrubbox, sym("box"));
    t_jrgba range{0.4, 0.6, 0.9, 1};
    jcolor_getcolor(sym("lesson_range"), &range, nullptr);
    // Lies on the same rectangle as the scrubber and ignores clicks, so that the mouse works the
    // scrubber.
    x->rangebox = newobject_sprintf(x->patcher,
                                    "@kivclass rslider @bgcolor 0 0 0 0 @color %.2f %.2f %.2f %.2f "
                                    "@patching_rect -100 -100 1 1 @ignoreclick 1 @min 0 @size 200 "
                                    "@hint \"Scrub Video\"",
                                    range.red, range.green, range.blue, range.alpha);
    x->prevbox = button(x, "rewind.svg", "Previous Step");
    x->nextbox = button(x, "ffwd.svg", "Next Step");
    x->playbox = button(x, "roundplay.svg", "Play / Pause");
    x->replaybox = button(x, "replay.svg", "Replay");
    t_symbol *movie = x->lesson->movie ? x->lesson->movie : sym("");
    x->playerbox = newobject_sprintf(
        x->patcher, "@kivclass imovie @patching_rect -100 -100 10 10 @name %s @border 0 @autofit 1",
        *movie->name ? mayquote(movie->name) : "\"\"");
    x->timebox = newobject_sprintf(x->patcher,
                                   "@kivclass comment @patching_rect -100 -100 1 1 @fontsize 12 @fontname %s "
                                   "@text \"\" @textcolor 1 1 1 1 @textjustification 2",
                                   mayquote(systemfontname()));
}

// A page lesson gets no scrubber, range, play, replay or time box. Those fields stay null, and the
// code that uses them has to allow for it.
void makehtmlobjects(t_lessonwindow *x)
{
    x->prevbox = button(x, "backarrow.svg", "Previous Step");
    x->nextbox = button(x, "fwdarrow.svg", "Next Step");
    x->playerbox = newobject_sprintf(x->patcher, "@kivclass jweb @patching_rect -100 -100 10 10");
    if (x->playerbox && x->lesson->htmlintro && *x->lesson->htmlintro->name)
        lessonwindow_loadurl(x, x->lesson->htmlintro);
}

void makeobjects(t_lessonwindow *x)
{
    // Without a patcher there is nowhere to put boxes, so all box fields stay null.
    if (!x->patcher)
        return;
    x->titlebox = comment(x, 14, "kivwindow_posttext");
    x->stepbox = comment(x, 12, "kivwindow_posttext");
    x->commentbox = comment(x, 12, "toolbar_enabled_off");
    if (x->lesson->hasmovie == 1)
        makemovieobjects(x);
    else
        makehtmlobjects(x);
}

void initializecontent(t_lessonwindow *x)
{
    if (x->titlebox) {
        t_atom a;
        atom_setsym(&a, sym(x->lesson->description ? x->lesson->description : ""));
        object_method_typed(x->titlebox, sym("set"), 1, &a, nullptr);
    }
    if (x->replaybox)
        lessonwindow_remap(x->replaybox, sym("remap_off"), 1, sym("patcherbrowser_results_textcolor"));
    if (x->playbox)
        lessonwindow_remap(x->playbox, sym("remap_off"), 1, sym("lesson_button_background"));
    x->stepindex = 0;
    // Deferred, so the first step is shown from the main queue after lessonwindow_new has
    // returned, when the player is complete.
    defer_low(&x->ob, fm(lessonwindow_updateforstep), nullptr, 0, nullptr);
}

// ---------------------------------------------------------------- messages

// The lesson goes (its work patcher closed after it was released): the
// player, still to hear the patcher go, reads nothing of it any more.
void lessonwindow_lessongone(t_lessonwindow *x)
{
    // The lesson's back pointer is cleared just when it still names this player, so that a link to
    // another window is left alone.
    if (x->lesson && x->lesson->window == &x->ob)
        x->lesson->window = nullptr;
    x->lesson = nullptr;
}

t_kiv_err lessonwindow_notify(t_lessonwindow *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == sym("free")) {
        // The work patcher going away ends the player. The listening stops first, so that freeing
        // the view does not lead back here.
        if (sender == x->ownerpatcher && x->ownerpatcher) {
            unlisten(x, x->view);
            unlisten(x, x->ownerpatcher);
            // A lesson that heard its work go first and went with it has
            // let go of the player already ("lessongone").
            t_lesson *l = x->lesson;
            // Cleared before lesson_workclosed is called, so whatever that call sends back to the
            // player finds no lesson.
            x->lesson = nullptr;
            if (l && l->workpatcher)
                lesson_workclosed(l);
            // Cleared so that lessonwindow_free does not try to detach from a patcher that is
            // already going. After object_free, x must not be touched; the code below just
            // returns.
            x->ownerpatcher = nullptr;
            x->ownerview = nullptr;
            object_free(&x->ob);
        } else if (sender && sender == x->desc) {
            // The object is being freed elsewhere, so just the pointer is dropped; otherwise
            // lessonwindow_free would free the description a second time.
            x->desc = nullptr;
        } else if (sender && sender == x->view) {
            x->view = nullptr;
        }
        return 0;
    }
    if (msg == sym("attr_modified")) {
        auto *name = data ? static_cast<t_symbol *>(object_method(data, sym("getname"))) : nullptr;
        // A change of the view's size or visibility lays out the boxes again; other attributes are
        // ignored.
        if (sender == x->view && (name == sym("rect") || name == sym("visible")))
            lessonwindow_resized(x);
        return 0;
    }
    // The senders are compared with box fields that may be null, as playbox is in a page lesson,
    // and a null sender would match one of those.
    if (!sender)
        return 0;
    // Buttons act on release. The scrubber also reports press and drag, so the movie can follow
    // the mouse.
    if (msg == sym("mouseup")) {
        if (sender == x->prevbox)
            lessonwindow_prev(x);
        else if (sender == x->playbox)
            lessonwindow_playpause(x);
        else if (sender == x->nextbox)
            lessonwindow_next(x, 0);
        else if (sender == x->replaybox)
            lessonwindow_replay(x, 1);
        else if (sender == x->scrubbox)
            lessonwindow_scrub(x, msg);
    } else if ((msg == sym("mousedown") || msg == sym("mousedrag")) && sender == x->scrubbox) {
        lessonwindow_scrub(x, msg);
    }
    return 0;
}

long lessonwindow_updatecommand(t_lessonwindow *x, t_symbol *command, long *handled)
{
    if (handled)
        *handled = 1;
    // Reports every command as handled and takes its enabled state from the enablers registered in
    // lessonwindow_initclass.
    return command ? object_commandenabled(&x->ob, command) : 0;
}

// The toolbar frees the answer it is given.
void lessonwindow_caption(t_lessonwindow *, t_symbol *item, void *open, char **result)
{
    if (!result || item != ps_lessonbrowser)
        return;
    const char *text = str_tr(open ? "Hide Lesson" : "Show Lesson");
    // Counts the terminating zero: "Hide Lesson" has 11 characters, so 12 bytes are copied. If the
    // allocation fails, *result stays as it was.
    const size_t n = std::strlen(text) + 1;
    if (char *copy = static_cast<char *>(sysmem_newptr(long(n)))) {
        std::memcpy(copy, text, n);
        *result = copy;
    }
}

long cmd_autostop(t_lessonwindow *x, t_symbol *, long, t_atom *, t_atom *)
{
    x->autostop = x->autostop ? 0 : 1;
    return 0;
}

long enable_autostop(t_lessonwindow *x, t_symbol *command)
{
    // Sets the tick beside the menu item; the command itself stays enabled.
    jmenu_command_setstate(command, x->autostop);
    return 1;
}

long cmd_nothing(t_lessonwindow *, t_symbol *, long, t_atom *, t_atom *)
{
    return 0;
}

// Keeps "lesson_related" disabled, while its action does nothing.
long enable_never(t_lessonwindow *, t_symbol *)
{
    return 0;
}

bool has_answer(const t_lessonwindow *x)
{
    return x->lesson && x->lesson->end_patcher && *x->lesson->end_patcher->name;
}

long cmd_showanswer(t_lessonwindow *x, t_symbol *, long, t_atom *, t_atom *)
{
    // Tested again here, so the command does nothing without an answer even if it arrives without
    // its enabler having been asked.
    if (!has_answer(x))
        return 0;
    t_atom args[10];
    crosshatch(args);
    char name[512];
    snprintf(name, sizeof name, "%s", x->lesson->end_patcher->name);
    nameload_unique(name, 9, args + 1, 1, 1);
    return 0;
}

long enable_showanswer(t_lessonwindow *x, t_symbol *)
{
    return has_answer(x) ? 1 : 0;
}

// The drawer asks the object it shows for its component; the player's
// view is shown there, made visible as it goes in.
void lessonwindow_getdrawercomponent(t_lessonwindow *x, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x->view)
        return;
    object_method(x->view, sym("patchercomponent"), out);
    if (!patcherview_get_visible(x->view))
        object_attr_setlong(x->view, sym("visible"), 1);
}

// Allocates and no more; lessonwindow_new fills in the fields, so a player is to be made through
// that function.
void *lessonwindow_new_raw(t_symbol *, long, t_atom *)
{
    return object_alloc(s_lessonwindow_class);
}

void lessonwindow_free(t_lessonwindow *x)
{
    if (x->desc) {
        t_lessondesc *d = x->desc;
        // The field is cleared before the object is freed, so nothing that runs meanwhile can
        // reach it through the player.
        x->desc = nullptr;
        unlisten(x, reinterpret_cast<t_object *>(d));
        object_free(d);
    }
    if (x->clock) {
        // Stops a pending tick first, which would otherwise call into the freed player.
        clock_unset(x->clock);
        clock_free(x->clock);
        x->clock = nullptr;
    }
    if (x->qelem) {
        qelem_free(x->qelem);
        x->qelem = nullptr;
    }
    unlisten(x, x->ownerpatcher);
    x->ownerpatcher = nullptr;
    if (x->lesson && x->lesson->window == &x->ob)
        x->lesson->window = nullptr;
    // The boxes belong to the patcher freed below, so the player must detach while they still
    // exist. Null entries are skipped.
    for (t_object *b : {x->scrubbox, x->prevbox, x->nextbox, x->playbox, x->replaybox})
        unlisten(x, b);
    if (x->patcher) {
        unlisten(x, x->view);
        t_object *p = x->patcher;
        // Both pointers are cleared before the patcher is freed, so code that runs during the
        // freeing finds neither patcher nor view.
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(p);
    }
}

// ---------------------------------------------------------------- the scrubber box

struct t_scrubber {
    t_jbox b;
    // The position from 0 at the left end to 1 at the right; both the mouse and "set" pass it
    // through clamp01.
    double value;
};

double clamp01(double v)
{
    return v <= 0 ? 0 : v >= 1 ? 1 : v;
}

void *scrubber_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = static_cast<t_scrubber *>(object_alloc(s_scrubber_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 79, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->value = 0;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void scrubber_free(t_scrubber *x)
{
    jbox_free(&x->b);
}

void scrubber_mouse(t_scrubber *x, t_object *view, t_pt pt, t_symbol *message)
{
    t_rect r{};
    // If the view gives no rectangle, the box's own patching rectangle supplies the width.
    if (jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        r = x->b.patching_rect;
    // Puts the middle of the knob, 7 wide, under the mouse. In a box 207 wide, x = 103.5 gives 100
    // / 200 = 0.5, and scrubber_paint then draws the knob from 100 to 107. Positions beyond the
    // ends are clamped.
    x->value = clamp01((pt.x - 3.5) / (r.width - 7));
    // The notice carries no value: a listener has to ask with "getvalue", so the value must be
    // stored before this line.
    object_notify(&x->b.ob, message, nullptr);
    jbox_redraw(&x->b.ob);
}

void scrubber_mousedown(t_scrubber *x, t_object *view, t_pt pt, long)
{
    scrubber_mouse(x, view, pt, sym("mousedown"));
}
void scrubber_mousedrag(t_scrubber *x, t_object *view, t_pt pt, long)
{
    scrubber_mouse(x, view, pt, sym("mousedrag"));
}
void scrubber_mouseup(t_scrubber *x, t_object *view, t_pt pt, long)
{
    scrubber_mouse(x, view, pt, sym("mouseup"));
}

void scrubber_paint(t_scrubber *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{};
    if (jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        r = x->b.patching_rect;
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_ellipse(g, (r.width - 7) * x->value, r.height * 0.5 - 3.5, 7, 7);
    jgraphics_fill(g);
}

void scrubber_getvalue(t_scrubber *x, double *out)
{
    if (out)
        *out = x->value;
}

// Moves the knob without notifying, so a position set by the program is not mistaken for a drag by
// the user.
void scrubber_set(t_scrubber *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv)
        return;
    x->value = clamp01(atom_getfloat(argv));
    jbox_redraw(&x->b.ob);
}

void scrubber_initclass()
{
    if (s_scrubber_class)
        return;
    t_kivclass *c = class_new("scrubber", fm(scrubber_new), fm(scrubber_free), long(sizeof(t_scrubber)),
                              nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(scrubber_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(scrubber_mouseup), "mouseup", A_CANT, 0);
    class_addmethod(c, fm(scrubber_mousedrag), "mousedrag", A_CANT, 0);
    class_addmethod(c, fm(scrubber_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(scrubber_getvalue), "getvalue", A_CANT, 0);
    class_addmethod(c, fm(scrubber_set), "set", A_GIMME, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0 0 200 10");
    class_register(sym("box"), c);
    s_scrubber_class = c;
}

} // namespace

// ---------------------------------------------------------------- the player

t_object *lessonwindow_makepatcherview(t_lessonwindow *x, long withowner)
{
    if (x->view) {
        t_object *old = x->view;
        // Detached and forgotten before it is freed, so the old view's "free" message does not
        // come back to the player while it is being replaced.
        unlisten(x, old);
        x->view = nullptr;
        object_free(old);
    }
    if (!x->patcher)
        return nullptr;
    t_atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, sym(""));
    // The second atom, the empty symbol, is passed just when withowner is set.
    x->view =
        static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), withowner ? 2 : 1, a));
    if (x->view) {
        listen(x, x->view);
        object_attr_setobj(x->view, sym("owner"), &x->ob);
        // Lets the work patcher find the view under this name. The owner patcher must therefore be
        // set before this call, as lessonwindow_new does.
        if (x->ownerpatcher)
            object_obex_storeflags(x->ownerpatcher, sym("##lessonview##"), x->view, 1);
    }
    return x->view;
}

void lessonwindow_resized(t_lessonwindow *x)
{
    // Without a view, or if its rectangle cannot be read, the last known size is used.
    if (x->view) {
        t_rect r{};
        if (patcherview_get_rect(x->view, &r) == 0)
            x->rect = r;
    }
    const double W = x->rect.width, H = x->rect.height;
    // The proportions used for a page, and for a movie whose size is not known yet.
    double mw = 640, mh = 800;
    if (x->playerbox && hasmovie(x)) {
        long n = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(x->playerbox, sym("moviedim"), &n, &av) == 0 && n >= 2 &&
            atom_getlong(av) > 0 && atom_getlong(av + 1) > 0) {
            mw = double(atom_getlong(av));
            mh = double(atom_getlong(av + 1));
        }
        // The attribute call allocates the atoms, which are released whether or not the size was
        // usable.
        if (av)
            sysmem_freeptr(av);
    }
    double f = mh * W / mw;
    double w = double(long(W));
    // The title takes 36 above the player, and at least 98 must remain below it. A movie of 640 by
    // 480 in a 640 by 500 view would be 480 high; since 500 - 516 is less than 98, f becomes 500 -
    // 134 = 366 and the width shrinks to 488. A page keeps the full width.
    if (H - (36 + f) < 98) {
        f = H - 134;
        if (hasmovie(x))
            w = double(long(f * mw / mh));
    }
    set_xywh(x->titlebox, 0, 0, W, 36);
    set_xywh(x->playerbox, 0, 36, w, f);
    // A page lesson has no time beside the caption: the caption takes the
    // whole width, so that the introduction's sentence is not cut.
    set_xywh(x->stepbox, 0, f + 36, x->timebox ? W * 0.5 : W, 24);
    set_xywh(x->timebox, W * 0.5, f + 36, W * 0.5, 24);
    const double y = f + 60;
    set_xywh(x->rangebox, 100, y + 8, W - 200, 27);
    // The same rectangle as the range, so the knob moves over the range it belongs to.
    set_xywh(x->scrubbox, 100, y + 8, W - 200, 27);
    set_xywh(x->prevbox, 14.5, y + 11, 21, 21);
    set_xywh(x->nextbox, W - 85.5, y + 11, 21, 21);
    set_xywh(x->replaybox, W - 35.5, y + 11, 21, 21);
    set_xywh(x->playbox, 50, y, 42, 42);
    // The comment takes whatever is left. With the player cut to H - 134 it starts at H - 24 and
    // is 24 high.
    set_xywh(x->commentbox, 0, y + 50, W, H - (y + 50));
}

t_lessonwindow *lessonwindow_new(t_lesson *lesson, t_object *ownerview)
{
    // Registers the classes on first use, so no caller has to do it beforehand.
    lessonwindow_initclass();
    if (!lesson || !ownerview)
        return nullptr;
    auto *x = static_cast<t_lessonwindow *>(object_new(sym("nobox"), sym("lessonwindow")));
    if (!x)
        return nullptr;
    x->lesson = lesson;
    x->autostop = 1;
    x->clock = clock_new(x, fm(lessonwindow_tick));
    x->qelem = qelem_new(x, fm(lessonwindow_qfn));
    x->completed = 0;
    x->intro = 1;
    x->shownplaying = 255;
    x->showntime = -1;
    x->duration = 100;
    x->ownerpatcher = object_attr_getobj(ownerview, sym("patcher"));
    // This makes the player end with its work patcher; lessonwindow_notify frees it when "free"
    // arrives, so callers do not need to.
    listen(x, x->ownerpatcher);
    makepatcher(x);
    x->ownerview = ownerview;
    x->desc = nullptr;
    // The order matters: the boxes need the patcher, the view shows that patcher, and the contents
    // are set once the boxes exist.
    makeobjects(x);
    lessonwindow_makepatcherview(x, 1);
    object_attr_setobj(ownerview, sym("captionowner"), &x->ob);
    lessonwindow_start(x);
    initializecontent(x);
    return x;
}

t_object *lessonwindow_player(t_lesson *lesson, t_object *ownerview)
{
    t_lessonwindow *x = lessonwindow_new(lesson, ownerview);
    return x ? &x->ob : nullptr;
}

void lessonwindow_closeworkpatcher(t_lessonwindow *x)
{
    if (!x || !x->ownerpatcher)
        return;
    // Clearing the flag first lets the patcher close without asking to save, so unsaved work is
    // dropped. The close may free the work patcher and with it the player, so x must not be used
    // after this call.
    object_attr_setlong(x->ownerpatcher, sym("dirty"), 0);
    object_method(x->ownerpatcher, sym("wclose"));
}

void lessonwindow_saveworkpatcher(t_lessonwindow *x)
{
    if (x && x->lesson && x->lesson->workview)
        object_method(x->lesson->workview, sym("windsaveas"));
}

void lessonwindow_initclass(void)
{
    if (s_lessonwindow_class)
        return;
    // Looked up once here; lessonwindow_caption compares against the stored symbol.
    ps_getplaystate = sym("getplaystate");
    ps_lessonbrowser = sym("lessonbrowser");
    t_kivclass *c = class_new("lessonwindow", fm(lessonwindow_new_raw), fm(lessonwindow_free),
                              long(sizeof(t_lessonwindow)), nullptr, 0);
    class_addmethod(c, fm(lessonwindow_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(lessonwindow_lessongone), "lessongone", A_CANT, 0);
    class_addmethod(c, fm(lessonwindow_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, fm(lessonwindow_makepatcherview), "makepatcherview", A_CANT, 0);
    class_addmethod(c, fm(lessonwindow_caption), "caption", A_CANT, 0);
    class_addmethod(c, fm(lessonwindow_getdrawercomponent), "getdrawercomponent", A_CANT, 0);
    // Each command pairs an action with the function that says whether it is enabled;
    // updatecommand asks the latter.
    class_addcommand(c, fm(cmd_autostop), fm(enable_autostop), nullptr, sym("autostop"));
    class_addcommand(c, fm(cmd_nothing), fm(enable_never), nullptr, sym("lesson_related"));
    class_addcommand(c, fm(cmd_showanswer), fm(enable_showanswer), nullptr, sym("showanswer"));
    class_addattr(
        c, attr_offset_new("view", sym("object"), 0, nullptr, nullptr, long(offsetof(t_lessonwindow, view))));
    class_addattr(c, attr_offset_new("ownerpatcherview", sym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_lessonwindow, ownerview))));
    class_register(sym("nobox"), c);
    s_lessonwindow_class = c;
    // The scrubber class must be registered before makemovieobjects creates a box of it. As
    // lessonwindow_new calls this method first, that holds for each player.
    scrubber_initclass();
    lessondesc_initclass();
}
