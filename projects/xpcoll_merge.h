// Merging a collective into a project folder: every entry compared with the
// file of its name on disk, then the collective's versions written with a
// backup of every file replaced or declined in a dated "discarded" folder.
#pragma once

#include "projects/xpcoll.h"

KIV_EXTERN_C_BEGIN

enum {
    XPCENTRY_MERGE_UNRESOLVED = 0,
    XPCENTRY_MERGE_NOTHING = 1,
    XPCENTRY_MERGE_USECOLLECTIVE = 2,
    XPCENTRY_MERGE_USEDISK = 3,
};

// Merge flags: 1 the main patcher entry takes part; 2 a disk file is
// rewritten in place only inside the device files folder.
enum { XPCOLL_MERGE_MAINPATCHER = 1, XPCOLL_MERGE_INSIDEONLY = 2 };

long xpcoll_initmerge(t_xpcoll *x, long flags);
long xpcoll_numconflicts(t_xpcoll *x);
long xpcoll_numunresolvedconflicts(t_xpcoll *x);
long xpcoll_nummergeaction(t_xpcoll *x, long action);
long xpcentry_mergeaction(t_xpcentry *e);
void xpcentry_setmergeaction(t_xpcentry *e, long action);
long xpcentry_isconflict(t_xpcentry *e);
// Writes the entries into the folder `name` of `parent`; 0 when run.
long xpcoll_merge(t_xpcoll *x, t_object *patcher, int16_t parent, const char *name, long flags);

// Writes a frozen device's files into the project folder of `device` (its
// "getprojectpath"); -1 while unresolved conflicts remain.
long xpcoll_unfreezedevice(t_xpcoll *x, t_object *patcher, t_object *device);

KIV_EXTERN_C_END

// The merge's messages of the class "xpcoll" ("initmerge", "numconflicts",
// "merge" and the other counts), called while the class is set up.
void xpcoll_merge_addmethods(t_kivclass *c);
