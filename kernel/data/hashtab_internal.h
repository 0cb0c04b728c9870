// What the object system's start-up needs of the hash table: its class
// records, to register them once the namespaces exist.
#pragma once

#include "kiv_types.h"

// The classes "hashtab" and "hashtab_entry"; null before hashtab_initclass.
t_kivclass *hashtab_class();
t_kivclass *hashtab_entry_class();
