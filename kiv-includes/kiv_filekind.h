/* File kinds: user-facing categories of files ("patcher", "helpfile",
   "textfile" ...) that lists and choosers use to name, filter and draw
   files. Each suffix-and-type pair of the file-type registry that names a
   kind maps to it; a kind may have child kinds that apply to files inside
   a folder of a given name; each kind has an icon file in the "fileicons"
   folder of the interface resources. Main thread. */
#ifndef KIV_FILEKIND_H
#define KIV_FILEKIND_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* Registers a suffix-and-type pair with a kind (made when new); the first
   kind registered for a pair keeps the mapping. The description is the
   registry row's and is not kept. */
KIV_API void filekind_add(t_symbol *kind, t_symbol *suffix, t_fourcc type, t_symbol *description);
/* The kind name of a file in a folder: 0 with the kind; -1 with "folder"
   for a folder and "file" for anything else when no kind applies. */
KIV_API long filekind_getname(const char *name, short path, t_symbol **kind);
/* The kind by name and type alone (a registered suffix's type wins over
   the type given): 0 with the kind; -1 with the empty symbol when no kind
   applies ("file" when the name gives nothing to look up). */
KIV_API long filekind_getname_fromfilename(const char *name, t_fourcc type, t_symbol **kind);
/* The types of the kind's pairs in order, in a new array the caller frees;
 *found 1 when there is at least one. -1 when the kind is unknown. */
KIV_API long filekind_getfiletypes(t_symbol *kind, long *count, t_fourcc **types, long *found);
/* All kind names, sorted, in a new array the caller frees. */
KIV_API void filekind_getnames(long *count, t_symbol ***names);
KIV_API void filekind_seticonfileforname(t_symbol *kind, t_symbol *file);
/* Null when the kind is unknown. */
KIV_API t_symbol *filekind_geticonfileforname(t_symbol *kind);
/* The icon surface of a kind with one more reference for the caller, or
   null when it cannot be loaded. */
KIV_API void *filekind_nametoicon(t_symbol *kind);

/* The kiv messages "definekind" (name, then "@parent", "@showextension"
   and "@folder" with their values) and "dumpkinds". */
KIV_API void filekind_define(t_object *x, t_symbol *s, long argc, t_atom *argv);
KIV_API void filekind_dump(void);
/* Makes the file-type registry register its kinds here. At start-up,
   before the registry is made. */
KIV_API void filekind_install(void);

KIV_EXTERN_C_END

#endif
