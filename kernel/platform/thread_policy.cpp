#include "kernel/platform/thread_policy.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace
{

// The constraint last granted to this thread, handed back to callers that
// copy it onto worker threads.
thread_local t_thread_timeconstraint t_constraint{};
thread_local bool t_has_constraint = false;

std::mutex s_tids_lock;
std::unordered_map<pthread_t, pid_t> &tids()
{
    static auto *s_tids = new std::unordered_map<pthread_t, pid_t>;
    return *s_tids;
}

pid_t own_tid()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// -1 when the thread is not known.
pid_t tid_of(pthread_t thread)
{
    if (pthread_equal(thread, pthread_self()))
        return own_tid();
    std::lock_guard<std::mutex> guard(s_tids_lock);
    auto it = tids().find(thread);
    return it == tids().end() ? -1 : it->second;
}

} // namespace

int thread_policy_settimeconstraint(const t_thread_timeconstraint *tc)
{
    if (!tc || tc->period == 0 || tc->computation > tc->period)
        return EINVAL;
    // A thread that must not be preempted by its peers runs first-in
    // first-out; a preemptible one shares its priority round-robin. The
    // priority sits high in the real-time range, below the top levels that
    // the system keeps for its own watchdogs.
    int policy = tc->preemptible ? SCHED_RR : SCHED_FIFO;
    int lo = sched_get_priority_min(policy);
    int hi = sched_get_priority_max(policy);
    if (lo < 0 || hi < 0)
        return EINVAL;
    sched_param param{};
    param.sched_priority = lo + (hi - lo) * 3 / 4;
    int err = pthread_setschedparam(pthread_self(), policy, &param);
    if (err)
        return err;
    t_constraint = *tc;
    t_has_constraint = true;
    return 0;
}

int thread_policy_gettimeconstraint(t_thread_timeconstraint *tc)
{
    if (!tc)
        return EINVAL;
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return EINVAL;
    if (policy != SCHED_FIFO && policy != SCHED_RR)
        return EINVAL;
    if (t_has_constraint) {
        *tc = t_constraint;
    } else {
        // Made real-time by someone else: describe it as the timer's class.
        *tc = t_thread_timeconstraint{1000000, 900000, 990000, policy == SCHED_RR};
    }
    return 0;
}

void thread_policy_register_self()
{
    std::lock_guard<std::mutex> guard(s_tids_lock);
    tids()[pthread_self()] = own_tid();
}

void thread_policy_unregister_self()
{
    std::lock_guard<std::mutex> guard(s_tids_lock);
    tids().erase(pthread_self());
}

int thread_policy_setnice(pthread_t thread, int nice)
{
    pid_t tid = tid_of(thread);
    if (tid < 0)
        return ESRCH;
    if (nice < -20)
        nice = -20;
    if (nice > 19)
        nice = 19;
    // On Linux the niceness belongs to the kernel thread, not the process.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0)
        return errno ? errno : EPERM;
    return 0;
}

int thread_policy_getnice(pthread_t thread, int *nice)
{
    if (!nice)
        return EINVAL;
    pid_t tid = tid_of(thread);
    if (tid < 0)
        return ESRCH;
    errno = 0;
    int value = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (value == -1 && errno)
        return errno;
    *nice = value;
    return 0;
}
