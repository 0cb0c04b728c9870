// The box code's seams: what it calls of later parts of the patcher model,
// of the text field and of the font layer, with the stand-ins that do what
// the system does while those offer nothing.

#include "kernel/seams/patcher_services.h"
#include "kernel/seams/seam_table.h"
#include "model/boxes/jbox_cords.h"
#include "model/boxes/jbox_internal.h"

#include <cstdio>

namespace
{
// Each function below fetches its table anew on every call and tests both the table and the one
// entry it needs. A table may thus be absent or partly filled, and each missing entry falls back
// on its own.
t_seam_table<t_patcher_box_services> s_box;
t_seam_table<t_patcher_textfield_services> s_tf;
t_seam_table<t_patcher_font_services> s_font;

// The cast checks nothing, so the caller must pass a patcher or null. Null stays null, which is
// what the callers test.
t_jpatcher *as_patcher(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}
} // namespace

void patcher_box_services_set(const t_patcher_box_services *s)
{
    s_box.set(s);
}

// Only the fallback guards against a null patcher or message; an installed service gets its
// arguments as they came and has to check them itself.
void patcherseam_boxnotify(t_object *patcher, t_object *box, t_symbol *msg)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->boxnotify)
        t->boxnotify(patcher, box, msg);
    else if (patcher && msg)
        object_notify(patcher, msg, box);
}

void patcherseam_box_redrawkind(t_object *box, long kind)
{
    const t_patcher_box_services *t = s_box.get();
    if (!box)
        return;
    // Kind 1 asks for the contents only, and every other kind counts as the whole box. When the
    // matching entry is missing, the other one is not tried: the request is noted in the box's
    // redrawkind instead, as 1 or 2. Kind 0, for example, is noted as 2.
    if (kind == 1 && t && t->redrawcontents)
        t->redrawcontents(box);
    else if (kind != 1 && t && t->redraw)
        t->redraw(box);
    else
        reinterpret_cast<t_jbox *>(box)->redrawkind = static_cast<char>(kind == 1 ? 1 : 2);
}

void patcherseam_box_redrawpeers(t_object *box)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->redrawpeers)
        t->redrawpeers(box);
}

method patcherseam_box_method(t_symbol *name)
{
    const t_patcher_box_services *t = s_box.get();
    return (t && t->box_method) ? t->box_method(name) : nullptr;
}

// An installed service has the last word: when it answers null, the patcher's own id table is not
// tried.
t_object *patcherseam_getboxfromid(t_object *patcher, t_symbol *id)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->getboxfromid)
        return t->getboxfromid(patcher, id);
    t_jpatcher *p = as_patcher(patcher);
    if (!p || !id)
        return nullptr;
    // Every box enters its id in the patcher's id table when it is made and
    // leaves it when freed, so the table answers without a walk.
    t_object *found = nullptr;
    // A lookup succeeds with 0, and an entry holding a null pointer is treated like a missing one.
    if (p->boxids && hashtab_lookup(p->boxids, id, &found) == 0 && found)
        return found;
    return nullptr;
}

t_symbol *patcherseam_newobjid(t_object *patcher)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->newobjid)
        return t->newobjid(patcher);
    t_jpatcher *p = as_patcher(patcher);
    // Without a patcher the caller still gets a symbol rather than a null pointer.
    if (!p)
        return gensym("");
    // The counter moves on before the candidate is tested, so a taken id is never tried twice.
    // With nextboxid at 5 and "obj-5" in use, the loop returns "obj-6" and leaves the counter at
    // 7. The id is not entered in the table here; the advanced counter is what keeps a second call
    // from giving the same one.
    for (;;) {
        const t_atom_long n = p->nextboxid++;
        char text[256];
        if (!p->boxidprefix || !*p->boxidprefix->name)
            snprintf(text, sizeof text, "obj-%lld", static_cast<long long>(n));
        else
            snprintf(text, sizeof text, "obj-%s-%lld", p->boxidprefix->name, static_cast<long long>(n));
        t_symbol *id = gensym(text);
        // The test goes through the seam, so a lookup service is respected even when the ids are
        // made here.
        if (!patcherseam_getboxfromid(patcher, id))
            return id;
    }
}

