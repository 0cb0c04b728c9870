/* Musical time: time sources (`itm`), tasks due at tick positions of a
   source (`itmclock`), clock sources that drive them, the time units
   ("4n", "1.2.0", "00:01:30.250", "250 ms" ...) and time objects (`time`),
   which back the time-valued attributes of objects. Ticks count 480 to the
   quarter note. Everything runs on the thread of the source's scheduler. */
#ifndef KIV_ITM_H
#define KIV_ITM_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef struct _itm t_itm;
typedef struct _itmclock t_itmclock;
typedef struct _itm_clocksource t_itm_clocksource;
typedef struct _timeobject t_timeobject;

/* A clock source: the functions a provider fills in. Each is called with
   the clock source, the time source, and its out-values. */
struct _itm_clocksource {
    t_object ob;
    void (*getticks)(t_itm_clocksource *c, t_itm *source, double *ticks);
    void (*getstate)(t_itm_clocksource *c, t_itm *source, long *state);
    t_symbol *name;
    void *provider;
    void (*gettempo)(t_itm_clocksource *c, t_itm *source, double *tempo);
    void (*gettimesignature)(t_itm_clocksource *c, t_itm *source, long *numerator, long *denominator);
    void (*getsr)(t_itm_clocksource *c, t_itm *source, double *sr);
};

/* A task's function: function(owner, 0, object). */
typedef void (*t_itmclock_fn)(t_object *owner, void *zero, t_object *object);

/* ---------------------------------------------------------------- sources */

KIV_API void itm_initclass(void);
KIV_API t_itm *itm_new(t_symbol *name, t_object *scheduler, t_symbol *clocksource);
KIV_API t_itm *itm_getglobal(void);
KIV_API t_itm *itm_getnamed(t_symbol *name, t_object *scheduler, t_symbol *defaultclocksource, long create);
KIV_API t_itm *itm_getfromarg(t_object *object, t_symbol *name);
KIV_API void itm_reference(t_itm *source);
KIV_API void itm_dereference(t_itm *source);
KIV_API t_symbol *itm_getname(t_itm *source);
KIV_API long itm_getstate(t_itm *source);
KIV_API double itm_getticks(t_itm *source);
KIV_API double itm_gettempo(t_itm *source);
KIV_API double itm_getsr(t_itm *source);
KIV_API void itm_gettimesignature(t_itm *source, long *numerator, long *denominator);
KIV_API double itm_gettime(void);
KIV_API void itm_setresolution(double ticks);
KIV_API double itm_getresolution(void);
KIV_API void itm_pause(t_itm *source);
KIV_API void itm_resume(t_itm *source);
KIV_API void itm_seek(t_itm *source, double oldticks, double newticks);
KIV_API void itm_settimesignature(t_itm *source, long numerator, long denominator);
/* bar or tick not -1: that becomes the origin of the bar grid. */
KIV_API void itm_settimesignature_base(t_itm *source, long numerator, long denominator, long bar, double tick);
KIV_API void itm_sync(t_itm *source);
KIV_API double itm_nextbeat(t_itm *source);
KIV_API double itm_nextunit(t_itm *source, double unit);
KIV_API void itm_dump(t_itm *source);
/* The source's own state and scheduler, for clock-source providers. */
KIV_API long itm_isrunning(t_itm *source);
KIV_API t_object *itm_getscheduler(t_itm *source);
/* The 128-byte record published for an outside plug-in host. */
KIV_API void *itm_getsyncrecord(t_itm *source);
KIV_API void itm_syncproc(void *record);

/* Bars, beats and units: relative to the bar grid's origin for locations,
   absolute and 0-based for durations. */
KIV_API void itm_tickstobarbeatunits(t_itm *source, double *bars, double *beats, double *units, long location,
                                     double ticks);
KIV_API void itm_barbeatunitstoticks(t_itm *source, double bars, double beats, double *ticks, long location,
                                     double units);
KIV_API void itm_tickstobarbeatunits_timesig(double ticks, long numerator, long denominator, double *bars,
                                             double *beats, double *units, long location);
KIV_API void itm_barbeatunitstoticks_timesig(double bars, double beats, double units, long numerator,
                                             long denominator, double *ticks, long location);

/* ---------------------------------------------------------------- clock sources */

KIV_API t_itm_clocksource *itm_clocksource_getnamed(t_symbol *name, long create);
KIV_API void itm_getclocksources(long *count, t_symbol ***names);

/* ---------------------------------------------------------------- event lists */

KIV_API void itm_switcheventlist(t_itm *source, t_symbol *name);
KIV_API void itm_eventlistseek(t_itm *source);
KIV_API void itm_deleteeventlist(t_itm *source, t_symbol *name);
KIV_API void itm_geteventlistnames(t_itm *source, long *count, t_symbol ***names);

