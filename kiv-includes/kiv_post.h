/* Posting: how the kernel and every object report to the user. A post is one
   line with a level, optionally tied to the object that posts it; every line
   goes to the console through object_poststring, from any thread. cpost
   writes to the system log (standard error) instead. */
#ifndef KIV_POST_H
#define KIV_POST_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* Levels handed to the console with each line. */
enum {
    POST_LEVEL_POST = 0,
    POST_LEVEL_ERROR = 1,
    POST_LEVEL_WARN = 2,
    POST_LEVEL_BUG = 3,
    POST_LEVEL_FORWARD = 4 /* probes: the console asks the poster for the object to show */
};

/* Row flags: 7 marks a complete line, 23 dictionary text. */
enum {
    POST_FLAG_ENDLINE = 0x01,
    POST_FLAG_CONTINUE = 0x02,
    POST_FLAG_SHOW = 0x04,
    POST_FLAG_CLOSEOTHER = 0x08,
    POST_FLAG_DICTIONARY = 0x10,
    POST_FLAGS_LINE = 7,
    POST_FLAGS_DICTIONARY = 23
};

/* Size of the line buffer of the formatting calls: lines are cut to one less. */
#define POST_LINE_SIZE 2048

#if defined(__GNUC__)
#define KIV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KIV_PRINTF(fmt, args)
#endif

/* printf-style lines without a poster, at levels post, error, warning, bug.
   Formatted into a 2,048-byte buffer on the caller's stack and handed once,
   unchanged, to the console. */
KIV_API void post(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_API void error(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_API void warn(const char *fmt, ...) KIV_PRINTF(1, 2);
KIV_API void bug(const char *fmt, ...) KIV_PRINTF(1, 2);

/* The same for a poster (may be null): the console shows the poster's answer
   to "postname", else its class name. */
KIV_API void object_post(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_API void object_error(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_API void object_warn(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_API void object_bug(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);

/* Posts the text as a normal line, as post("%s", text). */
KIV_API void poststring(const char *text);
/* Posts the text of one atom as a normal line; nothing for an atom without
   a text form. */
KIV_API void postatom(const t_atom *a);
/* Posts an empty normal line. */
KIV_API void xsetpost(void);
/* Posts the dictionary's text form, uncut, as one row for `x`. */
KIV_API void object_postdictionary(t_object *x, struct _dictionary *d);
/* Posts the dictionary's JSON text as a normal line (cut like any line). */
KIV_API void postdictionary(struct _dictionary *d);

/* Posts the symbol's text for `x` as an error or a normal line on the main
   thread: at once when called there, else queued (and dropped when `x` is
   freed first). */
KIV_API void error_sym(t_object *x, t_symbol *s);
KIV_API void post_sym(t_object *x, t_symbol *s);

/* Writes a line to the system log (standard error) unless KIV_LOGGING is
   exactly "disabled" at the first call. Adds no newline. */
KIV_API void cpost(const char *fmt, ...) KIV_PRINTF(1, 2);

/* The console hand-off that every line goes through, from any thread.
   `x` may be null. The text loses its trailing line ends in place. */
KIV_API void object_poststring(t_object *x, long kind, long flags, char *text);
/* Called when an object marked for a console purge is freed: rows lose their
   object by the free notification instead, so there is nothing to do. */
KIV_API void object_consolepurge(t_object *x);
/* Shows an error in the message bar of the window of x's patcher; an
   ordinary error of x when it lies in no patcher. */
KIV_API void object_error_obtrusive(t_object *x, const char *fmt, ...) KIV_PRINTF(2, 3);

/* -1 undecided, 1 cpost is silent, 0 cpost writes. Decided at the first cpost. */
extern KIV_API int32_t gDisableCpost;
/* When nonzero, the console hand-off also writes every line to the system log. */
extern KIV_API char g_kiv_mirrortoconsole;

KIV_EXTERN_C_END

#endif
