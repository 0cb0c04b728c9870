// Services of projects, packages and collectives that the loader calls.
// The projects layer installs its table once (projects_services_set); until
// then each call does what the system does when there is no project,
// package or collective, as said beside it, and never reports work it did
// not do.
#pragma once

#include "kiv_types.h"

struct _dictionary;

struct t_projects_services {
    // xpcoll_extload: loads the external `name` of the collective whose
    // volume is `vol`; 0 when loaded.
    short (*xpcoll_extload)(const char *name, short vol, t_symbol *classname);
    // xpcoll_open: opens a collective file with its patchers; 0 when opened.
    short (*xpcoll_open)(const char *name, short path, long argc, t_atom *argv);
    // Loads a project document; the project, or null.
    t_object *(*project_load)(const char *name, short path);
    // packages_getserverpackages: package name to a dictionary whose
    // "filelist" holds an "externals" list; owned by the projects layer.
    struct _dictionary *(*serverpackages)(void);
    // project_open_patcher: the project's patcher item of that file name,
    // opened when it is not open; null when the project has no such item.
    t_object *(*project_open_patcher)(t_object *project, t_symbol *name, long visible);
};

void projects_services_set(const t_projects_services *s);

// -1 without collectives: nothing is loaded from one.
short projects_xpcoll_extload(const char *name, short vol, t_symbol *classname);
// -1 without collectives: nothing is opened.
short projects_xpcoll_open(const char *name, short path, long argc, t_atom *argv);
// Null without projects.
t_object *projects_project_load(const char *name, short path);
// Null without projects: no patcher is opened.
t_object *projects_project_open_patcher(t_object *project, t_symbol *name, long visible);
// Null without the package server: no package is known.
struct _dictionary *projects_serverpackages(void);
