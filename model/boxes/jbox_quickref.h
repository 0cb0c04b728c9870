// The box an inlet menu's choice makes above the inlet and connects to it.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// box: the target; view: where the menu was used (may be null); inlet:
// 0-based; selector: the message or attribute chosen. The new box, or null.
KIV_API t_object *jbox_quickref_makeobject(t_object *box, t_object *view, long inlet, t_symbol *selector);

KIV_EXTERN_C_END

// The width and height a box class gives a new box of its own, when it has
// a default rectangle (the message box, whose size follows its text, has
// none). A box made from a dictionary with only a position takes the
// class's default rectangle, position and all, so a position given alone
// must become a rectangle of this size.
bool jbox_class_defaultsize(t_symbol *kivclass, double *width, double *height);

#ifdef __cplusplus
#include <string>
#include <vector>

// The attributes a user can pick of an object, sorted, without the private
// ones (a leading underscore): what the inlet menu and the attribute box list.
std::vector<std::string> jbox_quickref_attributenames(t_object *o);
#endif
