/* Error subscription: objects on the process-wide error listener list hear
   every error line posted anywhere, parsed into atoms, as the typed message
   "error" (the poster's name with a colon, then the words of the line). The
   `error` box packages this for patchers: switched on, it sends each error
   out of its outlet. Listeners act on the thread that posted the error. */
#ifndef KIV_ERRORSUB_H
#define KIV_ERRORSUB_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Atoms of one dispatched error (the poster's name included); longer lines
   are cut to this many atoms. */
#define ERROR_DISPATCH_MAXATOMS 256

/* Appends x to the listener list (made on first use); x is not owned and
   may be on it more than once. The new number of listeners, -1 when no room
   can be had. */
KIV_API t_atom_long error_subscribe(t_object *x);
/* Removes the first occurrence of x. 0, or -1 when x is not on the list. */
KIV_API t_atom_long error_unsubscribe(t_object *x);

/* The console hand-off's calls for every error line and every normal line.
   poster may be null; name is the poster's name text. Normal lines have no
   listeners. An error posted by a listener while it is being told of one
   reaches the console but no listener, so that a listener that fails
   cannot feed itself. */
KIV_API void error_dispatch(t_object *poster, const char *name, const char *text);
KIV_API void post_dispatch(t_object *poster, const char *name, const char *text);

/* Makes and registers the box class `error`. Once; later calls do nothing. */
KIV_API void error_initclass(void);

KIV_EXTERN_C_END

#endif
