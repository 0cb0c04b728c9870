/* Outlets, inlets and proxies: the two ends of a patch cord and the helper
   that tells an object which of its inlets a message came through.

   Deliveries run on the calling thread and return once every receiver has
   run. Connection lists change only inside the critical region that guards
   the poll of the owner's scheduler; sends take no lock. */
#ifndef KIV_OUTLETS_H
#define KIV_OUTLETS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _inlet;
struct _jpatchline;

/* Connection record. In an outlet's list: receiver and the receiver's method
   for the outlet's type (typed outlets only). In an inlet's back-reference
   list: the outlet's own connection record and the outlet. The method word is
   a plain pointer so that it can hold either. */
typedef struct _dll {
    t_object d_ob;
    struct _dll *d_next;
    struct _dll *d_prev;
    void *d_x1;
    void *d_x2;
    t_atom_ulong d_flags;
} t_dll;

enum {
    DLL_FLAG_MONITOR = 0x1,   /* deliveries are reported to the "monitor" attachment */
    DLL_FLAG_BREAKPOINT = 0x2 /* the message debugger stops before the delivery */
};

/* Outlet: a tiny object of the class "outlet". */
typedef struct _outlet {
    t_tinyobject o_ob;
    t_dll *o_connections;       /* newest connection first */
    t_object *o_owner;          /* may be null */
    t_symbol *o_type;           /* null for an untyped outlet */
    struct _inlet *o_feedinlet; /* inlet whose receiver is this outlet */
    struct _outlet *o_next;     /* owner's next outlet */
    t_symbol *o_cachesel;       /* last recorded selector, null when cleared */
    t_atom o_cacheatom;         /* the recorded atom when there was exactly one */
    t_atom_long o_cachecount;   /* 0 to 10 */
    t_atom *o_cacheatoms;       /* 2 to 10 recorded atoms */
    struct _jpatchline *o_probecord;
    t_atom_ulong o_deliverycount; /* recorded messages; never reset */
    unsigned char o_flags;        /* OUTLET_FLAG_*; the other bits are the kernel's own */
    void *o_sole;                 /* the kernel's own: receiver of the only connection, else null */
} t_outlet;

enum {
    OUTLET_FLAG_DISABLED = 0x10, /* sends do nothing */
    OUTLET_FLAG_CUT = 0x20       /* the last recorded message was cut to 10 atoms */
};

#define OUTLET_CACHE_MAXATOMS 10

/* Inlet other than the first (the first inlet is the object itself): a tiny
   object of the class "inlet". The placeholder "obex_container" shares this
   layout; the last field carries the owner's extension table while the
   record is first in the owner's inlet list. */
typedef struct _inlet {
    t_tinyobject i_ob;
    void *i_receiver;      /* owner, proxy, outlet or another object; may be null */
    t_object *i_owner;     /* errors are posted in its name */
    t_symbol *i_selector;  /* the one message accepted; null passes every message */
    method i_method;       /* receiver's method for the accepted message */
    struct _inlet *i_next; /* owner's next inlet */
    t_dll *i_connections;  /* back-references to connected outlets, newest first */
    void *i_obex;          /* extension slot */
} t_inlet;

/* Proxy: forwards everything to its owner and announces its inlet number. */
typedef struct _proxy {
    t_object p_ob;
    t_atom_long *p_numberstore; /* owner's word for the inlet number, or null */
    t_object *p_owner;
    t_atom_long p_inletnum;
    method p_int;
    method p_bang;
    method p_float;
    method p_list;
    t_symbol *p_anythingmap; /* selector messages go to this method of the owner */
    t_inlet *p_inlet;
} t_proxy;

/* The "eventprobing" preference: while nonzero, outlets with connections
   record their last message for patch-cord probes. */
KIV_API extern char g_outlet_cache;

/* ---------------------------------------------------------------- outlets */

/* New outlet at the front of the owner's list (so outlets made right to left
   read left to right). A null type makes an untyped outlet. */
KIV_API t_outlet *outlet_new(void *owner, const char *type);
KIV_API t_outlet *c_outlet_new(void *owner, t_symbol *type);
KIV_API t_outlet *bangout(void *owner);
KIV_API t_outlet *intout(void *owner);
KIV_API t_outlet *floatout(void *owner);
KIV_API t_outlet *listout(void *owner);
/* At the end of the list / right after prev (the front when prev is null).
   The name is not used. */
