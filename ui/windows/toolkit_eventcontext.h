// Event contexts on the toolkit side. The toolkit's message manager and
// window peers have no event-context notifications of their own, so the
// application supplies them from the outside: a process-wide depth counter
// with listeners, scoped contexts that the application opens around every
// event it hands to the kernel (its pump pass, its async calls, the
// handlers of its components and command targets), the bridge listener that
// turns each toolkit context into a kernel context, and a repaint gate per
// window that holds repaints back while an event runs and coalesces them to
// the refresh period.
#pragma once

#include "kiv_types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

namespace kiv
{

// Toolkit context types.
enum EventContextType { ecMouse = 0, ecKeyboard = 1, ecCommand = 2, ecPaint = 3, ecWindow = 4, ecOther = 5 };

class EventContextListener
{
  public:
    virtual ~EventContextListener() = default;
    virtual void eventContextBegin(int type, void *data, int depth) = 0;
    virtual void eventContextEnd(int depth) = 0;
};

// The message manager's event-context layer. Listeners are called on the
// message thread, from the last added to the first; a listener may remove
// itself while it is called.
class EventContexts
{
  public:
    static void addEventContextListener(EventContextListener *l);
    static void removeEventContextListener(EventContextListener *l);
    static void notifyBeginEventContext(int type, void *data);
    static void notifyEndEventContext();
    static int depth();
};

// A component that shows a kernel object of its own (a canvas its view, a
// window its root view) names it here, so that the event context of what
// happens inside it holds that object.
class ShowsKernelObject
{
  public:
    virtual ~ShowsKernelObject() = default;
    virtual t_object *shownKernelObject() const = 0;
};

// The kernel object an event inside the component concerns: the nearest
// enclosing component that shows one, else the root view of the kernel
// window the component lies in, else none. Kernel code reads an event
// context's object as a kernel object, so a toolkit pointer must never be
// put there.
t_object *eventcontext_object_of(const juce::Component *c);

// Opens a toolkit context for its lifetime. The data is what the kernel's
// context holds as its object: a kernel object or null.
class ScopedEventContext
{
  public:
    explicit ScopedEventContext(int type, void *data = nullptr);
    ~ScopedEventContext();
    ScopedEventContext(const ScopedEventContext &) = delete;
    ScopedEventContext &operator=(const ScopedEventContext &) = delete;
};

// Runs fn on the message thread inside a context of the type other.
void callAsyncInEventContext(std::function<void()> fn);

// The kernel's bridge: installs (once) and removes the listener that opens a
// kernel context of kind ui for every toolkit context.
void eventcontext_bridge_install();
void eventcontext_bridge_remove();

// The repaint gate of one window. Repaints requested while a context is open
// are collected and issued once the outermost context has ended; outside
// events, a flush issues them at once when more than 32 ms have passed since
// the last one, otherwise a timer issues them when 33 ms have passed. More
// rectangles than the maximum are merged into their bounding rectangle.
class RepaintGate : public EventContextListener, private juce::Timer
{
  public:
    using Sink = std::function<void(const juce::RectangleList<int> &)>;
    using Clock = std::function<double()>;

    // The sink issues rectangles to the window (normally the top-level
    // component's repaint); the clock reads milliseconds.
    explicit RepaintGate(Sink sink, Clock clock = {});
    ~RepaintGate() override;

    void repaint(juce::Rectangle<int> area);
    int pendingCount() const { return m_pending.getNumRectangles(); }

    // The `kiv` setting setmaxdeferredpaintrects.
    static void setMaxDeferredPaintRects(int n);
    static int maxDeferredPaintRects();

    void eventContextBegin(int, void *, int) override {}
    void eventContextEnd(int depth) override;

  private:
    void timerCallback() override;
    void flush();

    Sink m_sink;
    Clock m_clock;
    juce::RectangleList<int> m_pending;
    double m_lastFlush = -1.0e9;
    static std::atomic<int> s_maxRects;
};

// Opens the matching context around the event handlers of a component, so
// that a component class gets event contexts by being made as
// EventContextBracket<ThatClass>.
template <class Base> class EventContextBracket : public Base
{
  public:
    using Base::Base;

    void mouseMove(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseMove(e); });
    }
    void mouseEnter(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseEnter(e); });
    }
    void mouseExit(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseExit(e); });
    }
    void mouseDown(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseDown(e); });
    }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseDrag(e); });
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseUp(e); });
    }
    void mouseDoubleClick(const juce::MouseEvent &e) override
    {
        inContext(ecMouse, [&] { Base::mouseDoubleClick(e); });
    }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override
    {
        inContext(ecMouse, [&] { Base::mouseWheelMove(e, w); });
    }
    void mouseMagnify(const juce::MouseEvent &e, float s) override
    {
        inContext(ecMouse, [&] { Base::mouseMagnify(e, s); });
    }
    void inputAttemptWhenModal() override
    {
        inContext(ecMouse, [&] { Base::inputAttemptWhenModal(); });
    }
    bool keyPressed(const juce::KeyPress &k) override
    {
        bool r = false;
        inContext(ecKeyboard, [&] { r = Base::keyPressed(k); });
        return r;
    }
    bool keyStateChanged(bool down) override
    {
        bool r = false;
        inContext(ecKeyboard, [&] { r = Base::keyStateChanged(down); });
        return r;
    }
    void modifierKeysChanged(const juce::ModifierKeys &m) override
    {
        inContext(ecKeyboard, [&] { Base::modifierKeysChanged(m); });
    }
    void paint(juce::Graphics &g) override
    {
        inContext(ecPaint, [&] { Base::paint(g); });
    }
    void moved() override
    {
        inContext(ecWindow, [&] { Base::moved(); });
    }
    void resized() override
    {
        inContext(ecWindow, [&] { Base::resized(); });
    }
    void focusGained(juce::Component::FocusChangeType c) override
    {
        inContext(ecWindow, [&] { Base::focusGained(c); });
    }
    void focusLost(juce::Component::FocusChangeType c) override
    {
        inContext(ecWindow, [&] { Base::focusLost(c); });
    }
    void broughtToFront() override
    {
        inContext(ecWindow, [&] { Base::broughtToFront(); });
    }

  private:
    template <class F> void inContext(int type, F &&f)
    {
        ScopedEventContext ctx(type, eventcontext_object_of(this));
        f();
    }
};

// The same for command targets: every command runs inside a command context.
template <class Base> class CommandContextBracket : public Base
{
  public:
    using Base::Base;
    bool perform(const juce::ApplicationCommandTarget::InvocationInfo &info) override
    {
        ScopedEventContext ctx(ecCommand, eventcontext_object_of(dynamic_cast<juce::Component *>(this)));
        return Base::perform(info);
    }
};

} // namespace kiv
