/* Paths: the process-wide path table that names folders by 16-bit path ids,
   path names and their styles, path objects (one folder each) and file
   references (one file or folder with its cached information).

   A path id is negative for a folder on disk (slot -id of the path table),
   0 for the default path and positive for a volume of an open collective.
   Inside the program an absolute name reads volume, colon, separator,
   folders: "Root:/home/me/a.txt"; the operating system's own form
   ("/home/me/a.txt") is the boot form. */
#ifndef KIV_PATH_H
#define KIV_PATH_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* A path name with its terminator, and a plain file name. */
#define MAX_PATH_CHARS 2048
#define MAX_FILENAME_CHARS 512

#ifndef KIV_FOURCC_DEFINED
#define KIV_FOURCC_DEFINED
/* Four characters, the first most significant. */
typedef uint32_t t_fourcc;
#define KIV_FOURCC(a, b, c, d)                                                                               \
    ((t_fourcc)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) |                            \
                ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))
#endif

/* Path styles (third argument of path_nameconform): the separator and the
   prefixes of the output. Any other value writes as PATH_STYLE_SLASH. */
enum {
    PATH_STYLE_DEFAULT = 0,
    PATH_STYLE_NATIVE = 1,
    PATH_STYLE_COLON = 2,
    PATH_STYLE_SLASH = 3,
    PATH_STYLE_BACKSLASH = 4
};

/* Path types (fourth argument of path_nameconform): what the name is made
   relative to. Values above PATH_TYPE_PLUGININFO behave as PATH_TYPE_IGNORE. */
enum {
    PATH_TYPE_IGNORE = 0,     /* keep the kind, only restyle */
    PATH_TYPE_ABSOLUTE = 1,   /* Volume:/folders */
    PATH_TYPE_RELATIVE = 2,   /* ./ relative to the application folder */
    PATH_TYPE_BOOT = 3,       /* the operating system's form */
    PATH_TYPE_SUPPORT = 4,    /* VLU:/ inside the support folder */
    PATH_TYPE_PATH = 5,       /* as PATH_TYPE_BOOT */
    PATH_TYPE_DESKTOP = 6,    /* Desktop:/ */
    PATH_TYPE_HOME = 7,       /* ~/ */
    PATH_TYPE_TEMPFOLDER = 8, /* Tempfolder:/ */
    PATH_TYPE_USERFOLDER = 9, /* Userkiv:/ inside the user's program folder */
    PATH_TYPE_FILEDB = 10,    /* the file database's form */
    PATH_TYPE_PLUGININFO = 11 /* VLU_AU:/, VLU_VST3:/, VLU_VST:/ */
};

/* Edition flags: fixed at start-up, read by the path system. */
enum {
    KIV_EDITION_AUTHORING = 0x1,
    KIV_EDITION_RUNTIME_PATHS = 0x2,  /* the application tree joins the search path */
    KIV_EDITION_SUPPORT_SEARCH = 0x4, /* named folders are also looked for in "support" */
    KIV_EDITION_HOSTDEVICE = 0x8,     /* running inside the host application */
    KIV_EDITION_NOBUNDLE = 0x10       /* the application is not a bundle */
};
extern KIV_API int32_t g_kiv_target_flags;

/* The error code of the last failing file operation of the path layer. */
extern KIV_API int32_t g_kiv_file_error;

/* The file system's reference to a file or folder: its path in the
   operating system's form and the device and inode it named when the
   reference was made. Opaque to external objects. */
typedef struct _fsref {
    char path[MAX_PATH_CHARS];
    uint64_t dev;
    uint64_t ino;
} t_fsref;

/* One folder: the record behind a path id. Plain data, copied by value. */
typedef struct _pathobject {
    int16_t id; /* 0 while it has none */
    t_fsref ref;
    char text[MAX_PATH_CHARS]; /* absolute name in boot form; empty until needed */
    t_symbol *key;             /* text lower-cased and reversed; null until known */
} t_pathobject;

/* File reference flags. */
enum { FILEREF_FOLDER = 0x1, FILEREF_FORCEPACKAGE = 0x2, FILEREF_TYPEFINAL = 0x4 };

/* Package states of a file reference. */
enum { FILEREF_PACKAGE_UNKNOWN = 0, FILEREF_PACKAGE_YES = 1, FILEREF_PACKAGE_NO = 2 };

/* One file or folder with what the system reads about it in one go. Dates
   are whole seconds since 1 January 1904 (UTC); a creation date of 0 means
   the dates are not cached. */
