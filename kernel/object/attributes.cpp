// The attribute classes and their filters. An attribute is an object that
// knows a name, a value type, flags and two accessor functions; the four
// classes differ in where the value is kept (in the attribute, per thread, or
// in the owner at an offset). Filters sit in front of the setter or behind the
// getter and rewrite the atoms in place.
#include "kernel/object/attributes_internal.h"

#include "kiv.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{

// Implements attribute objects that read and write typed values as lists of atoms. A "get" or
// "set" message asks attr_accessor for the function to run: the stored accessor, or a wrapper when
// a filter is installed. The set wrapper lets the filter rewrite a copy of the atoms before the
// setter stores them; the get wrapper filters what the getter delivered. The default accessors
// convert between atoms and memory by type, with attr_type_width giving the step between elements.
// Type names are interned and compared as pointers. attr_init has to run before the constructors,
// which return null while their class is missing.
struct TypeSyms {
    t_symbol *c_char, *c_long, *c_int32, *c_atom_long, *c_float32, *c_float64, *c_symbol, *c_object,
        *c_pointer, *c_atom, *c_filepath;
};

const TypeSyms &types()
{
    // The initialisers are positional and must keep the order of the fields in TypeSyms; a swap
    // would compile and mix up two types. The static is filled once, on the first call.
    static const TypeSyms s = {gensym("char"),    gensym("long"),    gensym("int32"),   gensym("atom_long"),
                               gensym("float32"), gensym("float64"), gensym("symbol"),  gensym("object"),
                               gensym("pointer"), gensym("atom"),    gensym("filepath")};
    return s;
}

struct Syms {
    t_symbol *get, *set, *filter, *gettype, *filterset, *filterget, *type, *scale, *min, *max, *usescale,
        *usemin, *usemax, *nobox, *getsize, *attr_filter_clip, *attr_filter_proc, *empty;
};

const Syms &syms()
{
    // Positional as in types(): a name added to Syms needs its gensym at the same place here.
    static const Syms s = {gensym("get"),
                           gensym("set"),
                           gensym("filter"),
                           gensym("gettype"),
                           gensym("filterset"),
                           gensym("filterget"),
                           gensym("type"),
                           gensym("scale"),
                           gensym("min"),
                           gensym("max"),
                           gensym("usescale"),
                           gensym("usemin"),
                           gensym("usemax"),
                           gensym("nobox"),
                           gensym("getsize"),
                           gensym("attr_filter_clip"),
                           gensym("attr_filter_proc"),
                           gensym("")};
    return s;
}

// Set by attr_init. They tell the constructors whether their class exists, and tell
// default_getter, default_setter and attr_offset_peek which kind of attribute they have.
t_kivclass *s_attribute_class;
t_kivclass *s_attribute_ts_class;
t_kivclass *s_attr_offset_class;
t_kivclass *s_attr_offset_array_class;
t_kivclass *s_attr_filter_clip_class;
t_kivclass *s_attr_filter_proc_class;

// Coarse grouping of the value types. clip_filter uses it to pick out numbers and to choose
// between long and float atoms.
enum class Kind { integer, real, symbol, object, atom, filepath, unknown };

Kind kind_of(t_symbol *type)
{
    const TypeSyms &t = types();
    if (type == t.c_char || type == t.c_long || type == t.c_int32 || type == t.c_atom_long)
        return Kind::integer;
    if (type == t.c_float32 || type == t.c_float64)
        return Kind::real;
    if (type == t.c_symbol)
        return Kind::symbol;
    if (type == t.c_object || type == t.c_pointer)
        return Kind::object;
    if (type == t.c_atom)
        return Kind::atom;
    if (type == t.c_filepath)
        return Kind::filepath;
    return Kind::unknown;
}

// A null or empty type becomes "atom", which stores a value as it comes, without conversion.
t_symbol *type_or_atom(t_symbol *type)
{
    return (!type || !type->name || !*type->name) ? types().c_atom : type;
}

// Reads one element of `type` at p into a.
void element_to_atom(t_symbol *type, const void *p, t_atom *a)
{
    // The widths read here must agree with atom_to_element and attr_type_width: long and atom_long
    // take 8 bytes whatever the platform's C long is, and filepath takes 2.
    const TypeSyms &t = types();
    // No address means no storage, as with a type of width 0 or a missing value block; it reads as
    // 0.
    if (!p) {
        atom_setlong(a, 0);
        return;
    }
    // char is read as unsigned: a stored byte of 200 gives 200 and not -56.
    if (type == t.c_char)
        atom_setlong(a, *static_cast<const uint8_t *>(p));
    else if (type == t.c_long || type == t.c_atom_long)
        atom_setlong(a, *static_cast<const int64_t *>(p));
    else if (type == t.c_int32)
        atom_setlong(a, *static_cast<const int32_t *>(p));
    else if (type == t.c_float32)
        atom_setfloat(a, *static_cast<const float *>(p));
    else if (type == t.c_float64)
        atom_setfloat(a, *static_cast<const double *>(p));
    else if (type == t.c_symbol)
        atom_setsym(a, *static_cast<t_symbol *const *>(p));
    else if (type == t.c_object || type == t.c_pointer)
        atom_setobj(a, *static_cast<void *const *>(p));
    else if (type == t.c_atom)
        *a = *static_cast<const t_atom *>(p);
    else if (type == t.c_filepath)
        atom_setlong(a, *static_cast<const int16_t *>(p));
    else
        atom_setlong(a, 0);
}

// Writes one atom into an element of `type` at p; other types write nothing.
void atom_to_element(t_symbol *type, const t_atom *a, void *p)
{
    const TypeSyms &t = types();
    // Integers are narrowed without a range check: 300 written to a char is stored as 300 - 256 =
    // 44. A set filter runs earlier and can limit the value.
    if (type == t.c_char)
        *static_cast<uint8_t *>(p) = static_cast<uint8_t>(atom_getlong(a));
    else if (type == t.c_long || type == t.c_atom_long)
        *static_cast<int64_t *>(p) = atom_getlong(a);
    else if (type == t.c_int32)
        *static_cast<int32_t *>(p) = static_cast<int32_t>(atom_getlong(a));
    else if (type == t.c_float32)
        *static_cast<float *>(p) = static_cast<float>(atom_getfloat(a));
    else if (type == t.c_float64)
        *static_cast<double *>(p) = atom_getfloat(a);
    else if (type == t.c_symbol)
        *static_cast<t_symbol **>(p) = atom_getsym(a);
    else if (type == t.c_object || type == t.c_pointer)
        *static_cast<void **>(p) = atom_getobj(a);
    else if (type == t.c_atom)
        *static_cast<t_atom *>(p) = *a;
    else if (type == t.c_filepath)
        *static_cast<int16_t *>(p) = static_cast<int16_t>(atom_getlong(a));
}

// Clears one element to zero (null for symbols and objects); atoms stay.
void clear_element(t_symbol *type, void *p, long width)
{
    if (type == types().c_atom)
        return;
    std::memset(p, 0, static_cast<size_t>(width));
}

