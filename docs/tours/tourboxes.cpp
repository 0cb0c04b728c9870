// The boxes an author places in a stop patcher: holes in the dimming
// (`tourmask`), clickable areas naming a tour selector (`tourbutton`), a
// `thispatcher` of the tour window (`tourpatcher`) and a reporter of the
// cords the user connects (`tourlistener`).
#include "docs/tours/tourguide.h"

#include "patcher/view/patcherview.h"

#include "kiv_attrdecl.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jmouse.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_registry.h"
#include "kiv_translation.h"

#include <cstring>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

method M(auto f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The t_jbox must come first, because box_new allocates the struct as a t_jbox and reaches
// `command` by its byte offset.
struct t_tourmask {
    t_jbox b;
    t_symbol *command;
    char clickenabled;
};

struct t_tourbutton {
    t_jbox b;
    t_symbol *identifier;
    char unlockedclick;
};

// `inner` is a `thispatcher` made for the tour window's patcher instead of the stop's. It is null
// when no tour window was found, and messages are then dropped.
struct t_tourpatcher {
    t_object ob;
    t_object *inner;
};

// `guide` is borrowed, and is set only when the object is created while a stop file is being read.
struct t_tourlistener {
    t_object ob;
    t_tourguide *guide;
    void *outlet;
};

t_kivclass *s_mask = nullptr, *s_button = nullptr, *s_patcher = nullptr, *s_listener = nullptr;

// Box flags of both: no border drawn, grows both ways.
constexpr long k_boxflags = JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH;

// Made only from a construction dictionary; `text` is the box's command or
// identifier field, empty until the dictionary sets it.
t_jbox *box_new(t_kivclass *c, size_t textoffset, long argc, t_atom *argv)
{
    // Without a dictionary, or before the class is registered, no box is made.
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c)
        return nullptr;
    auto *b = static_cast<t_jbox *>(object_alloc(c));
    if (!b)
        return nullptr;
    jbox_new(b, k_boxflags, argc, argv);
    // The box holds itself: there is no separate object inside it.
    b->heldobject = &b->ob;
    *reinterpret_cast<t_symbol **>(reinterpret_cast<char *>(b) + textoffset) = sym("");
    // Attributes come after the empty text is written, so a dictionary that lacks the field leaves
    // an empty symbol and not null. jbox_ready follows once the box has its final values.
    attr_dictionary_process(&b->ob, d);
    jbox_ready(b);
    return b;
}

// The dashed outline and, when set, the text centred in the box: only while
// the view is unlocked.
void paint_outline(t_jbox *b, t_object *view, double dash, t_symbol *text)
{
    // Draws nothing without a view, its graphics context or a rectangle for the box.
    t_jgraphics *g = view ? patcherview_get_jgraphics(view) : nullptr;
    if (!g)
        return;
    t_rect r{};
    if (jbox_get_rect_for_view(&b->ob, view, &r) != 0)
        return;
    const t_jrgba black{0, 0, 0, 1};
    jgraphics_set_source_jrgba(g, &black);
    // Dashes and gaps are equally long. Masks pass 4 and buttons 2, which tells the two apart on
    // screen.
    double dashes[2] = {dash, dash};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
    // Without text only the outline is drawn, and no font or layout is created.
    if (!text || !*text->name)
        return;
    t_jfont *font =
        jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    t_jtextlayout *layout = jtextlayout_create();
    if (font && layout) {
        jtextlayout_set(layout, text->name, font, 0, 0, r.width, r.height,
                        JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, 0);
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_draw(layout, g);
    }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// ---------------------------------------------------------------- tourmask

void *tourmask_new(t_symbol *, long argc, t_atom *argv)
{
    // The offset tells the shared constructor which field to preset.
    return box_new(s_mask, offsetof(t_tourmask, command), argc, argv);
}

void tourmask_free(t_tourmask *x)
{
    jbox_free(&x->b);
}

void tourmask_paint(t_tourmask *x, t_object *view)
{
    if (!patcherview_get_locked(view))
        paint_outline(&x->b, view, 4, x->command);
}

// A press in the canvas counts only with `clickenabled`. The guide attached itself to the box in
// tourguide_addmask, so it receives the notification and runs the command given as data.
void tourmask_mousedown(t_tourmask *x, t_object *, t_pt, long)
{
    if (x->clickenabled)
        object_notify(&x->b.ob, sym("tourmask_mousedown"), x->command);
}

// Called by TourHolderComponent::mouseDown when no toolbar control took the press in the mask's
// hole. Unlike tourmask_mousedown it does not look at `clickenabled`.
void tourmask_toolbarmousedown(t_tourmask *x, t_object *, t_pt, long)
{
    object_notify(&x->b.ob, sym("tourmask_mousedown"), x->command);
}

// ---------------------------------------------------------------- tourbutton

void *tourbutton_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new(s_button, offsetof(t_tourbutton, identifier), argc, argv);
}

