// What the MIDI boxes share: the binding of a box to a port of the driver
// layer and a channel, the port lookups, and the bases of the channel-message
// input and output boxes.
#pragma once

#include "objects/objects.h"
#include "objects/objects_seams.h"

#include "kiv_through.h"

#include <cstdint>

namespace objects
{

enum { MIDI_OUTPUT = 0, MIDI_INPUT = 1 };

// The record every MIDI box begins with.
struct t_midicommon {
    t_object ob;
    t_object *pluginterface;
    t_midiportinfo *port;
    t_through *inchannel; // input boxes only
    t_scheduler *scheduler;
    long direction;
    long portnumber; // id + 1; 0 none
    int16_t channel;
    int16_t letter;
    int16_t savedletter;
    char enabled;
    char matchport;
    char allports;
    signed char portmode; // 1 all ports, 0 none or named, -1 by channel
};

// Port lookups over the driver layer's ports of a direction; null when missing.
t_midiportinfo *midiport_fromid(long id, long direction);
t_midiportinfo *midiport_fromletter(long letter, long direction);
// The n-th port (from 0) not marked for deletion.
t_midiportinfo *midiport_fromindex(long n, long direction);
t_midiportinfo *midiport_fromoffset(long offset, long direction);
// substring 1: the first port whose name contains text; 0: the exact name.
t_midiportinfo *midiport_fromname(const char *text, long direction, bool substring);
// The port whose packets carry this scheduler record.
t_midiportinfo *midiport_fromrecord(const t_midiport *record, long direction);
// 16 per port of the direction, 16 when there is none.
long midiport_channels(long direction);

// The creation function of a MIDI class: (port id, first number, second
// number, count of numbers, port letter, port found) -> the new box or null.
using t_midicreate = void *(*)(long id, long first, long second, long count, long letter, long found);
// Parses MIDI box arguments and calls create; null, after "%s: bad
// argument", when they do not parse.
void *getmidiargs(t_midicreate create, long direction, const char *classname, long argc, t_atom *argv);

void midicommon_setup(t_midicommon *x, long id, long channel, long letter, long found, long direction);
void midicommon_free(t_midicommon *x);
// With a plug-in interface and no port, asks the interface for one.
void midicommon_askport(t_midicommon *x);
// The port whose channel offset covers the channel (counted from 1).
t_midiportinfo *midicommon_portforchannel(t_midicommon *x, long channel);
// The messages and attributes of the binding ("enable", "port", "anything",
// the port-deleted pair of the direction, the do-nothing menu, `name`, `matchport`).
void midicommon_addmethods(t_kivclass *c, long direction);
// Replaces the do-nothing menu methods by the port menu.
void midicommon_ui_initclass(t_kivclass *c);

// ---------------------------------------------------------------- input base

struct t_stdin {
    t_midicommon mc;
    void *left, *middle, *chan;
    char numberfirst;
    char programs; // the value counts from 1
    t_atom_long match;
};

void stdin_new(t_stdin *x, long id, long channel, long letter, long found, bool middle);
void stdin_setmatch(t_stdin *x, t_atom_long n);
void stdin_addmethods(t_kivclass *c, bool twobytes);
void stdin_free(t_stdin *x);
void stdin_sendinput(t_scheduler *s, t_midiparse *parse, t_midiport *port, unsigned char *bytes);
void stdin_handlemapping(t_midiparse *parse, t_midiport *port, unsigned char *bytes);

// ---------------------------------------------------------------- output base

struct t_stdout {
    t_midicommon mc;
    int16_t status;
    int16_t data;
    unsigned char base;
    unsigned char count;
    unsigned char order; // 1: the stored byte first
};

void stdout_setup(t_stdout *x, long id, long channel, long letter, long found, long base, long order,
                  long count, long inlets);
void stdout_addmethods(t_kivclass *c, bool datainlet);
void stdout_int(t_stdout *x, t_atom_long v);
void stdout_data(t_stdout *x, t_atom_long v);
void stdout_chan(t_stdout *x, t_atom_long c);

// ---------------------------------------------------------------- the classes

void midiin_sendinput(long kind, t_scheduler *s, t_midiparse *parse, t_midiport *port, unsigned char *bytes,
                      long length, double time);

t_kivclass *bendin_getclass();
t_kivclass *bendout_getclass();
t_kivclass *ctlin_getclass();
t_kivclass *ctlout_getclass();
t_kivclass *midiin_getclass();
t_kivclass *notein_getclass();
t_kivclass *noteout_getclass();
t_kivclass *midiout_getclass();
t_kivclass *pgmin_getclass();
t_kivclass *pgmout_getclass();
t_kivclass *polyin_getclass();
t_kivclass *polyout_getclass();
t_kivclass *rtin_getclass();
t_kivclass *sysexin_getclass();
t_kivclass *touchin_getclass();
t_kivclass *touchout_getclass();

void bendin_initclass();
void bendout_initclass();
void ctlin_initclass();
void ctlout_initclass();
void midiin_initclass();
void notein_initclass();
void noteout_initclass();
void midiout_initclass();
void pgmin_initclass();
void pgmout_initclass();
void polyin_initclass();
void polyout_initclass();
void rtin_initclass();
void sysexin_initclass();
void touchin_initclass();
void touchout_initclass();

} // namespace objects
