// What the object system's start-up needs of the list: its class record, to
// register it once the namespaces exist.
#pragma once

#include "kiv_linklist.h"
#include "kiv_threads.h"
#include "kiv_types.h"

// The class "linklist"; null before linklist_initclass.
t_kivclass *linklist_class();

// Appends o on a node the caller placed `offset` bytes into a group block
// (see memory_group.h): the list releases the group's share for the node
// wherever it would free a node of its own. The count, or -1.
t_atom_long linklist_append_placed(t_linklist *x, t_linklist_node *n, void *o, long offset);
// The list class, set up first when need be (null only when it cannot be).
t_kivclass *linklist_class_made();
// Sets every field of a list whose object header the caller placed, as
// linklist_new_readonly makes it; false when its lock cannot be made (the
// object can then only be freed).
bool linklist_init_placed(t_linklist *x, t_atom_long readonly);
// The same for a list that takes no lock at all (LINKLIST_LOCK_NONE), as
// linklist_new_locktype makes it.
void linklist_init_placed_unlocked(t_linklist *x);
// The same for a list that is not read-only, with the mutex the caller
// placed (see systhread_mutex_place) as its lock.
void linklist_init_placed_locked(t_linklist *x, t_systhread_mutex lock);
// Takes o out of a list that holds it at most once, without freeing it,
// searching from both ends at once: a run of elements taken out in the
// order they were added, or in the reverse order, costs the run's length,
// not its square. 0, or -1 when o is not there.
t_kiv_err linklist_chuckunique(t_linklist *x, void *o);
// Appends o and answers its node, which stays o's until o is taken out
// (null when no node could be made); for a caller that keeps an index of
// the list's nodes.
t_linklist_node *linklist_append_node(t_linklist *x, void *o);
// Takes out, without freeing its element, a node of the list that
// linklist_append_node answered and that was not taken out since. 0, or -1.
t_kiv_err linklist_chucknode(t_linklist *x, t_linklist_node *n);
// Each element in order, the list's lock held over the whole walk rather
// than given up around every call: fn must only read the element (it must
// not change, walk or free anything in this list, nor take another lock).
void linklist_peekall(t_linklist *x, void (*fn)(void *element, void *arg), void *arg);
// Puts the list's elements in the order given, which must hold each of
// them once, in one pass instead of a sort. -1, the list unchanged, when
// the list cannot take it that way: a walk under way, nodes waiting for a
// sweep, elements owned unlike one another, or a count that differs.
t_kiv_err linklist_reorder(t_linklist *x, void *const *order, t_atom_long n);
