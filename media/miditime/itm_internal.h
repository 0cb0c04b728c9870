// The records of time sources and their tasks, shared by the time sources,
// the time units and the time objects.
#pragma once

#include "kiv.h"
#include "kiv_itm.h"

#include <map>
#include <vector>

struct _itm {
    t_object ob;
    t_symbol *name;
    std::vector<t_itmclock *> *regular;   // one-shot tasks, by due tick
    std::vector<t_itmclock *> *permanent; // the default event list
    t_scheduler *scheduler;
    double starttime;  // scheduler ms at the last start, seek or tempo change
    double startticks; // the position then
    double curtaskticks;
    t_clock *regclock;
    t_clock *permclock;
    t_atom_long running;
    t_atom_long tasklimit;
    t_itmclock *lastperm;
    char debug;
    double tempo;
    double ticksperms, mspertick;
    t_atom_long numerator, denominator;
    std::map<t_symbol *, std::vector<t_itmclock *>> *eventlists;
    std::vector<t_itmclock *> *current;
    char eventlistseek;
    char taskseek;
    alignas(8) unsigned char sync[128];
    t_atom_long references;
    double regtarget, permtarget;
    t_itm_clocksource *clocksource;
    t_symbol *clocksourcename;
    double origin_ticks;
    t_atom_long origin_bar, origin_beat;
    double origin_units;
    char resetbarcount;
    double lasttempo;
    char sigchanged;
    double runlimit; // the position (+1 tick) up to which permanent tasks ran
    long intask;     // inside a task of this source: the position is its due tick
    t_object *obex;
};

struct _itmclock {
    t_object ob;
    double due;
    t_itmclock_fn fn;
    void *value;
    t_object *owner;
    long permanent;
    double quantum;
    t_symbol *eventlist;
    t_itm *source;
    t_object *object;
    long runningatinstall;
    std::vector<t_itmclock *> *installed; // the list that holds it, or null
};

namespace media
{
// A whole number of a value that may be huge or not a number: clamped to
// the range of a long, 0 for not a number.
inline t_atom_long whole(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return t_atom_long(9.2e18);
    if (v <= -9.2e18)
        return -t_atom_long(9.2e18);
    return t_atom_long(v);
}

// The time objects' class, made with the time sources.
void time_initclass();
} // namespace media
