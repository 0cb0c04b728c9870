// Style inheritance: an object's record of its local style attributes, the
// getter that resolves an attribute through the object, its named style and
// that style's parents, its patcher and the global style, and the setter
// that makes a value local only when it differs from what is inherited.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/prefs/style_generation.h"
#include "kernel/prefs/style_internal.h"
#include "kernel/seams/patcher_services.h"
#include "kiv.h"
#include "kiv_style.h"

#include <cstdint>
#include <cstring>

namespace
{

// The getter runs for every styled attribute read (twice per box and per
// cord while a document opens), so its fixed names are looked up once.
struct Syms {
    t_symbol *inheritab, *defaultattr, *get, *set, *get_default, *set_default, *empty, *style,
        *setdefaultattr, *attr_modified, *stylemap, *style_getparent, *jpatcher, *patcher_key;
};

const Syms &syms()
{
    static const Syms s = {gensym("inheritab"),
                           gensym("defaultattr"),
                           gensym("get"),
                           gensym("set"),
                           gensym("get_default"),
                           gensym("set_default"),
                           gensym(""),
                           gensym("style"),
                           gensym("setdefaultattr"),
                           gensym("attr_modified"),
                           gensym("stylemap"),
                           gensym("style_getparent"),
                           gensym("jpatcher"),
                           gensym("#P")};
    return s;
}

// Null means the object has no record. Such an object keeps its local state behind its own
// `defaultattr` and `setdefaultattr` messages instead.
t_inheritab *record_of(t_object *x)
{
    t_object *r = nullptr;
    if (!x || object_obex_lookup(x, syms().inheritab, &r) != 0 || !r)
        return nullptr;
    return reinterpret_cast<t_inheritab *>(r);
}

bool is_style(t_object *x)
{
    return x && object_class(x) == style_class();
}

t_attr *as_attr(t_object *a)
{
    return static_cast<t_attr *>(static_cast<void *>(a));
}

bool has_defaultattr(t_object *x, t_symbol *name)
{
    return object_attr_attr_get(x, name, syms().defaultattr) != nullptr;
}

// The class's own accessor set aside when the style accessors were
// installed, else the attribute's default one.
method own_accessor(t_object *attr, bool getter)
{
    const Syms &ss = syms();
    if (method m = reinterpret_cast<method>(object_attr_getobj(attr, getter ? ss.get : ss.set)))
        return m;
    return reinterpret_cast<method>(object_method(attr, getter ? ss.get_default : ss.set_default));
}

// Calls the accessor directly with the holder and its attribute. Reading a styled attribute by
// name would enter object_style_getter again, from which this is reached.
long read_own(t_object *h, t_symbol *l, long *argc, t_atom **argv)
{
    t_object *ha = object_attr_get(h, l);
    if (!ha)
        return -1;
    method get = own_accessor(ha, true);
    return get ? method_as<t_attr_getter>(get)(h, ha, argc, argv) : -1;
}

// Reads the value of l from the holder that supplies it.
long read_from(t_object *h, t_object *x, t_symbol *l, t_symbol *n, long *argc, t_atom **argv)
{
    // A style picks the value by the class of x, the object asked about, and gets the unmapped
    // name too. The branches below see just the holder and the mapped name.
    if (is_style(h))
        return style_getvalueof(reinterpret_cast<t_style *>(h), l, n, object_classname(x), argc, argv, x);
    const t_prefseam_fill *fill = prefseam_fill();
    if (fill && fill->get && object_attr_getfill(h, l))
        return fill->get(h, object_attr_get(h, l), argc, argv);
    return read_own(h, l, argc, argv);
}

// For a style the answer is its parent, so object_style_getter climbs from style to parent with
// the same call that takes it from a box to its style. The result is not null: no style is the
// empty symbol, tested with *name->name.
t_symbol *named_style(t_object *x)
{
    if (is_style(x)) {
        t_symbol *p = reinterpret_cast<t_style *>(x)->parent;
        return p ? p : syms().empty;
    }
    t_symbol *s = nullptr;
    if (object_obex_lookupsym(x, syms().style, &s) != 0 || !s)
        return syms().empty;
    return s;
}

bool differs(long an, t_atom *a, long bn, t_atom *b)
{
    if (an != bn)
        return true;
    for (long i = 0; i < an; i++)
        if (!atom_equal(a + i, b + i))
            return true;
    return false;
}

long invoke_setter(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    method set = own_accessor(attr, false);
    return set ? method_as<t_attr_setter>(set)(x, attr, argc, argv) : -1;
}

// Does the work of object_style_setter, and the cases go in order: a style writes to its own
// values, a fill goes to the fill's setter, an attribute already local is just written, and the
// rest is compared with the inherited value to decide whether it becomes local.
void setter_defer(t_object *x, t_symbol *name, short argc, t_atom *argv)
{
    // Counted here as well as in object_style_setter: if this runs later than that call, a reader
    // may have cached the old value in between, under the new count.
    style_generation_bump();
    t_object *attr = object_attr_get(x, name);
    if (!attr)
        return;
    if (is_style(x)) {
        // A style keeps its values in its dictionary, never in the record.
        t_style *s = reinterpret_cast<t_style *>(x);
        style_setvalueof(s, name, s->multi ? nullptr : s->classname, argc, argv);
        // style_appendtodictionary writes out the attributes that have this flag and skips the
        // others.
        inheritab_setflag(x, name, 1, 1, 0);
        return;
    }
    const t_prefseam_fill *fill = prefseam_fill();
    if (fill && fill->set && object_attr_getfill(x, name)) {
        fill->set(x, attr, argc, argv);
        return;
    }
    // Once local, an attribute stays local here even when the new value equals the inherited one.
    if (inheritab_getflags(x, name) & 1) {
        invoke_setter(x, attr, argc, argv);
        return;
    }
    long cn = 0;
    t_atom *cv = nullptr;
    // Starts true, so an attribute whose present value cannot be resolved becomes local. The
    // comparison comes before the write, while the getter still gives the inherited value. With 1
    // 0 0 1 inherited, setting 1 0 0 1 leaves the flag clear and 0 0 0 1 sets it; the class's
    // setter is called in both cases.
    bool changed = true;
    if (object_style_getter(x, attr, &cn, &cv) == 0)
        changed = differs(argc, argv, cn, cv);
    if (cv)
        sysmem_freeptr(cv);
    invoke_setter(x, attr, argc, argv);
    if (changed)
        inheritab_setflag(x, name, 1, 1, 0);
}

long answer_sym(long *argc, t_atom **argv, t_symbol *s)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -4;
    atom_setsym(*argv, s ? s : syms().empty);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- records and flags

void object_style_init(t_object *x)
{
    if (!x || record_of(x) || !class_attr_get(object_class(x), syms().style) || !inheritab_class())
        return;
    // Making the record changes nothing resolved yet: it is made with its
    // object, before anything is read through it (a patcher's and a
    // style's makers count themselves as a change).
    if (t_object *r = static_cast<t_object *>(object_alloc(inheritab_class())))
        object_obex_store(x, syms().inheritab, r);
}

long object_hasstyle(t_object *x)
{
    return record_of(x) != nullptr;
}

// Bit 1 of an attribute's word means its value is local. With a record the word lives in the flags
// table and notify is not used. Without one just bit 1 can be kept, through `setdefaultattr`,
// which takes the opposite sense: on = 1 is sent as 0, not the default.
void inheritab_setflag(t_object *x, t_symbol *name, t_atom_long mask, long on, long notify)
{
    if (!x || !name)
        return;
    t_inheritab *r = record_of(x);
    if (!r) {
        style_generation_bump();
        if ((mask & 1) && has_defaultattr(x, name))
            object_method(x, syms().setdefaultattr, name, reinterpret_cast<void *>((intptr_t)!on),
                          reinterpret_cast<void *>((intptr_t)notify));
        return;
    }
    style_generation_bump();
    if (!r->flags)
        r->flags = hashtab_new(3);
    t_atom_long word = 0;
    hashtab_lookuplong(r->flags, name, &word);
    word = on ? (word | mask) : (word & ~mask);
    // A word of 0 means the same as no entry, so the entry goes. Turning mask 1 off makes 1 into 0
    // and deletes it, while 3 becomes 2 and is stored.
    if (word)
        hashtab_storelong(r->flags, name, word);
    else
        hashtab_delete(r->flags, name);
}

t_atom_long inheritab_getflags(t_object *x, t_symbol *name)
{
    if (!x || !name)
        return 0;
    t_inheritab *r = record_of(x);
    if (r) {
        t_atom_long word = 0;
        hashtab_lookuplong(r->flags, name, &word);
        return word;
    }
    if (has_defaultattr(x, name))
        return object_method(x, syms().defaultattr, name) ? 0 : 1;
    return 0;
}

t_dictionary *inheritab_getfill(t_object *x, t_symbol *name)
{
    t_inheritab *r = record_of(x);
    t_object *d = nullptr;
    if (!r || hashtab_lookup(r->fills, name, &d) != 0)
        return nullptr;
    return reinterpret_cast<t_dictionary *>(d);
}

long object_attr_getinherited(t_object *x, t_symbol *name)
{
    return (inheritab_getflags(x, name) & 1) ? 0 : 1;
}

t_kiv_err object_attr_setinherited(t_object *x, t_symbol *name, long inherited, long notify)
{
    if (!x || !name)
        return -2;
    // Changes the flag alone and writes no value. The notification is left to the lines below, so
    // listeners that read the attribute again find the flag in place.
    inheritab_setflag(x, name, 1, !inherited, 0);
    if (notify)
        object_notify(x, syms().attr_modified, object_attr_get(x, name));
    return 0;
}

void object_updateinherited_forstyle(t_object *x)
{
    // A name that leads to no style leaves the local values alone. Otherwise the object's style
    // attributes go back to inherited, so choosing a style drops the overrides made before it.
    if (!x || !style_lookup(x, named_style(x)))
        return;
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getstylenames(x, &n, &names) != 0)
        return;
    for (long i = 0; i < n; i++)
        object_attr_setinherited(x, names[i], 1, 1);
    if (names)
        sysmem_freeptr(names);
}