// The caller's array when it gave one (n = min(have, *count)), else a new
// array of `have` atoms. 0, or -4 with *count 0.
long result_array(long have, long *count, t_atom **atoms, long *n)
{
    // On entry *count is the capacity of the caller's array. With have = 4 and *count = 2, two
    // atoms are delivered; with have = 1 and *count = 2, *count drops to 1.
    if (*count && *atoms) {
        *n = std::min(have, *count);
        *count = *n;
        return 0;
    }
    *n = have;
    *count = have;
    // Having nothing to deliver is a success: the array is null, so the caller has nothing to
    // free.
    if (have <= 0) {
        *count = 0;
        *atoms = nullptr;
        *n = 0;
        return 0;
    }
    *atoms = static_cast<t_atom *>(sysmem_newptr(have * static_cast<long>(sizeof(t_atom))));
    if (!*atoms) {
        *count = 0;
        *n = 0;
        return -4;
    }
    return 0;
}

// ---------------------------------------------------------------- default accessors

long attribute_get(void *, t_attr_simple *x, long *count, t_atom **atoms)
{
    if (!x || !count || !atoms)
        return -2;
    // The lock covers sizing and copying together, since a set on another thread may replace the
    // value block in between. Each return after this point has to unlock first.
    systhread_mutex_lock(x->mutex);
    long n = 0;
    const long err = result_array(x->size, count, atoms, &n);
    if (err) {
        systhread_mutex_unlock(x->mutex);
        return err;
    }
    // With a width of 0 or no value block, null is passed on and the atoms read as 0. For n = 0
    // the width is not asked for, which avoids the message that attr_type_width posts for unknown
    // types.
    const long width = n ? attr_type_width(x->a.type) : 0;
    for (long i = 0; i < n; i++)
        element_to_atom(x->a.type, width && x->value ? static_cast<char *>(x->value) + i * width : nullptr,
                        *atoms + i);
    systhread_mutex_unlock(x->mutex);
    return 0;
}

long attribute_set(void *, t_attr_simple *x, long count, t_atom *atoms)
{
    if (!x)
        return -2;
    systhread_mutex_lock(x->mutex);
    // An empty set is valid and clears the attribute to size 0; a get then delivers no atoms.
    if (count <= 0 || !atoms) {
        sysmem_freeptr(x->value);
        x->value = nullptr;
        x->size = 0;
        systhread_mutex_unlock(x->mutex);
        return 0;
    }
    const long width = attr_type_width(x->a.type);
    // The block is reused while the count stays the same; otherwise a cleared one replaces it. The
    // size stays 0 until the allocation has worked, so a failure leaves an empty attribute and not
    // a count that nothing backs.
    if (count != x->size || (!x->value && width)) {
        sysmem_freeptr(x->value);
        x->value = nullptr;
        x->size = 0;
        if (width) {
            x->value = sysmem_newptrclear(count * width);
            if (!x->value) {
                systhread_mutex_unlock(x->mutex);
                return -4;
            }
        }
        // For an unknown type only the count is kept, and a get delivers that many zeros.
        x->size = count;
    }
    if (width)
        for (long i = 0; i < count; i++)
            atom_to_element(x->a.type, atoms + i, static_cast<char *>(x->value) + i * width);
    systhread_mutex_unlock(x->mutex);
    return 0;
}

// The value is one integer in the calling thread's own slot behind `key`. The slot holds the
// number itself and not an address, so nothing is allocated for it and no lock is taken. The
// declared type is not consulted: the atom is a long.
long attribute_ts_get(void *, t_attr_threadspecific *x, long *count, t_atom **atoms)
{
    if (!x || !count || !atoms)
        return -2;
    const auto value = reinterpret_cast<intptr_t>(systhread_getspecific(x->key));
    if (atom_alloc(count, atoms, nullptr))
        return -4;
    *count = 1;
    atom_setlong(*atoms, static_cast<t_atom_long>(value));
    return 0;
}

long attribute_ts_set(void *, t_attr_threadspecific *x, long count, t_atom *atoms)
{
    if (!x)
        return -2;
    // Only the first atom counts, and an empty set stores 0.
    const t_atom_long value = (count > 0 && atoms) ? atom_getlong(atoms) : 0;
    return systhread_setspecific(x->key, reinterpret_cast<void *>(static_cast<intptr_t>(value)));
}

long attr_offset_get(void *owner, t_attr_offset *x, long *count, t_atom **atoms)
{
    if (!x)
        return -2;
    if (!count || !atoms)
        return -2;
    if (atom_alloc(count, atoms, nullptr))
        return -4;
    *count = 1;
    // Without an owner there is no field to read, and the call still delivers one atom, 0.
    // attr_offset_array_get returns -2 in that case.
    if (!owner) {
        atom_setlong(*atoms, 0);
        return 0;
    }
    element_to_atom(x->a.type, static_cast<char *>(owner) + x->offset, *atoms);
    return 0;
}

long attr_offset_set(void *owner, t_attr_offset *x, long count, t_atom *atoms)
{
    // Unlike attribute_set, an empty set is an error here, since a single field cannot be made
    // empty.
    if (!x || count <= 0 || !atoms || !owner)
        return -2;
    // The owner's field must really have the width of `type`: a float64 attribute laid over a
    // float would also overwrite the 4 bytes behind it.
    atom_to_element(x->a.type, atoms, static_cast<char *>(owner) + x->offset);
    return 0;
}

// Number of elements in use: the owner's count field when there is one, else the full size. An
// `offsetcount` of 0 means no count field, so that field cannot be the one at offset 0 of the
// owner.
long offset_array_count(void *owner, t_attr_offset_array *x)
{
    // Read as 64 bits and clamped to the array: with size 8, a count of 12 gives 8 and a count of
    // -1 gives 0.
    if (x->offsetcount && owner)
        return std::clamp<long>(*reinterpret_cast<int64_t *>(static_cast<char *>(owner) + x->offsetcount), 0,
                                x->size);
    return x->size;
}

long attr_offset_array_get(void *owner, t_attr_offset_array *x, long *count, t_atom **atoms)
{
    if (!x || !count || !atoms)
        return -2;
    if (!owner)
        return -2;
    long n = 0;
    const long err = result_array(offset_array_count(owner, x), count, atoms, &n);
    if (err)
        return err;
    const long width = n ? attr_type_width(x->a.type) : 0;
    for (long i = 0; i < n; i++)
        element_to_atom(x->a.type, width ? static_cast<char *>(owner) + x->offset + i * width : nullptr,
                        *atoms + i);
    return 0;
}

long attr_offset_array_set(void *owner, t_attr_offset_array *x, long count, t_atom *atoms)
{
    if (!x || !owner)
        return -2;
    // A set without atoms becomes a set of 0 elements and is not refused.
    if (count < 0 || !atoms)
        count = 0;
    // Atoms beyond the array's size are dropped: of 10 atoms for size 8, the first 8 are stored.
    const long n = std::min(count, x->size);
    const long width = attr_type_width(x->a.type);
    char *base = static_cast<char *>(owner) + x->offset;
    if (width)
        for (long i = 0; i < n; i++)
            atom_to_element(x->a.type, atoms + i, base + i * width);
    // With a count field, elements past n keep their old content, since the count says they are
    // not in use. Without one the tail is cleared: setting 3 of 8 elements zeroes elements 3 to 7.
    if (x->offsetcount)
        *reinterpret_cast<int64_t *>(static_cast<char *>(owner) + x->offsetcount) = n;
    else if (width)
        for (long i = n; i < x->size; i++)
            clear_element(x->a.type, base + i * width, width);
    return 0;
}

