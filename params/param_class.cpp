// What a box class declares once about its instances as parameters: the
// parameter attributes fixed in its parameter prototype, its own range
// ("##parameter_hasminmax##", "##parameter_minmax##", tied to the class's
// minimum and maximum or size attributes, or to its functions) and the
// messages wrapped so that in parameter mode they pass through the
// parameter system. The functions a class hands over are kept beside the
// class here, not as attribute attributes: only this file calls them.

#include "params/param_class.h"

#include "params/param_object.h"

#include <cstdarg>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The function type is erased through void (*)() for storage; a stored method may only be called
// after as<> has cast it back to its real signature.
template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// A method handed over by a class, called with its real signature.
template <typename T> T as(method m)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(m));
}

using params::k_enum;
using params::k_int;

using t_hasminmax_get = long (*)(t_object *);
using t_hasminmax_set = void (*)(t_object *, char);
using t_enum_get = long (*)(t_object *, long *, t_atom **);
using t_enum_set = long (*)(t_object *, long, t_atom *);
using t_range_get = long (*)(t_object *, double *, double *);
using t_range_set = long (*)(t_object *, double, double);

// A class's range declaration as it was made.
struct Range {
    long kind = 0; // 0 the parameter's own range, 1 minimum and maximum, 2 size, 3 functions
    // Stays true unless an override with a way to write is installed, in line with minmax_set,
    // which refuses kind 0.
    bool readonly = true;
    t_hasminmax_get hasget = nullptr;
    t_hasminmax_set hasset = nullptr;
    t_enum_get enumget = nullptr;
    t_enum_set enumset = nullptr;
    t_symbol *minattr = nullptr, *maxattr = nullptr, *sizeattr = nullptr;
    // The setters the class attributes had before take_setter replaced them. The override setters
    // call through these, so the class still stores its own value.
    method ownmin = nullptr, ownmax = nullptr, ownsize = nullptr;
    t_range_get get = nullptr;
    t_range_set set = nullptr;
};

// A function-local static exists from the first call on, so classes can declare ranges whatever
// the start-up order of the program's files. Map nodes do not move, so pointers from range_of stay
// valid while further classes are added.
std::map<t_kivclass *, Range> &ranges()
{
    static std::map<t_kivclass *, Range> m;
    return m;
}

t_param_object *param_object_get(t_object *x)
{
    return reinterpret_cast<t_param_object *>(object_parameter_getparameter(x));
}

// Looks the range up by the object's own class at call time. Null means the class made no
// declaration.
const Range *range_of(t_object *x)
{
    auto it = ranges().find(object_class(x));
    return it == ranges().end() ? nullptr : &it->second;
}

struct Methods {
    method real = nullptr, pre = nullptr, post = nullptr;
};

// Keyed by class and message symbol. gensym gives one pointer per name, so comparing pointers
// compares names.
std::map<std::pair<t_kivclass *, t_symbol *>, Methods> &wrapped()
{
    static std::map<std::pair<t_kivclass *, t_symbol *>, Methods> m;
    return m;
}

// Finds the parameter sub-dictionary inside the class's prototype dictionary, creating it only
// when make is set. The class's dictionary owns the result, so callers must not free it.
t_dictionary *prototype(t_kivclass *c, bool make)
{
    t_dictionary *cp = c ? dictionary_prototypefromclass(c) : nullptr;
    if (!cp)
        return nullptr;
    t_object *sub = nullptr;
    if (dictionary_getdictionary(cp, sym("##parameter_prototype##"), &sub) == 0 && sub)
        return reinterpret_cast<t_dictionary *>(sub);
    if (!make)
        return nullptr;
    t_dictionary *d = dictionary_new();
    if (d)
        dictionary_appenddictionary(cp, sym("##parameter_prototype##"), reinterpret_cast<t_object *>(d));
    return d;
}

// Null for a code that has no name or an empty one; both info functions then answer -1 and leave
// the dictionary alone.
t_symbol *code_name(long code)
{
    t_symbol *name = object_parameter_type2symbol(code);
    return name && name->name[0] ? name : nullptr;
}

