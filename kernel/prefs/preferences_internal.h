// What the preference definitions and the preferences file share.
#pragma once

#include <string>

#include "kiv_types.h"

// Adds label, category and style (each when given), "invisible" (flags bit
// 1; an existing one is cleared otherwise) and "save" (unless flags bit 2)
// to the class attribute `name`.
void preferences_addattrs(t_kivclass *c, const char *name, const char *label, const char *style,
                          const char *category, long flags);

// Keeps a copy of a file that could not be read beside it ("<name>.unreadable",
// then "-1", "-2", ...), under a name not yet taken; the copy's name in kept.
// False when no copy could be made.
bool preferences_copy_aside(short path, const char *filename, std::string &kept);

// The default project folders the preferences were given before the
// projects came up go to them.
void preferences_projectfolders_handover(void);
