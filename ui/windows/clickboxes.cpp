// Three small boxes the tool windows are built from: an invisible click area
// that tells its listener of clicks, a close button whose clients hear it
// pressed, and a box showing an SVG file recoloured for its states, whose
// listeners hear the mouse enter, press, leave and release it.
// The SVG box keeps its file, colour pairs and data; drawing the file waits
// for the drawing layer's SVG support, so it paints nothing yet.
#include "kiv.h"
#include "kiv_jbox.h"

#include "model/document/jpatcher_paste.h"
#include "ui/windows/clickboxes.h"

#include <cstddef>
#include <utility>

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

struct t_clickscreen {
    t_jbox b;
    t_object *listener;
};

// A colour drawn in the file and its replacement.
struct t_svgcolor {
    t_jbox b;
    t_symbol *filename;
    double remap_global[8];
    double remap_off[8];
    double remap_mouseover[8];
    t_symbol *dataname;
    t_atom_long dataindex;
    char over;
    char dragged; // since the last press: a release then is no click
};

struct t_closebutton {
    t_jbox b;
};

t_kivclass *s_clickscreen = nullptr;
t_kivclass *s_svgcolor = nullptr;
t_kivclass *s_closebutton = nullptr;

template <class T> T *box_new(t_kivclass *c, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !c)
        return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER, argc, argv);
    x->b.heldobject = &x->b.ob;
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void *clickscreen_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = box_new<t_clickscreen>(s_clickscreen, argc, argv);
    return x;
}

void clickscreen_free(t_clickscreen *x)
{
    jbox_free(&x->b);
}

void clickscreen_paint(t_clickscreen *, t_object *) {}

void clickscreen_mousedown(t_clickscreen *x, t_object *view, t_pt pt, long modifiers)
{
    if (x->listener && !object_isnogood(x->listener))
        object_method(x->listener, sym("clickscreen_mousedown"), x, view, &pt, modifiers);
}

void *svgcolor_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_svgcolor>(s_svgcolor, argc, argv);
}

void svgcolor_free(t_svgcolor *x)
{
    jbox_free(&x->b);
}

void svgcolor_paint(t_svgcolor *, t_object *) {}

void svgcolor_mouseenter(t_svgcolor *x, t_object *, t_pt, long)
{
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

void svgcolor_mousedown(t_svgcolor *x, t_object *, t_pt, long)
{
    x->dragged = 0;
    object_notify(&x->b.ob, sym("mousedown"), nullptr);
}

void svgcolor_mousedrag(t_svgcolor *x, t_object *, t_pt, long)
{
    x->dragged = 1;
}

void svgcolor_mouseup(t_svgcolor *x, t_object *, t_pt, long)
{
    if (!x->dragged)
        object_notify(&x->b.ob, sym("mouseup"), nullptr);
    x->dragged = 0;
}

void *closebutton_new(t_symbol *, long argc, t_atom *argv)
{
    return box_new<t_closebutton>(s_closebutton, argc, argv);
}

void closebutton_free(t_closebutton *x)
{
    jbox_free(&x->b);
}

void closebutton_paint(t_closebutton *, t_object *) {}

void closebutton_mousedown(t_closebutton *x, t_object *, t_pt, long)
{
    object_notify(&x->b.ob, sym("mousedown"), nullptr);
}

t_kivclass *make(const char *name, method mnew, method mfree, long size)
{
    if (t_kivclass *existing = class_findbyname(sym("box"), sym(name)))
        return existing;
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    return c;
}

} // namespace

void clickscreen_initclass(void)
{
    if (s_clickscreen)
        return;
    t_kivclass *c = make("clickscreen", fm(clickscreen_new), fm(clickscreen_free), sizeof(t_clickscreen));
    if (!class_findbyname(sym("box"), sym("clickscreen"))) {
        class_addmethod(c, fm(clickscreen_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(clickscreen_mousedown), "mousedown", A_CANT, 0);
        class_addattr(c, attr_offset_new("listener", sym("object"), 0, nullptr, nullptr,
                                         long(offsetof(t_clickscreen, listener))));
        class_register(sym("box"), c);
    }
    s_clickscreen = c;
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
        for (auto [name, offset] : {std::pair{"remap_global", offsetof(t_svgcolor, remap_global)},
                                    std::pair{"remap_off", offsetof(t_svgcolor, remap_off)},
                                    std::pair{"remap_mouseover", offsetof(t_svgcolor, remap_mouseover)}})
            class_addattr(c, attr_offset_array_new(name, sym("float64"), 8, 0, nullptr, nullptr, 0, long(offset)));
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
    t_kivclass *c = make("closebutton", fm(closebutton_new), fm(closebutton_free), sizeof(t_closebutton));
    if (!class_findbyname(sym("box"), sym("closebutton"))) {
        class_addmethod(c, fm(closebutton_paint), "paint", A_CANT, 0);
        class_addmethod(c, fm(closebutton_mousedown), "mousedown", A_CANT, 0);
        class_register(sym("box"), c);
    }
    s_closebutton = c;
}
