// Four-character file types and creators on Linux. The file system has no
// place for them of its own, so they are kept in the extended attributes
// "user.kiv.type" and "user.kiv.creator" (four bytes each) where the file
// system supports them; a file without them is typed from its suffix by the
// file-type registry, reached through one hook that the registry installs
// when it starts. Packages (folders presented as one document) are
// recognised by their suffix.
#pragma once

#include "kiv_path.h"

// The type and creator kept with the file; 0 for each that is not kept.
void filetypes_get(const char *syspath, t_fourcc *type, t_fourcc *creator);
// Keeps type and creator with the file (0 removes one). 0 when both were
// kept, 1 when the file system keeps no such attributes, -1 when the file
// cannot be reached.
int filetypes_set(const char *syspath, t_fourcc type, t_fourcc creator);
// Copies kept type and creator from one file to another.
void filetypes_copy(const char *from, const char *to);

// The registry's type for a file name's suffix, 0 when the registry has no
// answer or is not running.
t_fourcc filetypes_typefromsuffix(const char *name);
// Installed by the file-type registry; null uninstalls.
typedef t_fourcc (*filetypes_suffixfn)(const char *name);
void filetypes_setregistry(filetypes_suffixfn fn);

// True when a folder of this name is a package; its reported type in *type.
bool filetypes_ispackagename(const char *name, t_fourcc *type);
