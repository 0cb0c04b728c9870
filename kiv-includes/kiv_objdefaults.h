/* Object defaults: the value each attribute of a box class that carries
   `defaultname` takes by default, kept as an attribute named
   "class_attribute" of one process-wide defaults object (class "defaults",
   bound to the symbol `defs`). Changed defaults are saved to
   "defaults.kivdefaults" in the preferences folder, and as named skins;
   a change reaches every existing box whose value is still the old
   default, through the notifications the defaults object sends its clients
   (the patchers). */
#ifndef KIV_OBJDEFAULTS_H
#define KIV_OBJDEFAULTS_H

#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

/* A defaults object: the process-wide one, or one an object or patcher
   holds in its extension table under `defaults`. */
typedef struct _defaults {
    t_object ob;
    struct _hashtab *classes;      /* class name -> {attribute name -> default attribute} */
    t_atom_long transaction;       /* nonzero while an update transaction is open */
    struct _hashtab *transactions; /* class name -> {attribute name -> change record} */
} t_defaults;

/* A change of one default, sent with "defaultvaluechanged" and kept while
   a transaction collects changes. */
typedef struct _defaults_change {
    t_object *defaults;
    long oldcount;
    t_atom *oldvalue;
    t_symbol *attrname;
    t_symbol *classname;
    long newcount;
    t_atom *newvalue;
    t_symbol *defaultname;
} t_defaults_change;

/* The process-wide defaults object, made (and bound to `defs`) on first use. */
KIV_API t_object *defaults_getinstance(void);
/* Main start-up: the package definitions, then "defaults.kivdefaults". */
KIV_API void defaults_startup(void);
/* Quit: saves "defaults.kivdefaults" when a default changed since start-up. */
KIV_API void defaults_shutdown(void);
/* A class registers an attribute carrying `defaultname`: completes the
   default a definitions file made, or makes one from the attribute and the
   class's prototype value. 0, -1 when no default is made, -2. */
KIV_API t_kiv_err defaults_register(t_kivclass *c, t_object *classattr);
/* "%s_%s" of the two names. */
KIV_API t_symbol *defaults_sym(t_symbol *classname, t_symbol *attrname);
KIV_API t_object *defaults_class_attr_get(t_object *defaults, t_symbol *classname, t_symbol *attrname);
KIV_API t_kiv_err defaults_class_addattr(t_object *defaults, t_symbol *classname, t_object *attr);
/* The default that applies to x's attribute: x's own scoped defaults, its
   patcher's, else the process-wide one. 0, or -1 when there is none;
   *allocated is 1 when the caller frees the atoms, 0 when they belong to
   the default. */
KIV_API t_kiv_err defaults_attr_getvalueof(t_object *x, t_symbol *attrname, long *count, t_atom **atoms,
                                           char *allocated);
/* 1 when x's value of the attribute equals the default that applies. */
KIV_API long defaults_comparevalue(t_object *x, t_symbol *attrname);
/* Sets x's attribute to the record's new value when it still holds the old. */
KIV_API void defaults_setdefaultvalue(t_object *x, t_defaults_change *record);
/* Changes made between begin and end reach clients as one
   "defaultupdatetransaction" at the end, each attribute going from its
   first old value to its last new one; a client applies them to an object
   with defaults_update_transaction_object_apply while it is told. */
KIV_API void defaults_update_transaction_begin(t_object *defaults);
KIV_API void defaults_update_transaction_end(t_object *defaults);
KIV_API void defaults_update_transaction_object_apply(t_object *defaults, t_object *x);
/* A colour default of the process-wide object. 0, or -1 when there is no
   such default or it is not a colour. */
KIV_API t_kiv_err defaults_getjrgba(t_symbol *classname, t_symbol *attrname, t_jrgba *c);

KIV_EXTERN_C_END

#endif