typedef struct _fileref {
    uint64_t flags;
    int16_t parent;
    t_fsref ref;
    t_symbol *name;
    t_fourcc type;
    t_fourcc creator;
    uint64_t packagestate;
    uint64_t created;
    uint64_t modified;
    uint64_t accessed;
    uint64_t size;
} t_fileref;

/* File information flags. */
enum { PATH_FILEINFO_ALIAS = 0x1, PATH_FILEINFO_FOLDER = 0x2, PATH_FILEINFO_PACKAGE = 0x4 };

typedef struct _fileinformation {
    t_fourcc type;
    t_fourcc creator;
    uint32_t reserved;
    uint32_t flags;
} t_fileinformation;

/* One entry of a path list (search path, default path ...). */
typedef struct _pathlink {
    int16_t path;
    int16_t root;
    int16_t mark;
    struct _pathlink *next;
    int16_t parent;
    int16_t recursive;
} t_pathlink;

/* Permissions of the open calls. */
enum { PATH_READ_PERM = 1, PATH_WRITE_PERM = 2, PATH_RW_PERM = 3 };

struct _filestruct;

/* ================================================================ path table */

/* Reads the boot volume, allocates the table, registers the application and
   support folders and the default path. Called once by the kernel start-up. */
KIV_API void path_init(void);

/* The table's record of an id (0 means the default path), or null. Callers
   copy the record (pathobject_frompath) rather than keep the pointer. */
KIV_API t_pathobject *path_indexlookup(int16_t id);
/* Makes the table at least `capacity` slots (lock nonzero takes the table
   mutex). 0, or -1 when memory runs out (the old table stays). */
KIV_API long path_allocate_internal(long capacity, long lock);

/* The folder that holds the application, and the support folder of its own
   resources (the root "VLU"). */
KIV_API int16_t path_getapppath(void);
KIV_API int16_t path_getsupportpath(void);
/* Remembers the running application's own file (early start-up); the
   application folder of path_init is the folder that holds it. */
KIV_API void path_getappfileref(void);
/* The folder of the application's resources ("Contents/Resources" of a
   bundle, else "resources" beside the program); 0 when it has none. */
KIV_API int16_t path_resourcespath(void);
/* The first folder of the default path list; 0 when it is empty. */
KIV_API int16_t path_getdefault(void);
/* Makes `id` the default path (only a disk folder; not while a project is
   current or during start-up). */
KIV_API void path_setdefault(int16_t id, int16_t recursive);
/* Puts back a default path saved with path_getdefault, unconditionally. */
KIV_API void path_restoredefault(int16_t id);

/* The folder's own name and, when `parent` is given, its parent's id.
   0, or -1 when the id is unknown or the folder has no parent. */
KIV_API short path_getname(int16_t id, char *name, int16_t *parent);
/* The id of the existing subfolder `name` of `id`. 0 or -1. */
KIV_API short path_getpath(int16_t id, const char *name, int16_t *result);
KIV_API short path_getpath_pack(int16_t id, const char *name, int16_t *result, long flag);
/* Finds or creates the subfolder; the new-folder form refuses an existing
   one. 0 or an error code. */
KIV_API short path_createfolder(int16_t id, const char *name, int16_t *result);
KIV_API short path_createnewfolder(int16_t id, const char *name, int16_t *result);
/* The id of a folder given by a file-system reference; 0 on failure. */
KIV_API int16_t path_fromfsref(const t_fsref *ref);
/* The reference of the folder (empty name) or of the file `name` in it. */
KIV_API short path_tofsref(int16_t id, const char *name, t_fsref *ref);
/* 1 when `outer` is nonzero and is `id` or one of its parents, else 0. */
KIV_API short path_inpath(int16_t id, int16_t outer);
/* 1 for the standard folders (application, support, Desktop, temporary,
   home, Documents, maker and product folders, shared product folder). */
KIV_API short path_isknownlocation(int16_t id);
/* For a collective volume id: the id of the collective's file and its
   volume name. -1 when no collective has that volume. */
KIV_API short path_collpathnamefrompath(int16_t vol, int16_t *folder, char *name);
/* Iterates a path list through *id: 0 gives the first entry. 0, or -1 at
   the end or when *id is not in the list. */
KIV_API short path_getnext(t_pathlink *list, int16_t *id);
KIV_API long path_listcount(t_pathlink *list);

/* ================================================================ standard folders */

