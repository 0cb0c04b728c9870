// The view record of a box that shows a patcher inside itself. The model
// keeps the settings and the table of held views; the views themselves,
// their components and their scrolling belong to the view layer, reached
// only through messages, so that the model links nothing of it.
#include "model/boxes/jboxview.h"

#include "kiv_jbox.h"
#include "kiv_jmouse.h"
#include "kiv_translation.h"
#include "model/patcher/jpatcher_traverse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// The record looks up nothing on its own: box messages find it through record(box), and
// jboxview_notify gets it as the listener on the outer and held views.
struct _jboxview {
    t_object ob;
    t_object *box;
    // Taken from the box when the record is made and put back by jboxview_viewvisibilitychanged
    // each time the view is hidden.
    char savedGrowboth, savedDrawinlast;
    char viewvisibility;
    // Outer view to held view, in the order they were made.
    std::vector<std::pair<t_object *, t_object *>> *containedViews;
    // Added to the contents' position, so a positive value moves them right and down. A hit test
    // therefore subtracts it from the mouse point.
    double offset[2];
    char dragging;
    // The mouse point of the last drag step, not of the first click, because box_mousedrag moves
    // it along with each step.
    double dragAnchor[2];
    char lockeddragscroll, clickthrough, enablehscroll, enablevscroll;
    // An index into the three enumvals names, 0 to 2 in that order, unlike the on/off switches
    // around it.
    char bgmode;
    char border;
    // Width and height for each of the two rectangles, remembered separately for the shown and the
    // hidden state. A negative number means not known yet.
    double viewPatchingSize[2], viewPresentationSize[2];
    double hiddenPatchingSize[2], hiddenPresentationSize[2];
};

namespace
{

t_kivclass *s_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The attributes that are enabled, saved, cached and restored as a group. The names must match
// those in add_view_attributes. Users of the list test whether the attribute exists, since a
// "vst~" box gets no lockeddragscroll, enablehscroll or enablevscroll.
constexpr const char *k_names[] = {"viewvisibility", "offset",        "lockeddragscroll", "clickthrough",
                                   "enablehscroll",  "enablevscroll", "bgmode",           "border"};

// The argument types are lost in this cast, so whoever calls the result must pass exactly what the
// original function takes.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_jbox *jb(t_object *box)
{
    return reinterpret_cast<t_jbox *>(box);
}

// Null for a null box, an empty box, or a held object that object_isnogood rejects, so callers
// need just one null test.
t_object *held(t_object *box)
{
    t_object *o = box ? jb(box)->heldobject : nullptr;
    return (o && !object_isnogood(o)) ? o : nullptr;
}

// Tested before a message is sent, so that an object lacking the method is passed over. A null
// object understands nothing.
bool understands(t_object *o, const char *msg)
{
    return o && zgetfn(o, sym(msg));
}

// Who answers the view questions: the box when it understands the message
// (a box class that shows a view itself), else the object it holds.
t_object *answerer(t_object *box, const char *msg)
{
    if (understands(box, msg))
        return box;
    t_object *o = held(box);
    return understands(o, msg) ? o : nullptr;
}

// A 0 means either that the answer was no or that neither the box nor its object understands the
// message.
long ask_box_or_held(t_object *box, const char *msg)
{
    t_object *o = answerer(box, msg);
    return o ? long(reinterpret_cast<intptr_t>(object_method(o, sym(msg)))) : 0;
}

// Unlike ask_box_or_held, the box's own method is not considered, even if it has one of that name.
long ask_held(t_object *box, const char *msg)
{
    t_object *o = held(box);
    return understands(o, msg) ? long(reinterpret_cast<intptr_t>(object_method(o, sym(msg)))) : 0;
}

// Symbols from gensym are unique for each text, so comparing pointers compares names.
bool is_vst(t_object *box)
{
    t_object *o = held(box);
    return o && object_classname(o) == sym("vst~");
}

t_jboxview *record(t_object *box)
{
    return jbox_get_jboxview(box);
}

// A switch of the box's record; 0 without one.
template <char _jboxview::*Field> long setting(t_object *box)
{
    t_jboxview *r = record(box);
    return r ? r->*Field : 0;
}

// ---------------------------------------------------------------- attributes

t_kiv_err answer_long(long *argc, t_atom **argv, t_atom_long v)
{
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != 0)
        return -4;
    atom_setlong(*argv, v);
    return 0;
}

template <char _jboxview::*Field> t_kiv_err char_get(t_object *box, t_object *, long *argc, t_atom **argv)
{
    t_jboxview *r = record(box);
    return r ? answer_long(argc, argv, r->*Field) : -1;
}

// Any nonzero number is stored as 1, so 5 reads back as 1. That makes it unfit for bgmode, which
// has its own setter.
template <char _jboxview::*Field> t_kiv_err char_set(t_object *box, t_object *, long argc, t_atom *argv)
{
    t_jboxview *r = record(box);
    if (!r || argc < 1 || !argv)
        return -1;
    r->*Field = atom_getlong(argv) ? 1 : 0;
    return 0;
}

