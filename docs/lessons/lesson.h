// Lessons: a lesson file (".kivlesson", one JSON dictionary) names a start
// patcher, opened as the learner's work patcher, an optional answer patcher
// and the teaching content: a movie cut into timed steps, or a folder of
// pages with one page per step. This holds the lesson object, its reading,
// the index of lessons by topic, a lesson's state as the event calendar
// records it, and the `headmaster` whose clients hear
// "lesson_status_changed". Main thread only.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

// One timed step of a lesson.
typedef struct _lessonstep {
    double start;            // milliseconds into the movie
    double stop;             // milliseconds; -1 until the end of the movie
    const char *description; // the step pop-up's text; never null
    const char *comment;     // the remark under the player; never null
    t_atom_long number;      // default: the 1-based position
    t_symbol *name;          // page lessons: the step's page (or "http..." address)
} t_lessonstep;

// The instance record of class "lesson" (nobox). The texts point into the
// dictionary read from the file, which the lesson keeps as long as it lives.
typedef struct _lesson {
    t_object ob;
    t_atom_long numsteps;
    t_atom_long hasmovie; // 1 for a movie lesson (and a remote one), 0 for pages
    t_lessonstep *steps;  // numsteps of them, owned; null without steps
    const char *description;
    const char *introtext;      // always the empty text
    t_atom_long estimated_time; // minutes
    t_atom_long level;          // 0 intro, 1 intermediate, 2 advanced
    t_atom_long sequence;
    t_symbol *filename;
    short path;
    t_symbol *coverimage; // null for none
    t_symbol *id;         // the empty symbol when absent
    t_symbol *title;
    t_symbol *start_patcher;
    t_symbol *end_patcher; // null for none
    t_symbol *movie;       // the empty symbol for a page lesson
    t_object *workpatcher;
    t_object *workview;
    t_object *window; // the player, while the work patcher is open
    t_symbol *html;   // the pages' folder beside the lesson file
    short htmlpath;   // resolved html folder; 0 until resolved
    t_symbol *htmlintro;
    t_atom_long minwidth;
    t_atom_long maxwidth;
    char remote;
    char downloading;
    char isnew;
    const char *url;
    const char *coverurl;
    t_atom_long size;
    // Private to the lessons: the dictionary read from the file, the topics
    // it was indexed under, and whether the holder let go of the lesson
    // while its work patcher was open.
    t_dictionary *dict;
    void *topics;
    char released;
} t_lesson;

// Lesson states, as lesson_status gives them.
enum {
    LESSON_NOTSTARTED = 0,
    LESSON_STARTED = 1,
    LESSON_COMPLETED = 2,
    LESSON_INPROGRESS = 3,
    LESSON_NOTDOWNLOADED = 4,
    LESSON_DOWNLOADING = 5
};

// Registers "lesson" and "headmaster", the ".kivlesson" file kind, makes the
// topic index and the one headmaster, and reads the first display's user
// area. Once; later calls do nothing.
KIV_API void lesson_initclass(void);
// An empty lesson: no coverimage, not new, htmlpath 0.
KIV_API t_lesson *lesson_new(void);
// Does nothing: the holder lets go of a lesson with lesson_release.
KIV_API void lesson_free(t_lesson *x);
KIV_API t_object *headmaster_new(void);
// The one headmaster: attach to it to hear "lesson_status_changed" (data:
// the lesson, or null when every lesson may have changed).
KIV_API t_object *lesson_getheadmaster(void);

// "openlesson" of the global receiver: the first argument, a symbol, is
// found on the search path and opened and shown. 0.
KIV_API long kiv_openlesson(t_object *x, t_symbol *s, long argc, t_atom *argv);
// Reads a lesson file into a new lesson (each call makes a new one) and, with
// show, shows it. Null, with "lesson <name>: can't open" posted, when the
// file can't be read.
KIV_API t_lesson *lesson_open(const char *filename, short path, long show);
// Fills the lesson from a lesson dictionary; remote reads only the metadata
// and the "remote" entries.
KIV_API void lesson_fromdictionary(t_lesson *x, t_dictionary *d, long remote);
// Brings the open work patcher forward, or records the start and makes it.
KIV_API void lesson_show(t_lesson *x);

// The topic index: each topic's lessons in the order they were read.
KIV_API void lesson_addtopics(t_lesson *x, long count, t_atom *atoms);
// Every topic, sorted; the array is the caller's (sysmem_freeptr).
KIV_API void lesson_gettopics(long *count, t_symbol ***symbols);
KIV_API long lesson_hastopic(t_lesson *x, t_symbol *topic);

// A time entry: milliseconds, or "m:s:h" (minutes, seconds, hundredths).
KIV_API double lesson_gettime(t_dictionary *d, t_symbol *key);
// Finds the html folder beside the lesson file into htmlpath; 0, or nonzero
// when there is no such folder.
KIV_API long lesson_resolvecontenturl(t_lesson *x);
// Records "lesson" (or "completed_lesson") in the calendar and announces it.
KIV_API void lesson_addevent(t_lesson *x, long completed);
KIV_API void lesson_makeworkpatcher(t_lesson *x);
KIV_API void lesson_makeuntitled(t_lesson *x, t_object *patcher);
// The state; 1 when it comes from a calendar record (its time in datetime).
KIV_API long lesson_status(t_lesson *x, t_datetime *datetime, long *state);
KIV_API void lesson_colorforstate(long state, t_jrgba *color);

KIV_EXTERN_C_END

// The player of the work patcher's window: made by lesson_makeworkpatcher
// for the first view of a work patcher; answers the attribute "view" (the
// view shown in the side drawer). Until the player is there, a work patcher
// opens without one.
typedef t_object *(*t_lesson_playermaker)(t_lesson *lesson, t_object *view);
void lesson_setplayermaker(t_lesson_playermaker maker);

// The work patcher of a lesson has gone: forgets it, its view and player,
// and announces the change. Repeated calls do nothing. A lesson whose holder
// let go of it while it was open is freed here.
void lesson_workclosed(t_lesson *x);
// The holder's release: frees the lesson and takes it out of the topic
// index, or, while its work patcher is open, when that closes.
void lesson_release(t_lesson *x);

// The drawer width a work view of that width gets beside the player, the
// view made narrower first when the lesson's smallest drawer needs the room.
long lesson_fitdrawer(const t_lesson *x, double *viewwidth);
// The player drawer's default width and the display's user area read at
// set-up (tests set them to a display of their own).
long lesson_drawerwidth(void);
void lesson_setdisplayrect(const t_rect *r);
// Gives the loader and the packages' lesson harvest their lesson services;
// at start-up.
void lesson_fill_seams(void);
