// The set of objects an inspector shows (the selected boxes, the objects in
// them, or one patcher), the bounded most-recent-first lists of symbols the
// inspector keeps of recently changed attributes, and the predicates that
// decide which attributes an inspector lists.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef struct _objectlist {
    t_object ob;
    long count;
    t_object **objects; // owned array; the objects are not owned
} t_objectlist;

// n pointers copied from src (src null: the array is left to fill).
t_objectlist *objectlist_new(long n, t_object **src);
// With numbers set each atom's long is the pointer, else its object.
t_objectlist *objectlist_new_fromatoms(long n, t_atom *atoms, long numbers);
void objectlist_free(t_objectlist *x);
void objectlist_toatoms(t_objectlist *x, long *count, t_atom **atoms);
long objectlist_count(t_objectlist *x);
t_object *objectlist_getfirst(t_objectlist *x);
long objectlist_same(t_objectlist *a, t_objectlist *b);
long objectlist_contains(t_objectlist *x, t_object *obj);
// Order free: every value occurs in the list and the counts agree.
long objectlist_matchlist(t_objectlist *x, long n, void **values);
long objectlist_atom_sameobjects(t_objectlist *x, long n, t_atom *atoms);
long objectlist_sameclass(t_objectlist *x);
t_symbol *objectlist_classname(t_objectlist *x);
t_objectlist *objectlist_fromboxobjectlist(t_objectlist *x);
// The inspectable attributes every object has (unique ones only for one
// object), in the first object's order; the array is the caller's.
void objectlist_getcommonboxattributes(t_objectlist *x, long *count, t_symbol ***names);
// The first object's inspectable attributes when all share a class that is
// not the patcher's; no array when there are none.
void objectlist_getcommonobjattributes(t_objectlist *x, long *count, t_symbol ***names);
void objectlist_attach(t_objectlist *x, t_object *client);
void objectlist_detach(t_objectlist *x, t_object *client);
// Patchers through their editing controller, other objects directly.
void objectlist_attr_setvalueof(t_objectlist *x, t_symbol *name, long argc, t_atom *argv);
// One undoable change of every object through the controller (a single
// dictionary atom sets its entries).
void objectlist_setattr(t_objectlist *x, t_symbol *name, t_object *controller, long argc, t_atom *argv);
// Each object's attribute follows its style again (inherit 1), or not.
void objectlist_setinherited(t_objectlist *x, t_symbol *name, t_object *controller, long inherit);
t_object *objectlist_addattr(t_objectlist *x, t_symbol *name, t_symbol *type, long flags, long argc, t_atom *argv);
void objectlist_deleteattr(t_objectlist *x, t_symbol *name);
// Removes the last occurrence; nothing when absent.
void objectlist_remove(t_objectlist *x, t_object *obj);
void objectlist_notify(t_objectlist *x, t_symbol *message, void *data);
// Brings every object into view in its patcher's window.
void objectlist_show(t_objectlist *x);
// A patcher redrawn whole, a cord told it changed, anything else as a box.
void objectlist_redraw(t_objectlist *x);
long objectlist_allhavestyle(t_objectlist *x);
long objectlist_anyhasstyle(t_objectlist *x);

long object_attr_inspectable(t_object *obj, t_symbol *name);
long object_attr_unique(t_object *obj, t_symbol *name);
long object_attr_saveable(t_object *obj, t_symbol *name);

typedef struct _fifo t_fifo;
t_fifo *fifo_new(long capacity);
void fifo_free(t_fifo *x);
long fifo_getitemcount(t_fifo *x);
// Newest first; past the capacity the item at capacity - 1 goes (and is
// returned), so the oldest stays at the end.
void *fifo_add(t_fifo *x, void *item);
void fifo_deleteindex(t_fifo *x, long index);
void fifo_clear(t_fifo *x);
void fifo_add_unique(t_fifo *x, void *item);
long fifo_contains(t_fifo *x, void *item);
void fifo_getall_newestfirst(t_fifo *x, long *n, t_symbol ***items);
void fifo_symbols_toatoms_newestfirst(t_fifo *x, long *n, t_atom **atoms);
// Flag 4: first to last, else last to first; flag 2: unique adds.
void fifo_symbols_fromatoms(t_fifo *x, long n, t_atom *atoms, long flags);

// The inspector's recent attributes: of boxes (4) and per class (10 each),
// kept in "inspector_recent.kivpref".
void jinspector_addrecent(t_object *x, t_object *obj, t_symbol *name, long isBoxAttribute);
long jinspector_isrecent(t_object *x, t_object *obj, t_symbol *name, long isBoxAttribute);
void jinspector_saverecent(short path);
void jinspector_loadrecent(short path);
// Forgets every recent attribute (tests).
void jinspector_clearrecent(void);

KIV_EXTERN_C_END
