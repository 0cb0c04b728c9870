// The menubar box: while switched on, the windows' menu bars show its own
// menus (a File and an Edit menu with its items, menus of its own, the
// Window and Help menus) in place of the program's; a chosen item sends its
// number from the outlet of its menu. Its items are written as a script of
// "#X" messages, kept with the box and edited in a text window.
#pragma once

#include "kiv.h"

#include <string>

struct t_menubar_state;

struct t_menubar {
    t_object ob;
    t_menubar_state *st;
};

// Registers "menubar" (box) and makes the shared receiver bound to
// "menubar" that the menus' commands address. Once; main thread.
void menubar_initclass();

// The option the global receiver's "kivinwmenu" sets: 0 keeps the console's
// command out of the Window menu that a menubar's menus show (it comes back
// once the menubar is switched off), nonzero leaves it in (the default).
void menubar_setconsoleinwindowmenu(long inmenu);

// What tests look at: the menu bar installed by the object (null when off),
// the number of menus, and an item's text as the script writes it.
struct _jmenubar *menubar_installedbar(t_menubar *x);
long menubar_menucount(t_menubar *x);
// The item's text with its "(" and "/key" marks, or null.
t_symbol *menubar_itemtext(t_menubar *x, long menu, long number);
// The script as the text editor shows it.
std::string menubar_scripttext(t_menubar *x);
// The item with that number in menu `menu` (1-based, as the script numbers
// them) as a line of the installed menus, or null.
struct _jmenuitem *menubar_itemline(t_menubar *x, long menu, long number);
