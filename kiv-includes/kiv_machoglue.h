/* The binding of the API into the forwarding library: externals built
   against that library reach the program's functions through the addresses
   handed to it at start-up, one setter ("fset_" and the name) per function
   of the binding table. */
#ifndef KIV_MACHOGLUE_H
#define KIV_MACHOGLUE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Finds the forwarding library ("Frameworks/KivAPI.so" beside the program,
   else "/usr/local/lib/kiv/KivAPI.so"), calls its "abi_set" with 1 and binds
   the whole table. Silent when there is no library or it does not load:
   machoglue_error then says why. Once, early in start-up. */
KIV_API void machoglue_init(void);
/* The library of that file name, loaded from the first place that has it,
   or null. The caller releases it with dlclose. */
KIV_API void *machoglue_get(const char *name);
/* Unloads the library at shutdown; nothing when none was loaded. */
KIV_API void machoglue_close(void);
/* Why no library is bound ("" when one is, or none was looked for). */
KIV_API const char *machoglue_error(void);

KIV_EXTERN_C_END

#endif
