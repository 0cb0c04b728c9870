/* Byte streams over files: the scripting layer's file object "obfile"
   (class in nobox, made by name) and the kernel's buffered byte stream
   "toolfile" of the old binary patcher format and the sequencer's dump. */
#ifndef KIV_TOOLFILE_H
#define KIV_TOOLFILE_H

#include "kiv_types.h"
#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

struct _toolfile;
typedef struct _toolfile t_toolfile;

/* Registers "obfile" (nobox) and "toolfile" (box); later calls do nothing. */
KIV_API void obfile_initclass(void);
KIV_API void toolfile_initclass(void);

/* Type 0 opens the file for reading; any other creates (or opens) it with
   that type for writing, cut to size 0. Null when it cannot be opened. */
KIV_API t_toolfile *toolfile_new(const char *name, short path, t_fourcc type);
/* A reading stream over the first `size` bytes of the handle, which stays
   locked while the stream holds it. */
KIV_API t_toolfile *toolfile_fromhandle(t_handle h, long size);
KIV_API void toolfile_free(t_toolfile *x);
/* The next byte (0 to 255), or -1 at the end. */
KIV_API long toolfile_getc(t_toolfile *x);
KIV_API long toolfile_fread(t_toolfile *x, char *buffer, long n);
/* 0, or -1 when flushing the buffer failed. */
KIV_API long toolfile_putc(t_toolfile *x, long byte);
/* The bytes written before a failure, else n. */
KIV_API long toolfile_fwrite(t_toolfile *x, const char *buffer, long n);
KIV_API void toolfile_seek(t_toolfile *x, long position);
/* 0, or -1 after a failed write. */
KIV_API long toolfile_error(t_toolfile *x);
KIV_API long toolfile_length(t_toolfile *x);
/* Reads the rest of the file into memory, closes the file and goes on over
   that memory. */
KIV_API void toolfile_burp(t_toolfile *x);
KIV_API void toolfile_freedata(t_toolfile *x);
/* Records the data's version: 0 (acceptable) for 2 and 3, else 1. */
KIV_API long toolfile_check(t_toolfile *x, long version);

KIV_API void byteorder_swap_pointer_32(unsigned char *bytes);
KIV_API void byteorder_swap_pointer_64(unsigned char *bytes);

KIV_EXTERN_C_END

#endif
