// What the older class set-up needs from the file layer beyond the seams of
// seams.h: the aliases that the object-name table gives a file name.
#pragma once

#include "kiv_types.h"

// Registers, for an installed class, the aliases that the object-name table
// lists for its file name. Installed once by the file layer; until then the
// table lists nothing and no such alias is made.
void oldclass_set_nametab_aliases(void (*fn)(t_kivclass *c, t_symbol *filename));
