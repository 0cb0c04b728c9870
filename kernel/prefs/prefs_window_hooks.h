// The global receiver's answers to an inspector opened on it (the
// Preferences window: its size, title, clue class, font keys, toolbar,
// common tab and the one command it enables), added to its class.
#pragma once

#include "kiv.h"

void preferences_windowhooks(t_kivclass *c);
// Shows the preferences folder through the outside class "workspace";
// nothing without it.
void preferences_showprefsfolder(void);