// Hands n atoms to the caller by the host's getter convention: atom_alloc_array uses the array
// passed in or allocates one, and an allocated array is the caller's to free with sysmem_freeptr.
// Answers -4 when it gets no memory.
long answer(long n, const t_atom *src, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc))
        return -4;
    for (long i = 0; i < n; ++i)
        (*av)[i] = src[i];
    *ac = n;
    return 0;
}

bool enabled(t_object *x)
{
    // The attribute's presence is tested first, so an object without parameter_enable counts as
    // not in parameter mode.
    return object_attr_get(x, sym("parameter_enable")) && object_attr_getlong(x, sym("parameter_enable"));
}

// ---------------------------------------------------------------- the range attributes

long hasminmax_get(t_object *x, void *, long *ac, t_atom **av)
{
    const Range *r = range_of(x);
    const long on = r && r->hasget ? (r->hasget(x) ? 1 : 0) : 0;
    t_atom a;
    atom_setlong(&a, on);
    return answer(1, &a, ac, av);
}

long hasminmax_set(t_object *x, void *, long ac, t_atom *av)
{
    const Range *r = range_of(x);
    // Only the low byte reaches the setter: 257 arrives as 1 and 256 as 0. Without a setter the
    // value is dropped and the call still answers 0.
    if (r && r->hasset && ac > 0 && av)
        r->hasset(x, char(atom_getlong(av) & 0xff));
    return 0;
}

long minmax_get(t_object *x, void *, long *ac, t_atom **av)
{
    // Picks the source by kind: two attributes, a size attribute, the class's function, or else
    // the parameter's own mmin and mmax. A kind 3 range without a getter also ends at the
    // parameter's fields.
    const Range *r = range_of(x);
    double lo = 0, hi = 0;
    if (r && r->kind == 1) {
        // A class can switch its range off at run time through its hasminmax getter; the query
        // then fails and callers see no range.
        if (!object_attr_getlong(x, sym("##parameter_hasminmax##")))
            return -1;
        lo = object_attr_getfloat(x, r->minattr);
        hi = object_attr_getfloat(x, r->maxattr);
    } else if (r && r->kind == 2) {
        // A size counts positions from zero, so size 128 reads as the range 0 to 127.
        hi = object_attr_getfloat(x, r->sizeattr) - 1;
    } else if (r && r->kind == 3 && r->get) {
        if (r->get(x, &lo, &hi))
            return -1;
    } else {
        t_param_object *p = param_object_get(x);
        if (!p)
            return -1;
        lo = p->mmin;
        hi = p->mmax;
    }
    t_atom out[2];
    atom_setfloat(out, lo);
    atom_setfloat(out + 1, hi);
    return answer(2, out, ac, av);
}

long minmax_set(t_object *x, void *, long ac, t_atom *av)
{
    const Range *r = range_of(x);
    if (!r || ac < 2 || !av)
        return -1;
    if (r->kind == 1) {
        // Written through the attributes, so the override setters run and the parameter hears of
        // both bounds. If the minimum is refused, the maximum is left as it was.
        if (object_attr_setvalueof(x, r->minattr, 1, av) != 0)
            return -1;
        return object_attr_setvalueof(x, r->maxattr, 1, av + 1);
    }
    if (r->kind == 2) {
        t_atom size;
        // The inverse of the getter: a maximum of 127 becomes size 128. The low bound in av[0] is
        // ignored, since a size range starts at zero.
        atom_setfloat(&size, atom_getfloat(av + 1) + 1);
        return object_attr_setvalueof(x, r->sizeattr, 1, &size);
    }
    if (r->kind == 3 && r->set)
        return r->set(x, atom_getfloat(av), atom_getfloat(av + 1));
    return -1;
}

// ---------------------------------------------------------------- override setters

long call_own(method own, t_object *x, void *attr, long ac, t_atom *av)
{
    // Null when the class has no range or its attribute had no setter of its own; the caller gets
    // -1.
    if (!own)
        return -1;
    return as<t_attr_setter>(own)(x, attr, ac, av);
}

