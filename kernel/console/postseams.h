// What the post path needs from other layers: object dispatch and class
// names, the scheduler's time, the error and post listeners, the
// main-thread queue and the console object. Each seam says what it does
// until its service is there.
#pragma once

#include "kiv_types.h"

// The poster's answer to "postname", or null.
t_symbol *postseam_postname(t_object *x);
// The class name of an object, or null.
t_symbol *postseam_classname(t_object *x);
// Asks a forwarding poster (kind 4) for the object to show and a tag with
// "info"; a poster without the method leaves both slots as they were.
bool postseam_info(t_object *x, t_object **shown, t_atom_long *tag);
// The reference under which a row keeps its poster, entering the poster in
// the console's referent table.
t_object *postseam_livereference(t_object *x);
// The patcher of an object: its obex "#P", or that of the object a box
// holds; null for what lies in no patcher.
t_object *postseam_patcher(t_object *x);
// The patcher's non-empty "name" attribute, or null.
t_symbol *postseam_patchername(t_object *patcher);
// The device of the poster's patcher (its obex "##plugdevice##") and the
// device's name; null and the empty symbol without one.
t_object *postseam_device(t_object *x, t_symbol **devicename);
// Adds the console's object attribute "loop" at that offset.
void postseam_addloopattribute(t_kivclass *c, long offset);
// Hands an obtrusive error to the patcher's error bar (the patcher model's
// service); without it, an ordinary error of the object.
void postseam_patcher_error_obtrusive(t_object *patcher, t_object *x, const char *text);
// The scheduler's current time in milliseconds; 0 until the scheduler exists.
double postseam_time();
// Tells the error listeners (level 1) or post listeners (level 0). Nothing
// until the error subscription objects exist.
void postseam_dispatch(long level, t_object *x, const char *name, const char *text);
// True when a poster kept by a row still exists (it is in the console's
// referent table, which hears of frees).
bool postseam_isalive(t_object *x);
// The translation of a user-visible text; the text itself until the
// translation tables exist.
const char *postseam_translate(const char *text);
