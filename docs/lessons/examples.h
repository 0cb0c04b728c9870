// The Examples menu: a menu tree mirroring the "Examples" folder of the
// application's support folder, and opening the example chosen. The global
// receiver's "listexamples" fills it, "example" opens an item of it and
// "examplebyname" an example by its file name. Main thread only.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Fills the menu from the Examples folder (looked up once per run), making
// a new table of its files.
KIV_API void examples_enumerate(t_jmenu *menu, t_jcommand *command);
// 0 to list an entry (a file's name or a folder's), 1 to leave it out:
// folders named "lib", files that are neither patchers nor devices.
KIV_API long examples_filter(t_fourcc type, const char *name);
// Opens the file of an item of the last enumeration; nothing for an
// unknown item.
KIV_API void examples_fromcmd(t_jmenuitem *item);
// Opens the first file of the last enumeration of that name (suffix and
// all); nothing before the first enumeration.
KIV_API void examples_fromname(t_symbol *name);
// Opens a file once (an open one is shown again) and keeps its window out
// of the window list. The loaded object, or null.
KIV_API void *examples_openfile(const char *name, short path);

KIV_EXTERN_C_END

// Forgets the folder found and the table, so that a suite can point the
// menu at a folder of its own.
void examples_reset(void);
