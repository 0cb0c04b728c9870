/* The expression service: an expression of the language of expr boxes,
   compiled once from atoms and evaluated for lists of atoms. */
#ifndef KIV_EXPR_H
#define KIV_EXPR_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Compiles the atoms into a hidden expr object and writes into the type of
   each of nine atoms of types the kind of inlet k: 0 unused, 1 integer,
   2 float, 3 symbol, 4 signal. Null (with "bad expression %s") on failure. */
KIV_API void *expr_new(long argc, t_atom *argv, t_atom *types);
/* Evaluates x with the atoms as the values of inlets 1, 2, ...; inlets
   without an atom read integer 0. 1 with the result atom, 0 on failure. */
KIV_API short expr_eval(void *x, long argc, t_atom *argv, t_atom *result);
KIV_API t_kivclass *expr_getclass(void);

KIV_EXTERN_C_END

#endif
