// Which inlets and outlets of boxes have cords, answered from an index of
// the patchers' cords that is rebuilt after any cord was added, removed or
// renumbered: every change to a cord list or to a cord's ends calls
// jbox_io_cordschanged.
#pragma once

#include "kiv.h"

#include <vector>

void jbox_io_cordschanged();
// The patcher's cords with an end at one of the boxes, each once: read from
// the same index when the boxes are few, else the whole list in its order.
std::vector<t_object *> jbox_io_cordsofboxes(t_object *patcher, const std::vector<t_object *> &boxes);
// The boxes that carry the patcher's current temporary mark.
std::vector<t_object *> jpatcher_box_tempmarked(t_object *patcher);
