/* The atom array: a growable vector of atoms held in an object, so that a
   list of values can sit wherever one value fits (dictionary values, JSON
   arrays, lists of recent items). The block is always exactly `ac` atoms
   long: there is no spare capacity, so long lists are best set in bulk.
   An atom array has no lock; owners that share one guard it themselves. */
#ifndef KIV_ATOMARRAY_H
#define KIV_ATOMARRAY_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Bit 0 of the flags: the array owns the objects held by its object atoms
   and frees them when it is freed (and only then). */
#define ATOMARRAY_FLAG_FREECHILDREN 1

typedef struct _atomarray {
    t_object ob;
    t_atom_long ac; /* number of atoms */
    t_atom *av;     /* exactly ac atoms from sysmem_newptr; null when empty */
    t_atom_long flags;
} t_atomarray;

/* Sets up the class "atomarray" (run once by the object system's start-up). */
KIV_API void atomarray_init(void);

/* A new array with flags 0 holding a copy of the ac atoms of av (av must
   hold ac atoms when ac is nonzero). When the block cannot be allocated the
   array is empty. Null when the object cannot be made. */
KIV_API t_atomarray *atomarray_new(long ac, t_atom *av);
/* The free function: frees the objects of the object atoms when the array
   owns them, then the block. Free arrays with object_free. */
KIV_API void atomarray_free(t_atomarray *x);

/* Replaces the contents with a copy of ac atoms (a same-size copy reuses
   the block). Objects of the replaced atoms are never freed. 0; -1 for a
   null array or when the block cannot be allocated (the array is then
   empty). */
KIV_API t_kiv_err atomarray_setatoms(t_atomarray *x, long ac, t_atom *av);
KIV_API t_kiv_err atomarray_setatoms64(t_atomarray *x, t_atom_long ac, t_atom *av);
/* The count and the block itself (no copy; valid until the next change).
   -1 when any argument is null. */
KIV_API t_kiv_err atomarray_getatoms(t_atomarray *x, long *ac, t_atom **av);
KIV_API t_kiv_err atomarray_getatoms64(t_atomarray *x, t_atom_long *ac, t_atom **av);
/* A copy of the contents, into the caller's array when *ac and *av are both
   given (at most *ac atoms), else into a new block the caller frees with
   sysmem_freeptr. -1 for a null array. */
KIV_API t_kiv_err atomarray_copyatoms(t_atomarray *x, long *ac, t_atom **av);
/* The atom at index copied out / copied in (the atom replaced is not
   freed). -1 for a null array or atom, or an index outside 0...count-1. */
KIV_API t_kiv_err atomarray_getindex(t_atomarray *x, long index, t_atom *av);
KIV_API t_kiv_err atomarray_setindex(t_atomarray *x, long index, t_atom *av);
/* The count; 0 for null. */
KIV_API t_atom_long atomarray_getsize(t_atomarray *x);
/* A shallow copy with flags 0: it owns nothing. Null for null. */
KIV_API t_atomarray *atomarray_duplicate(t_atomarray *x);
/* A deep copy: flags copied and every object replaced by its clone. An
   object that cannot be cloned leaves a null object atom (and a line in the
   system log). Null for null. */
KIV_API t_atomarray *atomarray_clone(t_atomarray *x);
/* Append one atom / ac atoms at the end; insert one atom in front. */
KIV_API void atomarray_appendatom(t_atomarray *x, t_atom *a);
KIV_API void atomarray_appendatoms(t_atomarray *x, long ac, t_atom *av);
KIV_API void atomarray_insertatom(t_atomarray *x, t_atom *a);
/* Removes the atom at index (its object is not freed); an index outside
   the array does nothing. */
KIV_API void atomarray_chuckindex(t_atomarray *x, long index);
/* Moves atoms inside the block without changing the count: direction < 0
   copies index+1...end one place down (the last atom then occurs twice),
   direction > 0 copies index...count-2 one place up (the atom at index then
   occurs twice). 0. */
KIV_API t_kiv_err atomarray_shift(t_atomarray *x, long index, long direction);
/* Empties the array; objects are not freed. */
KIV_API void atomarray_clear(t_atomarray *x);
/* fn(pointer to the atom in place, arg) for every atom from index 0. */
KIV_API void atomarray_funall(t_atomarray *x, method fn, void *arg);
KIV_API void atomarray_flags(t_atomarray *x, t_atom_long flags);
KIV_API t_atom_long atomarray_getflags(t_atomarray *x);

/* The array as JSON text in a handle that the caller then owns. The
   writer's result; -1 when x or handle is null. */
KIV_API t_kiv_err atomarray_serializeblob(t_atomarray *x, t_handle *handle);
/* Reads JSON array text (zero-terminated; size is not used) into x: the
   parsed atoms replace x's, strings become symbols; x keeps its flags. The
   reader's result (0 for success). */
KIV_API t_kiv_err atomarray_deserializeblob(t_atomarray *x, long size, const char *text);

KIV_EXTERN_C_END

#endif