// ---------------------------------------------------------------- filter wrappers

long attr_get_wrapper(void *owner, t_attr *x, long *count, t_atom **atoms)
{
    if (!x || !x->getfilter)
        return -2;
    // Calls the stored getter directly; attr_accessor would return this wrapper again and recurse.
    const long result = method_as<t_attr_getter>(x->get)(owner, x, count, atoms);
    // The filter rewrites the atoms in place, whether they sit in the caller's array or a new one.
    // Its return value is not used, so the caller sees the getter's result.
    if (count && atoms && *atoms)
        object_method(x->getfilter, syms().filter, syms().filter, reinterpret_cast<void *>(*count), *atoms,
                      owner, x);
    return result;
}

// A filtered set passes on at most this many atoms: of 300, the first 256 arrive at the setter.
constexpr long k_filter_atoms = 256;

long attr_set_wrapper(void *owner, t_attr *x, long count, t_atom *atoms)
{
    if (!x || !x->setfilter)
        return -2;
    // Copying and filtering sit in the public function, so a caller that brings its own setter
    // gets the same treatment.
    return attr_filterset_wrap_method(owner, &x->ob, count, atoms, x->set);
}

// ---------------------------------------------------------------- class defaults

method default_getter(t_kivclass *c)
{
    // The class is compared exactly. Objects of other classes get null and must bring their own
    // accessors, or "get" and "set" return -1.
    if (c == s_attribute_class)
        return as_method(attribute_get);
    if (c == s_attribute_ts_class)
        return as_method(attribute_ts_get);
    if (c == s_attr_offset_class)
        return as_method(attr_offset_get);
    if (c == s_attr_offset_array_class)
        return as_method(attr_offset_array_get);
    return nullptr;
}

method default_setter(t_kivclass *c)
{
    if (c == s_attribute_class)
        return as_method(attribute_set);
    if (c == s_attribute_ts_class)
        return as_method(attribute_ts_set);
    if (c == s_attr_offset_class)
        return as_method(attr_offset_set);
    if (c == s_attr_offset_array_class)
        return as_method(attr_offset_array_set);
    return nullptr;
}

// The *_default messages hand out the address of a class's own accessor. attr_msg_setmethod asks
// for it by message when given a null function, so it can restore the default without knowing the
// class.
void *attribute_get_default(t_attr *)
{
    return reinterpret_cast<void *>(attribute_get);
}
void *attribute_set_default(t_attr *)
{
    return reinterpret_cast<void *>(attribute_set);
}
void *attribute_ts_get_default(t_attr *)
{
    return reinterpret_cast<void *>(attribute_ts_get);
}
void *attribute_ts_set_default(t_attr *)
{
    return reinterpret_cast<void *>(attribute_ts_set);
}
void *attr_offset_get_default(t_attr *)
{
    return reinterpret_cast<void *>(attr_offset_get);
}
void *attr_offset_set_default(t_attr *)
{
    return reinterpret_cast<void *>(attr_offset_set);
}
void *attr_offset_array_get_default(t_attr *)
{
    return reinterpret_cast<void *>(attr_offset_array_get);
}
void *attr_offset_array_set_default(t_attr *)
{
    return reinterpret_cast<void *>(attr_offset_array_set);
}

// ---------------------------------------------------------------- common messages

void *attr_msg_getname(t_attr *x)
{
    return x ? x->name : syms().empty;
}
void *attr_msg_gettype(t_attr *x)
{
    return x && x->type ? x->type : syms().empty;
}

void *attr_msg_getmethod(t_attr *x, t_symbol *which)
{
    if (!x)
        return nullptr;
    // With a filter installed this is the wrapper and not the stored function, so code that calls
    // the returned pointer itself is filtered too.
    if (which == syms().get)
        return reinterpret_cast<void *>(attr_accessor(x, 1));
    if (which == syms().set)
        return reinterpret_cast<void *>(attr_accessor(x, 0));
    return nullptr;
}

void *attr_msg_getmethodtype(t_attr *x, t_symbol *which)
{
    // Several of these flags may be set at once and the first match wins, in the order usurplow,
    // usurp, deferlow, defer: getdefer together with getusurp gives A_USURP. With none set, or
    // another `which`, the answer is A_GIMME.
    const uint64_t f = x ? x->flags : 0;
    long type = A_GIMME;
    if (which == syms().get) {
        if (f & attrflag_getusurplow)
            type = A_USURP_LOW;
        else if (f & attrflag_getusurp)
            type = A_USURP;
        else if (f & attrflag_getdeferlow)
            type = A_DEFER_LOW;
        else if (f & attrflag_getdefer)
            type = A_DEFER;
    } else if (which == syms().set) {
        if (f & attrflag_setusurplow)
            type = A_USURP_LOW;
        else if (f & attrflag_setusurp)
            type = A_USURP;
        else if (f & attrflag_setdeferlow)
            type = A_DEFER_LOW;
        else if (f & attrflag_setdefer)
            type = A_DEFER;
    }
    return reinterpret_cast<void *>(type);
}

void *attr_msg_canget(t_attr *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x && !(x->flags & attrflag_noget)));
}
void *attr_msg_canset(t_attr *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x && !(x->flags & attrflag_noset)));
}
void *attr_msg_usercanget(t_attr *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x && !(x->flags & attrflag_nouserget)));
}
void *attr_msg_usercanset(t_attr *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x && !(x->flags & attrflag_nouserset)));
}

// Puts a filter into the get or set slot, which owns it from then on. A null filter removes the
// present one.
long install_filter(t_attr *x, t_object *filter, bool get)
{
    if (!x)
        return -2;
    // An object without a "filter" method is refused before the slot is touched. It still belongs
    // to the caller; install frees it in that case.
    if (filter && !zgetfn(filter, syms().filter))
        return -1;
    t_object *&slot = get ? x->getfilter : x->setfilter;
    // The slot is switched before the old filter is freed, so the attribute does not point at a
    // dying object. Installing the same filter again must not free it, hence the comparison.
    t_object *old = slot;
    slot = filter;
    if (old && old != filter)
        object_free(old);
    return 0;
}

void *attr_msg_filterget(t_attr *x, t_object *filter)
{
    return reinterpret_cast<void *>(install_filter(x, filter, true));
}

void *attr_msg_filterset(t_attr *x, t_object *filter)
{
    return reinterpret_cast<void *>(install_filter(x, filter, false));
}

void *attr_msg_get_filterset(t_attr *x)
{
    return x ? x->setfilter : nullptr;
}

void *attr_msg_get(t_attr *x, void *owner, long *count, t_atom **atoms)
{
    if (!x)
        return reinterpret_cast<void *>(-2L);
    // The flags are not looked at: whether a get is allowed is for the caller to ask beforehand,
    // for example with attr_canget. The result is -1 without an accessor and -2 without an
    // attribute.
    auto fn = method_as<t_attr_getter>(attr_accessor(x, 1));
    return reinterpret_cast<void *>(fn ? fn(owner, x, count, atoms) : -1L);
}

void *attr_msg_set(t_attr *x, void *owner, long count, t_atom *atoms)
{
    if (!x)
        return reinterpret_cast<void *>(-2L);
    auto fn = method_as<t_attr_setter>(attr_accessor(x, 0));
    return reinterpret_cast<void *>(fn ? fn(owner, x, count, atoms) : -1L);
}

