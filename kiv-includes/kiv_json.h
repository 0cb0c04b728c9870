/* JSON text of dictionaries: the reader turns JSON into atoms (objects into
   dictionaries, arrays into atom arrays, strings into string objects or the
   message atoms ";", ",", "$n"), the writer turns dictionaries, atom arrays
   and atoms into JSON in the system's one file layout (tabs, " : ", arrays
   on one line). A reader or writer belongs to one thread; both are objects,
   freed with object_free. */
#ifndef KIV_JSON_H
#define KIV_JSON_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _atomarray;
struct _dictionary_entry;

typedef struct _jsonreader t_jsonreader;
typedef struct _jsonwriter t_jsonwriter;

/* ---------------------------------------------------------------- reader */

/* Size of the buffer jsonreader_errorstring needs; descriptions are cut to
   fit it. */
#define JSONREADER_ERRORSTRING_SIZE 512

/* Containers nested deeper than this are refused, so that freeing and
   writing what was read cannot run out of stack. */
#define JSONREADER_MAXDEPTH 512

/* Strings (and numbers) longer than this many bytes are refused. */
#define JSONREADER_MAXTOKEN (64L * 1024 * 1024)

/* A new reader (the classes are set up on first use), or null. */
KIV_API t_jsonreader *jsonreader_new(void);
/* The free function. */
KIV_API void jsonreader_free(t_jsonreader *x);
/* jsonreader_parse_len over strlen(text) bytes. -1 when any argument is
   null. */
KIV_API t_kiv_err jsonreader_parse(t_jsonreader *x, const char *text, t_atom *result);
/* Parses length bytes (a last byte 0 is not parsed; a 0 byte ends the text).
   0 and, when a complete value was read, an object atom holding the
   top-level dictionary or atom array, which the caller then owns; 0 and the
   empty atom (type 0) for a text holding nothing but blanks. -1 for a
   malformed or unfinished text: everything built is freed and result is not
   written; jsonreader_errorstring tells why. */
KIV_API t_kiv_err jsonreader_parse_len(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result);
/* "error: none" after a success, else a description of where and why the
   last parse stopped, with the text before that place. `text` must be the
   text that was parsed; buffer must hold JSONREADER_ERRORSTRING_SIZE bytes.
   0. */
KIV_API t_kiv_err jsonreader_errorstring(t_jsonreader *x, const char *text, char *buffer);

/* Skips a balanced section without parsing it: when text begins with the
   first character of `open`, the position just after the balancing first
   character of `close` (double-quoted runs are skipped; backslashes are not
   considered); null when text is null, does not begin with it, or ends
   first. */
KIV_API const char *json_skipsection(const char *text, const char *open, const char *close);
/* json_skipsection(text, "{", "}"). */
KIV_API const char *json_skipobject(const char *text);

/* ---------------------------------------------------------------- writer */

/* A new writer holding the empty text, or null. */
KIV_API t_jsonwriter *jsonwriter_new(void);
/* The free function: frees the output unless it was detached. */
KIV_API void jsonwriter_free(t_jsonwriter *x);
/* Append a dictionary, an atom array or one atom at the current depth. 0;
   -4 when the output could not grow (what was written up to there stays).
   jsonwriter_writeatom gives -1 for atoms written in a stand-in form
   (separators, dollar atoms, objects of other classes, unsupported types). */
KIV_API t_kiv_err jsonwriter_writedictionary(t_jsonwriter *x, struct _dictionary *d);
KIV_API t_kiv_err jsonwriter_writeatomarray(t_jsonwriter *x, struct _atomarray *a);
KIV_API t_kiv_err jsonwriter_writeatom(t_jsonwriter *x, const t_atom *a);
/* The output handle, cut to the text plus its terminator; the writer still
   owns it unless it is detached. 0; -1 for a null argument. */
KIV_API t_kiv_err jsonwriter_getoutput(t_jsonwriter *x, t_handle *handle);
/* Nonzero: the caller owns the handle from now on; 0 gives it back. */
KIV_API void jsonwriter_detachoutput(t_jsonwriter *x, long detach);

/* Pieces of the layout. */
KIV_API t_kiv_err jsonwriter_write(t_jsonwriter *x, const char *text);
/* depth tabs, at most 511. */
KIV_API t_kiv_err jsonwriter_writeindent(t_jsonwriter *x);
/* indentation, text, "\n". */
KIV_API t_kiv_err jsonwriter_writeline(t_jsonwriter *x, const char *text);
/* The text quoted and escaped. */
KIV_API t_kiv_err jsonwriter_writestring(t_jsonwriter *x, const char *text);
/* One dictionary entry (the callback of the dictionary walk). */
KIV_API t_atom_long jsonwriter_writeentry(struct _dictionary_entry *entry, t_jsonwriter *x);

KIV_EXTERN_C_END

#endif
