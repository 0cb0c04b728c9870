// The recent files and projects, and the Extras menus: the lists the File
// menu's "Open Recent" shows (kept across runs in "recentitems.txt" in the
// preferences folder) and the patchers of the application's and the
// packages' "extras" folders. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

KIV_EXTERN_C_BEGIN

// Makes both lists and reads the preference file once; later calls do
// nothing.
KIV_API void recent_init(void);
// 1 until the lists are read.
KIV_API long recent_initializing(void);
// Puts the file first in the recent files (or projects, by its type); an
// entry of the same file moves up. 0.
KIV_API long recent_add(const char *name, short path);
// Fills the menu's entries of the command, newest first; files that are
// gone are dropped first.
KIV_API void recent_enumerate(t_jmenu *menu, t_jcommand *command);
KIV_API void recent_project_enumerate(t_jmenu *menu, t_jcommand *command);
// Opens the entry of that menu item, or of that absolute path name; 0, or
// -1 when there is none (or its file is gone, which drops it).
KIV_API long recent_fromcmd(t_jmenuitem *item);
KIV_API long recent_project_fromcmd(t_jmenuitem *item);
KIV_API long recent_fromname(t_symbol *pathname);
KIV_API long recent_project_fromname(t_symbol *pathname);
// Opens the file as its type asks; the current time in seconds.
KIV_API t_atom_long recent_openfile(const char *name, short path, t_fourcc type);
// The entries' absolute path names in a new array (the caller frees it);
// count 0 and the array untouched when the list is empty.
KIV_API void recent_getlist(long *count, t_atom **atoms);
KIV_API void recent_project_getlist(long *count, t_atom **atoms);
// Writes the preference file (beside and moved over).
KIV_API void recent_save(void);
// Forgets both lists (tests; the file is left as it is).
KIV_API void recent_clear(void);

// The application Extras menu (only under an English interface) and the
// packages' one.
KIV_API void extras_enumerate(t_jmenu *menu, t_jcommand *command);
KIV_API void extras_packages_enumerate(t_jmenu *menu, t_jcommand *command);
// Makes the packages' folder list again and asks for the menu to be rebuilt.
KIV_API void extras_update(void);
// Opens the item's patcher once: an open copy comes forward instead.
KIV_API void *extras_fromcmd(t_jmenuitem *item);
KIV_API void *extras_packages_fromcmd(t_jmenuitem *item);
KIV_API void *extras_fromname(t_symbol *name);

// The global receiver's messages of both.
void recent_items_initclass(t_kivclass *c);

KIV_EXTERN_C_END
