// Interface strings read from "kivelements.json": one string table per
// context, from key to translated label.
#pragma once

#include "kiv.h"

// Reads the named file of the folder (the name cut to 511 characters); -1
// when there is no such file, else the reader's result.
t_kiv_err localize_interface_fromfile(const char *name, int16_t folder);
t_kiv_err localize_interface_fromjsonfile(const char *name, int16_t folder);
// The string table of one context dictionary ("class", "elements").
t_kiv_err localize_class_fromdictionary(t_dictionary *d);
// Forgets every context, so that localize_init reads again (tests).
void localize_reset(void);
