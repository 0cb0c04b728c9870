// The interface definition tied to the application: the start-up that
// reads it, the enabled and checked state of the menu items for the front
// window, the Window menu and the other computed menus, the key-command
// tables, and the application commands the menus send to the global
// receiver `kiv`. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_jmenu.h"

// Binds the snap-to-grid flag to "g_kiv_snaptogrid", reads the interface
// definition of the "interfaces" folder with the colour themes, gives the
// application menu's commands their ids and runs the menu bar's choices
// through interface_process. -1 when the folder or the definition is
// missing (the system log says so).
long interface_init(void);
// Runs a chosen menu item, then refreshes the menu bar; the menu layer's
// answer.
long interface_process(long itemid, t_object *window);
// `kiv`'s "activenonfloatingwindow" (its "activewindow" is
// interface_gettopwindow of the windows layer).
t_object *interface_gettopnonfloatingwindow(void);
// The commands of windows and their owners disabled; with the Edit-menu
// override on, the Edit commands enabled.
void interface_setmenus_default(void);
// The menu state for the window in front (or the menu layer's target
// window), before `menu` shows (null: no particular menu).
void interface_setmenus_forwindow(t_object *window, t_jmenu *menu);
// Tells the object bound to "menubar" which Window-menu item was chosen.
void interface_menubar_process(long itemid);
// While set, the Edit commands stay enabled whatever window is in front.
void interface_editmenuoverride_enable(long flag);
long interface_editmenuoverride_get(void);
// The key symbol that inserts the class (a "definecommand" with the action
// "insertobj"), or null.
t_symbol *interface_lookupinsertobj(t_symbol *classname);
// The filter of the snippet menus: 0 lists the file in the menu of the
// context (`data`, "box", "dsp.vek" or "vzt.vek").
long interface_snippetfilter(const char *name, short path, t_fourcc type, void *data);
// Opens the file browser with the first atom as query; a new window for
// "openunibrowser" or while Option is held.
void kiv_showbrowserwindow(t_symbol *kind, t_symbol *selector, long argc, t_atom *argv);
void kiv_showpackagebrowser(t_symbol *name);
// "refresh" to every window, the last first.
void kiv_refreshall(void);
// Nothing: there is no welcome screen to cancel.
void kiv_cancelwelcome(void);
// The "overdrive" command shows the state; it is enabled unless the
// overdrive is locked.
void interface_overdrive_menu(long on);

// Adds the application commands to the global receiver's class.
void interface_glue_initclass(t_kivclass *c);