// ---------------------------------------------------------------- the style accessors

t_kiv_err object_style_getter(t_object *x, t_object *attr, long *argc, t_atom **argv)
{
    if (!x || !attr || !argc || !argv)
        return -2;
    t_symbol *n = as_attr(attr)->name;
    t_symbol *l = n;
    // The style map applies while the value is inherited: the search then looks for the mapped
    // name in the holders. A local value sits under the attribute's own name.
    if (!(inheritab_getflags(x, n) & 1)) {
        t_symbol *map = object_attr_getsym(attr, syms().stylemap);
        if (map && *map->name)
            l = map;
    }
    // h is the holder being asked, q the last one not reached through a style name. When a run of
    // styles ends, the parent is asked of q. A box with style A, whose parent is B, is searched as
    // box, A, B, then the box's patcher, the patcher's style and so on.
    t_object *h = x, *q = x;
    for (int hops = 0; hops < k_style_max_chain; hops++) {
        if (object_attr_get(h, l) && style_object_attr_containsvalue(h, x, l))
            return read_from(h, x, l, n, argc, argv);
        t_symbol *name = named_style(h);
        if (*name->name) {
            // Looked up from h, the holder that gave the name. An unknown style is treated like no
            // style and falls through to the parent.
            if (t_style *s = style_lookup(h, name)) {
                h = &s->ob;
                continue;
            }
        }
        t_object *out = nullptr;
        long r = (long)(intptr_t)object_method(q, syms().style_getparent, x, &out);
        if (r)
            return r;
        if (!out)
            return -1;
        h = q = out;
    }
    return -1;
}

