/*
 * Pops up a small bubble under a box with an operator's name and description, and opens the full
 * documentation when its link or round button is clicked. helpover_new first looks for a help
 * patcher written for the operator and returns that if found; otherwise it builds a borderless
 * patcher from the bubble, a markup box and a button, and "vis" adds the view that puts it on
 * screen. The object lives only as long as the pop-up: dismissal, a click, or the loss of the box
 * or patcher ends it. Those ends can overlap, so the freeing flag lets just one deferred free
 * through. helpover_initclass must run before anything is made.
 */
#include "docs/helpover/helpover.h"

#include "kiv_attrdecl.h"
#include "kiv_dictfiles.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_loader.h"
#include "kiv_refpage.h"
#include "kiv_registry.h"
#include "kiv_translation.h"
#include "kiv_xml.h"

#include "model/boxes/jbox_order.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/window_parenting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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

t_kivclass *s_class = nullptr;
t_kivclass *s_uiclass = nullptr;
// Stays null when another "tarn.button" was already registered; see helpover_initclass.
t_kivclass *s_buttonclass = nullptr;

constexpr double k_width = 200;
// Counts the terminating zero, so the markup itself may have 4095 bytes.
constexpr long k_markupmax = 4096;
constexpr long k_titlemax = 128;

// ---------------------------------------------------------------- the bubble

struct t_helpoverui {
    t_jbox b;
};

// The attributes are read from the dictionary between jbox_new, which sets the box up, and
// jbox_ready, which has to come last, once they are in place.
void *helpoverui_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_uiclass)
        return nullptr;
    auto *x = static_cast<t_helpoverui *>(object_alloc(s_uiclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, 558, argc, argv);
    x->b.heldobject = &x->b.ob;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void helpoverui_free(t_helpoverui *x)
{
    jbox_free(&x->b);
}

// Draws in the box's own coordinates. The body starts 16 down and the arrow's tip is at the middle
// of the top edge: in a box 200 wide it is at 100, 0, below the centre of the box the help belongs
// to.
void helpoverui_paint(t_helpoverui *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        return;
    const double w = r.width, h = r.height;
    jgraphics_bubble(g, 0, 16, w, h - 16, 7, w / 2, 0, JGRAPHICS_BUBBLE_SIDE_TOP, 0.5, 16);
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    for (const auto &[at, grey] : {std::pair{0.0, 0.42}, {0.5, 0.36}, {0.65, 0.26}, {1.0, 0.16}})
        jgraphics_pattern_add_color_stop_rgba(p, at, grey, grey, grey, 1);
    jgraphics_set_source(g, p);
    // Keeps the path, so the stroke below can outline the same bubble.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    jgraphics_set_source_rgba(g, 0.25, 0.25, 0.25, 1);
    jgraphics_stroke(g);
}

// ---------------------------------------------------------------- the button
// A small round button whose clients hear "modified" when it is pressed;
// its hint is the common box attribute.

struct t_tarnbutton {
    t_jbox b;
    // Four doubles, to match the float64 attribute that helpover_initclass registers on this
    // offset.
    double activebgcolor[4];
    char down;
};

void *tarnbutton_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_buttonclass)
        return nullptr;
    auto *x = static_cast<t_tarnbutton *>(object_alloc(s_buttonclass));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER, argc, argv);
    x->b.heldobject = &x->b.ob;
    // The default goes in before the dictionary is processed, so an @activebgcolor in the box's
    // text wins.
    const double active[4] = {0.62, 0.66, 0.74, 1};
    std::memcpy(x->activebgcolor, active, sizeof active);
    x->down = 0;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void tarnbutton_free(t_tarnbutton *x)
{
    jbox_free(&x->b);
}

void tarnbutton_paint(t_tarnbutton *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        return;
    // Inset by half a pixel on each side: a 13 by 13 button gets a circle 12 across.
    jgraphics_ellipse(g, 0.5, 0.5, r.width - 1, r.height - 1);
    if (x->down)
        jgraphics_set_source_rgba(g, x->activebgcolor[0], x->activebgcolor[1], x->activebgcolor[2],
                                  x->activebgcolor[3]);
    else
        jgraphics_set_source_rgba(g, 0.5, 0.53, 0.6, 1);
    jgraphics_fill(g);
}

void tarnbutton_mousedown(t_tarnbutton *x, t_object *, t_pt, long)
{
    x->down = 1;
    jbox_redraw(&x->b.ob);
}

