// Connecting boxes and the cords of a set of boxes: the questions editing
// asks about a selection (which cords it copies, which it cuts, which a
// move re-routes) and the scripting "connect" path. Main thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

// The cords whose ends satisfy a test against the set of boxes named by the
// atoms (monikers, boxes or box ids), in cord-list order, as a new array of
// object atoms that the caller frees with sysmem_freeptr. -1 when an out
// argument is missing, else 0; with no matching cord the count is 0 and no
// array is made; when the array cannot be allocated the count stays set and
// the array is null.
//   fully: both ends in the set; semi: at least one end; inlet: the
//   destination; outlet: the source.
KIV_API t_kiv_err jpatcher_getfullyconnectedlines(t_object *patcher, long count, t_atom *boxes,
                                                  long *outcount, t_atom **outcords);
KIV_API t_kiv_err jpatcher_getsemiconnectedlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                                 t_atom **outcords);
KIV_API t_kiv_err jpatcher_getinletlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                         t_atom **outcords);
KIV_API t_kiv_err jpatcher_getoutletlines(t_object *patcher, long count, t_atom *boxes, long *outcount,
                                          t_atom **outcords);

// The per-cord steps of the queries above, run while the set is marked
// (jpatcher_box_pushtemp): count adds 1 to *count for a matching cord; get
// writes it at (*index)++ of out.
KIV_API void jpatchline_countfullyconnected(t_object *cord, t_object *patcher, long *count);
KIV_API void jpatchline_getfullyconnected(t_object *cord, t_object *patcher, long *index, t_atom *out);
KIV_API void jpatchline_countsemiconnected(t_object *cord, t_object *patcher, long *count);
KIV_API void jpatchline_getsemiconnected(t_object *cord, t_object *patcher, long *index, t_atom *out);
KIV_API void jpatchline_countinletconnected(t_object *cord, t_object *patcher, long *count);
KIV_API void jpatchline_getinletconnected(t_object *cord, t_object *patcher, long *index, t_atom *out);
KIV_API void jpatchline_countoutletconnected(t_object *cord, t_object *patcher, long *count);
KIV_API void jpatchline_getoutletconnected(t_object *cord, t_object *patcher, long *index, t_atom *out);

// The number of cords arriving at the box (incoming) and leaving it
// (outgoing); either out may be null. 0.
KIV_API t_kiv_err jpatcher_getboxconnectioncounts(t_object *patcher, t_object *box, long *incoming,
                                                  long *outgoing);
// Its per-cord step: counts[0] incoming, counts[1] outgoing.
KIV_API void jpatcher_getboxconnectioncounts_fun(t_object *cord, t_object *box, long *counts);

// A new cord from outlet of src to inlet of dst, remembered as the patcher's
// last new cord; null when a box is missing, the two are already joined at
// that outlet and inlet, or the cord cannot be made.
KIV_API t_object *jpatcher_doconnectobj(t_object *patcher, t_object *src, long outlet, t_object *dst,
                                        long inlet);
// As jpatcher_doconnectobj; a nonzero colour index c gives the cord entry
// c - 1 of the legacy box palette, a nonzero hidden flag hides it. The
// sixth argument is not used. 0 when a cord was made, else -1.
KIV_API t_kiv_err jpatcher_connectobj(t_object *patcher, t_object *src, long outlet, t_object *dst,
                                      long inlet, void *unused, int16_t colorindex, int16_t hidden);
// As jpatcher_doconnectobj, applying the format dictionary ("patchlinecolor",
// "disabled", "hidden") when given. 0 when a cord was made, else -1.
KIV_API t_kiv_err jpatcher_connectobj_withlineformat(t_object *patcher, t_object *src, long outlet,
                                                     t_object *dst, long inlet, struct _dictionary *format);

KIV_EXTERN_C_END
