// The file layer's own constructors of file handles.
#pragma once

#include "kiv_sysfile.h"

// A handle over an open file descriptor, which it owns; null when memory
// runs out (the descriptor is then closed).
t_filestruct *sysfile_fromfd(int fd, uint32_t flags);

// Makes the handle write to `temp` in place of `target`: on close the
// temporary file is synced and renamed over the target, unless a write
// failed, in which case it is removed and the target stays as it was.
// False when memory runs out.
bool sysfile_setreplace(t_filestruct *fh, const char *target, const char *temp);