// Number of UTF-8 characters; continuation bytes do not count.
long utf8_length(const char *s)
{
    // A continuation byte has 10 as its top bits. "é" is the two bytes 0xC3 0xA9; the second is
    // skipped, so the length is 1.
    long n = 0;
    for (; *s; s++)
        if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80)
            n++;
    return n;
}

// Byte offset just past the first `chars` characters.
size_t utf8_prefix(const char *s, long chars)
{
    // The loop stops at the first byte of the next character, so no character is split: "aéb" with
    // 2 characters gives 1 + 2 = 3 bytes. Shorter text gives its whole length.
    size_t i = 0;
    long seen = 0;
    for (; s[i]; i++) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == chars)
                break;
            seen++;
        }
    }
    return i;
}

// Formats the value as text. `textsize` and `text` work both ways: a size above 0 with a buffer
// means write there, otherwise a new block is returned, which the caller has to free. A maxatoms
// or maxchars of 0 means no limit.
void *attr_msg_gettext(t_attr *x, void *owner, long *textsize, char **text, long maxatoms, long maxchars,
                       long flags)
{
    if (!x || !owner || !textsize || !text)
        return reinterpret_cast<void *>(-1L);
    long count = 0;
    t_atom *atoms = nullptr;
    attr_msg_get(x, owner, &count, &atoms);
    const TypeSyms &t = types();
    const t_symbol *type = x->type;
    // Types outside this list, such as object and filepath, leave `text` and `textsize` as they
    // were.
    const bool texty = type == t.c_long || type == t.c_int32 || type == t.c_atom_long || type == t.c_char ||
                       type == t.c_symbol || type == t.c_float32 || type == t.c_float64 || type == t.c_atom;
    if (count > 0 && atoms && texty) {
        long used = count;
        bool cut = false;
        // Symbol and atom values are not cut by number of atoms, only by characters further down.
        // With maxatoms 4, six floats show the first four and the ellipsis.
        if (type != t.c_symbol && type != t.c_atom && maxatoms > 0 && maxatoms < count) {
            used = maxatoms;
            cut = true;
        }
        long size = 0;
        char *formatted = nullptr;
        if (atom_gettext(used, atoms, &size, &formatted, flags) == 0 && formatted) {
            size_t length = std::strlen(formatted);
            // The limit counts characters and not bytes, and the ellipsis comes on top of it.
            if (maxchars > 0 && utf8_length(formatted) > maxchars) {
                length = utf8_prefix(formatted, maxchars);
                cut = true;
            }
            const char *ellipsis = cut ? " ..." : "";
            const size_t total = length + std::strlen(ellipsis);
            if (*textsize > 0 && *text) {
                // the caller's buffer: keep what fits, always terminated
                const size_t room = static_cast<size_t>(*textsize) - 1;
                // With "10 20 30 40", maxchars 5 and a buffer of 8 bytes, room is 7, head is 5 and
                // tail is min(4, 2) = 2, so the buffer holds "10 20 ." and the terminator.
                const size_t head = std::min(length, room);
                std::memcpy(*text, formatted, head);
                const size_t tail = std::min(std::strlen(ellipsis), room - head);
                std::memcpy(*text + head, ellipsis, tail);
                (*text)[head + tail] = 0;
            } else {
                // 5 is the ellipsis of 4 bytes plus the terminator, so the block has total + 1
                // bytes in both cases.
                char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(length + (cut ? 5 : 1))));
                if (out) {
                    std::memcpy(out, formatted, length);
                    std::memcpy(out + length, ellipsis, std::strlen(ellipsis));
                    out[total] = 0;
                    *textsize = static_cast<long>(total + 1);
                } else {
                    *textsize = 0;
                }
                *text = out;
            }
            sysmem_freeptr(formatted);
        }
    }
    if (atoms && count)
        sysmem_freeptr(atoms);
    return nullptr;
}

void *attr_msg_setname(t_attr *x, t_symbol *name)
{
    if (x)
        x->name = name ? name : syms().empty;
    return nullptr;
}

void *attr_msg_settype(t_attr *x, t_symbol *type)
{
    if (x)
        x->type = type_or_atom(type);
    return nullptr;
}

void *attr_msg_setmethod(t_attr *x, t_symbol *which, method fn)
{
    if (!x)
        return nullptr;
    // Only the stored accessor is replaced; an installed filter goes on working around the new
    // one.
    if (which == syms().get)
        x->get = fn ? fn : reinterpret_cast<method>(object_method(x, gensym("get_default")));
    else if (which == syms().set)
        x->set = fn ? fn : reinterpret_cast<method>(object_method(x, gensym("set_default")));
    return nullptr;
}

void *attr_msg_setflags(t_attr *x, long flags)
{
    // Replaces the whole set of flags in one atomic store. attr_flags_set and attr_flags_clear
    // change chosen bits and leave the others alone.
    if (x)
        __atomic_store_n(&x->flags, static_cast<uint64_t>(flags), __ATOMIC_RELAXED);
    return nullptr;
}

void *attr_msg_getflags(t_attr *x)
{
    return x ? reinterpret_cast<void *>(x->flags) : nullptr;
}

void *attr_msg_getsize(t_attr *x)
{
    // Asked by message because the classes differ: the stored count, 1 for a single value, or the
    // capacity of an array.
    return x ? object_method(x, syms().getsize) : nullptr;
}

void *attr_msg_getformat(t_attr *x, void *owner, long *count, t_atom **atoms)
{
    if (!x || !count || !atoms)
        return reinterpret_cast<void *>(-2L);
    long n = reinterpret_cast<long>(attr_msg_getsize(x));
    // For an array in the owner, getsize is the capacity and not the number in use, so larger
    // sizes read the value to learn the real count: size 8 with 6 in use gives 6. Small sizes skip
    // that cost. When the read delivers nothing, the capacity stands.
    if (n > 4) {
        long have = 0;
        t_atom *values = nullptr;
        attr_msg_get(x, owner, &have, &values);
        if (values && have)
            sysmem_freeptr(values);
        if (have)
            n = have;
    }
    // Gives at least one placeholder, even for an empty attribute, and at most nine, $1 to $9.
    n = std::clamp<long>(n, 1, 9);
    long written = 0;
    if (*count && *atoms) {
        if (*count < n)
            n = *count;
        written = n;
    } else {
        *atoms = static_cast<t_atom *>(sysmem_newptr(n * static_cast<long>(sizeof(t_atom))));
        if (!*atoms) {
            *count = 0;
            return reinterpret_cast<void *>(-4L);
        }
        written = n;
    }
    // Placeholders count from 1, so three elements give $1 $2 $3.
    for (long i = 0; i < written; i++) {
        (*atoms)[i].type = A_DOLLAR;
        (*atoms)[i].value.w_long = i + 1;
    }
    *count = written;
    return nullptr;
}

void *attr_msg_register(t_attr *x, t_symbol *name_space, t_symbol *name)
{
    return x ? object_register(name_space, name, reinterpret_cast<t_object *>(x)) : nullptr;
}

