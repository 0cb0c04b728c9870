// Message buffers, as text preference files need them: make one, append one
// message, turn it into message text, free it. The message-buffer layer
// installs these when it starts; until then no buffer can be made, so
// nothing is written, and every call says so by its result.
#pragma once

#include "kiv_types.h"

struct _binbuf;

struct textprefs_services {
    struct _binbuf *(*buffer_new)();                                                // binbuf_new
    void (*buffer_insert)(struct _binbuf *b, t_symbol *s, long argc, t_atom *argv); // binbuf_insert
    long (*buffer_totext)(struct _binbuf *b, char ***h, long *size);                // binbuf_totext
    void (*buffer_free)(struct _binbuf *b);                                         // freeobject
};

textprefs_services *textprefs_services_get();
