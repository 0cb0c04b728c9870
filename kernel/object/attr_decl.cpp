// Attribute attributes and class attribute declarations: the descriptive
// data of an attribute (label, style, category, default, save ...) kept as
// attributes of the attribute object, and the short calls that declare
// attributes and their data with values given as atoms, text or formats.
#include "kiv_atoms.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

namespace
{

// Makes attribute objects from atoms, text, formats, binbufs or another object's value, and
// attaches them to a class, an object or another attribute. Sources other than plain atoms pass
// through with_atoms, which owns the temporary array, and end in attribute_new_atoms, which
// creates the attribute and sends it "set". Calls that both make and declare go through add_made,
// so a refused attribute is freed. Before data is added to an attribute of one object,
// object_attr_enforcelocal gives that object its own copy, which leaves the class's shared
// attribute unchanged. The reading calls find the outer attribute and then treat it as an ordinary
// object.
t_symbol *sym_symbol()
{
    static t_symbol *const s = gensym("symbol");
    return s;
}

// Makes atoms from a source (result-array convention, no caller array),
// hands them on and frees them.
template <class Source, class Use> auto with_atoms(Source source, Use use) -> decltype(use(0L, nullptr))
{
    long count = 0;
    t_atom *atoms = nullptr;
    source(&count, &atoms);
    // The atoms are freed right after this, so `use` must copy whatever it keeps; a pointer into
    // the array would dangle.
    auto result = use(count, atoms);
    if (count > 0 && atoms)
        sysmem_freeptr(atoms);
    return result;
}

// Adds a freshly made attribute with `add`; an attribute that was not taken
// is freed rather than left behind.
template <class Add> t_kiv_err add_made(t_object *attr, Add add)
{
    // A null attribute means that making it failed, so `add` is not called and there is nothing to
    // free.
    if (!attr)
        return KIV_ERR_GENERIC;
    // On success the target owns the attribute. On an error it is still ours and is freed below,
    // so `add` must not free it itself.
    t_kiv_err r = add(attr);
    if (r != KIV_ERR_NONE)
        object_free(attr);
    return r;
}

// Parses the text of an attribute attribute. A symbol-typed one (the usual
// type of declared defaults, such as "0. 0. 100. 0.") would turn every number
// into the empty symbol, so a text that reads as anything but symbols is kept
// whole as one symbol; whoever reads it parses it in the attribute's own type.
void parse_attrattr(long *ac, t_atom **av, t_symbol *type, const char *text)
{
    atom_setparse(ac, av, text);
    // Other types keep the parsed atoms: "0 10" for a float64 attribute stays two numbers.
    if (type != sym_symbol() || *ac <= 0 || !*av)
        return;
    // One atom that is not a symbol is enough: "low 1 high" becomes a single symbol, while "low
    // mid high" stays three.
    for (long i = 0; i < *ac; i++)
        if (atom_gettype(*av + i) != A_SYM) {
            // The new atom is allocated before the old array is freed, so when memory runs out the
            // caller still holds the parsed atoms and a matching count.
            t_atom *whole = static_cast<t_atom *>(sysmem_newptr(long(sizeof(t_atom))));
            if (!whole)
                return;
            // The symbol is made from the text and not from the atoms, so the spelling survives,
            // such as "0." or repeated blanks.
            atom_setsym(whole, gensym(text));
            sysmem_freeptr(*av);
            *av = whole;
            *ac = 1;
            return;
        }
}

// The format uses up `args`, so a va_list serves one call; the caller that started it also ends
// it.
t_object *new_from_format(const char *name, t_symbol *type, long flags, const char *fmt, va_list args)
{
    return with_atoms([&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, args); },
                      [&](long n, t_atom *av) { return attribute_new_atoms(name, type, flags, n, av); });
}

t_object *new_from_parse(const char *name, t_symbol *type, long flags, const char *text)
{
    return with_atoms([&](long *ac, t_atom **av) { atom_setparse(ac, av, text); },
                      [&](long n, t_atom *av) { return attribute_new_atoms(name, type, flags, n, av); });
}

} // namespace

// ---------------------------------------------------------------- making attribute attributes

