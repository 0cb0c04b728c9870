/* The unified browser window class: documentation, file browser and
   package manager pages in a web view filling a window of its own. */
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