// Clients are told on release, not on press. The notification has to stay the last statement.
void tarnbutton_mouseup(t_tarnbutton *x, t_object *, t_pt, long)
{
    x->down = 0;
    jbox_redraw(&x->b.ob);
    // The clients may free the button's patcher: nothing of it is read after.
    object_notify(&x->b.ob, sym("modified"), nullptr);
}

// Common set-up of the two box classes. The flag makes the constructors receive their arguments as
// a dictionary, which object_dictionaryarg then takes out. The caller still adds the methods and
// registers the class.
t_kivclass *box_class(const char *name, method mnew, method mfree, long size)
{
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    return c;
}

// ---------------------------------------------------------------- the help object

void helpover_destroy(t_helpover *x, t_symbol *, long, t_atom *)
{
    object_free(&x->ob);
}

// Once: the documentation opened and the pop-up hidden after it free the
// object one time.
void helpover_deferfree(t_helpover *x)
{
    if (x->freeing)
        return;
    x->freeing = 1;
    defer_low(&x->ob, M(helpover_destroy), nullptr, 0, nullptr);
}

// The first argument is whatever object the call was deferred on, here the kiv object and not a
// helpover, so it must not be read as one.
void helpover_sendshowdoc(t_helpover *, t_symbol *, long argc, t_atom *argv)
{
    if (t_object *kiv = sym("kiv")->thing)
        object_method_typed(kiv, sym("showdoc"), argc, argv, nullptr);
}

// Marks the object as going before hiding the view, so the view's report through
// helpover_patcherview_invis queues no second free. The fields of x can still be read below, since
// the deferred free runs only after this returns.
void helpover_opendoc(t_helpover *x)
{
    helpover_deferfree(x);
    // The pop-up goes from the screen at once, as when it dismisses itself;
    // the object and its window go later.
    if (x->view)
        object_method(x->view, sym("invis"));
    t_atom av[3];
    long ac = 1;
    atom_setsym(av, sym(helpover_docname(x->domain)));
    // With a help name the message has three atoms: document, an empty symbol, name. Without one
    // it is the document alone.
    if (x->helpname && x->helpname != sym("")) {
        atom_setsym(av + 1, sym(""));
        atom_setsym(av + 2, x->helpname);
        ac = 3;
    }
    // The request goes to the receiver itself: the help object is gone by then.
    t_object *kiv = sym("kiv")->thing;
    if (kiv)
        defer_low(kiv, M(helpover_sendshowdoc), nullptr, short(ac), av);
}

// Sent by the markup box when its link is clicked; helpover_makepatcher sets this object as its
// listener and this as the message.
void helpover_linkaction(t_helpover *x, long, t_atom *)
{
    helpover_opendoc(x);
}

// Ends the object when the box it explains or its own patcher goes away, and opens the
// documentation when the button reports a click.
t_kiv_err helpover_notify(t_helpover *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg == sym("free") && sender == x->box) {
        // Cleared so that helpover_free does not detach from a box that is already being freed.
        x->box = nullptr;
        object_free(&x->ob);
    } else if (msg == sym("free") && x->patcher && sender == x->patcher) {
        object_detach_byptr(&x->ob, x->patcher);
        if (x->button)
            object_detach_byptr(&x->ob, x->button);
        // All cleared before object_free: helpover_free then skips the window, which is already on
        // its way out, and only lets go of the box.
        x->patcher = x->button = x->markupbox = x->view = nullptr;
        object_free(&x->ob);
    } else if (msg == sym("modified") && x->button && sender == x->button) {
        helpover_opendoc(x);
    }
    return 0;
}

// Called when the view is hidden, be it by dismissal or by helpover_opendoc.
void helpover_patcherview_invis(t_helpover *x, t_object *)
{
    helpover_deferfree(x);
}

long helpover_isvisible(t_helpover *x)
{
    return x->view && object_attr_getlong(x->view, sym("visible")) ? 1 : 0;
}

void helpover_free(t_helpover *x)
{
    // Hiding the view below reports back: nothing is queued for an object
    // that is going.
    x->freeing = 1;
    if (x->box)
        object_detach_byptr(&x->ob, x->box);
    if (x->button)
        object_detach_byptr(&x->ob, x->button);
    if (t_object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(&x->ob, p);
        // The view goes before the patcher it shows.
        if (x->view)
            object_free(x->view);
        x->view = nullptr;
        object_free(p);
    }
}

