/* Objects describe their state to a preset box that is storing a slot by
   answering "preset" with these calls; each appends one message to the
   collecting buffer and does nothing outside a collection. */
#ifndef KIV_PRESET_H
#define KIV_PRESET_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Appends: object, its class name, "int", value. */
KIV_API void preset_int(t_object *x, t_atom_long value);
/* Appends: object, its class name, "set", value. */
KIV_API void preset_set(t_object *x, t_atom_long value);
/* Appends one message built from a type-letter format, as binbuf_vinsert
   builds it; the caller gives the object, class name and selector. */
KIV_API void preset_store(const char *fmt, ...);

KIV_EXTERN_C_END

#endif
