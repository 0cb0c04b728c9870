/*
 * Counts how deeply event handling is nested on the toolkit side and tells listeners when a level
 * opens and closes. A scoped context raises the count in its constructor and lowers it in its
 * destructor, which keeps begins and ends paired. One listener passes the contexts on to the
 * kernel; the repaint gates listen for the end of the outermost level, the moment to issue what
 * they collected. The listener list is a plain vector shared by the whole process, while the depth
 * is atomic.
 */
#include "ui/windows/toolkit_eventcontext.h"

#include "ui/windows/jwind_juce.h"

#include "kiv.h"
#include "kiv_eventcontext.h"

#include <algorithm>

namespace kiv
{

namespace
{

std::atomic<int> s_depth{0};
// Changed and walked on the message thread only.
std::vector<EventContextListener *> &listeners()
{
    // Built on the first call, so a listener can register whatever the order of static
    // initialisation.
    static std::vector<EventContextListener *> s_listeners;
    return s_listeners;
}

// Toolkit types 0 to 4 as kernel variants; everything else has none.
t_atom_long variant_of(int type)
{
    switch (type) {
    case ecMouse:
        return EVENTCONTEXT_VARIANT_MOUSE;
    case ecKeyboard:
        return EVENTCONTEXT_VARIANT_KEYBOARD;
    case ecCommand:
        return EVENTCONTEXT_VARIANT_COMMAND;
    case ecPaint:
        return EVENTCONTEXT_VARIANT_PAINT;
    case ecWindow:
        return EVENTCONTEXT_VARIANT_WINDOW;
    default:
        return EVENTCONTEXT_VARIANT_NONE;
    }
}

class KernelBridge : public EventContextListener
{
  public:
    void eventContextBegin(int type, void *data, int) override
    {
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, variant_of(type), nullptr, static_cast<t_object *>(data));
    }
    void eventContextEnd(int) override { eventcontext_end(); }
};

KernelBridge s_bridge;
bool s_bridge_installed = false;

} // namespace

t_object *eventcontext_object_of(const juce::Component *c)
{
    for (; c; c = c->getParentComponent()) {
        if (auto *shows = dynamic_cast<const ShowsKernelObject *>(c))
            if (t_object *o = shows->shownKernelObject())
                return o;
        // A component that shows null lets the walk go on to its parent; a top-level window ends
        // it, even when the answer is null.
        if (auto *top = dynamic_cast<const juce::TopLevelWindow *>(c)) {
            t_object *window = jwind_fromwindow(top);
            return window ? static_cast<t_object *>(object_method(window, gensym("getassoc"))) : nullptr;
        }
    }
    return nullptr;
}

void EventContexts::addEventContextListener(EventContextListener *l)
{
    auto &v = listeners();
    if (l && std::find(v.begin(), v.end(), l) == v.end())
        v.push_back(l);
}

void EventContexts::removeEventContextListener(EventContextListener *l)
{
    auto &v = listeners();
    v.erase(std::remove(v.begin(), v.end(), l), v.end());
}

void EventContexts::notifyBeginEventContext(int type, void *data)
{
    // The outermost context gets depth 1, and its end is reported with depth 0.
    const int depth = s_depth.fetch_add(1) + 1;
    auto &v = listeners();
    // Last added first; the length is read again after each call so that a
    // listener may remove itself.
    for (size_t i = v.size(); i > 0;) {
        --i;
        v[i]->eventContextBegin(type, data, depth);
        // With three listeners, if the call at index 2 removes two of them, the index drops from 2
        // to 1 and index 0 is called next.
        if (i > v.size())
            i = v.size();
    }
}

void EventContexts::notifyEndEventContext()
{
    // Lowered before the listeners hear of it: RepaintGate::repaint reads the depth again and
    // would hold everything back if it were still 1.
    const int depth = s_depth.fetch_sub(1) - 1;
    auto &v = listeners();
    for (size_t i = v.size(); i > 0;) {
        --i;
        v[i]->eventContextEnd(depth);
        if (i > v.size())
            i = v.size();
    }
}

int EventContexts::depth()
{
    return s_depth.load();
}

ScopedEventContext::ScopedEventContext(int type, void *data)
{
    juce::MessageManager::getInstance();
    EventContexts::notifyBeginEventContext(type, data);
}

ScopedEventContext::~ScopedEventContext()
{
    EventContexts::notifyEndEventContext();
}

void callAsyncInEventContext(std::function<void()> fn)
{
    juce::MessageManager::callAsync([fn = std::move(fn)] {
        ScopedEventContext ctx(ecOther);
        fn();
    });
}

void eventcontext_bridge_install()
{
    if (s_bridge_installed)
        return;
    EventContexts::addEventContextListener(&s_bridge);
    s_bridge_installed = true;
}

void eventcontext_bridge_remove()
{
    EventContexts::removeEventContextListener(&s_bridge);
    s_bridge_installed = false;
}

// ---------------------------------------------------------------- repaint gate

std::atomic<int> RepaintGate::s_maxRects{32};

RepaintGate::RepaintGate(Sink sink, Clock clock) : m_sink(std::move(sink)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    EventContexts::addEventContextListener(this);
}

RepaintGate::~RepaintGate()
{
    stopTimer();
    EventContexts::removeEventContextListener(this);
}

void RepaintGate::setMaxDeferredPaintRects(int n)
{
    // 0 holds nothing apart: every deferred rectangle merges into one.
    s_maxRects.store(n < 0 ? 0 : n);
}

int RepaintGate::maxDeferredPaintRects()
{
    return s_maxRects.load();
}

void RepaintGate::repaint(juce::Rectangle<int> area)
{
    if (!area.isEmpty())
        m_pending.add(area);
    if (m_pending.getNumRectangles() > s_maxRects.load())
        m_pending = juce::RectangleList<int>(m_pending.getBounds());
    // What is held back stays in m_pending until the context ends or the timer fires.
    if (EventContexts::depth() != 0 || isTimerRunning() || m_pending.isEmpty())
        return;
    const double since = m_clock() - m_lastFlush;
    if (since > 32.0) {
        flush();
    } else {
        // 10.5 ms after the last flush this waits 22 ms; at exactly 32 ms it waits 1.
        const int wait = std::max(1, static_cast<int>(33.0 - since));
        startTimer(wait);
    }
}

void RepaintGate::eventContextEnd(int depth)
{
    // Back at the outermost level: the empty repaint lets the gate issue
    // what it collected while the events ran.
    if (depth == 0)
        repaint({});
}

void RepaintGate::timerCallback()
{
    stopTimer();
    // Inside a nested event loop the end of the outermost context flushes.
    if (EventContexts::depth() == 0)
        flush();
}

void RepaintGate::flush()
{
    if (m_pending.isEmpty())
        return;
    // The list is emptied and the time noted before the sink runs, so a repaint asked for by the
    // sink is collected for the next flush.
    juce::RectangleList<int> out;
    out.swapWith(m_pending);
    m_lastFlush = m_clock();
    if (m_sink)
        m_sink(out);
}

} // namespace kiv
