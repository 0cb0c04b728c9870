// A user-interface box for the preset suites: "presetnum" shows one whole
// number, takes it with "int" and describes itself to a storing preset box
// with preset_int, as a number box does.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jfont.h"
#include "kiv_jgraphics.h"
#include "kiv_preset.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/patcher_seams.h"

#include <cstddef>
#include <cstdio>

namespace presettest
{

// Defines a box class whose one number can be set, drawn and stored by message, while value() lets
// a suite read it straight from memory. num_class() registers the class on its first call and has
// to run before a box is made from a dictionary.
struct Num {
    // Has to stay first: value() and the message handlers treat a pointer to the box as a pointer
    // to the whole struct.
    t_jbox b;
    t_atom_long value;
};

// Takes a plain function pointer, which is why the lambdas below are passed with a leading + to
// convert them.
template <class F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

inline t_kivclass *num_class()
{
    static t_kivclass *c = [] {
        if (t_kivclass *existing = class_findbyname(gensym("box"), gensym("presetnum")))
            return existing;
        auto mnew = [](t_symbol *, long ac, t_atom *av) -> void * {
            t_dictionary *d = object_dictionaryarg(ac, av);
            if (!d)
                return nullptr;
            // Looked up by name since the lambda captures nothing; the class is registered by the
            // time a box is made.
            auto *x = static_cast<Num *>(object_alloc(class_findbyname(gensym("box"), gensym("presetnum"))));
            jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN, ac, av);
            // The box is its own held object, as there is no separate object inside it.
            x->b.heldobject = &x->b.ob;
            attr_dictionary_process(&x->b.ob, d);
            jbox_ready(&x->b);
            return x;
        };
        auto mfree = [](Num *x) { jbox_free(&x->b); };
        t_kivclass *k = class_new("presetnum", fn(+mnew), fn(+mfree), sizeof(Num), nullptr, A_GIMME, 0);
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(k, JBOX_FEATURE_FONTATTR);
        auto set = [](Num *x, t_atom_long v) {
            x->value = v;
            jbox_redraw(&x->b.ob);
        };
        auto preset = [](Num *x) { preset_int(&x->b.ob, x->value); };
        auto paint = [](Num *x, t_object *view) {
            t_jgraphics *g = patcherseam_view_get_jgraphics(view);
            if (!g)
                return;
            const t_jrgba back{0.2, 0.2, 0.2, 1}, text{1, 1, 1, 1};
            jgraphics_set_source_jrgba(g, &back);
            jgraphics_rectangle(g, 0, 0, x->b.patching_rect.width, x->b.patching_rect.height);
            jgraphics_fill(g);
            // Room enough for the longest 64-bit value: -9223372036854775808 takes 20 characters
            // and the terminator.
            char s[32];
            std::snprintf(s, sizeof s, "%lld", static_cast<long long>(x->value));
            jgraphics_set_source_jrgba(g, &text);
            jgraphics_select_font_face(g, "DejaVu Sans", 0, 0);
            jgraphics_set_font_size(g, 12);
            // The y is the text's baseline, so 15 leaves 7 of the default height of 22 for
            // descenders.
            jgraphics_move_to(g, 4, 15);
            jgraphics_show_text(g, s);
        };
        class_addmethod(k, fn(+set), "int", A_LONG, 0);
        class_addmethod(k, fn(+preset), "preset", 0);
        class_addmethod(k, fn(+paint), "paint", A_CANT, 0);
        class_attr_addattr_parse(k, "patching_rect", "default", gensym("float64"), 0, "0. 0. 50. 22.");
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

inline t_atom_long value(t_object *box)
{
    return reinterpret_cast<Num *>(box)->value;
}

} // namespace presettest
