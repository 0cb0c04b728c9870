// The standard MIDI file object "jmidifile" (nobox): one sequence in
// memory, read from and written to standard MIDI files, edited in time and
// assembled from recorded bytes. Driven by messages: "read" (name, path),
// "write" (name, path, multi-track flag), "getnumevents", "getevent"
// (index, t_midifile_event *), "delayevents", "scaleevents" and
// "setinitialdelay" (each with the address of a double), "clear" and
// "addbyte" (t_midifile_byte *).
#pragma once

#include "kiv.h"

#include <cstdint>

struct t_midifile_event {
    double time; // ms
    int64_t length;
    const uint8_t *bytes;
};

struct t_midifile_byte {
    double time; // ms
    uint8_t byte;
};

void jmidifile_initclass(void);
