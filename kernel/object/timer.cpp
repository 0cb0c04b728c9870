/*
 * Keeps a millisecond time base on top of the host clock and runs a thread that sleeps until the
 * scheduler's first clock is due, then polls the scheduler itself or triggers a poll.
 * systimer_start and systimer_stop create and end that thread under s_control. The thread sleeps
 * on s_cond with the global clock mutex held, and systimer_signal wakes it to look at the clocks
 * again. Setting the time shifts s_start, so later readings of systimer_gettime continue from the
 * new value.
 */
#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kernel/object/sched_seams.h"
#include "kiv_post.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"
#include "kernel/platform/hosttime.h"
#include "kernel/platform/thread_policy.h"

#include <atomic>
#include <mutex>

double g_timer_current_time = 0.0;
double g_timer_increment = 0.0;
double g_timer_minincrement = 1.0;

namespace
{

// The host clock's reading at the first use of the time base; moved by
// systimer_settime so that the reading jumps to a given time.
std::atomic<int64_t> s_start{0};
std::once_flag s_start_once;

// Thread state. The start/stop calls are serialised by s_control; the
// thread itself reads the exit flag under the global clock mutex.
std::mutex s_control;
// True between systimer_start and systimer_stop, while s_thread_running tells whether a thread was
// really made.
std::atomic<bool> s_started{false};
std::atomic<bool> s_acquired{false};
bool s_exit = false; // guarded by the global clock mutex
std::atomic<t_systhread_cond> s_cond{nullptr};
t_systhread s_thread = nullptr;
std::atomic<bool> s_thread_running{false};
// True on the timer thread alone; mactimer_stop chooses between joining and detaching by it.
thread_local bool t_is_timer = false;

// The longest single sleep, used as it stands when no clock is pending.
constexpr double k_maxwait_ms = 5000.0;

void fix_start()
{
    std::call_once(s_start_once, [] { s_start.store(hosttime_nanoseconds(), std::memory_order_release); });
}

void *mactimer_isr(void *)
{
    t_is_timer = true;
    systhread_set_name("kivtimer");
    if (move_pthread_to_realtime_scheduling_class() != 0) {
        cpost("mactimer: move_pthread_to_realtime_scheduling_class failed!\n");
        // Without the real-time class, the highest priority the process may
        // give a normal thread.
        systhread_setpriority(systhread_self(), SYSTHREAD_PRIORITY_MAX);
    }
    t_scheduler *g = scheduler_global_or_null();
    if (!g)
        return nullptr;
    sched_store(g_timer_current_time, systimer_gettime());
    t_systhread_mutex m = scheduler_get_clock_mutex(g);
    t_systhread_cond cond = s_cond.load(std::memory_order_acquire);
    systhread_mutex_lock(m);
    // The mutex is held through the loop except inside the timed waits and around the poll.
    while (!s_exit) {
        const bool packet = schedseam_midi_haspacket() != 0;
        const double now = systimer_gettime();
        double wait = k_maxwait_ms;
        // Only the head of the list is looked at, so the list must be ordered by c_time. A head
        // due at 1250 with now at 1200 gives a wait of 50 ms, passed on below as 0.05 seconds.
        if (g->s_clocks)
            wait = g->s_clocks->c_time - now;
        if (wait > k_maxwait_ms)
            wait = k_maxwait_ms;
        // A wait can end by timeout, by a signal or for no reason, so the loop starts over and
        // works out the wait anew. A waiting MIDI packet skips the sleep.
        if (!packet && wait > 0.0) {
            systhread_cond_timedwait(cond, m, wait * 0.001);
            continue;
        }
        sched_store(g_timer_current_time, now);
        if (sched_overdrive()) {
            // The poll runs without the mutex, since a callback in it may call mactimer_stop,
            // which takes the same mutex.
            systhread_mutex_unlock(m);
            systimer_pollaction();
            systhread_mutex_lock(m);
        } else {
            sched_triggerschedpoll();
            // The clock stays due until the triggered poll has run, so a pause of 1 ms keeps the
            // loop from spinning.
            systhread_cond_timedwait(cond, m, 0.001);
        }
    }
    s_exit = false;
    systhread_mutex_unlock(m);
    return nullptr;
}

void mactimer_start()
{
    fix_start();
    t_scheduler *g = scheduler_global_or_null();
    if (!g || s_thread_running.load())
        return;
    // The condition must be stored before the thread exists, because the thread loads it once at
    // its start.
    t_systhread_cond cond = nullptr;
    systhread_cond_new(&cond, 0);
    s_cond.store(cond, std::memory_order_release);
    // An interval set before the start is kept; only the initial zero is replaced.
    if (sched_load(g_timer_increment) == 0.0)
        sched_store(g_timer_increment, 1.0);
    t_systhread th = nullptr;
    const long err = systhread_create(kiv_fn<method>(mactimer_isr), nullptr, 0, 0, 0, &th);
    if (err != 0 || !th) {
        error("mactimer thread could not be created: %d", static_cast<int>(err));
        return;
    }
    s_thread = th;
    s_thread_running.store(true, std::memory_order_release);
    s_acquired.store(true);
}

void mactimer_stop()
{
    t_scheduler *g = scheduler_global_or_null();
    s_acquired.store(false);
    if (!g || !s_thread_running.load())
        return;
    t_systhread_mutex m = scheduler_get_clock_mutex(g);
    // The flag changes under the mutex, so the thread cannot miss it between testing it and going
    // to sleep.
    systhread_mutex_lock(m);
    s_exit = true;
    if (t_systhread_cond cond = s_cond.load())
        systhread_cond_signal(cond);
    systhread_mutex_unlock(m);
    if (t_is_timer) {
        // Stopped from its own callback: the thread ends by itself once the
        // poll returns; it cannot wait for itself.
        systhread_detach(s_thread);
    } else {
        unsigned int status = 0;
        systhread_join(s_thread, &status);
    }
    s_thread = nullptr;
    s_thread_running.store(false, std::memory_order_release);
    // After the join the condition has no waiter left and can be freed. On the timer's own thread
    // it is still in use by the loop.
    if (!t_is_timer) {
        systhread_mutex_lock(m);
        s_exit = false;
        t_systhread_cond cond = s_cond.exchange(nullptr);
        systhread_mutex_unlock(m);
        if (cond)
            systhread_cond_free(cond);
    }
}

} // namespace

