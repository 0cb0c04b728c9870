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
// The scheduler's current time in milliseconds; 0 until the scheduler exists.
double postseam_time();
// Tells the error listeners (level 1) or post listeners (level 0). Nothing
// until the error subscription objects exist.
void postseam_dispatch(long level, t_object *x, const char *name, const char *text);
// Asks the main thread to move rows out of the ring. Nothing until the
// main-thread queue exists: rows then wait in the ring.
void postseam_requesttransfer();
// Asks the main thread to run postqueue_notifyoverflow. Nothing until the
// main-thread deferral exists (the episode then stays open: no further
// notices are asked for).
void postseam_requestoverflownotice();

// What the console, the devices, the patcher windows and the translation
// tables offer the post path: a table that they install once
// (postseam_services_set, the table outliving its use).
struct t_postseam_services {
    // The reference under which a row keeps its poster, entering the poster
    // in the console's referent table.
    t_object *(*livereference)(t_object *x);
    // True when a poster kept by a row still exists.
    bool (*isalive)(t_object *x);
    // The device of the poster's patcher and its name.
    t_object *(*device)(t_object *x, t_symbol **devicename);
    // Shows an error in the message bar of the object's patcher window.
    void (*error_obtrusive)(t_object *x, const char *text);
    // The translation of a user-visible text.
    const char *(*translate)(const char *text);
};
void postseam_services_set(const t_postseam_services *s);
// Until the console object exists a row keeps the poster itself, and no
// kept poster counts as alive: a pointer that may have been freed is never
// used. Until devices exist a poster has none (null, the empty symbol).
// Until the patcher windows exist an obtrusive error is an ordinary error of
// the object; until the translation tables exist a text is its own
// translation.
t_object *postseam_livereference(t_object *x);
bool postseam_isalive(t_object *x);
t_object *postseam_device(t_object *x, t_symbol **devicename);
void postseam_error_obtrusive(t_object *x, const char *text);
const char *postseam_translate(const char *text);
