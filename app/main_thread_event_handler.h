// The main-thread pump: turns requests for the kernel's three main-thread
// services (queue elements, system queue, scheduler poll), made from any
// thread, into passes on the toolkit's message thread. Requests coalesce
// into one pending pass; services of one kind stay at least the event
// interval apart; a pass runs the requested kinds in a fixed order.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class MainThreadEventHandler : public juce::MessageListener, private juce::Timer
{
  public:
    MainThreadEventHandler();
    ~MainThreadEventHandler() override;

    // Any thread: set the kind's flag and, unless it was set, call trigger.
    void triggerSchedDequeue();
    void triggerSysqelemDequeue();
    void triggerSchedPoll();

    // Message thread: one pass.
    void invoke();
    // The wait before the next pass may run, ms (1 or less: at once).
    double millisecondsUntilNextMessageisAllowed();

    void setEventInterval(double ms);
    double getEventInterval() const { return eventInterval; }

    // Work the first pass runs once (the menu bar and the font panel of the
    // window layer), with the lock released.
    void setFirstPassWork(std::function<void()> fn) { firstPassWork = std::move(fn); }

    // What a pass is waiting for, for tests and diagnostics.
    bool isPassPending() const;
    bool isWaitingOnTimer() const { return isTimerRunning(); }
    int lastTimerWait() const { return lastTimerMs; }
    // Replaces the end times of the three services (kernel timer ms).
    void setLastServiceTimes(double schedDequeue, double sysqelemDequeue, double schedPoll);

    // The handler the trigger hooks reach; the application object installs
    // its handler here (null: requests are dropped, nothing is pending).
    static void setCurrent(MainThreadEventHandler *h);
    static MainThreadEventHandler *current();

    void handleMessage(const juce::Message &) override;

  private:
    void timerCallback() override;
    // Called with the lock held.
    void trigger();

    juce::CriticalSection lock;
    bool schedDequeueRequested = false;
    bool sysqelemDequeueRequested = false;
    bool schedPollRequested = false;
    bool passPending = false;
    bool inPass = false;
    bool started = false;
    double eventInterval = 2.0;
    double systemQueueInterval = 33.3333;
    double lastSchedDequeue = 0.0;
    double lastSysqelemDequeue = 0.0;
    double lastSchedPoll = 0.0;
    int lastTimerMs = 0;
    std::function<void()> firstPassWork;
};
