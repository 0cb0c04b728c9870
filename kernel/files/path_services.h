// Services of neighbouring subsystems that the path layer calls: packages,
// projects, collectives, the file database, the locator, the search list,
// the loader, event contexts and the application's string resources. Each
// is a hook that its own subsystem installs when it starts. Until a hook is
// installed the path layer treats the service as absent: lookups through it
// find nothing and operations that need it fail; none reports a success it
// did not have.
#pragma once

#include "kiv_path.h"
#include "kiv_sysfile.h"

struct path_services {
    // packages_getpackagepath_caseinsensitive: path id of the package whose
    // name equals `name` without regard to case; 0 when none.
    int16_t (*package_path)(const char *name);
    // event_getproject: true when the current thread's event contexts lead
    // to a project.
    bool (*project_current)();
    // true while an open event context of the current thread is of the
    // start-up kind.
    bool (*startup_context)();
    // xpcoll_fromvolid/xpcoll_getpath/xpcoll_voltoname: the path id of the
    // collective file of volume `vol` and its volume name; -1 when none.
    short (*collective_path)(int16_t vol, int16_t *folder, char *name);
    // xpcoll_openfile: opens the entry `name` of the collective volume.
    short (*collective_open)(const char *name, int16_t vol, t_filestruct **fh, short perm);
    // kivdb_pathname_conform: the file database's form of a path.
    short (*filedb_conform)(const char *src, char *dst);
    // locatefile_extended: finds a file by name along the search order.
    short (*locatefile)(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types, short count);
    // nameinpath: the first search-path folder of that name.
    short (*nameinpath)(const char *name, int16_t *id);
    // The loader's primitive load of a file (text of messages is sent to
    // its receivers). 0 when loaded.
    short (*loadfile)(const char *name, int16_t path);
    // The first string of the application's string-list resource `id`;
    // false when the application has none.
    bool (*string_resource)(int id, char *text, long size);
};

// The one process-wide table of hooks; subsystems fill their entries at
// start-up.
path_services *path_services_get();
