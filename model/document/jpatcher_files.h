// A patcher's identity on disk and in the structures around it: its own
// dependency entries, its file name, name and help, its place in projects,
// devices, parameter hubs and signal chains, and saving it to a file.
#pragma once

#include "model/patcher/jpatcher.h"

KIV_EXTERN_C_BEGIN

// ---------------------------------------------------------------- dependencies

// One entry of a patcher's own dependency list (the patcher's `deplist`,
// a linklist of plain memory blocks that it owns). type 0: unknown;
// folders have the type "fold".
typedef struct _jpatcher_dependency {
    t_symbol *name;
    t_fourcc type;
} t_jpatcher_dependency;

// Appends an entry without undo and tells an open editor. 0; -1 when an
// equal entry exists (same name, and the new type 0 or the same), -2 for a
// missing patcher or an empty name, -4.
KIV_API t_kiv_err jpatcher_adddependency(t_object *patcher, t_symbol *name, t_fourcc type);
// The same in the form of the lifecycle seam's `adddependency` entry, for
// the document reader of a patcher outside any project.
KIV_API void jpatcher_restoredependency(t_object *patcher, t_symbol *name, t_fourcc type);
// Remove without undo: the first entry of the name, the entry at the index,
// every entry. 0, or -1 when nothing was removed.
KIV_API t_kiv_err jpatcher_removedependency(t_object *patcher, t_symbol *name);
KIV_API t_kiv_err jpatcher_removedependencyat(t_object *patcher, long index);
KIV_API void jpatcher_cleardependencies(t_object *patcher);
KIV_API long jpatcher_getdependencycount(t_object *patcher);
// The entry at the index. 0, or -1 when there is none (outputs untouched).
KIV_API t_kiv_err jpatcher_getdependency(t_object *patcher, long index, t_symbol **name, t_fourcc *type);
// The `dependency` message: "add", "addfolder", "remove", "removeat",
// "clear" (as undoable steps), "dump", "dumpall", "cleardependencylist",
// "build". A non-symbol sub-command is ignored.
KIV_API void jpatcher_dependency(t_object *patcher, t_symbol *s, long argc, t_atom *argv);
KIV_API void jpatcher_updatedependencies(t_object *patcher);
// The patcher's full dependency list, made on first use and refreshed when
// the patcher is dirty; null without the projects subsystem.
KIV_API t_object *jpatcher_getdependencylist(t_object *patcher);

// ---------------------------------------------------------------- files, names and help

// Names the patcher after a file of a folder (see the `filename` message).
KIV_API void jpatcher_filename(t_object *patcher, const char *name, int16_t path);
// The name without a patcher-kind suffix, else the title, else "patcher".
KIV_API t_symbol *jpatcher_getnamestring(t_object *patcher);
// The help name into a text of 512 characters.
KIV_API void jpatcher_helpname(t_object *patcher, char *text);
KIV_API void jpatcher_lockdown(t_object *patcher);
KIV_API void jpatcher_filechanged(t_object *patcher);
KIV_API void jpatcher_classupdate(t_object *patcher, t_symbol *name);
KIV_API void jpatcher_pupdate(t_object *patcher, t_object *obj);
KIV_API void jpatcher_releaseresources(t_object *patcher);

// ---------------------------------------------------------------- projects, devices and signal chains

KIV_API t_object *jpatcher_getproject(t_object *patcher);
KIV_API void jpatcher_embedproject(t_object *patcher, t_object *project);
KIV_API long jpatcher_holdsokvd(t_object *patcher);
KIV_API long jpatcher_is_in_tarn(t_object *patcher);
KIV_API long jpatcher_is_in_kivtilde(t_object *patcher);
KIV_API t_object *jpatcher_getdspchain(t_object *patcher);
KIV_API void jpatcher_setdspchain(t_object *patcher, t_object *chain);
KIV_API t_object *jpatcher_getoverriddenprototype(t_object *patcher, t_symbol *name);

// ---------------------------------------------------------------- saving

// The opened-as-copy mark and the source file name of a patcher opened from
// a file it does not own are its object-extension entries
// "##openedascopy##" and "##sourcefilename##"; a successful save drops both.
// Writes the patcher to the file `name` of folder `path` (flag bit 0: save
// the enclosing file of an embedded subpatcher). The old file is replaced
// only once the new text is written whole. 0; -1 when saving is not
// possible at all (no text, a name that is not a plain file name); else the
// file system's error code, with the patcher's name and dirty state left
// as they were.
KIV_API t_kiv_err jpatcher_saveto(t_object *patcher, t_object *view, const char *name, int16_t path,
                                  long flags);
// The patcher document as JSON text in a new handle (free it with
// sysmem_freehandle). 0, or -1 when the document could not be written.
KIV_API t_kiv_err jpatcher_savetohandle(t_object *patcher, char ***handle);
// The patcher and every subpatcher saved inside its file count as clean at
// the present undo position, as after a save (the "clean" message).
KIV_API void jpatcher_markclean(t_object *patcher);
KIV_API t_symbol *jpatcher_getfiletype(t_object *patcher);
KIV_API t_fourcc jpatcher_filetype(t_object *patcher);
KIV_API t_symbol *jpatcher_getfilepath(t_object *patcher);
KIV_API t_symbol *jpatcher_getpathname(t_object *patcher);
KIV_API void jpatcher_unfreeze(t_object *patcher);
KIV_API void jpatcher_parentpatcher_changed(t_object *patcher, t_object *obj);
KIV_API void jpatcher_dopupdate(t_symbol *classname);

// Once the patcher class is set up: gives it the messages of this file
// set. Later calls do nothing.
KIV_API void jpatcher_files_init(void);

KIV_EXTERN_C_END
