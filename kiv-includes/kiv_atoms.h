/* Atoms: the typed values of every message, attribute, array, dictionary and
   message buffer. Setting and reading an atom never allocates.

   Result arrays: functions that produce atoms take a count and an array by
   reference. With a nonzero count and a non-null array they fill at most that
   many atoms of the caller's array and set the count to the number written;
   otherwise they allocate the array with sysmem_newptr, and the caller frees
   it with sysmem_freeptr when the count is nonzero. */
#ifndef KIV_ATOMS_H
#define KIV_ATOMS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* ---------------------------------------------------------------- setters */

/* 0, or -2 for a null atom. */
KIV_API t_kiv_err atom_setlong(t_atom *a, t_atom_long v);
KIV_API t_kiv_err atom_setfloat(t_atom *a, double v);
KIV_API t_kiv_err atom_setsym(t_atom *a, t_symbol *s);
KIV_API t_kiv_err atom_setobj(t_atom *a, void *o);

/* ---------------------------------------------------------------- getters */

/* A float is truncated toward zero (saturating outside the 64-bit range, 0
   for NaN); a symbol gives its leading decimal integer, or 0 and the warning
   "<name>: bad number" when it has none; other types give 0. */
KIV_API t_atom_long atom_getlong(const t_atom *a);
/* A symbol gives its leading number read at single precision, or 0.0 and the
   warning "<name>: bad number"; objects and other types give 0.0. */
KIV_API t_atom_float atom_getfloat(const t_atom *a);
/* The symbol; a string object gives the symbol of its text; anything else the
   empty symbol. */
KIV_API t_symbol *atom_getsym(const t_atom *a);
KIV_API void *atom_getobj(const t_atom *a);
/* A colour component 0...255: longs clamped, floats scaled by 255 first. */
KIV_API t_atom_long atom_getcharfix(const t_atom *a);
/* Numbers only: symbols and objects give 0 without a warning. */
KIV_API t_atom_long atom_toint(const t_atom *a);
KIV_API t_atom_float atom_tofloat(const t_atom *a);
/* The type code; 0 for a null atom. */
KIV_API long atom_gettype(const t_atom *a);

/* The common cases of the hot setters and getters are inline for callers
   built by a compiler that can (GNU C and C++); every other case, and whoever
   takes a function's address, reaches the exported functions above, which
   external objects also resolve by name. */
#if defined(__GNUC__) && !defined(KIV_ATOMS_EXPORTED_ONLY)
KIV_API t_atom_long kiv_atom_getlong_exported(const t_atom *a) __asm__("atom_getlong");
KIV_API t_atom_float kiv_atom_getfloat_exported(const t_atom *a) __asm__("atom_getfloat");
KIV_API t_symbol *kiv_atom_getsym_exported(const t_atom *a) __asm__("atom_getsym");

#define KIV_ATOMS_INLINE extern __inline__ __attribute__((__gnu_inline__, __always_inline__))

KIV_ATOMS_INLINE t_kiv_err atom_setlong(t_atom *a, t_atom_long v)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_LONG;
    a->value.w_long = v;
    return KIV_ERR_NONE;
}
KIV_ATOMS_INLINE t_kiv_err atom_setfloat(t_atom *a, double v)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_FLOAT;
    a->value.w_float = v;
    return KIV_ERR_NONE;
}
KIV_ATOMS_INLINE t_kiv_err atom_setsym(t_atom *a, t_symbol *s)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = A_SYM;
    a->value.w_sym = s;
    return KIV_ERR_NONE;
}
KIV_ATOMS_INLINE t_atom_long atom_getlong(const t_atom *a)
{
    if (a && a->type == A_LONG)
        return a->value.w_long;
    return kiv_atom_getlong_exported(a);
}
KIV_ATOMS_INLINE t_atom_float atom_getfloat(const t_atom *a)
{
    if (a && a->type == A_FLOAT)
        return a->value.w_float;
    if (a && a->type == A_LONG)
        return (t_atom_float)a->value.w_long;
    return kiv_atom_getfloat_exported(a);
}
KIV_ATOMS_INLINE t_symbol *atom_getsym(const t_atom *a)
{
    if (a && a->type == A_SYM)
        return a->value.w_sym;
    return kiv_atom_getsym_exported(a);
}
KIV_ATOMS_INLINE long atom_gettype(const t_atom *a)
{
    return a ? (long)a->type : 0;
}

