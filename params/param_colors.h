// The host's 53 default colours by name and index, the current colours a
// host may hand over, and class attributes registered to follow them.
#pragma once

#include "kiv.h"
#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

KIV_API long tarn_default_color_count(void);
// The row's name for 0 to 52, else the empty symbol.
KIV_API t_symbol *tarn_default_color_symbol(long index);
// The row's "%0.6f %0.6f %0.6f %0.6f" text for 0 to 52, else "".
KIV_API const char *tarn_default_color_rgbastring(long index);
// Zeroed, then for 0 to 52 the colour of that name (a current colour wins).
KIV_API void tarn_default_color_rgba(t_jrgba *c, long index);
// The current colour of that name, else the built-in one; -1 (alpha 1.0
// only) for a name that is neither.
KIV_API long object_parameter_color_get(t_object *x, t_symbol *name, t_jrgba *c);
KIV_API t_symbol *param_global_index_to_colorname(t_object *global, long index);
KIV_API long param_global_colorname_to_index(t_object *global, t_symbol *name);
KIV_API void class_parameter_register_default_color(t_kivclass *c, t_symbol *attrname, t_symbol *colorname);
// flags bit 0: through the parameter style rather than a named default.
KIV_API void class_parameter_register_default_color_flags(t_kivclass *c, t_symbol *attrname,
                                                          t_symbol *colorname, long flags);
// Copies the colours of the dictionary into the current table and applies
// every registration of one of the 53 names.
KIV_API void param_global_colors_changed(t_object *global, t_dictionary *d);
KIV_API void param_global_initializecolors(void);
// The one instance (bound to "param_global_instance"), made on first use.
KIV_API t_object *param_global_new(void);
KIV_API void param_global_init(void);
// Frees the registrations and the current colours at shutdown.
KIV_API void param_global_free(void);

KIV_EXTERN_C_END
