// The preference editors: patcher files of the folder "preference-editors"
// on the search path, listed in a menu and opened from it.
#pragma once

#include "kiv.h"

struct _jmenu;
struct _jcommand;

// Installs the global receiver's "prefeditors_enumerate" and
// "prefeditors_fromcmd".
void prefeditors_initclass();
// Fills the menu with the editors (the command's entries); nothing when
// there is no "preference-editors" folder.
void prefeditors_enumerate(struct _jmenu *menu, struct _jcommand *command);
// Opens the editor of a chosen entry, or brings its window to the front.
void prefeditors_fromcmd(long command);
