// The credential dialogs: a name and a password asked of the user, for a
// service that wants them (the global receiver binds them to the symbols
// "name+password" and "name+password+remember"). The password shows as dots
// and is never posted.
#pragma once

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

// A modal dialog titled by the prompt with a name field (starting with the
// text in `name`) and a password field. 1 when accepted, with both copied
// (cut to their buffers' sizes, terminated); 0 when cancelled or without a
// display; -1 while dialogs are suppressed. The buffers are left as they
// were unless accepted.
long jdialog_getnameandpassword(const char *prompt, char *name, long namesize, char *password,
                                long passwordsize);
// The same with a "Remember" box, which starts as *remember says and is
// handed back there when accepted.
long jdialog_getnameandpasswordandremember(const char *prompt, char *name, long namesize, char *password,
                                           long passwordsize, long *remember);

// The signatures the symbols' thing slots hold.
typedef long (*t_jdialog_getnameandpassword)(const char *, char *, long, char *, long);
typedef long (*t_jdialog_getnameandpasswordandremember)(const char *, char *, long, char *, long, long *);

KIV_EXTERN_C_END