t_kiv_err bgmode_get(t_object *box, t_object *, long *argc, t_atom **argv)
{
    t_jboxview *r = record(box);
    return r ? answer_long(argc, argv, r->bgmode) : -1;
}

// The number is kept as it comes instead of being folded to 0 or 1, because jboxview_notifybgcolor
// has to tell 2 from 1.
t_kiv_err bgmode_set(t_object *box, t_object *, long argc, t_atom *argv)
{
    t_jboxview *r = record(box);
    if (!r || argc < 1 || !argv)
        return -1;
    r->bgmode = char(atom_getlong(argv));
    return 0;
}

void each_contained(t_jboxview *r, void (*fn)(t_jboxview *, t_object *view))
{
    if (!r->containedViews)
        return;
    // A copy: a view told something may answer by freeing another.
    const auto views = *r->containedViews;
    for (const auto &[outer, contained] : views)
        if (contained && !object_isnogood(contained))
            fn(r, contained);
}

// The point is a local variable passed by address, so it is valid only while the message runs.
// Views that lack the message are skipped.
void update_offset(t_jboxview *r, t_object *view)
{
    if (understands(view, "updateoffset")) {
        t_pt p = {r->offset[0], r->offset[1]};
        object_method(view, sym("updateoffset"), &p);
    }
}

t_kiv_err offset_get(t_object *box, t_object *, long *argc, t_atom **argv)
{
    t_jboxview *r = record(box);
    if (!r || !argc || !argv)
        return -1;
    char alloc = 0;
    if (atom_alloc_array(2, argc, argv, &alloc) != 0)
        return -4;
    atom_setfloat(*argv, r->offset[0]);
    atom_setfloat(*argv + 1, r->offset[1]);
    *argc = 2;
    return 0;
}

// Setting the attribute is what moves the contents: the new offset is pushed at once to every held
// view of the box. Dragging goes through here as well, so there is one path for both.
t_kiv_err offset_set(t_object *box, t_object *, long argc, t_atom *argv)
{
    t_jboxview *r = record(box);
    // Any other count of values is not an offset.
    if (!r || argc != 2 || !argv)
        return 0;
    r->offset[0] = atom_getfloat(argv);
    r->offset[1] = atom_getfloat(argv + 1);
    each_contained(r, update_offset);
    return 0;
}

// The attribute is added to this one box, not to its class. Its getter and setter are called with
// the box and look the record up again each time.
void add_attr(t_object *box, const char *name, const char *type, method get, method set)
{
    if (t_object *a = attribute_new(name, sym(type), 0, get, set))
        object_addattr(box, a);
}

// The value is text that gets parsed. A label with spaces therefore needs inner quotes to stay one
// symbol, while "0. 0." becomes two numbers.
void attr_attr(t_object *box, const char *name, const char *key, const char *type, const char *value)
{
    object_attr_addattr_parse(box, name, key, sym(type), 0, value);
}

