// What the editing controller calls of subsystems built later: the labels of
// interface commands and menus that name transactions, the views' begin and
// end notices of transactions, and the workspace restore's notice of
// recovered edits.
#pragma once

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct t_controller_ui_services {
    // jcommand_lookup: the label of the interface command, or null when
    // there is no such command.
    const char *(*command_label)(t_symbol *command);
    // The label of the menu of that name, or null.
    const char *(*menu_label)(t_symbol *menu);
    // jpatcher_notifybegintransaction / endtransaction: to the view when one
    // is given, else to every view of the patcher.
    void (*notify_transaction)(t_object *patcher, t_object *view, long begin);
    // kivworkspace_inside_restore of the global workspace: nonzero while a
    // restore runs with its flag set.
    long (*workspace_inside_restore)(void);
    // Shows the patcher's first view (making one, sending "vis" when its tab
    // shows) and posts the obtrusive error with the tag.
    void (*show_restored)(t_object *patcher, const char *text, t_symbol *tag);
};
void controller_ui_services_set(const struct t_controller_ui_services *s);

// Without them: no command or menu has a label (empty names), no view hears
// of transactions, no workspace restore is under way (so the notice of
// restored edits is never shown).

// Whether the workspace restores windows now (0 without the workspace), for
// the views, which skip their fades meanwhile.
long controller_workspace_inside_restore(void);

// While set, no edit log is deleted (not when its patcher is freed, nor when
// its edits are saved or undone): a shutdown that cannot ask about unsaved
// edits leaves them for the next start's recovery.
KIV_API void jpatchercontroller_setkeeplogs(long keep);

// The editor's crash-recovery log switched on or off, as the preference
// "crashrecovery" says ("Never" is off): no edit log is written or read
// while it is off. Until it is first set the stored preference decides.
KIV_API void undomanager_setcrashrecovery(long on);

KIV_EXTERN_C_END
