/* A desktop surface: a borderless window of its own above the others, that
   its owner paints. While it paints, the owner's "paint" method is called
   with the surface, and jdesktopui_get_jgraphics answers the drawing context.
   Without a display the surface keeps its rectangle and shows nothing. Main
   thread. */
#ifndef KIV_JDESKTOPUI_H
#define KIV_JDESKTOPUI_H

#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

typedef struct _jdesktopui t_jdesktopui;

/* Hidden at first, at the rectangle in screen coordinates; null for a null
   owner or rectangle. Flag 1 lets the mouse through to what is below. */
KIV_API t_jdesktopui *jdesktopui_new(t_object *owner, long flags, t_rect *rect);
KIV_API void jdesktopui_destroy(t_jdesktopui *x);
/* Showing and hiding fade over the times set (0: at once). */
KIV_API void jdesktopui_setvisible(t_jdesktopui *x, long way);
KIV_API void jdesktopui_setalwaysontop(t_jdesktopui *x, long way);
KIV_API void jdesktopui_setrect(t_jdesktopui *x, t_rect *rect);
KIV_API void jdesktopui_getrect(t_jdesktopui *x, t_rect *rect);
KIV_API void jdesktopui_setposition(t_jdesktopui *x, t_pt *pt);
KIV_API void jdesktopui_setfadetimes(t_jdesktopui *x, long fadein, long fadeout);
/* The context of the paint in progress, else null. */
KIV_API t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *x);
KIV_API void jdesktopui_redraw(t_jdesktopui *x);
KIV_API void jdesktopui_redrawrect(t_jdesktopui *x, t_rect *rect);

KIV_EXTERN_C_END

#endif
