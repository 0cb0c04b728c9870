// A guided tour over a patcher window: the guide (`tourguide`, box
// namespace) reads a ".kivtour" document, makes the tour window and lays one
// stop patcher at a time over it through a view held by a `tourholder`.
// The boxes placed in stop patchers (`tourmask`, `tourbutton`,
// `tourpatcher`, `tourlistener`) and the holder are in the same folder.
#pragma once

#include "kiv.h"

// One stop of the tour, in document order.
struct t_tourstop {
    t_symbol *id;
    t_symbol *patcher;
    long locked;
    long transparent;
    long lockedit;
    t_symbol *subpatcher;
};

struct _tourguide {
    t_object ob;
    t_symbol *name;
    t_tourstop *stops;
    long stopcount;
    t_hashtab *stoptable;
    long current;
    long previous;
    long direction;
    long width, height;
    t_symbol *title;
    long locked;
    t_jrgba overlaycolor;
    t_jrgba bgcolor;
    t_object *tourpatcher;
    t_object *tourview;
    t_object *stopview;
    t_object *stoppatcher;
    t_object *loadedpatcher;
    long originx, originy;
    t_object *holder;
    t_linklist *maskrects; // of t_rect, owned
    t_linklist *maskboxes; // of tourmask boxes, not owned
    t_hashtab *maskcommands;
    t_hashtab *buttoncommands;
    t_linklist *listeners; // not owned
    char freeing;
};
typedef struct _tourguide t_tourguide;

// The classes of tours: the guide, the holder and the four boxes, and the
// global receiver's `showtour`, `startuptour` and `forcestartuptour`.
void tourguide_initclass(void);

// The global receiver's `showtour`: a guide for the document, started.
void kiv_showtour(t_object *receiver, t_symbol *name);

// The guide of a patcher being loaded as a stop, or of a stop patcher; null
// outside a tour.
t_tourguide *tourguide_of_patcher(t_object *patcher);
t_tourguide *tourguide_loading(void);

// Handles one selector as a button's release does (without the deferral).
void tourguide_doselector(t_tourguide *x, t_symbol *s);
void tourguide_gotostop(t_tourguide *x, t_symbol *id);

// The holder's class and the box classes, registered by tourguide_initclass.
void tourholder_initclass(void);
void tourboxes_initclass(void);

// Called by the guide on its listeners when the user connects or
// disconnects a cord in the stop view.
void tourlistener_report(t_object *listener, t_symbol *msg, t_object *source, t_object *destination);
// The holder's component takes the frame's size again.
void tourholder_updateownerrect(t_object *holder);