t_object *attribute_new_atoms(const char *name, t_symbol *type, long flags, long count, t_atom *atoms)
{
    // Null accessors select the defaults of the attribute class, so the value lives in the
    // attribute object. The "set" message below does not look at the flags, so an attribute
    // declared with attrflag_noset still gets its first value.
    t_object *attr = attribute_new(name, type, flags, nullptr, nullptr);
    if (!attr)
        return nullptr;
    // Declared outside the branch because `atoms` may point at it until the "set" call has run.
    t_atom empty;
    // Without atoms a symbol type still gets one element, the empty symbol. Other types are set
    // with count 0, which drops the single zero element that attribute_new made and leaves size 0.
    if (count <= 0 || !atoms) {
        count = 0;
        if (type == sym_symbol()) {
            atom_setsym(&empty, ps_);
            count = 1;
            atoms = &empty;
        }
    }
    // An attribute object keeps its own value: the owner is not used.
    object_method(attr, gensym("set"), nullptr, count, atoms);
    return attr;
}

t_object *attribute_new_parse(const char *name, t_symbol *type, long flags, const char *text)
{
    return new_from_parse(name, type, flags, text);
}

t_object *attribute_new_binbuf(const char *name, t_symbol *type, long flags, struct _binbuf *b)
{
    return with_atoms([&](long *ac, t_atom **av) { atom_setbinbuf(ac, av, b); },
                      [&](long n, t_atom *av) { return attribute_new_atoms(name, type, flags, n, av); });
}

// The new attribute stores the atoms read from `obj` now; later changes of `attrname` there do not
// reach it.
t_object *attribute_new_attrval(const char *name, t_symbol *type, long flags, t_symbol *attrname,
                                t_object *obj)
{
    return with_atoms([&](long *ac, t_atom **av) { atom_setattrval(ac, av, attrname, obj); },
                      [&](long n, t_atom *av) { return attribute_new_atoms(name, type, flags, n, av); });
}

t_object *attribute_new_objval(const char *name, t_symbol *type, long flags, t_object *obj)
{
    return with_atoms([&](long *ac, t_atom **av) { atom_setobjval(ac, av, obj); },
                      [&](long n, t_atom *av) { return attribute_new_atoms(name, type, flags, n, av); });
}

t_object *attribute_new_format_valist(const char *name, t_symbol *type, long flags, const char *fmt,
                                      va_list args)
{
    return new_from_format(name, type, flags, fmt, args);
}

t_object *attribute_new_format(const char *name, t_symbol *type, long flags, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_object *attr = new_from_format(name, type, flags, fmt, ap);
    // The list can end here, since the format has already been turned into atoms and stored in the
    // attribute.
    va_end(ap);
    return attr;
}

// ---------------------------------------------------------------- declaring attributes

t_kiv_err class_addattr_atoms(t_kivclass *c, const char *name, t_symbol *type, long flags, long count,
                              t_atom *atoms)
{
    // After a failure add_made has freed the new attribute, so the caller gets an error code and
    // has no attribute to clean up.
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](t_object *attr) { return class_addattr(c, attr); });
}

t_kiv_err class_addattr_parse(t_kivclass *c, const char *name, t_symbol *type, long flags, const char *text)
{
    return add_made(new_from_parse(name, type, flags, text),
                    [&](t_object *attr) { return class_addattr(c, attr); });
}

t_kiv_err class_addattr_format(t_kivclass *c, const char *name, t_symbol *type, long flags, const char *fmt,
                               ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_object *attr = new_from_format(name, type, flags, fmt, ap);
    va_end(ap);
    return add_made(attr, [&](t_object *a) { return class_addattr(c, a); });
}

t_kiv_err object_addattr_atoms(t_object *obj, const char *name, t_symbol *type, long flags, long count,
                               t_atom *atoms)
{
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](t_object *attr) { return object_addattr(obj, attr); });
}

t_kiv_err object_addattr_parse(t_object *obj, const char *name, t_symbol *type, long flags, const char *text)
{
    return add_made(new_from_parse(name, type, flags, text),
                    [&](t_object *attr) { return object_addattr(obj, attr); });
}

t_kiv_err object_addattr_format(t_object *obj, const char *name, t_symbol *type, long flags, const char *fmt,
                                ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_object *attr = new_from_format(name, type, flags, fmt, ap);
    va_end(ap);
    return add_made(attr, [&](t_object *a) { return object_addattr(obj, a); });
}

// ---------------------------------------------------------------- declaring attribute attributes