// Messages shared by the four attribute classes; what depends on where the value is kept is added
// per class in attr_init. A_CANT messages get their arguments without type checks, so callers must
// pass exactly what each function declares.
void setup_class_messages(t_kivclass *c)
{
    class_addmethod(c, as_method(attr_msg_getname), "getname", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_gettype), "gettype", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_getmethod), "getmethod", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_getmethodtype), "getmethodtype", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_canget), "canget", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_canset), "canset", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_usercanget), "usercanget", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_usercanset), "usercanset", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_filterget), "filterget", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_filterset), "filterset", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_get_filterset), "get_filterset", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_get), "get", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_set), "set", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_gettext), "gettext", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_setname), "setname", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_settype), "settype", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_setmethod), "setmethod", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_setflags), "setflags", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_getflags), "getflags", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_getformat), "getformat", A_CANT, 0);
    class_addmethod(c, as_method(attr_msg_register), "register", A_CANT, 0);
    // Lets code ask an object whether it is an attribute.
    class_addmethod(c, as_method(method_true), "class_attribute", A_CANT, 0);
}

// ---------------------------------------------------------------- per-class messages

void *attribute_getsize(t_attr_simple *x)
{
    return reinterpret_cast<void *>(x ? x->size : 0L);
}

void *attribute_size(t_attr_simple *x, long size)
{
    if (!x || size < 0)
        return nullptr;
    systhread_mutex_lock(x->mutex);
    if (size != x->size) {
        const long width = attr_type_width(x->a.type);
        if (!size || !width) {
            sysmem_freeptr(x->value);
            x->value = nullptr;
            x->size = size;
        } else {
            // Unlike a set with another count, resizing keeps the elements that fit and clears the
            // added ones.
            void *grown = sysmem_resizeptrclear(x->value, size * width);
            x->value = grown;
            x->size = grown ? size : 0;
        }
    }
    systhread_mutex_unlock(x->mutex);
    return nullptr;
}

// The generic clone shares the source's pointers; give the copy its own.
void clone_filters(t_attr *copy)
{
    // Without this both attributes would own the same filter, and the second one to go would free
    // it again.
    if (copy->getfilter)
        copy->getfilter = object_clone(copy->getfilter);
    if (copy->setfilter)
        copy->setfilter = object_clone(copy->setfilter);
}

void *attribute_clone(t_attr_simple *x)
{
    if (!x)
        return nullptr;
    // The source stays locked, so the size and the value taken from it belong together.
    systhread_mutex_lock(x->mutex);
    auto *copy = reinterpret_cast<t_attr_simple *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (copy) {
        // The generic clone copied the mutex pointer. The copy needs its own, or freeing one
        // attribute would take the lock away from the other.
        copy->mutex = nullptr;
        systhread_mutex_new(&copy->mutex, 0);
        clone_filters(&copy->a);
        const long width = attr_type_width(x->a.type);
        // Dropped before the allocation, so that a failure leaves null here and not the source's
        // block, which the copy would later free.
        copy->value = nullptr;
        if (x->value && x->size && width) {
            copy->value = sysmem_newptr(x->size * width);
            if (copy->value)
                std::memcpy(copy->value, x->value, static_cast<size_t>(x->size * width));
            else
                copy->size = 0;
        }
    }
    systhread_mutex_unlock(x->mutex);
    return copy;
}

void *attribute_ts_getsize(t_attr *)
{
    return reinterpret_cast<void *>(1L);
}
// A thread-specific value is a single number, so a request for another size is accepted and
// ignored.
void *attribute_ts_size(t_attr *, long)
{
    return nullptr;
}

void *attribute_ts_clone(t_attr_threadspecific *x)
{
    if (!x)
        return nullptr;
    auto *copy =
        reinterpret_cast<t_attr_threadspecific *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (copy) {
        clone_filters(&copy->a);
        // The copy gets its own array and key. Values that threads have set stay behind the
        // source's key and are not carried over.
        copy->array = x->array ? atomarray_duplicate(x->array) : atomarray_new(0, nullptr);
        copy->key = 0;
        systhread_key_create(&copy->key, nullptr);
    }
    return copy;
}

void *attr_offset_getsize(t_attr *)
{
    return reinterpret_cast<void *>(1L);
}
void *attr_offset_offset(t_attr_offset *x, long offset)
{
    if (x)
        x->offset = offset;
    return nullptr;
}
void *attr_offset_getoffset(t_attr_offset *x)
{
    return reinterpret_cast<void *>(x ? x->offset : 0L);
}

// Serves both offset classes. The value lives in the owner, and the offsets are plain numbers that
// the generic clone has copied, so only the filters need objects of their own.
void *attr_offset_clone(t_attr_offset *x)
{
    if (!x)
        return nullptr;
    auto *copy = reinterpret_cast<t_attr *>(object_clone_generic(reinterpret_cast<t_object *>(x)));
    if (copy)
        clone_filters(copy);
    return copy;
}

void *attr_offset_array_offset(t_attr_offset_array *x, long offset)
{
    if (x)
        x->offset = offset;
    return nullptr;
}
void *attr_offset_array_getoffset(t_attr_offset_array *x)
{
    return reinterpret_cast<void *>(x ? x->offset : 0L);
}
// 0 switches the count field off, and the full size is then taken as in use.
void *attr_offset_array_offsetcount(t_attr_offset_array *x, long offsetcount)
{
    if (x)
        x->offsetcount = offsetcount;
    return nullptr;
}
void *attr_offset_array_getoffsetcount(t_attr_offset_array *x)
{
    return reinterpret_cast<void *>(x ? x->offsetcount : 0L);
}
void *attr_offset_array_size(t_attr_offset_array *x, long size)
{
    // This is the bound for reads and writes in the owner, so it must not exceed the number of
    // elements the owner really has there.
    if (x && size >= 0)
        x->size = size;
    return nullptr;
}
void *attr_offset_array_getsize(t_attr_offset_array *x)
{
    return reinterpret_cast<void *>(x ? x->size : 0L);
}

// ---------------------------------------------------------------- free functions

void attr_free_filters(t_attr *x)
{
    // The slots are emptied before the filters are freed, so code run by object_free finds no
    // dying filter here, and a second call does nothing.
    t_object *get = x->getfilter;
    t_object *set = x->setfilter;
    x->getfilter = nullptr;
    x->setfilter = nullptr;
    if (get)
        object_free(get);
    if (set)
        object_free(set);
}

// Frees what the attribute owns and resets the fields; the object's own memory is not freed here.
void attribute_free(t_attr_simple *x)
{
    attr_free_filters(&x->a);
    sysmem_freeptr(x->value);
    x->value = nullptr;
    x->size = 0;
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
}

void attribute_ts_free(t_attr_threadspecific *x)
{
    attr_free_filters(&x->a);
    if (x->array)
        object_free(x->array);
    x->array = nullptr;
    // The slots hold plain numbers, so deleting the key leaves nothing of the threads' values to
    // free.
    systhread_key_delete(x->key);
}

// Serves both offset classes: the value belongs to the owner, so only the filters go.
void attr_offset_free(t_attr *x)
{
    attr_free_filters(x);
}

// ---------------------------------------------------------------- filters

