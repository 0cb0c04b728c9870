/* The string object: one growable, zero-terminated UTF-8 text held in an
   object, so that text can sit where an object is expected. The JSON reader
   returns JSON strings as string objects, and dictionaries turn them into
   symbols only when they are read as symbols. Appending grows the block with
   a margin of 512 bytes. A string has no lock; its owner guards it. */
#ifndef KIV_STRING_H
#define KIV_STRING_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Bytes added beyond the need whenever an append grows the block. */
#define STRING_APPEND_MARGIN 512

typedef struct _string {
    t_object ob;
    char *s;              /* the text (sysmem_newptr block), or null */
    t_atom_long reserved; /* size of the block in bytes, terminator included */
} t_string;

/* Sets up the class "string" (run once by the object system's start-up). */
KIV_API void string_initclass(void);

/* A new string holding a copy of text (block of its length + 1 bytes), or
   without a block for a null text. Null when the object cannot be made. */
KIV_API t_string *string_new(const char *text);
/* The free function: frees the block. Free strings with object_free. */
KIV_API void string_free(t_string *x);
/* The text itself (valid until the next change); null when there is none. */
KIV_API const char *string_getptr(t_string *x);
/* Grows the block to size bytes when it is smaller (contents kept). */
KIV_API void string_reserve(t_string *x, long size);
KIV_API void string_append(t_string *x, const char *s);
/* Makes the text empty, keeping the block. */
KIV_API void string_clear(t_string *x);
/* string_clear, then string_append. */
KIV_API void string_replace(t_string *x, const char *s);
/* Replaces every occurrence of `from` by `to` (case-insensitively when
   ignorecase is nonzero). */
KIV_API void string_substitute(t_string *x, const char *from, const char *to, long ignorecase);
/* Removes the last n bytes (all of them when n reaches the length); returns
   length - n, negative when n exceeded the length. */
KIV_API long string_chop(t_string *x, long n);
/* The text parsed into atoms (result-array convention). */
KIV_API t_kiv_err string_getvalueof(t_string *x, long *ac, t_atom **av);
/* The text becomes the text of the atoms (as atom_gettext with flags 0). */
KIV_API t_kiv_err string_setvalueof(t_string *x, long ac, t_atom *av);
/* A copy of the text cut to *size - 1 bytes, into the caller's buffer, or
   into a new block (and *size set) when *size is 0 or *text is null. 0. */
KIV_API t_kiv_err string_getvaluetext(t_string *x, long *size, char **text);
/* Replaces the block by a copy of text. 0. */
KIV_API t_kiv_err string_setvaluetext(t_string *x, const char *text);
/* A new string with its own copy of the text in a block of exactly the
   text's length + 1 bytes. */
KIV_API t_string *string_clone(t_string *x);
/* Frees the old block and takes over `block` (zero-terminated, from
   sysmem_newptr) as the text. */
KIV_API void string_setptr(t_string *x, char *block);
/* A new handle of length + 1 bytes holding the text and its terminator.
   0; -1 for a null argument or when the handle cannot be made. */
KIV_API t_kiv_err string_serializeblob(t_string *x, t_handle *handle);
/* Replaces the block by a block of size bytes holding data, at most size - 1
   bytes of it, zero-terminated. 0; -1 when the block cannot be allocated. */
KIV_API t_kiv_err string_deserializeblob(t_string *x, long size, const char *data);

KIV_EXTERN_C_END

#endif
