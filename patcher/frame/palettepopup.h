// The palette pop-up: object classes as recoloured icons, one page per
// category, in a small locked patcher built at run time out of ordinary
// boxes (comments, line boxes, click screens over the category titles, SVG
// boxes). Hovering an icon names the class and its digest; releasing the
// mouse on it inserts the class in the middle of the owner view. It opens
// anchored to a toolbar button of the owner window ("objectpalette") or as
// a window of its own (a double click on the box).
#pragma once

#include "kiv.h"

// Registers "palettepopup" and "webtest" in the box namespace.
void palettepopup_initclass(void);

// Opens a pop-up of the program's palette ("objectpalette.json" of the
// interface folder) anchored to the owner view's toolbar button of the
// command; the pop-up frees itself once it hides. Null when no palette
// could be read.
t_object *palettepopup_open(t_object *ownerview, t_symbol *toolbarcmd);

namespace palettepopup
{
// The icon grid of one category of n icons: 17 columns, fewer when the
// last row would otherwise hold 12 to 16 icons; a single row is as wide as
// its icons.
void grid(long n, long &columns, long &rows);
// The window width for that many columns.
double width(long columns);
} // namespace palettepopup