void patcherseam_appendnamechange(t_object *patcher, t_symbol *oldid, t_symbol *newid)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->appendnamechange) {
        t->appendnamechange(patcher, oldid, newid);
        return;
    }
    // The entry maps the old id to the new one, so renaming the same old id again goes under the
    // same key.
    t_jpatcher *p = as_patcher(patcher);
    // Renames are kept only while a paste keeps the name-change dictionary.
    if (p && p->namechanges && oldid && newid)
        dictionary_appendsym(reinterpret_cast<t_dictionary *>(p->namechanges), oldid, newid);
}

namespace
{
// A cord's end number is the 0-based place of its record in the box's
// chain, counting the implicit first inlet.
void renumber(t_object *cord, bool outlet)
{
    auto *l = reinterpret_cast<t_jpatchline *>(cord);
    if (!l)
        return;
    // The index of the boxes' cords is rebuilt only when a number changed:
    // renumbering runs for every cord of a box that merely moved.
    auto renumber = [](auto &field, long to) {
        // Inside this function the lambda hides the function of the same name, so the calls below
        // with a field and a number come here and do not recurse.
        if (field != to) {
            field = to;
            jbox_io_cordschanged();
        }
    };
    if (outlet) {
        if (!l->box1 || !l->outlet)
            return;
        // The index found is 1-based, and zero or less means the outlet is not in the chain, in
        // which case the cord keeps its old number. An outlet at index 3 gives outletnum 2.
        const long i = jbox_getoutletindex(l->box1, l->outlet);
        if (i > 0)
            renumber(l->outletnum, i - 1);
        return;
    }
    if (!l->box2 || !l->inlet)
        return;
    auto *b = reinterpret_cast<t_jbox *>(l->box2);
    // The implicit first inlet has no record in the chain: a cord into it holds the box's own
    // object as its inlet. It has to be recognised before the search below and is always number 0.
    if (b->drawfirstin && l->inlet == static_cast<void *>(jbox_getobject(l->box2))) {
        renumber(l->inletnum, 0);
        return;
    }
    const long i = jbox_getinletindex(l->box2, l->inlet);
    // When the first inlet is implicit, the recorded ones move up by one. The record at index 1
    // becomes inlet 1 with drawfirstin set, and inlet 0 without it.
    if (i > 0)
        renumber(l->inletnum, i - 1 + (b->drawfirstin ? 1 : 0));
}
} // namespace

void patcherseam_cord_updateinletnum(t_object *cord)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->cord_updateinletnum)
        t->cord_updateinletnum(cord);
    else
        renumber(cord, false);
}

void patcherseam_cord_updateoutletnum(t_object *cord)
{
    const t_patcher_box_services *t = s_box.get();
    if (t && t->cord_updateoutletnum)
        t->cord_updateoutletnum(cord);
    else
        renumber(cord, true);
}

void patcher_font_services_set(const t_patcher_font_services *s)
{
    s_font.set(s);
}

// The fallback ignores both arguments, so all fonts and sizes share one ratio until a service
// supplies its own.
double patcherseam_font_heightratio(t_symbol *fontname, double size)
{
    const t_patcher_font_services *t = s_font.get();
    return (t && t->heightratio) ? t->heightratio(fontname, size) : 1.333333333333;
}

// ---------------------------------------------------------------- text field

void patcher_textfield_services_set(const t_patcher_textfield_services *s)
{
    s_tf.set(s);
}

void patcherseam_textfield_settext(t_object *tf, const char *text)
{
    const t_patcher_textfield_services *t = s_tf.get();
    // A null text reaches the service as an empty string, so it never has to deal with a null
    // pointer.
    if (tf && t && t->settext)
        t->settext(tf, text ? text : "");
}

