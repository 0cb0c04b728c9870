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

// Whether instances of class c may be placed inside a block made elsewhere
// (a plain class: no extension table, no box or parameter roles, and no
// subclass being made), and the object header object_alloc would write for
// one placed at mem (the rest of its `size` bytes zeroed).
bool data_placeable(const t_kivclass *c);
void data_place_object(t_kivclass *c, void *mem, size_t size);
