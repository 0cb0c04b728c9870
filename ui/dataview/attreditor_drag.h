// An inspector's row dragged out of its window: the drag description's one
// item is an object of the row's attribute (drag role "attreditor"), and a
// patcher that takes the drop asks it to make the box.
#pragma once

#include "ui/dataview/inspector.h"

KIV_EXTERN_C_BEGIN

// A message box "<name> $1" (fixed width) made in the patcher as one
// undoable step, at the point of the drop the patcher is in; when box is
// given, its inlet 0 hears the new box's outlet 0. The new box, or null
// (no drop in progress, no row).
t_object *attreditor_makeobject(t_attreditor *row, t_object *patcher, t_object *box);

// The drag item of an inspector, made on first use and freed with
// attreditor_dragitem_free; it names the row by its attribute, so that a
// row rebuilt during the drag is still found.
t_object *attreditor_dragitem_new(t_jinspector *inspector);
void attreditor_dragitem_free(t_object *item);

KIV_EXTERN_C_END

#ifdef __cplusplus
#include <juce_core/juce_core.h>
// The text of a drag of the row through the item; empty when there is none.
juce::String attreditor_dragtext(t_object *item, t_attreditor *row);
#endif
