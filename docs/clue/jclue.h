// The clue window: one small floating window, a patcher of two comment
// boxes, that shows a headline and a body about what the mouse is over.
// Texts written while it is closed are kept and shown when it opens.
// Main thread only.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// Opens the window (making it on first use) with the last texts.
KIV_API void jclue_show(void);
// Whether the clue window shows; hiding it keeps it for the next show.
long jclue_isshown(void);
void jclue_hide(void);
// Shows two texts, copied: isusertext nonzero for the user's own text (a box's
// annotation), 0 for a system clue, negative to keep the current mode.
KIV_API void jclue_writetext(long isusertext, const char *headline, const char *text);
// The clue of the file's class and item, shown as a system clue; nothing
// changes when either is unknown.
KIV_API void jclue_writemessage(const char *classname, const char *itemname);
// The texts of the file's class and item (owned by the symbol table). 0, or
// -1 with the out arguments untouched when the class or the item is unknown.
KIV_API t_kiv_err jclue_getmessage(const char *classname, const char *itemname, const char **headline,
                                   const char **text);
// An empty headline and body, in the current mode.
KIV_API void jclue_clear(void);

KIV_EXTERN_C_END

// Reads a clue file into the table (the class is set up first). A missing
// or broken file changes nothing. 0, or -1.
long jclue_interface_fromfile(const char *name, short path);
// The clue object while it exists, and its patcher.
t_object *jclue_instance(void);
t_object *jclue_patcher(void);
// The texts kept for the window and the mode they were written in.
const char *jclue_lastheadline(void);
const char *jclue_lasttext(void);
long jclue_usermode(void);
// The one-line digest of a class (its documentation's, else the object
// catalogue's; the object, when given, names its reference page): 0 with the
// text, kept until the next call, else -1.
long jclue_getdigest(void *object, const char *classname, const char **digest);
// Gives the canvas's clue seam to the clue window; at start-up.
void jclue_fill_seams(void);
