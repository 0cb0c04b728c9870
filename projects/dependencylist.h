// Dependency lists: every file a top-level patcher needs, found by walking
// its boxes, subpatchers, explicit dependencies and the files its objects
// report through "fileusage".
#pragma once

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

KIV_API t_object *dependencylist_new(t_object *patcher);
KIV_API void dependencylist_refresh(t_object *list);
// Drops the dependencies that lie inside a listed folder: the folder
// carries them. Refreshing does it; so does building a collective, since
// files may have been reported since.
void dependencylist_consolidate(t_object *list);
KIV_API long dependencylist_getsize(t_object *list);
KIV_API t_object *dependencylist_getindex(t_object *list, long index);
KIV_API t_object *dependencylist_getnamed(t_object *list, t_symbol *name, const uint32_t *types, long count);
KIV_API long dependencylist_getfilteredsize(t_object *list, long flags);
KIV_API long dependencylist_buildcollective(t_object *list, t_object *collective, long flags);
KIV_API long dependencylist_buildtofile(t_object *list);

KIV_EXTERN_C_END

// The patcher model's seam for dependency lists and collectives.
void dependencylist_startup(void);