// The attribute's own setter with at most the first atom, then the same
// bound of the parameter (info code 6 the minimum, 7 the maximum).
long override_bound_set(t_object *x, void *attr, long ac, t_atom *av, bool maximum)
{
    const Range *r = range_of(x);
    const long n = ac > 0 ? 1 : 0;
    const long err = call_own(r ? (maximum ? r->ownmax : r->ownmin) : nullptr, x, attr, n, av);
    // The parameter is told after the class has stored its bound, and only when a value came in
    // and the object has a parameter.
    if (n && object_parameter_getparameter(x))
        object_parameter_setinfo(x, maximum ? 7 : 6, 1, av);
    return err;
}

// An attribute setter's signature has no room to say which bound it serves, so each bound gets its
// own entry point into the shared code.
long override_minimum_set(t_object *x, void *attr, long ac, t_atom *av)
{
    return override_bound_set(x, attr, ac, av, false);
}

long override_maximum_set(t_object *x, void *attr, long ac, t_atom *av)
{
    return override_bound_set(x, attr, ac, av, true);
}

long override_size_set(t_object *x, void *attr, long ac, t_atom *av)
{
    const Range *r = range_of(x);
    t_atom size;
    // Setting the attribute with no value means size 1.
    atom_setfloat(&size, ac > 0 && av ? atom_getfloat(av) : 1);
    const long err = call_own(r ? r->ownsize : nullptr, x, attr, 1, &size);
    t_param_object *p = param_object_get(x);
    if (!p)
        return err;
    // The size is read back after the class's setter has run, so a value the class clipped or
    // rounded is what the parameter gets.
    const long n = long(object_attr_getfloat(x, r->sizeattr));
    // Info code 39 takes the full item list for an enum and a low and high pair for the other
    // types. An enum's items are rebuilt only when a size was actually sent.
    if (p->type == k_enum) {
        if (!(ac > 0 && av))
            return err;
        long ec = 0;
        t_atom *ev = nullptr;
        if (r->enumget && r->enumget(x, &ec, &ev) == 0 && ec > 0) {
            object_parameter_setinfo(x, 39, ec, ev);
        } else {
            // Without a list from the class the items are the positions themselves: size 4 gives
            // 0, 1, 2, 3. A negative size gives an empty list.
            std::vector<t_atom> items(size_t(n > 0 ? n : 0));
            for (long i = 0; i < n; ++i)
                atom_setlong(&items[size_t(i)], i);
            object_parameter_setinfo(x, 39, n, items.data());
        }
        // The class's getter was called with no array, so whatever it returned was allocated for
        // this call, even if it failed or listed nothing.
        if (ev)
            sysmem_freeptr(ev);
    } else {
        t_atom rg[2];
        atom_setfloat(rg, 0);
        // For size 128 the pair is 0 and 127.
        atom_setfloat(rg + 1, double(n - 1));
        object_parameter_setinfo(x, 39, 2, rg);
    }
    return err;
}

// Replaces the class attribute's setter by the override and answers its own.
method take_setter(t_kivclass *c, t_symbol *name, method replacement)
{
    // Changes the attribute record of the class itself, so all its instances go through the
    // replacement from here on.
    auto *a = reinterpret_cast<t_attr *>(class_attr_get(c, name));
    if (!a)
        return nullptr;
    method own = a->set;
    a->set = replacement;
    return own;
}

// ---------------------------------------------------------------- default wrappers

Methods methods_for(t_object *x, t_symbol *name)
{
    auto &w = wrapped();
    // An exact entry wins; otherwise the class's "anything" entry serves, as when a message name
    // without its own wrapper lands there. With neither, the result is empty and callers skip the
    // null methods.
    auto it = w.find({object_class(x), name});
    if (it == w.end())
        it = w.find({object_class(x), sym("anything")});
    return it == w.end() ? Methods{} : it->second;
}

} // namespace

// ---------------------------------------------------------------- the prototype

long class_parameter_setinfo(t_kivclass *c, long code, long count, t_atom *atoms)
{
    t_symbol *name = code_name(code);
    t_dictionary *d = name ? prototype(c, true) : nullptr;
    if (!d || count < 1 || !atoms)
        return -1;
    // The old entry goes first, so a repeated call replaces the value, also when it changes
    // between one atom and several.
    dictionary_deleteentry(d, name);
    if (count == 1)
        dictionary_appendatom(d, name, atoms);
    else
        dictionary_appendatoms(d, name, count, atoms);
    return 0;
}

