/*
 * Runs the global scheduler's due clocks and incoming MIDI, starts the queue pass, and holds the
 * settings, hooks and flags that steer them. A poll enters through sched_poll or sched_takepoll,
 * takes g_timer_critical, and alternates between one MIDI packet and one clock, setting the
 * logical time before each. sched_dequeue serves the queue separately and is also where a user's
 * request to stop is noticed. After sched_stop, polls only empty the clock list until
 * sched_restart. Settings and hooks are atomics, because they may be changed while another thread
 * polls.
 */
#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kernel/object/sched_seams.h"
#include "kiv_attributes.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstring>

// The overdrive flag. Its address is also handed out in g_sched_over, so it is read through
// sched_load.
char g_kiv_preempt = 0;
t_atom_long g_kiv_serialno = 0;

namespace
{

double s_timeslot = 0.0;

} // namespace

// The static values make the record usable before sched_init, which writes the same ones again.
// While a takeover is on, its time field carries the time in place of the system timer.
t_sched_over g_sched_over = {systimer_takeaction, sched_set_takeover, 0.0, 44.1,          1.0 / 44.1, 44.1,
                             1.0 / 44.1,          &s_timeslot,        0,   &g_kiv_preempt};

namespace
{

// The most rounds one poll may make; a negative value sets no limit.
std::atomic<t_atom_long> s_pollthrottle{40};
std::atomic<t_atom_long> s_queuethrottle{100};
// How late, in milliseconds, a clock may run and still be given the time it asked for.
std::atomic<double> s_slop{25.0};

std::atomic<bool> s_inpoll{false};
std::atomic<bool> s_inqueue{false};
// Anything but null turns the queue pass off, and sched_dequeue then calls the trigger hook
// instead.
std::atomic<void *> s_queueswitch{nullptr};
std::atomic<int32_t> s_stop{0};
std::atomic<bool> s_closing{false};
std::atomic<bool> s_takeover{false};

std::atomic<void (*)(void)> s_trigger_dequeue{nullptr};
std::atomic<void (*)(void)> s_trigger_poll{nullptr};
std::atomic<long (*)(void)> s_shouldstop{nullptr};
std::atomic<t_midiin_sendinput> s_midiin{nullptr};
std::atomic<t_stdin_sendinput> s_stdin{nullptr};
std::atomic<t_stdin_handlemapping> s_mapping{nullptr};

t_sched_suspend s_suspend = {0, 0, 0};

// The acquire load pairs with the release stores of the setters, so whoever sees a hook also sees
// what was written before it was installed.
template <class F> F hook(const std::atomic<F> &h)
{
    return h.load(std::memory_order_acquire);
}

void empty_global_list()
{
    t_scheduler *g = scheduler_global_or_null();
    if (!g)
        return;
    // Other threads may add or remove clocks at any moment, so the list is only touched under its
    // mutex.
    t_systhread_mutex m = scheduler_lock_clocks(g);
    scheduler_emptylist_locked(&g->s_clocks);
    systhread_mutex_unlock(m);
}

// The audio time is written only when the caller runs on the audio thread; other threads leave it
// as it was.
void set_global_time(t_scheduler *g, double t, bool audio)
{
    sched_store(g->s_time, t);
    if (audio)
        sched_store(g->s_audiotime, t);
}

void sched_midipacket_impl(t_midiport *port, unsigned char *bytes, long length, t_scheduler *s, bool mappings,
                           double time)
{
    if (!s)
        s = scheduler_global_or_null();
    if (!port || !bytes || length <= 0)
        return;
    // The port only borrows the bytes. sched_takepoll frees a long packet right after this call,
    // so hooks must not keep the pointer.
    port->data = bytes;
    port->length = length;
    scheduler_settime(s, time);
    t_midiin_sendinput raw = hook(s_midiin);
    // MIDI real-time bytes may arrive in the middle of another message. They go out alone, with
    // length 1, before the parse state is touched, so that a running sysex or running status
    // carries on undisturbed.
    if (bytes[0] >= 0xF8) {
        if (raw)
            raw(1, s, &port->parse, port, bytes, 1, time);
        return;
    }
    if (raw)
        raw(2, s, &port->parse, port, bytes, length, time);
    unsigned char *p = bytes;
    // A first byte with the high bit set is a status byte: 0x93 gives status 1 and channel 3 plus
    // the port's offset, and p moves on to the data. Without one, running status applies, and the
    // status and channel of the previous packet stay in force. Sysex keeps its first byte, so p
    // does not move.
    if (bytes[0] & 0x80) {
        port->parse.status = (bytes[0] >> 4) & 7;
        port->parse.channel = (bytes[0] & 15) + port->chanoffset;
        if (bytes[0] == 0xF0 || bytes[0] == 0xF7)
            port->parse.insysex = 1;
        else
            ++p;
    }
    // Mappings apply to packets taken in by the poll; those handed in through
    // sched_midipacket_scheduler skip them.
    if (mappings)
        if (t_stdin_handlemapping map = hook(s_mapping))
            map(&port->parse, port, p);
    if (t_stdin_sendinput in = hook(s_stdin))
        in(s, &port->parse, port, p);
    // A sysex can span several packets. The flag stays set from one to the next until a packet
    // contains the closing 0xF7, and that last packet is still delivered as sysex.
    if (port->parse.insysex) {
        if (raw)
            raw(3, s, &port->parse, port, bytes, length, time);
        if (std::memchr(bytes, 0xF7, static_cast<size_t>(length)))
            port->parse.insysex = 0;
    }
}

// Sets a throttle to n, or only reads it when n is -1; the value it had.
t_atom_long swap_throttle(std::atomic<t_atom_long> &throttle, t_atom_long n, t_atom_long *previous)
{
    // As -1 means read only, it cannot itself be stored as a throttle; exchange makes reading the
    // old value and setting the new one a single step.
    const t_atom_long old = n == -1 ? throttle.load() : throttle.exchange(n);
    if (previous)
        *previous = old;
    return old;
}

} // namespace