void *clip_filter(t_attr_filter_clip *x, t_symbol *, long count, t_atom *atoms, void *, void *)
{
    if (!x)
        return reinterpret_cast<void *>(-2L);
    const Kind kind = kind_of(x->type);
    // Other types, such as symbol and atom, pass through unchanged, which counts as success.
    if ((kind != Kind::integer && kind != Kind::real) || !atoms)
        return nullptr;
    for (long i = 0; i < count; i++) {
        // Scaling comes first, so the limits apply to the scaled value: with scale 0.01 and limits
        // 0 to 1, 250 becomes 2.5 and then 1. max is tested last and wins if min lies above it.
        double v = atom_getfloat(atoms + i);
        if (x->usescale)
            v *= x->scale;
        if (x->usemin && v < x->min)
            v = x->min;
        if (x->usemax && v > x->max)
            v = x->max;
        // Integers are cut toward zero: 5 scaled by 0.5 is 2.5 and goes on as 2.
        if (kind == Kind::integer)
            atom_setlong(atoms + i, static_cast<t_atom_long>(v));
        else
            atom_setfloat(atoms + i, v);
    }
    return nullptr;
}

void *proc_filter(t_attr_filter_proc *x, t_symbol *, long count, t_atom *atoms, void *owner, void *attr)
{
    // Without an owner the procedure is not run, and the atoms go on as they are, since the
    // wrappers do not use a filter's result.
    if (!x || !owner || !attr || !x->proc)
        return reinterpret_cast<void *>(-2L);
    // The procedure has a setter's signature (owner, attribute, count, atoms) and is expected to
    // change the atoms in place.
    return reinterpret_cast<void *>(method_as<t_attr_setter>(x->proc)(owner, attr, count, atoms));
}

void *proc_filter_setproc(t_attr_filter_proc *x, method proc)
{
    if (x)
        x->proc = proc;
    return nullptr;
}

void *proc_filter_getproc(t_attr_filter_proc *x)
{
    return x ? reinterpret_cast<void *>(x->proc) : nullptr;
}

// ---------------------------------------------------------------- installers

t_object *make_clip(t_attr *attr, double scale, bool usescale, double min, double max, long usemin,
                    long usemax)
{
    auto *f = static_cast<t_object *>(object_new(syms().nobox, syms().attr_filter_clip));
    if (!f)
        return nullptr;
    // The type is copied now. A later "settype" on the attribute does not reach the filter, which
    // goes on treating values as the earlier type.
    object_attr_setsym(f, syms().type, static_cast<t_symbol *>(object_method(attr, syms().gettype)));
    object_attr_setfloat(f, syms().min, min);
    object_attr_setfloat(f, syms().max, max);
    // Reduced to 0 or 1 before narrowing: a long of 256 cast to char would become 0 and switch the
    // limit off.
    object_attr_setchar(f, syms().usemin, static_cast<char>(usemin != 0));
    object_attr_setchar(f, syms().usemax, static_cast<char>(usemax != 0));
    // Without scaling, the filter keeps the defaults from attr_filter_clip_new: scale 1 and
    // usescale 0.
    if (usescale) {
        object_attr_setfloat(f, syms().scale, scale);
        object_attr_setchar(f, syms().usescale, 1);
    }
    return f;
}

long install(t_object *attr, t_object *filter, bool get)
{
    // A filter that could not be made is reported and not passed on, because a null would remove
    // the one already installed.
    if (!filter)
        return -1;
    // Takes over the filter: it ends up in the attribute's slot or, when that refuses it, is freed
    // below.
    const long err =
        reinterpret_cast<long>(object_method(attr, get ? syms().filterget : syms().filterset, filter));
    if (err) {
        object_free(filter);
        return -1;
    }
    return 0;
}

long add_clip(t_object *attr, double scale, bool usescale, double min, double max, long usemin, long usemax,
              bool get)
{
    if (!attr)
        return -1;
    return install(
        attr, make_clip(reinterpret_cast<t_attr *>(attr), scale, usescale, min, max, usemin, usemax), get);
}

long add_proc(t_object *attr, method proc, bool get)
{
    if (!attr)
        return -1;
    return install(attr, static_cast<t_object *>(object_new(syms().nobox, syms().attr_filter_proc, proc)),
                   get);
}

t_kivclass *make_attribute_class(const char *name, method mnew, method mfree, long size)
{
    t_kivclass *c = class_new(name, mnew, mfree, size, nullptr, A_CANT, 0);
    if (c)
        setup_class_messages(c);
    return c;
}

} // namespace

// Shortcut that reads a single field straight into `out`, without a message or an allocation.
// False means that the shortcut does not apply and `out` is untouched; the caller then has to take
// the normal get.
bool attr_offset_peek(void *owner, t_attr *attr, t_atom *out)
{
    // Each test excludes a case where the result could differ: a get filter would rewrite the
    // atom, another getter would compute it, and another class need not have the offset that the
    // cast below relies on.
    if (!attr || !out || attr->getfilter || attr->get != as_method(attr_offset_get) ||
        object_class(&attr->ob) != s_attr_offset_class)
        return false;
    if (!owner)
        atom_setlong(out, 0);
    else
        element_to_atom(attr->type,
                        static_cast<char *>(owner) + reinterpret_cast<t_attr_offset *>(attr)->offset, out);
    return true;
}

// ---------------------------------------------------------------- shared helpers

void attr_setup_class(t_kivclass *c)
{
    if (c)
        setup_class_messages(c);
}

long attr_type_width(t_symbol *type)
{
    const TypeSyms &t = types();
    if (type == t.c_char)
        return 1;
    if (type == t.c_long)
        return 8;
    if (type == t.c_int32)
        return 4;
    if (type == t.c_atom_long)
        return 8;
    if (type == t.c_float32)
        return 4;
    if (type == t.c_float64)
        return 8;
    if (type == t.c_symbol || type == t.c_object || type == t.c_pointer)
        return static_cast<long>(sizeof(void *));
    if (type == t.c_atom)
        return static_cast<long>(sizeof(t_atom));
    if (type == t.c_filepath)
        return 2;
    // An unknown type is not fatal: width 0 makes the default accessors of stored and array values
    // skip storage and read zeros.
    post("attribute: unknown type '%s'", type && type->name ? type->name : "NULL");
    return 0;
}

method attr_accessor(t_attr *attr, long isget)
{
    if (!attr)
        return nullptr;
    // Decided on each call, so adding or removing a filter takes effect at once.
    if (isget)
        return attr->getfilter ? as_method(attr_get_wrapper) : attr->get;
    return attr->setfilter ? as_method(attr_set_wrapper) : attr->set;
}

void attr_flags_set(t_attr *attr, uint64_t bits)
{
    // The test skips the atomic write when the bits are already set. fetch_or touches these bits
    // alone, so a different flag changed on another thread at the same time is not lost, as it
    // could be with a separate read and write.
    if (attr && (attr->flags & bits) != bits)
        __atomic_fetch_or(&attr->flags, bits, __ATOMIC_RELAXED);
}

void attr_flags_clear(t_attr *attr, uint64_t bits)
{
    if (attr && (attr->flags & bits))
        __atomic_fetch_and(&attr->flags, ~bits, __ATOMIC_RELAXED);
}

// ---------------------------------------------------------------- constructors