long class_parameter_getinfo(t_kivclass *c, long code, long *count, t_atom **atoms)
{
    t_symbol *name = code_name(code);
    // Asking does not create the prototype: a class without one answers -1.
    t_dictionary *d = name ? prototype(c, false) : nullptr;
    if (!d || !count || !atoms)
        return -1;
    long n = 0;
    t_atom *av = nullptr;
    // av points into the dictionary's own storage, which is why the atoms are copied out by
    // answer() and not handed on.
    if (dictionary_getatoms(d, name, &n, &av) != 0)
        return -1;
    return answer(n, av, count, atoms);
}

// ---------------------------------------------------------------- range declaration

long object_parameter_hasminmax_true(t_object *)
{
    // Ready-made getter for classes whose range is there at all times; class_parameter_mappable
    // also falls back to it when the record names none.
    return 1;
}

long object_parameter_hasminmax_false(t_object *)
{
    return 0;
}

// Item list of a two-state control shown as numbers. Like the other enum getters, it leaves the
// caller to free an array allocated here.
long object_parameter_enum_toggle_zeroone(t_object *, long *count, t_atom **atoms)
{
    t_atom items[2];
    atom_setlong(items, 0);
    atom_setlong(items + 1, 1);
    return answer(2, items, count, atoms);
}

long object_parameter_enum_toggle_offon(t_object *, long *count, t_atom **atoms)
{
    t_atom items[2];
    atom_setsym(items, sym("off"));
    atom_setsym(items + 1, sym("on"));
    return answer(2, items, count, atoms);
}