// The patcher stored under #P comes first, the box's own patcher second. Adding and removing the
// listener both use this lookup, so both follow the same rule.
t_object *button_patcher(t_tourbutton *x)
{
    t_object *p = nullptr;
    object_obex_lookup(&x->b.ob, sym("#P"), &p);
    return p ? p : jbox_get_patcher(&x->b.ob);
}

// The listener entry goes before the box does; otherwise the patcher would be left with a pointer
// to freed memory.
void tourbutton_free(t_tourbutton *x)
{
    if (x->unlockedclick)
        if (t_object *p = button_patcher(x))
            jpatcher_removeboxlistener(p, &x->b.ob);
    jbox_free(&x->b);
}

// With `unlockedclick` on, the outline stays hidden even in an unlocked view, because the area is
// then live for clicks.
void tourbutton_paint(t_tourbutton *x, t_object *view)
{
    if (!patcherview_get_locked(view) && !x->unlockedclick)
        paint_outline(&x->b, view, 2, x->identifier);
}

void tourbutton_mousedown(t_tourbutton *x, t_object *, t_pt, long)
{
    object_notify(&x->b.ob, sym("tour_mousedown"), x->identifier);
}

// This is the notification the guide acts on: tourguide_notify has a branch for tour_mouseup and
// none for tour_mousedown, so a selector runs on release.
void tourbutton_mouseup(t_tourbutton *x, t_object *, t_pt, long)
{
    object_notify(&x->b.ob, sym("tour_mouseup"), x->identifier);
}

void tourbutton_mouseenter(t_tourbutton *x, t_object *view, t_pt, long)
{
    jmouse_setcursor(view, &x->b.ob, JMOUSE_CURSOR_POINTINGHAND);
}

void tourbutton_mouseleave(t_tourbutton *x, t_object *view, t_pt, long)
{
    jmouse_setcursor(view, &x->b.ob, JMOUSE_CURSOR_ARROW);
}

// Arrives because the button listens to its patcher's boxes, so presses on other boxes must be
// filtered out. This is the route for clicks made while the patcher is unlocked.
void tourbutton_boxmousedown(t_tourbutton *x, t_object *box, t_object *, t_pt, long)
{
    if (box == &x->b.ob && x->unlockedclick)
        object_notify(&x->b.ob, sym("tour_mousedown"), x->identifier);
}

void tourbutton_boxmouseup(t_tourbutton *x, t_object *box, t_object *, t_pt, long)
{
    if (box == &x->b.ob && x->unlockedclick)
        object_notify(&x->b.ob, sym("tour_mouseup"), x->identifier);
}

long unlockedclick_set(t_tourbutton *x, void *, long argc, t_atom *argv)
{
    // Missing arguments count as 0 and nonzero values become 1. Setting 1 and then 5 is therefore
    // no change, and the early return keeps the listener from being added twice.
    const char v = argc >= 1 && argv ? char(atom_getlong(argv) != 0) : 0;
    if (v == x->unlockedclick)
        return 0;
    x->unlockedclick = v;
    if (t_object *p = button_patcher(x)) {
        if (v)
            jpatcher_addboxlistener(p, &x->b.ob);
        else
            jpatcher_removeboxlistener(p, &x->b.ob);
    }
    return 0;
}

