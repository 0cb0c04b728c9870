// The registry of installed packages: folders of objects, help, media,
// interface and start-up files under the package roots, each enabled or
// disabled by the user, whose agreed subfolders join the search path.
#pragma once

#include "kiv_path.h"

struct _linklist;
struct _dictionary;
struct _atomarray;

KIV_EXTERN_C_BEGIN

KIV_API void packages_initpaths(void);
KIV_API void packages_path_build(void);
KIV_API struct _linklist *packages_createsubpathlist(const char *foldername, int16_t flag);
KIV_API void packages_getsubpathcontents(const char *foldername, const char *suffix, int16_t flag,
                                         struct _linklist **list, struct _dictionary **contents);
KIV_API int16_t packages_getpackagepath(const char *name);
KIV_API int16_t packages_getpackagepath_caseinsensitive(const char *name);
// The search subfolder names; `count` receives how many.
KIV_API t_symbol **packages_getsearchpaths(long *count);
KIV_API long packages_getenable(const char *name);
KIV_API struct _dictionary *packages_cloneinfo(long versionsonly);
KIV_API void packages_settranslation(const char *translation, int16_t folder);
KIV_API long packages_suspend_startup(void);
KIV_API void packages_resume_startup(void);
KIV_API struct _dictionary *packages_getserverpackages(void);
KIV_API long packages_hasupdates(void);
// value 1 enables, 0 disables, -1 forgets the package's record.
KIV_API void packages_enablepackage_internal(const char *name, long value, long notify);
KIV_API long packages_setactivedomain(const char *name, long domain);
KIV_API void packages_notifymanager(void);
KIV_API t_symbol *packages_getlogicalname(t_symbol *name);
// The start-up run of the schedule in the preferences folder's
// "packages_install": removals, then installs.
KIV_API void packages_startup(void);
KIV_API long packages_removepackage(const char *name);
KIV_API long packages_unpack(const char *filename, int16_t folder, long startup, long mark);
KIV_API long packages_ismodified(const char *name);

KIV_EXTERN_C_END

// The two roots (0 for none): the application's packages folder and the
// second application root; and the root that installs go to (Part of the
// scheduled installation), which gives its packages their own domain.
// The program takes them from the path system on first use; a caller may
// set them before.
void packages_setroots(int16_t approot, int16_t secondroot);
void packages_setinstallroot(int16_t root);
// Forgets the registry, the enable file and the roots, so that they are
// made again on next use.
void packages_reset(void);
// The file layer's and the path layer's seams.
void packages_seams_startup(void);

// What the scheduled installs and removals (packages_install.cpp) need of
// the registry. In safe mode packages are neither scanned nor installed.
void packages_setsafemode(bool on);
bool packages_insafemode(void);
bool packages_startupsuspended(void);
// The install root (the roots are made first), made when missing; 0 when
// it cannot be.
int16_t packages_installroot(void);
// The start-up work switch: marks packages started, scans when that has not
// happened yet, and makes enabling skip what waits for the end of start-up.
void packages_beginstartupwork(void);
void packages_endstartupwork(void);
// The registry's record of the package (not a copy), or null.
struct _dictionary *packages_registryinfo(const char *name);
// Forgets a package whose folder is gone: its enable record, its registry
// entry; it is left out of later scans until `packages_unforget`.
void packages_forget(const char *name);
void packages_unforget(const char *name);
// Stops or restarts the watchers of the roots, so that deleting and
// unpacking folders starts no rescan.
void packages_pausewatchers(bool pause);
