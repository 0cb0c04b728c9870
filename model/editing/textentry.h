// Text entry and box replacement as undoable edits: committing the text
// typed into a box (an object box is re-created from it), and putting boxes
// made from a dictionary in the place of given boxes. Both survive undo and
// redo although the boxes themselves are destroyed and made again. Main
// thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// Saves the box as it is before editing starts. Always -1.
KIV_API t_atom_long jpatchercontroller_beginentertext(t_jpatchercontroller *x, t_atom *box);
// "entertext": box, fix-width flag, optional text (string or symbol). -1
// for fewer than 2 atoms or a box that does not resolve.
KIV_API t_atom_long jpatchercontroller_entertext_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                     t_atom *argv);
KIV_API t_atom_long jpatchercontroller_entertext(t_jpatchercontroller *x, t_atom *box, long fixwidth,
                                                 const char *text);
// "replace": optional flags, a box dictionary, the boxes. Opens no
// transaction of its own.
KIV_API t_atom_long jpatchercontroller_replaceboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                        t_atom *argv);
KIV_API t_atom_long jpatchercontroller_replaceboxes(t_jpatchercontroller *x, struct _dictionary *d, long count,
                                                    t_atom *boxes, long flags);
// "pastereplace": the boxes, replaced by the clipboard's contents.
KIV_API t_atom_long jpatchercontroller_pastereplaceboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                             t_atom *argv);
// Replaces the box by a prototype of its class. Always -1.
KIV_API t_atom_long jpatchercontroller_applyboxprototype(t_jpatchercontroller *x, t_object *box, t_symbol *name,
                                                         long flags);

// What applying a prototype needs of the prototype store: the prototypes of
// a class by name (a new dictionary, or message text). Installed once.
struct t_textentry_services {
    struct _dictionary *(*prototype_getdictionary)(t_symbol *classname, t_symbol *name);
    t_binbuf *(*prototype_getbinbuf)(t_symbol *classname, t_symbol *name);
};
void textentry_services_set(const struct t_textentry_services *s);
// Without them no prototype exists: applying one changes nothing.

void jpatchercontroller_textentry_init(t_kivclass *c);

KIV_EXTERN_C_END
