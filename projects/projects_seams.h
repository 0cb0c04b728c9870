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

// The save-by-name overlay of a patcher window's frame.
struct t_projects_savebyname_services {
    // Shows the overlay of the frame (or of the view's frame) for the owner,
    // which the overlay sends "cleanup" when it is done with it.
    void (*show)(t_object *view, void *frame, t_object *owner);
};
void projects_savebyname_services_set(const t_projects_savebyname_services *s);
// 1 when the overlay shows; without it nothing is shown (0) and the owner,
// never to be asked for a name, is the caller's to free.
long projects_savebyname_show(t_object *view, void *frame, t_object *owner);
