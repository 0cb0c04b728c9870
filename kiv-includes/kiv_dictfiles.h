/* Dictionaries in files and in other text forms: JSON and YAML files, the
   compact attribute-argument text ("@key values @key values ..."), JSON
   text in memory, the indented text shown for a dictionary in the console
   and the probe, and blocks of bytes kept as dictionary values.

   File functions take a file name in a path id (0: the default path). They
   never look at the name to choose a format: the caller picks JSON or YAML.
   Files are written through the file layer's temporary file, so a failed
   write leaves an existing file as it was. */
#ifndef KIV_DICTFILES_H
#define KIV_DICTFILES_H

#include "kiv_types.h"

#include <stdarg.h>

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _atomarray;

/* ---------------------------------------------------------------- files */

/* Reads a JSON file into a new dictionary that the caller owns. *d is set
   to null first (-1 when d itself is null). The file layer's code when the
   file cannot be opened or read; -1 for text that is not JSON (the reason
   goes to the system log, not the console). 0 with a null dictionary when
   the file holds no complete value or its top level is not an object: test
   the dictionary as well as the result. */
KIV_API t_kiv_err dictionary_read(const char *name, short path, struct _dictionary **d);
/* Writes the dictionary as a JSON file of type "JSON". On a create failure
   posts "error %d writing %s" and returns the code; otherwise the result of
   writing and closing. -2 for a null dictionary or name. */
KIV_API t_kiv_err dictionary_write(struct _dictionary *d, const char *name, short path);
/* The same for YAML files, through the "yaml" component. -1 (with an error
   posted) when that component cannot be made or lacks its methods. */
KIV_API t_kiv_err dictionary_read_yaml(const char *name, short path, struct _dictionary **d);
KIV_API t_kiv_err dictionary_write_yaml(struct _dictionary *d, const char *name, short path);
/* Makes the YAML component and looks its two methods up, the first time
   only. */
KIV_API void dictionary_yaml_init(void);

/* ---------------------------------------------------------------- text forms */

/* A new dictionary from attribute-argument text: each symbol "@name" starts
   the key name, the atoms up to the next such symbol are its value (one
   atom: that atom; several: an atom array; none: no entry). Atoms before
   the first key are ignored; a text without atoms gives an empty
   dictionary. */
KIV_API struct _dictionary *dictionary_fromtext(const char *text);
/* dictionary_fromtext of the formatted text (at most 4,096 bytes). */
KIV_API struct _dictionary *dictionary_sprintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
KIV_API struct _dictionary *dictionary_vsprintf(const char *fmt, va_list args);
/* A new dictionary parsed from JSON text, or null when the text does not
   parse or is not a JSON object. */
KIV_API struct _dictionary *dictionary_fromjson(const char *text);

/* ---------------------------------------------------------------- stringify */

/* The dictionary as indented readable text ("key: values", nested
   dictionaries three blanks deeper, line feeds between lines, none at the
   end) in a new block that the caller frees with sysmem_freeptr. *text is
   null when no block could be had; an empty dictionary gives "". */
KIV_API void dictionary_stringify(struct _dictionary *d, char **text);

/* ---------------------------------------------------------------- binary data */

/* Stores `bytes` bytes of data under key as the three atoms byte count,
   type and a string object holding the data in the 64-character text form.
   0; -1 when memory runs out or an argument is missing (d is unchanged). */
KIV_API t_kiv_err binarydata_appendtodictionary(const void *data, long bytes, t_symbol *key, t_symbol *type,
                                                struct _dictionary *d);
/* Decodes such a value. 0 with a new zero-filled block of the stored byte
   count (freed with sysmem_freeptr), the count and the type; -1 for a null
   argument, fewer than three atoms, a count below 1, a missing string or a
   character outside the alphabet (nothing is allocated then). */
KIV_API t_kiv_err atomarray_decodebinarydata(struct _atomarray *a, char **data, long *bytes, t_symbol **type);
/* count bits (at most 64) from bit `first`, bit k being bit k mod 8 of byte
   k div 8; bits past the end read as 0. */
KIV_API t_atom_ulong getBitRange(const void *data, long bytes, long first, long count);
/* Writes the low `count` bits of value there; other bits of the touched
   bytes stay, bits past the end are dropped. */
KIV_API void setBitRange(void *data, long bytes, long first, long count, t_atom_ulong value);

KIV_EXTERN_C_END

#endif
