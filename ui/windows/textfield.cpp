// The box text field: the text of a box, its attributes and its
// measurement in the owner's font, and the patcher model's text-field seam
// filled with them.
#include "kiv_jtextfield.h"

#include "kernel/prefs/style_generation.h"
#include "kiv.h"
#include "kiv_jfont.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"
#include "ui/windows/textfield_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace
{

// The last measures of a text field's text. A box is laid out several times
// as it is made, sized and saved (a paste lays out each box three times at
// one width); the text is measured again only when the text, its font, its
// margins or the width change.
struct t_measures {
    std::string text;
    t_symbol *fontname = nullptr;
    double fontsize = 0;
    long fontface = 0;
    double margins[4] = {};
    bool valid = false;
    double lineheight = 0;
    double widest = 0;
    bool haswidest = false;
    // By the width the text wraps at (0 for one line).
    struct Wrapped {
        double wrapwidth = -1;
        double width = 0, height = 0;
        long lines = 0;
    } wrapped[2];
    int next = 0;
};

// The owner's font name and size as the style chain resolved them, true
// while no style, font or local flag changed anywhere and the owner is in
// the same patcher: the chain costs several lookups per attribute, and a
// box is laid out several times as it is made, moved and saved.
struct t_resolvedfont {
    unsigned long generation = 0;
    t_object *patcher = nullptr;
    t_symbol *name = nullptr;
    double size = 0;
};

// The font last measured with, kept for the next measure in the same font.
struct t_heldfont {
    t_jfont *font = nullptr;
    t_symbol *name = nullptr;
    double size = 0;
    long face = 0;
};

struct t_textfield {
    t_object ob;
    t_object *owner;
    std::string *text;
    t_measures *measures;
    t_resolvedfont *resolved;
    t_object *editview;
    double textcolor[4];
    double bgcolor[4];
    double textmargins[4];
    char editonclick, selectallonedit, noactivate, readonly, wordwrap, useellipsis, autoscroll, wantsreturn,
        wantstab, underline, justification, autofixwidth, editwhenunlocked, ready, editing, dontsave;
    t_symbol *emptytext;
};

t_kivclass *s_class = nullptr;

template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_textfield *tf_cast(t_object *o)
{
    return o && s_class && object_classname(o) == gensym("textfield") ? reinterpret_cast<t_textfield *>(o)
                                                                      : nullptr;
}

void *tf_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_textfield *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->owner = argc > 0 && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv)) : nullptr;
    x->text = new std::string;
    x->measures = new t_measures;
    x->resolved = new t_resolvedfont;
    x->textcolor[3] = 1;
    x->wordwrap = 1;
    x->justification = 1;
    x->emptytext = gensym("");
    return x;
}

void tf_free(t_textfield *x)
{
    delete x->text;
    x->text = nullptr;
    delete x->measures;
    x->measures = nullptr;
    delete x->resolved;
    x->resolved = nullptr;
}

const char *tf_getptr(t_textfield *x)
{
    return x->text ? x->text->c_str() : "";
}

const char *tf_getptr_forview(t_textfield *x, t_object *)
{
    return tf_getptr(x);
}

void tf_gettextptr(t_textfield *x, char **text, long *size)
{
    if (text)
        *text = x->text ? x->text->data() : nullptr;
    if (size)
        *size = x->text ? static_cast<long>(x->text->size()) : 0;
}

void tf_seteditview(t_textfield *x, t_object *view)
{
    x->editview = view;
    x->editing = view ? 1 : 0;
}

void tf_textchanged(t_textfield *x)
{
    if (x->owner)
        jbox_redraw(x->owner);
}

struct t_fontkey {
    t_symbol *name;
    double size;
    long face;
};

