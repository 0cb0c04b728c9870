// The base of the components a controller puts at the left of a result row
// (the play circle among them); a row given a new row index calls
// initializePreview after setting the component's ID to the row's file name.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PreviewComponent : public juce::Component
{
  public:
    virtual void initializePreview() {}
};
