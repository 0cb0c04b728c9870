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

// Records the groups the running paste made, each undone with its boxes.
KIV_API t_atom_long jpatchercontroller_processnewgroups(t_jpatchercontroller *x);
// A patcher or snippet file pasted with the span of its boxes at (px, py);
// the reason is not read. A file that cannot be found pastes nothing. 0.
KIV_API t_atom_long jpatchercontroller_pastefileat(t_jpatchercontroller *x, const char *filename,
                                                   t_symbol *reason, double px, double py);
// The same, the pasted boxes made one group named by the file when asked.
KIV_API t_atom_long jpatchercontroller_dopastefileat(t_jpatchercontroller *x, const char *filename,
                                                     t_symbol *reason, long as_group, double px, double py);
// The file pasted at (0, 0) into every subpatcher of the object, each
// through its own controller. Null.
KIV_API void *jpatchercontroller_pastefileintoobject(t_jpatchercontroller *x, t_object *object,
                                                    const char *filename, long flags);

void jpatchercontroller_clipboard_init(t_kivclass *c);

KIV_EXTERN_C_END