// The owner's font, or the default text font at 12 points.
t_fontkey font_key(t_textfield *x)
{
    t_symbol *name = nullptr;
    double size = 0;
    if (x->owner) {
        t_resolvedfont &r = *x->resolved;
        const unsigned long now = style_generation();
        t_object *patcher = reinterpret_cast<t_jbox *>(x->owner)->patcher;
        if (r.generation != now || r.patcher != patcher) {
            r.name = jbox_get_fontname(x->owner);
            r.size = jbox_get_fontsize(x->owner);
            r.patcher = patcher;
            r.generation = now;
        }
        name = r.name;
        size = r.size;
    }
    const long face = x->owner ? reinterpret_cast<t_jbox *>(x->owner)->fontface : 0;
    if (!(size > 0) || !std::isfinite(size))
        size = 12;
    return {name && name->name[0] ? name : gensym("Arial"), size, face};
}

// The last font made for a measure on the main thread, shared by the next
// measure there in the same font (boxes made together mostly share one),
// and a lock for the count of its users. The last one is never destroyed,
// so none is after the toolkit's end.
t_heldfont s_last;
std::mutex s_last_lock;

// A font for the key, which the caller gives back with font_done. A measure
// on another thread gets a font of its own, never one in use on the main
// thread.
t_jfont *font_of(const t_fontkey &k)
{
    if (!systhread_ismainthread())
        return jfont_create(k.name->name, (k.face & 2) ? 1 : 0, (k.face & 1) ? 1 : 0, k.size);
    const std::lock_guard<std::mutex> hold(s_last_lock);
    if (!(s_last.font && s_last.name == k.name && s_last.size == k.size && s_last.face == k.face)) {
        t_jfont *made = jfont_create(k.name->name, (k.face & 2) ? 1 : 0, (k.face & 1) ? 1 : 0, k.size);
        if (!made)
            return nullptr;
        if (s_last.font)
            jfont_destroy(s_last.font);
        s_last = {made, k.name, k.size, k.face};
    }
    return jfont_reference(s_last.font);
}

void font_done(t_jfont *font)
{
    const std::lock_guard<std::mutex> hold(s_last_lock);
    jfont_destroy(font);
}

// The widest single word of the text.
double widest_word(t_jfont *font, const std::string &text)
{
    double widest = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            i++;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])))
            j++;
        if (j > i) {
            double w = 0;
            jfont_text_measure(font, text.substr(i, j - i).c_str(), &w, nullptr);
            widest = std::max(widest, w);
        }
        i = j;
    }
    return widest;
}

// The measures of the text as it is now, the ones kept when nothing they
// depend on changed.
t_measures &measures_of(t_textfield *x, const t_fontkey &k, const std::string &text)
{
    t_measures &m = *x->measures;
    const double *margins = x->textmargins;
    if (m.valid && m.fontname == k.name && m.fontsize == k.size && m.fontface == k.face && m.text == text &&
        std::equal(margins, margins + 4, m.margins))
        return m;
    m = t_measures{};
    m.text = text;
    m.fontname = k.name;
    m.fontsize = k.size;
    m.fontface = k.face;
    std::copy(margins, margins + 4, m.margins);
    return m;
}