/* ---------------------------------------------------------------- tasks */

KIV_API t_itmclock *itmclock_new(t_object *owner, t_object *object, t_itmclock_fn fn, void *value, long permanent);
KIV_API void itmclock_set(t_itmclock *task, t_itm *source, t_symbol *eventlist, double tick);
KIV_API void itmclock_delay(t_itmclock *task, t_itm *source, t_symbol *eventlist, double quantum, double delta);
KIV_API void itmclock_unset(t_itmclock *task);
KIV_API double itmclock_gettick(t_itmclock *task);

/* ---------------------------------------------------------------- time units */

/* Parse flags, the same as the time-object flags. */
enum {
    TIME_FLAGS_LOCATION = 0x1,
    TIME_FLAGS_TICKSONLY = 0x2,
    TIME_FLAGS_FIXEDONLY = 0x4,
    TIME_FLAGS_USECLOCK = 0x10,
    TIME_FLAGS_TICKFN = 0x20,
    TIME_FLAGS_FIXED = 0x40,
    TIME_FLAGS_PERMANENT = 0x80,
    TIME_FLAGS_CHECKSCHEDULE = 0x400,
    TIME_FLAGS_NOUNITS = 0x1000,
    TIME_FLAGS_BBUSOURCE = 0x2000,
    TIME_FLAGS_POSITIVE = 0x4000
};

typedef struct _itm_bbu {
    t_atom_long bars, beats, units;
} t_itm_bbu;

/* 0, or -1 for no atoms or a form that is not a time value (the outputs
   are then not to be used). */
KIV_API long itm_parse(t_itm *source, long argc, t_atom *argv, long flags, double *ticks, double *ms,
                       t_symbol **unit, t_itm_bbu *bbu, long *bbuflag);
/* Allocates *argv (sysmem_freeptr) and fills it with the value in the unit. */
KIV_API void itm_format(t_itm *source, long flags, t_symbol *unit, long *argc, t_atom **argv, double ms,
                        double ticks);
KIV_API long itm_validunit(t_symbol *unit);
KIV_API long itm_isunitfixed(t_symbol *unit);
KIV_API double itm_tickstoms(t_itm *source, double ticks);
KIV_API double itm_mstoticks(t_itm *source, double ms);
KIV_API double itm_sampstoms(t_itm *source, double samples);
KIV_API double itm_mstosamps(t_itm *source, double ms);
KIV_API double itm_tickstosamps(t_itm *source, double ticks);
/* The note value of the table whose ticks equal the whole ticks, else the
   next larger one; null above 2880. */
KIV_API t_symbol *itm_notevalue_fromticks(double ticks, double *found);
/* The table's ticks of a note value name; 0 when it has none. */
KIV_API double itm_notevalue_toticks(t_symbol *name);

/* ---------------------------------------------------------------- time objects */

KIV_API void class_time_addattr(t_kivclass *c, const char *name, const char *label, long flags);
KIV_API t_timeobject *time_new(t_object *owner, t_symbol *name, method fn, long flags);
KIV_API t_timeobject *time_new_custom(t_object *owner, t_symbol *name, method fn, long flags, void *value);
KIV_API t_timeobject *time_getnamed(t_object *owner, t_symbol *name);
KIV_API void *time_getowner(t_timeobject *x);
KIV_API t_itm *time_getitm(t_timeobject *x);
KIV_API long time_setvalue(t_timeobject *x, t_symbol *selector, long argc, t_atom *argv);
KIV_API double time_getticks(t_timeobject *x);
KIV_API double time_getms(t_timeobject *x);
KIV_API t_symbol *time_getunit(t_timeobject *x);
KIV_API void time_schedule(t_timeobject *x, t_timeobject *quantize);
KIV_API void time_mayschedule(t_timeobject *x, t_timeobject *quantize);
KIV_API void time_schedule_limit(t_timeobject *x, t_timeobject *quantize);
KIV_API void time_now(t_timeobject *x, t_timeobject *quantize);
KIV_API void time_stop(t_timeobject *x);
KIV_API void time_tick(t_timeobject *x);
KIV_API double time_calcquantize(t_timeobject *x, t_itm *source, t_timeobject *quantize);
KIV_API void time_listen(t_timeobject *x, t_symbol *attribute);
KIV_API void time_getphase(t_timeobject *x, double *phase, double *slope, double *ticks);
KIV_API void time_setclock(t_timeobject *x, t_symbol *setclock);
KIV_API void time_enable_attributes(t_timeobject *x);
KIV_API long time_isfixedunit(t_timeobject *x);
KIV_API long time_iswaiting(t_timeobject *x);
KIV_API long itm_compare_times(t_itm *source, t_timeobject *a, t_timeobject *b);

KIV_EXTERN_C_END

#endif
