// The lesson browser's topic menu: a box showing the chosen topic that pops
// up its items on a click. It takes "clear" and "append" (one symbol), shows
// the chosen item's text as the symbol attribute "activename" and tells the
// objects attached to it "modified" when the choice changes.
#pragma once

#include "kiv.h"

void lessontopicmenu_initclass(void);
// Chooses the item at index (0 for the first), as a click on it does;
// nothing for an index of no item.
void lessontopicmenu_choose(t_object *box, long index);
long lessontopicmenu_count(t_object *box);
