// The pop-up beside the lesson player that describes the current step of a
// movie lesson: the introduction (an illustration), a step (a title strip
// with the step's number over its text) or the completion (Save, Close and
// Replay). An object of class "lessondesc" (nobox) that owns a patcher shown
// in a pop-up holder window following the work patcher's view; its title
// strip, the box "lessondescui", paints the strip and drags the pop-up.
#pragma once

#include "kiv.h"

struct t_lessonwindow;

struct t_lessondesc {
    t_object ob;
    t_object *patcher;
    t_object *view;
    t_object *ownerview;
    t_atom_long xoffset;
    t_object *markupbox;
    t_object *uibox;
    t_atom_long step;
    t_symbol *text;
    t_object *savebox;
    t_object *closebox;
    t_object *replaybox;
    t_object *closebutton;
    t_lessonwindow *window;
};

// The step numbers of the two forms that are not steps.
constexpr t_atom_long k_lessondesc_intro = -1;
constexpr t_atom_long k_lessondesc_completed = 1000;

// The classes "lessondesc" and "lessondescui"; once.
void lessondesc_initclass(void);
// A pop-up of the form `step` with the step's text, its anchor xoffset
// right of the owner view's left edge; shown at once.
t_lessondesc *lessondesc_new(t_object *ownerview, t_lessonwindow *window, t_atom_long step, const char *text,
                             long xoffset);
void lessondesc_doclose(t_lessondesc *x);
void lessondesc_destroy(t_lessondesc *x);
void lessondesc_settext(t_lessondesc *x);
// Where a pop-up of size w by h goes for an owner view at r (the form
// decides between centred and the remembered offset).
t_rect lessondesc_placement(t_atom_long step, const t_rect &owner, double xoffset, double w, double h);
// The pop-up's size for a step text of `lines` lines whose font measures
// `lineheight` high.
double lessondesc_stepheight(long lines, double lineheight);
// Where the learner last left a pop-up, relative to its owner view.
void lessondesc_userorigin(double *x, double *y);
void lessondesc_setuserorigin(double x, double y);
