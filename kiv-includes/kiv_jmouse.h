/* The mouse pointer, its cursor and the displays. Main thread. */
#ifndef KIV_JMOUSE_H
#define KIV_JMOUSE_H

#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

/* Kernel cursor types: the toolkit's standard cursor numbers minus one. */
enum {
    JMOUSE_CURSOR_NONE = 0,
    JMOUSE_CURSOR_ARROW = 1,
    JMOUSE_CURSOR_WAIT = 2,
    JMOUSE_CURSOR_IBEAM = 3,
    JMOUSE_CURSOR_CROSSHAIR = 4,
    JMOUSE_CURSOR_COPYING = 5,
    JMOUSE_CURSOR_POINTINGHAND = 6,
    JMOUSE_CURSOR_DRAGGINGHAND = 7,
    JMOUSE_CURSOR_RESIZE_LEFTRIGHT = 8,
    JMOUSE_CURSOR_RESIZE_UPDOWN = 9,
    JMOUSE_CURSOR_RESIZE_FOURWAY = 10,
    JMOUSE_CURSOR_RESIZE_TOPEDGE = 11,
    JMOUSE_CURSOR_RESIZE_BOTTOMEDGE = 12,
    JMOUSE_CURSOR_RESIZE_LEFTEDGE = 13,
    JMOUSE_CURSOR_RESIZE_RIGHTEDGE = 14,
    JMOUSE_CURSOR_RESIZE_TOPLEFTCORNER = 15,
    JMOUSE_CURSOR_RESIZE_TOPRIGHTCORNER = 16,
    JMOUSE_CURSOR_RESIZE_BOTTOMLEFTCORNER = 17,
    JMOUSE_CURSOR_RESIZE_BOTTOMRIGHTCORNER = 18
};

/* The mouse position in screen coordinates, written into each place that
   is not null (0, 0 without a display). */
KIV_API void jmouse_getposition_global(int *x, int *y);
/* Moves the pointer to a screen point. */
KIV_API void jmouse_setposition_global(int x, int y);
/* Moves the pointer to a packed screen point: y in the high 16 bits, x in
   the low 16 bits, each signed. */
KIV_API void movecursor(long packed);

/* Sets the cursor shown over the box in that view: over the box in all its
   views when view is null, over the whole canvas when box is null. Types
   outside 0 to 18 give the arrow. */
KIV_API void jmouse_setcursor(t_object *view, t_object *box, long type);
/* The same with a cursor made from an image surface and its hot spot. */
KIV_API void jmouse_setcursor_surface(t_object *view, t_object *box, t_jsurface *surface, int hotx, int hoty);

/* Hides the pointer until it is shown again, and shows it. */
KIV_API void cocoa_utils_hidecursor(void);
KIV_API void cocoa_utils_showcursor(void);

/* The number of displays (0 without a display). */
KIV_API long jmonitor_getnumdisplays(void);
/* The rectangle of display index (0 the main display) in whole pixels; its
   usable area (without panels and docks) when userarea is nonzero; all zero
   for an index past the last display. */
KIV_API void jmonitor_getdisplayrect(long userarea, long index, t_rect *rect);
/* The whole rectangle of the display that holds the point, else of the
   display nearest to it; all zero without a display. */
KIV_API void jmonitor_getdisplayrect_forpoint(const t_pt *point, t_rect *rect);

KIV_EXTERN_C_END

#endif