#undef KIV_ATOMS_INLINE
#endif

/* 1 when the atom holds a live object of the class "string", "atomarray" or
   "dictionary". */
KIV_API long atomisstring(const t_atom *a);
KIV_API long atomisatomarray(const t_atom *a);
KIV_API long atomisdictionary(const t_atom *a);

/* Argument access by index: when out and av are non-null and
   0 <= index < ac, store the getter's result for av[index] and return 0;
   otherwise return -1 and leave *out alone (the caller's default stays). */
KIV_API t_kiv_err atom_arg_getlong(t_atom_long *out, long index, long ac, const t_atom *av);
KIV_API t_kiv_err atom_arg_getfloat(float *out, long index, long ac, const t_atom *av);
KIV_API t_kiv_err atom_arg_getdouble(double *out, long index, long ac, const t_atom *av);
KIV_API t_kiv_err atom_arg_getsym(t_symbol **out, long index, long ac, const t_atom *av);

/* ---------------------------------------------------------------- result arrays */

/* One result atom: the caller's when *ac and *av are both set (*alloc = 0),
   else a new one (*ac = 1, *alloc = 1). -4 when the allocation fails, -2 for
   a null ac or av. alloc may be null. */
KIV_API t_kiv_err atom_alloc(long *ac, t_atom **av, char *alloc);
/* n result atoms: with a caller array, -1 (nothing changed) when it holds
   fewer than n, else *ac = n; otherwise n new atoms (*alloc = 1). -4 when the
   allocation fails (*ac = 0). */
KIV_API t_kiv_err atom_alloc_array(long n, long *ac, t_atom **av, char *alloc);
/* Keep a small array on the stack and pay for an allocation only when more
   atoms are needed: `fixed` when needed <= fixedcount, else a new array of
   `needed` atoms (null when that fails). atom_dynamic_end frees what
   atom_dynamic_start allocated. */
KIV_API t_atom *atom_dynamic_start(const t_atom *fixed, long fixedcount, long needed);
KIV_API void atom_dynamic_end(const t_atom *fixed, t_atom *used);

/* ---------------------------------------------------------------- copies */

/* Copies n atoms by record (objects and symbols are shared) into the caller's
   array (at most *ac) or a new one. 0, or -1 for a null ac or av, a null
   source or a failed allocation (*ac = 0). */
KIV_API t_kiv_err copyatoms(long n, const t_atom *src, long *ac, t_atom **av);
/* As copyatoms, and every object is replaced by its clone; an object that
   cannot be cloned stays shared and is reported in the system log. */
KIV_API t_kiv_err cloneatoms(long n, const t_atom *src, long *ac, t_atom **av);

/* Longs equal floats whose truncation is the long and whose fraction is below
   0.001; symbols are equal when they are the same record; objects are never
   equal. */
KIV_API long atom_equal(const t_atom *a, const t_atom *b);

/* Replaces an argument placeholder (mark then a digit d, or a dollar or dollar
   symbol atom when mark is '$') by av[d], or by what stands for a missing
   argument: the symbol "#d" when keepmissing is nonzero, else 0. A longer
   text keeps its rest behind the argument's text. Frees a replaced string
   object unless keepold is nonzero. 1 when a was replaced, else 0. */
KIV_API long atom_replacearg(t_atom *a, long ac, t_atom *av, char mark, char keepmissing, char keepold);

/* A string object atom becomes the symbol of its text and the string is
   freed; any other atom is left alone. */
KIV_API void string_toatom(t_atom *a);

/* ---------------------------------------------------------------- text */

/* The text of one atom in a static buffer of 32,768 bytes that the next call
   overwrites (one thread at a time): "(end)" for nothing, "%ld", "%.2f",
   the symbol's text, the class name of an object ("NULL" for none), ";",
   ",", "$%ld", "$%s", "?" for anything else. */
KIV_API char *atom_string(const t_atom *a);

KIV_EXTERN_C_END

#endif
