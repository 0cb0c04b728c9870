// The comment box: text that explains a patcher and does nothing with
// messages. Its text field holds the text; the box fills its background
// (transparent unless given) and the view draws the text in the box's font,
// face, size and text colour.
#include "model/boxes/jcomment.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_translation.h"
#include "model/patcher/patcher_seams.h"

#include <cstddef>
#include <string>

namespace
{

struct t_jcomment {
    t_jbox b;
    t_jrgba bgcolor;
};

t_kivclass *s_class = nullptr;

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *jcomment_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_jcomment *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->bgcolor = {1, 1, 1, 0};
    // The text field holds the comment's text as it was typed, line breaks
    // and spacing and all, and is what is saved: a box text beside it would
    // be read as a message (its breaks lost) and not hear typing.
    jbox_new(&x->b, JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_TEXTFIELD, argc, argv);
    x->b.heldobject = &x->b.ob;
    // A comment's lines break at its width; it is edited in an unlocked
    // patcher, as an object box is.
    if (x->b.textfield) {
        object_attr_setlong(x->b.textfield, gensym("wordwrap"), 1);
        object_attr_setchar(x->b.textfield, gensym("editwhenunlocked"), 1);
    }
    attr_dictionary_process(&x->b.ob, d);
    jbox_ready(&x->b);
    return x;
}

void jcomment_free(t_jcomment *x)
{
    jbox_free(&x->b);
}

void jcomment_paint(t_jcomment *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g || x->bgcolor.alpha <= 0)
        return;
    t_rect r{};
    if (jbox_get_rect_for_view(&x->b.ob, view, &r) != 0)
        r = x->b.patching_rect;
    const t_rect fill{0, 0, r.width, r.height};
    patcherseam_fill_rect(g, &fill, &x->bgcolor);
}

// The comment's text from a message: what the lesson player and the
// documentation's windows show in their comments.
void jcomment_set(t_jcomment *x, t_symbol *, long argc, t_atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc > 0 && argv && atom_gettext(argc, argv, &size, &text, gettext_raw) == 0 && text) {
        jbox_settext(&x->b.ob, text);
        sysmem_freeptr(text);
    } else {
        jbox_settext(&x->b.ob, "");
    }
}

// Whole UTF-8 characters only: a cut never splits one.
size_t previous_character(const std::string &s, size_t end)
{
    size_t i = end;
    while (i > 0 && (static_cast<unsigned char>(s[--i]) & 0xC0) == 0x80) {
    }
    return i;
}

double text_width(t_jcomment *x, const std::string &text)
{
    double w = 0, h = 0;
    const long face = x->b.fontface;
    if (patcherseam_text_measure(x->b.fontname, x->b.fontsize, (face & 2) ? 1 : 0, (face & 1) ? 1 : 0,
                                 text.c_str(), &w, &h) != 0)
        return -1;
    return w;
}

// "setwithtruncation text width suffix": the text, followed by the suffix,
// within the width in the comment's font; a text too wide loses characters
// from its end, marked by an ellipsis, so that a one-line label never wraps.
// Without a way to measure text the whole text is set.
void jcomment_setwithtruncation(t_jcomment *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv) {
        object_error(&x->b.ob, "setwithtruncation needs a text, a width and a suffix");
        return;
    }
    long size = 0;
    char *raw = nullptr;
    std::string text;
    if (atom_gettext(1, argv, &size, &raw, gettext_raw) == 0 && raw)
        text = raw;
    sysmem_freeptr(raw);
    const double width = argc > 1 ? atom_getfloat(argv + 1) : 0;
    const std::string suffix =
        argc > 2 && atom_gettype(argv + 2) == A_SYM ? atom_getsym(argv + 2)->name : std::string();
    std::string shown = text + suffix;
    if (width > 0 && text_width(x, shown) > width) {
        static const std::string ellipsis = "\xe2\x80\xa6";
        size_t end = text.size();
        do {
            end = previous_character(text, end);
            shown = text.substr(0, end) + ellipsis + suffix;
        } while (end > 0 && text_width(x, shown) > width);
    }
    jbox_settext(&x->b.ob, shown.c_str());
}

} // namespace

void jcomment_initclass(void)
{
    if (s_class || class_findbyname(gensym("box"), gensym("comment")))
        return;
    t_kivclass *c = class_new("comment", fm(jcomment_new), fm(jcomment_free), long(sizeof(t_jcomment)),
                              nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_FEATURE_TEXT | JBOX_FEATURE_FIXWIDTH | JBOX_FEATURE_TEXTJUSTIFY);
    class_addmethod(c, fm(jcomment_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(jcomment_set), "set", A_GIMME, 0);
    class_addmethod(c, fm(jcomment_setwithtruncation), "setwithtruncation", A_GIMME, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           long(offsetof(t_jcomment, bgcolor))));
    class_attr_addattr_parse(c, "bgcolor", "style", gensym("symbol"), 0, "rgba");
    class_attr_addattr_format(c, "bgcolor", "label", gensym("symbol"), 0, "s", gensym_tr("Background Color"));
    class_attr_addattr_parse(c, "bgcolor", "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "paint", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    s_class = c;
}
