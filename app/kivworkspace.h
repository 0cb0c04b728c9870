// The workspace: the open top-level patchers (its clients), named data of
// documents, and the file "kivworkspace.json" in the support folder that
// lets the next start offer back the unsaved edits of a program that was
// killed or crashed. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// The global workspace; made on first use.
KIV_API t_object *kivworkspace_getglobal(void);
// Named data: one dictionary per name (the workspace owns it).
KIV_API t_kiv_err kivworkspace_adddata(t_object *workspace, t_symbol *name, t_object *dictionary);
KIV_API t_kiv_err kivworkspace_getdata(t_object *workspace, t_symbol *name, t_object **dictionary);
KIV_API void kivworkspace_removedata(t_object *workspace, t_symbol *name);
// Restores nest: each true flag adds one, each false one takes one away.
KIV_API void kivworkspace_set_inside_restore(t_object *workspace, long flag);
KIV_API long kivworkspace_inside_restore(t_object *workspace, long *flag);
// Clients are the top-level patchers whose entries the file holds. A change
// writes the file once the current pass of the main thread is over.
KIV_API t_kiv_err kivworkspace_addclient(t_object *workspace, t_object *client);
KIV_API void kivworkspace_removeclient(t_object *workspace, t_object *client);
KIV_API void kivworkspace_removeclient_sync(t_object *workspace, t_object *client);
KIV_API long kivworkspace_hasclient(t_object *workspace, t_object *client);
KIV_API void kivworkspace_notifychange(t_object *workspace, t_object *client);
// The stages of a quit: the file written at the will-quit stage holds no
// edits, so a normal quit leaves nothing to recover.
KIV_API void kivworkspace_notifymightquit(t_object *workspace);
KIV_API void kivworkspace_notifywillquit(t_object *workspace);
KIV_API void kivworkspace_notifyquitcancelled(t_object *workspace);
// Writes the file now. 0, or the file layer's error.
KIV_API t_kiv_err kivworkspace_write(t_object *workspace);

// The answer to the start-up question about a workspace left with edits.
enum { KIVWORKSPACE_RESTORE = 1, KIVWORKSPACE_LATER = 2, KIVWORKSPACE_DISCARD = 3 };
// Start-up: reads the file the last run left. When its entries hold edits,
// asks (or takes `answer` when it is not 0) whether to restore them, keep
// them for a later start, or discard them; a damaged file or one of another
// version is set aside beside it and reported. Answers the number of
// patchers reopened.
KIV_API long kivworkspace_recover(long answer);

// For a shutdown that must not ask (the session ends): writes every
// client's pending edit log and the workspace file now, then keeps both as
// they are until the process ends, so that the next start offers the edits
// back. Windows may then be marked clean and closed without a question.
KIV_API void kivworkspace_keepforrecovery(void);

// Fills the patcher model's workspace seams with this workspace.
void kivworkspace_fill_seams(void);

KIV_EXTERN_C_END
