// Patcher tabs: the record of a patcher shown as a tab of a top-level
// patcher's window, and the host's sorted list of them, by the place of each
// subpatcher's box (left to right, then top to bottom, the host's own tab
// first). The tab bar hears of every change through the host's "tabschanged"
// notification. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef struct _patchertabimpl {
    t_object ob;
    t_object *patcher; // the patcher the tab shows
    long show;         // its showontab value; 0: not shown
    t_object *host;    // the patcher whose list holds the record, or null
    t_object *box;     // the box whose moves resort the tabs, once found
} t_patchertabimpl;

// Registers "patchertabimpl" (nobox) once.
KIV_API void patchertabimpl_initclass(void);
// A record of the patcher with that show value, without host or box; null
// when it cannot be made.
KIV_API t_patchertabimpl *patchertabimpl_new(t_object *patcher, long show);
// Moves the record into the host's tabs (a show value of 0 leaves it
// without host).
KIV_API void patchertabimpl_addtab(t_patchertabimpl *tab, t_object *host);
KIV_API void patchertabimpl_setshowontab(t_patchertabimpl *tab, long show);
// Tells the host that the tab titles changed.
KIV_API void patchertabimpl_updatename(t_patchertabimpl *tab);
// The box that places the tab: the patcher's box, else its associated
// object's "parentbox", else null.
KIV_API t_object *patchertabimpl_getbox(t_patchertabimpl *tab);
// The tab's title: the window title, "unnamed" when empty, "%s (root)" for
// the host's own tab.
KIV_API t_symbol *patchertabimpl_attrget_tabname(t_patchertabimpl *tab);

KIV_API void jpatcher_addtab(t_object *host, t_patchertabimpl *tab);
KIV_API void jpatcher_removetab(t_object *host, t_patchertabimpl *tab);
KIV_API void jpatcher_resorttabs(t_object *host);
// May tab a come before tab b.
KIV_API long jpatcher_addtab_cmpfun(t_patchertabimpl *a, t_patchertabimpl *b);
// Whether the tab's patcher is titled `name`, or untitled and named `name`.
KIV_API long jpatcher_matchtabname(t_patchertabimpl *tab, t_symbol *name);
KIV_API void jpatcher_set_showrootpatcherontab(t_object *patcher, long on);

KIV_EXTERN_C_END