// Declares the class's range once: adds the two range attributes, writes type and default bounds
// to the prototype, hooks the class's own attributes if asked, and records the result for the
// getters and setters above.
void class_parameter_mappable(t_kivclass *c, t_parameter_mappable *rec)
{
    if (!c || !rec || !(c->flags & CLASS_FLAG_PARAMETER))
        return;
    // A second declaration must stop here. Otherwise take_setter would pick up the override as the
    // class's own setter, and the override would call itself without end.
    if (class_attr_get(c, sym("##parameter_hasminmax##")) || class_attr_get(c, sym("##parameter_minmax##")))
        return;
    class_addattr(c, attribute_new("##parameter_hasminmax##", sym("char"), 0, fn(hasminmax_get),
                                   fn(hasminmax_set)));
    class_attr_addattr_parse(c, "##parameter_hasminmax##", "invisible", sym("long"), 0, "1");
    class_addattr(c, attribute_new("##parameter_minmax##", sym("atom"), 0, fn(minmax_get), fn(minmax_set)));
    class_attr_addattr_parse(c, "##parameter_minmax##", "invisible", sym("long"), 0, "1");

    Range r;
    // The low four bits choose the style and 0x10 asks for an override: flags 0x14 mean style 4,
    // an integer from 0 to 127, with the range taken from the class.
    const long style = long(rec->flags & 0xf);
    bool override_flag = (rec->flags & 0x10) != 0;
    // Writes info code 1, the type, to the class prototype, and codes 6 and 7, the bounds, only
    // for styles with a fixed default range.
    auto proto = [&](long type, double lo, double hi, bool ranged) {
        t_atom a;
        atom_setlong(&a, type);
        class_parameter_setinfo(c, 1, 1, &a);
        if (ranged) {
            atom_setfloat(&a, lo);
            class_parameter_setinfo(c, 6, 1, &a);
            atom_setfloat(&a, hi);
            class_parameter_setinfo(c, 7, 1, &a);
        }
    };
    switch (style) {
    case 1:
    case 2:
    case 3:
        proto(k_enum, 0, 1, true);
        break;
    case 4:
        proto(k_int, 0, 127, true);
        break;
    case 5:
        proto(k_int, 0, 255, true);
        break;
    case 6:
        // Style 6 has no default bounds, so none are written; its range has to come from the
        // override forced on below.
        proto(k_int, 0, 0, false);
        break;
    default:
        break;
    }
    // These two styles read the record's override fields even when 0x10 is not set.
    if (style == 3 || style == 6)
        override_flag = true;
    if (style >= 1 && style <= 3) {
        r.enumget = as<t_enum_get>(rec->enum_getter);
        r.enumset = as<t_enum_set>(rec->enum_setter);
        // Styles 1 and 2 get a default item list. Style 3 without a getter keeps none, and its
        // items are then counted up from the range's maximum.
        if (!r.enumget && style == 1)
            r.enumget = object_parameter_enum_toggle_zeroone;
        if (!r.enumget && style == 2)
            r.enumget = object_parameter_enum_toggle_offon;
    }
    r.hasget = rec->hasminmax_getter ? as<t_hasminmax_get>(rec->hasminmax_getter)
                                     : object_parameter_hasminmax_true;
    r.hasset = as<t_hasminmax_set>(rec->hasminmax_setter);
    // Holds until an override is accepted. If the named attributes do not exist, the range stays
    // kind 0 and read-only.
    r.readonly = true;
    if (override_flag) {
        // override_kind decides how the record's untyped pointers are read: two functions for 3,
        // an attribute name and a read-only flag for 2, two attribute names and a read-only flag
        // for 1.
        switch (rec->override_kind) {
        case 3:
            r.kind = 3;
            r.get = reinterpret_cast<t_range_get>(rec->first);
            r.set = reinterpret_cast<t_range_set>(rec->second);
            r.readonly = r.set == nullptr;
            break;
        case 2:
            if (auto *size = static_cast<t_symbol *>(rec->first); size && class_attr_get(c, size)) {
                r.kind = 2;
                r.sizeattr = size;
                r.ownsize = take_setter(c, size, fn(override_size_set));
                r.readonly = reinterpret_cast<intptr_t>(rec->second) != 0;
            }
            break;
        case 1:
            // Both attributes are checked before either setter is replaced, so a class cannot end
            // up with only one bound hooked.
            if (auto *lo = static_cast<t_symbol *>(rec->first), *hi = static_cast<t_symbol *>(rec->second);
                lo && hi && class_attr_get(c, lo) && class_attr_get(c, hi)) {
                r.kind = 1;
                r.minattr = lo;
                r.maxattr = hi;
                r.ownmin = take_setter(c, lo, fn(override_minimum_set));
                r.ownmax = take_setter(c, hi, fn(override_maximum_set));
                r.readonly = reinterpret_cast<intptr_t>(rec->third) != 0;
            }
            break;
        default:
            break;
        }
    }
    if (r.readonly)
        class_attr_addattr_parse(c, "##parameter_minmax##", "readonly", sym("long"), 0, "1");
    // The override setters find this entry by class each time they run, so it has to be in place
    // before an instance sets a hooked attribute; until then they answer -1 or have no size
    // attribute to read.
    ranges()[c] = r;
}

// Turns the object's ##parameter_minmax## into the form its parameter type needs: an item list for
// an enum, two integers for an int, two floats otherwise. The caller frees an array allocated for
// the result.
long object_parameter_range_from_minmax(t_object *x, long type, long *count, t_atom **atoms)
{
    long n = 0;
    t_atom *mm = nullptr;
    if (!x || !count || !atoms || object_attr_getvalueof(x, sym("##parameter_minmax##"), &n, &mm) != 0 ||
        n < 2) {
        // The query may have allocated an array and still be unusable, for instance with fewer
        // than two atoms, so it is released on this path too.
        if (mm)
            sysmem_freeptr(mm);
        return -1;
    }
    const double lo = atom_getfloat(mm), hi = atom_getfloat(mm + 1);
    sysmem_freeptr(mm);
    const Range *r = range_of(x);
    if (type == k_enum) {
        // The class's own item list wins over one counted from the bounds.
        if (r && r->enumget)
            return r->enumget(x, count, atoms);
        std::vector<t_atom> items;
        // Counts from zero and includes the maximum, ignoring the low bound: a maximum of 3 gives
        // 0, 1, 2, 3.
        for (long i = 0; i <= long(hi); ++i) {
            t_atom a;
            atom_setlong(&a, i);
            items.push_back(a);
        }
        return answer(long(items.size()), items.data(), count, atoms);
    }
    t_atom out[2];
    if (type == k_int) {
        // The cast drops the fraction toward zero, so 0.9 becomes 0 and -1.5 becomes -1.
        atom_setlong(out, t_atom_long(lo));
        atom_setlong(out + 1, t_atom_long(hi));
    } else {
        atom_setfloat(out, lo);
        atom_setfloat(out + 1, hi);
    }
    return answer(2, out, count, atoms);
}