t_kiv_err object_style_setter(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    if (!x || !attr)
        return -2;
    style_generation_bump();
    // The attribute travels by name and is looked up again when the work runs. The 0 returned says
    // the write was handed on, not that the class's setter accepted it.
    defer(x, as_method(setter_defer), as_attr(attr)->name, (short)argc, argv);
    return 0;
}

// ---------------------------------------------------------------- the style and parentstyle attributes

t_kiv_err object_style_attr_getnamedstyle(t_object *x, t_object *, long *argc, t_atom **argv)
{
    return answer_sym(argc, argv, named_style(x));
}

t_kiv_err object_style_attr_setnamedstyle(t_object *x, t_object *, long argc, t_atom *argv)
{
    // No atoms, or a first atom that is not a symbol, mean no style. Going from no style to no
    // style ends below, but choosing the same named style again does not: it resets the local
    // values.
    t_symbol *name = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : syms().empty;
    if (!*name->name && !*named_style(x)->name)
        return 0;
    const bool patcher = object_classname(x) == syms().jpatcher;
    if (!patcher)
        patcherseam_box_fontchange_prepare(x);
    // Stored before the calls below, since object_updateinherited_forstyle reads the name back
    // through named_style. For a box it also has to fall between the font change's prepare and
    // finish.
    object_obex_storesym(x, syms().style, name);
    style_generation_bump();
    object_updateinherited_forstyle(x);
    object_attr_setinherited(x, syms().style, 0, 1);
    if (patcher)
        patcherseam_patcher_redraw_all(x);
    else
        patcherseam_box_fontchange_finish(x);
    return 0;
}

t_kiv_err object_style_attr_getparentstyle(t_object *x, t_object *, long *argc, t_atom **argv)
{
    t_symbol *name = named_style(x);
    if (!*name->name)
        return answer_sym(argc, argv, name);
    t_style *s = style_lookup(x, name);
    return answer_sym(argc, argv, s ? s->parent : name);
}

// ---------------------------------------------------------------- lookups of boxes and patchers

t_object *object_style_attrlookup(t_object *x, t_symbol *name)
{
    if (!x)
        return nullptr;
    // Takes one step, not the whole chain: the object itself when the value is local, else its
    // named style, without asking whether that style holds the attribute.
    if ((inheritab_getflags(x, name) & 1) && object_attr_get(x, name))
        return x;
    t_style *s = style_lookup(x, named_style(x));
    return s ? &s->ob : nullptr;
}

t_kiv_err object_style_getparent(t_object *x, t_object *, t_object **out)
{
    if (!out)
        return -2;
    *out = nullptr;
    t_object *patcher = nullptr;
    if (!x || object_obex_lookup(x, syms().patcher_key, &patcher) != 0 || !patcher)
        return -1;
    *out = patcher;
    return 0;
}

t_object *jpatcher_style_attrlookup(t_object *x, t_symbol *name)
{
    return object_style_attrlookup(x, name);
}

t_kiv_err jpatcher_style_getparent(t_object *x, t_object *, t_object **out)
{
    if (!out)
        return -2;
    // An override comes before the global style. If there is neither, out is null with a result of
    // 0, which object_style_getter turns into -1.
    t_object *o = patcherseam_patcher_style_override(x);
    *out = o ? o : reinterpret_cast<t_object *>(style_getglobal());
    return 0;
}
