// The message debugger's window: the message stack of the main thread,
// newest first (sender, receiver, message), with Step and Continue. It
// comes forward each time the debugger stops; closing it while stopped
// continues, so nothing is left waiting in the nested loop.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv
{

class MessageStackComponent : public juce::Component, private juce::Timer
{
  public:
    MessageStackComponent();
    void paint(juce::Graphics &g) override;
    void resized() override;
    // The stack's lines, newest first: "<sender> -> <receiver>: <message>".
    static juce::StringArray stackLines();

  private:
    void timerCallback() override;

    juce::TextButton step{"Step"}, proceed{"Continue"};
    juce::StringArray shown;
};

} // namespace kiv

// Shows the window (made on first use) and brings it forward.
void debuggerwindow_show(void);
void debuggerwindow_close(void);
