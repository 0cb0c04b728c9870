// The class "clipboard" (nobox): the one place that knows the text forms in
// which patcher content travels through the system clipboard (old message
// text, JSON boxes, JSON attributes, compressed JSON boxes). Made for one
// request, sent one message, freed. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Data-type bits of "datatypes".
enum {
    CLIPBOARD_TEXT = 1,
    CLIPBOARD_OLDPATCHER = 2,
    CLIPBOARD_JSONBOXES = 4,
    CLIPBOARD_IMAGE = 8,
    CLIPBOARD_JSONATTRIBUTES = 16
};

// The system clipboard. Until the window's clipboard installs its own, an
// in-memory clipboard of the process stands in: text only, no image, and
// its change number moves with every setting.
struct t_systemclip_services {
    // A copy of the clipboard text (sysmem_freeptr), null when none.
    char *(*gettext)(void);
    t_kiv_err (*settext)(const char *text, long length);
    // The clipboard image, or null.
    t_object *(*getimage)(void);
    void (*clear)(void);
    // The system change number and the private one of copy-and-paste contexts.
    t_atom_long (*changecount)(void);
    t_atom_long (*privatechangecount)(void);
};
void systemclip_services_set(const struct t_systemclip_services *s);

// The text form of one text: 4 JSON boxes or compressed, 16 JSON
// attributes, 2 old patcher text, 256 none of these.
KIV_API long clipboard_textform(const char *text);

// Registers the class; later calls do nothing.
KIV_API void clipboard_initclass(void);

KIV_EXTERN_C_END
