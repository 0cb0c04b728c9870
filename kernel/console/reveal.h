// Showing posted objects in their patchers (the console's reveal, select,
// tinge and inspect).
#pragma once

#include "kiv_types.h"

struct Postrow;

extern "C" {
// The view of the object's patcher; with `open`, the window comes forward
// (opened first when none is).
KIV_API t_object *object_reveal(t_object *x, long open);
KIV_API void object_tinge(t_object *view, long n, t_object **objs, void *data);
KIV_API void object_show(long n, t_object **objs, void *data);
void object_show_ifvisible(long n, t_object **objs, void *data);
void object_select(void *ignored, t_object **objs);
KIV_API void object_inspect(long n, t_object **objs);
void postrow_reveal(Postrow *row);
void postrow_select(Postrow *row);
}