t_atom_long sched_pollthrottle()
{
    return s_pollthrottle.load(std::memory_order_relaxed);
}

double sched_slop()
{
    return s_slop.load(std::memory_order_relaxed);
}

bool sched_overdrive()
{
    return sched_load(g_kiv_preempt) != 0;
}

void sched_serial_raise()
{
    // Relaxed order is enough, since the number only has to be counted correctly and does not
    // guard other data.
    std::atomic_ref<t_atom_long>(g_kiv_serialno).fetch_add(1, std::memory_order_relaxed);
}

bool sched_closing()
{
    return s_closing.load(std::memory_order_acquire);
}

// The queue service proper (qelem.cpp).
void sched_queue_pass(t_atom_long throttle);

extern "C" {

// ---------------------------------------------------------------- start-up and shutdown

void sched_init(void)
{
    // Symbols serve as a directory here: code that knows the name finds the function, flag or
    // record in thing. These are not objects, so no message may be sent to them.
    gensym("##_initialenable_##")->thing = reinterpret_cast<t_object *>(static_cast<intptr_t>(1));
    gensym("sched_start")->thing = kiv_fn<t_object *>(systimer_start);
    gensym("__takeover")->thing = reinterpret_cast<t_object *>(&g_sched_over);
    gensym("sched_midipacket_scheduler")->thing = kiv_fn<t_object *>(sched_midipacket_scheduler);
    gensym("sched_disablequeue")->thing = kiv_fn<t_object *>(sched_disablequeue);
    g_sched_over.action = systimer_takeaction;
    g_sched_over.settakeover = sched_set_takeover;
    sched_store(g_sched_over.time, 0.0);
    g_sched_over.ratio1 = 44.1;
    g_sched_over.ratio2 = 1.0 / 44.1;
    g_sched_over.ratio3 = 44.1;
    g_sched_over.ratio4 = 1.0 / 44.1;
    g_sched_over.timeslot = &s_timeslot;
    g_sched_over.reserved = 0;
    g_sched_over.overdrive = &g_kiv_preempt;
    scheduler_init();
    sysqelem_initclass();
}

void sched_ui_init(void)
{
    gensym("##suspend##")->thing = reinterpret_cast<t_object *>(&s_suspend);
    // Until this hook is set, sched_dequeue has nothing to ask and does not stop the scheduler by
    // itself.
    sched_set_schedshouldstopmethod(sched_shouldstop);
}

void sched_start(void)
{
    systimer_start();
}

void sched_close(void)
{
    // Raised before audio is switched off. If that ends a takeover, sched_set_takeover sees the
    // flag and does not start the timer again.
    s_closing.store(true, std::memory_order_release);
    if (t_object *dsp = gensym("dsp")->thing)
        object_attr_setlong(dsp, gensym("attr_dspstate"), 0);
    systimer_stop();
    schedseam_midi_stop();
}

// ---------------------------------------------------------------- hooks

void sched_set_triggerscheddequeuemethod(void (*fn)(void))
{
    s_trigger_dequeue.store(fn, std::memory_order_release);
}

void sched_triggerscheddequeue(void)
{
    // The hook is loaded once into fn, so a change to null by another thread cannot come between
    // the test and the call.
    if (auto fn = hook(s_trigger_dequeue))
        fn();
}

void sched_set_triggerschedpollmethod(void (*fn)(void))
{
    s_trigger_poll.store(fn, std::memory_order_release);
}

void sched_triggerschedpoll(void)
{
    if (auto fn = hook(s_trigger_poll))
        fn();
}

void sched_set_schedshouldstopmethod(long (*fn)(void))
{
    s_shouldstop.store(fn, std::memory_order_release);
}

void sched_set_midiin_sendinput_method(t_midiin_sendinput fn)
{
    s_midiin.store(fn, std::memory_order_release);
}

void sched_set_stdin_sendinput_method(t_stdin_sendinput fn)
{
    s_stdin.store(fn, std::memory_order_release);
}

void sched_set_stdin_handlemapping_method(t_stdin_handlemapping fn)
{
    s_mapping.store(fn, std::memory_order_release);
}

// ---------------------------------------------------------------- settings

t_atom_long sched_setpollthrottle(t_atom_long n, t_atom_long *previous)
{
    return swap_throttle(s_pollthrottle, n, previous);
}

t_atom_long sched_getpollthrottle(void)
{
    return s_pollthrottle.load();
}

t_atom_long sched_setqueuethrottle(t_atom_long n, t_atom_long *previous)
{
    return swap_throttle(s_queuethrottle, n, previous);
}

t_atom_long sched_getqueuethrottle(void)
{
    return s_queuethrottle.load();
}

void sched_setslop(double ms, double *previous)
{
    if (previous)
        *previous = s_slop.load();
    // -1.0 only asks for the present value, as -1 does for the throttles.
    if (ms != -1.0)
        s_slop.store(ms);
}

double sched_getslop(void)
{
    return s_slop.load();
}

// ---------------------------------------------------------------- services

void sched_dequeue(void)
{
    // With the queue switched off, the serial number is not raised and the stop request is not
    // looked at either.
    if (s_queueswitch.load(std::memory_order_acquire)) {
        sched_triggerscheddequeue();
        return;
    }
    sched_serial_raise();
    if (auto stop = hook(s_shouldstop); stop && stop())
        sched_stop();
    // Raised only around the pass, for sched_isinqueue to read.
    s_inqueue.store(true, std::memory_order_release);
    sched_queue_pass(s_queuethrottle.load(std::memory_order_relaxed));
    s_inqueue.store(false, std::memory_order_release);
}

void sched_idledequeue(void) {}

void sched_poll(long frommain)
{
    sched_takepoll(frommain, &g_timer_current_time);
}

void sched_takepoll(long frommain, double *time)
{
    t_scheduler *g = scheduler_global_or_null();
    if (!g || !time)
        return;
    t_atom_long budget = sched_pollthrottle();
    const bool audio = systhread_isaudiothread() != 0;
    if (sched_isstopped()) {
        // Emptied at every poll while stopped, so that clocks set in the meantime do not all fire
        // on resume.
        empty_global_list();
        return;
    }
    if (!frommain)
        systhread_timerstacksetup();
    // Someone else is already polling, so this call leaves the work to them instead of waiting.
    // Once entered, the section is left only at the end of the function; a return added in between
    // would block all later polls.
    if (critical_tryenter(g_timer_critical) != 0)
        return;
    // Read once for the whole pass. A clock that sets itself again for a later time than this
    // waits for the next poll.
    const double now = sched_load(*time);
    const double slop = sched_slop();
    set_global_time(g, now, audio);
    sched_store(g->s_timertime, systimer_gettime());
    s_inpoll.store(true, std::memory_order_release);

    bool midipending = schedseam_midi_usingdriver() != 0;
    const bool driver = midipending;
    // Each round takes at most one packet and one clock, so a flood of either cannot hold up the
    // other.
    while (budget != 0) {
        set_global_time(g, now, audio);
        if (driver) {
            t_midipacket_header h{};
            alignas(16) unsigned char buffer[16];
            if (schedseam_midi_rcvpacket(&h, buffer) != 0) {
                midipending = false;
            } else {
                // A packet stamped more than 1000 ms in the past is treated as arriving now. With
                // now = 5000, a stamp of 3900 becomes 5000, while 4200 is kept.
                const double ptime = (h.time < now - 1000.0) ? now : h.time;
                // A packet over 16 bytes does not fit the buffer, which then holds a pointer to
                // the bytes. That block is ours to free once the packet has been handled.
                const bool separate = h.length > 16;
                unsigned char *bytes = buffer;
                if (separate)
                    std::memcpy(&bytes, buffer, sizeof bytes);
                sched_midipacket_impl(h.port, bytes, static_cast<long>(h.length), g, true, ptime);
                if (separate && bytes)
                    sysmem_freeptr(bytes);
                // Handling the packet set the scheduler to the packet's time; the lateness of
                // clocks below must be measured from now again.
                set_global_time(g, now, audio);
                midipending = true;
            }
        }
        t_systhread_mutex m = scheduler_lock_clocks(g);
        t_clock *c = g->s_clocks;
        bool last = false;
        if (c && c->c_time <= now) {
            // With now = 1000 and a slop of 25, a clock due at 990 is 10 late and runs at the time
            // it asked for, which keeps regular clocks from drifting. One due at 900 is 100 late
            // and runs at 1000.
            const double t = (sched_load(g->s_time) - c->c_time < slop) ? c->c_reqtime : now;
            set_global_time(g, t, audio);
            clock_pop_locked(&g->s_clocks);
        } else {
            c = nullptr;
            // The pass is over only when no clock is due and the last look for MIDI found nothing.
            last = !midipending;
        }
        systhread_mutex_unlock(m);
        // Run after the mutex is released, because a clock's function may well set or unset clocks
        // and would need the same lock. The clock is already off the list by then.
        if (c)
            clock_execute(c);
        if (last)
            break;
        // A negative budget is not counted down, so such a poll goes on until nothing is due.
        if (budget > 0)
            --budget;
    }

    set_global_time(g, now, audio);
    s_inpoll.store(false, std::memory_order_release);
    if (frommain) {
        t_systhread_mutex m = scheduler_lock_clocks(g);
        // Signalled under the mutex, like every other change of the list.
        if (g->s_clocks)
            systimer_signal();
        systhread_mutex_unlock(m);
    }
    critical_exit(g_timer_critical);
}

void sched_midipacket_scheduler(t_midiport *port, unsigned char *bytes, long length, t_scheduler *s,
                                double time)
{
    sched_midipacket_impl(port, bytes, length, s, false, time);
}

void *sched_disablequeue(void *value)
{
    // Hands back the previous value, so that a caller can restore it and nested users do not
    // switch the queue on too early.
    return s_queueswitch.exchange(value, std::memory_order_acq_rel);
}

long sched_isinpoll(void)
{
    // When separate threads are possible, being on the timer thread is the whole answer. Otherwise
    // polling happens on the main thread, and the flag decides.
    if (scheduler_any_threads_possible())
        return systhread_istimerthread() ? 1 : 0;
    return (systhread_ismainthread() && s_inpoll.load(std::memory_order_acquire) && !sched_overdrive()) ? 1
                                                                                                        : 0;
}

long isr(void)
{
    return systhread_istimerthread() ? 1 : 0;
}

long sched_isinqueue(void)
{
    return (systhread_ismainthread() && s_inqueue.load(std::memory_order_acquire)) ? 1 : 0;
}

// ---------------------------------------------------------------- stopping

void sched_stop(void)
{
    // Only the call that finds the count at zero does the work, so repeated stops neither post nor
    // notify twice.
    if (s_stop.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    // Set back to 1 in case others have added to it. Only zero or not zero matters, and one
    // sched_restart ends any number of stops.
    s_stop.store(1, std::memory_order_release);
    empty_global_list();
    schedseam_ouchstring("Choose Resume to restart the scheduler.");
    if (t_object *itm = schedseam_itm_getglobal())
        object_notify(itm, gensym("schedsuspended"), nullptr);
}

void sched_restart(void)
{
    s_stop.store(0, std::memory_order_release);
    if (t_object *itm = schedseam_itm_getglobal())
        object_notify(itm, gensym("schedresumed"), nullptr);
}

long sched_isstopped(void)
{
    return s_stop.load(std::memory_order_acquire) != 0 ? 1 : 0;
}

long sched_shouldstop(void)
{
    if (!schedseam_cmdperioddown())
        return 0;
    if (sched_load(s_suspend.suspended) || schedseam_stopdisabled() || sched_load(s_suspend.ignorecancel))
        return 0;
    return 1;
}

long sched_ignorecancel(long flag)
{
    const char old = sched_load(s_suspend.ignorecancel);
    sched_store(s_suspend.ignorecancel, static_cast<char>(flag ? 1 : 0));
    // The caller gets the old setting back, to put it in place again when done.
    return old;
}

// ---------------------------------------------------------------- takeover and overdrive

void sched_set_takeover(t_atom_long on)
{
    if (on && !s_takeover.load()) {
        // The timer is stopped before its time is read, so that the takeover goes on from exactly
        // where it left off.
        if (sched_overdrive())
            systimer_stop();
        sched_store(g_sched_over.time, systimer_gettime());
        s_takeover.store(true);
    } else if (!on && s_takeover.load()) {
        if (sched_overdrive()) {
            // The time reached during the takeover is given to the timer before it starts, or the
            // scheduler's time would jump back.
            systimer_settime(sched_load(g_sched_over.time));
            if (!sched_closing())
                systimer_start();
        }
        s_takeover.store(false);
    }
}

void sched_preempt(long oldoverdrive, long newoverdrive)
{
    if (!s_takeover.load())
        return;
    // During a takeover the system timer runs only while overdrive is off. Each change of
    // overdrive therefore hands the time from one side to the other, just as starting or ending a
    // takeover does.
    if (oldoverdrive && !newoverdrive) {
        systimer_settime(sched_load(g_sched_over.time));
        systimer_start();
    } else if (!oldoverdrive && newoverdrive) {
        systimer_stop();
        sched_store(g_sched_over.time, systimer_gettime());
    }
}

// ---------------------------------------------------------------- diagnostics

void sched_takedump(void)
{
    t_scheduler *g = scheduler_global_or_null();
    if (!g)
        return;
    // Posting may queue work itself, so the list is copied before posting.
    struct Row {
        double due, req;
    };
    // At most 256 clocks are shown; a longer list is cut off there.
    Row rows[256];
    long n = 0;
    t_systhread_mutex m = scheduler_lock_clocks(g);
    for (t_clock *c = g->s_clocks; c && n < 256; c = c->c_next)
        rows[n++] = Row{c->c_time, c->c_reqtime};
    // Read under the same lock as the rows, so that the time and the clocks belong to one moment.
    const double t = sched_load(g->s_time);
    systhread_mutex_unlock(m);
    post("time %.4f", t);
    for (long i = 0; i < n; ++i)
        post("%3ld: t %8.2f %8.2f", i + 1, rows[i].due, rows[i].req);
}

void sched_printthreads(void) {}

t_atom_long serialno(void)
{
    return std::atomic_ref<t_atom_long>(g_kiv_serialno).load(std::memory_order_relaxed);
}

} // extern "C"
