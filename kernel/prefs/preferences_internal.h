// What the preference definitions and the preferences file share.
#pragma once

#include "kiv_types.h"

// Adds label, category and style (each when given), "invisible" (flags bit
// 1; an existing one is cleared otherwise) and "save" (unless flags bit 2)
// to the class attribute `name`.
void preferences_addattrs(t_kivclass *c, const char *name, const char *label, const char *style,
                          const char *category, long flags);