KIV_API t_outlet *outlet_append(void *owner, t_symbol *name, t_symbol *type);
KIV_API t_outlet *outlet_insert_after(void *owner, t_symbol *name, t_symbol *type, t_outlet *prev);
/* Removes an outlet from a live object together with its patch cords. */
KIV_API void outlet_delete(t_outlet *x);
/* The class's free function: drops every connection, unlinks from the owner. */
KIV_API void outlet_free(t_outlet *x);

/* 0 when connected, 1 when refused. The newest connection is delivered to
   first. */
KIV_API t_atom_long outlet_add(void *x, void *receiver);
/* 1 when outlet_add would connect, else 0; posts nothing. */
KIV_API t_atom_long outlet_canadd(void *x, void *receiver);
KIV_API void outlet_rm(void *x, void *receiver);
/* Tells the owner ("userconnect") that the connections changed. */
KIV_API void outlet_notify(t_outlet *x);

/* Senders: 1 when the connections were walked, 0 when nothing was sent. */
KIV_API t_atom_long outlet_bang(void *x);
KIV_API t_atom_long outlet_int(void *x, t_atom_long n);
KIV_API t_atom_long outlet_float(void *x, double f);
/* The selector is shown on the message stack only; receivers get "list". */
KIV_API t_atom_long outlet_list(void *x, t_symbol *s, short argc, t_atom *argv);
KIV_API t_atom_long outlet_anything(void *x, t_symbol *s, short argc, t_atom *argv);
/* As outlet_anything, without the "anything" fallback or list redirection. */
KIV_API t_atom_long outlet_anything_exact(void *x, t_symbol *s, short argc, t_atom *argv);
/* One number goes out as int/float, one symbol as a bare selector; a list
   starting with a number as a list, one starting with a symbol as that
   message. Returns 0, or the type code of a first atom that cannot be sent. */
KIV_API t_atom_long outlet_atoms(void *x, short argc, t_atom *argv);
KIV_API t_atom_long outlet_substmess(void *x, t_outlet *subst, t_symbol *s, short argc, t_atom *argv);
KIV_API t_atom_long outlet_fanmess(void *x, t_outlet *subst, t_symbol *s, short argc, t_atom *argv);
/* Sends the message to target with its outlets temporarily wired like the
   substitute outlets (up to stop). */
KIV_API void substmess(void *target, t_outlet *stop, t_outlet *subst, t_symbol *s, short argc, t_atom *argv);
/* Calls sel with two words on the owners of the inlets of class classname. */
KIV_API void outlet_msg(void *x, t_symbol *classname, t_symbol *sel, void *a, void *b);

KIV_API t_atom_long outlet_count(void *owner);
KIV_API t_outlet *outlet_nth(void *owner, t_atom_long index);
KIV_API t_atom_long outlet_connected(void *x, void *object);
KIV_API void *outlet_get(void *x);
KIV_API t_atom_long outlet_getorder(void *x, void *receiver);
KIV_API t_atom_long outlet_hasmultipleconnections(void *x);
/* Nonzero clears the disabled flag, zero sets it. */
KIV_API void outlet_enable(void *x, short on);

/* Monitors of a connection, stored as a named attachment of its record. */
KIV_API void outlet_addmonitor(void *x, void *monitor, void *receiver, t_symbol *name, t_atom_ulong flags);
KIV_API void outlet_removemonitor(void *x, void *receiver, t_symbol *name, t_atom_ulong flags);

/* Recorded last message. getdata copies into the caller's array when count
   and array are given, else allocates one (sysmem_freeptr). Returns the cut
   flag OUTLET_FLAG_CUT. */
KIV_API void outlet_cache_init(void);
KIV_API t_atom_long outlet_cache_getdata(void *x, t_symbol **sel, t_atom_long *count, t_atom **argv,
                                         t_atom_ulong *deliverycount);
KIV_API void outlet_cache_clear(void *x);

/* Default methods classes install in their message tables. */
KIV_API void stdlist(void *x, t_symbol *s, short argc, t_atom *argv);
KIV_API void stdfloat(void *x, double f);
KIV_API void nomess(void *x, t_symbol *s);

