// Internals shared by the class, object, extension-table and dispatch code.
#pragma once

#include "kiv_obex.h"
#include "kiv_types.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

struct _hashtab;

// The class record of an object of any class (newer or older): entry 0 of its
// message list, one entry before the one the object points at.
inline t_kivclass *obj_classof(const void *x)
{
    return reinterpret_cast<t_kivclass *>(static_cast<const t_object *>(x)->messlist[-1].sym);
}

// The magic held in the type bytes of entry 0 of a message list.
inline uint64_t messlist_magic(const t_messlist *entry0)
{
    uint64_t m;
    std::memcpy(&m, entry0->type, sizeof m);
    return m;
}

inline bool obj_islive(const void *x)
{
    return x && static_cast<const t_tinyobject *>(x)->magic == KIV_OBJECT_MAGIC &&
           static_cast<const t_tinyobject *>(x)->messlist;
}

// The eight pointer-sized words a variadic entry point hands on to its
// fixed-arity form. Callers pass only the words their method takes, and the
// method reads no more than those.
inline void va_take_words(va_list ap, void *(&words)[8])
{
    for (auto &w : words)
        w = va_arg(ap, void *);
}

// The entry of sel in the class's message list, or null: through the methods
// table once the class is registered with a long list, else by scanning.
t_messlist *class_fastlookup(t_kivclass *c, t_symbol *sel);

// A kernel class whose free function lets go of nothing but the object's
// own data: it never registers, attaches to or adds attributes to the object
// it frees, nor gives it clocks, inlets or outlets. An object of such a class
// without ancestors that never got an inlet list (where its extension table
// would live) is freed by its free function alone. Not one of the public
// flags: a class made outside the kernel always takes the whole path.
constexpr t_atom_long k_class_flag_plaindata = t_atom_long(1) << 56;
// What freeing such an object does besides running its free function and
// giving back its memory: the thread's event contexts and the "#X" binding
// let go of it, and it is marked freed. For a container that lets a group of
// its plain parts go at once.
void object_plain_forget(t_object *x);

// The process-wide namespace table; obex_init makes it (0, or -1 when it
// cannot be made).
long class_namespaces_init(void);
bool class_namespaces_ready(void);

// The symbols the object model uses on its hot paths, interned once.
struct t_objsyms {
    t_symbol *box, *nobox, *classname, *free, *methods, *sticky_method, *sticky_attr, *typedwrapper,
        *adornments, *name_space, *filevolume, *stylenames, *file, *style, *parentstyle, *getvalueof,
        *setvalueof, *getvalueof_ext, *setvalueof_ext, *parameter_enable, *sendbox, *dumpout, *anything,
        *object_clone, *getname, *usercanget, *usercanset, *getmethod, *get, *set, *decorator, *stdargs,
        *willfree, *attr_modified, *attributes, *time, *P, *B, *S, *X, *D, *fresh_B, *overridden, *lng,
        *patcher, *p, *new_, *notify, *glimra, *list, *getoverriddenprototype, *appendatom, *attr_added,
        *obex_container, *method_object, *object_reference, *all, *getmesslist, *setmesslist, *setname;
};
const t_objsyms &objsyms(void);

// Counts the changes to any class's attribute table: an attribute added or
// replaced, or a class freed with its table. A record made from a class's
// attributes, holding their addresses, is good while the count is what it was.
uint64_t class_attributes_generation(void);

// The "method_object" and "obex_container" classes (null before start-up).
t_kivclass *method_object_class(void);

// Fills entry's type codes from ap: up to DISPATCH_MAXARGS, ending at a 0.
void method_object_readtypes(t_messlist *entry, va_list ap);
void obex_container_initclass(void);
void object_reference_initclass(void);

// A typed call through entry. With `creation` set the constructor is called
// without a receiver (the object-creation path) and its result is kept as
// the newest object.
void *dispatch_typedmess_fun(t_object *x, t_messlist *entry, t_symbol *sel, long argc, t_atom *argv,
                             bool creation);

// Start-up progress (see obex_bootstrap_state).
void obex_bootstrap_set(long state);

#include <type_traits>

// Converts between function-pointer types (and from a word that holds a
// function). Methods are stored under one generic type and called through
// the type they were declared with; going through void(*)() says so.
template <class To, class From> inline To kiv_fn(From f)
{
    if constexpr (std::is_pointer_v<From> && std::is_function_v<std::remove_pointer_t<From>>)
        return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
    else
        return reinterpret_cast<To>(f);
}

// The side record's flag bits from 16 up summarise the names its object's own
// attributes table has ever held: one bit per name, set before the attribute
// goes in and never cleared, all set when a whole table is installed. A name
// whose bit is clear was never there, which spares a look-up in the table
// for the many names an object with a few own attributes does not hold.
constexpr int k_obex_attrnames_shift = 16;
constexpr uint64_t k_obex_attrnames_all = ~uint64_t{0} << k_obex_attrnames_shift;

static_assert(sizeof(t_atom_ulong) == sizeof(uint64_t));

inline uint64_t obex_attrname_bit(const void *name)
{
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) * 0x9e3779b97f4a7c15ull;
    return uint64_t{1} << (k_obex_attrnames_shift + (h >> 40) % (64 - k_obex_attrnames_shift));
}

// False only when the object's own attributes never held `name`.
inline bool obex_side_mayholdattr(const t_obex_side *side, const void *name)
{
    return (__atomic_load_n(&side->flags, __ATOMIC_ACQUIRE) & obex_attrname_bit(name)) != 0;
}
