// Services of the application shell that the kernel and the subsystems
// beside it call: the recent-files and recent-projects lists, quit tasks,
// the standalone check, start-up folder loads, the Extras menu, the package
// browser and the menu option that keeps a standalone's patchers open. The
// shell installs its table once (app_services_set); until then each call
// does what the system does when no shell is there, as said beside it.
#pragma once

#include "kiv_path.h"
#include "kiv_types.h"

struct t_app_services {
    void (*recent_add)(const char *name, short path); // offers a file to the recent-files list
    // quittask_install: fn(arg) runs when the program quits, last installed first.
    void (*quittask_install)(void (*fn)(void *), void *arg);
    // single_check: nonzero when the program runs as a standalone.
    long (*single_check)(void);
    // recent_getlist / recent_project_getlist: the recent files or projects
    // as a new array of path symbols (the caller frees it).
    void (*recent_getlist)(long *count, t_atom **list);
    void (*recent_project_getlist)(long *count, t_atom **list);
    // recent_initializing: nonzero while the list is still being set up.
    long (*recent_initializing)(void);
    // recent_openfile: opens the file as its type asks; the time of opening
    // in seconds since 1904.
    t_atom_long (*recent_openfile)(const char *name, short path, t_fourcc type);
    // startup_doload: loads every file of the folder as at start-up.
    void (*startup_doload)(short path);
    // extras_update: rebuilds the Extras menu from the packages' extras folders.
    void (*extras_update)(void);
    // kiv_showpackagebrowser: the package browser window at that package.
    void (*showpackagebrowser)(t_symbol *name);
    // cantclosetoplevelpatchers: the menu option of that name.
    long (*cantclosetoplevelpatchers)(void);
};

void app_services_set(const t_app_services *s);

// Without the application shell nothing is remembered.
void app_recent_add(const char *name, short path);
// Without the application shell no quit comes to run it: nothing is kept.
void app_quittask_install(void (*fn)(void *), void *arg);
// Without the application shell the program is never a standalone.
long app_single_check(void);
// Without the application shell both lists are empty: count 0, no array.
void app_recent_getlist(long *count, t_atom **list);
void app_recent_project_getlist(long *count, t_atom **list);
// Without the application shell there is no list being set up.
long app_recent_initializing(void);
// Without the application shell nothing is opened: 0.
t_atom_long app_recent_openfile(const char *name, short path, t_fourcc type);
// Without the application shell there is no start-up loader: nothing loads.
void app_startup_doload(short path);
// Without the application shell there is no Extras menu to rebuild.
void app_extras_update(void);
// Without the application shell there is no browser window to show.
void app_showpackagebrowser(t_symbol *name);
// Without the application shell the option is off.
long app_cantclosetoplevelpatchers(void);
