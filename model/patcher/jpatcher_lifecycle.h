// Making and freeing patchers, and reading a patcher's settings from its
// document dictionary: what the model's files share of it, and the seams it
// calls of the parts of the model and of the subsystems built later.
#pragma once

#include "model/patcher/jpatcher.h"

KIV_EXTERN_C_BEGIN

// ---------------------------------------------------------------- creation state

// The patcher that was being built when this one was made, while it still
// lives (found by its patcher id, so a freed one is never read); else null.
t_jpatcher *jpatcher_creationparent(t_jpatcher *x);
// The box that was being built when this patcher was made, while its
// patcher still lives and the box is still in it or still being built.
t_object *jpatcher_creationbox(t_jpatcher *x);

// The table of obex entries that the next patcher made takes over (the thing
// of "##nextobexprototype##"); setting answers the previous one so that a
// caller can restore it.
KIV_API struct _hashtab *jpatcher_getnextobexprototype(void);
KIV_API struct _hashtab *jpatcher_setnextobexprototype(struct _hashtab *table);

// ---------------------------------------------------------------- reading a document

// The initial state of a fresh patcher; called first by
// jpatcher_fromdictionary.
KIV_API void jpatcher_initdefaults(t_jpatcher *x);
// The object-defaults colour of the attribute for the patcher; the colour is
// left as it was when the defaults have none. 0 when one was found.
KIV_API t_kiv_err jpatcher_getdefaultcolor(t_jpatcher *x, t_symbol *attr, t_jrgba *color);
// Reads the patcher's settings, then pastes its contents. Always 0: a
// malformed value leaves the setting at its default and is reported.
KIV_API t_kiv_err jpatcher_fromdictionary(t_jpatcher *x, struct _dictionary *d);
KIV_API t_kiv_err jpatcher_restoredependencies(t_jpatcher *x, struct _dictionary *d);
KIV_API void jpatcher_toolbarmods_fromdictionary(t_jpatcher *x, struct _dictionary *d);
// Detaches from the current project and attaches to the new one (null only
// detaches).
KIV_API void jpatcher_setproject(t_jpatcher *x, t_object *project);
// The entries of the last dictionary read that the patcher does not know,
// kept for its writer; null when there were none. Owned by the patcher.
KIV_API struct _dictionary *jpatcher_getunknownkeys(t_jpatcher *x);

// ---------------------------------------------------------------- later parts and subsystems

struct t_patcher_lifecycle_services {
    // Hands all boxes to the editing controller's set-defaults edit (imprint).
    void (*controller_imprint)(t_object *controller, t_object *patcher);
    // The loadbang queue: a patcher queued when it is made, taken out when
    // it is freed. Without an entry, the built-in objects' queue when the
    // program links it.
    void (*loadbang_queueobject)(t_object *patcher);
    void (*loadbang_deleteobject)(t_object *patcher);
    // The snapshot list of a patcher at the head of a load, and its freeing.
    void (*init_snapshotlist)(t_object *patcher, struct _dictionary *d);
    void (*free_snapshotlist)(t_object *patcher);
    // The workspace data stored under a key (null when none), the restoring
    // mark, the patcher's restore from it and its removal.
    t_object *(*workspace_getdata)(t_symbol *key);
    void (*workspace_setrestoring)(long on);
    void (*workspace_restore_initpatcher)(t_object *patcher, t_object *data);
    void (*workspace_removedata)(t_symbol *key);
    // jpatcher_vis_imp: opens the patcher's window.
    void (*vis)(t_object *patcher, long on);
    // The project of the current event context; a project made from a
    // patcher dictionary.
    t_object *(*event_getproject)(void);
    t_object *(*project_newfrompatcherdictionary)(t_object *patcher, struct _dictionary *d);
    // jpatcher_clearall_obtrusiveerrors.
    void (*clearall_obtrusiveerrors)(t_object *patcher);
};
void patcher_lifecycle_services_set(const struct t_patcher_lifecycle_services *s);

// The editing controller is the model's own (kiv_undo.h): the
// lifeseam_controller_ functions below make, free, tell and restore it
// directly. Without the table: boxes are not imprinted; patchers are queued for loadbang only in the
// built-in objects' queue, when it is linked (weak reference); a patcher has no
// snapshot list; there is no workspace data; no window opens; there is no
// project; no
// obtrusive error is shown. Freebang (jpatcher_traverse) and the
// object-defaults instance (kernel/prefs) are called by name; old font sizes
// are converted through the box layer's font seam
// (patcherseam_font_heightratio).
t_object *lifeseam_controller_new(t_object *patcher);
void lifeseam_controller_free(t_object *controller);
void lifeseam_controller_notifyloadfinished(t_object *controller);
void lifeseam_controller_restoreundo(t_object *controller, struct _dictionary *undo);
void lifeseam_controller_imprint(t_object *controller, t_object *patcher);
void lifeseam_loadbang_queueobject(t_object *patcher);
void lifeseam_loadbang_deleteobject(t_object *patcher);
void lifeseam_init_snapshotlist(t_object *patcher, struct _dictionary *d);
void lifeseam_free_snapshotlist(t_object *patcher);
t_object *lifeseam_workspace_getdata(t_symbol *key);
void lifeseam_workspace_setrestoring(long on);
void lifeseam_workspace_restore_initpatcher(t_object *patcher, t_object *data);
void lifeseam_workspace_removedata(t_symbol *key);
void lifeseam_vis(t_object *patcher, long on);
t_object *lifeseam_event_getproject(void);
t_object *lifeseam_project_newfrompatcherdictionary(t_object *patcher, struct _dictionary *d);
void lifeseam_clearall_obtrusiveerrors(t_object *patcher);

KIV_EXTERN_C_END