/* Runaway-recursion support. */
KIV_API t_atom_long object_patcher_outletsdisabled(void *x);
KIV_API void object_patcher_disableoutlets(void *x);
KIV_API void *object_top_patcher(void *x);
KIV_API void *object_top_patcher_with_fallback(void *x);
/* Frees the calling thread's send record (threads that end call it). */
KIV_API void outlet_thread_destroy(void);

/* ---------------------------------------------------------------- inlets */

KIV_API t_inlet *c_inlet_new(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname);
/* Null name: passes every message to the owner; else only that message,
   to the owner's method of the same name. */
KIV_API t_inlet *inlet_new(void *owner, const char *msg);
KIV_API t_inlet *inlet4(void *owner, void *receiver, const char *msg, const char *methodname);
/* Inlets for "int" / "float" calling the owner's "in<n>" / "ft<n>", n 1 to 9;
   null for another n. */
KIV_API t_inlet *intin(void *owner, short n);
KIV_API t_inlet *floatin(void *owner, short n);
KIV_API t_inlet *inlet_append(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname);
KIV_API t_inlet *inlet_insert_after(void *owner, void *receiver, t_symbol *sel, t_symbol *methodname,
                                    t_inlet *prev);
/* Removes an inlet from a live object together with its patch cords. */
KIV_API void inlet_delete(t_inlet *x);
/* The class's free function (also that of the "obex_container" placeholder). */
KIV_API void inlet_free(t_inlet *x);
KIV_API void inlet_to(t_inlet *x, void *receiver);
/* Makes this inlet the feeding inlet of the outlet it delivers to. */
KIV_API void inlet_chain(t_inlet *x);
KIV_API t_atom_long inlet_count(void *owner);
/* 0: the object itself; n: the nth entry of its inlet list; null past the end. */
KIV_API void *inlet_nth(void *owner, t_atom_long index);
/* Records (with a record) or drops (null) the back-reference to outlet. */
KIV_API void inlet_notify(t_inlet *x, void *outlet, t_dll *connection);
KIV_API t_atom_long inlet_checkin(t_inlet *x, t_symbol *type);
KIV_API void inlet_print(t_inlet *x);

/* The inlet class's handlers (stdlist spreads lists through them). */
KIV_API void inlet_bang(t_inlet *x);
KIV_API void inlet_int(t_inlet *x, t_atom_long n);
KIV_API void inlet_float(t_inlet *x, double f);
KIV_API void inlet_fixfix(t_inlet *x, t_atom_long a, t_atom_long b);
KIV_API void inlet_list(t_inlet *x, t_symbol *s, short argc, t_atom *argv);
KIV_API void inlet_anything(t_inlet *x, t_symbol *s, short argc, t_atom *argv);

/* ---------------------------------------------------------------- proxies */

KIV_API void proxy_initclass(void);
/* A proxy behind a new inlet at the front / end / after prev's inlet. The
   number store, when given, holds the inlet number during each delivery. */
KIV_API t_proxy *proxy_new(void *owner, t_atom_long id, t_atom_long *store);
KIV_API t_proxy *proxy_append(void *owner, t_atom_long id, t_atom_long *store);
KIV_API t_proxy *proxy_insert(void *owner, t_atom_long id, t_atom_long *store, t_proxy *prev);
/* A proxy for an existing inlet: the inlet's receiver becomes the proxy. */
KIV_API t_proxy *proxy_new_forinlet(void *owner, t_atom_long id, t_atom_long *store, t_inlet *inlet);
/* Gives the proxy another inlet and returns the former one, whose receiver
   goes back to the owner. */
KIV_API t_inlet *proxy_setinletptr(t_proxy *x, t_inlet *inlet);
KIV_API t_inlet *proxy_getinletptr(t_proxy *x);
KIV_API void proxy_delete(t_proxy *x);
/* Inlet number announced on this thread for owner; 0 outside a proxy delivery. */
KIV_API t_atom_long proxy_getinlet(void *owner);
KIV_API t_atom_long proxy_enteroutlet_formaster(void *owner);
KIV_API void proxy_exitoutlet_formaster(void *owner, t_atom_long number);

KIV_EXTERN_C_END

#endif
