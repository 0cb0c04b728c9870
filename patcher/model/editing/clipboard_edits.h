// Copy, cut, paste and duplicate as edits of the editing controller, and
// pasting patcher dictionaries and message text. The controller's paste
// offset makes repeated pastes step down and right by 15 each. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

KIV_API t_atom_long jpatchercontroller_copyboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc, t_atom *argv);
KIV_API t_atom_long jpatchercontroller_copyboxes(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                 long compressed);
// The boxes, the cords among them: a new dictionary in *out. -1 for no boxes.
KIV_API t_atom_long jpatchercontroller_copytodictionary(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                        struct _dictionary **out);
KIV_API t_atom_long jpatchercontroller_cutboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc, t_atom *argv);
KIV_API t_atom_long jpatchercontroller_cutboxes(t_jpatchercontroller *x, long count, t_atom *boxes);
KIV_API t_atom_long jpatchercontroller_paste_imp(t_jpatchercontroller *x, t_symbol *s, long argc, t_atom *argv);
KIV_API t_atom_long jpatchercontroller_paste(t_jpatchercontroller *x);
KIV_API t_atom_long jpatchercontroller_pasteat(t_jpatchercontroller *x, double px, double py);
KIV_API t_atom_long jpatchercontroller_duplicateboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                          t_atom *argv);
KIV_API t_atom_long jpatchercontroller_duplicateboxes(t_jpatchercontroller *x, long count, t_atom *boxes);
KIV_API t_atom_long jpatchercontroller_pastefromdictionary(t_jpatchercontroller *x, struct _dictionary *d,
                                                           long flags);
KIV_API t_atom_long jpatchercontroller_pastefrombinbuf(t_jpatchercontroller *x, t_object *binbuf, long count,
                                                       long flags);
KIV_API t_atom_long jpatchercontroller_pastedictobjat(t_jpatchercontroller *x, struct _dictionary *d, double px,
                                                      double py);
// -1 (after "no dict for %s") when no dictionary has the name.
KIV_API t_atom_long jpatchercontroller_pastedictionaryat(t_jpatchercontroller *x, t_symbol *name,
                                                         t_symbol *reason, double px, double py);

void jpatchercontroller_clipboard_init(t_kivclass *c);

KIV_EXTERN_C_END