// Expects viewvisibility and bgmode to be settled in the record, because their current values are
// written here as the attributes' defaults. What the box holds at this moment also decides the
// labels and which switches exist.
void add_view_attributes(t_object *box, t_jboxview *r)
{
    const bool vst = is_vst(box);
    const bool inbpatcher = object_classname(box) == sym("bpatcher");
    add_attr(box, "viewvisibility", "char", fm(char_get<&_jboxview::viewvisibility>),
             fm(char_set<&_jboxview::viewvisibility>));
    attr_attr(box, "viewvisibility", "style", "symbol", "onoff");
    attr_attr(box, "viewvisibility", "label", "symbol",
              vst ? "\"Show Controls in Patcher\"" : "\"Show View in Patcher\"");
    attr_attr(box, "viewvisibility", "category", "symbol", "Appearance");
    attr_attr(box, "viewvisibility", "save", "long", "1");
    attr_attr(box, "viewvisibility", "default", "long", r->viewvisibility ? "1" : "0");
    // The attribute still exists and is saved for a "bpatcher"; it is only kept out of sight.
    if (inbpatcher)
        attr_attr(box, "viewvisibility", "invisible", "long", "1");

    add_attr(box, "offset", "float64", fm(offset_get), fm(offset_set));
    attr_attr(box, "offset", "label", "symbol", "Offset");
    attr_attr(box, "offset", "category", "symbol", "Appearance");
    attr_attr(box, "offset", "save", "long", "1");
    attr_attr(box, "offset", "default", "float64", "0. 0.");

    add_attr(box, "clickthrough", "char", fm(char_get<&_jboxview::clickthrough>),
             fm(char_set<&_jboxview::clickthrough>));
    attr_attr(box, "clickthrough", "style", "symbol", "onoff");
    attr_attr(box, "clickthrough", "label", "symbol", "Click-through");
    attr_attr(box, "clickthrough", "category", "symbol", "Behavior");
    attr_attr(box, "clickthrough", "save", "long", "1");
    attr_attr(box, "clickthrough", "default", "long", "0");
    if (vst)
        attr_attr(box, "clickthrough", "invisible", "long", "1");

    struct Switch {
        const char *name, *label;
        method get, set;
    };
    const Switch behaviour[] = {
        {"lockeddragscroll", "\"Enable Drag-Scrolling when Locked\"",
         fm(char_get<&_jboxview::lockeddragscroll>), fm(char_set<&_jboxview::lockeddragscroll>)},
        {"enablehscroll", "\"Enable Horizontal Scrollbar\"", fm(char_get<&_jboxview::enablehscroll>),
         fm(char_set<&_jboxview::enablehscroll>)},
        {"enablevscroll", "\"Enable Vertical Scrollbar\"", fm(char_get<&_jboxview::enablevscroll>),
         fm(char_set<&_jboxview::enablevscroll>)},
    };
    // Plug-in boxes scroll their own controls.
    if (!vst)
        for (const Switch &s : behaviour) {
            add_attr(box, s.name, "char", s.get, s.set);
            attr_attr(box, s.name, "style", "symbol", "onoff");
            attr_attr(box, s.name, "label", "symbol", s.label);
            attr_attr(box, s.name, "category", "symbol", "Behavior");
            attr_attr(box, s.name, "save", "long", "1");
            attr_attr(box, s.name, "default", "long", "0");
        }

    add_attr(box, "bgmode", "char", fm(bgmode_get), fm(bgmode_set));
    attr_attr(box, "bgmode", "style", "symbol", "enumindex");
    // Three entries, with the quoted ones counting as one each: index 0 is Transparent, 1 the
    // patcher's colour and 2 the override.
    attr_attr(box, "bgmode", "enumvals", "symbol",
              "Transparent \"Patcher Background Color\" \"Override Background Color\"");
    attr_attr(box, "bgmode", "label", "symbol", "\"Background Mode\"");
    attr_attr(box, "bgmode", "category", "symbol", "Appearance");
    attr_attr(box, "bgmode", "save", "long", "1");
    // Follows the record, so a box whose object answered "isokvdtilde" with yes has 1 as its
    // default and others 0.
    attr_attr(box, "bgmode", "default", "long", r->bgmode ? "1" : "0");
    if (vst)
        attr_attr(box, "bgmode", "invisible", "long", "1");

    add_attr(box, "border", "char", fm(char_get<&_jboxview::border>), fm(char_set<&_jboxview::border>));
    attr_attr(box, "border", "style", "symbol", "onoff");
    attr_attr(box, "border", "label", "symbol", "Border");
    attr_attr(box, "border", "category", "symbol", "Appearance");
    attr_attr(box, "border", "save", "long", "1");
    attr_attr(box, "border", "default", "long", "0");
}

// ---------------------------------------------------------------- the record's class

// Drops the entries of a view that goes, as the outer view or as the held one.
void contained_erase(t_jboxview *r, t_object *view)
{
    if (!r->containedViews)
        return;
    auto &v = *r->containedViews;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [view](const auto &e) { return e.first == view || e.second == view; }),
            v.end());
}

// Leaves viewvisibility and bgmode to jbox_init_jboxview, which has to ask the box and its object
// for them.
void *jboxview_new(t_object *box)
{
    auto *r = static_cast<t_jboxview *>(object_alloc(s_class));
    if (!r)
        return nullptr;
    r->box = box;
    r->savedGrowboth = jb(box)->growboth;
    r->savedDrawinlast = jb(box)->drawinlast;
    // Held by pointer because object_alloc runs no C++ constructors. jboxview_free deletes it.
    r->containedViews = new std::vector<std::pair<t_object *, t_object *>>();
    r->offset[0] = r->offset[1] = 0;
    r->dragging = 0;
    r->lockeddragscroll = r->clickthrough = r->enablehscroll = r->enablevscroll = 0;
    r->border = 0;
    // -1 stands for unknown, since 0 counts as a real size in size_known.
    for (double *size :
         {r->viewPatchingSize, r->viewPresentationSize, r->hiddenPatchingSize, r->hiddenPresentationSize})
        size[0] = size[1] = -1;
    return r;
}

// The record owns the held views but not the outer ones: both are detached, and only the held ones
// are freed.
void jboxview_free(t_jboxview *r)
{
    if (!r->containedViews)
        return;
    // The table is emptied and its pointer cleared before any view is freed. Code that runs during
    // those frees and comes back to this record then finds no table, instead of one that is being
    // walked.
    auto views = std::move(*r->containedViews);
    delete r->containedViews;
    r->containedViews = nullptr;
    for (const auto &[outer, contained] : views) {
        if (outer && !object_isnogood(outer))
            object_detach_byptr(&r->ob, outer);
        if (contained && !object_isnogood(contained)) {
            // Detached first, so that freeing the view does not send "free" back to a record that
            // is itself going away.
            object_detach_byptr(&r->ob, contained);
            object_free(contained);
        }
    }
}

