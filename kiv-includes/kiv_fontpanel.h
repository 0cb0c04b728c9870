/* The font panel: one window that edits the font name, size and face of
   the objects it targets (their "fontname", "fontsize" and "fontface"
   attributes), with the recent and favourite fonts kept across runs in
   "kivfontpanel.txt" in the preferences folder. Main thread. */
#ifndef KIV_FONTPANEL_H
#define KIV_FONTPANEL_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* The font panel object (made on first use). Its message "set" (count,
   object atoms, view) makes those objects its targets and shows it. */
KIV_API t_object *fontpanel_getinstance(void);
/* Shows the fonts of the targets again. */
KIV_API void fontpanel_refresh(void);
/* Saves the recent and favourite fonts and frees the panel. */
KIV_API void fontpanel_shutdown(void);
/* Adds a favourite font name. */
KIV_API void fontpanel_addfavorite(t_symbol *name);
/* The favourite fonts (count, then the names; the array is the panel's). */
KIV_API long fontpanel_getfavorites(t_symbol ***names);

/* Gives a class the attributes "fontname" (symbol), "fontsize" (float64)
   and "fontface" (long) at those offsets of its objects. */
KIV_API void fontpanel_clientwindow_initclass(t_kivclass *c, long nameoffset, long sizeoffset,
                                              long faceoffset);
/* Sets the window's font attributes and, when it is the panel's only
   target, shows them in the panel. */
KIV_API void fontpanel_clientwindow_setfontinfo(t_object *window, t_symbol *fontname, long fontface,
                                                double fontsize);
KIV_API void fontpanel_clientwindow_getfontinfo(t_object *window, t_symbol **fontname, double *fontsize,
                                                long *fontface);

KIV_EXTERN_C_END

#endif