t_kiv_err class_attr_addattr(t_kivclass *c, t_symbol *attrname, t_object *attrattr)
{
    // The data goes onto the class's own attribute object, so it shows through objects that have
    // no copy of their own. `attrattr` is not freed on failure here; class_attr_addattr_atoms
    // leaves that to add_made.
    t_object *attr = c && attrname ? class_attr_get(c, attrname) : nullptr;
    if (!attr || !attrattr)
        return KIV_ERR_GENERIC;
    return object_addattr(attr, attrattr);
}

t_kiv_err class_attr_addattr_atoms(t_kivclass *c, const char *attrname, const char *name, t_symbol *type,
                                   long flags, long count, t_atom *atoms)
{
    t_symbol *s = attrname ? gensym(attrname) : nullptr;
    // Looked up before anything is made, so an unknown name costs no allocation.
    if (!c || !s || !class_attr_get(c, s))
        return KIV_ERR_GENERIC;
    t_kiv_err r = add_made(attribute_new_atoms(name, type, flags, count, atoms),
                           [&](t_object *aa) { return class_attr_addattr(c, s, aa); });
    // Whatever error the add reported, callers see a single code.
    return r == KIV_ERR_NONE ? r : t_kiv_err(KIV_ERR_GENERIC);
}

t_kiv_err class_attr_addattr_parse(t_kivclass *c, const char *attrname, const char *name, t_symbol *type,
                                   long flags, const char *text)
{
    // parse_attrattr needs the declared type to decide whether "0. 100." stays two atoms or
    // becomes one symbol.
    return with_atoms(
        [&](long *ac, t_atom **av) { parse_attrattr(ac, av, type, text); },
        [&](long n, t_atom *av) { return class_attr_addattr_atoms(c, attrname, name, type, flags, n, av); });
}

t_kiv_err class_attr_addattr_format(t_kivclass *c, const char *attrname, const char *name, t_symbol *type,
                                    long flags, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The formatted atoms go on as they are; the joining done by parse_attrattr applies to the
    // parse calls only. `ap` is captured by reference and read inside with_atoms, so va_end has to
    // wait until that returns.
    t_kiv_err r = with_atoms(
        [&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, ap); },
        [&](long n, t_atom *av) { return class_attr_addattr_atoms(c, attrname, name, type, flags, n, av); });
    va_end(ap);
    return r;
}

// Makes sure that `obj` holds its own attribute object for `attrname`, by cloning the one it would
// otherwise share. A second call finds the own one and changes nothing.
t_kiv_err object_attr_enforcelocal(t_object *obj, t_symbol *attrname)
{
    if (!obj || !attrname)
        return KIV_ERR_GENERIC;
    static t_symbol *const s_attributes = gensym("attributes");
    t_object *own = nullptr;
    t_object *found = nullptr;
    // Own attributes sit in a hashtab stored under "attributes". An object without that table goes
    // on to the clone.
    if (object_obex_lookup(obj, s_attributes, &own) == 0 && own &&
        hashtab_lookup(reinterpret_cast<t_hashtab *>(own), attrname, &found) == 0 && found)
        return KIV_ERR_NONE;
    // The own table is searched before the class's, so the copy answers for
    // attrname on obj from now on.
    if (t_object *shared = object_attr_get(obj, attrname)) {
        if (t_object *copy = object_clone(shared)) {
            if (object_addattr(obj, copy) == KIV_ERR_NONE)
                return KIV_ERR_NONE;
            object_free(copy);
        }
    }
    // Reached when the attribute does not exist, could not be cloned or was refused by the add.
    error("object_attr_enforcelocal: could not enforce %s in %s", attrname->name,
          object_classname(obj)->name);
    return KIV_ERR_GENERIC;
}