// The message goes to the held object, with the outer view's presentation state as a number and
// the held view it concerns. Nothing is sent when the object lacks the method.
void notify_presentation(t_jboxview *r, t_object *outer, t_object *contained)
{
    t_object *o = held(r->box);
    if (understands(o, "notify_presentation"))
        object_method(o, sym("notify_presentation"),
                      reinterpret_cast<void *>(intptr_t(object_attr_getlong(outer, sym("presentation")))),
                      contained);
}

// Listens to both kinds of view. A "free" from either drops its entry, while attribute changes
// count only from an outer view: for a held one as sender the lookup finds nothing and the notice
// is ignored.
t_kiv_err jboxview_notify(t_jboxview *r, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    auto *outer = static_cast<t_object *>(sender);
    if (msg == sym("free")) {
        contained_erase(r, outer);
        return 0;
    }
    if (msg != sym("attr_modified") || !data)
        return 0;
    auto *name = static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
    t_object *contained = jboxview_find_containedview(r->box, outer);
    if (!contained)
        return 0;
    // The held view takes over the outer zoom first, and the offset is sent again afterwards, so
    // the view places its contents with the new zoom already set.
    if (name == sym("zoomfactor")) {
        object_attr_setfloat(contained, sym("zoomfactor"), object_attr_getfloat(outer, sym("zoomfactor")));
        each_contained(r, update_offset);
    } else if (name == sym("presentation")) {
        notify_presentation(r, outer, contained);
    }
    return 0;
}

// ---------------------------------------------------------------- the box's contained-view messages

long size_known(const double *s)
{
    return s[0] >= 0 && s[1] >= 0;
}

// Makes the held view for one outer view and ties it to the record. It stops without making one
// when the view is switched off, when there is no outer view, or when that outer view already has
// its held view.
t_object *box_internalnewpatcherview(t_object *box, t_object *outer)
{
    // Must come before the record is fetched, because this call creates the record of a box that
    // can show a view but has none yet.
    if (!jboxview_display_containingview(box))
        return nullptr;
    t_jboxview *r = record(box);
    if (!r || !outer || jboxview_find_containedview(box, outer))
        return nullptr;
    t_object *o = answerer(box, "getboxview");
    auto *contained = o ? static_cast<t_object *>(object_method(o, sym("getboxview"), outer)) : nullptr;
    if (!contained) {
        if (understands(box, "bfixwidth"))
            return static_cast<t_object *>(object_method(box, sym("bfixwidth")));
        return nullptr;
    }
    // From here on jboxview_notify hears of the outer view's zoom, presentation and end.
    // box_freepatcherview and jboxview_free undo this attachment.
    object_attach_byptr(&r->ob, outer);
    const double zoom = object_attr_getfloat(outer, sym("zoomfactor"));
    object_attr_setlong(contained, sym("locked"), 1);
    object_attr_setlong(contained, sym("enablehscroll"), r->enablehscroll);
    object_attr_setlong(contained, sym("enablevscroll"), r->enablevscroll);
    // A zoom of 0 or less is not passed on, and the held view then keeps its own.
    if (zoom > 0)
        object_attr_setfloat(contained, sym("zoomfactor"), zoom);
    // Entered before the messages below are sent, since jboxview_updatescrollbars reaches the view
    // only through the table.
    jboxview_insert_containedview(box, outer, contained);
    // A held view that goes with its patcher leaves the table by itself.
    object_attach_byptr(&r->ob, contained);
    // Starts as null so that a view that fills in nothing is told apart from one with a component
    // to place in the outer view.
    void *component = nullptr;
    object_method(contained, sym("patchercomponent"), &component);
    if (component && understands(outer, "setcontainedcomponentnotransform"))
        object_method(outer, sym("setcontainedcomponentnotransform"), box, component);
    update_offset(r, contained);
    notify_presentation(r, outer, contained);
    object_method(contained, sym("vis"));
    if (object_attr_getobj(contained, sym("patcher")))
        jboxview_updatescrollbars(box);
    // The result carries no view even on success. jboxview_find_containedview is the way to get
    // it.
    return nullptr;
}