bool systimer_running()
{
    return s_thread_running.load(std::memory_order_acquire);
}

double systimer_currenttime()
{
    // The reading last published by the loop or by a set time, which stands still between polls,
    // unlike systimer_gettime.
    return sched_load(g_timer_current_time);
}

extern "C" {

double systimer_gettime(void)
{
    fix_start();
    // Nanoseconds to milliseconds: 2,500,000 ns after s_start reads 2.5.
    return static_cast<double>(hosttime_nanoseconds() - s_start.load(std::memory_order_acquire)) * 1e-6;
}

double mactimer_gettime(void)
{
    return systimer_gettime();
}

void mactimer_init(void)
{
    fix_start();
}

void mactimer_settime(double ms)
{
    fix_start();
    sched_store(g_timer_current_time, ms);
    const double reading = systimer_gettime();
    // With a reading of 5000 and ms 2000, s_start moves 3,000,000,000 ns later, so the next
    // reading is about 2000.
    s_start.fetch_add(static_cast<int64_t>((reading - ms) * 1e6), std::memory_order_acq_rel);
}

void systimer_settime(double ms)
{
    mactimer_settime(ms);
}

void systimer_start(void)
{
    std::lock_guard<std::mutex> guard(s_control);
    if (s_started.load())
        return;
    gensym("systimer_notifystartiovector")->thing = kiv_fn<t_object *>(systimer_notifystartiovector);
    mactimer_start();
    // Counted as started even when the thread could not be made, so that
    // start-up does not try again.
    s_started.store(true);
}

void systimer_stop(void)
{
    std::lock_guard<std::mutex> guard(s_control);
    if (!s_started.load())
        return;
    mactimer_stop();
    s_started.store(false);
}

void systimer_signal(void)
{
    if (t_systhread_cond cond = s_cond.load(std::memory_order_acquire))
        systhread_cond_signal(cond);
}

void mactimer_signal(void)
{
    systimer_signal();
}

void systimer_setinterval(double ms)
{
    // Intervals below the minimum are raised to it: with the minimum at 1.0, 0.25 becomes 1.0.
    sched_store(g_timer_increment, ms > g_timer_minincrement ? ms : g_timer_minincrement);
}

double systimer_getinterval(void)
{
    return sched_load(g_timer_increment);
}

void systimer_pollaction(void)
{
    sched_poll(0);
}

void systimer_takeaction(void)
{
    if (!sched_overdrive())
        return;
    systimer_dosynctakeovertime(100.0);
    sched_takepoll(0, &g_sched_over.time);
}

void systimer_notifystartiovector(void)
{
    systimer_dosynctakeovertime(1.0);
}

void systimer_dosynctakeovertime(double threshold)
{
    const double takeover = sched_load(g_sched_over.time);
    const double diff = systimer_gettime() - takeover;
    // Drift within the threshold either way is left alone. With threshold 100 and takeover 5000, a
    // reading of 5080 stays, while 5150 is set back to 5000.
    if (diff > threshold || diff < -threshold)
        systimer_settime(takeover);
}

long move_pthread_to_realtime_scheduling_class(void)
{
    uint32_t numer = 1, denom = 1;
    hosttime_timebase(&numer, &denom);
    // Milliseconds to host clock ticks: with a timebase of 1/1, 0.9 ms gives 900,000.
    auto units = [&](double ms) { return static_cast<uint64_t>(ms * 1e6 * denom / numer); };
    const t_thread_timeconstraint tc{units(1.0), units(0.9), units(0.99), 0};
    return thread_policy_settimeconstraint(&tc) == 0 ? 0 : -1;
}

} // extern "C"
