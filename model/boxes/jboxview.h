// The view record of a box that shows a patcher inside itself: its view
// attributes, the table from each outer view to the view it holds, the size
// swap between showing and hiding the view, hit tests through the held view
// and the Command-Shift drag of its content. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef struct _jboxview t_jboxview;

// Registers the record's class once ("jboxview" in nobox).
KIV_API void jboxview_init(void);
// Makes the record and keeps it in the box's table under "jboxview"; the
// record of a box that has one already.
KIV_API t_jboxview *jbox_init_jboxview(t_object *box);
// The record, or null.
KIV_API t_jboxview *jbox_get_jboxview(t_object *box);
// Whether the held object can show a view ("candisplayview"); makes the
// record on the first yes.
KIV_API long jboxview_can_display_containingview(t_object *box);
// It can, and "viewvisibility" is on.
KIV_API long jboxview_display_containingview(t_object *box);
// Every view attribute disabled unless enable; "viewvisibility" stays enabled.
KIV_API void jboxview_enable_containedviewattrs(t_object *box, long enable);
KIV_API void jboxview_dictionary_appendattributes(t_object *box, t_dictionary *d);
// While the box is built, before the record: the view attributes of its
// dictionary are kept aside, and set once the box is ready.
KIV_API void jboxview_cachejboxviewattributes(t_object *box, t_dictionary *d);
KIV_API void jboxview_restorejboxviewattributes(t_object *box);
// The box's sizes swap between those with the view shown and hidden.
KIV_API void jboxview_viewvisibilitychanged(t_object *box);
KIV_API void jboxview_notifybgcolor(t_object *box);
KIV_API void jboxview_updatescrollbars(t_object *box);
// The inner box under (x, y) of the box (its own coordinates), through
// nested held views to any depth: the inner hit code (0 for none).
KIV_API long jboxview_hittest(t_object *box, t_object *outerview, long *part, t_object **hitbox, long *index,
                              double x, double y);
// The view held for the outer view, or null.
KIV_API t_object *jboxview_find_containedview(t_object *box, t_object *outerview);
KIV_API void jboxview_insert_containedview(t_object *box, t_object *outerview, t_object *contained);
// Frees every held view now: the box's patcher is about to go, and a view
// must not outlive the patcher it shows.
KIV_API void jboxview_freecontainedviews(t_object *box);
// The record's settings the box component reads.
KIV_API long jboxview_get_viewvisibility(t_object *box);
KIV_API long jboxview_get_border(t_object *box);
KIV_API long jboxview_get_lockeddragscroll(t_object *box);
KIV_API long jboxview_get_clickthrough(t_object *box);
// The class set-up of a box class with the contained-view feature.
void jboxview_addmethods(t_kivclass *c);

// What the content drag shows, which the model cannot reach: the cursor
// over the box in a view (a kernel cursor type) and the clue window's title
// and text. Without them the drag still scrolls and shows nothing.
struct t_jboxview_feedback {
    void (*setcursor)(t_object *view, t_object *box, long type);
    void (*clue)(const char *title, const char *text);
};
void jboxview_feedback_set(const t_jboxview_feedback *feedback);

KIV_EXTERN_C_END
