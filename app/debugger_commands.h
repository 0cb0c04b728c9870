// The global receiver's commands of the message debugger: switching it on
// and off, stepping, continuing, aborting, pausing, automatic stepping and
// showing its window.
#pragma once

#include "kiv.h"

void debugger_commands_initclass(t_kivclass *c);
// The debugger's start-up: its classes, the outlets' recording and, where
// windows can show, its window to stop in.
void debugger_startup(void);
// The enabled state of a debugger command; -1 when the name is not one.
long debugger_command_enabled(t_symbol *name);
