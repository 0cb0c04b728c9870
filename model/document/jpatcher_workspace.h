// A top-level patcher's entry in the workspace: which file it shows, which
// edit logs hold its unsaved edits, where its windows are; and reopening a
// patcher from such an entry after a crash. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// What the workspace code asks of the application shell and the windows
// layer. Without it nothing is a client, no restore runs, untitled numbers
// are not reserved and the untitled prefix is "Untitled".
typedef struct _jpatcher_workspace_services {
    // kivworkspace_hasclient / notifychange / adddata of the global workspace.
    long (*hasclient)(t_object *patcher);
    void (*notifychange)(t_object *patcher);
    void (*adddata)(t_symbol *name, t_object *dictionary);
    // jwind_getuntitledprefix, jwind_setuntitlednum_inuse.
    const char *(*untitled_prefix)(void);
    void (*untitled_inuse)(long n);
    // The patcher of the window titled `title`, or null.
    t_object *(*find_window_by_title)(t_symbol *title);
} t_jpatcher_workspace_services;

KIV_API void jpatcher_workspace_services_set(const t_jpatcher_workspace_services *s);
// The prefix of untitled documents' names ("Untitled" without the shell).
KIV_API const char *jpatcher_untitledprefix(void);

// Writes the patcher's own keys (log file, serial number, title, views)
// into the entry, or into its "subpatchers" under the box path. 0.
KIV_API long jpatcher_getkivworkspacedata_fun(t_object *patcher, struct _dictionary *entry);
// The whole entry of a top-level patcher, as the "getkivworkspacedata"
// message writes it; nothing when the patcher has nothing to recover.
KIV_API void jpatcher_getkivworkspacedata(t_object *patcher, struct _dictionary *entry);
// Reopens one patcher from its entry, posting what went wrong. The patcher,
// or null when the entry was abandoned.
KIV_API t_object *jpatcher_dorestorefromkivworkspace(struct _dictionary *entry);
KIV_API void jpatcher_restorefromkivworkspace_initpatcher(t_object *object, struct _dictionary *entry);
KIV_API void jpatcher_restorefromkivworkspace_initpatcher_withdictionary(t_object *patcher,
                                                                         struct _dictionary *entry);
KIV_API void jpatcher_restoreviewsfromkivworkspace(t_object *patcher, struct _dictionary *entry);
// While a restore runs, the subpatchers of a box just made (and theirs)
// take their saved keys from the entry's "subpatchers"; nothing otherwise.
KIV_API void jpatcher_workspace_initbox(t_object *box);
// Deletes the edit logs the entry names (its own and its subpatchers').
KIV_API void jpatcher_cleanupoldworkspace(struct _dictionary *entry);
// Whether the entry holds unsaved edits to recover: its patcher was dirty
// and it names an edit log.
KIV_API long jpatcher_workspace_hasedits(struct _dictionary *entry);
// Window iteration: when the window's "title" is data->title, its "patcher"
// goes to data->patcher and the walk stops (1).
typedef struct _jpatcher_find_title {
    t_symbol *title;
    t_object *patcher;
} t_jpatcher_find_title;
KIV_API long jpatcher_find_title_cb(t_object *window, t_jpatcher_find_title *data);

// Installs "getkivworkspacedata", "restorefromkivworkspace",
// "restorefromkivworkspace_initsubpatcher" and "notifykivworkspacechange".
void jpatcher_workspace_addmethods(t_kivclass *c);

KIV_EXTERN_C_END
