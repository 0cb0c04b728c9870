// Making and dissolving box groups as edits of the editing controller: each
// records its inverse with the boxes' monikers, so that undo and redo find
// the boxes again by id after they were made anew. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

// -1 for fewer than 2 boxes, else the group operation's result (0: made).
KIV_API t_atom_long jpatchercontroller_jboxgroup_create_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);
KIV_API t_atom_long jpatchercontroller_jboxgroup_create(t_jpatchercontroller *x, long count, t_atom *boxes);
// -1 for no boxes, else the operation's result.
KIV_API t_atom_long jpatchercontroller_jboxgroup_delete_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);
KIV_API t_atom_long jpatchercontroller_jboxgroup_delete(t_jpatchercontroller *x, long count, t_atom *boxes);
// -1 for fewer than 2 boxes, or when nothing was added: the boxes must
// touch exactly one group. Undone by removing the boxes it added.
KIV_API t_atom_long jpatchercontroller_jboxgroup_append_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);
KIV_API t_atom_long jpatchercontroller_jboxgroup_append(t_jpatchercontroller *x, long count, t_atom *boxes);
// -1 for no boxes or when no group held them. Undone by appending the boxes
// of the group they left.
KIV_API t_atom_long jpatchercontroller_jboxgroup_remove_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);
KIV_API t_atom_long jpatchercontroller_jboxgroup_remove(t_jpatchercontroller *x, long count, t_atom *boxes);
// An invocation of the message with the boxes' monikers; null when a box
// has none.
KIV_API t_invocation *jpatchercontroller_jboxgroup_newinvocation(t_jpatchercontroller *x, t_symbol *message,
                                                                  long count, t_atom *boxes);
// Adds to the open command a do "boxgroup_create" and an undo
// "boxgroup_delete" of the boxes.
KIV_API void jpatchercontroller_jboxgroup_newcreateinvocations(t_jpatchercontroller *x, long count,
                                                                t_atom *boxes);

// A box made anew in the place of another rejoins the groups the other was
// in: "boxgroup_rejoin" with the box and, for each group, the count and the
// monikers of its other boxes, which find the group again. Null when the box
// is in no group.
KIV_API t_invocation *jpatchercontroller_jboxgroup_newrejoininvocation(t_jpatchercontroller *x, t_object *box);
KIV_API t_atom_long jpatchercontroller_jboxgroup_rejoin_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);

// Before boxes are deleted: the groups that deleting them dissolves are
// deleted with their boxes (several in one wrapper, "boxgroup_delete_wrapper"),
// and the boxes leave the groups that keep enough boxes, each step recorded
// so that undoing the deletion restores the groups; then every group is
// numbered and shown again. The view may be null (the boxes' patcher). 0, or
// the first failing step's result.
KIV_API t_atom_long patcherview_freegroup_withboxes(t_object *view, long count, t_atom *boxes);
// The view's selected boxes added, as one undoable step, to the one group
// they touch; -1 when nothing is selected or nothing was added.
KIV_API t_atom_long patcherview_appendtogroup(t_object *view);
// After a paste: the selection added to its group, else the patcher's newly
// made boxes (more than one) made one group, undoably. -1 when neither.
KIV_API t_atom_long patcherview_newgroup_fromnewobjects(t_object *view);

void jpatchercontroller_boxgroups_init(t_kivclass *c);

KIV_EXTERN_C_END
