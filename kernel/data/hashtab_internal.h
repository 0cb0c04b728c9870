// What the object system's start-up needs of the hash table: its class
// records, to register them once the namespaces exist.
#pragma once

#include "kiv_hashtab.h"
#include "kiv_types.h"

#include <vector>

// The classes "hashtab" and "hashtab_entry"; null before hashtab_initclass.
t_kivclass *hashtab_class();
t_kivclass *hashtab_entry_class();
// The entry class, set up first when need be (null only when it cannot be).
t_kivclass *hashtab_entry_class_made();
// Stores an entry made by the caller, without looking for the key, on a
// list node placed `offset` bytes into the group block that holds both (see
// linklist_append_placed). The entry's key, value and flags are set; the
// table sets its parent and notifies as hashtab_storeflags does. 0; -1 when
// the key's slot list cannot be made (the entry and node are then unused).
t_kiv_err hashtab_store_placed(t_hashtab *x, t_hashtab_entry *e, t_linklist_node *n, long offset);
// The table class, set up first when need be (null only when it cannot be).
t_kivclass *hashtab_class_made();
// Sets every field of a table whose object header the caller placed, with
// the caller's block of slotcount (odd) slots, which the table frees with
// sysmem_freeptr as its own.
void hashtab_init_placed(t_hashtab *x, t_atom_long slotcount, t_linklist **slots);
// Makes the table keep its values side by side from now on (kept up by its
// own stores, replacements and removals), for callers that read every value
// often and need not the slot lists' order. False for a table that cannot
// (one placed by its owner, or out of memory); asking again does nothing.
bool hashtab_keep_values(t_hashtab *x);
// The values of a table that keeps them, null ones left out, in an order of
// their own (not the slot lists'). False, with out empty, when it keeps none
// that can be trusted now: while a key is held twice, or when it keeps none
// at all. The caller then walks the table.
bool hashtab_kept_values(t_hashtab *x, std::vector<t_object *> &out);
// Whether the kept values are the slot lists' values, each as often: what
// a value written into an entry behind the table's back would break. True
// for a table that keeps none.
bool hashtab_kept_values_agree(t_hashtab *x);
