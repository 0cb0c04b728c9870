/* Information about the application, the process and the operating
   system. */
#ifndef KIV_SYSINFO_H
#define KIV_SYSINFO_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _atomarray;
struct _dictionary;

#define SYSINFO_APPFILENAME_SIZE 512
#define SYSINFO_APPNAME_SIZE 256

/* The application's file name (the last component of its path) and its
   name, both UTF-8; filled by sysinfo_acquire. */
extern KIV_API char g_kiv_appfilename[SYSINFO_APPFILENAME_SIZE];
extern KIV_API char g_kiv_appname[SYSINFO_APPNAME_SIZE];

/* Reads the application's file name and name, once, early at start-up;
   without an executable name the name is "Kiv". */
KIV_API void sysinfo_acquire(void);
/* Publishes the application name (as a symbol) in the thing slot of the
   symbol "__#appname#__". */
KIV_API void sysinfo_getappname(void);

/* The operating system's name, version text and hardware name, e.g.
   "Linux 6.1.0-18-amd64 x86_64" (a static buffer). */
KIV_API const char *sysinfo_getosversionstring(void);
/* The operating system's version numbers; 0 each when unavailable. */
KIV_API void sysinfo_getosversion(long *major, long *minor, long *patch);
KIV_API void sysinfo_gestalt_get_sysvers(long *major, long *minor, long *patch);
/* The version as three BCD bytes: major in bits 16 to 23, minor in 8 to 15,
   patch in 0 to 7; 0 when unavailable. */
KIV_API long sysinfo_gestalt_get_sysv(void);
KIV_API t_symbol *sysinfo_gestalt_get_systemversion(void);
KIV_API long sysinfo_gestalt_get_pid(void);
KIV_API t_symbol *sysinfo_gestalt_get_processname(void);
KIV_API long sysinfo_gestalt_get_processorcount(void);
KIV_API t_atom_long sysinfo_gestalt_get_physicalmemory(void);
KIV_API t_symbol *sysinfo_gestalt_get_hostname(void);
/* One string object per command-line argument, owned by the array; null
   when there are none. Free with object_free. */
KIV_API struct _atomarray *sysinfo_gestalt_get_arguments(void);
/* One entry per environment variable, its value read as message text (in
   double quotes when it holds a blank); null when the environment is
   empty. Free with object_free. */
KIV_API struct _dictionary *sysinfo_gestalt_get_environment(void);

/* Always 0. */
KIV_API long kiv_debug_is_debugger_attached(void);

KIV_EXTERN_C_END

#endif