/* Path ids of the user's home, Desktop and Documents folders and of the
   program's private temporary folder (made anew once per process, inside
   the preferences folder); 0 when the folder cannot be found or made. */
KIV_API int16_t path_userfolder(void);
KIV_API int16_t path_desktopfolder(void);
KIV_API int16_t path_userdocfolder(void);
KIV_API int16_t path_tempfolder(void);
/* The name of the user's program folder in Documents: "Kiv 8" in the
   authoring and host-device editions, else the application's own name. */
KIV_API const char *path_userkivfoldername(void);

/* ================================================================ path names */

/* Rewrites `src` into `style` and `type`. 0, or -1 with `dst` emptied when
   the conversion is impossible. `dst` needs MAX_PATH_CHARS bytes; a source
   or result of MAX_PATH_CHARS bytes or more is refused, not cut. */
KIV_API short path_nameconform(const char *src, char *dst, long style, long type);
/* 3 slash, 4 backslash, 2 colon; -1 without '/' or ':'. */
KIV_API short path_getstyle(const char *name);
/* The name's first separator ('/', '\\' or ':'), 0 when it has none. */
KIV_API char path_getseparator(const char *name);
/* 1 when the name holds separators; *flag 1 when it is relative, starts with
   a separator or holds ':' or '\\'. */
KIV_API short path_namehasseparators(const char *name, short *flag);
/* 1 with *kind 2 for "./" or ".\\", 1 with *kind 1 for a leading ':'. */
KIV_API short path_nameisrelative(const char *name, short *kind);
/* The part after the last separator (not counting one in first place). */
KIV_API void path_namefrompathname(const char *path, char *name);
/* Splits at the last separator that is not the final character; returns
   the length of the part written last. */
KIV_API long path_splitnames(const char *path, char *folder, char *name);
/* The last component, without a trailing separator. */
KIV_API void path_lastname(const char *path, char *name);
KIV_API void path_concat(char *result, const char *folder, const char *name, char separator);
KIV_API void path_finalseparator(char *path, long style);
/* Removes "." and ".." components in place. */
KIV_API void path_normalize(char *path, char separator);
/* '/', ':' and '\\' of a plug-in name to "&#47;", "&#58;", "&#92;" and back. */
KIV_API void path_sanitizeplugname(const char *name, char *result);
KIV_API void path_desanitizeplugname(const char *name, char *result);

/* The absolute name of an existing file of the folder (the folder itself for
   an empty name); the potential form need not exist (check 0). 0 or -1. */
KIV_API short path_topathname(int16_t id, const char *name, char *result);
KIV_API short path_topotentialname(int16_t id, const char *name, char *result, short check);
/* Absolute name to folder id and file name; the folder must exist. The
   potential form also accepts a file that does not exist. */
KIV_API short path_frompathname(const char *path, int16_t *id, char *name);
KIV_API short path_frompotentialpathname(const char *path, int16_t *id, char *name);
/* The operating system's path of a file of the folder. */
KIV_API short path_toabsolutesystempath(int16_t id, const char *name, char *result);
/* The potential name in boot form as new UTF-16 text (free with
   sysmem_freeptr); and back from UTF-16 (exists nonzero: the file must exist). */
KIV_API short path_topotentialunicodename(int16_t id, const char *name, uint16_t **text, long *length);
KIV_API short path_fromunicodepathname(const uint16_t *text, int16_t *id, char *name, long exists);
/* "file://" URL of a file found by name; -1 when not found. */
KIV_API short path_tourl(const char *name, char *url);
/* The absolute name of a file or folder as a symbol. 0, 1 when nothing was
   found, -1 when the conversion failed. */
KIV_API t_kiv_err path_absolutepath(t_symbol **result, const t_symbol *name, const t_fourcc *types,
                                    short count);
/* The operating system's path of a reference, in precomposed UTF-8. 0 or -1. */
KIV_API long FSRefMakePathFormC(const t_fsref *ref, char *text, long size);
/* For a file or package: the parent's id and the name; for a folder: its own
   id and an empty name. 0 or -1. */
KIV_API short pathname_fromfsref(int16_t *id, char *name, const t_fsref *ref);
/* Reads the boot volume's name (kept for the root forms). */
KIV_API void path_getboot(void);
/* Posts the potential name of `name` in the default path. */
KIV_API void path_test(const char *name);

/* ================================================================ files in folders */

/* Opens an existing file of the folder; a positive id opens an entry of a
   collective volume. 0 or an error code. */
