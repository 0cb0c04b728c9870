// Services of subsystems built later that projects, packages and
// collectives call. Each subsystem installs its table once; until then each
// call does what the system does when the service has nothing to offer, as
// said beside it, and never reports work it did not do.
#pragma once

#include "kiv_types.h"

// Application shell.
struct t_projects_app_services {
    // extras_update: rebuilds the Extras menu from the packages' folders.
    void (*extras_update)(void);
    // single_check: nonzero when the program runs as a standalone.
    long (*single_check)(void);
};
void projects_app_services_set(const t_projects_app_services *s);
// Without the shell there is no Extras menu to rebuild, and the program is
// never a standalone.
void projects_extras_update(void);
long projects_single_check(void);

// Documentation and help.
struct t_projects_docs_services {
    // lessonbrowser_harvestlessons: re-reads the packages' lessons.
    void (*harvestlessons)(void);
};
void projects_docs_services_set(const t_projects_docs_services *s);
// Without the lesson browser there are no lessons to re-read.
void projects_lessons_harvest(void);

// Parameters, presets and snapshots.
struct t_projects_params_services {
    // snapshotlist_fileusage: appends "#CX" "addfile" lines for the files
    // the snapshots of the list use.
    void (*snapshotlist_fileusage)(t_object *list, void *buffer);
};
void projects_params_services_set(const t_projects_params_services *s);
// Without snapshots nothing is reported.
void projects_snapshotlist_fileusage(t_object *list, void *buffer);

// The File Preferences window: its object edits a project's search path.
struct t_projects_filepreferences_services {
    // A new `filepreferences` object that shows the owner's path slots
    // through the "pathslot_" messages and notifies "wclose" when closed.
    t_object *(*filepreferences_new)(t_object *owner);
    // filepreferences_doshow: builds its window when missing and shows it.
    void (*filepreferences_doshow)(t_object *editor);
};
void projects_filepreferences_services_set(const t_projects_filepreferences_services *s);
// Without the window there is no editor: none is made and none is shown.
t_object *projects_filepreferences_new(t_object *owner);
void projects_filepreferences_doshow(t_object *editor);
