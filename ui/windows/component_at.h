// The component under a screen point that a caller takes: the search the
// application's drops and the tours' clicks share.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kiv
{

using ComponentPredicate = std::function<bool(juce::Component *)>;

// The deepest visible component under the screen point that `accept`
// takes, searched only within the frontmost top-level window containing
// the point; null when none.
juce::Component *findAcceptableComponentAt(juce::Point<int> screen, const ComponentPredicate &accept);
// The same search below `c`, with the point in c's own coordinates.
juce::Component *getAcceptableComponentAt(juce::Component *c, juce::Point<int> local,
                                          const ComponentPredicate &accept);

} // namespace kiv
