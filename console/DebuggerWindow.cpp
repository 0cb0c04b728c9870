/*
 * Shows the debugger's message stack as text lines in one window and turns its two buttons into
 * debugger commands. A timer rereads the stack ten times a second and caches the lines; painting
 * uses only that cache and never walks the stack itself. The close button merely hides the window,
 * while debuggerwindow_close destroys it.
 */
#include "console/DebuggerWindow.h"

#include "kernel/console/msg_stack.h"
#include "kiv.h"
#include "kiv_atomtext.h"

#include <memory>

namespace kiv
{

namespace
{

class DebuggerWindow : public juce::DocumentWindow
{
  public:
    DebuggerWindow()
        : juce::DocumentWindow("Debugger", juce::Colours::white, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        // The window owns the component and deletes it. The false keeps it from resizing to fit
        // its content, since centreWithSize sets the size below.
        setContentOwned(new MessageStackComponent(), false);
        setResizable(true, false);
        centreWithSize(420, 260);
    }
    void closeButtonPressed() override
    {
        // A stop that no window shows must not keep the program waiting.
        msg_debug_autocontinue();
        setVisible(false);
    }
};

std::unique_ptr<DebuggerWindow> &window()
{
    // Empty until debuggerwindow_show fills it, and empty again after debuggerwindow_close.
    static std::unique_ptr<DebuggerWindow> w;
    return w;
}

juce::String node_text(const t_msg_stack_node *n)
{
    juce::String s;
    s << juce::String::fromUTF8(n->sender ? object_classname(n->sender)->name : "<none>") << " -> "
      << juce::String::fromUTF8(n->receiver ? object_classname(n->receiver)->name : "<none>") << ": "
      << juce::String::fromUTF8(n->selector ? n->selector->name : "");
    if (n->argc > 0 && n->argv) {
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(long(n->argc), n->argv, &size, &text, 0) == 0 && text)
            s << " " << juce::String::fromUTF8(text);
        // Freed outside the success test, so text allocated before an error is released too.
        if (text)
            sysmem_freeptr(text);
    }
    if (n->breakpoint)
        s << "  [" << juce::String(n->breakpoint) << "]";
    return s;
}

} // namespace

MessageStackComponent::MessageStackComponent()
{
    addAndMakeVisible(step);
    addAndMakeVisible(proceed);
    // After the click is over: the next stop runs its own loop, and a
    // button whose click has not returned takes no further clicks.
    step.onClick = [] { juce::MessageManager::callAsync([] { msg_debug_step(); }); };
    proceed.onClick = [] { juce::MessageManager::callAsync([] { msg_debug_autocontinue(); }); };
    setSize(420, 260);
    startTimer(100);
}

juce::StringArray MessageStackComponent::stackLines()
{
    juce::StringArray lines;
    t_msg_stack *x = msg_stack_current();
    // No current stack gives an empty list, which paint reports as nothing stopped.
    for (const t_msg_stack_node *n = x ? x->top : nullptr; n; n = n->previous)
        lines.add(node_text(n));
    return lines;
}

void MessageStackComponent::timerCallback()
{
    const juce::StringArray now = stackLines();
    const bool canstep = msg_debug_canstep() != 0;
    // The button's own enabled state serves as the last known canstep, so no extra flag is kept.
    // Both buttons start enabled, so the first tick without a stop disables them.
    if (now != shown || step.isEnabled() != canstep) {
        shown = now;
        step.setEnabled(canstep);
        proceed.setEnabled(canstep);
        repaint();
    }
}

void MessageStackComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(13.0f);
    int y = 8;
    if (shown.isEmpty())
        g.drawText("No message is stopped.", 10, y, getWidth() - 20, 18, juce::Justification::centredLeft);
    for (const juce::String &line : shown) {
        g.drawText(line, 10, y, getWidth() - 20, 18, juce::Justification::centredLeft);
        y += 20;
    }
}

void MessageStackComponent::resized()
{
    // Keeps the buttons at the bottom edge: a height of 260 gives y = 224, leaving 10 pixels below
    // them.
    const int y = getHeight() - 36;
    step.setBounds(10, y, 90, 26);
    proceed.setBounds(110, y, 90, 26);
}

} // namespace kiv

void debuggerwindow_show(void)
{
    auto &w = kiv::window();
    if (!w)
        w = std::make_unique<kiv::DebuggerWindow>();
    w->setVisible(true);
    w->toFront(true);
}

void debuggerwindow_close(void)
{
    kiv::window().reset();
}
