// The templates menu: the files of every "templates" folder of the enabled
// packages. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

KIV_EXTERN_C_BEGIN

// Fills the menu afresh with the patcher files of the templates folders
// (the first folder replaces what the menu showed, the others add to it)
// and lets the command rebuild the menu when one of them changes. With no
// templates folder the menu is left as it is.
KIV_API void templates_enumerate(t_jmenu *menu, t_jcommand *command);
// The file names behind the lines of the last filling, or null before it.
KIV_API t_jmenu_enumtable *templates_enumtable(void);

KIV_EXTERN_C_END
