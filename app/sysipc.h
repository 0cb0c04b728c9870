// Named semaphores, named shared memory, child processes and a named-pipe
// object: thin wrappers over the system's services for the kernel and
// external objects. 0 for success and -1 for failure unless a function says
// otherwise. Objects are private to this user (mode 0600).
#pragma once

#include "kiv.h"

#include <semaphore.h>

KIV_EXTERN_C_BEGIN

typedef sem_t *t_syssem;
typedef struct _sysshmem t_sysshmem;
typedef void (*t_sysprocess_callback)(void *data);

KIV_API t_kiv_err syssem_create(t_syssem *handle, const char *name, long flags, long value);
KIV_API t_kiv_err syssem_open(t_syssem *handle, const char *name);
KIV_API t_kiv_err syssem_close(t_syssem handle);
KIV_API t_kiv_err syssem_wait(t_syssem handle);
KIV_API t_kiv_err syssem_trywait(t_syssem handle);
KIV_API t_kiv_err syssem_post(t_syssem handle);

// Flag bit 0: read-only.
KIV_API t_kiv_err sysshmem_alloc(t_sysshmem **record, const char *name, long size, long flags);
KIV_API t_kiv_err sysshmem_open(t_sysshmem **record, const char *name, long flags);
KIV_API t_kiv_err sysshmem_close(t_sysshmem *record);
KIV_API long sysshmem_getsize(t_sysshmem *record);
KIV_API void *sysshmem_getptr(t_sysshmem *record);

// The new process id, or 0. The program runs directly, without a shell.
KIV_API long sysprocess_launch(const char *path, const char *arguments);
KIV_API long sysprocess_launch_withflags(const char *path, const char *arguments, long flags);
KIV_API t_kiv_err sysprocess_kill(long pid);
KIV_API long sysprocess_isrunning(long pid);
KIV_API long sysprocess_isrunning_with_returnvalue(long pid, long *status);
KIV_API t_object *sysprocesswatcher_new(long pid, t_sysprocess_callback callback, void *data);
KIV_API t_kiv_err sysprocess_activate(long pid);
KIV_API long sysprocess_getid(const char *path);
KIV_API long sysprocess_getcurrentid(void);
KIV_API long sysprocess_isfront(void);
KIV_API t_kiv_err sysprocess_getpath(long pid, char **text);
KIV_API long sysprocess_fitsarch(long pid);

KIV_EXTERN_C_END

// The argument text split as the launcher splits it (quotes, "\ "), at most
// 14 arguments; *overflow says the rest was dropped.
#include <string>
#include <vector>
std::vector<std::string> sysprocess_splitarguments(const char *text, bool *overflow);

// Registers "sysprocesswatcher" and "namedpipewrapper" in nobox.
void sysipc_initclass(void);