// ---------------------------------------------------------------- tourpatcher

void *tourpatcher_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_tourpatcher *>(object_alloc(s_patcher));
    if (!x)
        return nullptr;
    x->inner = nullptr;
    t_symbol *current = sym("#P");
    // The patcher carries its guide only after its file has been read. During the read, when this
    // constructor usually runs, the guide comes from tourguide_loading instead.
    t_tourguide *g = tourguide_of_patcher(static_cast<t_object *>(current->thing));
    if (!g)
        g = tourguide_loading();
    if (g && g->tourpatcher) {
        // #P is pointed at the tour window's patcher just while the inner object is created, then
        // put back so that the rest of the stop file loads into its own patcher.
        void *previous = current->thing;
        current->thing = g->tourpatcher;
        x->inner = static_cast<t_object *>(object_new(sym("box"), sym("thispatcher")));
        current->thing = static_cast<t_object *>(previous);
    }
    return x;
}

void tourpatcher_free(t_tourpatcher *x)
{
    if (x->inner)
        object_free(x->inner);
    x->inner = nullptr;
}

// Passes the message on unchanged.
void tourpatcher_anything(t_tourpatcher *x, t_symbol *s, long argc, t_atom *argv)
{
    if (x->inner)
        object_method_typed(x->inner, s, argc, argv, nullptr);
}

// ---------------------------------------------------------------- tourlistener

void *tourlistener_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_tourlistener *>(object_alloc(s_listener));
    if (!x)
        return nullptr;
    // The guide's list is created before the file is read, so a listener in the stop can join it
    // here. One created at another time has no guide and is never in a list.
    x->guide = tourguide_loading();
    if (x->guide && x->guide->listeners)
        linklist_append(x->guide->listeners, &x->ob);
    x->outlet = outlet_new(x, nullptr);
    return x;
}

void tourlistener_free(t_tourlistener *x)
{
    // The guide frees the stop patcher before it drops the list, so the list still exists here.
    // The entry is taken out without freeing this object a second time.
    if (x->guide && !object_isnogood(&x->guide->ob) && x->guide->listeners)
        linklist_chuckobject(x->guide->listeners, &x->ob);
    x->guide = nullptr;
}

// The scripting name wins over the class name: a `toggle` named "start" reports start, and an
// unnamed one reports toggle. A box with no object gives an empty symbol.
t_symbol *box_name(t_object *box)
{
    t_symbol *v = jbox_get_varname(box);
    if (v && *v->name)
        return v;
    t_object *o = jbox_get_object(box);
    return o ? object_classname(o) : sym("");
}

void tourlistener_send(t_tourlistener *x, t_symbol *msg, long argc, t_atom *argv)
{
    outlet_anything(x->outlet, msg, short(argc), argv);
}

void tourlistener_lineconnected(t_tourlistener *x, t_object *from, t_object *to)
{
    tourlistener_report(&x->ob, sym("lineconnected"), from, to);
}

void tourlistener_linedisconnected(t_tourlistener *x, t_object *from, t_object *to)
{
    tourlistener_report(&x->ob, sym("linedisconnected"), from, to);
}

// Null accessors mean the symbol is read and written straight at the offset. "save" keeps it in
// the patcher file, and "paint" redraws the box when it changes.
void add_text_attr(t_kivclass *c, const char *name, long offset)
{
    class_addattr(c, attr_offset_new(name, sym("symbol"), 0, nullptr, nullptr, offset));
    class_attr_addattr_parse(c, name, "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, name, "paint", sym("long"), 0, "1");
}

t_kivclass *box_class(const char *name, method mnew, method mfree, long size)
{
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_GIMME, 0);
    if (!c)
        return nullptr;
    // The flag goes with box_new, which builds from a dictionary and returns null without one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 50. 50.");
    return c;
}

} // namespace