// The local string has to outlive the call only, as the message hands over a plain character
// pointer.
void helpover_setmarkuptext(t_helpover *x)
{
    if (!x->markupbox)
        return;
    const std::string text = helpover_markuptext(x->opname->name, x->description);
    object_method(x->markupbox, sym("prepend2"), const_cast<char *>(text.c_str()));
}

// Without a compositing manager the pop-up's transparent corners around the
// bubble would show undefined pixels: they take the colour of the owner's
// canvas instead, which the pop-up lies over.
void helpover_matchowner(t_helpover *x)
{
    t_object *owner = x->ownerview ? object_attr_getobj(x->ownerview, sym("patcher")) : nullptr;
    if (!owner || windows_hascompositor() || !windows_havedisplay())
        return;
    const bool locked = object_attr_getlong(x->ownerview, sym("locked")) != 0;
    // The canvas colour depends on whether the owner is locked. Without all four components the
    // pop-up keeps the transparent background it was made with.
    double c[4] = {};
    if (object_attr_getdouble_array(owner, sym(locked ? "locked_bgcolor" : "editing_bgcolor"), 4, c) != 4)
        return;
    // Opaque whatever the owner's alpha is, since transparency is what can't be shown here.
    const t_jrgba colour{c[0], c[1], c[2], 1};
    jpatcher_set_bgcolor(x->patcher, &colour);
}

// Builds the content without a view. Stacking matters: the bubble is made first, then the markup,
// the button and the "i" are each brought to the front in that order.
void helpover_makepatcher(t_helpover *x)
{
    t_dictionary *d = dictionary_sprintf("@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 "
                                         "@boxfadetime 0 @noedit 1 @toolbarid \"\"");
    if (!d)
        return;
    x->patcher = jpatcher_newwindowpatcher(d, 0, nullptr);
    if (!x->patcher)
        return;
    helpover_matchowner(x);

    const double H = helpover_height(x->description);
    const t_rect rect{0, 0, k_width, H};
    // The 1000 by 1000 of the dictionary is only a start; the real height follows from the
    // description.
    jpatcher_set_rect(x->patcher, &rect);
    cpost("helpover height %.2f\n", H);

    newobject_sprintf(x->patcher, "@kivclass helpoverui @patching_rect %.2f %.2f %.2f %.2f", 0.0, 0.0,
                      k_width, H);
    // Starts 16 down, level with the bubble's body, so the text stays clear of the arrow.
    x->markupbox = newobject_sprintf(x->patcher,
                                     "@kivclass markup @patching_rect %.2f %.2f %.2f %.2f @border 8 "
                                     "@fontname \"%s\" @fontsize 11",
                                     0.0, 16.0, k_width, H - 16, systemfontname());
    if (x->markupbox) {
        jbox_bringtofront(x->markupbox);
        helpover_setmarkuptext(x);
        object_attr_setobj(x->markupbox, sym("listener"), &x->ob);
        object_attr_setsym(x->markupbox, sym("listenermessage"), sym("linkaction"));
        for (const auto &[name, value] : {std::pair{"textcolor", "1. 1. 1. 1."},
                                          {"linkcolor", ".43 .82 1. 1."},
                                          {"linkunderline", "0"},
                                          {"linkbold", "1"}})
            object_attr_setparse(x->markupbox, sym(name), value);
    }
    char hint[k_titlemax];
    std::snprintf(hint, sizeof hint, "%s", str_tr("Open Vek Documentation"));
    x->button = newobject_sprintf(x->patcher,
                                  "@kivclass tarn.button @patching_rect %.2f %.2f %.2f %.2f @hint \"%s\" "
                                  "@activebgcolor .62 .66 .74 1.",
                                  182.0, 20.0, 13.0, 13.0, hint);
    // The "i" lets clicks through to the button under it.
    t_object *i = newobject_sprintf(x->patcher,
                                    "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontname "
                                    "\"Times New Roman bold italic\" @fontsize 10 @textcolor 1. 1. 1. 1. "
                                    "@ignoreclick 1 @text i",
                                    183.0, 18.0, 13.0, 13.0);
    if (x->button)
        jbox_bringtofront(x->button);
    if (i)
        jbox_bringtofront(i);
    // Attached for two messages: "modified" from the button means a click, "free" from the patcher
    // means the window is gone.
    if (x->button)
        object_attach_byptr(&x->ob, x->button);
    object_attach_byptr(&x->ob, x->patcher);
}

