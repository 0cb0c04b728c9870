// Creating, removing and connecting boxes and patch cords as undoable edits
// of the editing controller: every way of making boxes ends in the
// processing of new boxes, which places, selects and records them according
// to a word of creation flags. Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// Creation flags.
enum {
    JPC_NEW_BRINGTOFRONT = 0x1,
    JPC_NEW_SCROLL = 0x2,
    JPC_NEW_PASTEOFFSET = 0x4,
    JPC_NEW_FIXWIDTH = 0x8,
    JPC_NEW_SELECT = 0x10,
    JPC_NEW_AVOIDCOLLISIONS = 0x20,
    JPC_NEW_KEEPINVIEW = 0x40,
    JPC_NEW_PROTOTYPE = 0x80,
    JPC_NEW_ASSIGNPOSITION = 0x100,
    JPC_NEW_NORECORD = 0x200,
    JPC_NEW_AUTOCONNECT = 0x400,
    JPC_NEW_RECENT = 0x800
};

// "newobjects": flags, then {"box": box dictionary} per box. -1 for no
// arguments; else the end of the transaction, or during undo or redo 0 (-1
// when the new-object log stays open).
KIV_API t_atom_long jpatchercontroller_newobjects_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                      t_atom *argv);
KIV_API t_atom_long jpatchercontroller_newobjects(t_jpatchercontroller *x, long flags, long count,
                                                  t_atom *dictionaries);
// The new box, or null.
KIV_API t_object *jpatchercontroller_createobject(t_jpatchercontroller *x, struct _dictionary *box,
                                                  long flags);
// Always -1.
KIV_API long jpatchercontroller_processnewobjects(t_jpatchercontroller *x, t_object *view, long flags);
KIV_API void jpatchercontroller_assignboxposition(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                  t_symbol *kind, double px, double py);
// "removeobjects": optional refresh flag, then boxes.
KIV_API t_atom_long jpatchercontroller_removeobjects_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                         t_atom *argv);
KIV_API t_atom_long jpatchercontroller_removeobjects(t_jpatchercontroller *x, long count, t_atom *boxes);
// -1 (after posting "%s: object in use by debugger") when the object of any
// box is on the message stack; else 0.
KIV_API long jpatchercontroller_checkdebugstack(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                const char *name);
KIV_API t_atom_long jpatchercontroller_newlines_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                    t_atom *argv);
KIV_API t_atom_long jpatchercontroller_removelines_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                       t_atom *argv);
KIV_API t_atom_long jpatchercontroller_removelines(t_jpatchercontroller *x, long count, t_atom *cords);
KIV_API t_atom_long jpatchercontroller_completeconnection_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                              t_atom *argv);
KIV_API t_atom_long jpatchercontroller_completeconnection(t_jpatchercontroller *x, t_object *cord,
                                                          t_object *box, long inlet);
// 0. name: the transaction's key; null means "insertobject".
KIV_API t_kiv_err jpatchercontroller_connectobjects(t_jpatchercontroller *x, t_object *src, long outlet,
                                                    t_object *dst, long inlet, t_symbol *name);
KIV_API t_kiv_err jpatchercontroller_doconnectobj(t_object *patcher, t_object *src, long outlet,
                                                  t_object *dst, long inlet, void *unused, int16_t colorindex,
                                                  int16_t hidden);

// What the processing of new boxes and removal need of parts not built yet:
// autoconnection and collision avoidance, fixing a box's width, the box
// groups of the first view and the object collections. Installed once.
struct t_editops_services {
    void (*autoconnect)(t_jpatchercontroller *x, long count, t_atom *boxes);
    void (*avoidcollisions)(t_jpatchercontroller *x, t_object *view, long count, t_atom *boxes);
    void (*fixwidth)(t_jpatchercontroller *x, t_object *box, t_symbol *kind);
    void (*freegroup_withboxes)(t_object *view, long count, t_atom *boxes);
    void (*collection_addobject)(t_symbol *collection, t_symbol *classnamespace, t_object *box);
    // msg_stack_contains_object: 1 when the debugger holds the object.
    long (*msg_stack_contains_object)(t_object *obj);
};
void editops_services_set(const struct t_editops_services *s);
// Without them: no autoconnection, no collision avoidance, widths stay,
// groups are left as they are, no collection is told and no object is held
// by a debugger.

// 1 when the message debugger holds the object (0 without a debugger).
KIV_API long jpatcher_debugger_holds(t_object *obj);

// Gives the controller class its whole message table: these edits, the
// attribute, geometry, text, clipboard, stacking, group, snapshot and
// dependency edits and the direct messages; run by
// jpatchercontroller_initclass before any controller exists. Later calls do
// nothing.
KIV_API void jpatchercontroller_editops_init(void);

KIV_EXTERN_C_END