t_kiv_err patcherseam_textfield_getlayoutinfo(t_object *tf, double width, double height, double *needwidth,
                                              double *needheight, long *lines, double *minwidth,
                                              double *minheight)
{
    const t_patcher_textfield_services *t = s_tf.get();
    // On this early return none of the results is written, so a caller must look at the error
    // before reading them.
    if (!tf || !t || !t->getlayoutinfo)
        return -1;
    return t->getlayoutinfo(tf, width, height, needwidth, needheight, lines, minwidth, minheight);
}

void patcherseam_textfield_sizeboxtofittext(t_object *tf, t_symbol *rectname, double minwidth,
                                            double maxwidth)
{
    const t_patcher_textfield_services *t = s_tf.get();
    if (tf && t && t->sizeboxtofittext)
        t->sizeboxtofittext(tf, rectname, minwidth, maxwidth);
}

double patcherseam_maxonscreenwidth(t_object *box, t_object *view)
{
    const t_patcher_textfield_services *t = s_tf.get();
    // Unlike the text field calls around it, this one passes a null box or view on to the service.
    return (t && t->maxonscreenwidth) ? t->maxonscreenwidth(box, view) : 600;
}

long patcherseam_textfield_getjustification(t_object *tf)
{
    const t_patcher_textfield_services *t = s_tf.get();
    return (tf && t && t->getjustification) ? t->getjustification(tf) : 0;
}

void patcherseam_textfield_setjustification(t_object *tf, long word)
{
    const t_patcher_textfield_services *t = s_tf.get();
    if (tf && t && t->setjustification)
        t->setjustification(tf, word);
}

t_kiv_err patcherseam_textfield_gettextcolor(t_object *tf, t_jrgba *c)
{
    const t_patcher_textfield_services *t = s_tf.get();
    // A result of -1 from here leaves the colour untouched, so a caller can preset one and keep
    // it.
    return (tf && c && t && t->gettextcolor) ? t->gettextcolor(tf, c) : -1;
}

void patcherseam_textfield_settextcolor(t_object *tf, const t_jrgba *c)
{
    const t_patcher_textfield_services *t = s_tf.get();
    if (tf && c && t && t->settextcolor)
        t->settextcolor(tf, c);
}

long patcherseam_textfield_isediting(t_object *tf)
{
    const t_patcher_textfield_services *t = s_tf.get();
    // Zero stands for no field and no service as well as for a field that is not being edited.
    return (tf && t && t->isediting) ? t->isediting(tf) : 0;
}

long patcherseam_textfield_useellipsis(t_object *tf)
{
    const t_patcher_textfield_services *t = s_tf.get();
    return (tf && t && t->useellipsis) ? t->useellipsis(tf) : 0;
}

// ---------------------------------------------------------------- the kernel's view of boxes

void jbox_drawing_services_fill(t_patcher_drawing_services *t)
{
    // Only the entries named below are assigned; whatever else the table holds stays as the caller
    // left it.
    if (!t)
        return;
    t->box_get_patcher = jbox_get_patcher;
    t->box_get_fontname = jbox_get_fontname;
    t->box_get_fontsize = jbox_get_fontsize;
    t->box_get_font_weight = [](t_object *box) -> long {
        // Weight is bit 1 of fontface and slant is bit 2, each brought down to 0 or 1. A fontface
        // of 3 answers 1 to both, and a null box answers 0.
        return box && (jbox_cast(box)->fontface & 1) ? 1 : 0;
    };
    t->box_get_font_slant = [](t_object *box) -> long {
        return box && (jbox_cast(box)->fontface & 2) ? 1 : 0;
    };
    // Redrawing goes through the seam, which looks up its table when called, so a box service
    // installed after this fill still takes effect.
    t->box_redraw = [](t_object *box) { patcherseam_box_redrawkind(box, 2); };
    t->box_fontchange_prepare = jbox_prepareforfontchanges;
    t->box_fontchange_finish = jbox_updatesizeafterfontchanges;
}
