// What the loader, the name tables and the file kinds ask of the file-type
// registry and of file locating, in one place.
#pragma once

#include "kiv_path.h"

// Cuts from name the suffix that belongs to one of the types (a help-file
// suffix is kept).
void ldr_stripsuffix(char *name, const t_fourcc *types, short count);
