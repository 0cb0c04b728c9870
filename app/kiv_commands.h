// The global receiver's commands on files, patchers, colours and themes,
// device files and small diagnostics (see kiv_commands.cpp).
#pragma once

#include "kiv.h"

// Adds them to the global receiver's class.
void kiv_commands_initclass(t_kivclass *c);
// The patcher "openfilefront" keeps open under the name, or null.
t_object *kiv_commands_openfront(t_symbol *name);
