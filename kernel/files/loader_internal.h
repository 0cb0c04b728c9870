// What the loader's files share among themselves.
#pragma once

#include "kiv_types.h"

// Registers, for a class being installed, the aliases that the object-name
// table lists for its file.
void nametab_classaliases(t_kivclass *c, t_symbol *filename);

// The kiv message "printproperty" (class name, key).
void classprops_printproperty(t_object *x, t_symbol *s, long argc, t_atom *argv);
