// Patcher names as the user sees them. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// The "title" when set and not empty (hadtitle 1), else the "name" (the
// empty symbol when missing; hadtitle 0). hadtitle may be null.
KIV_API t_symbol *jpatcher_get_windowtitle(t_object *p, long *hadtitle);
// A short name into dst (512 bytes): the name without a document suffix,
// else the title, else "patcher".
KIV_API void jpatcher_namestring(t_object *p, char *dst);
// The name itself when no other patcher holds it as its global name, else
// the first free "name[N]".
KIV_API t_symbol *jpatcher_uniqueglobalpatchername(t_object *p, t_symbol *name);
// The top-level patcher of the file shown in an open window (path 0: in
// any folder), or null.
KIV_API t_object *jpatcher_windowalreadyopen(t_symbol *filename, short path);

KIV_EXTERN_C_END
