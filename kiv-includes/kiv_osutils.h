/* Helpers over the operating system and the desktop: process information
   under the names the kernel's system-information calls use, the calendar
   and the languages of the user, the clipboard change count, and the
   desktop actions (minimise all windows, relaunch). What this desktop does
   not have (a global menu bar to hide, an edit-menu status, menu icons by
   index) does nothing. Main thread. */
#ifndef KIV_OSUTILS_H
#define KIV_OSUTILS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _atomarray;
struct _dictionary;

/* The process information (see kiv_sysinfo.h). */
KIV_API void cocoa_utils_get_sysvers(long *major, long *minor, long *patch);
KIV_API long cocoa_utils_get_sysv(void);
KIV_API t_symbol *cocoa_utils_get_systemversion(void);
KIV_API long cocoa_utils_get_pid(void);
KIV_API t_symbol *cocoa_utils_get_processname(void);
KIV_API long cocoa_utils_get_processorcount(void);
KIV_API t_atom_long cocoa_utils_get_physicalmemory(void);
KIV_API t_symbol *cocoa_utils_get_hostname(void);
KIV_API struct _atomarray *cocoa_utils_get_arguments(void);
KIV_API struct _dictionary *cocoa_utils_get_environment(void);

/* The first weekday of the user's calendar (1 Sunday, 2 Monday, ... 7),
   read from the user's time locale at each call; 1 when it says none. */
KIV_API long cocoa_utils_getfirstweekday(void);
/* The first of the user's preferred languages as a code ("de-DE") and its
   display name ("German"), each a new text freed with sysmem_freeptr; the
   name is null when the system has no name for the code. */
KIV_API void cocoa_utils_getpreferredlanguage(char **code, char **name);
/* The display name of a language code ("fr", "fr-CA", "fr_CA") as a new
   text freed with sysmem_freeptr, or null. */
KIV_API char *cocoa_utils_getnameforlanguagecode(const char *code);

/* A count that moves whenever the clipboard text read differs from the one
   read before (the toolkit keeps no count of its own). */
KIV_API long cocoa_utils_pasteboardchangenumber(void);

/* 1: the desktop shows classic scroll bars (always here). */
KIV_API long cocoa_utils_getscrollbarpreference(void);
/* Minimises every top-level window. */
KIV_API void cocoa_utils_miniaturizeall(void);
/* Starts the program again with its command line and asks this one to
   quit. */
KIV_API void cocoa_utils_relaunchkiv(void);
/* Hiding the menu bar, the edit-menu status and menu icons by index: none
   of these exists on this desktop. */
KIV_API void cocoa_utils_showmenubar(long flag, long animate);
KIV_API void cocoa_utils_editmenustatus(void);
KIV_API void sysmenu_cmdid_seticonindex(long item, long index);

KIV_EXTERN_C_END

#endif
