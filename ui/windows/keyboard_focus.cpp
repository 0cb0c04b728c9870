#include "ui/windows/keyboard_focus.h"

#include "ui/windows/window_parenting.h"

#include <memory>

namespace kiv
{

namespace
{

// Asks until the field's window holds the input focus and the field the
// keys, and keeps them a little longer: the server's focus event, arriving
// later, makes the window give the keys to what it had before.
class KeyboardTaker : private juce::Timer
{
  public:
    explicit KeyboardTaker(juce::Component &f) : field(&f) { startTimer(k_step); }

  private:
    static constexpr int k_step = 30, k_patience = 1500, k_hold = 300;

    void timerCallback() override
    {
        waited += k_step;
        juce::Component *f = field.getComponent();
        if (!f || waited > k_patience) {
            finish();
            return;
        }
        juce::ComponentPeer *peer = f->isShowing() ? f->getPeer() : nullptr;
        if (!peer)
            return;
        if (!peer->isFocused()) {
            FocusWindowNow(f);
            held = 0;
            return;
        }
        if (!f->hasKeyboardFocus(true)) {
            f->grabKeyboardFocus();
            held = 0;
            return;
        }
        if ((held += k_step) >= k_hold)
            finish();
    }

    void finish()
    {
        stopTimer();
        delete this;
    }

    juce::Component::SafePointer<juce::Component> field;
    int waited = 0, held = 0;
};

// A click that moved the keys inside a window the server had not yet given
// the input focus: when the focus arrives, the window hands the keys back
// to the component that had them when it lost the focus, and the click's
// choice is put back.
class ClickedFocusKeeper : private juce::MouseListener, private juce::FocusChangeListener
{
  public:
    ClickedFocusKeeper()
    {
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~ClickedFocusKeeper() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    }

  private:
    static constexpr juce::int64 k_window_ms = 600;

    // Global listeners hear the press after the component took the keys.
    void mouseDown(const juce::MouseEvent &e) override
    {
        clicked = nullptr;
        juce::Component *top = e.eventComponent ? e.eventComponent->getTopLevelComponent() : nullptr;
        auto *window = dynamic_cast<juce::TopLevelWindow *>(top);
        juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
        // The window's active state is still the one before the click.
        if (!window || window->isActiveWindow() || !focused || !top->isParentOf(focused))
            return;
        clicked = focused;
        stale = lastKnown.getComponent() != focused ? lastKnown.getComponent() : nullptr;
        when = juce::Time::currentTimeMillis();
    }

    void globalFocusChanged(juce::Component *now) override
    {
        juce::Component *kept = clicked.getComponent();
        if (kept && now && now != kept && now == stale.getComponent() &&
            juce::Time::currentTimeMillis() - when < k_window_ms && kept->isShowing() &&
            kept->getWantsKeyboardFocus()) {
            clicked = nullptr;
            kept->grabKeyboardFocus();
            return;
        }
        if (now)
            lastKnown = now;
    }

    juce::Component::SafePointer<juce::Component> clicked, stale, lastKnown;
    juce::int64 when = 0;
};

std::unique_ptr<ClickedFocusKeeper> s_keeper;

} // namespace

void takeKeyboardWhenShown(juce::Component &field)
{
    new KeyboardTaker(field);
}

void keepKeyboardWhereClicked()
{
    if (!s_keeper)
        s_keeper = std::make_unique<ClickedFocusKeeper>();
}

void stopKeepingKeyboardWhereClicked()
{
    s_keeper.reset();
}

} // namespace kiv
