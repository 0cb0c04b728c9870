// The conflict window of a frozen device: every entry of the patcher's
// collective that differs from the file of its name on disk, with the
// version the user chooses to keep (the entry's merge action).
#pragma once

#include "kiv.h"

#include <string>
#include <vector>

struct _xpcoll;
struct _xpcentry;

// Registers "resolveconflicts", "rcviewer" and "rcpreferences" and answers
// the patcher message "resolveconflicts" with the window (once).
void resolveconflicts_initclass(void);

// Opens the patcher's conflict window, or brings the open one forward;
// answers the window's patcher.
t_object *resolveconflicts_show(t_object *patcher);

// The n-th conflict (from 1) of the collective, in entry order, or null.
struct _xpcentry *resolveconflicts_conflict(struct _xpcoll *coll, long n);
// A version cell: the date and, unless the entry is a bundle, its size.
std::string resolveconflicts_versiontext(uint32_t moddate, uint32_t size, t_fourcc type);
// The Action cell and whether it is drawn red (no choice that resolves).
std::string resolveconflicts_actiontext(long action, bool *red);
// The Action menu of a conflict and its value (the chosen item's index).
std::vector<std::string> resolveconflicts_actionmenu(struct _xpcentry *e, long *value);
// Sets the action from a menu item (0 No Action, 1 device, 2 disk).
void resolveconflicts_choose(struct _xpcentry *e, long item);
namespace juce
{
class TableListBox;
}
// The table of the patcher's open window, or null.
juce::TableListBox *resolveconflicts_table(t_object *patcher);