void attr_object_setup(t_object *o, const char *name, t_symbol *type, long flags, method get, method set)
{
    // The t_attr part comes first in each attribute struct, so the object pointer can be used as
    // one for all four kinds. The object must already have its class, which selects the default
    // accessors.
    auto *x = reinterpret_cast<t_attr *>(o);
    if (!x)
        return;
    x->name = name ? gensym(name) : syms().empty;
    // Stored as given. attribute_new and attribute_threadspecific_new replace an empty type by
    // "atom" before the call; the offset constructors do not.
    x->type = type;
    x->flags = static_cast<uint64_t>(flags);
    t_kivclass *c = object_class(o);
    x->get = get ? get : default_getter(c);
    x->set = set ? set : default_setter(c);
    x->getfilter = nullptr;
    x->setfilter = nullptr;
}

t_object *attribute_new(const char *name, t_symbol *type, long flags, method get, method set)
{
    if (!s_attribute_class)
        return nullptr;
    auto *x = static_cast<t_attr_simple *>(object_alloc(s_attribute_class));
    if (!x)
        return nullptr;
    attr_object_setup(reinterpret_cast<t_object *>(x), name, type_or_atom(type), flags, get, set);
    // Starts as one zeroed element, so a get before the first set delivers one atom.
    x->size = 1;
    x->mutex = nullptr;
    systhread_mutex_new(&x->mutex, 0);
    const long width = attr_type_width(x->a.type);
    x->value = width ? sysmem_newptrclear(width) : nullptr;
    // Only a failed allocation gives size 0. An unknown type keeps size 1 without storage and
    // reads as 0.
    if (width && !x->value)
        x->size = 0;
    return reinterpret_cast<t_object *>(x);
}

t_object *attribute_threadspecific_new(const char *name, t_symbol *type, long flags, method get, method set)
{
    if (!s_attribute_ts_class)
        return nullptr;
    auto *x = static_cast<t_attr_threadspecific *>(object_alloc(s_attribute_ts_class));
    if (!x)
        return nullptr;
    attr_object_setup(reinterpret_cast<t_object *>(x), name, type_or_atom(type), flags, get, set);
    x->array = atomarray_new(0, nullptr);
    x->key = 0;
    systhread_key_create(&x->key, nullptr);
    return reinterpret_cast<t_object *>(x);
}

t_object *attr_offset_new(const char *name, t_symbol *type, long flags, method get, method set, long offset)
{
    if (!s_attr_offset_class)
        return nullptr;
    auto *x = static_cast<t_attr_offset *>(object_alloc(s_attr_offset_class));
    if (!x)
        return nullptr;
    attr_object_setup(reinterpret_cast<t_object *>(x), name, type, flags, get, set);
    x->offset = offset;
    return reinterpret_cast<t_object *>(x);
}

t_object *attr_offset_array_new(const char *name, t_symbol *type, long size, long flags, method get,
                                method set, long offsetcount, long offset)
{
    if (!s_attr_offset_array_class)
        return nullptr;
    auto *x = static_cast<t_attr_offset_array *>(object_alloc(s_attr_offset_array_class));
    if (!x)
        return nullptr;
    attr_object_setup(reinterpret_cast<t_object *>(x), name, type, flags, get, set);
    x->offset = offset;
    // A negative size must not get through: std::clamp in offset_array_count needs an upper bound
    // that is not below 0.
    x->size = size < 0 ? 0 : size;
    x->offsetcount = offsetcount;
    return reinterpret_cast<t_object *>(x);
}

t_object *attr_filter_clip_new(void)
{
    if (!s_attr_filter_clip_class)
        return nullptr;
    auto *x = static_cast<t_attr_filter_clip *>(object_alloc(s_attr_filter_clip_class));
    if (!x)
        return nullptr;
    // The defaults clip to the range 0 to 1 without scaling. make_clip then writes the attribute's
    // type and the wanted limits over them.
    x->type = types().c_float64;
    x->scale = 1.0;
    x->min = 0.0;
    x->max = 1.0;
    x->usescale = 0;
    x->usemin = 1;
    x->usemax = 1;
    return reinterpret_cast<t_object *>(x);
}

t_object *attr_filter_proc_new(method proc)
{
    if (!s_attr_filter_proc_class)
        return nullptr;
    auto *x = static_cast<t_attr_filter_proc *>(object_alloc(s_attr_filter_proc_class));
    if (!x)
        return nullptr;
    x->proc = proc;
    return reinterpret_cast<t_object *>(x);
}

// ---------------------------------------------------------------- installers

long attr_addfilterset_clip(t_object *attr, double min, double max, long usemin, long usemax)
{
    return add_clip(attr, 1.0, false, min, max, usemin, usemax, false);
}

long attr_addfilterset_clip_scale(t_object *attr, double scale, double min, double max, long usemin,
                                  long usemax)
{
    return add_clip(attr, scale, true, min, max, usemin, usemax, false);
}

long attr_addfilterget_clip(t_object *attr, double min, double max, long usemin, long usemax)
{
    return add_clip(attr, 1.0, false, min, max, usemin, usemax, true);
}

long attr_addfilterget_clip_scale(t_object *attr, double scale, double min, double max, long usemin,
                                  long usemax)
{
    return add_clip(attr, scale, true, min, max, usemin, usemax, true);
}

// Filters the set side only: a value that the owner writes straight into its field is read back
// unclipped.
long attr_addfilter_clip(t_object *attr, double min, double max, long usemin, long usemax)
{
    return attr_addfilterset_clip(attr, min, max, usemin, usemax);
}

long attr_addfilter_clip_scale(t_object *attr, double scale, double min, double max, long usemin, long usemax)
{
    // Setting scales and then clips, and reading applies the inverse scale without limits. With
    // scale 0.01 and limits 0 to 1, setting 50 stores 0.5, and reading gives 0.5 * 100 = 50. The
    // limits are thus in stored units.
    const long err = attr_addfilterset_clip_scale(attr, scale, min, max, usemin, usemax);
    if (err)
        return err;
    // A zero scale has no inverse; reading then gives the stored value as is.
    return attr_addfilterget_clip_scale(attr, scale != 0.0 ? 1.0 / scale : 1.0, 0.0, 0.0, 0, 0);
}

long attr_addfilterset_proc(t_object *attr, method proc)
{
    return add_proc(attr, proc, false);
}

long attr_addfilterget_proc(t_object *attr, method proc)
{
    return add_proc(attr, proc, true);
}

// ---------------------------------------------------------------- classes

