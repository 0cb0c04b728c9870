// What the MIDI layer's files share beyond the exported functions.
#pragma once

#include "kiv_midi.h"

namespace media
{

// The port record that holds a scheduler record (its `input`).
t_midiportinfo *port_of_record(t_midiport *record);

} // namespace media
