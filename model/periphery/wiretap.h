// Probes on patch cords ("watchpoints"): a probe sits on one cord, which
// owns it (its `wiretap_info` attribute makes and clears it). While the
// message debugger is on it keeps the last message its outlet sent along
// that connection, a count and a history, posts each message when asked,
// and its "break" action stops the debugger before the delivery.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

enum {
    WIRETAP_WATCH = 1, // the outlet reports each message to the probe
    WIRETAP_BREAK = 2, // the debugger stops before the delivery
    WIRETAP_PRINT = 4  // each message is posted
};

// Registers the class and gives the cords their probe maker; the
// debugger's redraw of all probes goes through here.
KIV_API void wiretap_init(void);
KIV_API t_object *wiretap_new(t_outlet *outlet, t_object *sender, t_object *receiver, void *connreceiver,
                              t_object *patcher, t_object *cord, t_atom_long id, t_atom_long flags);
KIV_API long wiretap_count(void);
// The last message's atoms (a new array) and the messages seen.
KIV_API void wiretap_getlast(t_object *probe, long *count, t_atom **atoms);
KIV_API t_atom_long wiretap_getcount(t_object *probe);
// The history oldest first, as message text (a new string, freed with
// sysmem_freeptr).
KIV_API char *wiretap_historytext(t_object *probe);
// The line a probe posts for a message: "(to <receiver class> <selector>) <atoms>".
KIV_API void wiretap_postline(t_object *probe, t_symbol *s, long argc, t_atom *argv, char *line, long size);

// The probes by ascending id: the one at that place, or null.
t_object *wiretap_nth(long index);
// What the Watchpoints window shows of a probe: its sender's class, its
// patcher and cord.
t_symbol *wiretap_senderclass(t_object *probe);
t_object *wiretap_patcher(t_object *probe);
t_object *wiretap_cord(t_object *probe);
// The Watchpoints window's edits of a probe: its count back to 0, its
// history switched on or off, or emptied.
void wiretap_resetcount(t_object *probe);
void wiretap_sethistory(t_object *probe, long on);
long wiretap_gethistory(t_object *probe);
void wiretap_clearhistory(t_object *probe);
// The atoms recorded before the newest one, newest first: at most n (0 means
// 3; at most 16); null when at most one atom is kept (a new string, freed with
// sysmem_freeptr).
char *wiretap_recenttext(t_object *probe, long n);
// Called after a probe is made or freed (one listener: the Watchpoints
// window); null for none.
void wiretap_set_listchanged(void (*changed)(void));

KIV_EXTERN_C_END
