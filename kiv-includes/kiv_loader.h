/* The loader: turns a class name that is not loaded into an object (an
   external bundle, or a patcher file used as a box: an abstraction) and a
   file into a loaded document. Every document load passes through
   lowload_type, which guards against a patcher that loads itself and runs
   loadbang once when the outermost load ends. Main thread. */
#ifndef KIV_LOADER_H
#define KIV_LOADER_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* ---------------------------------------------------------------- objects from class names */

/* The object named by a box's class name, made with the arguments: a loaded
   class, an external bundle or an abstraction; null after posting "No such
   object". Clears the path override. */
KIV_API void *newload(t_symbol *classname, long argc, t_atom *argv);
/* The same without clearing the override; mark nonzero sends an
   abstraction's patcher "setclass". */
KIV_API void *newload_internal(t_symbol *classname, long argc, t_atom *argv, long mark);
/* The folder and type that the next object load uses instead of searching. */
KIV_API void loader_setpath(t_fourcc type, short id);
/* Loads the external file, then makes the object by class name (or by the
   file name without its suffix). */
KIV_API void *extload(const char *file, short id, t_symbol *classname, long argc, t_atom *argv);
/* An abstraction: the patcher file loaded with padded arguments ($0 fresh). */
KIV_API void *intload_type(const char *file, short id, t_fourcc type, t_symbol *ignored, long argc,
                           t_atom *argv, long open);
KIV_API void *intload(const char *file, short id, t_symbol *ignored, long argc, t_atom *argv, long open);

/* ---------------------------------------------------------------- documents from files */

KIV_API void *fileload(const char *name, short id);
KIV_API void *fileload_type(const char *name, short id, t_fourcc type);
/* type 0: the file's own type. *result (when given) is set to 0. */
KIV_API void *fileload_extended(const char *name, short id, t_fourcc type, long argc, t_atom *argv,
                                long *result);
/* With unique, the patcher of an open top-level window of that file. */
KIV_API void *fileload_unique(const char *name, short id, t_fourcc type, long unique);
KIV_API t_object *loader_findtoplevelwindow(const char *name, short id);
KIV_API void *stringload(const char *name);
KIV_API void *stringload_unique(const char *name, long unique);
KIV_API void *nameload(const char *name, long argc, t_atom *argv, long vis);
KIV_API void *nameload_unique(const char *name, long argc, t_atom *argv, long vis, long unique);
/* The load of a document already found (its file name, folder and type):
   with unique an open window's patcher (brought forward when vis), else
   the patcher loaded, or the collective opened (null). */
KIV_API void *nameload_unique_internal(const char *file, short path, t_fourcc type, long argc, t_atom *argv,
                                       long vis, long unique);
/* Loads a file of messages without opening editors. */
KIV_API void *primload(const char *name, short id);
KIV_API void *primload_type(const char *name, short id, t_fourcc type);
/* A file of a start-up folder; 1 when something was loaded. */
KIV_API long startupfile(const char *name, short id, t_fourcc type);
/* The open command. */
KIV_API void *menuload(void);
KIV_API void *menuload_doload(const char *name, short id, t_fourcc type, t_fourcc filetype);
/* A file dropped on the application or opened by the system: 1 when it
   opened as a document, external or project, 0 when it only went to the
   "opened" objects. */
KIV_API long dropload(const char *name, short id);
KIV_API void dropload_markready(void);
/* Ten placeholder symbols "#0" to "#9". */
KIV_API void crosshatch(t_atom *atoms);
/* The dispatcher of every document load, by four-character type. */
KIV_API void *lowload_type(const char *name, short id, t_fourcc type, long argc, t_atom *argv, long open);
KIV_API void lowload_postload(void *object, long nested);

/* ---------------------------------------------------------------- loadbang and recursion */

/* Raises the suspension count (clearing the loadbang queue when it was 0);
   the new count. */
KIV_API long loadbang_suspend(void);
/* Lowers it; at 0 outside a load the queued loadbangs run. The new count. */
KIV_API long loadbang_resume(void);
/* Keeps the old atom mode off while files of messages are read; returns
   the previous setting. */
KIV_API long loader_setdisablesetoldreadatom(long flag);
KIV_API void loader_startrecursecheck(void);
/* 1 when the name is being loaded; otherwise appends it and returns 0. */
KIV_API long loader_checkrecurse(t_symbol *name);
KIV_API void loader_collapserecurse(void);

/* Installs the loader where the kernel reaches it: the class registry's
   on-demand loading, the text preference files and the name-table aliases;
   defines the legacy constructor class. At start-up, after the path table. */
KIV_API void loader_init(void);

KIV_EXTERN_C_END

#endif