// Makes the view once; later calls return early while it exists. Needs the patcher at its final
// size, because its width is used to centre the pop-up.
void helpover_makepatcherview(t_helpover *x)
{
    if (!x->patcher || x->view)
        return;
    t_dictionary *od = dictionary_sprintf("@autodismiss 1 @followownerview 1 @borderthickness 0. "
                                          "@bordercornersize 2. @candragbackground 0");
    if (!od)
        return;
    // Put in as a reference, so freeing the dictionary below does not free the owner's view.
    if (x->ownerview)
        dictionary_appendobject_flags(od, sym("ownerview"), x->ownerview, DICTIONARY_ENTRY_FLAG_REF);
    t_rect box{}, prect{};
    if (x->box && x->ownerview)
        jbox_get_rect_for_view(x->box, x->ownerview, &box);
    jpatcher_get_rect(x->patcher, &prect);
    // Worked out in the owner's canvas coordinates and then turned into screen coordinates, which
    // is what a window's rectangle needs. Without an owner view the canvas values are used as they
    // are.
    const t_pt at = helpover_popup_origin(box, prect.width);
    long sx = long(at.x), sy = long(at.y);
    if (x->ownerview)
        patcherview_canvas_to_screen(x->ownerview, at.x, at.y, &sx, &sy);
    prect.x = double(sx);
    prect.y = double(sy);
    jpatcher_set_rect(x->patcher, &prect);
    t_atom va[3];
    atom_setobj(va, x->patcher);
    atom_setsym(va + 1, sym("jpopupholder"));
    atom_setobj(va + 2, od);
    x->view = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, va));
    object_free(od);
    if (!x->view)
        return;
    object_attr_setobj(x->view, sym("owner"), &x->ob);
    object_attr_setlong(x->view, sym("locked"), 1);
}

void helpover_vis(t_helpover *x)
{
    helpover_makepatcherview(x);
    if (x->view)
        object_method(x->view, sym("vis"));
}

// The help patcher of the operator, opened with its placeholders kept; null
// when there is none on the search path.
t_object *helpover_filesearch(t_symbol *classname, t_symbol *opname)
{
    char name[2048];
    std::snprintf(name, sizeof name, "%s-%s.kivhelp", classname ? classname->name : "",
                  map_objectname_to_filename(opname ? opname->name : ""));
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return nullptr;
    // All ten marks are filled but nine are passed, leaving out the first.
    t_atom marks[10];
    crosshatch(marks);
    return static_cast<t_object *>(nameload(name, 9, marks + 1, 1));
}

// The result is either a loaded help patcher or a t_helpover, so the caller can't assume the type.
// Null before helpover_initclass or when allocation fails. The pop-up is not on screen until it
// gets "vis".
void *helpover_new(t_object *ownerview, t_symbol *classname, t_object *box, t_symbol *opname,
                   const char *description)
{
    if (!s_class)
        return nullptr;
    t_symbol *domain = vek_class_info_get_domain(classname, opname);
    if (t_object *patcher = helpover_filesearch(classname, opname))
        return patcher;
    t_symbol *helpname = sym("");
    // The box's object may name its own help page. The buffer is zeroed and its last byte is set
    // again after the call, so it ends as a string in every case.
    if (t_object *o = box ? jbox_get_object(box) : nullptr)
        if (zgetfn(o, sym("helpname"))) {
            char buffer[256] = {};
            object_method(o, sym("helpname"), buffer);
            buffer[sizeof buffer - 1] = 0;
            if (buffer[0])
                helpname = sym(buffer);
        }
    auto *x = static_cast<t_helpover *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Set before the patcher is built, because helpover_free and helpover_notify test these
    // fields.
    x->patcher = x->view = x->markupbox = x->button = nullptr;
    x->freeing = 0;
    x->box = box;
    x->ownerview = ownerview;
    x->opname = opname ? opname : sym("");
    x->helpname = helpname;
    x->classname = classname ? classname : sym("");
    x->domain = domain;
    // Only the pointer is kept. The text is read while the patcher is built, before this function
    // returns.
    x->description = description ? description : "";
    // Registering with the box brings its "free" message to helpover_notify, so the pop-up does
    // not outlive it.
    if (box)
        object_attach_byptr_register(&x->ob, box, sym("nobox"));
    helpover_makepatcher(x);
    return x;
}

} // namespace

