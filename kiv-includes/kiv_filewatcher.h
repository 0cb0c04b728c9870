/* File watchers: a watcher watches one file or one folder, given by path id
   and name, and sends its owner "filechanged" (the file name and the path
   id) on the main thread once a burst of changes has been quiet for one
   second. A watched file reports only when its modification date changed;
   a watched folder reports every change. */
#ifndef KIV_FILEWATCHER_H
#define KIV_FILEWATCHER_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* The quiet time after the last change before the check runs. */
#define FILEWATCHER_DELAY_MS 1000

/* A stopped watcher; an empty or null name watches the folder `path`, a
   name of a folder in `path` watches that folder. Null on failure. Free
   with object_free (which stops it). */
KIV_API t_object *filewatcher_new(t_object *owner, int16_t path, const char *name);
/* 0, or -1 for a collective path id or a file whose date cannot be read. */
KIV_API short filewatcher_start(t_object *watcher);
KIV_API void filewatcher_stop(t_object *watcher);

KIV_EXTERN_C_END

#endif
