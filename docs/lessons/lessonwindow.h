// The lesson player: the panel a shown lesson puts into the side drawer of
// its work patcher's window. An object of class "lessonwindow" (nobox) that
// owns a small patcher built from attribute text (the description, the
// movie or a web view, the step caption, the time, the timeline with its
// scrub dot, the step buttons and the step's comment) and the step logic
// that drives it; and the "scrubber" box that the timeline's dot is.
#pragma once

#include "kiv.h"

#include "docs/lessons/lesson.h"

struct t_lessondesc;

struct t_lessonwindow {
    t_object ob;
    t_lesson *lesson;
    t_object *patcher;
    t_object *view;
    t_rect rect;
    t_object *titlebox;
    t_object *rangebox;
    t_object *scrubbox;
    t_object *prevbox;
    t_object *nextbox;
    t_object *playbox;
    t_object *replaybox;
    t_object *playerbox;
    t_object *stepbox;
    t_object *commentbox;
    t_object *timebox;
    t_atom_long stepindex;
    char autostop;
    double time;
    double duration;
    char playing;
    unsigned char shownplaying;
    double showntime;
    char resumeafterscrub;
    char completed;
    char intro;
    t_object *ownerpatcher;
    t_object *ownerview;
    t_clock *clock;
    t_qelem *qelem;
    t_lessondesc *desc;
};

// The classes "lessonwindow" and "scrubber", then the pop-up's; once.
void lessonwindow_initclass(void);
// The player of a shown lesson, for the work patcher's first view.
t_lessonwindow *lessonwindow_new(t_lesson *lesson, t_object *ownerview);
// The same as the lessons' player maker (lesson_setplayermaker).
t_object *lessonwindow_player(t_lesson *lesson, t_object *ownerview);
// Lays the boxes out for the current size of the player's view.
void lessonwindow_resized(t_lessonwindow *x);
// Makes the player's view again: without a window of its own with an owner.
t_object *lessonwindow_makepatcherview(t_lessonwindow *x, long withowner);
// Closes the work patcher without asking to save; its "free" ends the player.
void lessonwindow_closeworkpatcher(t_lessonwindow *x);
// Asks where to save the work patcher under a new name.
void lessonwindow_saveworkpatcher(t_lessonwindow *x);

// Step playback (lessonwindow_steps.cpp).
void lessonwindow_start(t_lessonwindow *x);
void lessonwindow_tick(t_lessonwindow *x);
void lessonwindow_qfn(t_lessonwindow *x);
void lessonwindow_update(t_lessonwindow *x);
void lessonwindow_checkautostop(t_lessonwindow *x);
void lessonwindow_prev(t_lessonwindow *x);
void lessonwindow_next(t_lessonwindow *x, long resume);
void lessonwindow_playpause(t_lessonwindow *x);
void lessonwindow_replay(t_lessonwindow *x, long resume);
void lessonwindow_scrub(t_lessonwindow *x, t_symbol *mousemessage);
void lessonwindow_replaylessonvideo(t_lessonwindow *x);
void lessonwindow_seek(t_lessonwindow *x, double fraction);
void lessonwindow_setmoviepos(t_lessonwindow *x, double fraction);
void lessonwindow_startstep(t_lessonwindow *x, long resume);
void lessonwindow_loadurl(t_lessonwindow *x, t_symbol *name);
void lessonwindow_updateforstep(t_lessonwindow *x);
void lessonwindow_updateplaystate(t_lessonwindow *x);
void lessonwindow_updatetime(t_lessonwindow *x);
void lessonwindow_updateplaycolor(t_lessonwindow *x);
void lessonwindow_remap(t_object *box, t_symbol *message, long fromblack, t_symbol *colourname);
void lessonwindow_automute(t_lessonwindow *x, long on);
// "mm:ss / mm:ss" of a time and a duration in milliseconds.
void lessonwindow_formattime(double time, double duration, char *out, size_t size);