// Names are looked up now and the output is deferred, so the later call holds symbols and not
// pointers to boxes that may be gone by then. A dead or foreign listener, or a missing end, is
// ignored.
void tourlistener_report(t_object *listener, t_symbol *msg, t_object *source, t_object *destination)
{
    if (!listener || object_isnogood(listener) || object_classname(listener) != sym("tourlistener") ||
        !source || !destination)
        return;
    t_atom a[2];
    atom_setsym(a, box_name(source));
    atom_setsym(a + 1, box_name(destination));
    defer_low(listener, M(tourlistener_send), msg, 2, a);
}

// s_mask stands for the whole set: once it is registered, later calls return at once. Each class
// pointer is stored after its registration.
void tourboxes_initclass(void)
{
    if (s_mask)
        return;
    if (t_kivclass *c = box_class("tourmask", M(tourmask_new), M(tourmask_free), long(sizeof(t_tourmask)))) {
        class_addmethod(c, M(tourmask_paint), "paint", A_CANT, 0);
        class_addmethod(c, M(tourmask_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, M(tourmask_toolbarmousedown), "toolbarmousedown", A_CANT, 0);
        add_text_attr(c, "command", long(offsetof(t_tourmask, command)));
        class_addattr(c, attr_offset_new("clickenabled", sym("char"), 0, nullptr, nullptr,
                                         long(offsetof(t_tourmask, clickenabled))));
        class_attr_addattr_parse(c, "clickenabled", "save", sym("long"), 0, "1");
        class_attr_addattr_parse(c, "clickenabled", "style", sym("symbol"), 0, "onoff");
        class_register(sym("box"), c);
        s_mask = c;
    }
    if (t_kivclass *c =
            box_class("tourbutton", M(tourbutton_new), M(tourbutton_free), long(sizeof(t_tourbutton)))) {
        class_addmethod(c, M(tourbutton_paint), "paint", A_CANT, 0);
        class_addmethod(c, M(tourbutton_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(c, M(tourbutton_mouseup), "mouseup", A_CANT, 0);
        class_addmethod(c, M(tourbutton_mouseenter), "mouseenter", A_CANT, 0);
        class_addmethod(c, M(tourbutton_mouseleave), "mouseleave", A_CANT, 0);
        class_addmethod(c, M(tourbutton_boxmousedown), "boxmousedown", A_CANT, 0);
        class_addmethod(c, M(tourbutton_boxmouseup), "boxmouseup", A_CANT, 0);
        add_text_attr(c, "identifier", long(offsetof(t_tourbutton, identifier)));
        // The setter is custom because a change must also add or remove the box listener; the
        // getter is the default read at the offset.
        class_addattr(c, attr_offset_new("unlockedclick", sym("char"), 0, nullptr, M(unlockedclick_set),
                                         long(offsetof(t_tourbutton, unlockedclick))));
        class_attr_addattr_parse(c, "unlockedclick", "default", sym("char"), 0, "0");
        class_attr_addattr_parse(c, "unlockedclick", "save", sym("long"), 0, "1");
        class_attr_addattr_parse(c, "unlockedclick", "paint", sym("long"), 0, "1");
        class_attr_addattr_parse(c, "unlockedclick", "style", sym("symbol"), 0, "onoff");
        class_attr_addattr_format(c, "unlockedclick", "label", sym("symbol"), 0, "s",
                                  gensym_tr("Unlocked Click"));
        class_register(sym("box"), c);
        s_button = c;
    }
    if (t_kivclass *c = class_new("tourpatcher", M(tourpatcher_new), M(tourpatcher_free),
                                  long(sizeof(t_tourpatcher)), nullptr, A_GIMME, 0)) {
        class_addmethod(c, M(tourpatcher_anything), "anything", A_GIMME, 0);
        class_register(sym("box"), c);
        s_patcher = c;
    }
    if (t_kivclass *c = class_new("tourlistener", M(tourlistener_new), M(tourlistener_free),
                                  long(sizeof(t_tourlistener)), nullptr, A_GIMME, 0)) {
        class_addmethod(c, M(tourlistener_lineconnected), "lineconnected", A_CANT, 0);
        class_addmethod(c, M(tourlistener_linedisconnected), "linedisconnected", A_CANT, 0);
        class_register(sym("box"), c);
        s_listener = c;
    }
}
