// Which inlets and outlets of boxes have cords, answered from an index of
// the patchers' cords that is rebuilt after any cord was added, removed or
// renumbered: every change to a cord list or to a cord's ends calls
// jbox_io_cordschanged.
#pragma once

#include "kiv.h"

#include <vector>

void jbox_io_cordschanged();
// The cords with an end at the box, each once, from the same index (valid
// until the next change to the cords).
const std::vector<t_object *> &jbox_io_cordsof(t_object *box);
// The boxes that carry the patcher's current temporary mark.
std::vector<t_object *> jpatcher_box_tempmarked(t_object *patcher);
