// Inlet and outlet boxes: a patcher that sits in a box talks to the outside
// through them. Each inlet box gives the containing box one inlet (what
// arrives there leaves the inlet box's own outlet inside the patcher); each
// outlet box gives it one outlet. The containing box keeps its inlets and
// outlets in the left-to-right order of their boxes.
#include "kiv_jcolor.h"
#include "kiv_style.h"
#include "model/boxes/jbox_internal.h"
#include "model/boxes/jnewobj_internal.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// One record for both kinds; the field order of each is the documented one
// up to the triangle colour, the inlet box's cool flag follows it.
struct t_jio {
    t_jbox b;
    void *io;          // the inlet (outlet) made on the owning patcher
    t_string *comment; // the comment text
    t_object *owner;   // the patcher the box was made in
    t_atom_long index; // the index last shown, 0 when none
    t_jrgba tricolor;
    char cool;      // inlet boxes only
    char outletbox; // 1 for outlet boxes
    void *own;      // the box's own outlet (inlet box) or inlet (outlet box)
};

constexpr long k_readonly = 770;

t_kivclass *s_inlet_class = nullptr;
t_kivclass *s_outlet_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jio *jio(t_object *x)
{
    return reinterpret_cast<t_jio *>(x);
}

t_object *containing_box(t_jio *x)
{
    if (!x->owner || object_classname(x->owner) != sym("jpatcher"))
        return nullptr;
    return reinterpret_cast<t_jpatcher *>(x->owner)->box;
}

t_object *outer_patcher(t_object *box)
{
    return box ? jbox_cast(box)->patcher : nullptr;
}

long index_of(t_jio *x)
{
    t_object *box = containing_box(x);
    if (!box || !x->io)
        return 0;
    return x->outletbox ? jbox_getoutletindex(box, x->io) : jbox_getinletindex(box, x->io);
}

// Keeps the shown index; when it changed the other boxes showing indices
// repaint.
void update_index(t_jio *x)
{
    const long i = index_of(x);
    if (i == x->index)
        return;
    x->index = i;
    patcherseam_box_redrawkind(&x->b.ob, 2);
    patcherseam_box_redrawpeers(&x->b.ob);
}

// ---------------------------------------------------------------- messages

void m_imbed(t_object *self, t_object *box)
{
    t_jio *x = jio(self);
    if (!box || !x->io)
        return;
    t_object *o = nullptr;
    if (object_obex_lookup(box, sym("##noimbedinoutlets##"), &o) == 0)
        return;
    if (x->outletbox)
        jbox_outlet(box, x->io);
    else
        jbox_inlet(box, x->io);
}

void m_jsave(t_object *self, t_dictionary *d)
{
    t_jio *x = jio(self);
    update_index(x);
    if (!d)
        return;
    // Only what differs from a fresh box: an empty comment or the index of a
    // box in no containing box would be carried along by every save.
    const char *text = x->comment ? string_getptr(x->comment) : nullptr;
    if (text && *text)
        dictionary_appendstring(d, sym("comment"), text);
    if (x->index)
        dictionary_appendlong(d, sym("index"), x->index);
}

void m_dblclick(t_object *self)
{
    t_jio *x = jio(self);
    if (t_object *box = containing_box(x))
        object_method(outer_patcher(box), sym("front"));
}

void m_assist(t_object *self, void *, long, long, char *s)
{
    t_jio *x = jio(self);
    if (!s)
        return;
    const char *text = x->comment ? string_getptr(x->comment) : nullptr;
    if (text && *text)
        std::snprintf(s, 512, "\"%s\"", text);
    else
        std::snprintf(s, 512, "%s",
                      x->outletbox ? "Sends Messages Out Patcher's Outlet"
                                   : "Outputs Incoming Messages to Patcher");
}

t_atom_long m_getindex(t_object *self)
{
    return index_of(jio(self));
}

