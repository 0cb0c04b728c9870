// The services posting needs from other layers (atom text, the dictionary
// text form, the main-thread deferral). Each seam says below
// what it does until its service is there.
#pragma once

#include "kiv_types.h"

struct _dictionary;

// Writes the text form of one atom into `text` (cut to `size` - 1); leaves it
// empty for atom types without a text form.
void post_seam_atomtext(const t_atom *a, char *text, size_t size);
// The dictionary's text form as a new sysmem block, or null. Null until the
// dictionary text forms exist.
char *post_seam_dictionary_stringify(struct _dictionary *d);
// Posts the symbol's text for `x` at `level` (error or post) on the main
// thread: at once there, otherwise queued with `x` as the owner. Until the
// deferral service exists, it posts on the calling thread.
void post_seam_onmainthread(t_object *x, t_symbol *s, long level);
