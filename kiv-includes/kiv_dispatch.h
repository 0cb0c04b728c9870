/* Message dispatch: how a message (a selector and atoms) finds the function
   that handles it, and how the atoms are checked against and converted to the
   argument types the method declared.
   - typed sends (typedmess, object_method_typed): atoms, checked and
     converted, with attribute access, references to registered objects
     ("obj:<namespace>:<name>") and the catch-all "anything" as fallbacks;
   - untyped calls (object_method): up to 8 pointer-sized arguments passed
     straight to the method; also reach attribute accessors and decorators;
   - function lookups (getfn, egetfn, zgetfn, object_getmethod) that hand back
     the function so that hot paths can cache it.
   Dispatch takes no locks and allocates nothing. */
#ifndef KIV_DISPATCH_H
#define KIV_DISPATCH_H

#include "kiv_object.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Most atoms a typed send converts for a method (the declared types of one
   message-list entry). */
#define DISPATCH_MAXARGS 7

/* Shared entries made by the object system's start-up. */
extern KIV_API t_messlist g_mess_nonmethod;       /* "nonmethod": method_false */
extern KIV_API t_messlist g_mess_free;            /* "free": object_free */
extern KIV_API t_messlist g_mess_attr_getdump;    /* "g_mess_attr_getdump" (A_GIMME) */
extern KIV_API t_messlist g_mess_attr_setvalueof; /* "g_mess_attr_setvalueof" (A_GIMME) */

/* ---------------------------------------------------------------- typed sends */

/* typedmess_lookup(x, sel, 0), then typedmess_fun with the entry found. The
   method's result, or null. */
KIV_API void *typedmess(t_object *x, t_symbol *sel, short argc, t_atom *argv);
/* The entry that a typed send of sel reaches, or null (after posting why).
   With strict set the "obj:" and "anything" fallbacks are skipped. */
KIV_API t_messlist *typedmess_lookup(t_object *x, t_symbol *sel, long strict);
/* Checks and converts the atoms against the entry's type codes and calls it. */
KIV_API void *typedmess_fun(t_object *x, t_messlist *entry, t_symbol *sel, short argc, t_atom *argv);
/* 0 on success, -1 on failure. A null selector takes a leading symbol atom
   (or "list" before a number). rv, when given, is cleared and receives the
   atom an A_GIMMEBACK method fills. */
KIV_API t_kiv_err object_method_typed(void *x, t_symbol *sel, long argc, t_atom *argv, t_atom *rv);
KIV_API t_kiv_err object_method_typedfun(void *x, t_messlist *entry, t_symbol *sel, long argc, t_atom *argv,
                                         t_atom *rv);

/* ---------------------------------------------------------------- untyped calls */

/* Calls the method for sel with 8 pointer-sized arguments (use 0 for the
   ones not needed); reaches attribute accessors (a setter notifies
   "attr_modified"), decorators and the video layer's objects. The method's
   result, or 0. */
KIV_API void *object_method_imp(void *x, void *sel, void *p1, void *p2, void *p3, void *p4, void *p5,
                                void *p6, void *p7, void *p8);
/* The variadic form for C callers: pass pointer-sized arguments only. In C++
   the macro below pads missing arguments with 0. */
KIV_API void *object_method(void *x, t_symbol *sel, ...);

/* The entry for sel: "nonmethod" for a null object or a class without a list;
   "free" for "free"; the object's own method (CLASS_FLAG_OBJECTMETHODS); else
   the class's; null when absent. */
KIV_API t_messlist *object_mess(t_object *x, t_symbol *sel);
/* The method object: x's own "methods" table first, then the class's. */
KIV_API t_object *object_getmethod_object(t_object *x, t_symbol *sel);

/* ---------------------------------------------------------------- function lookups */

/* Posts "doesn't understand" for a missing method; nullfn when missing. */
KIV_API method getfn(t_object *x, t_symbol *sel);
/* Silent; nullfn when missing. */
KIV_API method egetfn(t_object *x, t_symbol *sel);
/* Silent; 0 when missing (nullfn for a corrupt object). */
KIV_API method zgetfn(t_object *x, t_symbol *sel);
/* The entry of sel by a plain scan from the object's entry on, or null. */
KIV_API t_messlist *getml(t_object *x, t_symbol *sel);
/* Also reaches attribute accessors and decorators; method_false when nothing. */
KIV_API method object_getmethod(void *x, t_symbol *sel);
/* The function object_method would call for sel and the object it would be
   called on; nullfn / null when none. */
KIV_API method object_method_direct_getmethod(t_object *x, t_symbol *sel);
KIV_API void *object_method_direct_getobject(t_object *x, t_symbol *sel);

KIV_API void *nullfn(void);
KIV_API long method_true(void *x);
KIV_API long method_false(void *x);

/* A standard "inletinfo" method: every inlet but the leftmost is cold. */
KIV_API void stdinletinfo(t_object *x, void *b, long index, char *cold);

/* ---------------------------------------------------------------- native calls */

/* Call fun with the atoms as native arguments (words or doubles by atom
   type), without and with the receiver first. Up to 4 arguments in any mix;
   5 to 8 when all are words. */
KIV_API void *funcall(method fun, t_symbol *sel, short argc, t_atom *argv);
KIV_API void *ob_funcall(method fun, void *x, t_symbol *sel, short argc, t_atom *argv);

/* ---------------------------------------------------------------- method objects */

/* An object of class "method_object" carrying one message-list entry. */
typedef struct _method_object {
    t_object ob;
    t_messlist messlist;
} t_method_object;

/* A method object for (name, fun, type codes up to the first 0, at most 7);
   an empty entry with a null fun or name. */
KIV_API t_method_object *method_object_new(method fun, const char *name, ...);
KIV_API t_method_object *method_object_new_messlist(t_messlist *entry);
KIV_API void method_object_free(t_method_object *x);
KIV_API t_symbol *method_object_getname(t_method_object *x);
KIV_API void method_object_setname(t_method_object *x, t_symbol *s);
KIV_API method method_object_getmethod(t_method_object *x);
KIV_API void method_object_setmethod(t_method_object *x, method m);
KIV_API t_messlist *method_object_getmesslist(t_method_object *x);
KIV_API void method_object_setmesslist(t_method_object *x, t_messlist *entry);
/* Sets up the "method_object" class; run by the object system's start-up. */
KIV_API void method_object_initclass(void);

/* ---------------------------------------------------------------- video layer */

/* 1 when the hooks of the object bound to "glimra" are bound (all twelve
   found), else 0; retried on every call until it succeeds. */
KIV_API long obex_vzt_init(void);
/* The hook found under one of the twelve selectors, or 0 while unbound. */
KIV_API method obex_vzt_hook(t_symbol *sel);

KIV_EXTERN_C_END

#ifdef __cplusplus
namespace kiv_detail
{
template <class... A> inline void *object_method_words(void *x, t_symbol *sel, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most 8 arguments");
    void *w[8] = {kiv_word(a)...};
    return ::object_method_imp(x, sel, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
} // namespace kiv_detail
#ifndef KIV_NO_CALL_MACROS
#define object_method(...) ::kiv_detail::object_method_words(__VA_ARGS__)
#endif
#endif

#endif
