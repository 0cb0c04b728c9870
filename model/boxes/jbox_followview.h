// A box that listens to the one view it shows in: on "patcherview_vis" it
// follows that view (attached, and registered if nobody had registered it,
// so that the view's going reaches the box); on "patcherview_invis" of the
// view it follows it lets go, and when that view is freed first it forgets it
// (jbox_followedviewfreed, from the box's "notify").
#pragma once

#include "kiv.h"

inline void jbox_followview(t_object *box, t_object **followed, t_object *view)
{
    if (*followed == view)
        return;
    if (*followed)
        object_detach_byptr(box, *followed);
    *followed = view;
    if (view)
        object_attach_byptr_register(box, view, gensym("nobox"));
}

inline void jbox_unfollowview(t_object *box, t_object **followed, t_object *view)
{
    if (view && *followed == view) {
        object_detach_byptr(box, view);
        *followed = nullptr;
    }
}

// True when the notification is the followed view's "free": the box lets go
// of it, so that its own free later does not reach the freed view.
inline bool jbox_followedviewfreed(t_object *box, t_object **followed, t_symbol *msg, void *sender)
{
    if (!sender || sender != *followed || msg != gensym("free"))
        return false;
    object_detach_byptr(box, *followed);
    *followed = nullptr;
    return true;
}
