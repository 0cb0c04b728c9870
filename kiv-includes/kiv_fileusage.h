/* File-usage reports: an object asked for "fileusage" appends one "#CX"
   line per file, folder or package it uses to the message buffer it is
   handed; the collector evaluates the buffer with "#CX" bound to itself. */
#ifndef KIV_FILEUSAGE_H
#define KIV_FILEUSAGE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _binbuf;
struct _atomarray;

/* With a nonzero path id only the name's last part is kept; with 0 the
   name is located on the search path, which sets the path id when found. */
KIV_API void fileusage_addfile(void *buffer, long flags, t_symbol *name, int16_t path);
KIV_API void fileusage_addfiletype(void *buffer, long flags, t_symbol *name, int16_t path, uint32_t type);
KIV_API void fileusage_addfilename(void *buffer, long flags, t_symbol *name);
KIV_API void fileusage_addpathname(void *buffer, long flags, t_symbol *name);
KIV_API void fileusage_copyfolder(void *buffer, t_symbol *name, long number);
KIV_API void fileusage_makefolder(void *buffer, t_symbol *name);
/* Only for a registered package; otherwise an error is posted. */
KIV_API void fileusage_addpackage(void *buffer, t_symbol *name, struct _atomarray *subfolders);
KIV_API void fileusage_addfolder(void *buffer, int16_t path, long flags);

KIV_EXTERN_C_END

#endif
