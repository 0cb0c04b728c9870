// Placeholders: what a patcher keeps in place of a box whose class cannot be
// made, so that the document loses nothing. "jbogus" is the bare object an
// object box holds when its text makes nothing; "juibogus" is a whole box in
// place of a missing user-interface class, keeping a copy of its dictionary
// and an attribute for every key it was given, so that saving writes the
// document back unchanged. Both accept every message and grow inlets and
// outlets for the patch cords that end on them.

#include "kiv.h"
#include "kiv_jnewobj.h"
#include "model/boxes/jnewobj_internal.h"
#include "model/patcher/patcher_seams.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

t_kivclass *s_jbogus_class = nullptr;
t_kivclass *s_juibogus_class = nullptr;

void jbogus_donothing(t_object *) {}

void *jbogus_create(t_symbol *, long, t_atom *)
{
    return jbogus_new();
}

// The box that holds a bare placeholder, or null.
t_object *holder_of(t_object *x)
{
    t_object *box = nullptr;
    object_obex_lookup(x, gensym("#B"), &box);
    return box && !object_isnogood(box) ? box : nullptr;
}

// The help name of the bare placeholder: the first word of its box's text,
// as the help-name table maps it.
void jbogus_helpname(t_object *x, char *out)
{
    if (!out)
        return;
    std::snprintf(out, 256, "jbogus");
    t_object *box = holder_of(x);
    if (!box)
        return;
    std::string text = jnewobj_boxtext(box);
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return;
    const size_t end = text.find(' ', start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (word.size() > 255)
        word.resize(255);
    char help[256];
    if (nametab_helpname(help, gensym(word.c_str())) && help[0])
        std::snprintf(out, 256, "%s", help);
    else
        std::snprintf(out, 256, "%s", word.c_str());
}

// ---------------------------------------------------------------- juibogus

struct t_addattrs {
    t_juibogus *x;
    t_dictionary *d;
};

void juibogus_free(t_juibogus *x)
{
    jbox_free(&x->b);
    if (x->dict) {
        object_free(x->dict);
        x->dict = nullptr;
    }
}

void juibogus_mousedown(t_juibogus *, t_object *, t_pt, long) {}

void juibogus_postname(t_juibogus *x, t_symbol **out)
{
    if (out)
        *out = x->realclass ? x->realclass : gensym("");
}

void juibogus_helpname(t_juibogus *x, char *out)
{
    if (out)
        std::snprintf(out, 256, "%s", x->realclass ? x->realclass->name : "");
}

void juibogus_paint(t_juibogus *x, t_object *view)
{
    t_jgraphics *g = patcherseam_view_get_jgraphics(view);
    if (!g)
        return;
    t_rect r{0, 0, x->b.patching_rect.width, x->b.patching_rect.height};
    t_rect vr;
    if (jbox_get_rect_for_view(reinterpret_cast<t_object *>(x), view, &vr) == 0)
        r = {0, 0, vr.width, vr.height};
    const t_jrgba frame{0.8, 0.8, 0.8, 1};
    patcherseam_stroke_rect(g, &r, &frame, 1);
    t_jrgba bogus = jnewobj_boguscolor();
    bogus.alpha = 0.6;
    patcherseam_diagonal_line_fill(g, 5, &r, &bogus);
    char label[512];
    const char *name = x->realclass && x->realclass->name[0] ? x->realclass->name : "juibogus";
    std::snprintf(label, sizeof label, "(%s)", name);
    const t_jrgba grey{0.4, 0.4, 0.4, 1};
    jgraphics_textbox(g, label, &r, &grey, 9, jnewobj_systemfont(), 0.1, 10, 24, 0, 1);
}

// The held object of a placeholder box, grown one inlet (or outlet) at a
// time until it has index n, its box told when it grew; null when it has
// no held object, n is out of range or an inlet cannot be made.
template <class Append> t_object *grow_io(t_object *box, long n, t_atom_long (*count)(void *), Append append)
{
    if (!box || n < 0 || n > JBOGUS_MAXIO)
        return nullptr;
    t_object *held = reinterpret_cast<t_jbox *>(box)->heldobject;
    if (!held || object_isnogood(held))
        return nullptr;
    bool grew = false;
    while (count(held) <= n) {
        if (!append(held))
            return nullptr;
        grew = true;
    }
    if (grew)
        jbox_io(box);
    return held;
}

// A placeholder has no inlet of its own and hears every message without
// doing anything, so a document that sends to it loses nothing else.
void swallow_messages(t_kivclass *c)
{
    c->noinlet = 1;
    for (const char *sel : {"int", "float", "bang", "list", "anything"})
        class_addmethod(c, jp_fn(jbogus_donothing), sel, A_GIMME, 0);
}

} // namespace

