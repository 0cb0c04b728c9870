// The plug-in wrapper: the kernel's host for one audio plug-in instance,
// made by name ("nobox", "jpluginwrapper") by an outside plug-in host
// object, which then drives it with direct method calls. Plug-ins are found
// through the per-format lists that the scanner program writes into the
// preferences folder.
#pragma once

#include "kiv.h"

// Makes the module's format manager and preset-format table and registers
// the class.
void jpluginwrapper_initclass(void);

// The MIDI buffer that perform hands to the plug-in, from the items of the
// owner's queue (status, data 1, data 2, then 0): program changes and
// channel pressure take 2 bytes, everything else 3. For the suites.
namespace juce
{
class MidiBuffer;
}
void jpluginwrapper_midifromqueue(struct _lockfreequeue *q, juce::MidiBuffer &midi);
void jpluginwrapper_miditoqueue(const juce::MidiBuffer &midi, struct _lockfreequeue *q);
