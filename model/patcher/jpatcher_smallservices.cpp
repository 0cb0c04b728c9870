// Small services of a patcher that other layers call: its snapshot list,
// tinting the selection in its other views, scaling boxes, the box font of
// old binary patchers, and boxes taking a changed object default.
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_internal.h"

#include "kiv_attrdecl.h"
#include "kiv_fontinfo.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"
#include "kiv_objdefaults.h"

#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_jpatcher *jp(t_object *x)
{
    return reinterpret_cast<t_jpatcher *>(x);
}

bool is_patcher(t_object *p)
{
    return p && !object_isnogood(p) && object_classname(p) == sym("jpatcher");
}

} // namespace

extern "C" {

// ---------------------------------------------------------------- snapshot list

t_object *jpatcher_get_snapshotlist(t_object *p)
{
    t_object *list = nullptr;
    // The list hangs on the patcher under this key. The text must match the one in
    // jpatcher_free_snapshotlist letter for letter, or the list would be found here and not
    // detached there.
    if (!is_patcher(p) || object_obex_lookup(p, sym("jpatcher_snaphotlist"), &list) != 0)
        return nullptr;
    return list;
}

void jpatcher_free_snapshotlist(t_object *p)
{
    t_object *list = jpatcher_get_snapshotlist(p);
    if (!list)
        return;
    // Detached before it is freed, so a lookup made while the list is being destroyed cannot
    // return it. After this, jpatcher_get_snapshotlist gives null and a second call does nothing.
    object_obex_chuck(p, sym("jpatcher_snaphotlist"));
    object_free(list);
}

// ---------------------------------------------------------------- tinges

void *jpatcher_tingeview(t_object *view, long count, t_atom *boxes, long persistent)
{
    // A view that has no "tinge" method gives null, just like an empty set of boxes.
    if (!view || object_isnogood(view) || count <= 0 || !boxes || !object_getmethod(view, sym("tinge")))
        return nullptr;
    // The result is the token that jpatcher_fadetinges later gives back to the same view to end
    // this tinge.
    return object_method(view, sym("tinge"), count, boxes, nullptr, 0L, 1L, persistent);
}

// Tints the boxes selected in one view in the patcher's other views. With fade set, it returns a
// list to be handed to jpatcher_fadetinges; without it, or when there is nothing to tint, it
// returns null.
t_linklist *jpatcher_checktinge(t_object *p, t_object *view, long n, long skip, long fade)
{
    if (!is_patcher(p) || !view || !jp(p)->views)
        return nullptr;
    const long presentation = object_attr_getlong(view, sym("presentation"));
    std::vector<t_object *> others;
    t_linklist *views = jp(p)->views;
    const long count = static_cast<long>(linklist_getsize(views));
    // n limits how many views are looked at and the list's own size limits n: n of 3 with five
    // views looks at the first three, and n of 10 looks at all five. skip is an index into the
    // same list.
    for (long i = 0; i < n && i < count; ++i) {
        auto *v = static_cast<t_object *>(linklist_getindex(views, i));
        if (i == skip || !v || object_isnogood(v))
            continue;
        // Only unlocked views in the other mode qualify: when the selection is in a patching view,
        // these are the presentation views, and the other way round.
        if (!object_attr_getlong(v, sym("locked")) && object_attr_getlong(v, sym("presentation")) != presentation)
            others.push_back(v);
    }
    // Leaves before the selection is read, so there is nothing to free on this path.
    if (others.empty())
        return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(view, sym("selectedboxes"), &ac, &av);
    // A leading number is the count of the boxes that follow.
    t_linklist *tinges = nullptr;
    // Selection atoms of 2, a, b give first = 1 and two boxes starting at av + 1; atoms a, b
    // without the count give first = 0 and also two boxes.
    const long first = ac > 0 && av && atom_gettype(av) == A_LONG ? 1 : 0;
    if (ac > first && av) {
        long boxes = ac - first;
        for (t_object *v : others) {
            void *token = jpatcher_tingeview(v, boxes, av + first, fade);
            // Tokens are kept only for tinges that are to be faded later; otherwise the views have
            // been told and nothing needs remembering.
            if (fade) {
                if (!tinges)
                    tinges = linklist_new();
                if (tinges) {
                    // The list is flat, a view followed by its token, and jpatcher_fadetinges
                    // reads it in steps of two. The two appends have to stay together and in this
                    // order.
                    linklist_append(tinges, v);
                    linklist_append(tinges, token);
                }
            }
        }
    }
    // Freed only after the loop, since each view is given a pointer into this array.
    sysmem_freeptr(av);
    return tinges;
}

// Ends the tinges recorded by jpatcher_checktinge and disposes of the list, so the caller must not
// use the list again.
void jpatcher_fadetinges(t_linklist *list)
{
    if (!list)
        return;
    const long n = static_cast<long>(linklist_getsize(list));
    // Requiring i + 1 to be below n means that a last entry without a partner is never read as a
    // pair.
    for (long i = 0; i + 1 < n; i += 2) {
        auto *view = static_cast<t_object *>(linklist_getindex(list, i));
        void *token = linklist_getindex(list, i + 1);
        // A view may have been closed since the tinge began; its token is then dropped together
        // with it.
        if (view && !object_isnogood(view))
            object_method(view, sym("fadetinge"), token, 0L);
    }
    // The views and tokens are not the list's to free.
    linklist_chuck(list);
}

// ---------------------------------------------------------------- scaling

t_kiv_err jpatcher_scalebox(t_object *box, double factor)
{
    // Position and size are both multiplied, so boxes scaled by the same factor keep their
    // arrangement around the origin: a factor of 2 turns 10, 20, 100, 22 into 20, 40, 200, 44. A
    // patching rectangle that cannot be read is passed over, and the result reports on the
    // presentation rectangle alone.
    t_rect r;
    if (jbox_get_patching_rect(box, &r) == 0) {
        r = {r.x * factor, r.y * factor, r.width * factor, r.height * factor};
        jbox_set_patching_rect(box, &r);
    }
    t_kiv_err err = jbox_get_presentation_rect(box, &r);
    if (err != 0)
        return err;
    r = {r.x * factor, r.y * factor, r.width * factor, r.height * factor};
    return jbox_set_presentation_rect(box, &r);
}

t_kiv_err jpatcher_scaleboxfont(t_object *box, double factor)
{
    // Works from the current size, so calls add up: 12 scaled by 2 twice becomes 48.
    // jpatcher_scalefonts differs in that it remembers the factor already applied.
    return jbox_set_fontsize(box, jbox_get_fontsize(box) * factor);
}

// ---------------------------------------------------------------- legacy fonts

short jpatcher_getboxfont(t_object *p, short fontnumber, double *size, t_symbol **name)
{
    const t_jpatcher_legacyfont *f = is_patcher(p) ? jp(p)->legacyfont : nullptr;
    // Without a legacy font, or with its number at -1, the number passed in decides: its name is
    // looked up, the number is returned, and size is not written. The caller needs a default size
    // in place beforehand.
    if (!f || f->number == -1) {
        if (name)
            *name = fontinfo_getname(fontnumber);
        return fontnumber;
    }
    // The fraction is cut off before the lookup, so a stored 12.7 is looked up as 12.
    if (size)
        *size = fontinfo_getsize(static_cast<double>(static_cast<long>(f->size)));
    if (name) {
        *name = f->name;
        // For these two numbers the stored name is only a fallback: the name that belongs to
        // fontnumber wins if there is one and it is not empty.
        if (f->number == 0 || f->number == -100) {
            t_symbol *byno = fontinfo_getname(fontnumber);
            if (byno && byno->name && byno->name[0])
                *name = byno;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- object defaults

long jpatcher_box_updatedefaultvalue(t_defaults_change *change, t_object *x)
{
    // Meant to be run over many objects: those of another class are passed over by comparing class
    // names, and 0 is returned whether or not the object took the change.
    if (!change || object_isnogood(x) || object_classname(x) != change->classname)
        return 0;
    if (!object_attr_get(x, change->attrname))
        return 0;
    long n = 0;
    t_atom *av = nullptr;
    // Asks for an attribute of the attribute itself. Only when it carries a non-empty
    // "defaultname" does it follow an object default, and only then is the changed default
    // applied.
    if (object_attr_attr_getvalueof(x, change->attrname, sym("defaultname"), &n, &av) == 0 && n > 0)
        defaults_setdefaultvalue(x, change);
    sysmem_freeptr(av);
    return 0;
}

} // extern "C"
