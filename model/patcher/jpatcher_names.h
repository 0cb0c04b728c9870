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
// What the find results show for a subpatcher, into dst (len bytes at
// most): "abstraction <file>" or "subpatcher <box text after its first
// word>" in an object box, "<box class> <file>" in another box, the empty
// text without a box.
KIV_API void jpatcher_getdescription(t_object *p, char *dst, long len);
// 0 when the patcher may close; else an object of it that the message
// debugger holds gets the obtrusive error and the answer is nonzero.
KIV_API t_atom_long jpatcher_forbidclose(t_object *p);

// The text of the patcher's file list: the abstraction files and the
// classes loaded from files that it and its subpatchers use, each once,
// abstractions first. Freed with sysmem_freeptr; null without a patcher.
KIV_API char *jpatcher_filelist_text(t_object *p);
// The patcher's "listfiles": the file list in a text window titled
// "File List (<name>)"; without windows, posted line by line.
KIV_API void jpatcher_listfiles(t_object *p);
KIV_API void jpatcher_names_addmethods(t_kivclass *c);

KIV_EXTERN_C_END
