/* Folder listings (sorted by name without regard to case), file and folder
   operations named by a path id and a name, temporary files deleted at
   shutdown, and the program's own folders: the user's program folder in
   Documents, the maker and product folders in application support, the
   product folder in the shared folder. */
#ifndef KIV_FOLDER_H
#define KIV_FOLDER_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* Listing flags. */
enum {
    PATH_FOLDER_PACKAGES_AS_FOLDERS = 0x1, /* packages are listed as folders */
    PATH_FOLDER_SNIFF = 0x2,               /* handed to the type lookup of each entry */
    PATH_FOLDER_NO_ALIASES = 0x4           /* links are not resolved */
};

/* One listing in progress; opaque. */
typedef struct _folderstate t_folderstate;

/* The whole folder read at once and sorted; null for a collective id or a
   folder that cannot be read. ".DS_Store", "." and ".." are never listed. */
KIV_API t_folderstate *path_openfolder(int16_t id);
KIV_API t_folderstate *path_openfolder_flags(int16_t id, long flags);
/* The next entry: 1, or 0 at the end. With flag 1 a package reports "fold". */
KIV_API short path_foldernextfile(t_folderstate *state, t_fourcc *type, char *name, long flags);
KIV_API short path_foldernextfileref(t_folderstate *state, t_fileref *ref);
KIV_API void path_closefolder(t_folderstate *state);

/* True when `name` in `id` is a folder (with `packages`, not a package). */
KIV_API short path_namesfolder(int16_t id, const char *name, long packages);

/* Copies (or merges into) the folder `source` as the folder `name` of
   `destination`; the new folder's id in *result. 0 or the error. A copy onto
   itself or into its own subfolder is refused; a failed copy leaves the
   source, and any folder that had the name before, whole. Entries whose
   destination path contains one of the excluded names are not copied. */
KIV_API short path_copyfolder(int16_t source, int16_t destination, const char *name, long recursive,
                              int16_t *result);
KIV_API short path_mergefolder(int16_t source, int16_t destination, const char *name, long recursive,
                               int16_t *result);
KIV_API short path_do_copyfolder(int16_t source, int16_t destination, const char *name, long recursive,
                                 int16_t *result, long merge, const char **excluded, long excludedcount);
/* Removes the folder `name` of `id` (the folder `id` itself for an empty
   name) with all it holds; 0, the error, or 1 when it does not exist. */
KIV_API short path_deletefolder(int16_t id, const char *name);

/* Files: 0 or an error. */
KIV_API short path_copyfile(int16_t source, const char *name, int16_t destination, const char *newname);
KIV_API short path_movefile(int16_t source, const char *name, int16_t destination, const char *newname);
KIV_API short path_renamefile(const char *name, int16_t id, const char *newname);
KIV_API short path_deletefile(const char *name, int16_t id);
KIV_API short path_overwritefile(const char *name, int16_t id, const char *target, t_fourcc type);
KIV_API short path_infoforopensysfile(struct _filestruct *fh, char *name, int16_t *id);
KIV_API short path_setfileinfo(const char *name, int16_t id, const t_fileinformation *info);
KIV_API short path_fileinfo(const char *name, int16_t id, t_fileinformation *info);
KIV_API short path_getfilemoddate(const char *name, int16_t id, uint64_t *date);
KIV_API short path_setfilemoddate(const char *name, int16_t id, uint64_t date);
KIV_API short path_getfilecreationdate(const char *name, int16_t id, uint64_t *date);
KIV_API short path_getfilesize(const char *name, int16_t id, uint64_t *size);
KIV_API short path_getfiledatesandsize(const char *name, int16_t id, uint64_t *created, uint64_t *modified,
                                       uint64_t *accessed, uint64_t *size);
KIV_API short path_getmoddate(int16_t id, uint64_t *date);
KIV_API short path_exists(int16_t id, const char *name);

/* Temporary files: a fresh name in the temporary folder; a copy there that
   is deleted at shutdown. */
KIV_API short path_tempfilename(const char *suffix, char *result, int16_t *id);
KIV_API short path_copytotempfile(const char *name, int16_t id, int16_t *resultid, char *resultname);
KIV_API void path_appendtempfile(int16_t id, const char *name);
KIV_API void path_deletetempfiles(void);

/* The program's folders (0 when it cannot be found or made). */
KIV_API int16_t path_userkivfolder(void);
KIV_API int16_t path_dokivfolder(int16_t parent, long existing);
KIV_API int16_t path_userkivfolder_kiv7(long existing);
KIV_API short path_userkivfolder_kiv7_haspackages(void);
KIV_API int16_t path_systemkivfolder(void);
KIV_API int16_t path_appsupport_vlufolder(void);
KIV_API int16_t path_appsupport_kivfolder(void);
KIV_API int16_t path_examplesfolder(void);
/* Copies the examples beside the support folder into the product folder
   when the copy there is out of date. */
KIV_API void path_copyexamples(void);
KIV_API short path_isapplicationfolder(int16_t id);
KIV_API short path_inprojectfolder(int16_t id);
KIV_API short path_folder_is_essentially_empty(int16_t id);
/* Waits for a running copy of the previous version's packages (tests and
   shutdown). */
KIV_API void path_copyuserfolder_wait(void);

KIV_EXTERN_C_END

#endif
