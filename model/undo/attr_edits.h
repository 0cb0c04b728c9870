// Attribute edits of the editing controller: attributes of boxes and cords,
// of the patcher, of parameters and of global objects, and the resetting of
// boxes to their defaults. Each but the global one records its old and new
// values so that one undo step restores them. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// "setattr": attribute, inheritance (-1 leave, 0 local, 1 inherited), value
// count N, N values, then the targets. -1 for 3 atoms or fewer, a missing
// attribute name, a negative count or no targets; else 0.
KIV_API t_atom_long jpatchercontroller_setattr_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                   t_atom *argv);
KIV_API t_atom_long jpatchercontroller_setattr(t_jpatchercontroller *x, long count, t_atom *targets,
                                               t_symbol *attr, long inheritance, long valuecount,
                                               t_atom *values);
KIV_API t_atom_long jpatchercontroller_setcolorattr(t_jpatchercontroller *x, long count, t_atom *targets,
                                                    t_symbol *attr, long inheritance, const t_jrgba *color);
// setattr of "<prefix>_<key>" for every entry of the dictionary.
KIV_API void jpatchercontroller_dictionary_setattr(t_jpatchercontroller *x, t_symbol *prefix,
                                                   struct _dictionary *d, long inheritance, long count,
                                                   t_atom *targets);
KIV_API void jpatchercontroller_dictionaryattr_cb(struct _dictionary_entry *entry, void *args);
// "setpatcherattr": attribute, value count, values.
KIV_API t_atom_long jpatchercontroller_setpatcherattr_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                          t_atom *argv);
KIV_API t_atom_long jpatchercontroller_setpatcherattr(t_jpatchercontroller *x, t_symbol *attr, long count,
                                                      t_atom *values);
// "setglobalattr": bound name, attribute, value count, values. Not undoable.
KIV_API t_atom_long jpatchercontroller_setglobalattr_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                         t_atom *argv);
// "setparameterattr": parameter name, attribute, value count, values.
KIV_API t_atom_long jpatchercontroller_setparameterattr_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                            t_atom *argv);
KIV_API t_atom_long jpatchercontroller_setparameterattr(t_jpatchercontroller *x, t_symbol *name,
                                                        t_symbol *attr, long count, t_atom *values);
// Resets the boxes' appearance to their defaults as one undo step. 0.
KIV_API t_kiv_err jpatchercontroller_setdefaults(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                 long keepstyles);

KIV_EXTERN_C_END
