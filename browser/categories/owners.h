// The owner classes of the browser's categories, registered in the order
// of the categories by browsercategories_initclass, and what their option
// controls and results share.
#pragma once

#include "kiv.h"

#include <string>

void objects_categoryowner_initclass(void);
void media_categoryowners_initclass(void);

// The switch an owner puts into the browser's panel: a one-item radio
// group at (x, y, 24, height) and its comment at (commentx, y, 115,
// height), both coloured as the toolbar's switched-off items; made on the
// first call (the owner attaches to the radio group), set to value on every
// call.
struct t_ownerswitch {
    t_object *radio = nullptr;
    t_object *comment = nullptr;
};
void categoryowner_layoutswitch(t_object *owner, t_ownerswitch &sw, t_object *panel, double x, double y,
                                double commentx, double height, const char *text, long value);
// The radio group's value, or -1 when the sender is not the switch's.
long categoryowner_switchvalue(const t_ownerswitch &sw, void *sender);
void categoryowner_closeswitch(t_object *owner, t_ownerswitch &sw);
// A file name without its last extension.
std::string categoryowner_displayname(const char *filename);
// A tab or option dictionary with one symbol entry.
t_dictionary *categoryowner_entry(const char *key, const char *value);