t_kiv_err object_attr_addattr(t_object *obj, t_symbol *attrname, t_object *attrattr)
{
    // The local copy comes first: adding straight to an attribute found through the class would
    // change it for other objects of that class too.
    if (!obj || !attrname || !attrattr || object_attr_enforcelocal(obj, attrname) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    // Looked up again, because the attribute that answers now is the local one.
    t_object *attr = object_attr_get(obj, attrname);
    if (!attr || object_addattr(attr, attrattr) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    return KIV_ERR_NONE;
}

t_kiv_err object_attr_addattr_atoms(t_object *obj, const char *attrname, const char *name, t_symbol *type,
                                    long flags, long count, t_atom *atoms)
{
    t_symbol *s = attrname ? gensym(attrname) : nullptr;
    // Testing the name here makes an unknown attribute fail quietly, before
    // object_attr_enforcelocal would print its error.
    if (!obj || !s || !object_attr_get(obj, s))
        return KIV_ERR_GENERIC;
    return add_made(attribute_new_atoms(name, type, flags, count, atoms),
                    [&](t_object *aa) { return object_attr_addattr(obj, s, aa); });
}

t_kiv_err object_attr_addattr_parse(t_object *obj, const char *attrname, const char *name, t_symbol *type,
                                    long flags, const char *text)
{
    return with_atoms([&](long *ac, t_atom **av) { parse_attrattr(ac, av, type, text); },
                      [&](long n, t_atom *av) {
                          return object_attr_addattr_atoms(obj, attrname, name, type, flags, n, av);
                      });
}

t_kiv_err object_attr_addattr_format(t_object *obj, const char *attrname, const char *name, t_symbol *type,
                                     long flags, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    t_kiv_err r = with_atoms([&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, ap); },
                             [&](long n, t_atom *av) {
                                 return object_attr_addattr_atoms(obj, attrname, name, type, flags, n, av);
                             });
    va_end(ap);
    return r;
}

// ---------------------------------------------------------------- reading and writing

t_object *object_attr_attr_get(t_object *obj, t_symbol *attrname, t_symbol *name)
{
    // An attribute is itself an object, so its descriptive data is found with the same lookup, one
    // level down. A null on the way gives null.
    t_object *attr = obj && attrname ? object_attr_get(obj, attrname) : nullptr;
    return attr && name ? object_attr_get(attr, name) : nullptr;
}

t_object *class_attr_attr_get(t_kivclass *c, t_symbol *attrname, t_symbol *name)
{
    // Reads the class's shared data; a local copy made for one object is not seen here.
    t_object *attr = c && attrname ? class_attr_get(c, attrname) : nullptr;
    return attr && name ? object_attr_get(attr, name) : nullptr;
}

t_kiv_err object_attr_attr_getvalueof(t_object *obj, t_symbol *attrname, t_symbol *name, long *count,
                                      t_atom **atoms)
{
    // When the attribute is missing, `count` and `atoms` are left untouched, so the return code
    // has to be looked at first.
    t_object *attr = obj && attrname ? object_attr_get(obj, attrname) : nullptr;
    return attr ? object_attr_getvalueof(attr, name, count, atoms) : t_kiv_err(KIV_ERR_GENERIC);
}

t_kiv_err object_attr_attr_setvalueof(t_object *obj, t_symbol *attrname, t_symbol *name, long count,
                                      t_atom *atoms)
{
    // Writes to whichever attribute answers for `obj`. Without a local copy that is the class's,
    // and the change reaches its other objects; object_attr_enforcelocal beforehand keeps it to
    // this one.
    t_object *attr = obj && attrname ? object_attr_get(obj, attrname) : nullptr;
    return attr ? object_attr_setvalueof(attr, name, count, atoms) : t_kiv_err(KIV_ERR_GENERIC);
}

t_atom_long object_attr_attr_getlong(t_object *obj, t_symbol *attrname, t_symbol *name)
{
    t_object *attr = obj && attrname ? object_attr_get(obj, attrname) : nullptr;
    // 0 stands both for a missing attribute and for a stored 0.
    return attr ? object_attr_getlong(attr, name) : 0;
}

t_symbol *object_attr_attr_getsym(t_object *obj, t_symbol *attrname, t_symbol *name)
{
    t_object *attr = obj && attrname ? object_attr_get(obj, attrname) : nullptr;
    // A missing attribute gives a null pointer and not the empty symbol.
    return attr ? object_attr_getsym(attr, name) : nullptr;
}

t_kiv_err class_attr_attr_getvalueof(t_kivclass *c, t_symbol *attrname, t_symbol *name, long *count,
                                     t_atom **atoms)
{
    t_object *attr = c && attrname ? class_attr_get(c, attrname) : nullptr;
    return attr ? object_attr_getvalueof(attr, name, count, atoms) : t_kiv_err(KIV_ERR_GENERIC);
}

t_kiv_err class_attr_attr_setvalueof(t_kivclass *c, t_symbol *attrname, t_symbol *name, long count,
                                     t_atom *atoms)
{
    t_object *attr = c && attrname ? class_attr_get(c, attrname) : nullptr;
    return attr ? object_attr_setvalueof(attr, name, count, atoms) : t_kiv_err(KIV_ERR_GENERIC);
}
