/* Class categories (the "oblist" message), the legacy constructor class
   "#N" that turns the object lines of old patcher files into objects, and
   entries of the external-object interface kept only so that old externals
   still load. Main thread. */
#ifndef KIV_CLASSINFO_H
#define KIV_CLASSINFO_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _clock;

/* ---------------------------------------------------------------- class categories */

/* A new array of the category names, sorted ignoring case (the caller frees
   it); *count 0 and no array when there are none. */
KIV_API void finder_getcategories(long *count, t_symbol ***categories);
/* A new array of the category's class names, sorted ignoring case; *count
   0 when the category is unknown or empty. Returns the count. */
KIV_API long finder_getclasses(t_symbol *category, long *count, t_symbol ***classes);
/* Kept for compatibility; does nothing. */
KIV_API void finder_addclass(void);
/* The kiv messages "oblist" (category, class name) and "findertest". */
KIV_API void finder_oblist(t_object *x, t_symbol *s, long argc, t_atom *argv);
KIV_API void finder_test(t_object *x);

/* ---------------------------------------------------------------- legacy constructors */

/* Null: the start-up defines "#N" through c_qnew. */
KIV_API t_kivclass *qnew_getclass(void);
/* Defines the class "#N" and its creation messages (used as the definition
   function of qnewobj_init). */
KIV_API void c_qnew(void);
/* Defines "#N" through c_qnew (unless qnew_getclass answers a class), makes
   its instance the object-creation receiver and binds it to "#N". Once, at
   the end of start-up, after the built-in classes are registered, so that
   none of them takes a legacy message as its constructor. */
KIV_API void qnew_init(void);
/* The "vtable" constructor: the object "table" made with the arguments. */
KIV_API void *vtable_new(t_symbol *name, long argc, t_atom *argv);

/* ---------------------------------------------------------------- obsolete entries */

KIV_API long qtimage_open(const char *name, short path, void **image, void *extra);
KIV_API long qtimage_getrect(void *image, void *rect);
KIV_API long qti_extra_matrix_get(void *extra, void *value);
KIV_API long qti_extra_matrix_set(void *extra, void *value);
KIV_API long qti_extra_pixelformat_get(void *extra, void *value);
KIV_API long qti_extra_pixelformat_set(void *extra, long value);
KIV_API long qti_extra_rect_get(void *extra, void *value);
KIV_API long qti_extra_rect_set(void *extra, void *value);
KIV_API long qti_extra_scalemode_get(void *extra, void *value);
KIV_API long qti_extra_scalemode_set(void *extra, long value);
KIV_API long qti_extra_time_get(void *extra, void *value);
KIV_API long qti_extra_time_set(void *extra, double value);
KIV_API long handle2tempfile(char **h, char *name, short *path);
KIV_API void *qti_extra_new(void);
KIV_API long qti_extra_flags_get(void *extra, long *flags);
KIV_API long qti_extra_flags_set(void *extra, long flags);
KIV_API void qti_extra_free(void *extra);
KIV_API void assist_string(short id, long msg, long arg, short firstin, short firstout, char *dst, ...);
KIV_API short textpreferences_default(void);
KIV_API long inisr_set(long value);
KIV_API long isr_set(long value);
KIV_API void post_displayrecent(void);
KIV_API long post_getpos(short *x, short *y);
KIV_API short rescopy(t_atom_long type, short id);
KIV_API long clock_getextfmt(void);
KIV_API long lockout_set(long value);
KIV_API long errorcount_get(void);
KIV_API void notify_free(t_object *x);
KIV_API void inspector_open(t_object *x, t_object *target, long flags);
KIV_API void sched_suspend(void);
KIV_API void sched_resume(void);
KIV_API void plug_init(void);
KIV_API void plug_free(void);
KIV_API void errorcount_set(long value);
KIV_API void wind_noworrymove(void *window);
KIV_API void collective_load(void *collective);
/* The same as clock_delay, clock_set and clock_unset. */
KIV_API void clock_xdelay(struct _clock *c, t_atom_long delay);
KIV_API void clock_xset(struct _clock *c, t_atom_long time);
KIV_API void clock_xunset(struct _clock *c);

KIV_EXTERN_C_END

#endif
