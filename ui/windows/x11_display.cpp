// What the windows layer asks of the X server directly: whether a display
// is open at all, the transient hint of child windows, raising a window
// (floating windows over document windows where no window manager does it),
// and the events left waiting in the client's queue. The toolkit's X
// headers are included here only, so that their macros stay out of the
// rest of the layer.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/windows/window_parenting.h"

#include "kiv_jwind.h"

#include <X11/extensions/shape.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

::Display *display()
{
    // As every X client does: without DISPLAY there is no display (the
    // toolkit would try the first local one).
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    auto *xws = juce::XWindowSystem::getInstance();
    return (xws && xws->isX11Available()) ? xws->getDisplay() : nullptr;
}

::Window native_window(juce::Component *c)
{
    if (!c || !display())
        return 0;
    juce::ComponentPeer *peer = c->getPeer();
    return peer ? (::Window)peer->getNativeHandle() : 0;
}

} // namespace

bool windows_hascompositor()
{
    ::Display *d = display();
    if (!d)
        return false;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // The manager owns the selection named after the screen it composites.
    const std::string name = "_NET_WM_CM_S" + std::to_string(x->xDefaultScreen(d));
    const Atom atom = x->xInternAtom(d, name.c_str(), False);
    return atom != None && x->xGetSelectionOwner(d, atom) != None;
}

long windows_havedisplay(void)
{
    // The toolkit opens its connection once; asking again costs nothing.
    return display() != nullptr;
}

void AssociateWithParent(juce::Component *child, juce::Component *parent)
{
    ::Window c = native_window(child ? child->getTopLevelComponent() : nullptr);
    ::Window p = native_window(parent ? parent->getTopLevelComponent() : nullptr);
    if (!c || !p || c == p)
        return;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xChangeProperty(display(), c, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       reinterpret_cast<unsigned char *>(&p), 1);
    x->xFlush(display());
    child->getTopLevelComponent()->toFront(false);
}

void DisassociateFromParent(juce::Component *child)
{
    ::Window c = native_window(child ? child->getTopLevelComponent() : nullptr);
    if (!c)
        return;
    auto *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xDeleteProperty(display(), c, XA_WM_TRANSIENT_FOR);
    x->xFlush(display());
}

void RaiseAboveOthers(juce::Component *window)
{
    ::Window w = native_window(window ? window->getTopLevelComponent() : nullptr);
    if (!w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::XRaiseWindow(display(), w);
    ::XFlush(display());
}

void ShapeWindowWithoutCompositor(juce::Component *window, const std::function<bool(float, float)> &inside)
{
    juce::Component *top = window ? window->getTopLevelComponent() : nullptr;
    ::Window w = native_window(top);
    if (!w || windows_hascompositor())
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    int events = 0, errors = 0;
    if (!::XShapeQueryExtension(display(), &events, &errors))
        return;
    // The pixels whose centres are inside, row by row.
    const juce::Rectangle<int> area = top->getLocalBounds();
    std::vector<XRectangle> spans;
    for (int y = 0; y < area.getHeight(); y++)
        for (int x = 0; x < area.getWidth();) {
            if (!inside(float(x) + 0.5f, float(y) + 0.5f)) {
                x++;
                continue;
            }
            const int from = x;
            while (x < area.getWidth() && inside(float(x) + 0.5f, float(y) + 0.5f))
                x++;
            spans.push_back({short(from), short(y), (unsigned short)(x - from), 1});
        }
    ::XShapeCombineRectangles(display(), w, ShapeBounding, 0, 0, spans.data(), int(spans.size()), ShapeSet,
                              YXBanded);
    ::XFlush(display());
}

void ShapeWindowWithoutCompositor(juce::Component *window, const juce::Path &area, float outline)
{
    juce::Component *top = window ? window->getTopLevelComponent() : nullptr;
    if (!native_window(top) || windows_hascompositor() || top->getWidth() <= 0 || top->getHeight() <= 0)
        return;
    // Filled once into a mask: asking the path about every pixel would cost
    // a pass over its outline each.
    juce::Image mask(juce::Image::SingleChannel, top->getWidth(), top->getHeight(), true);
    {
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillPath(area);
        if (outline > 0)
            g.strokePath(area, juce::PathStrokeType(outline));
    }
    const juce::Image::BitmapData pixels(mask, juce::Image::BitmapData::readOnly);
    ShapeWindowWithoutCompositor(
        top, [&](float x, float y) { return pixels.getPixelColour(int(x), int(y)).getAlpha() >= 230; });
}

void FocusWindowNow(juce::Component *window)
{
    ::Window w = native_window(window ? window->getTopLevelComponent() : nullptr);
    if (!w)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes atts{};
    if (!::XGetWindowAttributes(display(), w, &atts) || atts.map_state != IsViewable)
        return;
    // Now rather than at the window's last input: a pop-up menu that took
    // the focus since would make the server ignore the older request.
    ::XSetInputFocus(display(), w, RevertToParent, CurrentTime);
    ::XFlush(display());
}

namespace
{

// The toolkit reads its connection to the display when the connection has
// something to read. While it paints, it looks for the server's word that
// an image was shown, and that look reads every event that came meanwhile
// into the client's queue, where they stay, unhandled, until something else
// arrives on the connection: on a loaded machine a key typed just then
// waited for seconds (and a second key, typed again, then reached another
// window). A timer looks at the queue alone (no request to the server);
// when events wait there, the program sends itself a message through the
// server to a window of its own that nobody sees, and the toolkit, reading
// it, handles the waiting events first. The message is ignored: the
// toolkit has no component for that window.
class QueuedEventsWatch : private juce::Timer, public juce::DeletedAtShutdown
{
  public:
    static QueuedEventsWatch *s_instance;

    QueuedEventsWatch()
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Display *d = display();
        if (!d)
            return;
        m_window = ::XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        m_type = ::XInternAtom(d, "KIV_READ_QUEUED_EVENTS", False);
        startTimer(25);
    }

    ~QueuedEventsWatch() override
    {
        stopTimer();
        s_instance = nullptr;
    }

  private:
    void timerCallback() override
    {
        ::Display *d = display();
        if (!d || !m_window)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (::XEventsQueued(d, QueuedAlready) == 0)
            return;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_window;
        e.xclient.message_type = m_type;
        e.xclient.format = 32;
        ::XSendEvent(d, m_window, False, NoEventMask, &e);
        ::XFlush(d);
    }

    ::Window m_window = 0;
    Atom m_type = None;
};

QueuedEventsWatch *QueuedEventsWatch::s_instance = nullptr;

} // namespace

void WatchQueuedDisplayEvents()
{
    if (!display() || !juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    // Once; the toolkit deletes it as it shuts down, before the display goes.
    static bool s_started = false;
    if (!s_started) {
        s_started = true;
        QueuedEventsWatch::s_instance = new QueuedEventsWatch;
    }
}
