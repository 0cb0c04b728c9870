#include "app/main_thread_event_handler.h"

#include "ui/windows/toolkit_eventcontext.h"
#include "kernel/object/sched_seams.h"
#include "kiv_sched.h"

#include <atomic>

namespace
{

std::atomic<MainThreadEventHandler *> s_current{nullptr};

bool overdrive()
{
    return std::atomic_ref<char>(g_kiv_preempt).load(std::memory_order_relaxed) != 0;
}

bool in_trace_loop()
{
    return schedseam_intraceloop() != 0;
}

// The wait of one kind: the rest of its interval since its last service.
double rest_of(double interval, double since)
{
    if (since < 0.0)
        since = 0.0;
    return since < interval ? interval - since : 0.0;
}

// Combines a kind's wait into the wait found so far (0: none yet).
void combine(double &w, double wait)
{
    w = (w == 0.0) ? wait : (wait < w ? wait : w);
}

} // namespace

MainThreadEventHandler::MainThreadEventHandler()
{
    // The weak reference's shared master is made lazily and not thread-safely:
    // make it here, on the main thread, before any other thread triggers.
    juce::WeakReference<juce::MessageListener> warm(this);
}

MainThreadEventHandler::~MainThreadEventHandler()
{
    MainThreadEventHandler *self = this;
    s_current.compare_exchange_strong(self, nullptr);
    stopTimer();
}

void MainThreadEventHandler::setCurrent(MainThreadEventHandler *h)
{
    s_current.store(h, std::memory_order_release);
}

MainThreadEventHandler *MainThreadEventHandler::current()
{
    return s_current.load(std::memory_order_acquire);
}

void MainThreadEventHandler::triggerSchedDequeue()
{
    const juce::ScopedLock sl(lock);
    if (!schedDequeueRequested) {
        schedDequeueRequested = true;
        trigger();
    }
}

void MainThreadEventHandler::triggerSysqelemDequeue()
{
    const juce::ScopedLock sl(lock);
    if (!sysqelemDequeueRequested) {
        sysqelemDequeueRequested = true;
        trigger();
    }
}

void MainThreadEventHandler::triggerSchedPoll()
{
    const juce::ScopedLock sl(lock);
    if (!schedPollRequested) {
        schedPollRequested = true;
        trigger();
    }
}

void MainThreadEventHandler::trigger()
{
    if (passPending || inPass)
        return; // the pending or running pass picks the request up
    const double w = millisecondsUntilNextMessageisAllowed();
    passPending = true;
    if (w > 1.0) {
        // The toolkit's timer counts whole milliseconds.
        lastTimerMs = static_cast<int>(w);
        startTimer(lastTimerMs);
    } else {
        lastTimerMs = 0;
        // The handler may be gone (shutdown) before the call runs.
        juce::WeakReference<juce::MessageListener> self(this);
        juce::MessageManager::callAsync([self] {
            if (juce::MessageListener *l = self.get())
                static_cast<MainThreadEventHandler *>(l)->invoke();
        });
    }
}

double MainThreadEventHandler::millisecondsUntilNextMessageisAllowed()
{
    const double now = systimer_gettime();
    double w = 0.0;
    if (schedDequeueRequested)
        w = rest_of(eventInterval, now - lastSchedDequeue);
    if (sysqelemDequeueRequested) {
        // Within the refresh period the system queue waits only for the rest
        // of the event interval (which may already have passed: then the pass
        // is posted at once); after it, it adds no wait.
        double since = now - lastSysqelemDequeue;
        if (since < 0.0)
            since = 0.0;
        if (since < systemQueueInterval)
            combine(w, eventInterval - since);
    }
    if (schedPollRequested) {
        const double wait = rest_of(eventInterval, now - lastSchedPoll);
        if (wait > 0.0)
            combine(w, wait);
    }
    return w;
}

void MainThreadEventHandler::handleMessage(const juce::Message &)
{
    invoke();
}

void MainThreadEventHandler::timerCallback()
{
    stopTimer();
    invoke();
}

void MainThreadEventHandler::invoke()
{
    kiv::ScopedEventContext context(kiv::ecOther);
    const juce::ScopedLock sl(lock);
    passPending = false;
    inPass = true;
    // Services run with the lock released, so that they may ask for more
    // work of any kind; the lock is taken again whatever they do.
    auto unlocked = [this](auto &&fn) {
        const juce::ScopedUnlock ul(lock);
        fn();
    };
    if (!started) {
        started = true;
        if (firstPassWork)
            unlocked(firstPassWork);
    }
    if (!in_trace_loop() && schedDequeueRequested) {
        schedDequeueRequested = false;
        double t = 0.0;
        unlocked([&t] {
            sched_dequeue();
            t = systimer_gettime();
        });
        lastSchedDequeue = t;
    }
    if (sysqelemDequeueRequested) {
        sysqelemDequeueRequested = false;
        double t = 0.0;
        unlocked([&t] {
            sysqelem_dequeue();
            t = systimer_gettime();
        });
        lastSysqelemDequeue = t;
    }
    if (!in_trace_loop() && !overdrive() && schedPollRequested) {
        schedPollRequested = false;
        double t = 0.0;
        unlocked([&t] {
            sched_poll(1);
            t = systimer_gettime();
        });
        lastSchedPoll = t;
    }
    // A service held back (trace loop, overdrive) keeps its request but
    // counts as served for the spacing: the next pass then waits the event
    // interval instead of being posted at once, pass after pass, which would
    // keep the message thread busy for as long as the service is held back.
    const double now = systimer_gettime();
    if (schedDequeueRequested)
        lastSchedDequeue = now;
    if (schedPollRequested)
        lastSchedPoll = now;
    inPass = false;
    if (schedDequeueRequested || sysqelemDequeueRequested || schedPollRequested)
        trigger();
}

void MainThreadEventHandler::setEventInterval(double ms)
{
    const juce::ScopedLock sl(lock);
    eventInterval = ms;
}

bool MainThreadEventHandler::isPassPending() const
{
    const juce::ScopedLock sl(lock);
    return passPending;
}

void MainThreadEventHandler::setLastServiceTimes(double schedDequeue, double sysqelemDequeue,
                                                 double schedPoll)
{
    const juce::ScopedLock sl(lock);
    lastSchedDequeue = schedDequeue;
    lastSysqelemDequeue = sysqelemDequeue;
    lastSchedPoll = schedPoll;
}