KIV_API short path_opensysfile(const char *name, int16_t id, struct _filestruct **fh, short perm);
/* Opens a file's resource fork. Files on this system have none: the file
   is looked up as by path_opensysfile and the answer is always an error
   (FSREF_ERR_DIRNOTFOUND for a missing folder, else -1), *fh null. */
KIV_API short path_openressysfile(const char *name, int16_t id, struct _filestruct **fh, short perm);
/* The same for a resource file by reference number (*ref -1) and for
   creating one (*fh null): always an error here, FSREF_ERR_DIRNOTFOUND for
   a missing folder. */
KIV_API short path_openresfile(const char *name, int16_t id, short *ref, short perm);
KIV_API short path_createressysfile(const char *name, int16_t id, t_fourcc type, struct _filestruct **fh);
/* Appends the folder (and, when recursive, its subfolders) to the list
   unless listed. */
KIV_API void path_build(t_pathlink **list, int16_t id, int16_t recursive);
/* Creates the file with a four-character type, or opens the existing one.
   Written bytes reach the file only when the handle is closed, by renaming
   a temporary file over it, so a failed save leaves the old file whole. */
KIV_API short path_createsysfile(const char *name, int16_t id, t_fourcc type, struct _filestruct **fh);
/* Remembers an existing file whose dates and type the next newly created
   file takes over (a null or empty name forgets it). */
KIV_API void path_setexistingfile(const char *name, int16_t id);
/* Switches the type information of new files off (nonzero) or on. */
KIV_API void path_setnotypeinfo(long flag);
KIV_API long path_getnotypeinfo(void);

/* ================================================================ path objects */

KIV_API t_kiv_err pathobject_frompath(t_pathobject *po, int16_t id);
KIV_API t_kiv_err pathobject_fromstring(t_pathobject *po, const char *text);
KIV_API t_kiv_err pathobject_fromfsref(t_pathobject *po, const t_fsref *ref);
KIV_API t_kiv_err pathobject_tofsref(const t_pathobject *po, t_fsref *ref);
/* The folder's absolute name (style 0, type 1). */
KIV_API t_kiv_err pathobject_tostring(t_pathobject *po, char *text);
KIV_API t_symbol *pathobject_revlowerhash(const char *text);
KIV_API t_kiv_err pathobject_getname(t_pathobject *po, char *name);
KIV_API long pathobject_equal(t_pathobject *a, t_pathobject *b);
/* -1 for a volume's root folder (or one that cannot be examined), else 0. */
KIV_API long pathobject_isroot(const t_pathobject *po);
KIV_API t_kiv_err pathobject_getparent(const t_pathobject *po, t_pathobject *parent);
KIV_API t_kiv_err pathobject_getparent_inplace(t_pathobject *po);
KIV_API t_kiv_err pathobject_subfolder(const t_pathobject *po, const char *name, t_pathobject *result);
KIV_API t_kiv_err pathobject_subfolder_inplace(t_pathobject *po, const char *name);
/* The folder's path id, made on demand; 0 when the table cannot grow. */
KIV_API int16_t pathobject_genpath(t_pathobject *po);
KIV_API int16_t pathobject_genpath_pack(t_pathobject *po, long flag);
KIV_API int16_t pathobject_genpath_dir(t_pathobject *po);
/* Scan of the table for an equal folder; 0 when none. */
KIV_API int16_t pathobject_lookup(t_pathobject *po);
KIV_API t_kiv_err pathobject_parse(const char *text, t_pathobject *po, char *name, long flags);
KIV_API t_kiv_err pathobject_topotentialname(t_pathobject *po, const char *name, char *text, long check);
KIV_API t_kiv_err pathobject_userfolder(t_pathobject *po);
KIV_API t_kiv_err pathobject_desktopfolder(t_pathobject *po);
KIV_API t_kiv_err pathobject_tempfolder(t_pathobject *po);

KIV_API t_kiv_err pathobject_getfileref_name(t_pathobject *po, t_fileref *ref, const char *name);
KIV_API t_kiv_err pathobject_getfileinfo(t_pathobject *po, const char *name, t_fileinformation *info,
                                         const t_fourcc *types, long count, long sniff);
