/*
 * Hands the inspector's two attribute queries to the model as function pointers.
 */
#include "patcher/view/object_transforms.h"

#include "model/boxes/jbox_transforms.h"
#include "ui/dataview/attribute_tools.h"

void object_transforms_fill_seams()
{
    jbox_transforms_attrstate_set(object_attr_getdirty, object_attr_frozen);
}