// Old text format: x, y and a size; a comment given just before by the
// legacy comment message becomes this box's comment.
t_kiv_err m_stdargs(t_object *, t_dictionary *d, t_symbol *, long argc, t_atom *argv)
{
    if (!d || argc < 3 || !argv)
        return -1;
    t_atom r[4];
    atom_setfloat(r, atom_getfloat(argv));
    atom_setfloat(r + 1, atom_getfloat(argv + 1));
    atom_setfloat(r + 2, atom_getfloat(argv + 2));
    atom_setfloat(r + 3, atom_getfloat(argv + 2));
    dictionary_appendatoms(d, sym("patching_rect"), 4, r);
    t_symbol *g = sym("g_inout_binlet");
    if (auto *bb = reinterpret_cast<t_binbuf *>(g->thing)) {
        char **handle = nullptr;
        long size = 0;
        if (binbuf_totext(bb, &handle, &size) == 0 && handle && *handle) {
            std::string text(*handle, size_t(size > 0 ? size : 0));
            while (!text.empty() && (text.back() == '\0' || text.back() == ' ' || text.back() == ';'))
                text.pop_back();
            dictionary_appendstring(d, sym("comment"), text.c_str());
        }
        if (handle)
            sysmem_freehandle(handle);
        object_free(bb);
        g->thing = nullptr;
    }
    return 0;
}

// The legacy comment message: the next inlet or outlet box made from the
// old text format takes the atoms as its comment.
void comlet(t_symbol *, long argc, t_atom *argv)
{
    t_symbol *g = sym("g_inout_binlet");
    auto *bb = reinterpret_cast<t_binbuf *>(g->thing);
    if (!bb) {
        bb = binbuf_new();
        g->thing = reinterpret_cast<t_object *>(bb);
    }
    if (bb) {
        binbuf_clear(bb);
        binbuf_append(bb, nullptr, argc, argv);
    }
}

// The colour of a cold inlet in the interface's colours, as the ports show
// it.
t_jrgba cool_colour()
{
    t_jrgba on{0.2, 0.45, 0.69, 1};
    static t_symbol *const s_cool = gensym("patcher_cool_inlet");
    jcolor_getcolor(s_cool, &on, nullptr);
    return on;
}

// The box's body in its patcher's object colour, a triangle pointing the way
// messages go (down out of an inlet box at its bottom edge, down into an
// outlet box from its top edge) and its number in the half the triangle
// leaves free.
void m_paint(t_object *self, t_object *view)
{
    t_jio *x = jio(self);
    update_index(x);
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect vr{};
    if (jbox_get_rect_for_view(self, view, &vr) != 0)
        vr = x->b.patching_rect;
    const double w = vr.width, h = vr.height;
    if (!(w > 0) || !(h > 0))
        return;
    static t_symbol *const s_bgcolor = gensym("bgcolor"), *const s_tricolor = gensym("tricolor"),
                           *const s_textcolor = gensym("textcolor_inverse");
    t_jrgba body{0.29, 0.31, 0.3, 1}, text{0.92, 0.92, 0.93, 1}, tri = x->tricolor;
    jnewobj_attr_colour(x->owner, s_bgcolor, &body);
    jnewobj_attr_colour(x->owner, s_textcolor, &text);
    jnewobj_attr_colour(self, s_tricolor, &tri);
    if (!x->outletbox && x->cool)
        tri = cool_colour();
    const t_rect r{0, 0, w, h};
    patcherseam_fill_rect(g, &r, &body);
    const double top = x->outletbox ? 0.1 : 0.6;
    const t_pt corners[3] = {{0.25 * w, top * h}, {0.5 * w, (top + 0.3) * h}, {0.75 * w, top * h}};
    patcherseam_fill_polygon(g, corners, 3, &tri);
    if (w < 14)
        return;
    char label[32];
    if (x->index)
        std::snprintf(label, sizeof label, "%ld", static_cast<long>(x->index));
    else
        std::snprintf(label, sizeof label, "%s", x->outletbox ? "o" : "i");
    // Measured in the width, as for the square box a new one is; a box
    // shorter than it is wide measures the label's height in its own, so the
    // number stays inside it and clear of the triangle.
    const double v = std::min(w, h);
    const t_rect tr{0.2 * w, (x->outletbox ? 0.45 : 0.05) * v, 0.6 * w, 0.5 * v};
    t_symbol *font = x->owner ? reinterpret_cast<t_jpatcher *>(x->owner)->fontname : sym("");
    patcherseam_text_draw(g, font, std::min(0.4 * w, 0.5 * h), 0, 0, label, &tr, &text, 36, 0);
}

