// Registry state shared by the registry and the attachment code.
#pragma once

#include "kernel/seams/seam_table.h"
#include "kiv_obex.h"
#include "kiv_registry.h"
#include "kiv_threads.h"

struct _hashtab;

KIV_EXTERN_C_BEGIN

// The registration record of a name: one per registered name, owned by the
// namespace's name table.
typedef struct _reg_object {
    t_object ob;
    t_symbol *name;
    t_object *object;
    t_atom_long refcount;     // registrations of the object under this name
    struct _hashtab *clients; // attached clients (key and value the client), 13 slots
} t_reg_object;

// One entry of the pointer map: which name an object address is known by.
typedef struct _reg_object_pmap {
    t_object ob;
    t_object *object;
    t_symbol *name;
    t_symbol *name_space;
} t_reg_object_pmap;

// The one recursive mutex of the registry: registration, reference counts
// and the clients tables change only under it.
extern t_systhread_mutex _reg_object_mutex;

// Makes the registry mutex and the namespace table (posts "couldn't make
// registered object namespace" and answers -1 when that fails), then the
// pointer map and the free map.
long reg_object_init(void);
// Sets up the classes reg_object, reg_object_pmap,
// reg_object_subscription_entry, reg_object_subscriber and interns
// "subscribe_attach".
void reg_object_initclasses(void);

KIV_EXTERN_C_END

// Services the object-system shutdown stops: the application shell's
// background tasks and the parameter system. Each layer adds its own table
// with the entry it owns (the others left empty); obex_shutdown calls every
// background-task entry added, then every parameter entry.
struct t_regseam_shutdown {
    void (*backgroundtask_terminate)(void);
    void (*parameter_free)(void);
};
template <> struct t_seam_is_list<t_regseam_shutdown> : std::true_type {
};
void regseam_add_shutdown(const t_regseam_shutdown *s);

// Marks obj as being freed (on) or done (off) for freeobject. Same effect
// on object_register as object_infree, without making a table entry per
// freed object: only a handful of objects are ever mid-free at once.
void registry_freeing_mark(t_object *obj, bool on);

// The side record of obj, or null.
inline t_obex_side *reg_side(t_object *obj)
{
    return obj ? object_obex_side(obj) : nullptr;
}

// Flag changes made outside the registry mutex must not lose each other's bits.
inline void reg_side_flags_set(t_obex_side *side, t_atom_ulong bits)
{
    __atomic_fetch_or(&side->flags, bits, __ATOMIC_ACQ_REL);
}

inline void reg_side_flags_clear(t_obex_side *side, t_atom_ulong bits)
{
    __atomic_fetch_and(&side->flags, ~bits, __ATOMIC_ACQ_REL);
}

inline t_atom_ulong reg_side_flags(const t_obex_side *side)
{
    return __atomic_load_n(&side->flags, __ATOMIC_ACQUIRE);
}

// RAII hold of the registry mutex.
struct RegLock {
    RegLock() { systhread_mutex_lock(_reg_object_mutex); }
    ~RegLock() { systhread_mutex_unlock(_reg_object_mutex); }
    RegLock(const RegLock &) = delete;
    RegLock &operator=(const RegLock &) = delete;
};

// The namespace's name table, made with the namespace's size on first use;
// null for a null or empty namespace.
struct _hashtab *reg_object_nametable(t_symbol *name_space);
// The registration record under name in namespace (the single-symbol form
// "obj:<namespace>:<name>" is understood), or null.
t_reg_object *reg_object_record(t_symbol *name_space, t_symbol *name);

// Attachment helpers (notify.cpp).
// Takes server out of client's list of servers.
void reg_client_remove_server(t_object *client, t_object *server);
// Attaches the waiting subscribers of namespace and name whose class filter
// matches obj, then notifies "subscribe_attach" when any subscription waits.
void reg_subscriptions_registered(t_symbol *name_space, t_symbol *name, t_object *obj);
void reg_subscription_initclasses(void);
