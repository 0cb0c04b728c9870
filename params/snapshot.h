// Snapshot dictionaries and ".kivsnap" files: the writer that builds and
// writes them, the reader that validates them and hands out their payload,
// and the accessors of single keys of a snapshot dictionary.
#pragma once

#include "kiv.h"

typedef struct _snapshotwriter t_snapshotwriter;
typedef struct _snapshotreader t_snapshotreader;

KIV_EXTERN_C_BEGIN

// ---------------------------------------------------------------- writer

// None when either text is missing.
KIV_API t_snapshotwriter *snapshotwriter_new(t_symbol *name, t_symbol *origin, const char *type,
                                             const char *subtype, long embed);
KIV_API t_snapshotwriter *snapshotwriter_fromsnapshot(t_dictionary *snapshot);
KIV_API void snapshotwriter_copyfileref(t_snapshotwriter *x, t_dictionary *snapshot);
KIV_API void snapshotwriter_copypayload(t_snapshotwriter *x, t_dictionary *snapshot);
KIV_API void snapshotwriter_copylist(t_snapshotwriter *x, t_dictionary *snapshot);
// Replace the payload, or the list, with a clone of d.
KIV_API void snapshotwriter_addpayload(t_snapshotwriter *x, t_dictionary *d);
KIV_API void snapshotwriter_addlist(t_snapshotwriter *x, t_dictionary *d);
KIV_API void snapshotwriter_addfileref(t_snapshotwriter *x, t_symbol *filename, t_symbol *folder,
                                       t_atom_long pos);
KIV_API void snapshotwriter_ensure_suffix(t_snapshotwriter *x);
KIV_API void snapshotwriter_setembed(t_snapshotwriter *x, long embed);
KIV_API void snapshotwriter_setorigin(t_snapshotwriter *x, t_symbol *origin);
KIV_API void snapshotwriter_resetfilename(t_snapshotwriter *x);
KIV_API void snapshotwriter_createdict(t_snapshotwriter *x, long withref);
// A clone owned by the caller, built with the reference.
KIV_API t_kiv_err snapshotwriter_buildtodictionary(t_snapshotwriter *x, t_dictionary **out);
// JSON text without the reference in a new handle owned by the caller.
KIV_API t_kiv_err snapshotwriter_buildtohandle(t_snapshotwriter *x, char ***out);
// Writes the JSON text as a file of type "kv@s". The text goes to a
// temporary file beside the target first, which then replaces it, so a
// failed write leaves an older file as it was. The file layer's error code.
KIV_API t_kiv_err snapshotwriter_saveto(t_snapshotwriter *x, const char *filename, short path);
// Writes the writer's file, choosing the Snapshots folder and a free name
// when none is set. -1 when no path can be formed.
KIV_API t_kiv_err snapshotwriter_writefilesnapshot(t_snapshotwriter *x);
KIV_API t_symbol *snapshotwriter_getfilename(t_snapshotwriter *x);
KIV_API t_symbol *snapshotwriter_getfolder(t_snapshotwriter *x);

// ---------------------------------------------------------------- reader

KIV_API t_snapshotreader *snapshotreader_new(void);
// None when d is not a valid snapshot.
KIV_API t_snapshotreader *snapshotreader_from_dictionary(t_dictionary *d);
KIV_API t_snapshotreader *snapshotreader_from_filename(const char *filename, short path);
KIV_API t_snapshotreader *snapshotreader_from_fileref(t_snapshotreader *x);
// Locates a snapshot file by name on the search path (retrying with
// ".kivsnap" for a name without "."); the file dialog is not offered.
KIV_API t_snapshotreader *snapshotreader_from_userpath(t_symbol *filename, long flag);
KIV_API long snapshotreader_fitstype(t_snapshotreader *x, long count, t_symbol **types, long listflag);
KIV_API t_kiv_err snapshotreader_getsnapshot(t_snapshotreader *x, t_dictionary **out);
KIV_API t_kiv_err snapshotreader_getpayload(t_snapshotreader *x, t_dictionary **out);
KIV_API t_kiv_err snapshotreader_getlist(t_snapshotreader *x, t_dictionary **out);
KIV_API t_symbol *snapshotreader_getname(t_snapshotreader *x);
KIV_API t_symbol *snapshotreader_getorigin(t_snapshotreader *x);
KIV_API t_symbol *snapshotreader_gettype(t_snapshotreader *x);
KIV_API long snapshotreader_haspayload(t_snapshotreader *x);
KIV_API long snapshotreader_haslist(t_snapshotreader *x);
KIV_API t_symbol *snapshotreader_getfileid(t_snapshotreader *x);

// ---------------------------------------------------------------- snapshot dictionaries and files

KIV_API t_symbol *snapshot_getname(t_dictionary *d);
KIV_API t_symbol *snapshot_getorigin(t_dictionary *d);
KIV_API t_symbol *snapshot_gettype(t_dictionary *d);
KIV_API t_symbol *snapshot_getsubtype(t_dictionary *d);
KIV_API void snapshot_setname(t_dictionary *d, t_symbol *name);
KIV_API char snapshot_getembed(t_dictionary *d);
KIV_API void snapshot_setembed(t_dictionary *d, long flag);
KIV_API t_symbol *snapshot_getfileid(t_dictionary *d);
KIV_API void snapshot_getfilepathandname(t_dictionary *d, t_symbol **folder, t_symbol **filename);
// The referenced file, located by name on the search path, else in its
// stored folder. A file name that is not a plain name (a folder separator,
// "." or "..") is refused: -1.
KIV_API t_kiv_err snapshot_getfilenameandvol(t_dictionary *d, t_symbol **filename, short *path);
KIV_API long snapshot_fileexists(t_dictionary *d);
KIV_API void snapshot_deletefile(t_dictionary *d);
KIV_API void snapshot_append_fileref(t_dictionary *target, t_symbol *name, t_symbol *filename,
                                     t_symbol *folder, t_symbol *origin, t_atom_long pos);
KIV_API t_symbol *snapshot_createfileid(const char *filename, short path, t_symbol *origin, t_atom_long pos);
KIV_API t_symbol *snapshot_snapshotfolder(void);
KIV_API t_symbol *snapshot_newname(t_snapshotwriter *x);

KIV_EXTERN_C_END

// The date that free file names carry ("%d%02d%02d"); tests set it.
void snapshot_set_today_for_names(const char *yyyymmdd);