// ---------------------------------------------------------------- attributes

t_kiv_err comment_get(t_object *self, t_object *, long *argc, t_atom **argv)
{
    t_jio *x = jio(self);
    const char *text = x->comment ? string_getptr(x->comment) : nullptr;
    if (!argc || !argv)
        return -1;
    if (!text || !*text) {
        *argc = 0;
        return 0;
    }
    if (!*argv || *argc < 1) {
        *argv = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
        if (!*argv)
            return -4;
    }
    *argc = 1;
    atom_setsym(*argv, gensym(text));
    return 0;
}

t_kiv_err comment_set(t_object *self, t_object *, long argc, t_atom *argv)
{
    t_jio *x = jio(self);
    if (!x->comment)
        return -1;
    if (argc < 1 || !argv) {
        string_replace(x->comment, "");
        return 0;
    }
    if (atom_gettype(argv) == A_SYM) {
        string_replace(x->comment, atom_getsym(argv)->name);
        return 0;
    }
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(argc, argv, &size, &text, 0) == 0 && text) {
        string_replace(x->comment, text);
        sysmem_freeptr(text);
    }
    return 0;
}

// ---------------------------------------------------------------- life cycle

void *jio_new(t_kivclass *c, bool outletbox, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c)
        return nullptr;
    jnewobj_patcher_byreference(d);
    auto *x = static_cast<t_jio *>(object_alloc(c));
    if (!x)
        return nullptr;
    t_object *self = &x->b.ob;
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_DRAWINLAST | JBOX_FLAG_GROWY, argc, argv);
    x->b.heldobject = self;
    x->outletbox = outletbox ? 1 : 0;
    x->owner = x->b.patcher;
    x->comment = string_new("");
    x->index = 0;
    x->tricolor = {0.2, 0.2, 0.2, 1};
    x->cool = 0;
    t_object *owner = x->owner;
    if (owner && object_classname(owner) == sym("jpatcher")) {
        if (outletbox) {
            x->io = outlet_append(owner, nullptr, nullptr);
            x->own = x->io ? inlet_append(self, x->io, nullptr, nullptr) : nullptr;
            inlet_chain(static_cast<t_inlet *>(x->own));
        } else {
            x->own = outlet_new(self, nullptr);
            x->io = x->own ? inlet_append(owner, x->own, nullptr, nullptr) : nullptr;
            inlet_chain(static_cast<t_inlet *>(x->io));
        }
        jbox_io(self);
        if (t_object *box = reinterpret_cast<t_jpatcher *>(owner)->box)
            m_imbed(self, box);
    }
    attr_dictionary_process(self, d);
    jbox_ready(&x->b);
    return x;
}

void *jinlet_new(t_symbol *, long argc, t_atom *argv)
{
    return jio_new(s_inlet_class, false, argc, argv);
}

void *joutlet_new(t_symbol *, long argc, t_atom *argv)
{
    return jio_new(s_outlet_class, true, argc, argv);
}