// Undoes box_internalnewpatcherview for one outer view. An outer view without a held one is no
// error, so a second call does nothing.
void box_freepatcherview(t_object *box, t_object *outer)
{
    t_jboxview *r = record(box);
    t_object *contained = r ? jboxview_find_containedview(box, outer) : nullptr;
    if (!contained)
        return;
    // The holder is asked for and released while the view still exists, because the view is the
    // one that names it.
    t_object *holder = nullptr;
    if (understands(contained, "getholder"))
        object_method(contained, sym("getholder"), &holder);
    if (holder && !object_isnogood(holder) && understands(holder, "release"))
        object_method(holder, sym("release"));
    // Table entry and attachments go before the view does, so that freeing it finds no entry to
    // look up and sends no notice to the record.
    contained_erase(r, outer);
    object_detach_byptr(&r->ob, outer);
    object_detach_byptr(&r->ob, contained);
    object_free(contained);
}

long box_displaycontainingview(t_object *box)
{
    return jboxview_display_containingview(box);
}

// Null until jboxview_feedback_set is called. Each callback in it may also be null, so both are
// tested before use.
const t_jboxview_feedback *s_feedback = nullptr;

void show_cursor(t_object *view, t_object *box, long type)
{
    if (s_feedback && s_feedback->setcursor)
        s_feedback->setcursor(view, box, type);
}

// Both bits must be set: 3 and 7 pass, 1 or 2 alone does not.
long command_shift(long modifiers)
{
    return (modifiers & 1) && (modifiers & 2);
}

// The canvas's mouse messages of a box: the view, the point in the box, the
// modifiers.
long box_mousedown(t_object *box, t_object *outer, t_pt pt, long modifiers)
{
    t_jboxview *r = record(box);
    if (!r || !jboxview_can_display_containingview(box) || !jboxview_find_containedview(box, outer))
        return 0;
    if (!command_shift(modifiers))
        return 0;
    if (object_attr_getlong(outer, sym("locked")) && !r->lockeddragscroll)
        return 0;
    r->dragAnchor[0] = pt.x;
    r->dragAnchor[1] = pt.y;
    r->dragging = 1;
    show_cursor(outer, box, JMOUSE_CURSOR_DRAGGINGHAND);
    return 1;
}

// Needs a drag begun by box_mousedown and leaves other moves alone. The modifiers are not looked
// at again, so letting go of the keys does not end the drag.
long box_mousedrag(t_object *box, t_object *, t_pt pt, long)
{
    t_jboxview *r = record(box);
    if (!r || !r->dragging)
        return 0;
    // Each step adds only the movement since the last one. With offset 0 and anchor 100, a move to
    // 130 gives 30 and sets the anchor to 130; a move on to 135 then adds 5 and gives 35.
    t_atom a[2];
    atom_setfloat(a, r->offset[0] + pt.x - r->dragAnchor[0]);
    atom_setfloat(a + 1, r->offset[1] + pt.y - r->dragAnchor[1]);
    // Set through the attribute rather than in the record, so that offset_set passes the new place
    // on to the held views.
    object_attr_setvalueof(box, sym("offset"), 2, a);
    r->dragAnchor[0] = pt.x;
    r->dragAnchor[1] = pt.y;
    if (s_feedback && s_feedback->clue) {
        char text[128];
        // The numbers are cut toward zero for display, so 12.7 shows as 12. A translation must
        // keep both %ld fields, and text beyond the buffer is cut off.
        std::snprintf(text, sizeof text, str_tr("X Offset %ld, Y Offset %ld"), long(r->offset[0]),
                      long(r->offset[1]));
        s_feedback->clue(str_tr("Move bpatcher Contents"), text);
    }
    return 1;
}

long box_mouseup(t_object *box, t_object *outer, t_pt, long)
{
    t_jboxview *r = record(box);
    if (!r || !r->dragging)
        return 0;
    r->dragging = 0;
    show_cursor(outer, box, JMOUSE_CURSOR_ARROW);
    return 1;
}

// With all four sizes unknown again, the next time the view is shown
// jboxview_viewvisibilitychanged asks for the default sizes afresh.
void box_clearsizecache(t_object *box)
{
    t_jboxview *r = record(box);
    if (!r || !held(box) || !jboxview_can_display_containingview(box))
        return;
    for (double *size :
         {r->viewPatchingSize, r->viewPresentationSize, r->hiddenPatchingSize, r->hiddenPresentationSize})
        size[0] = size[1] = -1;
}

// The model's hit test of a locked view asks through the held view.
void box_containedviewhittest(t_object *box, t_object *outer, long *part, t_object **hitbox, t_pt *pt)
{
    long index = 0;
    // pt comes in the outer view's coordinates and is made relative to the box: with the box at
    // 100, 50, the point 130, 70 becomes 30, 20. A null pt counts as the box's corner.
    t_rect r{};
    jbox_get_rect_for_view(box, outer, &r);
    const long code =
        jboxview_hittest(box, outer, part, hitbox, &index, pt ? pt->x - r.x : 0, pt ? pt->y - r.y : 0);
    // The returned code wins over what the search stored: a search that fails in a deeper view
    // returns 0 but may already have written a part for the level above.
    if (part)
        *part = code;
}

