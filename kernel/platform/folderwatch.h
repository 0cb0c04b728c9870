// Folder-change notifications on Linux: one inotify instance for the whole
// process and one reader thread, which calls each subscriber's function
// whenever an item of its folder (or the folder itself) is created, removed,
// written, renamed or changes its attributes. Many subscriptions of one
// folder share the folder's inotify watch.
#pragma once

typedef void (*folderwatch_fn)(void *arg);

// Subscribes to changes of the folder; a token above 0, or 0 with the file
// layer's error code in *error.
long folderwatch_subscribe(const char *syspath, folderwatch_fn fn, void *arg, int *error);
// Ends a subscription. When it returns, its function is not running and is
// not called again.
void folderwatch_unsubscribe(long token);
