// Internals of the dictionary for the JSON reader, which builds many
// dictionaries that no other thread can see yet.
#pragma once

#include "kiv_dictionary.h"

// A new dictionary in read-only mode from the start, so that it never makes
// the locks it would drop at once (its mutex is made if it is ever switched
// back to locking). `slots` as for dictionary_new_hashsize. Its hash table
// stays silent (no notifications) until dictionary_finish_unlocked.
t_dictionary *dictionary_new_unlocked(long slots);
// The dictionary is complete: its hash table notifies again.
void dictionary_finish_unlocked(t_dictionary *d);
// Stores value under key with flags 0 (the dictionary owns an object value):
// the store path of dictionary_appendatom without its clone step. 0 or -1.
t_kiv_err dictionary_store_owned(t_dictionary *d, t_symbol *key, const t_atom *value);
// As dictionary_store_owned, for a key the caller knows d does not hold:
// the entry is made without looking for the key first.
t_kiv_err dictionary_store_new_owned(t_dictionary *d, t_symbol *key, const t_atom *value);

// For a caller storing many keys, which asks for the memory each store will
// touch a step at a time, for all of its keys before the next step, so that
// their misses overlap. The first step asks for key's slot of d and answers
// where it is (null when d has no table); then step 1 reads that slot and
// asks for the list it holds, and step 2 asks for that list's last node.
// Hints, which change nothing.
t_linklist *const *dictionary_prefetch_slot(const t_dictionary *d, const t_symbol *key);
void dictionary_prefetch_list(t_linklist *const *slot, int step);

// An instance of class c of `size` bytes and a data block of `bytes` bytes
// in one memory group, each freed on its own and the group going with the
// last: the object's header as object_alloc writes it and the rest of it
// zeroed; *data is the block, aligned for any atom. Null when the class
// must be made apart (an extension table, box or parameter roles, or a
// subclass being made) or there is no memory.
void *data_new_with_block(t_kivclass *c, size_t size, long bytes, void **data);
// Whether an instance of c may be placed in a memory group now (the same
// conditions), and the header of one placed at mem, as object_alloc writes
// it, the rest of its `size` bytes zeroed.
bool data_placeable(const t_kivclass *c);
void data_place_object(t_kivclass *c, void *mem, size_t size);