// Only whole names match: "+" gives "plus", while "+=" comes back unchanged, as the pointer that
// was passed in. Null gives an empty string.
const char *map_objectname_to_filename(const char *opname)
{
    static const std::pair<const char *, const char *> k_words[] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"},  {"/", "div"},  {"%", "mod"},  {">", "gt"},
        {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"},
    };
    if (!opname)
        return "";
    for (const auto &[op, word] : k_words)
        if (!std::strcmp(op, opname))
            return word;
    return opname;
}

// Parses the description as XML and gathers its text nodes in the buffer. Returns -1 when it
// doesn't parse, with the buffer left as an empty string; helpover_markuptext then uses the raw
// text.
t_kiv_err helpover_strip_tags(const char *description, char *buffer, long size)
{
    if (!description || !buffer || size <= 0)
        return -1;
    buffer[0] = 0;
    // XML needs a single root element, and a description is a fragment: "Adds <b>two</b>" is read
    // as "<desc>Adds <b>two</b></desc>".
    std::string wrapped = std::string("<desc>") + description + "</desc>";
    auto *doc = static_cast<t_xmltree_document *>(xmltree_document_new(nullptr, 0, nullptr));
    if (!doc)
        return -1;
    t_kiv_err result = -1;
    if (xmltree_document_read_frombuffer(doc, wrapped.c_str(), long(wrapped.size())) == 0)
        if (t_linklist *texts = xmltree_document_getelementsbytagname(doc, sym("text"))) {
            t_xml_textslurp record = {buffer, size, 0};
            linklist_funall(
                texts, reinterpret_cast<t_linklist_fn>(reinterpret_cast<void (*)()>(xml_textslurp)), &record);
            // Drops the list but not its nodes, which belong to the document freed below.
            linklist_chuck(texts);
            result = 0;
        }
    object_free(doc);
    return result;
}

// Builds the link with the operator's name, then the description, in at most 4095 bytes. When
// space runs out the description is cut first, so the link and the closing break stay whole as
// long as they fit by themselves.
std::string helpover_markuptext(const char *opname, const char *description)
{
    char title[k_titlemax];
    std::snprintf(title, sizeof title, "%s", str_tr("Open Operator Documentation"));
    // A text with nothing to escape stays as it is.
    auto escaped = [](const char *text) {
        // n goes in as the text's length and comes back as the length of the escaped copy, which
        // is why the string is built from both.
        long n = long(std::strlen(text));
        char *e = n > 0 ? xmltree_convert_entities(text, &n) : nullptr;
        std::string s = e ? std::string(e, size_t(n)) : std::string(text);
        if (e)
            sysmem_freeptr(e);
        return s;
    };
    const char *desc = description ? description : "";
    // Tags only make the text longer, so the length of the description plus the zero is enough
    // room.
    std::vector<char> stripped(std::strlen(desc) + 1);
    const bool plain = helpover_strip_tags(desc, stripped.data(), long(stripped.size())) == 0;
    const std::string name = escaped(opname ? opname : "");
    // Escaped again after stripping, since operators and text may hold < or &, which the markup
    // box would take for tags. If stripping failed, the tags are escaped too and show as written.
    const std::string text = escaped(plain ? stripped.data() : desc);
    const std::string head =
        std::string("<a href=\"doc\" title=\"") + title + "\">" + name + "</a><br /><br />";
    const std::string tail = "<br />";
    const size_t room = size_t(k_markupmax - 1);
    if (head.size() + text.size() + tail.size() <= room)
        return head + text + tail;
    if (head.size() + tail.size() > room)
        return (head + tail).substr(0, room);
    // Cut to fit, never inside a character reference or a UTF-8 sequence.
    std::string body = text.substr(0, room - head.size() - tail.size());
    // A last & with no ; after it is a reference the cut went through: "a &l" becomes "a ".
    if (const size_t amp = body.rfind('&');
        amp != std::string::npos && body.find(';', amp) == std::string::npos)
        body.resize(amp);
    // Continuation bytes have the form 10xxxxxx. They are dropped first and then the lead byte, so
    // a body ending in C3 A9 loses both bytes, whether or not the cut fell inside that character.
    while (!body.empty() && (static_cast<unsigned char>(body.back()) & 0xC0) == 0x80)
        body.pop_back();
    if (!body.empty() && static_cast<unsigned char>(body.back()) >= 0xC0)
        body.pop_back();
    return head + body + tail;
}