t_kiv_err layout(t_textfield *x, long wrap, double width, double *needwidth, double *needheight, long *lines,
                 double *minwidth, double *minheight)
{
    if (!x->measures || !x->resolved)
        return -1;
    const t_fontkey key = font_key(x);
    const double *mg = x->textmargins;
    const double hmargin = mg[0] + mg[2], vmargin = mg[1] + mg[3];
    const std::string &text = x->text ? *x->text : std::string();
    t_measures &m = measures_of(x, key, text);
    t_jfont *font = nullptr;
    const auto font_now = [&] {
        if (!font)
            font = font_of(key);
        return font;
    };
    if (!m.valid) {
        if (!font_now())
            return -1;
        jfont_text_measure(font, "Xg", nullptr, &m.lineheight);
        m.valid = true;
    }
    const double wrapwidth = text.empty()            ? 0
                             : (wrap && x->wordwrap) ? std::max(1.0, width - hmargin)
                                                     : 1.0e7;
    t_measures::Wrapped *found = nullptr;
    for (t_measures::Wrapped &w : m.wrapped)
        if (w.wrapwidth == wrapwidth)
            found = &w;
    if (!found) {
        found = &m.wrapped[m.next];
        m.next = (m.next + 1) % 2;
        *found = {};
        found->lines = 1;
        found->height = m.lineheight;
        if (!text.empty()) {
            if (!font_now())
                return -1;
            jfont_text_measuretext_wrapped(font, text.c_str(), wrapwidth, 0, &found->width, &found->height,
                                           &found->lines);
        }
        found->wrapwidth = wrapwidth;
    }
    if (minwidth && !m.haswidest) {
        if (!font_now())
            return -1;
        m.widest = widest_word(font, text);
        m.haswidest = true;
    }
    if (font)
        font_done(font);
    if (needwidth)
        *needwidth = std::ceil(found->width + hmargin);
    if (needheight)
        *needheight = std::ceil(std::max(found->height, m.lineheight) + vmargin);
    if (lines)
        *lines = std::max(1L, found->lines);
    if (minwidth)
        *minwidth = std::ceil(m.widest + hmargin);
    if (minheight)
        *minheight = std::ceil(m.lineheight + vmargin);
    return 0;
}

// The patcher model's text-field seam.
t_kiv_err seam_layout(t_object *tf, double width, double, double *needwidth, double *needheight, long *lines,
                      double *minwidth, double *minheight)
{
    t_textfield *x = tf_cast(tf);
    return x ? layout(x, 1, width, needwidth, needheight, lines, minwidth, minheight) : -1;
}

long seam_getjustification(t_object *tf)
{
    t_textfield *x = tf_cast(tf);
    return x ? static_cast<unsigned char>(x->justification) : 0;
}

void seam_setjustification(t_object *tf, long word)
{
    if (t_textfield *x = tf_cast(tf))
        x->justification = static_cast<char>(word);
}

t_kiv_err seam_gettextcolor(t_object *tf, t_jrgba *c)
{
    t_textfield *x = tf_cast(tf);
    if (!x || !c)
        return -1;
    *c = {x->textcolor[0], x->textcolor[1], x->textcolor[2], x->textcolor[3]};
    return 0;
}

void seam_settextcolor(t_object *tf, const t_jrgba *c)
{
    t_textfield *x = tf_cast(tf);
    if (!x || !c)
        return;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    std::copy(v, v + 4, x->textcolor);
    tf_textchanged(x);
}

long seam_isediting(t_object *tf)
{
    t_textfield *x = tf_cast(tf);
    return x ? x->editing : 0;
}

long seam_useellipsis(t_object *tf)
{
    t_textfield *x = tf_cast(tf);
    return x ? x->useellipsis : 0;
}

void add_char(t_kivclass *c, const char *name, long offset)
{
    class_addattr(c, attr_offset_new(name, gensym("char"), 0, nullptr, nullptr, offset));
}

void add_doubles(t_kivclass *c, const char *name, long offset)
{
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr, nullptr, 0, offset));
}

} // namespace

namespace kiv
{

const t_patcher_textfield_services *patcherTextfieldServices()
{
    static const t_patcher_textfield_services s_services = {
        textfield_settext,
        seam_layout,
        textfield_sizeboxtofittext,
        jbox_maxonscreenwidth_forview,
        seam_getjustification,
        seam_setjustification,
        seam_gettextcolor,
        seam_settextcolor,
        seam_isediting,
        seam_useellipsis,
    };
    return &s_services;
}

} // namespace kiv

