// What the application class offers the rest of the program: following
// whether the process is in the foreground (hiding the temporary windows
// when it goes to the background), the component under a screen point, the
// toolkit file of a path id and name, the fonts that ship with the program
// and its packages, and the host application's version.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kiv
{

using ComponentPredicate = std::function<bool(juce::Component *)>;

// One keyboard-focus change: acts only when the process went to the
// foreground or the background since the last one (`inBackground` is the
// application's record of that). Going to the background hides the
// temporary windows before the windows hear of it.
void processFocusChanged(bool foreground, bool &inBackground);
// Hides every top-level window whose peer is a temporary one (menus,
// pop-ups, bubbles).
void hideAllTemporaryWindows();
// The deepest visible component under the screen point that `accept`
// takes, searched only within the frontmost top-level window containing
// the point; null when none.
juce::Component *findAcceptableComponentAt(juce::Point<int> screen, const ComponentPredicate &accept);
// The same search below `c`, with the point in c's own coordinates.
juce::Component *getAcceptableComponentAt(juce::Component *c, juce::Point<int> local,
                                          const ComponentPredicate &accept);
// The file of an existing name in the folder of a path id (the folder itself
// for an empty name); an empty file when either is unknown.
juce::File getJuceFileFromKivPath(short path, const char *name);
// Lets the toolkit find the fonts of the "fonts" folder of the support
// folder and of every package.
void addPrivateFonts();

} // namespace kiv

// The host application's major version from the text its start-up binds to
// "##TarnVersionString##" (at most two leading digits): 0, or -1 when there
// is no such text or no number in it.
KIV_EXTERN_C_BEGIN
KIV_API long tarn_major_version(int64_t *major);
KIV_EXTERN_C_END
