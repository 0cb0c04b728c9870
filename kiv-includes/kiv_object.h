/* Objects: blocks of memory that begin with the object header and are
   described by their class. Allocation, creation by class name, freeing (in
   a fixed order), validity, cloning and the value protocol through which
   presets and snapshots read and write any object. */
#ifndef KIV_OBJECT_H
#define KIV_OBJECT_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* The most recent object made through the object-creation receiver. */
extern KIV_API void *g_kiv_newest;

/* ---------------------------------------------------------------- allocation and creation */

/* A new object of the class: header set, body zeroed unless the class has
   CLASS_FLAG_NOZERO. Classes with a positive extension-table offset get their
   table here. Null for a null class or when memory is exhausted. */
KIV_API void *object_alloc(t_kivclass *c);

/* Finds the class and calls its constructor with up to 8 pointer-sized
   arguments as given (no checking or conversion). Null when the class or its
   constructor is missing. Missing arguments reach the constructor as 0. */
KIV_API void *object_new_imp(t_symbol *name_space, t_symbol *classname, void *p1, void *p2, void *p3,
                             void *p4, void *p5, void *p6, void *p7, void *p8);
KIV_API void *object_new(t_symbol *name_space, t_symbol *classname, ...);

/* Creation with atoms, checked and converted against the constructor's
   declared type codes (or built into a dictionary for classes with
   CLASS_FLAG_NEWDICTIONARY). Null on any failure. */
KIV_API void *object_new_typed(t_symbol *name_space, t_symbol *classname, long argc, t_atom *argv);

/* The dictionary in argv[0], or null. */
KIV_API struct _dictionary *object_dictionaryarg(long argc, t_atom *argv);
/* The dictionary of construction arguments of a class (see object_new_typed).
 *created is 1 when the dictionary was made here (the caller frees it). */
KIV_API struct _dictionary *object_dictionary_fromnewargs(t_object *patcher, t_kivclass *c, long argc,
                                                          t_atom *argv, long flags, long *created);

/* ---------------------------------------------------------------- freeing */

/* 0, or -2 when x or its message-list pointer is null; frees with freeobject. */
KIV_API t_kiv_err object_free(void *x);
/* Releases one reference; once none remain: notifies "willfree", unregisters,
   runs the free functions of the class and its ancestors, purges clocks and
   queue elements when asked, frees the extension table, the outlets and the
   inlets, leaves the event contexts, clears the magic and releases the memory.
   Posts "freeobject: %lx: bad object" for a null or dead object. */
KIV_API void freeobject(void *x);
/* The number of freeobject calls in progress on all threads. */
KIV_API long within_freeobject(void);

/* ---------------------------------------------------------------- identity */

/* 1 when x is null or its magic word is not KIV_OBJECT_MAGIC. */
KIV_API long object_isnogood(void *x);
KIV_API t_kivclass *object_class(void *x);
/* The class name; the empty symbol for null. */
KIV_API t_symbol *object_classname(void *x);
/* 1 when x's class is called name (0 for a null name; for a null x, 1 when
   name is the empty symbol). */
KIV_API long object_classname_compare(void *x, t_symbol *name);
KIV_API t_symbol *object_namespace(t_object *x);
KIV_API void object_zero(void *x);

/* ---------------------------------------------------------------- cloning */

/* x's own "object_clone" method's result; null when it has none. */
KIV_API t_object *object_clone(t_object *x);
/* A byte copy of x with its own extension table and clones of its per-object
   attributes; the copy has no inlets or outlets. */
KIV_API t_object *object_clone_generic(t_object *x);
KIV_API long class_clonable(t_kivclass *c);
KIV_API long object_clonable(t_object *x);

/* ---------------------------------------------------------------- value protocol */

/* Out-arrays follow the result-array convention (a caller array of *argc
   atoms is filled, else one is allocated that the caller frees). */
KIV_API t_kiv_err object_getvalueof(void *x, long *argc, t_atom **argv);
/* Notifies "setvalueof" afterwards. -2 for a zero count or null array. */
KIV_API t_kiv_err object_setvalueof(void *x, long argc, t_atom *argv);
KIV_API t_kiv_err object_getvalueof_ext(void *x, long *argc, t_atom **argv, void *ext);
KIV_API t_kiv_err object_setvalueof_ext(void *x, long argc, t_atom *argv, void *ext);
/* One symbol atom "object (<classname>)". */
KIV_API t_kiv_err object_getvalueof_default(void *x, long *argc, t_atom **argv);

/* ---------------------------------------------------------------- references */

/* An "object_reference" holding x: every object_method call on it reaches x.
   Freeing the reference leaves x alone. */
KIV_API t_object *object_reference_new(t_object *x);

KIV_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <type_traits>
namespace kiv_detail
{
/* Pointer-sized words for the untyped calls. Doubles cannot travel as words,
   so they are refused at compile time rather than arriving as garbage. */
template <class T> inline void *kiv_word(T v)
{
    if constexpr (std::is_null_pointer_v<T>)
        return nullptr;
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<void *>(v);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return reinterpret_cast<void *>(static_cast<intptr_t>(v));
    else
        static_assert(sizeof(T) == 0, "untyped calls take pointer-sized arguments only");
}
template <class... A> inline void *object_new_words(t_symbol *ns, t_symbol *name, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    return ::object_new_imp(ns, name, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
} // namespace kiv_detail
/* In C++ the variadic call pads missing arguments with 0 explicitly. */
#ifndef KIV_NO_CALL_MACROS
#define object_new(...) ::kiv_detail::object_new_words(__VA_ARGS__)
#endif
#endif

#endif
