// The benches that need the toolkit keep it up for the whole process: shut
// down among the exit's statics it deletes its singletons after the objects
// they point into are gone, and the bench crashes once its figures are out.
#pragma once

#include "ui/windows/x11_atoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivbench
{

inline void keep_toolkit()
{
    windows_seed_atoms();
    static auto *toolkit = new juce::ScopedJuceInitialiser_GUI();
    (void)toolkit;
}

} // namespace kivbench
