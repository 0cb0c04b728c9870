// The About window: a locked patcher made at run time with the version
// line, a button that copies the support information, the legal notice and
// a background drawing. One About object owns it; closing the window frees
// the patcher and the next showing makes it again. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Shows the window (made when it is not open, else brought forward); its
// patcher, or null when it cannot be made.
KIV_API t_object *sysabout_show(void);
// The patcher of the open window, or null.
KIV_API t_object *sysabout_patcher(void);
// The window's place: 492 by 444, centred on the display's usable area.
KIV_API void sysabout_windowrect(const t_rect *display, t_rect *window);

KIV_EXTERN_C_END
