// Writing collective files: begin, append entries from memory handles or
// open files, end with the directory.
#pragma once

#include "projects/xpcoll.h"

KIV_EXTERN_C_BEGIN

KIV_API short xpcoll_beginwrite(const char *name, int16_t path, t_xpcoll **coll);
KIV_API short xpcoll_beginwritetofilehandle(const char *name, int16_t path, t_filehandle fh, t_xpcoll **coll);
KIV_API t_xpcentry *xpcoll_addhandle(t_xpcoll *coll, char **h, const char *name, t_fourcc type,
                                     t_fourcc rsrctype, long rsrcid, long flags, uint32_t moddate);
KIV_API t_xpcentry *xpcoll_addfilehandle(t_xpcoll *coll, const char *name, t_filehandle src, t_fourcc type,
                                         uint32_t moddate, long flags);
KIV_API short xpcoll_endwrite(t_xpcoll *coll);
// Exported to external objects; they do nothing.
KIV_API void appbuilder_register(void);
KIV_API void appbuilder_keyword(void);

KIV_EXTERN_C_END
