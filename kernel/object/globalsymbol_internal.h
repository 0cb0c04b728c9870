// What the global-symbol and small-class file needs from layers built
// elsewhere.
#pragma once

#include "kiv_types.h"

// The document loader. With `unique` set it hands back the object of the
// window already open for that file instead of loading it again; null when
// the file cannot be loaded.
struct t_gsymseam_loader {
    t_object *(*fileload_unique)(const char *filename, short path, long type, long unique);
};
void gsymseam_set_loader(const t_gsymseam_loader *s);
// Null until the loader is installed: no document can be opened.
t_object *gsymseam_fileload_unique(const char *filename, short path, long type, long unique);
