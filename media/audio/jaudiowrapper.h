// The audio-device wrapper: the device types the toolkit offers here
// ("jaw_typelist") and one wrapper per outside audio-driver object
// ("jaudiowrapper"), which lists a type's devices, rates and sizes, opens an
// input and an output device with all their channels and calls the owner's
// io function once per hardware buffer on the device's thread.
#pragma once

#include "kiv.h"

namespace juce
{
class AudioIODeviceType;
}

// Makes the module's device manager and types and registers both classes;
// the quit task frees them again.
void jaudiowrapper_initclass(void);
void jaudiowrapper_shutdown(void);

// Adds a device type to the module's list (it takes ownership); for the
// suites, which run where there is no sound card. Call after the classes are
// registered.
void jaudiowrapper_addtype(juce::AudioIODeviceType *type);

typedef void (*t_jaw_iofn)(t_object *owner, const float *const *ins, long nins, float *const *outs,
                           long nouts, long frames);
typedef void (*t_jaw_hwfn)(t_object *owner);
