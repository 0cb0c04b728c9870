/* The older class set-up interface: a definition function fills a class
   template and a growing list of methods inside an install context, and
   c_install turns the context into a registered class whose message list
   has no obex magic in entry 0 (objects of such classes are answered from
   their message list only). The loader opens a context around every
   external it loads, so c_install also registers aliases for classes made
   with class_new. Installation runs on the main thread. */
#ifndef KIV_OLDCLASS_H
#define KIV_OLDCLASS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Opens an install context on top of the stack: constructor entry supplied
   by the loader (or null), class name, path id (0 for built-in classes) and
   file name. */
KIV_API void c_setup(t_messlist *newmess, t_symbol *name, short path, t_symbol *filename);

/* Defines the class of the current context. A non-null menu function is
   refused ("%s: old user interface objects not supported") and the context
   marked failed; without a constructor entry it posts the bug "extern class
   install: no newmess defined". `type` and what follows are up to 6
   constructor argument type codes ending with 0. */
KIV_API void setup(t_messlist **storage, method newfn, method freefn, long size, method menu, short type,
                   ...);

/* Records name (also as file name), free function, instance size and the
   tiny and no-inlet bytes in the template and clears the rest of it. */
KIV_API void c_new(t_symbol *name, method freefn, long size, short tiny, short noinlet);

/* Appends a method: selector and up to 7 argument type codes ending with 0. */
KIV_API void addmess(method fn, const char *name, short type, ...);
KIV_API void c_addmess(method fn, t_symbol *sel, short type, ...);
KIV_API void addbang(method fn);
KIV_API void addint(method fn);
KIV_API void addfloat(method fn);
/* "in1" to "in9" taking one long, "ft1" to "ft9" taking one float; an index
   outside 1 to 9 posts "inlet method out of range" and uses 1. */
KIV_API void addinx(method fn, short n);
KIV_API void addftx(method fn, short n);

/* Aliases: registered as copies of the installed class. */
KIV_API void alias(const char *name);
KIV_API void class_setname(const char *classname, const char *filename);
/* Adds filename, stripped of an external's suffix, as an alias when it
   differs from classname. */
KIV_API void check_alias(const char *filename, const char *classname);

/* Installs the current context's class (or, for a class made with
   class_new, only its aliases) and pops the context. */
KIV_API void c_install(t_messlist **storage);

/* The path id of the current context; 0 when there is none. */
KIV_API short install_loadingpath(void);
/* Registers a class in "box", taking the current context's file name
   (external suffix stripped) and path id when a context is active. */
KIV_API long box_class_register(t_kivclass *c);

/* A new object of the class kept in *storage, defining and installing the
   class through definefn on first use. Null when the class cannot be made. */
KIV_API void *obj_new(t_messlist **storage, method definefn);
/* The same, with the class installed in "box". */
KIV_API void *box_obj_new(t_messlist **storage, method definefn);
/* A new object of the class held in entry 0 of an installed message list. */
KIV_API void *c_newobject(t_messlist *list);

KIV_API void class_setnoinlet(t_kivclass *c);
/* The same for the class held in entry 0 of the message list at `list`. */
KIV_API void class_noinlet(t_messlist *list);

/* Exported for old externals; does nothing. */
KIV_API void Install(void);

/* ---------------------------------------------------------------- object-creation receiver */

/* The object-creation receiver: a static header whose message list holds one
   creator entry (selector = box class name) per built-in box class made
   through this interface. Typed sends to it create objects, and class
   registration and installation look creators up in it by class name. */
extern KIV_API t_object g_kiv_qnewobj;

/* Makes the object-creation receiver from the creator class that definefn
   defines (with c_new and c_addmess), binds it to the symbol "new" and
   makes it the receiver that creation by class name goes through. Once:
   later calls return 0 and change nothing. 0, or -1 when the class cannot be
   made. */
KIV_API t_kiv_err qnewobj_init(method definefn);

KIV_EXTERN_C_END

#endif