// The opposite direction: offers a range set on the parameter to the class. Answers 1 when the
// class took it, and 0 when it has no writable range, refused it or is already in the middle of
// such a change.
long object_parameter_minmax_take_range(t_object *x, long type, long count, t_atom *atoms)
{
    const Range *r = x ? range_of(x) : nullptr;
    if (!r || r->readonly || count < 2 || !atoms)
        return 0;
    // The class's setters tell the parameter again: that must not write back.
    t_object *busy = nullptr;
    // Zero means the mark was found, so this is a nested call: writing the range runs the override
    // setters, and those set the parameter's info again.
    if (object_obex_lookup(x, sym("##parameter_minmax_setting##"), &busy) == 0)
        return 0;
    // The entry serves only as a mark that a change is under way; the object is stored as a plain
    // reference to itself.
    object_obex_storeflags(x, sym("##parameter_minmax_setting##"), x, CONTAINER_FLAG_REF);
    long took = 0;
    if (type == k_enum) {
        // A class with an enum setter receives the items themselves. Otherwise only their number
        // counts: five items become the range 0 to 4.
        if (r->enumset) {
            took = r->enumset(x, count, atoms) == 0;
        } else {
            t_atom mm[2];
            atom_setfloat(mm, 0);
            atom_setfloat(mm + 1, double(count - 1));
            took = object_attr_setvalueof(x, sym("##parameter_minmax##"), 2, mm) == 0;
        }
    } else {
        took = object_attr_setvalueof(x, sym("##parameter_minmax##"), 2, atoms) == 0;
    }
    // Has to happen whether or not the class took the range; a mark left behind would make this
    // object ignore all later ranges.
    object_obex_chuck(x, sym("##parameter_minmax_setting##"));
    return took;
}

// ---------------------------------------------------------------- wrapped messages

long class_parameter_addmethod(t_kivclass *c, method m, const char *name, long flags, ...)
{
    if (!c || !name)
        return -2;
    va_list ap;
    va_start(ap, flags);
    // The optional arguments are read in the fixed order override, pre, post, each present only if
    // its flag is set, then the argument types. A flag that does not match the arguments passed
    // shifts everything after it.
    method override = (flags & 0x4) ? va_arg(ap, method) : nullptr;
    method pre = (flags & 0x1) ? va_arg(ap, method) : nullptr;
    method post = (flags & 0x2) ? va_arg(ap, method) : nullptr;
    int types[8] = {};
    // Reads type codes up to the closing 0, seven at most; the rest of the array stays 0 and so
    // ends the list for class_addmethod.
    for (int i = 0; i < 7; ++i) {
        types[i] = va_arg(ap, int);
        if (types[i] == 0)
            break;
    }
    va_end(ap);
    t_symbol *s = sym(name);
    method installed = m;
    // Flag 0x8000 installs the method as it is, with no wrapper and no table entry.
    if (!(flags & 0x8000)) {
        installed = override ? override : class_parameter_get_override_method_for_name(s);
        // The class's method is recorded even when the caller supplies its own override, which can
        // then fetch it with parameter_get_methods. Registering the same name again replaces the
        // entry.
        wrapped()[{c, s}] = Methods{m, pre, post};
    }
    class_addmethod(c, installed, name, types[0], types[1], types[2], types[3], types[4], types[5], types[6], 0);
    return 0;
}

