// The snapshot list of a client (a patcher, or any object that asks for
// one): an ordered list of snapshots with a current position, taken by
// asking the client for a payload and restored by handing one back.
#pragma once

#include "kiv.h"

typedef struct _snapshotlist t_snapshotlist;

KIV_EXTERN_C_BEGIN

// Makes the client's list (kept in its obex under "snapshotlist"), reading
// "autosave" and "snapshot" from a saved dictionary when one is given.
// "list" among the accepted types is left out.
KIV_API t_snapshotlist *snapshotlist_setup(t_object *client, t_symbol *, t_symbol *, long count,
                                           t_symbol **types, t_dictionary *saved, long autosave);
KIV_API t_snapshotlist *snapshotlist_get(t_object *client);
KIV_API void snapshotlist_free(t_snapshotlist *x);
// 1 when the current position names a snapshot, which is then restored.
KIV_API long snapshotlist_will_restore(t_snapshotlist *x);
KIV_API long snapshotlist_initial_restore(t_snapshotlist *x);
// "autosave" and, for a list with snapshots, the whole list as one snapshot
// of type "list" under "snapshot".
KIV_API void snapshotlist_appendtodictionary(t_snapshotlist *x, t_dictionary *d);
KIV_API void snapshotlist_deleteallsnapshots(t_snapshotlist *x);

// Taking: replace (0) the snapshot at the position or insert (1) one; a
// position of -1 is the default of each (the current one, the end). A file
// path makes a file snapshot written to that file. 0, or -1 when nothing was
// taken.
KIV_API long snapshotlist_take(t_snapshotlist *x, long insert, t_symbol *filepath, long position,
                               t_symbol *name);
// Restores the snapshot at the position (-1: the current one); a file name
// first imports that file. 0, or -1 when nothing was restored.
KIV_API long snapshotlist_restore(t_snapshotlist *x, long position, t_symbol *file);
KIV_API void snapshotlist_delete(t_snapshotlist *x, long position, long newcurrent);
KIV_API void snapshotlist_move(t_snapshotlist *x, long from, long to);
KIV_API void snapshotlist_rename(t_snapshotlist *x, long position, t_symbol *name);
// Writes the snapshot at the position to a file (the list is not changed).
KIV_API long snapshotlist_export(t_snapshotlist *x, long position, t_symbol *filepath);
// Reads a snapshot file into the list; position -1: the snapshot of the same
// file, or a new one at the end. The position it landed at, or -1.
KIV_API long snapshotlist_import(t_snapshotlist *x, long position, t_symbol *file);

KIV_API long snapshotlist_count(t_snapshotlist *x);
KIV_API long snapshotlist_current(t_snapshotlist *x);
KIV_API void snapshotlist_setcurrent(t_snapshotlist *x, long position);
KIV_API t_symbol *snapshotlist_name(t_snapshotlist *x, long position);
KIV_API t_dictionary *snapshotlist_snapshot(t_snapshotlist *x, long position);
KIV_API char snapshotlist_valid(t_snapshotlist *x);
KIV_API char snapshotlist_getautosave(t_snapshotlist *x);
KIV_API void snapshotlist_setautosave(t_snapshotlist *x, long on);
// The current snapshot no longer matches the client; a parameter tells its
// patcher's hub holder too.
KIV_API void snapshotlist_devalidate_snapshot(t_snapshotlist *x);
// The files of the list's file snapshots, into a dependency report.
KIV_API void snapshotlist_fileusage(t_snapshotlist *x, void *buffer);
// The client's document was saved under a new name: every snapshot takes it
// as its origin (a named document's file snapshots lose their files).
KIV_API void snapshotlist_rewriteorigin(t_snapshotlist *x, t_symbol *origin);
KIV_API t_symbol *snapshotlist_proposename(t_snapshotlist *x, long position);

// The client's present state as a new snapshot dictionary (owned by the
// caller), cached until the next change of a value; 0, or -1 when the
// client cannot be snapshotted.
KIV_API long snapshotlist_momentary_snapshot(t_snapshotlist *x, t_dictionary **out);
// One atom holding the momentary snapshot, and back: a dictionary is applied.
KIV_API void snapshotlist_getvalueof(t_snapshotlist *x, long *ac, t_atom **av);
KIV_API void snapshotlist_setvalueof(t_snapshotlist *x, long ac, t_atom *av);
// A whole list replaces the list (its momentary snapshot, else its current
// one, is applied); a single snapshot is applied and no position is current.
KIV_API void snapshotlist_applysnapshot(t_snapshotlist *x, t_dictionary *d);

// File snapshot discovery: the file database's snapshot files of the client
// join the list and file snapshots whose files are gone, that no longer fit
// the client or that are held twice leave it. It runs at most once between
// two invalidations (a database update, a file the list wrote), when the
// list is asked for its contents; this forces a run now.
KIV_API void snapshotlist_forceupdatefilesnapshots(t_snapshotlist *x);
// 1 unless a datum of the client's "getsearchdata" differs from the snapshot's.
KIV_API long snapshotlist_clientfitssnapshot(t_snapshotlist *x, t_dictionary *snapshot);

// A patcher made from its dictionary gets its list (accepting "patcher"
// snapshots), saves it with the document and restores it once after its
// load-time loadbang. Called once by parameter_init.
void snapshotlist_init();

KIV_EXTERN_C_END
