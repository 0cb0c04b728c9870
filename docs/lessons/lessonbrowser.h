// The lesson browser: the process-wide catalogue of lessons (found in the
// "lessons" folders of the application and of the enabled packages, kept in
// lesson order with their cover images, with the known lessons of
// "kivsimplepreferences.json" telling new ones apart), and the browser, a
// nobox object whose patcher shows the lessons in three level bars, a topic
// menu and the lesson list. Main thread only.
#pragma once

#include "docs/lessons/lesson.h"

#include <string>

struct LessonBubble;

// One level of a browser: its header, its lessons (not owned) and its bar.
struct t_lessonlevel {
    t_object *header;
    t_linklist *lessons;
    t_object *bar;
};

struct t_lessonbrowser {
    t_object ob;
    t_linklist *filtered; // the lessons of the topic, not owned
    t_object *patcher;
    t_object *view;
    t_rect rect;
    t_lessonlevel levels[3];
    t_object *topiclabel;
    t_object *topicmenu;
    t_object *listbox;
    t_object *ownerpatcherview;
    t_symbol *topic; // the empty symbol for every topic
    LessonBubble *bubble;
};

KIV_EXTERN_C_BEGIN
// Registers "lessonbrowser", "lessonbrowserglobal" and the lesson list and
// topic menu boxes, translates the level headers, installs the cleanup.
KIV_API void lessonbrowser_initclass(void);
// Re-reads every lesson, later, on the main thread.
KIV_API void lessonbrowser_harvestlessons(void);
// The translated text of a lesson state; the empty text for other numbers.
KIV_API const char *lesson_statetext(long state);
KIV_API t_lessonbrowser *lessonbrowser_new(void);
KIV_API void lessonbrowser_free(t_lessonbrowser *x);
KIV_EXTERN_C_END

// The catalogue: every lesson found, in lesson order (null before the first
// discovery); a lesson's cover image (null for none).
t_linklist *lessonbrowser_lessons(void);
t_jsurface *lessonbrowser_coverimage(t_lesson *lesson);
// Nonzero when lesson a belongs before lesson b.
t_atom_long lessonbrowser_sort(void *a, void *b);
// Discovery over the packages' "lessons" folders, and over given folders
// (which the suites and the bench name directly).
void lessonbrowser_findlessons(void);
void lessonbrowser_findlessons_in(const int16_t *folders, long count);
// Frees the lessons and their images.
void lessonbrowserglobal_cleanup(void);
// The known lessons, loaded from and saved to the simple preferences.
void lessonbrowser_getknownlessons(void);
void lessonbrowser_saveknownlessons(void);

// A browser's parts: its level's lessons, its layout and re-filtering (the
// notifications call these).
void lessonbrowser_filter(t_lessonbrowser *x);
void lessonbrowser_updatelevel(t_lessonbrowser *x, long level);
void lessonbrowser_resized(t_lessonbrowser *x);
// Rebuilds the levels, lays the boxes out and refreshes the list: the
// browser's "refresh".
void lessonbrowser_refresh(t_lessonbrowser *x);
// The level header's text as shown, quotes included.
const char *lessonbrowser_levelheader(long level);

// The Lessons tab of a patcher window's drawer: a browser shown there.
t_object *lessonbrowser_drawerview(t_object *patcherview);
// Window ▸ Lessons: the browser's own window, made once and brought forward.
void lessonbrowser_showwindow(void);
t_lessonbrowser *lessonbrowser_windowbrowser(void);
// The file browser's window on a mode ("pman": the package store), which
// the application hands over at start-up for the command "searchlessons".
typedef void (*t_lessonbrowser_showbrowser)(t_symbol *kind, t_symbol *selector, long argc, t_atom *argv);
void lessonbrowser_setbrowserwindow(t_lessonbrowser_showbrowser fn);