KIV_API t_kiv_err pathobject_setfileinfo(t_pathobject *po, const char *name, const t_fileinformation *info);
KIV_API t_kiv_err pathobject_getmoddate(t_pathobject *po, uint64_t *date);
KIV_API t_kiv_err pathobject_getfilemoddate(t_pathobject *po, const char *name, uint64_t *date);
KIV_API t_kiv_err pathobject_getfilecreationdate(t_pathobject *po, const char *name, uint64_t *date);
KIV_API t_kiv_err pathobject_getfilesize(t_pathobject *po, const char *name, uint64_t *size);
KIV_API t_kiv_err pathobject_getfiledatesandsize(t_pathobject *po, const char *name, uint64_t *created,
                                                 uint64_t *modified, uint64_t *accessed, uint64_t *size);
KIV_API t_kiv_err pathobject_setfilemoddate(t_pathobject *po, const char *name, uint64_t date);
KIV_API t_kiv_err pathobject_openfile(t_pathobject *po, const char *name, struct _filestruct **fh, long perm);
KIV_API t_kiv_err pathobject_createfile(t_pathobject *po, const char *name, struct _filestruct **fh,
                                        t_fourcc type);
KIV_API t_kiv_err pathobject_openresfile(t_pathobject *po, const char *name, struct _filestruct **fh,
                                         long perm);
KIV_API t_kiv_err pathobject_createresfile(t_pathobject *po, const char *name, struct _filestruct **fh,
                                           t_fourcc type);
KIV_API t_kiv_err pathobject_renamefile(t_pathobject *po, const char *name, const char *newname);
KIV_API t_kiv_err pathobject_deletefile(t_pathobject *po, const char *name);
KIV_API t_kiv_err pathobject_copyfile(t_pathobject *po, const char *name, t_pathobject *dest,
                                      const char *newname);
KIV_API t_kiv_err pathobject_movefile(t_pathobject *po, const char *name, t_pathobject *dest,
                                      const char *newname);
/* Makes (or with renew, empties and makes again) the subfolder `name`. */
KIV_API t_kiv_err pathobject_createfolder(t_pathobject *po, const char *name, t_pathobject *result,
                                          long renew);

/* ================================================================ file references */

KIV_API t_kiv_err fileref_fromstring(t_fileref *ref, const char *text);
KIV_API t_kiv_err fileref_fromstring_no_alias_resolution(t_fileref *ref, const char *text);
KIV_API t_kiv_err fileref_fromfsref(t_fileref *ref, const t_fsref *sysref);
KIV_API t_kiv_err fileref_fromfsref_no_alias_resolution(t_fileref *ref, const t_fsref *sysref);
/* `info` is the caller's catalog information of the item (may be null). */
KIV_API t_kiv_err fileref_fromfsref_catinfo(t_fileref *ref, const t_fsref *sysref,
                                            const t_fileinformation *info, t_symbol *name,
                                            t_pathobject *folder);
KIV_API t_kiv_err fileref_fromfsref_catinfo_no_alias_resolution(t_fileref *ref, const t_fsref *sysref,
                                                                const t_fileinformation *info, t_symbol *name,
                                                                t_pathobject *folder);
KIV_API t_kiv_err fileref_frompath(t_fileref *ref, int16_t id, const char *name);
KIV_API t_kiv_err fileref_tofsref(const t_fileref *ref, t_fsref *sysref);
KIV_API t_kiv_err fileref_getname(t_fileref *ref, t_symbol **name);
KIV_API long fileref_isfolder(const t_fileref *ref);
KIV_API long fileref_ispackage(t_fileref *ref);
KIV_API void fileref_forcepackage(t_fileref *ref, long on);
KIV_API t_fourcc fileref_getfiletype(t_fileref *ref, long sniff);
KIV_API int16_t fileref_getparentpath(t_fileref *ref);
KIV_API t_kiv_err fileref_getparent(t_fileref *ref, t_pathobject *po);
KIV_API t_kiv_err fileref_getdates(t_fileref *ref, uint64_t *modified, uint64_t *accessed, uint64_t *created);
KIV_API t_kiv_err fileref_getsize(t_fileref *ref, uint64_t *size);
KIV_API t_kiv_err fileref_getdatesandsize(t_fileref *ref, uint64_t *modified, uint64_t *accessed,
                                          uint64_t *created, uint64_t *size);
KIV_API t_kiv_err fileref_setdates(t_fileref *ref, const uint64_t *modified, const uint64_t *accessed,
                                   const uint64_t *created);
KIV_API t_kiv_err fileref_resolvealias(t_fileref *ref, long chains, long *isfolder, long *flag);

KIV_EXTERN_C_END

#endif
