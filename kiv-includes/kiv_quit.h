/* Quit tasks, the quit request and the kernel's alerts. */
#ifndef KIV_QUIT_H
#define KIV_QUIT_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Work that runs once at shutdown, newest first. */
KIV_API void quittask_install(method m, void *a);
/* Removes the newest record with that callback (and data). */
KIV_API void quittask_remove(method m);
KIV_API void quittask_remove2(method m, void *a);
/* Runs and empties the list; a task installed meanwhile runs next. */
KIV_API void quittask_exec(void);

/* The quit request: refused while the message debugger holds the program,
   cancelled when a save question is; otherwise the application quits. */
KIV_API void wind_quit(void);
/* Marks every window's patcher as not modified. */
KIV_API void wind_allclean(void);

/* Alerts. Answers: 1 the first button, 3 the second, 2 the third. */
/* An error alert with "OK"; any thread (off the main thread it is shown
   later, and a second one while one waits is dropped). */
KIV_API void ouchstring(const char *format, ...);
/* "Yes" 1, "No" 3, "Cancel" 2. */
KIV_API short advise(const char *format, ...);
/* 0 when message is null; a null second or third button is left out. */
KIV_API short advise_explain(const char *message, const char *explanation, const char *b1, const char *b2,
                             const char *b3);
/* The save question of a window: "Save" 1, "Cancel" 3, "Don't Save" 2. */
KIV_API short wind_advise(t_object *window, const char *format, ...);
KIV_API short wind_advise_explain(t_object *window, const char *message, const char *explanation,
                                  const char *b1, const char *b2, const char *b3);
/* The next save question shows "Save" disabled; cleared after asking. */
KIV_API void wind_nosave(void);
KIV_API void wind_nocancel(void);
/* The window-close path clears both flags after asking. */
KIV_API void wind_clearsaveflags(void);

KIV_EXTERN_C_END

#endif
