/* The text field of a box (class "textfield" in nobox, made by the box
   with the box as its owner): the text a box shows and edits, its colours,
   margins and flags, and the measurements that size the box. Main thread. */
#ifndef KIV_JTEXTFIELD_H
#define KIV_JTEXTFIELD_H

#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

/* Registers the class (once). */
KIV_API void textfield_initclass(void);

/* Replaces the text (null is the empty text) and repaints the owner. */
KIV_API void textfield_settext(t_object *tf, const char *text);
/* The text as laid out in the owner's font, wrapped at the width wrap
   (margins included; 0 or less: not wrapped): the width and height it
   needs, its lines, and the smallest width (the widest word) and height
   (one line), margins included. 0, or -1 without a text field. */
KIV_API t_kiv_err textfield_getlayoutinfo(t_object *tf, double wrap, double *width, double *height,
                                          long *lines, double *minwidth, double *minheight);
/* Sizes the owner's named rectangle (patching_rect, presentation_rect) to
   its text: as wide as the text on one line within minwidth and maxwidth,
   as high as the text needs at that width. */
KIV_API void textfield_sizeboxtofittext(t_object *tf, t_symbol *rectname, double minwidth, double maxwidth);
/* The widest a box's text may grow in the view: up to the right edge of the
   view's visible canvas (at least 100), else 600. */
KIV_API double jbox_maxonscreenwidth_forview(t_object *box, t_object *view);

KIV_EXTERN_C_END

#endif
