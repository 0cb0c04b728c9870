// The parameter query functions the mappings, the mapping overlay and the
// patcher view ask about parameters, and the box class "param.api".
#pragma once

#include "params/param_object.h"

KIV_EXTERN_C_BEGIN

// What parameter_api_getinfo fills.
typedef struct _parameter_api_info {
    t_object *owner;
    t_symbol *longname;
    t_symbol *shortname;
    t_atom_long type;
    double mmin;
    double mmax;
} t_parameter_api_info;

// The first argument answers "gethub" (a patcher): without a hub each fails.
KIV_API long parameter_api_getinfo(t_object *x, t_symbol *name, t_parameter_api_info *info);
KIV_API long parameter_api_verify_paramname(t_object *x, t_symbol *name);
KIV_API t_object *parameter_api_box_fromparamname(t_object *x, t_symbol *name);
// Sets the real value of the first atom (snapped to a whole number within
// 2^-23), not marking the document; -1 without hub, parameter or owner.
KIV_API long parameter_api_setvalue(t_object *x, t_symbol *name, long argc, t_atom *argv);
// One float atom: the real value, or the normalized one. 0, or -1.
KIV_API long parameter_api_getvalue(t_object *x, t_symbol *name, long *argc, t_atom **argv);
KIV_API long parameter_api_getnormalizedvalue(t_object *x, t_symbol *name, long *argc, t_atom **argv);
// On boxes: the box's working Int, Float or Enum parameter, or null.
KIV_API struct _param_object *parameter_api_getparameter(t_object *x, t_object *box);
KIV_API long parameter_api_objectisparameter(t_object *x, t_object *box);
KIV_API long parameter_api_objectismappable(t_object *x, t_object *box, long flag);
// 0 no object or no parameter ability, 1 always a parameter, 2 could be
// one, 3 is one.
KIV_API long parameter_api_getparameterenablestate(t_object *x, t_object *box);
KIV_API t_symbol *parameter_api_getparamname(t_object *x, t_object *box);
// Registers "param.api" in box.
KIV_API void parameter_api_init(void);

KIV_EXTERN_C_END