// The per-entry step of the placeholder box's constructor: an attribute for
// every key the box does not know, marked to be saved.
extern "C" void object_addattrs_fromdictionary_cb(t_dictionary_entry *entry, void *arg)
{
    auto *st = static_cast<t_addattrs *>(arg);
    t_symbol *key = dictionary_entry_getkey(entry);
    if (!key || !key->name[0])
        return;
    // "#"-keys are the patcher's own bookkeeping, never document content.
    if (key == gensym("arguments") || key->name[0] == '#')
        return;
    t_object *self = reinterpret_cast<t_object *>(st->x);
    if (object_attr_get(self, key))
        return;
    t_object *attr = attribute_new(key->name, nullptr, 0, nullptr, nullptr);
    if (!attr)
        return;
    if (object_addattr(self, attr) != 0) {
        object_free(attr);
        return;
    }
    dictionary_getattribute(st->d, key, key, self);
    if (object_attr_get(self, key)) {
        t_atom one;
        atom_setlong(&one, 1);
        object_attr_addattr_atoms(self, key->name, "save", gensym("char"), 0, 1, &one);
        object_attr_addattr_atoms(self, key->name, "bogus", gensym("char"), 0, 1, &one);
    }
}

extern "C" {

void *jbogus_new(void)
{
    if (!s_jbogus_class)
        return nullptr;
    return object_alloc(s_jbogus_class);
}

void *juibogus_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_juibogus_class)
        return nullptr;
    jnewobj_patcher_byreference(d);
    auto *x = static_cast<t_juibogus *>(object_alloc(s_juibogus_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = reinterpret_cast<t_object *>(x);
    x->realclass = gensym("");
    x->dict = dictionary_clone(d);
    if (x->dict) {
        t_addattrs st{x, x->dict};
        dictionary_funall(x->dict, jp_fn(object_addattrs_fromdictionary_cb), &st);
        attr_dictionary_process(reinterpret_cast<t_object *>(x), x->dict);
    }
    jbox_ready(&x->b);
    return x;
}

void jbogus_initclass(void)
{
    if (s_jbogus_class)
        return;
    t_kivclass *c =
        class_new("jbogus", jp_fn(jbogus_create), nullptr, long(sizeof(t_object)), nullptr, A_GIMME, 0);
    if (!c)
        return;
    swallow_messages(c);
    class_addmethod(c, jp_fn(jbogus_helpname), "helpname", A_CANT, 0);
    class_register(gensym("box"), c);
    s_jbogus_class = c;

    c = class_new("juibogus", jp_fn(juibogus_new), jp_fn(juibogus_free), long(sizeof(t_juibogus)), nullptr,
                  A_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    swallow_messages(c);
    class_addmethod(c, jp_fn(juibogus_mousedown), "mousedown", A_CANT, 0);
    class_addmethod(c, jp_fn(juibogus_paint), "paint", A_CANT, 0);
    class_addmethod(c, jp_fn(juibogus_postname), "postname", A_CANT, 0);
    class_addmethod(c, jp_fn(juibogus_helpname), "helpname", A_CANT, 0);
    class_addattr(c, attr_offset_new("realclass", gensym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_juibogus, realclass))));
    class_register(gensym("box"), c);
    s_juibogus_class = c;
}

t_kivclass *jbogus_class(void)
{
    return s_jbogus_class;
}

t_kivclass *juibogus_class(void)
{
    return s_juibogus_class;
}

void *jbogus_makeinlet(t_object *box, long n)
{
    t_object *held =
        grow_io(box, n, inlet_count, [](t_object *h) { return inlet_append(h, h, nullptr, nullptr); });
    return held ? jbox_getinlet(box, n) : nullptr;
}

void *jbogus_makeoutlet(t_object *box, long n)
{
    t_object *held =
        grow_io(box, n, outlet_count, [](t_object *h) { return outlet_append(h, nullptr, nullptr); });
    return held ? outlet_nth(held, n) : nullptr;
}

} // extern "C"
