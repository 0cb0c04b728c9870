/* Event contexts: the cause of the work the calling thread is doing (a
   click, a key, a queued element, a clock, a MIDI packet, the loading of a
   patcher). Contexts nest per thread, each pointing to the one it
   interrupted, and carry a process-wide serial number that lets receivers
   recognise repeated deliveries of one event. Records come from a pool of
   256 shared by all threads; beyond that they are allocated one by one. */
#ifndef KIV_EVENTCONTEXT_H
#define KIV_EVENTCONTEXT_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef struct _eventcontext {
    t_atom_long kind;    /* EVENTCONTEXT_CLASS_... */
    t_atom_long variant; /* EVENTCONTEXT_VARIANT_... */
    void *source;        /* supplied by the opener, 0 for most kinds */
    t_object *object;    /* the object the event is about, or null */
    t_atom_long serial;  /* 32-bit process-wide counter, sign-extended; the first is 1 */
    struct _eventcontext *previous;
    int32_t inuse; /* 1 while a pooled record is taken */
} t_eventcontext;

/* Kinds. Other values in use print as "class_other": 9 parameter changes,
   10 pasting, 11 time-source ticks, 12 help, 14 background tasks, 16
   parameter-mapping gestures. */
enum {
    EVENTCONTEXT_CLASS_UNKNOWN = 0,
    EVENTCONTEXT_CLASS_STARTUP = 1,
    EVENTCONTEXT_CLASS_UI = 2,
    EVENTCONTEXT_CLASS_QUEUE = 3,
    EVENTCONTEXT_CLASS_SCHEDULER = 4,
    EVENTCONTEXT_CLASS_SYSQUEUE = 5,
    EVENTCONTEXT_CLASS_AUDIO = 6,
    EVENTCONTEXT_CLASS_MIDI = 7,
    EVENTCONTEXT_CLASS_LOADING = 8
};

enum {
    EVENTCONTEXT_VARIANT_NONE = 0,
    EVENTCONTEXT_VARIANT_COMMAND = 0x100,
    EVENTCONTEXT_VARIANT_MOUSE = 0x200,
    EVENTCONTEXT_VARIANT_KEYBOARD = 0x300,
    EVENTCONTEXT_VARIANT_ENTERTEXT = 0x301,
    EVENTCONTEXT_VARIANT_PAINT = 0x302,
    EVENTCONTEXT_VARIANT_WINDOW = 0x303,
    EVENTCONTEXT_VARIANT_CONSTRUCTION = 0x400,
    EVENTCONTEXT_VARIANT_LOADBANG = 0x401,
    EVENTCONTEXT_VARIANT_KIVTILDE = 0x402,
    EVENTCONTEXT_VARIANT_OKVD = 0x403
};

/* Number of pooled records. */
#define EVENTCONTEXT_POOLSIZE 256

/* Clears the pool. Once, during single-threaded start-up. */
KIV_API void eventcontext_startup(void);

/* A new context, now current on the calling thread; its previous field holds
   the context that was current. Must be paired with eventcontext_end on the
   same thread. */
KIV_API t_eventcontext *eventcontext_begin(t_atom_long kind, t_atom_long variant, void *source,
                                           t_object *object);
/* Makes the current context's previous one current and releases the record;
   with no current context it only clears the current context. */
KIV_API void eventcontext_end(void);

/* The calling thread's current context, or null. */
KIV_API t_eventcontext *eventcontext_get(void);
/* Makes `context` current (nothing is made or released) and returns the
   context that was current. */
KIV_API t_eventcontext *eventcontext_set(t_eventcontext *context);

/* A record, pooled when one is free, else allocated; not made current. Null
   only when memory is exhausted. */
KIV_API t_eventcontext *eventcontext_new(t_atom_long kind, t_atom_long variant, void *source,
                                         t_object *object);
/* A pooled record is marked free, any other is released. Null is ignored. */
KIV_API void eventcontext_free(t_eventcontext *record);

/* Clears the object field of every context on the calling thread's chain
   that names `object`, so that no context refers to a freed object. */
KIV_API void eventcontext_purge(t_object *object);

/* The names the event reporter prints: "class_..." and "variant_...". */
KIV_API const char *eventcontext_kindname(t_atom_long kind);
KIV_API const char *eventcontext_variantname(t_atom_long variant);

/* Registers the box class "eventreporter" (one outlet; any message makes it
   output "event" with kind, variant, source, class, file and project). */
KIV_API void eventreporter_init(void);

KIV_EXTERN_C_END

#endif