void box_updatecontainedviewbg(t_object *box)
{
    jboxview_notifybgcolor(box);
}

void box_updatecontainedviewscroll(t_object *box)
{
    jboxview_updatescrollbars(box);
}

} // namespace

extern "C" {

// Can be called repeatedly: the class is made once and kept in s_class. It is registered in the
// "nobox" name space because the record is a helper object and not a box.
void jboxview_init(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("jboxview", fm(jboxview_new), fm(jboxview_free), long(sizeof(t_jboxview)),
                              nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, fm(jboxview_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
}

// Gives a box its one record, or returns the one it has. A null box or a failed allocation gives
// null.
t_jboxview *jbox_init_jboxview(t_object *box)
{
    if (!box)
        return nullptr;
    if (t_jboxview *r = jbox_get_jboxview(box))
        return r;
    jboxview_init();
    auto *r = static_cast<t_jboxview *>(jboxview_new(box));
    if (!r)
        return nullptr;
    // Asked before the attributes are added, because add_view_attributes turns both answers into
    // attribute defaults.
    r->viewvisibility = ask_box_or_held(box, "defaultvisibility") ? 1 : 0;
    r->bgmode = ask_held(box, "isokvdtilde") ? 1 : 0;
    // Stored before the attributes are added, since their getters and setters find the record only
    // through this entry of the box.
    object_obex_store(box, sym("jboxview"), &r->ob);
    add_view_attributes(box, r);
    return r;
}

// The class name is checked before the cast, so another object stored under the same name is not
// taken for a record.
t_jboxview *jbox_get_jboxview(t_object *box)
{
    t_object *r = nullptr;
    if (!box || object_obex_lookup(box, sym("jboxview"), &r) != 0 || !r)
        return nullptr;
    return object_classname(r) == sym("jboxview") ? reinterpret_cast<t_jboxview *>(r) : nullptr;
}

// More than a question: the first yes also creates the record and adds the view attributes to the
// box. A no creates nothing.
long jboxview_can_display_containingview(t_object *box)
{
    if (!box)
        return 0;
    const long can = ask_box_or_held(box, "candisplayview");
    if (can && !jbox_get_jboxview(box))
        jbox_init_jboxview(box);
    return can ? 1 : 0;
}

// 1 only if the box can show a view and its viewvisibility switch is on.
long jboxview_display_containingview(t_object *box)
{
    if (!jboxview_can_display_containingview(box))
        return 0;
    t_jboxview *r = record(box);
    return r && r->viewvisibility ? 1 : 0;
}

// Turns the group of view attributes on or off together, skipping those this box was not given.
void jboxview_enable_containedviewattrs(t_object *box, long enable)
{
    if (!record(box))
        return;
    for (const char *name : k_names)
        if (object_attr_get(box, sym(name)))
            object_attr_setdisabled(box, sym(name), enable ? 0 : 1);
    // The loop has disabled this one along with the rest. It is always enabled again, or a hidden
    // view could not be switched back on through it.
    object_attr_setdisabled(box, sym("viewvisibility"), 0);
}

void jboxview_dictionary_appendattributes(t_object *box, t_dictionary *d)
{
    if (!record(box) || !d)
        return;
    for (const char *name : k_names) {
        long argc = 0;
        // Null and 0 ask the getter to allocate the atoms. They are freed in each round, also when
        // the value was not used.
        t_atom *argv = nullptr;
        if (object_attr_get(box, sym(name)) && object_attr_getvalueof(box, sym(name), &argc, &argv) == 0 &&
            argc > 0)
            dictionary_appendatoms(d, sym(name), argc, argv);
        if (argv)
            sysmem_freeptr(argv);
    }
}

// Keeps view settings from d on the box for later, so it works before the box has a record.
// jboxview_restorejboxviewattributes applies them.
void jboxview_cachejboxviewattributes(t_object *box, t_dictionary *d)
{
    if (!box || !d)
        return;
    t_dictionary *kept = dictionary_new();
    if (!kept)
        return;
    for (const char *name : k_names) {
        long argc = 0;
        t_atom *argv = nullptr;
        if (dictionary_hasentry(d, sym(name)) && dictionary_getatoms(d, sym(name), &argc, &argv) == 0 &&
            argc > 0)
            dictionary_appendatoms(kept, sym(name), argc, argv);
    }
    // With no view settings in d, nothing is stored, and the box does not carry an empty
    // dictionary.
    if (dictionary_getentrycount(kept) == 0) {
        object_free(kept);
        return;
    }
    object_obex_store(box, sym("cached_jboxview_attributes"), reinterpret_cast<t_object *>(kept));
}

// Without a record it returns before touching the cache, so the settings stay for a later call.
// With one it applies them once, then enables or disables the group to suit the visibility just
// restored.
void jboxview_restorejboxviewattributes(t_object *box)
{
    t_jboxview *r = record(box);
    if (!r)
        return;
    t_object *kept = nullptr;
    if (object_obex_lookup(box, sym("cached_jboxview_attributes"), &kept) == 0 && kept) {
        auto *d = reinterpret_cast<t_dictionary *>(kept);
        // Taken off the box before the setters run, which leaves this method to free it at the
        // end. A second call then finds no cache.
        object_obex_chuck(box, sym("cached_jboxview_attributes"));
        for (const char *name : k_names) {
            long argc = 0;
            t_atom *argv = nullptr;
            if (object_attr_get(box, sym(name)) && dictionary_hasentry(d, sym(name)) &&
                dictionary_getatoms(d, sym(name), &argc, &argv) == 0 && argc > 0)
                object_attr_setvalueof(box, sym(name), argc, argv);
        }
        object_free(kept);
    }
    jboxview_enable_containedviewattrs(box, r->viewvisibility);
}

// To be called after the switch has its new value, as it trades sizes by that value. A hidden box
// of 80 by 22 with a view size of 200 by 150 stores 80 by 22 and grows. Hidden again, it stores
// its current size and returns to 80 by 22. The position stays the same throughout.
void jboxview_viewvisibilitychanged(t_object *box)
{
    t_jboxview *r = record(box);
    if (!r)
        return;
    struct Pair {
        t_symbol *name;
        double *view, *hidden;
    };
    const Pair rects[] = {{sym("patching_rect"), r->viewPatchingSize, r->hiddenPatchingSize},
                          {sym("presentation_rect"), r->viewPresentationSize, r->hiddenPresentationSize}};
    if (r->viewvisibility) {
        // Defaults are asked for only while no size is known at all, so they never replace a size
        // the user has given the box.
        if (!size_known(r->viewPatchingSize) && !size_known(r->viewPresentationSize) &&
            !size_known(r->hiddenPatchingSize) && !size_known(r->hiddenPresentationSize)) {
            if (t_object *o = answerer(box, "boxview_getdefaultsize"))
                object_method(o, sym("boxview_getdefaultsize"), r->viewPatchingSize, r->viewPresentationSize);
        }
        for (const Pair &p : rects) {
            t_rect now{};
            jbox_getrect(box, p.name, &now);
            p.hidden[0] = now.width;
            p.hidden[1] = now.height;
            // If no view size is known for this rectangle, the box keeps the size it has.
            if (size_known(p.view))
                jbox_setrect(box, p.name, now.x, now.y, p.view[0], p.view[1]);
        }
    } else {
        jb(box)->growboth = r->savedGrowboth;
        jb(box)->drawinlast = r->savedDrawinlast;
        for (const Pair &p : rects) {
            t_rect now{};
            jbox_getrect(box, p.name, &now);
            p.view[0] = now.width;
            p.view[1] = now.height;
            // The hidden size is unknown when the box has not been shown through this method yet,
            // for instance because it began visible. The width is then kept and the height set to
            // 0.
            if (size_known(p.hidden))
                jbox_setrect(box, p.name, now.x, now.y, p.hidden[0], p.hidden[1]);
            else
                jbox_setrect(box, p.name, now.x, now.y, now.width, 0);
        }
    }
    jboxview_enable_containedviewattrs(box, r->viewvisibility);
}

void jboxview_notifybgcolor(t_object *box)
{
    t_jboxview *r = record(box);
    t_object *o = held(box);
    if (!r || !o || !jboxview_display_containingview(box))
        return;
    // The held object is either a patcher itself or is asked for its subpatcher. The class is
    // checked again below, because the answer may be null or something other than a "jpatcher".
    t_object *p = object_classname(o) == sym("jpatcher")
                      ? o
                      : (understands(o, "subpatcher")
                             ? static_cast<t_object *>(object_method(o, sym("subpatcher"), nullptr, nullptr))
                             : nullptr);
    if (p && !object_isnogood(p) && object_classname(p) == sym("jpatcher"))
        object_method(p, sym("patchernotify"), sym("redraw"));
    // The box's own colour can be edited only in mode 2, the override. In modes 0 and 1 it is
    // disabled.
    if (object_attr_get(box, sym("bgcolor")))
        object_attr_setdisabled(box, sym("bgcolor"), r->bgmode == 2 ? 0 : 1);
}

void jboxview_updatescrollbars(t_object *box)
{
    t_jboxview *r = record(box);
    if (!r || !jboxview_display_containingview(box))
        return;
    // A lambda without captures, since each_contained takes a plain function pointer. The record
    // comes in as its argument instead.
    each_contained(r, [](t_jboxview *rec, t_object *view) {
        object_attr_setlong(view, sym("enablehscroll"), rec->enablehscroll);
        object_attr_setlong(view, sym("enablevscroll"), rec->enablevscroll);
    });
}

// Finds what lies under a point of the box, going down through boxes that show views of their own.
// x and y are relative to the box's corner, and the out-pointers may each be null.
long jboxview_hittest(t_object *box, t_object *outerview, long *part, t_object **hitbox, long *index,
                      double x, double y)
{
    if (part)
        *part = 0;
    if (hitbox)
        *hitbox = nullptr;
    if (index)
        *index = 0;
    // A chain of held views is followed down, never round: a box that is
    // met again stops the search.
    std::vector<t_object *> seen;
    long code = 0;
    while (box && outerview) {
        t_jboxview *r = record(box);
        // A box without a record and a box met twice both end the search with 0.
        if (!r || std::find(seen.begin(), seen.end(), box) != seen.end())
            return 0;
        seen.push_back(box);
        // From box to contents: with an offset of -20, the point 50 in the box is 70 in the
        // patcher it shows.
        x -= r->offset[0];
        y -= r->offset[1];
        t_object *contained = jboxview_find_containedview(box, outerview);
        t_object *patcher = contained ? object_attr_getobj(contained, sym("patcher")) : nullptr;
        if (!patcher)
            return 0;
        long kind = 0, which = 0;
        t_object *inner = nullptr;
        if (jpatcher_hittest(patcher, contained, &kind, &inner, &which, x, y) != 0)
            return 0;
        if (part)
            *part = kind;
        if (hitbox)
            *hitbox = inner;
        if (index)
            *index = which;
        code = kind;
        // The usual end: nothing was hit, or a box without a view record, so this level's code is
        // the answer.
        if (!inner || !record(inner))
            return code;
        t_rect br{};
        jbox_get_rect_for_view(inner, contained, &br);
        // Now relative to the inner box: the point 70 in the patcher, with that box at 30, becomes
        // 40. The next round takes off the inner box's own offset.
        x -= br.x;
        y -= br.y;
        box = inner;
        // The view just searched serves as the outer view for the inner box, whose table is keyed
        // by it.
        outerview = contained;
    }
    return code;
}

t_object *jboxview_find_containedview(t_object *box, t_object *outerview)
{
    t_jboxview *r = record(box);
    if (!r || !r->containedViews)
        return nullptr;
    for (const auto &[outer, contained] : *r->containedViews)
        if (outer == outerview)
            return contained;
    return nullptr;
}

// Keeps one entry for each outer view. A view that is replaced is neither detached nor freed here,
// so that is left to the caller.
void jboxview_insert_containedview(t_object *box, t_object *outerview, t_object *contained)
{
    t_jboxview *r = record(box);
    if (!r || !r->containedViews || !outerview)
        return;
    for (auto &entry : *r->containedViews)
        if (entry.first == outerview) {
            entry.second = contained;
            return;
        }
    r->containedViews->emplace_back(outerview, contained);
}

void jboxview_freecontainedviews(t_object *box)
{
    t_jboxview *r = record(box);
    if (!r || !r->containedViews)
        return;
    // Walks a copy because box_freepatcherview erases from the table with each call.
    const auto views = *r->containedViews;
    for (const auto &[outer, contained] : views)
        box_freepatcherview(box, outer);
}

long jboxview_get_viewvisibility(t_object *box)
{
    return setting<&_jboxview::viewvisibility>(box);
}

long jboxview_get_border(t_object *box)
{
    return setting<&_jboxview::border>(box);
}

long jboxview_get_lockeddragscroll(t_object *box)
{
    return setting<&_jboxview::lockeddragscroll>(box);
}

long jboxview_get_clickthrough(t_object *box)
{
    return setting<&_jboxview::clickthrough>(box);
}

// Adds the messages to a box class. A_CANT leaves the arguments unchecked, so a sender must pass
// exactly the C types of these functions, including points by value.
void jboxview_addmethods(t_kivclass *c)
{
    class_addmethod(c, fm(box_internalnewpatcherview), "internalnewpatcherview", A_CANT, 0);
    class_addmethod(c, fm(box_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(box_displaycontainingview), "displaycontainingview", A_CANT, 0);
    class_addmethod(c, fm(box_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, fm(box_mousedrag), "mousedrag", A_CANT, 0);
    class_addmethod(c, fm(box_mouseup), "mouseup", A_CANT, 0);
    class_addmethod(c, fm(box_clearsizecache), "clearsizecache", A_CANT, 0);
    class_addmethod(c, fm(box_containedviewhittest), "containedviewhittest", A_CANT, 0);
    class_addmethod(c, fm(box_updatecontainedviewbg), "updatecontainedviewbg", A_CANT, 0);
    class_addmethod(c, fm(box_updatecontainedviewscroll), "updatecontainedviewscroll", A_CANT, 0);
}

} // extern "C"

void jboxview_feedback_set(const t_jboxview_feedback *feedback)
{
    // Only the pointer is kept, so the structure has to outlive its use here. Null switches the
    // feedback off.
    s_feedback = feedback;
}