void jio_free(t_object *self)
{
    t_jio *x = jio(self);
    t_object *box = containing_box(x);
    t_object *outer = outer_patcher(box);
    const bool owner_freeing = !x->owner || reinterpret_cast<t_jpatcher *>(x->owner)->freeing;
    // The cords at this inlet (outlet) of the containing box go first, while
    // the box still lists the record.
    // With the flag set the outer patcher frees the record too.
    if (box && outer && x->io && !owner_freeing && !reinterpret_cast<t_jpatcher *>(outer)->freeing) {
        jpatcher_freelinesconnectedto(outer, box, 1, x->io);
        x->io = nullptr;
    }
    if (x->io) {
        if (x->outletbox)
            outlet_delete(static_cast<t_outlet *>(x->io));
        else
            inlet_delete(static_cast<t_inlet *>(x->io));
        x->io = nullptr;
    }
    // The containing box reads its chains afresh: the record it may have
    // started with is gone.
    if (box && !owner_freeing) {
        jbox_io(box);
        patcherseam_box_redrawkind(box, 2);
    }
    if (!owner_freeing)
        patcherseam_box_redrawpeers(self);
    jbox_free(&x->b);
    if (x->comment) {
        object_free(x->comment);
        x->comment = nullptr;
    }
}

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *make_class(const char *name, method mnew, bool outletbox)
{
    t_kivclass *c = class_new(name, mnew, fm(jio_free), long(sizeof(t_jio)), nullptr, A_GIMME, 0);
    if (!c)
        return nullptr;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_FIXWIDTH);
    class_addmethod(c, fm(m_jsave), "jsave", A_CANT, 0);
    class_addmethod(c, fm(m_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(m_imbed), "imbed", A_CANT, 0);
    class_addmethod(c, fm(m_dblclick), "mousedoubleclick", A_CANT, 0);
    class_addmethod(c, fm(m_dblclick), "dblclick", A_CANT, 0);
    class_addmethod(c, fm(m_assist), "assist", A_CANT, 0);
    class_addmethod(c, fm(m_stdargs), "stdargs", A_CANT, 0);
    class_addmethod(c, fm(m_getindex), "getindex", A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 30. 30.");

    class_addattr(c, attribute_new("comment", sym("symbol"), 0, fm(comment_get), fm(comment_set)));
    class_attr_addattr_parse(c, "comment", "style", sym("symbol"), 0, "text_onesymbol");
    class_attr_addattr_parse(c, "comment", "label", sym("symbol"), 0, "Comment");
    class_attr_addattr_parse(c, "comment", "category", sym("symbol"), 0, "Behavior");
    class_attr_addattr_parse(c, "comment", "selfsave", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "comment", "basic", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "comment", "introduced", sym("symbol"), 0, "7.0.0");

    const char *ioname = outletbox ? "outlet" : "inlet";
    class_addattr(
        c, attr_offset_new(ioname, sym("object"), k_readonly, nullptr, nullptr, long(offsetof(t_jio, io))));
    class_attr_addattr_parse(c, ioname, "invisible", sym("long"), 0, "1");

    class_addattr(c, attr_offset_array_new("tricolor", sym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_jio, tricolor))));
    class_attr_addattr_parse(c, "tricolor", "paint", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "tricolor", "style", sym("symbol"), 0, "rgba");
    class_attr_addattr_format(c, "tricolor", "label", sym("symbol"), 0, "s", sym("Triangle Color"));
    class_attr_addattr_parse(c, "tricolor", "save", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "tricolor", "preview", sym("symbol"), 0, "triangle_fill_270");
    // A style attribute: while the box inherits its colour it writes none.
    class_attr_setstyle(c, "tricolor");
    class_attr_stylemap(c, "tricolor", "color");
    class_attr_addattr_parse(c, "tricolor", "introduced", sym("symbol"), 0, "7.0.0");
    if (!outletbox) {
        class_addattr(c,
                      attr_offset_new("cool", sym("char"), 0, nullptr, nullptr, long(offsetof(t_jio, cool))));
        class_attr_addattr_parse(c, "cool", "style", sym("symbol"), 0, "onoff");
        class_attr_addattr_format(c, "cool", "label", sym("symbol"), 0, "s", sym("Show as Cold"));
        class_attr_addattr_parse(c, "cool", "default", sym("long"), 0, "0");
        class_attr_addattr_parse(c, "cool", "save", sym("long"), 0, "1");
        class_attr_addattr_parse(c, "cool", "paint", sym("long"), 0, "1");
        class_attr_addattr_parse(c, "cool", "introduced", sym("symbol"), 0, "8.0.2");
    }
    class_register(sym("box"), c);
    return c;
}

} // namespace

extern "C" {

void jinlet_initclass(void)
{
    if (s_inlet_class)
        return;
    s_inlet_class = make_class("inlet", fm(jinlet_new), false);
}

void jinlet_comlet(t_symbol *s, long argc, t_atom *argv)
{
    comlet(s, argc, argv);
}

void joutlet_initclass(void)
{
    if (!s_outlet_class)
        s_outlet_class = make_class("outlet", fm(joutlet_new), true);
}

long jinlet_getindex(t_object *inletbox)
{
    return inletbox ? index_of(jio(inletbox)) : 0;
}

long joutlet_getindex(t_object *outletbox)
{
    return outletbox ? index_of(jio(outletbox)) : 0;
}

} // extern "C"
