// Reaching attributes through their owner: lookup by name (own attributes,
// then the class's, then a class hook), reading and writing as atoms and as C
// values, the "attr_modified" announcement, attribute arguments of new
// objects and attribute entries of dictionaries.
#include "kernel/data/linklist_internal.h"
#include "kernel/object/attributes_internal.h"
#include "kernel/object/object_internal.h"

#include "kernel/object/seams.h"

#include "kiv.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace
{

// Symbols that the code below compares by pointer. gensym returns the same pointer for the same
// text, so == is enough and no strings are compared.
struct Syms {
    t_symbol *attributes, *attr_modified, *attr_deleted, *attr_get, *attr_gettarget, *attr_getnames, *newobj,
        *dumpout, *typedfun, *atomarray, *style, *parameter_enable, *hashP, *empty;
};

const Syms &syms()
{
    // Built on the first call, because gensym needs a running symbol table; C++ makes the
    // initialisation of a local static thread-safe. The initialisers are matched to the fields by
    // position only, so a new symbol has to go into the same place in Syms and in this list.
    static const Syms s = {gensym("attributes"),
                           gensym("attr_modified"),
                           gensym("attr_deleted"),
                           gensym("attr_get"),
                           gensym("attr_gettarget"),
                           gensym("attr_getnames"),
                           gensym("newobj"),
                           gensym("dumpout"),
                           gensym("typedfun"),
                           gensym("atomarray"),
                           gensym("style"),
                           gensym("parameter_enable"),
                           gensym("#P"),
                           gensym("")};
    return s;
}

// Size of the stack buffers used for setting arrays and for parsing lists of names. write_array
// refuses anything longer, while object_attr_touch_parse copes with an array allocated elsewhere.
constexpr long k_stack_atoms = 256;

// The class hooks are looked up once per class and kept in the class
// record's spare words: null means not looked up yet, s_absent that the class
// has none.
char s_absent_marker;
// The address of a private variable can't equal the address of any method, so it can share a slot
// with real method pointers.
void *const s_absent = &s_absent_marker;

enum class Hook { get, gettarget, getnames };

// Returns the class's hook of the given kind, or null when it has none. obj serves only for the
// first lookup; the answer is stored in the class and holds for all its objects, so a hook added
// to the class after that is not seen.
method class_hook(t_object *obj, t_kivclass *c, Hook which)
{
    void **slot = which == Hook::get         ? &c->reserved1
                  : which == Hook::gettarget ? &c->reserved2
                                             : &c->reserved3;
    // No lock is taken. Two threads that both find the slot empty each do the lookup and store
    // what they found; the acquire here pairs with the release below.
    void *cached = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (!cached) {
        t_symbol *sel = which == Hook::get         ? syms().attr_get
                        : which == Hook::gettarget ? syms().attr_gettarget
                                                   : syms().attr_getnames;
        method fn = zgetfn(obj, sel);
        // A failed lookup is stored as the marker, not as null, otherwise every later call for a
        // class without the hook would search again.
        cached = fn ? reinterpret_cast<void *>(fn) : s_absent;
        __atomic_store_n(slot, cached, __ATOMIC_RELEASE);
    }
    return cached == s_absent ? nullptr : as_method(cached);
}

// The side record mirrors the "attributes" entry, which spares the hashing.
t_hashtab *own_table(t_object *obj)
{
    t_obex_side *side = object_obex_side(obj);
    return side ? side->attributes : nullptr;
}

// A box is recognised by its class name symbol alone. It matters because attributes of the object
// inside a box can be reached through the box.
bool is_box(t_object *obj)
{
    return object_classname(obj) == syms().newobj;
}

// The attribute of `name` on obj, or on the object obj's box holds. *holder
// is the object that has the attribute.
t_object *find_attr(t_object *obj, t_symbol *name, t_object **holder)
{
    *holder = obj;
    // The box's own attributes come first, so a name that both the box and the held object have
    // means the box's. When nothing is found, *holder stays obj.
    t_object *attr = object_attr_get(obj, name);
    if (!attr && is_box(obj)) {
        // the patcher layer answers which object a box holds
        t_object *held = objseam_patcher_box_getobject(obj);
        // The test against obj avoids a second, useless lookup when a box answers with itself.
        if (held && held != obj) {
            attr = object_attr_get(held, name);
            if (attr)
                *holder = held;
        }
    }
    return attr;
}

// The value that read_first starts from, so that an attribute with no values reads as the integer
// 0.
t_atom one_long_zero()
{
    t_atom a;
    a.type = A_LONG;
    a.value.w_long = 0;
    return a;
}

// Reads the first value into a one-atom array of our own, never allocating.
bool read_first(t_object *obj, t_symbol *name, t_atom *out)
{
    *out = one_long_zero();
    // Going in, count and atoms offer the getter room for one atom at out; coming back, they say
    // what it really delivered and where.
    long count = 1;
    t_atom *atoms = out;
    if (!obj || !name || object_attr_getvalueof(obj, name, &count, &atoms) != 0)
        return false;
    // A changed pointer means the getter allocated an array, which is now ours to free. Its first
    // atom is copied before that; with a count of 0, out keeps the zero it started with.
    if (atoms != out) {
        // a getter that ignored the caller's array
        if (count > 0 && atoms)
            *out = atoms[0];
        if (atoms)
            sysmem_freeptr(atoms);
    }
    return true;
}

// Sets the attribute to one value.
long write_one(t_object *obj, t_symbol *name, t_atom *a)
{
    // A missing object or name gives -1, the same answer object_attr_setvalueof gives for an
    // attribute it can't find.
    if (!obj || !name)
        return -1;
    return object_attr_setvalueof(obj, name, 1, a);
}

// Common body of the array getters. It returns the number of values the attribute has, not the
// number copied: with a limit of 4 and an attribute of 6 values, 4 are written and 6 is returned.
// A caller must cap the result at its own limit before looping over values. With values null it
// only reports the count.
template <typename T, typename Convert>
long read_array(t_object *obj, t_symbol *name, long limit, T *values, Convert convert)
{
    // A count of 0 with a null pointer offers no buffer, so the getter has to supply the array,
    // which is freed here after the conversion.
    long count = 0;
    t_atom *atoms = nullptr;
    if (!obj || !name || object_attr_getvalueof(obj, name, &count, &atoms) != 0)
        return 0;
    if (values && atoms)
        for (long i = 0; i < std::min(limit, count); i++)
            values[i] = convert(atoms + i);
    if (atoms && count)
        sysmem_freeptr(atoms);
    return count;
}

// Common body of the array setters. It returns -1 for a missing argument and -2 for a count
// outside 0 to 256, and otherwise whatever the attribute's setter answers.
template <typename T, typename Fill>
long write_array(t_object *obj, t_symbol *name, long count, const T *values, Fill fill)
{
    if (!obj || !name || !values)
        return -1;
    // Too long an array is refused whole, not cut short: 256 values are set, 257 leave the
    // attribute untouched. A count of 0 passes and sets an empty list.
    if (count < 0 || count > k_stack_atoms)
        return -2;
    // The atoms live only until this function returns, so a setter has to copy what it wants to
    // keep.
    t_atom atoms[k_stack_atoms];
    for (long i = 0; i < count; i++)
        fill(atoms + i, values[i]);
    return object_attr_setvalueof(obj, name, count, atoms);
}

// Tells whether an atom is an attribute name such as "@size", and if name is given stores the
// symbol without the sign, here "size". A lone "@" does not count and is treated as an ordinary
// value.
bool is_attr_arg(const t_atom *a, t_symbol **name)
{
    if (a->type != A_SYM || !a->value.w_sym || !a->value.w_sym->name)
        return false;
    const char *text = a->value.w_sym->name;
    if (text[0] != '@' || !text[1])
        return false;
    if (name)
        *name = gensym(text + 1);
    return true;
}

// Splits "@name values..." runs; fn(name, count, values) for each.
template <typename Fn> void each_attr_arg(short ac, t_atom *av, Fn fn)
{
    if (!av || ac <= 0)
        return;
    long i = 0;
    // Values before the first name belong to no attribute and are skipped. For "5 @size 10 20
    // @hidden" the 5 is dropped, then fn gets "size" with 2 values and "hidden" with 0.
    while (i < ac && !is_attr_arg(av + i, nullptr))
        i++;
    while (i < ac) {
        t_symbol *name = nullptr;
        is_attr_arg(av + i, &name);
        long j = i + 1;
        while (j < ac && !is_attr_arg(av + j, nullptr))
            j++;
        // With a count of 0 the values pointer is the next name or lies just past the end of av,
        // so fn must look at count before it reads.
        fn(name, j - i - 1, av + i + 1);
        i = j;
    }
}

// The rest of object_attr_setvalueof once attr is found in holder.
long set_found(t_object *obj, t_object *holder, t_object *attr, t_symbol *name, long count, t_atom *atoms)
{
    // The target is asked of the holder, not of obj: for an attribute reached through a box, the
    // held object decides whose data the setter changes.
    t_object *target = object_attr_gettarget(holder, name);
    // Accessor 0 is the setter and 1 the getter. Without a setter nothing has changed yet, so this
    // returns before the dirty flag is set or anyone is notified.
    auto fn = method_as<t_attr_setter>(attr_accessor(reinterpret_cast<t_attr *>(attr), 0));
    if (!fn)
        return -1;
    // The setter runs first, so that whoever hears "attr_modified" reads the new value and finds
    // the dirty flag already set. Its result does not affect the steps after it; it is only handed
    // back.
    const long result = fn(target, attr, count, atoms);
    attr_flags_set(reinterpret_cast<t_attr *>(attr), attrflag_dirty);
    // Reached through a box, the box speaks for what it holds; otherwise a
    // separate target hears it as well.
    object_notify(obj, syms().attr_modified, attr);
    if (holder == obj && target && target != obj)
        object_notify(target, syms().attr_modified, attr);
    return result;
}

// Context for apply_dictionary_entry, passed through the untyped argument of dictionary_funall. It
// lives on the caller's stack for the length of the walk.
struct DictApply {
    t_object *obj;
};

// Called for each dictionary entry; sets the attribute of the same name if the object has one that
// may come from a dictionary. Keys that match no attribute are passed over silently, as a
// dictionary may hold other things too.
t_atom_long apply_dictionary_entry(void *entry, void *arg)
{
    auto *apply = static_cast<DictApply *>(arg);
    auto *e = static_cast<t_dictionary_entry *>(entry);
    t_symbol *key = dictionary_entry_getkey(e);
    // "parameter_enable" is left to object_attr_parameter_process, which attr_dictionary_process
    // calls once all the other entries are in.
    if (!key || key == syms().style || key == syms().parameter_enable)
        return 0;
    t_object *attr = object_attr_get(apply->obj, key);
    if (!attr || (reinterpret_cast<t_attr *>(attr)->flags & attrflag_nodictionary))
        return 0;
    t_atom value;
    dictionary_entry_getvalue(e, &value);
    // An array is normally spread into separate values for the setter. An attribute whose own
    // "atomarray" attribute is nonzero gets the array object itself instead, as one atom, through
    // the code further down.
    if (atomisatomarray(&value) && !object_attr_getlong(attr, syms().atomarray)) {
        auto *array = static_cast<t_atomarray *>(atom_getobj(&value));
        long count = 0;
        t_atom *atoms = nullptr;
        atomarray_getatoms(array, &count, &atoms);
        // String objects inside the array are turned into plain atoms in place before the setter
        // sees them.
        for (long i = 0; i < count; i++)
            string_toatom(atoms + i);
        set_found(apply->obj, apply->obj, attr, key, count, atoms);
        return 0;
    }
    // A string object becomes a symbol, and a symbol atom with a null pointer becomes the empty
    // symbol, so a setter that reads the symbol's name has one to read.
    if (atomisstring(&value)) {
        atom_setsym(&value, atom_getsym(&value));
    } else if (value.type == A_SYM && !value.value.w_sym) {
        atom_setsym(&value, syms().empty);
    }
    // attr is what object_attr_setvalueof would find: the object's own
    // lookup comes first there too.
    set_found(apply->obj, apply->obj, attr, key, 1, &value);
    return 0;
}

// Context for check_dictionary_entry, used in the same way as DictApply.
struct DictCheck {
    t_object *obj;
};

// Reports a key that names no attribute of the object, or one that is barred from dictionaries.
// Nothing is set. Unlike when applying, "style" and "parameter_enable" get no exemption here, only
// "#P" does.
t_atom_long check_dictionary_entry(void *entry, void *arg)
{
    auto *check = static_cast<DictCheck *>(arg);
    t_symbol *key = dictionary_entry_getkey(static_cast<t_dictionary_entry *>(entry));
    if (!key || key == syms().hashP)
        return 0;
    t_object *attr = object_attr_get(check->obj, key);
    if (!attr || (reinterpret_cast<t_attr *>(attr)->flags & attrflag_nodictionary))
        object_error(check->obj, "invalid attribute %s", key->name);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- lookup

t_object *object_attr_get(t_object *obj, t_symbol *name)
{
    // The order of the three steps is the precedence: an object's own attribute hides one of the
    // same name in its class, and the class hook is asked only when both tables fail.
    if (!obj)
        return nullptr;
    t_kivclass *c = object_class(obj);
    if (!c)
        return nullptr;
    t_object *attr = nullptr;
    // obex_side_mayholdattr comes before the hash lookup, so a name it rules out never costs a
    // search of the object's own table.
    if (t_obex_side *side = object_obex_side(obj); side && side->attributes &&
                                                   obex_side_mayholdattr(side, name) &&
                                                   hashtab_lookup(side->attributes, name, &attr) == 0 && attr)
        return attr;
    if (c->attributes && hashtab_lookup(c->attributes, name, &attr) == 0 && attr)
        return attr;
    if (method hook = class_hook(obj, c, Hook::get))
        return static_cast<t_object *>(hook(obj, name));
    return nullptr;
}

// Names the object whose data an attribute's accessors work on. That is obj itself unless the
// class has an "attr_gettarget" hook, whose answer is returned as it is.
t_object *object_attr_gettarget(t_object *obj, t_symbol *name)
{
    if (!obj)
        return nullptr;
    t_kivclass *c = object_class(obj);
    if (c)
        if (method hook = class_hook(obj, c, Hook::gettarget))
            return static_cast<t_object *>(hook(obj, name));
    return obj;
}

// Gives the names of all attributes of an object in a new array that the caller frees.
long object_attr_getnames(t_object *obj, long *count, t_symbol ***names)
{
    if (!obj || !count || !names)
        return -2;
    t_kivclass *c = object_class(obj);
    // On this path count and names are not written, so callers set them to 0 and null before the
    // call, as object_attr_cleanall does.
    if (!c || (c->flags & CLASS_FLAG_NOATTRIBUTES))
        return 0;
    if (method hook = class_hook(obj, c, Hook::getnames))
        return reinterpret_cast<long>(hook(obj, count, names));

    t_atom_long nclass = 0, nown = 0;
    t_symbol **classnames = nullptr, **ownnames = nullptr;
    if (c->attributes)
        hashtab_getkeys(c->attributes, &nclass, &classnames);
    t_hashtab *own = own_table(obj);
    if (own)
        hashtab_getkeys(own, &nown, &ownnames);
    *count = 0;
    *names = nullptr;
    // An upper limit, since names in both tables are counted twice. With class names a, b and own
    // names b, c, room for 4 is allocated and 3 names come back: a, b, c.
    const long total = nclass + nown;
    if (total > 0) {
        *names = static_cast<t_symbol **>(sysmem_newptr(total * static_cast<long>(sizeof(t_symbol *))));
        if (*names) {
            long n = 0;
            for (long i = 0; i < nclass; i++)
                (*names)[n++] = classnames[i];
            for (long i = 0; i < nown; i++) {
                t_object *dummy = nullptr;
                // An own attribute that replaces a class one is already in the list under the
                // class's name, so each name appears once.
                if (c->attributes && hashtab_lookup(c->attributes, ownnames[i], &dummy) == 0)
                    continue;
                (*names)[n++] = ownnames[i];
            }
            *count = n;
            // No empty array is handed out: a count of 0 goes with a null pointer, and the caller
            // has nothing to free.
            if (!n) {
                sysmem_freeptr(*names);
                *names = nullptr;
            }
        }
    }
    if (classnames)
        sysmem_freeptr(classnames);
    if (ownnames)
        sysmem_freeptr(ownnames);
    return 0;
}

// Finds the accessor that a message selector stands for: "size" gives the setter of attribute
// size, "getsize" its getter. The class's attributes are tried before the object's own, the
// reverse of object_attr_get.
method object_attr_method(t_object *obj, t_symbol *sel, t_object **attr, long *isget)
{
    t_object *found = nullptr;
    long get = 0;
    // The results are cleared first and filled in only on success, so after a null return they
    // read as null and 0.
    if (attr)
        *attr = nullptr;
    if (isget)
        *isget = 0;
    t_kivclass *c = obj ? object_class(obj) : nullptr;
    if (!c || !sel || (c->flags & CLASS_FLAG_NOATTRIBUTES))
        return nullptr;
    method fn = class_attr_method(c, sel, &found, &get);
    // class_attr_method may have written to found and get even though it gave no accessor, so both
    // are reset before the own table is searched.
    if (!fn) {
        found = nullptr;
        get = 0;
        if (t_hashtab *own = own_table(obj)) {
            const char *text = sel->name;
            // the same rule as for the class's attributes
            if (text && std::strncmp(text, "get", 3) == 0) {
                get = 1;
                // The text after "get" is the attribute name, so "getsize" looks up "size".
                if (hashtab_lookup(own, gensym(text + 3), &found) != 0)
                    found = nullptr;
            } else if (hashtab_lookup(own, sel, &found) != 0) {
                found = nullptr;
            }
            if (found)
                fn = attr_accessor(reinterpret_cast<t_attr *>(found), get);
        }
    }
    if (!fn)
        return nullptr;
    if (attr)
        *attr = found;
    if (isget)
        *isget = get;
    return fn;
}

// Asks the attribute object itself. An unknown name gives 0, the same as a refusal, and a box is
// not searched for the object it holds.
long object_attr_usercanset(t_object *obj, t_symbol *name)
{
    t_object *attr = object_attr_get(obj, name);
    return attr ? reinterpret_cast<long>(object_method(attr, gensym("usercanset"))) : 0;
}

long object_attr_usercanget(t_object *obj, t_symbol *name)
{
    t_object *attr = object_attr_get(obj, name);
    return attr ? reinterpret_cast<long>(object_method(attr, gensym("usercanget"))) : 0;
}

// ---------------------------------------------------------------- values as atoms

long object_attr_getvalueof(t_object *obj, t_symbol *name, long *count, t_atom **atoms)
{
    if (!obj)
        return -1;
    t_object *holder = nullptr;
    t_object *attr = find_attr(obj, name, &holder);
    if (!attr)
        return -1;
    // As in set_found, the target comes from the holder, so reading and writing through a box
    // reach the same object.
    t_object *target = object_attr_gettarget(holder, name);
    auto fn = method_as<t_attr_getter>(attr_accessor(reinterpret_cast<t_attr *>(attr), 1));
    if (!fn)
        return -1;
    // count and atoms go to the getter untouched: a caller can offer a buffer or pass 0 and null
    // to be given an array, and the getter's result is returned as it is.
    return fn(target, attr, count, atoms);
}

// Works out once per object whether its attributes can be read without the box and target steps,
// so that place and get can skip them on each read.
t_attr_peeker::t_attr_peeker(t_object *o) : obj(o)
{
    static t_symbol *const s_forward = gensym("attr_forward");
    t_kivclass *c = o ? object_class(o) : nullptr;
    if (!c)
        return;
    // Direct reading is right only if the holder and the target are both the object itself: it
    // must not be a box, and its class must have no "attr_gettarget" hook. Otherwise place always
    // answers false.
    direct = !is_box(o) && !class_hook(o, c, Hook::gettarget);
    // An object with an "attr_forward" method names another object and, through the pointer, the
    // getter that passes reads on to it. place compares an attribute's getter with that one to go
    // straight to the other object.
    if (method m = direct ? zgetfn(o, s_forward) : nullptr) {
        method getter = nullptr;
        t_object *to = static_cast<t_object *>(m(o, &getter));
        t_kivclass *tc = to ? object_class(to) : nullptr;
        // The other object is read with object_attr_getvalueof: the same
        // direct look-up must hold for it.
        if (tc && getter && !is_box(to) && !class_hook(to, tc, Hook::gettarget)) {
            forward = to;
            forwarder = getter;
        }
    }
}

// Finds where a value is to be read: the attribute and the object its getter is called on. False
// means no direct place was found, and *at is then left unwritten.
bool t_attr_peeker::place(t_symbol *name, t_place *at) const
{
    if (!direct || !name || !at)
        return false;
    auto *a = reinterpret_cast<t_attr *>(object_attr_get(obj, name));
    if (!a)
        return false;
    // Only an attribute that uses the forwarding getter may be read at the other object. One with
    // a getfilter stays here, since going around it would lose what the filter does to the value.
    if (forward && a->get == forwarder && !a->getfilter) {
        // Looked up by the attribute's own name, which need not be the name it was asked for when
        // a class hook found it.
        auto *to = reinterpret_cast<t_attr *>(object_attr_get(forward, a->name));
        if (!to)
            return false;
        *at = {forward, to};
        return true;
    }
    *at = {obj, a};
    return true;
}

// Reads from a place found by place, with the same accessor that object_attr_getvalueof would use;
// the owner takes the part of the target. Gives -1 when the attribute has no getter.
long t_attr_peeker::get(const t_place &at, long *count, t_atom **atoms)
{
    auto fn = method_as<t_attr_getter>(attr_accessor(at.attr, 1));
    return fn ? fn(at.owner, at.attr, count, atoms) : -1;
}

long object_attr_setvalueof(t_object *obj, t_symbol *name, long count, t_atom *atoms)
{
    if (!obj)
        return -1;
    t_object *holder = nullptr;
    t_object *attr = find_attr(obj, name, &holder);
    if (!attr)
        return -1;
    return set_found(obj, holder, attr, name, count, atoms);
}

namespace
{

// Sets atoms made by a producer, then frees them.
template <typename Make> long set_made(t_object *obj, t_symbol *name, Make make)
{
    long count = 0;
    t_atom *atoms = nullptr;
    // The producer starts from 0 and null and so has to supply its own array. If it makes nothing,
    // the attribute is still set, with no values.
    make(&count, &atoms);
    const long result = object_attr_setvalueof(obj, name, count, atoms);
    // Freed as soon as the setter returns, which therefore can't keep a pointer into the array.
    if (atoms && count)
        sysmem_freeptr(atoms);
    return result;
}

} // namespace

// Sets the attribute from text, such as "10 20" for two values, which atom_setparse splits into
// atoms.
long object_attr_setparse(t_object *obj, t_symbol *name, const char *text)
{
    return set_made(obj, name, [&](long *ac, t_atom **av) { atom_setparse(ac, av, text); });
}

long object_attr_setbinbuf(t_object *obj, t_symbol *name, struct _binbuf *b)
{
    return set_made(obj, name, [&](long *ac, t_atom **av) { atom_setbinbuf(ac, av, b); });
}

long object_attr_setattrval(t_object *obj, t_symbol *name, t_symbol *attrname, t_object *other)
{
    return set_made(obj, name, [&](long *ac, t_atom **av) { atom_setattrval(ac, av, attrname, other); });
}

long object_attr_setobjval(t_object *obj, t_symbol *name, t_object *other)
{
    return set_made(obj, name, [&](long *ac, t_atom **av) { atom_setobjval(ac, av, other); });
}

long object_attr_setformat(t_object *obj, t_symbol *name, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The lambda takes args by reference and uses it up, which is sound because set_made calls its
    // producer exactly once. va_end must wait until set_made has returned.
    const long result =
        set_made(obj, name, [&](long *ac, t_atom **av) { atom_setformat_va(ac, av, fmt, args); });
    va_end(args);
    return result;
}

// Marks an attribute dirty and announces it without calling its setter, for a value that was
// changed directly. Only attributes of obj itself are found, not those of an object in a box.
long object_attr_touch(t_object *obj, t_symbol *name)
{
    t_object *attr = object_attr_get(obj, name);
    if (!attr)
        return -1;
    attr_flags_set(reinterpret_cast<t_attr *>(attr), attrflag_dirty);
    return object_notify(obj, syms().attr_modified, attr);
}

long object_attr_touch_parse(t_object *obj, const char *text)
{
    t_atom buffer[k_stack_atoms];
    // Offers atom_setparse the stack buffer. If atoms points elsewhere afterwards, the array was
    // allocated and is freed at the end.
    long count = k_stack_atoms;
    t_atom *atoms = buffer;
    if (text)
        atom_setparse(&count, &atoms, text);
    else
        count = 0;
    for (long i = 0; i < count; i++)
        object_attr_touch(obj, atom_getsym(atoms + i));
    if (atoms != buffer && atoms)
        sysmem_freeptr(atoms);
    return -1;
}

// Answers a "get" message by sending the value out through the object's "dumpout" method, with the
// attribute name as the selector.
void object_attr_getdump(t_object *obj, t_symbol *sel, long, t_atom *)
{
    if (!obj || !sel || !sel->name || std::strlen(sel->name) < 3)
        return;
    // Checked before the value is read, so an object with no dumpout never runs the getter for
    // nothing.
    method dumpout = zgetfn(obj, syms().dumpout);
    if (!dumpout)
        return;
    // Skips the three letters of "get", so "getsize" reports "size". The length test above keeps
    // this inside the string; the letters themselves are not compared.
    t_symbol *name = gensym(sel->name + 3);
    long count = 0;
    t_atom *atoms = nullptr;
    if (object_attr_getvalueof(obj, name, &count, &atoms) == 0)
        dumpout(obj, name, static_cast<long>(static_cast<short>(count)), atoms);
    if (atoms && count)
        sysmem_freeptr(atoms);
}

// A setter that passes the values to a typed method. The method object is held in the attribute's
// own "typedfun" attribute, and the first type code of its entry decides how the method is called.
long attr_typedfun_set(void *owner, t_object *attr, long count, t_atom *atoms)
{
    if (!attr)
        return -2;
    t_object *mo = object_attr_getobj(attr, syms().typedfun);
    t_messlist *entry = mo ? method_object_getmesslist(reinterpret_cast<t_method_object *>(mo)) : nullptr;
    if (!entry) {
        error("attr_typedfun_set: no method object");
        return 0;
    }
    // Made unsigned so that the comparisons with the type codes do not depend on whether plain
    // char is signed.
    const unsigned char first = static_cast<unsigned char>(entry->type[0]);
    // These types take the argument list as it stands, so the function is called directly with
    // selector, count and atoms. Typed argument lists go through typedmess_fun below.
    if (first == A_GIMME || (first >= A_DEFER && first <= A_USURP_LOW)) {
        if (entry->fun)
            entry->fun(owner, entry->sym, count, atoms);
    } else if (first == A_CANT || first == A_GIMMEBACK) {
        // not callable with atoms
    } else {
        typedmess_fun(static_cast<t_object *>(owner), entry, entry->sym, static_cast<short>(count), atoms);
    }
    return 0;
}

// ---------------------------------------------------------------- values as C types

long object_attr_getlong(t_object *obj, t_symbol *name)
{
    t_atom a;
    return read_first(obj, name, &a) ? atom_getlong(&a) : 0;
}

double object_attr_getfloat(t_object *obj, t_symbol *name)
{
    t_atom a;
    return read_first(obj, name, &a) ? atom_getfloat(&a) : 0.0;
}

t_symbol *object_attr_getsym(t_object *obj, t_symbol *name)
{
    t_atom a;
    return read_first(obj, name, &a) ? atom_getsym(&a) : nullptr;
}

long object_attr_getchar(t_object *obj, t_symbol *name)
{
    t_atom a;
    // The low byte is read as signed: a stored 200 comes back as -56. object_attr_getchar_array
    // reads bytes as unsigned and gives 200.
    return read_first(obj, name, &a) ? static_cast<long>(static_cast<int8_t>(atom_getlong(&a))) : 0;
}

t_object *object_attr_getobj(t_object *obj, t_symbol *name)
{
    t_atom a;
    return read_first(obj, name, &a) ? static_cast<t_object *>(atom_getobj(&a)) : nullptr;
}

long object_attr_setlong(t_object *obj, t_symbol *name, long value)
{
    t_atom a;
    atom_setlong(&a, value);
    return write_one(obj, name, &a);
}

long object_attr_setfloat(t_object *obj, t_symbol *name, double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    return write_one(obj, name, &a);
}

long object_attr_setsym(t_object *obj, t_symbol *name, t_symbol *value)
{
    t_atom a;
    atom_setsym(&a, value);
    return write_one(obj, name, &a);
}

long object_attr_setobj(t_object *obj, t_symbol *name, t_object *value)
{
    t_atom a;
    atom_setobj(&a, value);
    return write_one(obj, name, &a);
}

long object_attr_setchar(t_object *obj, t_symbol *name, char value)
{
    t_atom a;
    // The cast makes the stored number the same on platforms where plain char is unsigned: the
    // byte 0xC8 is stored as -56 everywhere.
    atom_setlong(&a, static_cast<signed char>(value));
    return write_one(obj, name, &a);
}

long object_attr_getlong_array(t_object *obj, t_symbol *name, long limit, long *values)
{
    return read_array(obj, name, limit, values,
                      [](const t_atom *a) { return static_cast<long>(atom_getlong(a)); });
}

long object_attr_getchar_array(t_object *obj, t_symbol *name, long limit, unsigned char *values)
{
    // Keeps only the low 8 bits, as an unsigned byte: 300 becomes 44 and -56 becomes 200.
    return read_array(obj, name, limit, values,
                      [](const t_atom *a) { return static_cast<unsigned char>(atom_getlong(a)); });
}

long object_attr_getfloat_array(t_object *obj, t_symbol *name, long limit, float *values)
{
    return read_array(obj, name, limit, values,
                      [](const t_atom *a) { return static_cast<float>(atom_getfloat(a)); });
}

long object_attr_getdouble_array(t_object *obj, t_symbol *name, long limit, double *values)
{
    return read_array(obj, name, limit, values, [](const t_atom *a) { return atom_getfloat(a); });
}

long object_attr_getsym_array(t_object *obj, t_symbol *name, long limit, t_symbol **values)
{
    return read_array(obj, name, limit, values, [](const t_atom *a) { return atom_getsym(a); });
}

long object_attr_setlong_array(t_object *obj, t_symbol *name, long count, const long *values)
{
    return write_array(obj, name, count, values, [](t_atom *a, long v) { atom_setlong(a, v); });
}

long object_attr_setchar_array(t_object *obj, t_symbol *name, long count, const unsigned char *values)
{
    // Bytes are stored as 0 to 255, unlike in object_attr_setchar, which stores them signed.
    return write_array(obj, name, count, values, [](t_atom *a, unsigned char v) { atom_setlong(a, v); });
}

long object_attr_setfloat_array(t_object *obj, t_symbol *name, long count, const float *values)
{
    return write_array(obj, name, count, values, [](t_atom *a, float v) { atom_setfloat(a, v); });
}

long object_attr_setdouble_array(t_object *obj, t_symbol *name, long count, const double *values)
{
    return write_array(obj, name, count, values, [](t_atom *a, double v) { atom_setfloat(a, v); });
}

long object_attr_setsym_array(t_object *obj, t_symbol *name, long count, t_symbol *const *values)
{
    return write_array(obj, name, count, values, [](t_atom *a, t_symbol *v) { atom_setsym(a, v); });
}

// ---------------------------------------------------------------- arguments and dictionaries

long attr_args_offset(short ac, t_atom *av)
{
    if (!av || ac <= 0)
        return ac < 0 ? 0 : ac;
    for (short i = 0; i < ac; i++)
        if (is_attr_arg(av + i, nullptr))
            return i;
    return ac;
}

// Applies the attribute arguments of a new object, in the order they were typed, so a name given
// twice ends with its last values.
void attr_args_process(t_object *obj, short ac, t_atom *av)
{
    if (!obj)
        return;
    each_attr_arg(ac, av, [&](t_symbol *name, long count, t_atom *values) {
        // An unknown name and an attribute the user may not set both answer 0 and lead to the same
        // error; the remaining arguments are still processed.
        if (object_attr_usercanset(obj, name))
            object_method(obj, name, reinterpret_cast<void *>(count), values);
        else
            error("%s: \"%s\" is not a valid attribute argument", object_classname(obj)->name, name->name);
    });
}

// Stores the same arguments in a dictionary instead of applying them. A name with several values
// becomes an array, one with a single value a plain entry, and one with none is left out.
void attr_args_dictionary(t_dictionary *d, short ac, t_atom *av)
{
    if (!d)
        return;
    each_attr_arg(ac, av, [&](t_symbol *name, long count, t_atom *values) {
        if (count > 1)
            dictionary_appendatoms(d, name, count, values);
        else if (count == 1)
            dictionary_appendatom(d, name, values);
    });
}

void attr_dictionary_process(t_object *obj, t_dictionary *d)
{
    if (!obj || !d)
        return;
    DictApply apply{obj};
    // The order matters: the entries first, then "parameter_enable", which the walk skipped, and
    // the clean-up last, because every set marks its attribute dirty and freshly loaded values
    // should not count as changes.
    dictionary_funall(d, as_method(apply_dictionary_entry), &apply);
    object_attr_parameter_process(obj, d);
    object_attr_cleanall(obj);
}

void attr_dictionary_check(t_object *obj, t_dictionary *d)
{
    if (!obj || !d)
        return;
    DictCheck check{obj};
    dictionary_funall(d, as_method(check_dictionary_entry), &check);
}

// Does its work only if the object has the "parameter_enable" attribute and the dictionary an
// entry for it; otherwise the attribute keeps its value.
void object_attr_parameter_process(t_object *obj, t_dictionary *d)
{
    t_symbol *key = syms().parameter_enable;
    if (obj && d && object_attr_get(obj, key) && dictionary_hasentry(d, key))
        dictionary_getattribute(d, key, key, obj);
}

// Clears the dirty flag on the object's attributes. The flag of a class attribute sits in the
// attribute, which all objects of the class share, so clearing it here clears it for them too.
long object_attr_cleanall(t_object *obj)
{
    t_kivclass *c = obj ? object_class(obj) : nullptr;
    if (!c || (c->flags & CLASS_FLAG_NOATTRIBUTES))
        return 0;
    // A class that answers for its names or its attributes is asked for each.
    if (class_hook(obj, c, Hook::getnames) || class_hook(obj, c, Hook::get)) {
        // These must start at 0 and null, since object_attr_getnames has a path that leaves them
        // as they are.
        long count = 0;
        t_symbol **names = nullptr;
        object_attr_getnames(obj, &count, &names);
        for (long i = 0; i < count; i++)
            attr_flags_clear(reinterpret_cast<t_attr *>(object_attr_get(obj, names[i])), attrflag_dirty);
        if (names)
            sysmem_freeptr(names);
        return 0;
    }
    // Otherwise the attributes are the object's own and those of its class
    // that none of its own replaces: walked in place, as every new box from
    // a document comes through here.
    t_hashtab *own = own_table(obj);
    if (t_hashtab *table = c->attributes) {
        // Most class attributes are clean already, and a class has many:
        // each slot is read under one hold of its lock for the dirty ones,
        // which are then cleared unless an own attribute replaces them.
        struct Dirty {
            struct {
                t_symbol *key;
                t_attr *attr;
            } found[32];
            // Only the first count places of found are ever filled or read, so just count and more
            // are set for each slot and the array is left uninitialised.
            int count;
            bool more;
        };
        for (t_atom_long i = 0; i < table->slotcount && table->slots; ++i) {
            t_linklist *list = table->slots[i];
            if (!list)
                continue;
            Dirty dirty;
            dirty.count = 0;
            dirty.more = false;
            linklist_peekall(
                list,
                [](void *element, void *arg) {
                    auto *e = static_cast<t_hashtab_entry *>(element);
                    auto *attr = reinterpret_cast<t_attr *>(e->value);
                    auto *d = static_cast<Dirty *>(arg);
                    // A relaxed read will do: only this one bit is looked at, and no other data
                    // depends on having seen it.
                    if (!attr || !(__atomic_load_n(&attr->flags, __ATOMIC_RELAXED) & attrflag_dirty))
                        return;
                    if (d->count < 32)
                        d->found[d->count++] = {e->key, attr};
                    else
                        d->more = true;
                },
                &dirty);
            // With 40 dirty attributes in a slot, 32 are noted and more is set; the notes are then
            // dropped and the whole list is walked again, so none of the 40 is missed.
            if (dirty.more) {
                // More dirty ones than were noted: the slot is walked as any
                // list is, a call at a time.
                linklist_funall(
                    list,
                    [](void *element, void *arg) -> t_atom_long {
                        auto *e = static_cast<t_hashtab_entry *>(element);
                        t_object *mine = nullptr;
                        auto *mine_table = static_cast<t_hashtab *>(arg);
                        if (!mine_table || hashtab_lookup(mine_table, e->key, &mine) != 0 || !mine)
                            attr_flags_clear(reinterpret_cast<t_attr *>(e->value), attrflag_dirty);
                        return 0;
                    },
                    own);
                continue;
            }
            for (int k = 0; k < dirty.count; k++) {
                t_object *mine = nullptr;
                // A class attribute that an own one replaces keeps its flag, because it is not an
                // attribute of this object.
                if (!own || hashtab_lookup(own, dirty.found[k].key, &mine) != 0 || !mine)
                    attr_flags_clear(dirty.found[k].attr, attrflag_dirty);
            }
        }
    }
    // The own attributes are cleared in any case, even when the class has no attribute table.
    if (own)
        hashtab_funall(
            own,
            [](t_hashtab_entry *e, void *) -> t_atom_long {
                attr_flags_clear(reinterpret_cast<t_attr *>(e->value), attrflag_dirty);
                return 0;
            },
            nullptr);
    return 0;
}

// ---------------------------------------------------------------- own attributes

long object_deleteattr(t_object *obj, t_symbol *name)
{
    // Results: -2 for a missing argument, -1 when the object has no attributes of its own, 0
    // otherwise, even if the name was not among them. Class attributes are never removed here.
    if (!obj || !name)
        return -2;
    if (!object_obex_get(obj))
        return -1;
    t_hashtab *own = own_table(obj);
    if (!own)
        return -1;
    t_object *attr = nullptr;
    if (hashtab_lookup(own, name, &attr) == 0) {
        // Announced before the entry is deleted, while the attribute still exists and listeners
        // can use the pointer.
        object_notify(obj, syms().attr_deleted, attr);
        hashtab_delete(own, name);
    }
    return 0;
}

// Takes an own attribute out of the table without the "attr_deleted" announcement.
// hashtab_chuckkey removes the entry but does not free the attribute, so whoever holds it stays
// responsible for it.
long object_chuckattr(t_object *obj, t_symbol *name)
{
    if (!obj || !name)
        return -2;
    if (!object_obex_get(obj))
        return -1;
    t_hashtab *own = own_table(obj);
    if (!own)
        return -1;
    hashtab_chuckkey(own, name);
    return 0;
}
