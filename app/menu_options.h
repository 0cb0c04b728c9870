// The global options that text files of messages and the interface
// definition set through the global receiver's "setoption", and the list of
// "shortcut" entries.
#pragma once

#include "kiv.h"

#include <string>
#include <vector>

// "setoption" name value: sets one option; other names are ignored, and so
// is a message without both atoms. 0.
long menu_setoption(t_object *x, t_symbol *s, long argc, t_atom *argv);
// The switches the options set and other subsystems read.
long menu_cantclosetoplevelpatchers(void);
long menu_collectiveexclusive(void);

// One entry of the shortcut list: the first atom of the "shortcut" message
// (its key) and the text of the others.
struct t_shortcutentry {
    t_atom key;
    t_symbol *text;
};
// Appends an entry ("shortcut" with at least two atoms calls it).
void shortcut_addentry(t_atom *first, long argc, t_atom *argv);
// The list as a user reads it, one "key: text" line per entry, the key
// written the way the menus show shortcuts ("Ctrl+S").
std::vector<std::string> shortcut_lines(void);

// Adds "setoption" and "shortcut" to the global receiver's class.
void menu_options_initclass(t_kivclass *c);
