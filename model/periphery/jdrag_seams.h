// The drag description the windows layer makes while something is dragged
// over a patcher view: its items (role, text, dragged object), the drop
// point and the drop actions offered. The patcher model chooses the actions
// and creates the boxes; the windows layer owns the drag and its menu.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct t_jdrag_services {
    // Nonzero when item index has the role; for index -1, when the drag has
    // items and every one of them has it (the drag layer's own test).
    long (*matchdragrole)(t_object *drag, t_symbol *role, long index);
    long (*itemcount)(t_object *drag);
    // The item's text: as it is, or quoted when quote is set and it holds a space.
    t_symbol *(*getitemstring)(t_object *drag, long index, long quote);
    t_object *(*getobject)(t_object *drag, long index);
    // The drop point in the view's coordinates.
    void (*getlocation)(t_object *drag, long index, double *x, double *y);
    // The box the drag targets, or null when it targets the patcher.
    t_object *(*gettargetbox)(t_object *drag);
    long (*actioncount)(t_object *drag);
    // Adds a drop action run once per item: the patcher gets handler with
    // (drag, item index, view) and, when extra is given, extra.
    void (*add_iterated)(t_object *drag, t_object *patcher, t_symbol *handler, t_symbol *label, t_symbol *extra);
    // Runs action 0 at the point, or the one chosen from the labels' menu
    // when there are several and Option is held.
    long (*process_drop)(t_object *drag, t_object *patcher, t_object *view, t_symbol *selector, double x, double y,
                         long modifiers);
    long (*optionkeydown)(void);
    // Snippets and URLs: whether one may be dropped here, and dropping it.
    long (*snippet_droppable)(t_object *patcher, t_object *drag);
    void (*snippet_drop)(t_object *patcher, t_object *drag, long index, t_object *view);
    long (*url_droppable)(t_object *patcher, t_object *drag);
    void (*url_drop)(t_object *patcher, t_object *drag, long index, t_object *view);
};
void jdrag_services_set(const struct t_jdrag_services *s);

// Without the windows layer there is no drag: no role matches, no item,
// no action is added and a drop runs nothing.
long dragseam_matchdragrole(t_object *drag, t_symbol *role, long index);
long dragseam_itemcount(t_object *drag);
t_symbol *dragseam_getitemstring(t_object *drag, long index, long quote);
t_object *dragseam_getobject(t_object *drag, long index);
void dragseam_getlocation(t_object *drag, long index, double *x, double *y);
t_object *dragseam_gettargetbox(t_object *drag);
long dragseam_actioncount(t_object *drag);
void dragseam_add_iterated(t_object *drag, t_object *patcher, t_symbol *handler, t_symbol *label, t_symbol *extra);
long dragseam_process_drop(t_object *drag, t_object *patcher, t_object *view, t_symbol *selector, double x, double y,
                        long modifiers);
long dragseam_optionkeydown(void);
long dragseam_snippet_droppable(t_object *patcher, t_object *drag);
void dragseam_snippet_drop(t_object *patcher, t_object *drag, long index, t_object *view);
long dragseam_url_droppable(t_object *patcher, t_object *drag);
void dragseam_url_drop(t_object *patcher, t_object *drag, long index, t_object *view);

// The model's half of the drag layer: a box made from dictionary text
// ("@kivclass ...") at the drop point, 25 pixels right and down per item
// index (a targeted box: at its x, 40 pixels above its top), as one undoable
// step "insertobject". The new box, or null.
KIV_API t_object *jdrag_createobject(t_object *drag, t_object *view, const char *dicttext, long index);
// The same for an object box whose text is the class text, a blank and the argument text.
KIV_API t_object *jdrag_createnewobj(t_object *drag, t_object *view, const char *classtext, const char *argtext,
                                     long index);
// A message box with the text.
KIV_API t_object *jdrag_createmessage(t_object *drag, t_object *view, const char *text, long index);

KIV_EXTERN_C_END
