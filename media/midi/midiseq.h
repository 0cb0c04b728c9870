// The MIDI sequencer box "seq": records raw MIDI bytes with their times,
// plays them back at a chosen speed or driven by ticks, and reads and
// writes standard MIDI files (through a jmidifile) and its own text format.
#pragma once

#include "kiv.h"

typedef struct _midiseq t_midiseq;

void midiseq_initclass(void);
// 0 when the name was found as a "Midi" or "TEXT" file and read, else 1.
long midiseq_locate(t_midiseq *x, t_symbol *name);
void midiseq_int(t_midiseq *x, t_atom_long byte);
void midiseq_stop(t_midiseq *x);
void midiseq_free(t_midiseq *x);
