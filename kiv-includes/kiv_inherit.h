/* Class inheritance. A subclass takes over its superclass's flags,
   extension-table offset, constructor and free function (when it has none)
   and copies of its methods and attributes, and may then add or replace
   methods before it is registered. A derived object is one block of the most
   derived class: the superclass's constructor runs on it through
   class_super_construct, and a method can call its superclass's version of a
   method (object_super_method) or its own class's (object_this_method).
   Which class's method is running on an object is kept per thread and per
   object, so a superclass method that calls object_super_method again
   reaches the next ancestor. Methods are called with up to eight
   pointer-sized arguments. */
#ifndef KIV_INHERIT_H
#define KIV_INHERIT_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Derives subclass (made by class_new, not yet registered) from superclass
   (registered). 0; -2 for a null class. */
KIV_API t_kiv_err class_subclass(t_kivclass *superclass, t_kivclass *subclass);

/* Inside cls's constructor: the object built by the superclass's
   constructor, allocated as the most derived class under construction; null
   when cls has no superclass or it cannot be found. */
KIV_API void *class_super_construct(t_kivclass *cls, ...);
KIV_API void *class_super_construct_imp(t_kivclass *cls, void *a1, void *a2, void *a3, void *a4, void *a5,
                                        void *a6, void *a7, void *a8);

/* The result of the superclass's method sel on x, or null (posted when
   there is no superclass or no such method). */
KIV_API void *object_super_method(t_object *x, t_symbol *sel, ...);
KIV_API void *object_super_method_imp(t_object *x, t_symbol *sel, void *a1, void *a2, void *a3, void *a4,
                                      void *a5, void *a6, void *a7, void *a8);
/* The result of the method sel of the class whose method is running on x
   (x's class when none is), or null (posted when there is no such method). */
KIV_API void *object_this_method(t_object *x, t_symbol *sel, ...);
KIV_API void *object_this_method_imp(t_object *x, t_symbol *sel, void *a1, void *a2, void *a3, void *a4,
                                     void *a5, void *a6, void *a7, void *a8);

/* Sets x's "class_stack" for the calling thread (the attribute is added the
   first time). */
KIV_API void object_class_stack_set(t_object *x, t_kivclass *cls);

/* The calling thread's class-inheritance slot: the most derived class whose
   construction is under way, or null. */
KIV_API t_kivclass *class_inheritance_stack_get(void);
KIV_API void class_inheritance_stack_set(t_kivclass *cls);

/* Sets up the test classes "obex_tester" and "obex_tester_subclass"; from
   the object system's start-up. */
KIV_API void obex_tester_initclass(void);

KIV_EXTERN_C_END

#ifdef __cplusplus
#include "kiv_object.h"
namespace kiv_detail
{
template <class... A> inline void *class_super_construct_words(t_kivclass *c, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    return ::class_super_construct_imp(c, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
template <class... A> inline void *object_super_method_words(t_object *x, t_symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    return ::object_super_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
template <class... A> inline void *object_this_method_words(t_object *x, t_symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    return ::object_this_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
} // namespace kiv_detail
/* In C++ the variadic calls pad missing arguments with 0 explicitly. */
#ifndef KIV_NO_CALL_MACROS
#define class_super_construct(...) ::kiv_detail::class_super_construct_words(__VA_ARGS__)
#define object_super_method(...) ::kiv_detail::object_super_method_words(__VA_ARGS__)
#define object_this_method(...) ::kiv_detail::object_this_method_words(__VA_ARGS__)
#endif
#endif

#endif
