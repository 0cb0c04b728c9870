// Queries over the boxes and cords of one patcher that the patcher view and
// the editing controller ask while the user edits: filters that shrink a box
// list in place, the nearest inlet, outlet or box, orderings, arrow-key
// navigation, the cord under the mouse, and snapping to the grid, to box
// edges and to straight cords. Pure queries: they write only their outputs.
// Main thread.
//
// A box list is a count (changed in place) and an array of object atoms.
// Filters keep the surviving boxes in their order at the front of the array
// and drop atoms that hold no object; they return 0, or -1 for a missing
// argument.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef long (*t_jpatcher_boxtest)(t_object *box, void *param);

// ---------------------------------------------------------------- box list filters

// Keeps the boxes for which test(box, param) is true; -1 without test,
// count or atoms.
KIV_API t_kiv_err jpatcher_apply_selector(t_object *patcher, t_jpatcher_boxtest test, void *param,
                                          t_atom_long *count, t_atom *boxes);
KIV_API t_kiv_err jpatcher_outletcanconnect(t_object *patcher, t_object *box, long outlet, t_atom_long *count,
                                            t_atom *boxes);
KIV_API t_kiv_err jpatcher_inletcanconnect(t_object *patcher, t_object *box, long inlet, t_atom_long *count,
                                           t_atom *boxes);
// Keeps the boxes whose top (top nonzero) or bottom edge lies above y
// (above nonzero: edge < y) or at or below it.
KIV_API t_kiv_err jpatcher_boxverticalposition(t_object *patcher, long above, long top, t_atom_long *count,
                                               t_atom *boxes, double y);
// Keeps the boxes with an inlet that the box's outlet can reach and whose
// centre lies strictly on the reference point's side of both lines.
KIV_API t_kiv_err jpatcher_hasconnectableinletbetweenlines(t_object *patcher, t_object *box, t_object *view,
                                                           long outlet, t_atom_long *count, t_atom *boxes,
                                                           double rx, double ry, double a1x, double a1y,
                                                           double a2x, double a2y, double b1x, double b1y,
                                                           double b2x, double b2y);
KIV_API t_kiv_err jpatcher_hasconnectableoutletbetweenlines(t_object *patcher, t_object *box, t_object *view,
                                                            long inlet, t_atom_long *count, t_atom *boxes,
                                                            double rx, double ry, double a1x, double a1y,
                                                            double a2x, double a2y, double b1x, double b1y,
                                                            double b2x, double b2y);
// op 0 equal, -1 less than, 1 not less than; a box whose attribute cannot
// be read is dropped whatever negate says.
KIV_API t_kiv_err jpatcher_queryattr(t_object *patcher, t_symbol *name, long op, long negate, long valuecount,
                                     t_atom *values, t_atom_long *count, t_atom *boxes);
// jpatcher_understands is declared with the patcher API (kiv_jpatcher_api.h).
// Drops the boxes carrying the patcher's current temporary mark; always 0.
KIV_API t_kiv_err jpatcher_excludemarkedboxes(t_object *patcher, t_atom_long *count, t_atom *boxes);
KIV_API t_kiv_err jpatcher_rectintersectsboxrect(t_object *patcher, t_rect *rect, t_symbol *rectname,
                                                 t_atom_long *count, t_atom *boxes);

// Per-box tests. The rectangle tests take {t_symbol *name; t_rect or t_pt};
// the edge tests a t_jpatcher_edgetest.
typedef struct _jpatcher_recttest {
    t_symbol *name;
    t_rect rect;
} t_jpatcher_recttest;
typedef struct _jpatcher_pttest {
    t_symbol *name;
    t_pt pt;
} t_jpatcher_pttest;
typedef struct _jpatcher_edgetest {
    t_symbol *name;
    double x, y, tolerance;
} t_jpatcher_edgetest;
KIV_API long jpatcher_rectintersectsboxrect_selector(t_object *box, void *recttest);
KIV_API long jpatcher_ptintersectsboxrect_selector(t_object *box, void *pttest);
KIV_API long jpatcher_leftedgeisnearto_selector(t_object *box, void *edgetest);
KIV_API long jpatcher_hcenterisnearto_selector(t_object *box, void *edgetest);
KIV_API long jpatcher_rightedgeisnearto_selector(t_object *box, void *edgetest);
KIV_API long jpatcher_topedgeisnearto_selector(t_object *box, void *edgetest);
KIV_API long jpatcher_vcenterisnearto_selector(t_object *box, void *edgetest);
KIV_API long jpatcher_bottomedgeisnearto_selector(t_object *box, void *edgetest);

// ---------------------------------------------------------------- nearest inlet or outlet

// With a box given only the inlets (outlets) its outlet (inlet) numbered
// index can connect to take part, and the box itself is skipped. Outputs:
// null and -1 when nothing is found. -1 without patcher or array, else 0.
KIV_API t_kiv_err jpatcher_nearestconnectableio(t_object *patcher, t_object *view, t_object *box, long index,
                                                long outlets, long inlets, double x, double y, t_atom_long count,
                                                t_atom *boxes, t_object **foundbox, long *foundindex,
                                                long *foundisinlet);
KIV_API t_kiv_err jpatcher_nearestinlet(t_object *patcher, t_object *view, t_atom_long count, t_atom *boxes,
                                        t_object **foundbox, long *foundindex, double x, double y);