// Gives an override the methods recorded for its message, with the same fallback to "anything" as
// the default wrappers. Each output may be null; pre and post are written only when prepost is
// set, so the caller should initialise them.
long parameter_get_methods(t_object *x, t_symbol *name, long prepost, method *real, method *pre, method *post)
{
    if (!x || !name)
        return -1;
    auto &w = wrapped();
    auto it = w.find({object_class(x), name});
    if (it == w.end())
        it = w.find({object_class(x), sym("anything")});
    if (it == w.end())
        return -1;
    if (real)
        *real = it->second.real;
    if (prepost) {
        if (pre)
            *pre = it->second.pre;
        if (post)
            *post = it->second.post;
    }
    return 0;
}

// The wrapper's signature must fit how the message is delivered, so bang, int and float have their
// own. All other names, "list" included, go to the general one.
method class_parameter_get_override_method_for_name(t_symbol *name)
{
    if (name == sym("bang"))
        return fn(parameter_default_bang);
    if (name == sym("int"))
        return fn(parameter_default_int);
    if (name == sym("float"))
        return fn(parameter_default_float);
    return fn(parameter_default_anything);
}

// A bang carries no value, so it goes straight to the class's method: no pre or post step, and
// nothing is written to the parameter.
void parameter_default_bang(t_object *x)
{
    if (method real = methods_for(x, sym("bang")).real)
        as<void (*)(t_object *)>(real)(x);
}

void parameter_default_int(t_object *x, t_atom_long v)
{
    const Methods m = methods_for(x, sym("int"));
    // Read once before the class's method runs, so a method that switches parameter mode changes
    // the handling of the next message, not of this one.
    const bool on = enabled(x);
    // The pre method's answer replaces the value for all that follows: the class's method, the
    // post method and the parameter.
    if (on && m.pre)
        v = as<t_atom_long (*)(t_object *, t_atom_long)>(m.pre)(x, v);
    if (m.real)
        as<void (*)(t_object *, t_atom_long)>(m.real)(x, v);
    if (!on)
        return;
    // A post method takes over the last step completely; valueof is then not set here.
    if (m.post) {
        as<void (*)(t_object *, t_atom_long)>(m.post)(x, v);
    } else {
        t_atom a;
        atom_setlong(&a, v);
        object_attr_setvalueof(x, sym("valueof"), 1, &a);
        object_attr_getlong(x, sym("valueof"));
    }
}

// Same order as the int wrapper, but with an answer: the value as received outside parameter mode,
// otherwise the post method's result or what valueof reads after being set.
double parameter_default_float(t_object *x, double v)
{
    const Methods m = methods_for(x, sym("float"));
    const bool on = enabled(x);
    if (on && m.pre)
        v = as<double (*)(t_object *, double)>(m.pre)(x, v);
    if (m.real)
        as<void (*)(t_object *, double)>(m.real)(x, v);
    if (!on)
        return v;
    if (m.post)
        return as<double (*)(t_object *, double)>(m.post)(x, v);
    t_atom a;
    atom_setfloat(&a, v);
    object_attr_setvalueof(x, sym("valueof"), 1, &a);
    return object_attr_getfloat(x, sym("valueof"));
}

void parameter_default_anything(t_object *x, t_symbol *s, long ac, t_atom *av)
{
    const Methods m = methods_for(x, s);
    using t_any = void (*)(t_object *, t_symbol *, long, t_atom *);
    const bool on = enabled(x);
    // Unlike in the int and float wrappers, pre returns nothing here; it can affect the later
    // steps only through the atoms av points to.
    if (on && m.pre)
        as<t_any>(m.pre)(x, s, ac, av);
    if (m.real)
        as<t_any>(m.real)(x, s, ac, av);
    if (!on)
        return;
    if (m.post) {
        as<t_any>(m.post)(x, s, ac, av);
        return;
    }
    // The word "list" is only the message's name, so the atoms alone are the value.
    if (s == sym("list")) {
        object_attr_setvalueof(x, sym("valueof"), ac, av);
        return;
    }
    // For other messages the name is part of the value: "foo 1 2" is stored as the three atoms
    // foo, 1, 2, and a message without arguments as its name alone.
    std::vector<t_atom> all(size_t(ac) + 1);
    atom_setsym(all.data(), s);
    for (long i = 0; i < ac; ++i)
        all[size_t(i) + 1] = av[i];
    object_attr_setvalueof(x, sym("valueof"), long(all.size()), all.data());
}
