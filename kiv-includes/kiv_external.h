/* External object bundles: loadable modules with the suffix ".kvo" (type
   "iLaX") whose entry function registers one or more classes; the class
   lookups that turn a class name into an object; the properties that a
   bundle declares about itself; the debugger hook for code generated at run
   time. Main thread. */
#ifndef KIV_EXTERNAL_H
#define KIV_EXTERNAL_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* The application's version, against which factory externals are checked. */
#define KIV_FACTORY_VERSION_MAJOR 8
#define KIV_FACTORY_VERSION_MINOR 1
#define KIV_FACTORY_VERSION_BUGFIX 10

/* Loads the external file `name` of folder `id` for the class `classname`
   and runs its entry once. 0 on success; otherwise nonzero after posting
   why (a bundle that failed earlier in this burst of loading fails again
   without a message). */
KIV_API short external_load(const char *name, short id, t_symbol *classname);
/* Loads one bundle; a non-null `memory` (loading from memory) is refused. */
KIV_API short external_bundleload(void *memory, const char *name, t_symbol *classname, short id);
/* The failure memory of the current burst, keyed by absolute name. */
KIV_API void external_loadfailset(short id, const char *name);
KIV_API long external_loadfailcheck(short id, const char *name);
KIV_API void external_loadfailclear(void);
/* The switch of the "disablecfmobjects" message; returns the previous one. */
KIV_API long external_disablecfm(long on);

/* A new object of the loaded "box" class of that name (found ignoring case
   and an external suffix), made with the arguments; *found 1 when such a
   class exists or memory is short (then null), else 0 and null. */
KIV_API void *auxtable_search(long *found, t_symbol *classname, long argc, t_atom *argv);
/* A new object of the "box" class found by name ignoring case, or null. */
KIV_API void *auxtable_checkname(t_symbol *name, long argc, t_atom *argv);
/* The registered name of the "box" class found ignoring case, or null. */
KIV_API t_symbol *auxtable_checksym(t_symbol *classname);
/* Kept for old externals: posts that it is unsupported and returns 0. */
KIV_API long force_install(void);

/* The record a debugger reads to learn of code generated at run time. */
typedef struct _jit_descriptor {
    uint32_t version;
    uint32_t action_flag;
    void *relevant_entry;
    void *first_entry;
} t_jit_descriptor;
extern KIV_API t_jit_descriptor __jit_debug_descriptor;
/* The empty function on which a debugger sets its breakpoint. */
KIV_API void __jit_debug_register_code(void);
/* Copies the action, relevant entry and first entry of the descriptor and
   calls __jit_debug_register_code. */
KIV_API void jitdebugcallback(t_jit_descriptor *descriptor);

/* ---------------------------------------------------------------- properties */

/* A property that the bundle of the class's file declares, or null. */
KIV_API t_symbol *class_getproperty(t_kivclass *c, t_symbol *key);
/* The same by file name, located among the externals. */
KIV_API t_symbol *classfilename_getproperty(t_symbol *filename, t_symbol *key);
/* The same with a known folder (0: locate the file). A file's properties
   are read once and kept, also when reading failed. */
KIV_API t_symbol *classfilename_getproperty_forfile(t_symbol *filename, short path, t_symbol *key);
/* 0 when the file is not a factory external or its version is the
   application's; 1 when newer, -1 when older (posted when report is
   nonzero). */
KIV_API long classfilename_verify_version(t_symbol *filename, short path, t_symbol *classname, long report);
/* The bundle version text of an external file (empty when it declares
   none); 0, or -1 when the file has no information file. */
KIV_API long external_bundleversion(const char *name, short path, char *text, long size);

KIV_EXTERN_C_END

#endif
