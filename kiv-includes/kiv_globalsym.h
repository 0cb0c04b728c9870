/* Global symbol bindings and the kernel's small classes.
   A global symbol binding is a name, qualified by a class name, to which one
   object of that class can be bound and which any number of clients can
   reference before or after the binding exists. Clients are attached to the
   binding and hear "globalsymbol_binding" and "globalsymbol_unbinding" (with
   the object as data) and whatever is sent through the name with
   globalsymbol_notify; the sender they hear from is the binding object,
   which answers "getname" with the global name.
   Also here: the global event notifier (bound to "##eventnotifier##"), the
   single-copy document loader, the symbol-carrying `symobject`, three atom
   and method helpers, and the 80-bit extended float conversion. */
#ifndef KIV_GLOBALSYM_H
#define KIV_GLOBALSYM_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* The binding object. */
typedef struct _globalsymbol {
    t_object ob;
    t_symbol *name;
    t_symbol *classname;
    t_atom_long refcount; /* references minus dereferences */
    t_object *object;     /* the bound object, or null */
} t_globalsymbol;

/* Longest key text ("<name>_<classname>"); longer pairs are refused. */
#define GLOBALSYMBOL_KEY_MAX 1023

/* ---------------------------------------------------------------- global symbols */

/* Makes the class, the binding table, its critical region and the two
   notification symbols. Once; later calls do nothing. */
KIV_API void globalsymbol_initclass(void);
/* The object bound under name for classname, or null (also for an empty
   name); attaches client to the binding, which is made when missing. */
KIV_API void *globalsymbol_reference(t_object *client, const char *name, const char *classname);
/* Gives one reference back and detaches client. The binding goes with its
   last reference when nothing is bound. */
KIV_API void globalsymbol_dereference(t_object *client, const char *name, const char *classname);
/* Binds obj under name, qualified by obj's class name, replacing an earlier
   object of the class and telling the clients. 0; -1 for an empty or too
   long name or when the key belongs to another class name (posted). */
KIV_API t_kiv_err globalsymbol_bind(t_object *obj, const char *name);
/* Removes the binding of name for obj's class, whichever object was bound. */
KIV_API void globalsymbol_unbind(t_object *obj, const char *name);
/* Sends message with data to the clients of the binding of name for obj's
   class. */
KIV_API void globalsymbol_notify(t_object *obj, const char *name, t_symbol *message, void *data);

/* ---------------------------------------------------------------- global event notifier */

/* Makes the class "##global_eventnotifier##" and its one instance, bound to
   the symbol "##eventnotifier##". 1 when the instance exists afterwards. */
KIV_API long global_eventnotifier_init(void);

/* ---------------------------------------------------------------- single-copy documents */

KIV_API void onecopy_init(void);
KIV_API t_object *onecopy_new(void);
/* The document of filename in path: the one already open (brought to the
   front with "vis"), else newly loaded; null when it cannot be loaded. */
KIV_API void *onecopy_fileload(const char *filename, short path);

/* ---------------------------------------------------------------- symobject */

typedef struct _symobject {
    t_object obj;
    t_symbol *sym;
    long flags;  /* never read by the kernel */
    void *thing; /* never read by the kernel */
} t_symobject;

KIV_API void symobject_initclass(void);
/* A symobject carrying s (the empty symbol for null). */
KIV_API t_symobject *symobject_new(t_symbol *s);
/* A match function for list searches: 1 when x's symbol is s, else 0. */
KIV_API t_atom_long symobject_linklist_match(void *x, void *s);

/* ---------------------------------------------------------------- helpers */

/* Copies n atoms from src to dst (count, source, destination). */
KIV_API void atom_copy(long n, t_atom *src, t_atom *dst);
/* The atom's object when it is a live object of the class classname, else
   null. */
KIV_API t_object *atom_getobjclass(t_atom *a, t_symbol *classname);
/* obj's method for selector, or 0 when it has none of its own. */
KIV_API method my_object_getmethod(void *obj, t_symbol *selector);

/* Writes x as the 10 bytes of the 80-bit extended format (sign and 15-bit
   exponent, then the 64-bit significand with explicit integer bit, most
   significant byte first): 44,100.0 gives 40 0E AC 44 00 00 00 00 00 00.
   Zero (of either sign) gives ten zero bytes; infinities and NaN get the
   format's own encodings. */
KIV_API void double_to_ieee_80(unsigned char *out, double x);

KIV_EXTERN_C_END

#endif
