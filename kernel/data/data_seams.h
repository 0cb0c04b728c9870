// Services that strings and dictionaries need from layers built elsewhere:
// the message-text forms of atoms and the string utilities, message
// buffers, and frozen attribute values. Each service is a table of functions
// that its own layer installs once (dataseam_set_<service>); until then each
// call does what the system does when that service has nothing to offer, as
// said beside it, and never reports work it did not do.
#pragma once

#include "kiv_types.h"

// ---------------------------------------------------------------- message text and string utilities
struct t_dataseam_text {
    // Every occurrence of `from` in `text` replaced by `to` (ignoring case
    // when asked), as a new sysmem block in *result. 0 or -1.
    long (*substitute)(const char *text, const char *from, const char *to, long ignorecase, char **result);
    // The text parsed into atoms, by the result-array convention.
    t_max_err (*parse)(long *ac, t_atom **av, const char *text);
    // The plain text form of the atoms (atom text flags 0) in a new block of
    // *size bytes, or into the caller's buffer by the result-array
    // convention for characters.
    t_max_err (*format)(long ac, t_atom *av, long *size, char **text);
};
void dataseam_set_text(const t_dataseam_text *s);
// -1 without the string utilities: nothing is substituted.
long dataseam_text_substitute(const char *text, const char *from, const char *to, long ignorecase, char **result);
// -1 without the message-text parser: nothing is parsed (*ac is set to 0
// when no caller array was given).
t_max_err dataseam_text_parse(long *ac, t_atom **av, const char *text);
// -1 without the atom text forms: no text is made.
t_max_err dataseam_text_format(long ac, t_atom *av, long *size, char **text);

// ---------------------------------------------------------------- message buffers
struct t_dataseam_binbuf {
    // Every atom of the buffer in order, separators included, as a new array
    // (the caller frees it when the count is nonzero). 0 or -1.
    t_max_err (*getatoms)(void *binbuf, long *ac, t_atom **av);
};
void dataseam_set_binbuf(const t_dataseam_binbuf *s);
// -1 without message buffers: no buffer can be read.
t_max_err dataseam_binbuf_getatoms(void *binbuf, long *ac, t_atom **av);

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