// Measures the description at a wrap width of 184, which is k_width less the markup box's border
// of 8 on both sides; the three belong together if one is changed. The font and size must match
// the markup box as well.
double helpover_height(const char *description)
{
    t_jfont *font =
        jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    long lines = 0;
    if (t_jtextlayout *layout = jtextlayout_create()) {
        jtextlayout_set(layout, description ? description : "", font, 0, 0, 184, 1000,
                        JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP, 0);
        jtextlayout_measuretext(layout, 0, -1, 0, nullptr, nullptr, &lines);
        jtextlayout_destroy(layout);
    }
    double h = 0;
    jfont_text_measure(font, "foo", nullptr, &h);
    jfont_destroy(font);
    const double lineheight = std::floor(h + 0.5);
    // One line is added to at least two. With a line height of 13, five lines give 6 * 13 + 32 =
    // 110, and an empty description gives 3 * 13 + 32 = 71.
    return double(std::max(lines, 2L) + 1) * lineheight + 32;
}

// Any domain but "vzt" and "dsp" ends in the common document, including the "common" that
// vek_class_info_get_domain falls back to.
const char *helpover_docname(t_symbol *domain)
{
    if (domain == sym("vzt"))
        return "vek_glimra_operators.kivvig.xml";
    if (domain == sym("dsp"))
        return "vek~_operators.kivvig.xml";
    return "vek_common_operators.kivvig.xml";
}

// Centred under the box with a gap of 4. A box at 300, 100 of 60 by 22 and a pop-up 200 wide give
// 230, 126, so the arrow at 100 points to 330, the box's middle.
t_pt helpover_popup_origin(const t_rect &box, double popupwidth)
{
    return {box.x + box.width / 2 - popupwidth / 2, box.y + box.height + 4};
}

// Takes the first atom of the operator's "module" entry if it is a symbol. No class info, no entry
// or an empty name gives "common", so the result is not empty.
t_symbol *vek_class_info_get_domain(t_symbol *classname, t_symbol *opname)
{
    t_symbol *domain = sym("");
    if (t_dictionary *d = object_refpage_get_class_info_fromclassname_ex(classname, opname)) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(d, sym("module"), &ac, &av) == 0 && ac > 0 && atom_gettype(av) == A_SYM)
            domain = atom_getsym(av);
    }
    return domain && domain != sym("") ? domain : sym("common");
}

// Runs once, with s_class as the mark. helpover_new takes typed C arguments rather than atoms,
// hence A_CANT.
void helpover_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("helpover", M(helpover_new), M(helpover_free), long(sizeof(t_helpover)),
                              nullptr, A_CANT, 0);
    class_addmethod(c, M(helpover_vis), "vis", 0);
    class_addmethod(c, M(helpover_patcherview_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, M(helpover_isvisible), "isvisible", A_CANT, 0);
    class_addmethod(c, M(helpover_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(helpover_linkaction), "linkaction", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;

    t_kivclass *ui =
        box_class("helpoverui", M(helpoverui_new), M(helpoverui_free), long(sizeof(t_helpoverui)));
    class_addmethod(ui, M(helpoverui_paint), "paint", A_CANT, 0);
    class_register(sym("box"), ui);
    s_uiclass = ui;

    // An existing class of this name is left alone, and the pop-up then uses that one. It must
    // still send "modified" to its clients for the button to open the documentation.
    if (!class_findbyname(sym("box"), sym("tarn.button"))) {
        t_kivclass *b =
            box_class("tarn.button", M(tarnbutton_new), M(tarnbutton_free), long(sizeof(t_tarnbutton)));
        class_addmethod(b, M(tarnbutton_paint), "paint", A_CANT, 0);
        class_addmethod(b, M(tarnbutton_mousedown), "mousedown", A_CANT, 0);
        class_addmethod(b, M(tarnbutton_mouseup), "mouseup", A_CANT, 0);
        class_addattr(b, attr_offset_array_new("activebgcolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                               long(offsetof(t_tarnbutton, activebgcolor))));
        class_register(sym("box"), b);
        s_buttonclass = b;
    }
}
