// What the channel's double-click listing needs from the patcher model, the
// menus and the debugging layer.
#pragma once

#include "kiv_types.h"

struct t_throughseam_ui {
    // Calls fn(box, arg) for every box of every open patcher, in patcher
    // order and box order, until fn answers nonzero.
    void (*each_box)(t_atom_long (*fn)(t_object *box, void *arg), void *arg);
    // 1 when the box is an object box.
    long (*isnewex)(t_object *box);
    // The object in the box, or null.
    t_object *(*box_object)(t_object *box);
    // Pops up a menu (standard style 1) with the items at the mouse position
    // in screen coordinates: the chosen item's number from 1, or 0.
    long (*popup)(const char *const *items, long count);
    // Brings the box's patcher window forward and highlights the box.
    void (*show)(t_object *box);
};
void throughseam_set_ui(const t_throughseam_ui *s);

// The number of boxes a channel's listing shows at most.
constexpr long THROUGH_LISTING_MAX = 256;
