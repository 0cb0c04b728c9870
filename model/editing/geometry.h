// The undoable geometry edits of the editing controller: setting a box's
// rectangle, recording a drag, fixing widths, lining up, aligning and
// distributing boxes, lining up connected boxes, and the bends of cords.
// Every box edit names the kind of rectangle it works on ("patching_rect"
// or "presentation_rect"). Main thread.
#pragma once

#include "kiv.h"
#include "kiv_undo.h"

KIV_EXTERN_C_BEGIN

enum {
    JPC_SETBOXRECT_TRANSACTION = 1, // open a transaction of its own
    JPC_SETBOXRECT_SCALEFONT = 2    // scale the font size with the rectangle
};

// "setboxrect": kind, flags, box, x, y, width, height. -1 for fewer than 7
// atoms; 0 when the box does not resolve.
KIV_API t_atom_long jpatchercontroller_setboxrect_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                      t_atom *argv);
KIV_API t_atom_long jpatchercontroller_setboxrect(t_jpatchercontroller *x, long flags, t_atom *box, t_symbol *kind,
                                                  const t_rect *rect);
// "moveboxes": kind, dx, dy, boxes. Not recorded: the canvas records the
// drag as a whole (jpatchercontroller_finishmoveorsizebox).
KIV_API t_atom_long jpatchercontroller_moveboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                     t_atom *argv);
KIV_API t_atom_long jpatchercontroller_moveboxes(t_jpatchercontroller *x, long count, t_atom *boxes,
                                                 t_symbol *kind, double dx, double dy);
// Always -1.
KIV_API t_atom_long jpatchercontroller_sizeboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                     t_atom *argv);
// "fixwidth": a view or a kind, then boxes.
KIV_API t_atom_long jpatchercontroller_fixwidth_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                    t_atom *argv);
KIV_API void jpatchercontroller_dofixwidth(t_object *box, t_object *view);
// "alignboxes": kind, boxes (a row or a column, whichever they spread along).
KIV_API t_atom_long jpatchercontroller_alignboxes_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                      t_atom *argv);
// "alignboxes_specific": kind, "align_left" ... "align_bottom", boxes.
KIV_API t_atom_long jpatchercontroller_alignboxes_specific_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                               t_atom *argv);
// "distribute": kind, "distribute_horizontally" or "distribute_vertically", boxes.
KIV_API t_atom_long jpatchercontroller_distribute_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                      t_atom *argv);
KIV_API t_atom_long jpatchercontroller_distribute(t_jpatchercontroller *x, t_symbol *kind, t_symbol *direction,
                                                  long count, t_atom *boxes);
KIV_API t_atom_long jpatchercontroller_alignconnections_imp(t_jpatchercontroller *x, long count, t_atom *boxes);
// Records one box's finished drag inside the open transaction; -1 when none
// is open.
KIV_API t_atom_long jpatchercontroller_finishmoveorsizebox(t_jpatchercontroller *x, t_object *box, t_symbol *kind,
                                                           const t_rect *oldrect, double oldfontsize);
KIV_API t_atom_long jpatchercontroller_alignlines_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                      t_atom *argv);
KIV_API t_atom_long jpatchercontroller_route_imp(t_jpatchercontroller *x, t_symbol *s, long argc, t_atom *argv);
KIV_API t_atom_long jpatchercontroller_movelines(t_jpatchercontroller *x, long record, long count, t_atom *cords,
                                                 double dx, double dy);
KIV_API t_atom_long jpatchercontroller_movesegment(t_jpatchercontroller *x, t_object *cord, long record,
                                                   long segment, double px, double py);
KIV_API t_atom_long jpatchercontroller_removesegment(t_jpatchercontroller *x, t_object *cord, long segment);

// Gives the controller class the messages above; jpatchercontroller_editops_init runs it.
void jpatchercontroller_geometry_init(t_kivclass *c);

KIV_EXTERN_C_END
