/* Window objects, the window list, untitled document names, alerts and the
   text editor window. A window object (class "jwind" in nobox, made with
   its owner as the first argument) stands for one top-level window of the
   toolkit; its owner (a patcher view, a text editor, a tool window) is its
   "assoc" and answers the window's questions: "okclose", "forbidclose",
   "refcountoverride", "hidewindow", "close", "saveto". Main thread.

   Without a display (no X server could be opened) window objects are made
   and answer as usual, but no toolkit window exists: "vis" shows nothing,
   "getrect" answers the rectangle last set, alerts answer as cancelled. */
#ifndef KIV_JWIND_H
#define KIV_JWIND_H

#include "kiv_jgraphics.h"
#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

struct _binbuf;

/* ---------------------------------------------------------------- window objects */

/* Registers "jwind" and the dormant "tarnwind" (nobox). */
KIV_API void jwind_initclass(void);
KIV_API void tarnwind_initclass(void);

/* The open window objects, the frontmost first. */
KIV_API long jwind_getcount(void);
KIV_API t_object *jwind_getat(long index);
/* The frontmost window object, or null. */
KIV_API t_object *jwind_gettopwindow(void);
KIV_API t_object *interface_gettopwindow(void);
/* Calls fn with every window object, the frontmost first, until it answers
   nonzero. */
KIV_API void windowlist_traverse(long (*fn)(t_object *window, void *data), void *data);
/* Nothing: the toolkit has no sub-windows to hide. */
KIV_API void windowlist_hidesubwindows(void);

/* One line of the Window menu: a window object and its title, read when
   the item is made. Free with windowitem_free. */
typedef struct _windowitem {
    t_object *window;
    t_symbol *title;
    char dirty;
} t_windowitem;
KIV_API t_windowitem *windowitem_new(t_object *window);
KIV_API void windowitem_free(t_windowitem *item);
/* Orders by title as people read them: without regard to case, and runs of
   digits by their value ("Untitled2" before "Untitled10"). */
KIV_API long windowitem_comparetitles(const t_windowitem *a, const t_windowitem *b);
/* The menu text: the title, with "*" in front when its document has
   unsaved changes. */
KIV_API void windowitem_makemenutitle(const t_windowitem *item, char *text, long size);
/* Asks the menu bar to rebuild its menus (the Window menu lists the
   windows). */
KIV_API void cocoa_utils_updatewindowsmenu(void);

/* The close path of a window ("close"): 0 when the window closed, 1 when it
   stays open (refused, cancelled or only hidden). */
KIV_API long jwind_close(t_object *window);
/* Hides every temporary window (at shutdown). */
KIV_API void jwind_close_temporaries(void);
/* Clears the "activewindow" attribute of the kiv receiver when it names the
   object. */
KIV_API void jwind_checkactive(t_object *window);
/* Re-applies the scroll-bar mode to every window. */
KIV_API void jwind_refreshscrollbarmode(void);
/* Tells every window's owner that the application became active (1) or
   inactive (0), by "processactive". */
KIV_API void jwind_notifyprocessactive(long active);

/* ---------------------------------------------------------------- untitled names */

/* "Untitled". */
KIV_API const char *jwind_getuntitledprefix(void);
/* "Untitled<n>" with the smallest n (from 1) not in use; n is in use from
   then on, until a window with that title goes away. */
KIV_API t_symbol *jwind_nextuntitled(void);
/* Marks n (1 or more) as in use, for a document that keeps its untitled
   name from elsewhere (a restored workspace). */
KIV_API void jwind_setuntitlednum_inuse(long n);
/* Frees the number of an untitled name ("Untitled<n>"); other names are
   ignored. */
KIV_API void jwind_releaseuntitled(t_symbol *name);

/* ---------------------------------------------------------------- alerts */

/* A modal alert over the window (null: over no window) with up to three
   buttons (a null or empty third title shows two). Answers 1 for the first
   button, 3 for the second, 2 for the third, 3 when dismissed with Escape;
   -1 at once while dialog suppression is on or without a display. */
KIV_API short cocoa_utils_advise(t_object *window, const char *message, const char *informative,
                                 const char *button1, const char *button2, const char *button3,
                                 long enabled1, long enabled2, long enabled3);

/* ---------------------------------------------------------------- the text editor */

/* Registers "jed" (nobox). */
KIV_API void jed_initclass(void);
/* A text editor window showing the UTF-8 text (null: empty) for the owner
   (null: none; an editor without an owner frees itself when its window
   closes). The window is open. */
KIV_API t_object *jed_new(const char *text, t_object *owner);
/* The old editor calls: an editor (its window not yet open) for the
   object; its text from size bytes of a handle, as UTF-8; its window
   opened. */
KIV_API t_object *ed_new(t_object *assoc);
KIV_API void ed_settext(t_object *ed, char **text, long size);
KIV_API void ed_vis(t_object *ed);
/* An empty editor window. */
KIV_API t_object *jed_open(void);
/* An editor window on the text of a message buffer. */
KIV_API t_object *jed_binbuf(struct _binbuf *b);
/* An editor window on a text file; null (after posting why) when the file
   cannot be read. */
KIV_API t_object *jed_openfile(const char *name, short path);

/* ---------------------------------------------------------------- start-up */

/* Registers the classes above, installs the text editor and window entries
   of the kernel's windows seam and notes once in the system log when no
   display can be opened. */
KIV_API void windows_init(void);
/* Takes every toolkit window down (the window objects stay, without
   windows) and frees the look and feel, before the toolkit goes away. */
KIV_API void windows_shutdown(void);
/* Nonzero when an X display is open, so that toolkit windows can be made. */
KIV_API long windows_havedisplay(void);

KIV_EXTERN_C_END

#endif