void attr_init(void)
{
    // The first class pointer also marks that setup has begun, so a repeated call does nothing.
    if (s_attribute_class)
        return;
    types();
    syms();
    gensym("atom_long");
    t_symbol *nobox = syms().nobox;

    t_kivclass *c = make_attribute_class("attribute", as_method(attribute_new), as_method(attribute_free),
                                         sizeof(t_attr_simple));
    class_addmethod(c, as_method(attribute_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, as_method(attribute_size), "size", A_CANT, 0);
    // The generic clone alone would leave two attributes sharing one mutex, one value block and
    // the same filters.
    class_addmethod(c, as_method(attribute_clone), "object_clone", A_CANT, 0);
    class_addmethod(c, as_method(attribute_get_default), "get_default", A_CANT, 0);
    class_addmethod(c, as_method(attribute_set_default), "set_default", A_CANT, 0);
    class_register(nobox, c);
    s_attribute_class = c;

    c = make_attribute_class("attribute_threadspecific", as_method(attribute_threadspecific_new),
                             as_method(attribute_ts_free), sizeof(t_attr_threadspecific));
    class_addmethod(c, as_method(attribute_ts_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, as_method(attribute_ts_size), "size", A_CANT, 0);
    class_addmethod(c, as_method(attribute_ts_clone), "object_clone", A_CANT, 0);
    class_addmethod(c, as_method(attribute_ts_get_default), "get_default", A_CANT, 0);
    class_addmethod(c, as_method(attribute_ts_set_default), "set_default", A_CANT, 0);
    class_register(nobox, c);
    s_attribute_ts_class = c;

    c = make_attribute_class("attr_offset", as_method(attr_offset_new), as_method(attr_offset_free),
                             sizeof(t_attr_offset));
    class_addmethod(c, as_method(attr_offset_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_offset), "offset", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_getoffset), "getoffset", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_clone), "object_clone", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_get_default), "get_default", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_set_default), "set_default", A_CANT, 0);
    class_register(nobox, c);
    s_attr_offset_class = c;

    c = make_attribute_class("attr_offset_array", as_method(attr_offset_array_new),
                             as_method(attr_offset_free), sizeof(t_attr_offset_array));
    class_addmethod(c, as_method(attr_offset_array_offset), "offset", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_getoffset), "getoffset", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_offsetcount), "offsetcount", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_getoffsetcount), "getoffsetcount", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_size), "size", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_getsize), "getsize", A_CANT, 0);
    // Clone and free are shared with attr_offset, because both classes own nothing besides their
    // filters.
    class_addmethod(c, as_method(attr_offset_clone), "object_clone", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_get_default), "get_default", A_CANT, 0);
    class_addmethod(c, as_method(attr_offset_array_set_default), "set_default", A_CANT, 0);
    class_register(nobox, c);
    s_attr_offset_array_class = c;

    // No free method is given, and the generic clone is enough, since the filter holds only
    // numbers and a symbol.
    c = class_new("attr_filter_clip", as_method(attr_filter_clip_new), nullptr, sizeof(t_attr_filter_clip),
                  nullptr, A_CANT, 0);
    class_addmethod(c, as_method(clip_filter), "filter", A_CANT, 0);
    class_addmethod(c, as_method(object_clone_generic), "object_clone", A_CANT, 0);
    // The offset attributes need their class set up above.
    const TypeSyms &t = types();
    // make_clip writes the filter's fields through these attributes. Each declared type must match
    // the C type of its field, as the setter writes that many bytes at the offset.
    class_addattr(
        c, attr_offset_new("type", t.c_symbol, 0, nullptr, nullptr, offsetof(t_attr_filter_clip, type)));
    class_addattr(
        c, attr_offset_new("scale", t.c_float64, 0, nullptr, nullptr, offsetof(t_attr_filter_clip, scale)));
    class_addattr(
        c, attr_offset_new("min", t.c_float64, 0, nullptr, nullptr, offsetof(t_attr_filter_clip, min)));
    class_addattr(
        c, attr_offset_new("max", t.c_float64, 0, nullptr, nullptr, offsetof(t_attr_filter_clip, max)));
    class_addattr(c, attr_offset_new("usescale", t.c_char, 0, nullptr, nullptr,
                                     offsetof(t_attr_filter_clip, usescale)));
    class_addattr(
        c, attr_offset_new("usemin", t.c_char, 0, nullptr, nullptr, offsetof(t_attr_filter_clip, usemin)));
    class_addattr(
        c, attr_offset_new("usemax", t.c_char, 0, nullptr, nullptr, offsetof(t_attr_filter_clip, usemax)));
    class_register(nobox, c);
    s_attr_filter_clip_class = c;

    // The filter holds just the procedure pointer, so it too needs no free method and is cloned by
    // a plain copy.
    c = class_new("attr_filter_proc", as_method(attr_filter_proc_new), nullptr, sizeof(t_attr_filter_proc),
                  nullptr, A_CANT, 0);
    class_addmethod(c, as_method(proc_filter), "filter", A_CANT, 0);
    class_addmethod(c, as_method(proc_filter_setproc), "setproc", A_CANT, 0);
    class_addmethod(c, as_method(proc_filter_getproc), "getproc", A_CANT, 0);
    class_addmethod(c, as_method(object_clone_generic), "object_clone", A_CANT, 0);
    class_register(nobox, c);
    s_attr_filter_proc_class = c;
}

// ---------------------------------------------------------------- the attribute part of attribute objects

namespace
{
// `flag` may combine several bits, and one of them being set is enough for 0. A null attribute
// also gives 0, so it counts as not allowed.
long flag_clear(t_object *attr, uint64_t flag)
{
    return attr && !(reinterpret_cast<t_attr *>(attr)->flags & flag) ? 1 : 0;
}
} // namespace

long attr_canget(t_object *attr)
{
    return flag_clear(attr, attrflag_noget);
}

long attr_canset(t_object *attr)
{
    return flag_clear(attr, attrflag_noset);
}

long attr_usercanget(t_object *attr)
{
    // Either bit denies: an attribute that cannot be read at all is closed to the user too. The
    // "usercanget" message tests the user bit alone.
    return flag_clear(attr, attrflag_noget | attrflag_nouserget);
}

long attr_usercanset(t_object *attr)
{
    return flag_clear(attr, attrflag_noset | attrflag_nouserset);
}

long attr_filterset_wrap_method(void *owner, t_object *attr, long count, t_atom *atoms, method setter)
{
    auto *x = reinterpret_cast<t_attr *>(attr);
    if (!x || !setter)
        return -2;
    // Without a filter the caller's atoms go straight to the setter, with no copy and no limit on
    // their number.
    if (!x->setfilter)
        return method_as<t_attr_setter>(setter)(owner, x, count, atoms);
    // The filter changes atoms in place, so it is given a copy and the caller's array stays as it
    // was.
    t_atom copy[k_filter_atoms];
    const long n = atoms ? std::clamp<long>(count, 0, k_filter_atoms) : 0;
    if (n)
        std::memcpy(copy, atoms, static_cast<size_t>(n) * sizeof(t_atom));
    object_method(x->setfilter, syms().filter, syms().filter, reinterpret_cast<void *>(n), copy, owner, x);
    // An empty set goes on as count 0 with a null array, and the setter applies its own rule:
    // attribute_set clears the value, while attr_offset_set returns -2.
    return method_as<t_attr_setter>(setter)(owner, x, n, n ? copy : nullptr);
}

void attr_object_delete(t_object *attr)
{
    // Frees the filters only; the object and any value it keeps are left to the caller.
    if (attr)
        attr_free_filters(reinterpret_cast<t_attr *>(attr));
}

void attr_object_clone(t_object *source, t_object *copy)
{
    auto *from = reinterpret_cast<t_attr *>(source);
    auto *to = reinterpret_cast<t_attr *>(copy);
    // Copying an attribute onto itself is skipped, because cloning its filters in place would lose
    // the only pointers to the old ones.
    if (!from || !to || from == to)
        return;
    to->name = from->name;
    to->type = from->type;
    to->flags = from->flags;
    to->get = from->get;
    to->set = from->set;
    // Both sides share the filters until clone_filters replaces the copy's pointers. The copy's
    // slots are overwritten without a free, so it must not own filters yet.
    to->getfilter = from->getfilter;
    to->setfilter = from->setfilter;
    clone_filters(to);
}
