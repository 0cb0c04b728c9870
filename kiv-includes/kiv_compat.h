/* Small accessors that older external objects call: creating objects of
   old-style and named classes, logical time as an integer, the default
   path, the application's version word and the event number. */
#ifndef KIV_COMPAT_H
#define KIV_COMPAT_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* A new instance of the old-style class whose installed message list is
   `list`, or null. */
KIV_API void *newobject(t_messlist *list);
/* The object made by sending name with the atoms to the object-creation
   receiver, or null. */
KIV_API void *newinstance(t_symbol *name, short argc, t_atom *argv);

/* The calling thread's logical time in whole milliseconds (truncated). */
KIV_API long getschedtime(void);
KIV_API long gettime(void);
/* Always 0. */
KIV_API long getexttime(void);
/* The logical time of the scheduler that serves the object, in ms. */
KIV_API double gettime_forobject(t_object *x);

/* The default path id. */
KIV_API short defvolume(void);

/* The application's version word, sign-extended (0 until the shell sets it). */
KIV_API long kivversion(void);
/* Keeps the low 16 bits of version as the version word. */
KIV_API void kivversion_set(long version);
/* Sets the version word from the application's version text "major.minor.
   revision" (first × 256 + second × 16 + third; 2074 when that gives 0). */
KIV_API void get_kivversion(void);

/* The serial number of the calling thread's current event context; 0 when
   it has none. */
KIV_API long evnum_get(void);
/* Does nothing: event numbers advance with the event contexts. */
KIV_API void evnum_incr(void);

/* Entry points of older systems that this one no longer has: each reports
   through bug that it is not supported and does nothing else. */
KIV_API void plug_setloopfun(method fn);
KIV_API void CopyFromGWorld(void);
KIV_API void *GWorldFromPict(void);
KIV_API void drawstr(const char *text);

/* The host-device mode's entries: initialising does nothing; idling serves
   one element of the main thread's queue. */
KIV_API void kft_init(void);
KIV_API void kft_idle(void);

KIV_EXTERN_C_END

#endif
