// Scheduling policies beyond plain POSIX priorities: the time-constraint
// class that the timer thread and high-priority workers ask for, and
// per-thread niceness for threads of the ordinary time-sharing policy (whose
// POSIX priority range is empty on this system).
#pragma once

#include <pthread.h>

#include <cstdint>

// A time-constraint request in nanoseconds: every `period` the thread needs
// `computation` of processor time, done within `constraint` of the period's
// start. `preemptible` zero asks not to be preempted by threads of its class.
struct t_thread_timeconstraint {
    uint64_t period;
    uint64_t computation;
    uint64_t constraint;
    int preemptible;
};

// Moves the calling thread into the real-time class that comes nearest to the
// constraint. 0 on success; otherwise the system's error code, and the thread
// keeps the policy it had.
int thread_policy_settimeconstraint(const t_thread_timeconstraint *tc);
// The constraint the calling thread runs under: 0 and *tc filled when it runs
// in the real-time class, else nonzero (EINVAL) and *tc untouched.
int thread_policy_gettimeconstraint(t_thread_timeconstraint *tc);

// Records the calling thread's kernel thread id so that its niceness can be
// set from other threads; the thread layer calls it for every thread it
// starts and for the main thread, and forgets the thread when it ends.
void thread_policy_register_self();
void thread_policy_unregister_self();
// Niceness (-20 highest to 19 lowest) of a thread registered above, or of the
// calling thread. 0 on success, else the system's error code (ESRCH for a
// thread that is not known, EACCES/EPERM when raising it is not permitted).
int thread_policy_setnice(pthread_t thread, int nice);
int thread_policy_getnice(pthread_t thread, int *nice);
