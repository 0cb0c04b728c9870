// Services that dictionaries need from layers built elsewhere: frozen
// attribute values. Each service is a table of functions that its own layer
// installs once (dataseam_set_<service>); until then each call does what the
// system does when that service has nothing to offer, as said beside it, and
// never reports work it did not do.
#pragma once

#include "kiv_types.h"

// ---------------------------------------------------------------- frozen attributes
struct t_dataseam_frozen {
    // The attribute's frozen value when it is frozen; otherwise -1 when
    // frozenonly is nonzero, else its current value.
    long (*getvalueof_frozen)(t_object *obj, t_symbol *name, long frozenonly, long *count, t_atom **atoms);
};
void dataseam_set_frozen(const t_dataseam_frozen *s);
// Without frozen attributes nothing is frozen: -1 when frozenonly is
// nonzero, else the attribute's current value.
long dataseam_frozen_getvalueof(t_object *obj, t_symbol *name, long frozenonly, long *count, t_atom **atoms);
