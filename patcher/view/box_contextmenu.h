// A box's context menu in a locked view: the items of its parameter, then
// those its class adds ("locked_contextmenu"), in a pop-up menu drawn in the
// parameter colours.
#pragma once

#include "kiv.h"

#include "model/boxes/jbox_order.h"

// The items the box offers; how many of them are its parameter's.
long box_contextmenu_items(t_object *box, t_object *view, t_jbox_contextitems *items, long *paramcount);
// Acts on item id (counted from 1) of the list the box offered.
void box_contextmenu_choose(t_object *box, t_object *view, const t_jbox_contextitems *items, long paramcount,
                            long id);
// Builds, shows and acts on the menu; the number of items offered.
long box_contextmenu(t_object *box, t_object *view);

// Gives the box model its context menu.
void box_contextmenu_fill_seams();
