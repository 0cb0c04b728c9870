/* File handles: one record through which every byte the system reads from or
   writes to a file passes, whether it lies in a file on disk, in a memory
   handle or block read and written like a file, or in a window onto a
   stretch of another handle (a collective's entry). Text files are read and
   written through the same handles with line-break conversion and, when
   reading, detection of the encoding and conversion to UTF-8. */
#ifndef KIV_SYSFILE_H
#define KIV_SYSFILE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Kind and ownership bits of a file handle. */
enum {
    FILEHANDLE_WINDOW = 0x1,    /* confined to [window start, window start + size) */
    FILEHANDLE_RESOURCE = 0x4,  /* the memory is a resource handle */
    FILEHANDLE_RESFILE = 0x8,   /* the reference is a resource file */
    FILEHANDLE_BORROWED = 0x10, /* the reference is not closed on close */
    FILEHANDLE_HANDLE = 0x20,   /* the memory is a caller's memory handle */
    FILEHANDLE_POINTER = 0x40,  /* the memory is a caller's block of fixed size */
    FILEHANDLE_WRITABLE = 0x80, /* memory kinds: writes are allowed */
    FILEHANDLE_GROW = 0x100,    /* memory kinds: writes past the size grow the handle */
    FILEHANDLE_DISPOSE = 0x200, /* memory kinds: the caller's handle is freed on close */
    FILEHANDLE_KEEP = 0x400     /* memory kinds: the memory is left as it is on close */
};

/* Seek modes of sysfile_setpos. */
enum { SYSFILE_ATMARK = 0, SYSFILE_FROMSTART = 1, SYSFILE_FROMLEOF = 2, SYSFILE_FROMMARK = 3 };

/* Result of a read that met the end of the file before `count` bytes. */
#define SYSFILE_EOF_ERR (-39)

/* One open handle; allocated zero-filled on opening, freed by sysfile_close.
   The fields after `object` are private to the file layer. */
typedef struct _filestruct {
    int32_t reference; /* file descriptor (file kinds) */
    uint32_t flags;
    uint64_t windowstart;
    uint64_t size;    /* memory kinds and windows: valid bytes */
    int64_t position; /* memory kinds: from the window start */
    char **memory;    /* memory kinds: the handle, or a holder of the block */
    t_object *object; /* told "fclose" on close */
    /* private: a file created over an existing one is written to a temporary
       file beside it and renamed over the target when the handle closes */
    char *replacetarget; /* the target's path, or null */
    char *replacetemp;   /* the temporary file's path */
    int32_t writefailed; /* a write failed: the temporary file is discarded */
    uint64_t capacity;   /* memory blocks: the block's size when opened */
} t_filestruct;

typedef t_filestruct *t_filehandle;

/* Text flags. */
enum {
    TEXTFILE_BREAKS_NATIVE = 0x1,
    TEXTFILE_BREAKS_CR = 0x2,
    TEXTFILE_BREAKS_CRLF = 0x4,
    TEXTFILE_BREAKS_LF = 0x8,
    TEXTFILE_KEEP_ENCODING = 0x100,
    TEXTFILE_TERMINATE = 0x200
};

/* Results: 0 success, -1 a failure of this layer, otherwise the operating
   system's error code (SYSFILE_EOF_ERR at the end of a file). */

/* Opens a memory handle as a file handle (flags plus FILEHANDLE_HANDLE). */
KIV_API t_kiv_err sysfile_openhandle(char **h, long flags, t_filehandle *fh);
/* Opens `size` bytes at `p` as a file handle (flags plus FILEHANDLE_POINTER).
   A block cannot grow: FILEHANDLE_GROW makes the call fail with -1. */
KIV_API t_kiv_err sysfile_openptrsize(char *p, t_atom_long size, long flags, t_filehandle *fh);
/* Turns a handle into a window over [start, start + size). */
KIV_API void sysfile_subfile(t_filehandle fh, t_atom_long start, t_atom_long size);
KIV_API void sysfile_subfile_64(t_filehandle fh, uint64_t start, uint64_t size);

KIV_API t_kiv_err sysfile_read(t_filehandle fh, t_atom_long *count, void *bytes);
KIV_API t_kiv_err sysfile_readnocache(t_filehandle fh, t_atom_long *count, void *bytes);
KIV_API t_kiv_err sysfile_write(t_filehandle fh, t_atom_long *count, const void *bytes);
KIV_API t_kiv_err sysfile_writenocache(t_filehandle fh, t_atom_long *count, const void *bytes);

KIV_API t_kiv_err sysfile_geteof(t_filehandle fh, t_atom_long *size);
KIV_API t_kiv_err sysfile_geteof_64(t_filehandle fh, uint64_t *size);
KIV_API t_kiv_err sysfile_seteof(t_filehandle fh, t_atom_long size);
KIV_API t_kiv_err sysfile_seteof_64(t_filehandle fh, uint64_t size);
KIV_API t_kiv_err sysfile_getpos(t_filehandle fh, t_atom_long *position);
KIV_API t_kiv_err sysfile_getpos_64(t_filehandle fh, int64_t *position);
KIV_API t_kiv_err sysfile_setpos(t_filehandle fh, long mode, t_atom_long offset);
KIV_API t_kiv_err sysfile_setpos_64(t_filehandle fh, long mode, int64_t offset);

/* Copies `count` bytes (0: up to the source's end) from the source's position
   and cuts the destination behind the copy. */
KIV_API t_kiv_err sysfile_spoolcopy(t_filehandle src, t_filehandle dst, t_atom_long count);
KIV_API t_kiv_err sysfile_spoolcopy_64(t_filehandle src, t_filehandle dst, uint64_t count);
/* The handle's data from its position, in a new memory handle or block. */
KIV_API t_kiv_err sysfile_readtohandle(t_filehandle fh, char ***h);
KIV_API t_kiv_err sysfile_readtoptr(t_filehandle fh, char **p);

KIV_API void sysfile_setobject(t_filehandle fh, t_object *o);
/* Closes the handle and frees its record; the result of closing the file. */
KIV_API t_kiv_err sysfile_close(t_filehandle fh);

/* Reads text from the handle's position into `h` (resized), with the line
   breaks chosen by `flags`, as UTF-8 unless TEXTFILE_KEEP_ENCODING. limit 0:
   no limit. 0, or -1 (also for binary data or a failed conversion). */
KIV_API t_kiv_err sysfile_readtextfile(t_filehandle fh, char **h, t_atom_long limit, long flags);
/* The reading and line-break half, without encoding handling. */
KIV_API t_kiv_err sysfile_readtextfile_low(t_filehandle fh, char **h, t_atom_long limit, long flags);
/* Writes the text of `h` (without a final zero byte) with the chosen line
   breaks and ends the file there. 0 or -1. */
KIV_API t_kiv_err sysfile_writetextfile(t_filehandle fh, char **h, long flags);
/* Reads a named file of a folder as text with native line breaks into a new
   handle. 0, or 1 on failure (after posting why). */
KIV_API short readtohandle(const char *name, int16_t path, char ***h, long *size);

/* Byte-wise reading and writing of files: kiv_toolfile.h. */

KIV_EXTERN_C_END

#endif