extern "C" {

void textfield_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c =
        class_new("textfield", fn(tf_new), fn(tf_free), long(sizeof(t_textfield)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(tf_getptr), "getptr", A_CANT, 0);
    class_addmethod(c, fn(tf_getptr_forview), "getptr_forview", A_CANT, 0);
    class_addmethod(c, fn(tf_gettextptr), "gettextptr", A_CANT, 0);
    class_addmethod(c, fn(tf_seteditview), "seteditview", A_CANT, 0);
    class_addmethod(c, fn(tf_textchanged), "textchanged", A_CANT, 0);
    class_addattr(c, attr_offset_new("owner", gensym("object"), 0, nullptr, nullptr,
                                     long(offsetof(t_textfield, owner))));
    add_doubles(c, "textcolor", long(offsetof(t_textfield, textcolor)));
    add_doubles(c, "bgcolor", long(offsetof(t_textfield, bgcolor)));
    add_doubles(c, "textmargins", long(offsetof(t_textfield, textmargins)));
#define KIV_TF_CHAR(name) add_char(c, #name, long(offsetof(t_textfield, name)))
    KIV_TF_CHAR(editonclick);
    KIV_TF_CHAR(selectallonedit);
    KIV_TF_CHAR(noactivate);
    KIV_TF_CHAR(readonly);
    KIV_TF_CHAR(wordwrap);
    KIV_TF_CHAR(useellipsis);
    KIV_TF_CHAR(autoscroll);
    KIV_TF_CHAR(wantsreturn);
    KIV_TF_CHAR(wantstab);
    KIV_TF_CHAR(underline);
    KIV_TF_CHAR(justification);
    KIV_TF_CHAR(autofixwidth);
    KIV_TF_CHAR(editwhenunlocked);
    KIV_TF_CHAR(ready);
    KIV_TF_CHAR(editing);
    KIV_TF_CHAR(dontsave);
#undef KIV_TF_CHAR
    class_addattr(c, attr_offset_new("emptytext", gensym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_textfield, emptytext))));
    class_register(gensym("nobox"), c);
    s_class = c;
}

void textfield_settext(t_object *tf, const char *text)
{
    t_textfield *x = tf_cast(tf);
    if (!x || !x->text)
        return;
    *x->text = text ? text : "";
    tf_textchanged(x);
}

t_kiv_err textfield_getlayoutinfo(t_object *tf, double wrap, double *width, double *height, long *lines,
                                  double *minwidth, double *minheight)
{
    t_textfield *x = tf_cast(tf);
    if (!x)
        return -1;
    return layout(x, wrap > 0 ? 1 : 0, wrap, width, height, lines, minwidth, minheight);
}

void textfield_sizeboxtofittext(t_object *tf, t_symbol *rectname, double minwidth, double maxwidth)
{
    t_textfield *x = tf_cast(tf);
    if (!x || !x->owner || !rectname)
        return;
    t_rect r;
    if (jbox_get_rect_for_sym(x->owner, rectname, &r) != 0)
        return;
    double oneline = 0;
    if (layout(x, 0, 0, &oneline, nullptr, nullptr, nullptr, nullptr) != 0)
        return;
    double w = oneline;
    if (maxwidth > 0)
        w = std::min(w, maxwidth);
    w = std::max(w, minwidth);
    double h = r.height;
    layout(x, 1, w, nullptr, &h, nullptr, nullptr, nullptr);
    r.width = w;
    r.height = h;
    jbox_set_rect_for_sym(x->owner, rectname, &r);
}

double jbox_maxonscreenwidth_forview(t_object *box, t_object *view)
{
    t_rect visible, r;
    typedef void (*visible_fn)(t_object *, t_rect *);
    method m = view ? zgetfn(view, gensym("getvisiblecanvasrect")) : nullptr;
    if (!m || !box || jbox_get_rect_for_sym(box, gensym("patching_rect"), &r) != 0)
        return 600;
    visible = {0, 0, 0, 0};
    reinterpret_cast<visible_fn>(reinterpret_cast<void (*)()>(m))(view, &visible);
    return std::max(100.0, visible.x + visible.width - r.x);
}

} // extern "C"
