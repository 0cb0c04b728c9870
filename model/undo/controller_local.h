// What the editing controller's files ask of a controller: its patcher, and
// whether the undo manager is replaying an undo or a redo (edits then add
// no undo steps of their own).
#pragma once

#include "kiv_undo.h"

namespace jplocal
{

inline t_object *patcher_of(t_jpatchercontroller *x)
{
    return x ? reinterpret_cast<t_object *>(x->patcher) : nullptr;
}

inline bool replaying(t_jpatchercontroller *x)
{
    return x->undomanager && undomanager_inside_undo_or_redo(x->undomanager) != 0;
}

} // namespace jplocal