KIV_API t_kiv_err jpatcher_nearestoutlet(t_object *patcher, t_object *view, t_atom_long count, t_atom *boxes,
                                         t_object **foundbox, long *foundindex, double x, double y);

// Copies n atoms, allocating *dst when null. 0 (nothing allocated for n 0);
// -1 for a missing argument or a failed allocation.
KIV_API t_kiv_err atom_copyargv(long n, const t_atom *src, t_atom **dst);
// Sizes *atoms to n (allocating when missing); the count becomes n, or 0 on
// failure. n 0 keeps the array and sets the count to 0.
KIV_API t_kiv_err jpatcher_atomrealloc(long n, long *count, t_atom **atoms);

// ---------------------------------------------------------------- ordering and navigation

// Stacking order of the listed boxes, front-most first when frontfirst.
KIV_API t_kiv_err jpatcher_sortboxes_byzorder(t_object *patcher, long frontfirst, t_atom_long n, t_atom *boxes);
// Stable sort with a precedence test (nonzero when a may come before b).
KIV_API t_kiv_err jpatcher_sortboxes(t_object *patcher, t_atom_long n, t_atom *boxes,
                                     t_atom_long (*test)(void *a, void *b));
KIV_API t_kiv_err jpatcher_sortboxes_byxpos_sym(t_object *patcher, t_symbol *rectname, long ascending,
                                                t_atom_long n, t_atom *boxes);
KIV_API t_kiv_err jpatcher_sortboxes_byypos_sym(t_object *patcher, t_symbol *rectname, long ascending,
                                                t_atom_long n, t_atom *boxes);
KIV_API t_atom_long jbox_cmpfn_patching_rect_leftright(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_patching_rect_rightleft(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_presentation_rect_leftright(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_patching_rect_topbottom(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b);
KIV_API t_atom_long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b);
// Cords by the x of their leftmost end, ascending; equal ends reversed.
KIV_API t_kiv_err jpatcher_sortlines(t_object *patcher, t_atom_long n, t_atom *cords);
KIV_API t_atom_long jpatcher_sortlines_cmpfun(void *a, void *b);

enum { JPATCHER_NAV_UP = 1, JPATCHER_NAV_DOWN = 2, JPATCHER_NAV_LEFT = 3, JPATCHER_NAV_RIGHT = 4 };
// The box an arrow key reaches from box; n 0 searches every box. Always 0.
KIV_API t_kiv_err jpatcher_findnextbox(t_object *patcher, t_object *view, t_object *box, long direction,
                                       t_atom_long n, t_atom *boxes, t_object **found);
// The first cord under the point and its segment there (null and 0 when
// none); either output may be null. 0.
KIV_API t_kiv_err jpatcher_hittest_line(t_object *patcher, t_object *view, t_object **cord, long *segment,
                                        double x, double y);
// Sets the current temporary mark (the caller's jpatcher_box_pushtemp) on
// every box downstream of box that does not carry it yet; cycles end at
// marked boxes, so jbox_counttemp counts each box once.
KIV_API void jpatcher_markconnected(t_object *patcher, t_object *box);

// ---------------------------------------------------------------- snapping

// jpatcher_snappointtogrid is declared with the patcher API (kiv_jpatcher_api.h).
// The box containing the point (front-most first), else the nearest.
KIV_API t_kiv_err jpatcher_nearestbox(t_object *patcher, t_object *view, t_atom_long count, t_atom *boxes,
                                      t_object **out, double x, double y);
enum {
    JPATCHER_EDGE_LEFT = 1,
    JPATCHER_EDGE_TOP = 2,
    JPATCHER_EDGE_RIGHT = 3,
    JPATCHER_EDGE_BOTTOM = 4,
    JPATCHER_EDGE_VCENTER = 5,
    JPATCHER_EDGE_HCENTER = 6
};
// Moves the coordinate of the edge onto the nearest box whose same edge is
// within tolerance; that box, or null. n 0 takes every box of the patcher.
KIV_API t_object *jpatcher_snappointtoobject(t_object *patcher, t_object *view, double *x, double *y,
                                             t_atom_long n, t_atom *boxes, double tolerance, long exn,
                                             t_atom *exboxes, long edge);
// The straight cord that would become vertical by moving box: its io number
// (-1 when none), the moved end, whether it is an inlet, and the other end.
// mode 1 skips the last inlet or outlet, mode 3 io number 0, unless direct.
KIV_API t_kiv_err jpatcher_snapobjecttoconnection(t_object *patcher, t_object *box, t_atom_long count,
                                                  t_atom *boxes, long mode, long direct, double tolerance,
                                                  long *ionum, double *movedx, double *movedy, long *isinlet,
                                                  double *otherx, double *othery);

KIV_EXTERN_C_END

// As jpatcher_snapobjecttoconnection for box moved by (dx, dy) from where
// its cords last followed it: a move asks before it moves the boxes.
t_kiv_err jpatcher_snapobjecttoconnection_at(t_object *patcher, t_object *box, t_atom_long count,
                                             t_atom *boxes, long mode, long direct, double tolerance,
                                             double dx, double dy, long *ionum, double *movedx,
                                             double *movedy, long *isinlet, double *otherx, double *othery);
