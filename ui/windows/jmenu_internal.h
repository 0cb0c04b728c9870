// What the parts of the menu layer share among themselves: the lines of a
// menu, the tables' makers for the reader, the notice that what the menu
// bar shows changed, the target of a command and the folder watches.
#pragma once

#include "kiv_jmenu.h"

#include <functional>
#include <string>
#include <vector>

namespace kiv
{

std::vector<t_jmenuitem *> &menu_lines(t_jmenu *m);
char *menu_strdup(const char *s);
void menu_setstring(char *&field, const char *s);

// The reader's makers: each replaces an entry of the same name.
void toolbar_store(t_symbol *name, long flags, const std::vector<t_symbol *> &names);
t_jtoolbargroup *toolbargroup_make(t_symbol *name);
t_jcontrol *control_make(t_symbol *name);
void commandgroup_store(t_symbol *name, const std::vector<t_symbol *> &commands);
void mainbar_set(t_jmenubar *b);
// The reader forgets the dictionary it kept.
void interface_forget();

// "Ctrl+Shift+S" as a key and kernel modifier bits; false when unreadable.
bool shortcut_parse(const char *text, long *key, long *modifiers);
// The other way: a key and modifier bits as a Linux user reads them
// ("Ctrl+Shift+S", Ctrl for the command key); empty without a key.
std::string shortcut_text(long key, long modifiers);

// The object that a command goes to when chosen with that window in front.
t_object *command_target(t_jcommand *c, t_object *window);

// The menu bar shows something else now (the model refreshes its windows).
void menubar_changed();
// A bar that is freed is no longer shown.
void menubar_forget(t_jmenubar *b);

// Pops a menu up at a screen point and runs the chosen line.
void menu_popup_at(t_jmenu *m, t_object *view, long x, long y, t_object *window);

// The command a folder enumeration made a submenu for, or null.
t_jcommand *enumsubmenu_owner(t_jmenu *m);
void folder_watch(t_jcommand *c, short path);
bool folder_iswatched(t_jcommand *c, short path);
// Forgets what the enumerations keep of a menu being freed (null: of every
// menu and command, and ends the folder watches).
void enumerate_forget(t_jmenu *m);

} // namespace kiv

namespace kiv
{
// Empties a menu of all its lines, or of those the test picks.
void menu_clear(t_jmenu *m);
void menu_remove_if(t_jmenu *m, const std::function<bool(t_jmenuitem *)> &which);
// Whether windows can be shown at all (an X display is open).
bool display_available();
} // namespace kiv
