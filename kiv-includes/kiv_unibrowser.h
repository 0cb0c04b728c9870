/* The unified browser window class: documentation, file browser and
   package manager pages in a web view. Asking for a window makes nothing
   in this system; the class, its preferences and base URLs are set up. */
#ifndef KIV_UNIBROWSER_H
#define KIV_UNIBROWSER_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

KIV_API void unibrowser_initclass(void);
KIV_API void unibrowser_communicator_initclass(void);
KIV_API void unibrowser_communicator_shutdown(void);
/* Goes to the URL in the window (a browser object, or null). */
KIV_API void unibrowser_goto_url(t_object *window, const char *url);

KIV_EXTERN_C_END

#endif
