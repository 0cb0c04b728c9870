// Threads, thread marks, keys, mutexes, conditions and critical regions over
// POSIX threads, and the read/write locks.
#include "kernel/object/threads_internal.h"

#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_threads.h"

#include "kernel/platform/thread_policy.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

static_assert(sizeof(pthread_t) <= sizeof(t_systhread), "thread handles carry the system identifier");
static_assert(sizeof(pthread_key_t) <= sizeof(t_systhread_key), "keys carry the system key");

namespace
{

// What a new thread reads and frees before it runs its function.
struct StartRecord {
    method function;
    void *argument;
    // 0 leaves the new thread at the priority it inherited.
    int32_t priority;
};

// 64 KiB kept free between the limit that systhread_getstackbase reports and the real end of the
// stack.
constexpr uintptr_t k_stack_guard = 0x10000;
// The two fallback sizes, 8 MiB for the main thread and 512 KiB for others, used when the system
// gives no usable figure.
constexpr unsigned long k_main_stack_default = 0x800000;
constexpr unsigned long k_thread_stack_default = 0x80000;

// Made by systhread_init; used before it (static constructors that post or
// lock) the keys are simply not there yet and the marks read as unset.
std::atomic<bool> s_keys_made{false};
pthread_key_t s_timer_key;
std::atomic<pthread_t> s_main_thread{};
std::atomic<bool> s_main_known{false};

// The creation mutex of systhread_mutex_newlock. Statically initialised so
// that statics locked before systhread_init still get exactly one mutex.
pthread_mutex_t s_creation_mutex = PTHREAD_MUTEX_INITIALIZER;

// Called on a timer thread after its function has returned; null means no hook.
std::atomic<void (*)()> s_thread_end_hook{nullptr};

// The handle starts as null and the identifier's bytes are copied into it, so any bytes it has to
// spare are zero. from_handle reads the same bytes back.
t_systhread to_handle(pthread_t t)
{
    t_systhread h = nullptr;
    std::memcpy(&h, &t, sizeof(t));
    return h;
}

pthread_t from_handle(t_systhread h)
{
    pthread_t t{};
    std::memcpy(&t, &h, sizeof(t));
    return t;
}

pthread_mutex_t *as_mutex(void *m)
{
    return static_cast<pthread_mutex_t *>(m);
}

// Null and -1 both name the global region. If that could not be made the result is null, and the
// callers turn this into -1.
pthread_mutex_t *region_mutex(t_critical region)
{
    if (!region || region == reinterpret_cast<t_critical>(-1))
        return as_mutex(critical_global());
    return as_mutex(region);
}

// Returns 0, -1 without memory, or the system's error code. Recursive wins when both flags are
// given, so just error checking on its own takes the longer way. A failed allocation leaves *out
// as it was.
long make_mutex(t_systhread_mutex *out, long flags)
{
    // Every list and dictionary makes one: the two common kinds start from
    // their static initialisers, with no attribute object to make and drop.
    if (!(flags & SYSTHREAD_MUTEX_ERRORCHECK) || (flags & SYSTHREAD_MUTEX_RECURSIVE)) {
        auto *m = static_cast<pthread_mutex_t *>(sysmem_newptr(sizeof(pthread_mutex_t)));
        if (!m)
            return -1;
        if (flags & SYSTHREAD_MUTEX_RECURSIVE)
            *m = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
        else
            *m = PTHREAD_MUTEX_INITIALIZER;
        *out = m;
        return 0;
    }
    auto *m = static_cast<pthread_mutex_t *>(sysmem_newptrclear(sizeof(pthread_mutex_t)));
    if (!m)
        return -1;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    int type = PTHREAD_MUTEX_NORMAL;
    if (flags & SYSTHREAD_MUTEX_RECURSIVE)
        type = PTHREAD_MUTEX_RECURSIVE;
    else if (flags & SYSTHREAD_MUTEX_ERRORCHECK)
        type = PTHREAD_MUTEX_ERRORCHECK;
    pthread_mutexattr_settype(&attr, type);
    int err = pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err) {
        sysmem_freeptr(m);
        *out = nullptr;
        return err;
    }
    *out = m;
    return 0;
}

// First function of each thread made by systhread_create. Registration, priority and the
// floating-point mode belong to the running thread, so they are set from inside it before the
// caller's function starts.
void *thread_start(void *raw)
{
    auto *start = static_cast<StartRecord *>(raw);
    method function = start->function;
    void *argument = start->argument;
    int32_t priority = start->priority;
    // Freed before the function runs, because the function may end the thread through
    // systhread_exit and never come back here.
    sysmem_freeptr(start);

    thread_policy_register_self();
    if (priority != 0)
        systhread_setpriority(systhread_self(), priority);
    systhread_eliminatedenormals();
    // Thread functions take one argument; the variadic type is the API's.
    void *result = reinterpret_cast<void *(*)(void *)>(reinterpret_cast<void (*)()>(function))(argument);
    // Asked only now, because it is the function itself that may mark its thread as a timer thread
    // while it runs.
    if (systhread_istimerthread()) {
        // Loaded once into a local, so the pointer that was tested is the one called even if
        // another thread changes the hook meanwhile.
        if (auto hook = s_thread_end_hook.load())
            hook();
    }
    thread_policy_unregister_self();
    return result;
}

// Linear map of -30..30 onto [lo, hi], truncated as the policy's integer
// priorities are.
int map_priority(long priority, int lo, int hi)
{
    if (priority < SYSTHREAD_PRIORITY_MIN)
        priority = SYSTHREAD_PRIORITY_MIN;
    if (priority > SYSTHREAD_PRIORITY_MAX)
        priority = SYSTHREAD_PRIORITY_MAX;
    // With a range of 1 to 99, priority 0 gives x = 0.5 and so 50, while -30 gives 1 and 30 gives
    // 99.
    double x = (static_cast<double>(priority) + 30.0) / 60.0;
    return static_cast<int>((1.0 - x) * lo + x * hi);
}

// Time-sharing threads have an empty POSIX priority range here, so their
// priority is carried by the niceness: 30 is -20, -30 is 19 (20 clipped).
int priority_to_nice(long priority)
{
    // Niceness runs the other way, hence the minus sign: priority 15 becomes -10. The clip comes
    // after rounding and affects only the low end.
    long nice = std::lround(-static_cast<double>(priority) * 2.0 / 3.0);
    return static_cast<int>(nice < -20 ? -20 : (nice > 19 ? 19 : nice));
}

// Inverse of priority_to_nice up to rounding and clipping: -30 was stored as niceness 19, which
// comes back as -28.5 rounded away from zero, -29.
long nice_to_priority(int nice)
{
    long p = std::lround(-static_cast<double>(nice) * 1.5);
    const long lo = SYSTHREAD_PRIORITY_MIN, hi = SYSTHREAD_PRIORITY_MAX;
    return p < lo ? lo : (p > hi ? hi : p);
}

} // namespace

// There is one hook; setting another replaces it.
void systhread_setthreadendhook(void (*hook)())
{
    s_thread_end_hook.store(hook);
}

static_assert(sizeof(pthread_mutex_t) == k_systhread_mutex_bytes, "a placed mutex fits its room");

// Builds the mutex in memory the caller owns, which must be large enough and aligned for it. It
// must not go to systhread_mutex_free, which would hand that memory to sysmem_freeptr.
t_systhread_mutex systhread_mutex_place(void *room, bool recursive)
{
    auto *m = static_cast<pthread_mutex_t *>(room);
    if (recursive)
        *m = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    else
        *m = PTHREAD_MUTEX_INITIALIZER;
    return m;
}

extern "C" {

// ---------------------------------------------------------------- critical regions

long critical_new(t_critical *out)
{
    if (!out)
        return 0;
    // Recursive, so a thread that is already inside may enter again; it then has to exit as many
    // times as it entered.
    return make_mutex(out, SYSTHREAD_MUTEX_RECURSIVE);
}

long critical_enter(t_critical region)
{
    pthread_mutex_t *m = region_mutex(region);
    return m ? pthread_mutex_lock(m) : -1;
}

long critical_exit(t_critical region)
{
    pthread_mutex_t *m = region_mutex(region);
    return m ? pthread_mutex_unlock(m) : -1;
}

long critical_tryenter(t_critical region)
{
    pthread_mutex_t *m = region_mutex(region);
    // 0 means entered; a region held by another thread gives the system's nonzero busy code at
    // once.
    return m ? pthread_mutex_trylock(m) : -1;
}

void critical_free(t_critical region)
{
    // The global region is shared by everyone who passes null or -1, so a request to free it under
    // any of its names is ignored.
    if (!region || region == reinterpret_cast<t_critical>(-1) || region == critical_global())
        return;
    pthread_mutex_destroy(as_mutex(region));
    sysmem_freeptr(region);
}

// The language runs the initialiser of a local static once, even if several threads arrive
// together. If the mutex cannot be made the pointer stays null, and entering returns -1.
t_critical critical_global(void)
{
    // Lives for the whole process; made on first use so that code running
    // before the scheduler's start-up can already enter it.
    static t_critical s_global = [] {
        t_critical c = nullptr;
        critical_new(&c);
        return c;
    }();
    return s_global;
}

// ---------------------------------------------------------------- threads

void systhread_init(void)
{
    if (!s_keys_made.load()) {
        pthread_key_create(&s_timer_key, nullptr);
        // Set after the key exists, so whoever reads true can use the key.
        s_keys_made.store(true);
    }
    systhread_mainstacksetup();
    thread_policy_register_self();
    critical_global();
}

void systhread_shutdown(void) {}

void systhread_mainstacksetup(void)
{
    // The identifier is stored before the flag that vouches for it; systhread_ismainthread reads
    // them in the opposite order.
    s_main_thread.store(pthread_self());
    s_main_known.store(true);
}

// Returns -2 without a function, -1 without memory, otherwise the system's code. The unnamed
// arguments are ignored. The new thread may already be running before its handle is written to
// *thread.
long systhread_create(method entryproc, void *arg, long, long priority, long, t_systhread *thread)
{
    if (!entryproc)
        return -2;
    auto *start = static_cast<StartRecord *>(sysmem_newptr(sizeof(StartRecord)));
    if (!start)
        return -1;
    start->function = entryproc;
    start->argument = arg;
    start->priority = static_cast<int32_t>(priority);
    pthread_t t{};
    int err = pthread_create(&t, nullptr, thread_start, start);
    // Once the thread exists the record is its own to free; only a failed start frees it here.
    if (err) {
        sysmem_freeptr(start);
        return err;
    }
    if (thread)
        *thread = to_handle(t);
    return 0;
}

long systhread_join(t_systhread thread, unsigned int *status)
{
    if (!thread)
        return -1;
    void *value = nullptr;
    int err = pthread_join(from_handle(thread), &value);
    // Keeps the low 32 bits of the thread's result, which is where systhread_exit puts a small
    // status.
    if (!err && status)
        *status = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(value));
    return err;
}

long systhread_detach(t_systhread thread)
{
    if (!thread)
        return -1;
    return pthread_detach(from_handle(thread));
}

long systhread_terminate(t_systhread)
{
    return 0;
}

void systhread_exit(long status)
{
    // pthread_exit does not return into thread_start, so the unregistering done there has to be
    // done here as well.
    thread_policy_unregister_self();
    pthread_exit(reinterpret_cast<void *>(static_cast<intptr_t>(status)));
}

t_systhread systhread_self(void)
{
    return to_handle(pthread_self());
}

long systhread_equal(t_systhread a, t_systhread b)
{
    return pthread_equal(from_handle(a), from_handle(b)) != 0;
}

void systhread_sleep(long ms)
{
    // Milliseconds when positive; zero or negative counts microseconds.
    long long usec = ms > 0 ? static_cast<long long>(ms) * 1000 : -static_cast<long long>(ms);
    // 2 has become 2000 microseconds and -250 has become 250; only 0 leaves nothing to wait for.
    if (usec <= 0)
        return;
    // 1500 ms splits into 1 s and 500000000 ns; the nanosecond field must stay below one second.
    timespec ts{static_cast<time_t>(usec / 1000000), static_cast<long>((usec % 1000000) * 1000)};
    // An interrupted nanosleep writes the time left back into ts, so the next round sleeps only
    // for the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Keeps the thread's scheduling policy and moves the priority only within it. Values outside -30
// to 30 are clamped on either path.
long systhread_setpriority(t_systhread thread, long priority)
{
    pthread_t t = from_handle(thread);
    int policy = 0;
    sched_param param{};
    int err = pthread_getschedparam(t, &policy, &param);
    if (err)
        return err;
    int lo = sched_get_priority_min(policy);
    int hi = sched_get_priority_max(policy);
    // An empty range leaves nothing to map onto, so the niceness is used instead.
    if (lo == hi)
        return thread_policy_setnice(t, priority_to_nice(priority));
    param.sched_priority = map_priority(priority, lo, hi);
    return pthread_setschedparam(t, policy, &param);
}

// Answers 0 when the system cannot be asked, which cannot be told apart from a real priority of 0.
long systhread_getpriority(t_systhread thread)
{
    pthread_t t = from_handle(thread);
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(t, &policy, &param) != 0)
        return 0;
    int lo = sched_get_priority_min(policy);
    int hi = sched_get_priority_max(policy);
    if (lo == hi) {
        int nice = 0;
        if (thread_policy_getnice(t, &nice) != 0)
            return 0;
        return nice_to_priority(nice);
    }
    double x = static_cast<double>(param.sched_priority - lo) / static_cast<double>(hi - lo);
    // Both directions truncate, so a value can come back lower: in a range of 1 to 99, priority 15
    // is stored as 74 and read back as 14.
    return static_cast<long>(60.0 * x - 30.0);
}

void systhread_set_name(const char *name)
{
    if (!name)
        return;
    // The system keeps 15 characters; a longer name would be refused whole.
    char cut[16];
    std::strncpy(cut, name, sizeof(cut) - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    cut[sizeof(cut) - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

void systhread_eliminatedenormals(void)
{
#if defined(__SSE__) || defined(__x86_64__)
    // Added to the bits already there, so that the other settings in the register survive. The
    // register is per thread, which is why every new thread calls this.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= (1ULL << 24); // FZ: flush denormal results and inputs to zero
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}

// ---------------------------------------------------------------- thread marks

long systhread_ismainthread(void)
{
    // Until the main thread has been recorded, no thread counts as the main one.
    return s_main_known.load() && pthread_equal(pthread_self(), s_main_thread.load());
}

long systhread_istimerthread(void)
{
    // The value is the thread's stack limit, but here it serves as the mark: any value other than
    // null means a timer thread.
    return s_keys_made.load() && pthread_getspecific(s_timer_key) != nullptr;
}

// Asked by every scheduler run: the depth lives in the thread's own
// storage, read without a call.
namespace
{
thread_local intptr_t t_audio_depth __attribute__((tls_model("initial-exec"))) = 0;
}

// Answers from a depth rather than a flag, so marks can nest: after two begins and one end the
// thread still counts as an audio thread.
long systhread_isaudiothread(void)
{
    return s_keys_made.load() && t_audio_depth != 0;
}

void systhread_markasaudiothread_begin(void)
{
    if (!s_keys_made.load())
        return;
    ++t_audio_depth;
}

void systhread_markasaudiothread_end(void)
{
    if (!s_keys_made.load())
        return;
    // An unbalanced end must not wrap the counter into "audio for ever".
    if (t_audio_depth > 0)
        --t_audio_depth;
}

// Stores the stack limit under the timer key, which is also what makes systhread_istimerthread
// true for this thread. The main thread is never marked.
void systhread_timerstacksetup(void)
{
    if (!s_keys_made.load() || systhread_ismainthread())
        return;
    pthread_setspecific(s_timer_key, systhread_getstackbase());
}

unsigned long systhread_getstacksize(void)
{
    if (systhread_ismainthread()) {
        // Looked up once, so later changes of the resource limit are not seen. An unlimited stack
        // has no number to compute with and takes the default.
        static const unsigned long s_main_size = [] {
            rlimit rl{};
            if (getrlimit(RLIMIT_STACK, &rl) != 0 || rl.rlim_cur == 0 || rl.rlim_cur == RLIM_INFINITY)
                return k_main_stack_default;
            return static_cast<unsigned long>(rl.rlim_cur);
        }();
        return s_main_size;
    }
    pthread_attr_t attr;
    size_t size = 0;
    // Other threads are asked for their own attributes; the size stays 0 on failure and then gives
    // the default.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size ? static_cast<unsigned long>(size) : k_thread_stack_default;
}

// Returns the lowest address the calling thread should use, since the stack grows downward. For a
// stack from 0x100000 to 0x180000 this is 0x110000, the end plus the guard.
void *systhread_getstackbase(void)
{
    // The system knows where the stack really ends; the estimate from the
    // current position would sit below the true bottom when called deep in
    // a call chain and let a runaway recursion past the guard.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *bottom = nullptr;
        size_t size = 0;
        int err = pthread_attr_getstack(&attr, &bottom, &size);
        pthread_attr_destroy(&attr);
        // A stack no larger than the guard would put the limit at or above its top.
        if (!err && bottom && size > k_stack_guard) {
            // Only the address of the local matters here, as a sign of where the stack pointer is
            // now.
            uintptr_t here = reinterpret_cast<uintptr_t>(&attr);
            uintptr_t low = reinterpret_cast<uintptr_t>(bottom);
            // The main thread's figure follows the resource limit; trust it
            // only when the current position lies inside it.
            if (here > low && here - low <= size)
                return reinterpret_cast<void *>(low + k_stack_guard);
        }
    }
    char marker = 0;
    uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
    // The estimate treats the current position as the top: from 0x200000 with a size of 0x80000
    // the limit comes out as 0x190000.
    return reinterpret_cast<void *>(here - systhread_getstacksize() + k_stack_guard);
}

// ---------------------------------------------------------------- thread keys

long systhread_key_create(t_systhread_key *key, void (*destructor)(void *))
{
    if (!key)
        return -1;
    // Destructors are refused rather than ignored, so a caller cannot count on a cleanup that
    // would never run.
    if (destructor) {
        error("systhread_key_create: destructor must be NULL!");
        return -1;
    }
    pthread_key_t k;
    int err = pthread_key_create(&k, nullptr);
    // Written only on success, so a failed call leaves the caller's key as it was.
    if (!err)
        *key = static_cast<t_systhread_key>(k);
    return err;
}

long systhread_key_delete(t_systhread_key key)
{
    return pthread_key_delete(static_cast<pthread_key_t>(key));
}

long systhread_setspecific(t_systhread_key key, const void *value)
{
    return pthread_setspecific(static_cast<pthread_key_t>(key), value);
}

void *systhread_getspecific(t_systhread_key key)
{
    return pthread_getspecific(static_cast<pthread_key_t>(key));
}

// ---------------------------------------------------------------- mutexes

long systhread_mutex_new(t_systhread_mutex *out, long flags)
{
    if (!out)
        return -2;
    return make_mutex(out, flags);
}

long systhread_mutex_free(t_systhread_mutex mutex)
{
    if (!mutex)
        return -2;
    int err = pthread_mutex_destroy(as_mutex(mutex));
    // The memory is released whatever destroy answered, so the handle is gone even when an error
    // is returned.
    sysmem_freeptr(mutex);
    return err;
}

long systhread_mutex_lock(t_systhread_mutex mutex)
{
    // -2 stands for a missing mutex; other failures are the system's own positive codes.
    return mutex ? pthread_mutex_lock(as_mutex(mutex)) : -2;
}

long systhread_mutex_unlock(t_systhread_mutex mutex)
{
    return mutex ? pthread_mutex_unlock(as_mutex(mutex)) : -2;
}

long systhread_mutex_trylock(t_systhread_mutex mutex)
{
    return mutex ? pthread_mutex_trylock(as_mutex(mutex)) : -2;
}

// Makes the mutex on first use and returns with it locked. The pointer must start out null, and
// the flags count only for the call that makes it.
long systhread_mutex_newlock(t_systhread_mutex *pmutex, long flags)
{
    if (!pmutex)
        return -2;
    // Pairs with the release store below: a pointer seen here belongs to a mutex that is fully set
    // up, and the common case needs no creation mutex.
    void *m = __atomic_load_n(pmutex, __ATOMIC_ACQUIRE);
    if (!m) {
        pthread_mutex_lock(&s_creation_mutex);
        // Looked at again under the creation mutex, because another thread may have made it since
        // the first look; without this both would store one and lock different mutexes.
        m = __atomic_load_n(pmutex, __ATOMIC_ACQUIRE);
        if (!m) {
            long err = make_mutex(&m, flags);
            if (err) {
                pthread_mutex_unlock(&s_creation_mutex);
                return err;
            }
            __atomic_store_n(pmutex, m, __ATOMIC_RELEASE);
        }
        // Released before the caller's mutex is locked, so that waiting for a long holder does not
        // stop every other first use in the process.
        pthread_mutex_unlock(&s_creation_mutex);
    }
    return pthread_mutex_lock(as_mutex(m));
}

// ---------------------------------------------------------------- conditions

long systhread_cond_new(t_systhread_cond *out, long)
{
    if (!out)
        return -2;
    auto *c = static_cast<pthread_cond_t *>(sysmem_newptrclear(sizeof(pthread_cond_t)));
    if (!c)
        return -1;
    // Timed waits are relative: measure them on the monotonic clock, which
    // setting the wall clock does not move.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must stay the clock that systhread_cond_timedwait computes its deadline from.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int err = pthread_cond_init(c, &attr);
    pthread_condattr_destroy(&attr);
    if (err) {
        sysmem_freeptr(c);
        *out = nullptr;
        return err;
    }
    *out = c;
    return 0;
}

long systhread_cond_free(t_systhread_cond cond)
{
    if (!cond)
        return -2;
    int err = pthread_cond_destroy(static_cast<pthread_cond_t *>(cond));
    sysmem_freeptr(cond);
    return err;
}

long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex)
{
    if (!cond || !mutex)
        return -2;
    // May return without a signal, so callers have to test their condition again in a loop, as the
    // task pool does.
    return pthread_cond_wait(static_cast<pthread_cond_t *>(cond), as_mutex(mutex));
}

// Turns a relative time into a deadline on the monotonic clock: 2.25 gives 2 s and 250000000 ns
// from now. Running out of time returns the system's timeout code.
long systhread_cond_timedwait(t_systhread_cond cond, t_systhread_mutex mutex, double seconds)
{
    if (!cond || !mutex)
        return -2;
    double whole = std::trunc(seconds);
    long long secs;
    long nanos;
    // NaN fails both range tests below and would reach the integer casts, where converting it is
    // undefined. It counts as no wait at all.
    if (std::isnan(seconds)) {
        secs = 0;
        nanos = 0;
    } else if (whole > static_cast<double>(INT32_MAX)) {
        secs = 31536000; // a year: "wait as good as for ever"
        nanos = 0;
    } else if (whole < static_cast<double>(INT32_MIN)) {
        secs = INT32_MIN;
        nanos = 0;
    } else {
        secs = static_cast<long long>(whole);
        nanos = static_cast<long>((seconds - whole) * 1e9);
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    long long s = static_cast<long long>(deadline.tv_sec) + secs;
    long long ns = static_cast<long long>(deadline.tv_nsec) + nanos;
    // Carries full seconds over: 900000000 plus 250000000 ns becomes one more second and 150000000
    // ns.
    s += ns / 1000000000;
    ns %= 1000000000;
    // The remainder keeps the sign of a negative time. For -0.5 at 10.2 s it is -300000000, which
    // becomes 700000000 with a second borrowed: 9.7 s.
    if (ns < 0) {
        ns += 1000000000;
        s -= 1;
    }
    // A large negative time could put the deadline before the clock's zero; it is held there,
    // which is in the past all the same.
    if (s < 0) {
        s = 0;
        ns = 0;
    }
    deadline.tv_sec = static_cast<time_t>(s);
    deadline.tv_nsec = static_cast<long>(ns);
    return pthread_cond_timedwait(static_cast<pthread_cond_t *>(cond), as_mutex(mutex), &deadline);
}

long systhread_cond_signal(t_systhread_cond cond)
{
    return cond ? pthread_cond_signal(static_cast<pthread_cond_t *>(cond)) : -2;
}

long systhread_cond_broadcast(t_systhread_cond cond)
{
    return cond ? pthread_cond_broadcast(static_cast<pthread_cond_t *>(cond)) : -2;
}

} // extern "C"

// ================================================================ read/write locks

// Read/write locks of two kinds behind one operation table each: the system
// lock, and the lite lock whose readers take no mutex and make no system call
// when uncontended (read sections of a few instructions on the audio and
// timer threads).

namespace
{

struct RwOps {
    long (*rdlock)(void *);
    long (*tryrdlock)(void *);
    long (*rdunlock)(void *);
    long (*wrlock)(void *);
    long (*trywrlock)(void *);
    long (*wrunlock)(void *);
    // Ends what the lock holds inside. The record's memory is released afterwards by
    // systhread_rwlock_free.
    long (*free)(void *);
    // This entry and the next are null for the system kind, so they are tested before use; the
    // others are set for both kinds.
    long (*setspintime)(void *, double);
    long (*getspintime)(void *, double *);
};

// Every lock record starts with its table.
struct RwHead {
    // Read through RwHead before the kind is known, so ops has to remain the first member of every
    // lock record.
    const RwOps *ops;
};

struct SystemLock {
    const RwOps *ops;
    pthread_rwlock_t lock;
};

struct LiteLock {
    const RwOps *ops;
    double spintime; // milliseconds; 0 or less waits for ever
    // Counts readers inside and, for a moment, readers that are just testing whether they may
    // enter.
    std::atomic<int32_t> readers;
    // Raised only by the holder of the writer mutex, so it is 0 or 1. While it is 1 no new reader
    // gets in.
    std::atomic<int32_t> writers;
    // Held for the whole write section, from the lock to the unlock, which keeps writers apart
    // from each other.
    pthread_mutex_t writer;
};

// ------------------------------------------------------------- system kind

long sys_rdlock(void *x)
{
    return pthread_rwlock_rdlock(&static_cast<SystemLock *>(x)->lock) ? -1 : 0;
}
long sys_tryrdlock(void *x)
{
    return pthread_rwlock_tryrdlock(&static_cast<SystemLock *>(x)->lock) ? -1 : 0;
}
// The system lock knows which way it is held, so this one function fills both unlock entries of
// the table.
long sys_unlock(void *x)
{
    return pthread_rwlock_unlock(&static_cast<SystemLock *>(x)->lock) ? -1 : 0;
}
long sys_wrlock(void *x)
{
    return pthread_rwlock_wrlock(&static_cast<SystemLock *>(x)->lock) ? -1 : 0;
}
long sys_trywrlock(void *x)
{
    return pthread_rwlock_trywrlock(&static_cast<SystemLock *>(x)->lock) ? -1 : 0;
}
long sys_free(void *x)
{
    return pthread_rwlock_destroy(&static_cast<SystemLock *>(x)->lock) ? -1 : 0;
}

const RwOps &system_ops()
{
    static const RwOps s_ops{sys_rdlock, sys_tryrdlock, sys_unlock, sys_wrlock, sys_trywrlock,
                             sys_unlock, sys_free,      nullptr,    nullptr};
    return s_ops;
}

// ------------------------------------------------------------- lite kind

using Clock = std::chrono::steady_clock;

// True once more than the lock's spin time has passed since `start`.
bool timed_out(const LiteLock *l, Clock::time_point start)
{
    // Written as a negated test so that NaN, like 0 and negative values, means no limit.
    if (!(l->spintime > 0))
        return false;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() > l->spintime;
}

void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    sched_yield();
#endif
}

// A reader that meets a counted writer withdraws its own count while it
// waits, so that the writer (which waits for readers to drain) always gets
// through; a reader and a writer can never wait on each other for ever.
long lite_rdlock(void *x)
{
    auto *l = static_cast<LiteLock *>(x);
    // The clock is read only if there is a limit, which keeps it out of the default read path.
    Clock::time_point start = l->spintime > 0 ? Clock::now() : Clock::time_point{};
    for (;;) {
        // Count first, then look for a writer; a writer raises its count first and then looks for
        // readers. With these sequentially consistent operations at least one of the two sees the
        // other, so they cannot both enter.
        l->readers.fetch_add(1);
        if (l->writers.load() == 0)
            return 0;
        l->readers.fetch_sub(1);
        // Waits by reading only. Raising the reader count on every round would keep disturbing the
        // writer that waits for it to reach 0.
        while (l->writers.load() != 0) {
            if (timed_out(l, start))
                return -1;
            spin_pause();
        }
    }
}

// Also fails while a writer is still waiting for earlier readers to leave, since that writer is
// already counted.
long lite_tryrdlock(void *x)
{
    auto *l = static_cast<LiteLock *>(x);
    l->readers.fetch_add(1);
    if (l->writers.load() != 0) {
        l->readers.fetch_sub(1);
        return -1;
    }
    return 0;
}

long lite_rdunlock(void *x)
{
    static_cast<LiteLock *>(x)->readers.fetch_sub(1);
    return 0;
}

long lite_wrlock(void *x)
{
    auto *l = static_cast<LiteLock *>(x);
    if (pthread_mutex_lock(&l->writer) != 0)
        return -1;
    // The spin time starts once the writer mutex is held, so it limits the wait for readers and
    // not the wait for another writer.
    Clock::time_point start = l->spintime > 0 ? Clock::now() : Clock::time_point{};
    // From here new readers are turned away, so the number the loop waits for can only drain apart
    // from brief attempts.
    l->writers.fetch_add(1);
    while (l->readers.load() != 0) {
        if (timed_out(l, start)) {
            // Withdraws the claim so that readers held off by it can go on, then lets the next
            // writer in.
            l->writers.fetch_sub(1);
            pthread_mutex_unlock(&l->writer);
            return -1;
        }
        spin_pause();
    }
    return 0;
}

long lite_trywrlock(void *x)
{
    auto *l = static_cast<LiteLock *>(x);
    if (pthread_mutex_trylock(&l->writer) != 0)
        return -1;
    l->writers.fetch_add(1);
    // One reader is enough to fail, even one that has counted itself for a moment and is about to
    // step back.
    if (l->readers.load() != 0) {
        l->writers.fetch_sub(1);
        pthread_mutex_unlock(&l->writer);
        return -1;
    }
    return 0;
}

long lite_wrunlock(void *x)
{
    auto *l = static_cast<LiteLock *>(x);
    // Lowered while the mutex is still held, so the count never includes two writers at once.
    l->writers.fetch_sub(1);
    return pthread_mutex_unlock(&l->writer) ? -1 : 0;
}

long lite_free(void *x)
{
    auto *l = static_cast<LiteLock *>(x);
    long err = pthread_mutex_destroy(&l->writer) ? -1 : 0;
    // Ends the object made by placement new but leaves its memory, which the caller releases.
    l->~LiteLock();
    return err;
}

long lite_setspintime(void *x, double ms)
{
    if (!x)
        return -1;
    // A plain double that waiting threads read, so it is to be set while no other thread is using
    // the lock.
    static_cast<LiteLock *>(x)->spintime = ms;
    return 0;
}

long lite_getspintime(void *x, double *ms)
{
    if (!x || !ms)
        return -1;
    *ms = static_cast<LiteLock *>(x)->spintime;
    return 0;
}

const RwOps &lite_ops()
{
    static const RwOps s_ops{lite_rdlock,   lite_tryrdlock, lite_rdunlock,    lite_wrlock,     lite_trywrlock,
                             lite_wrunlock, lite_free,      lite_setspintime, lite_getspintime};
    return s_ops;
}

const RwOps *ops_of(t_systhread_rwlock lock)
{
    return lock ? static_cast<RwHead *>(lock)->ops : nullptr;
}

// One locking operation of whichever kind the lock is; -1 without a lock.
long rw_call(t_systhread_rwlock lock, long (*RwOps::*op)(void *))
{
    // The entry is picked by a pointer to member, so a single null test serves all six locking
    // calls.
    const RwOps *ops = ops_of(lock);
    return ops ? (ops->*op)(lock) : -1;
}

} // namespace

extern "C" {

// Returns 0 or an error and fills in *out on success. An unknown kind gives -1 and leaves *out
// alone.
long systhread_rwlock_new(t_systhread_rwlock *out, long kind)
{
    if (!out)
        return -1;
    if (kind == SYSTHREAD_RWLOCK_NORMAL) {
        auto *l = static_cast<SystemLock *>(sysmem_newptrclear(sizeof(SystemLock)));
        if (!l)
            return -1;
        l->ops = &system_ops();
        int err = pthread_rwlock_init(&l->lock, nullptr);
        if (err) {
            sysmem_freeptr(l);
            *out = nullptr;
            return err;
        }
        *out = l;
        return 0;
    }
    if (kind == SYSTHREAD_RWLOCK_LITE) {
        void *mem = sysmem_newptrclear(sizeof(LiteLock));
        if (!mem)
            return -1;
        // Cleared memory alone is not an object, so the atomics are constructed in place. The spin
        // time of 0 lets lock calls wait without limit until one is set.
        auto *l = new (mem) LiteLock{&lite_ops(), 0.0, {0}, {0}, {}};
        if (pthread_mutex_init(&l->writer, nullptr) != 0) {
            l->~LiteLock();
            sysmem_freeptr(mem);
            *out = nullptr;
            return -1;
        }
        *out = l;
        return 0;
    }
    return -1;
}

// Nobody may hold or wait for the lock any more. The kind's own cleanup has to come before the
// memory goes, because it works inside the record.
long systhread_rwlock_free(t_systhread_rwlock lock)
{
    const RwOps *ops = ops_of(lock);
    if (!ops)
        return -1;
    long err = ops->free(lock);
    sysmem_freeptr(lock);
    return err;
}

long systhread_rwlock_rdlock(t_systhread_rwlock lock)
{
    return rw_call(lock, &RwOps::rdlock);
}

long systhread_rwlock_tryrdlock(t_systhread_rwlock lock)
{
    return rw_call(lock, &RwOps::tryrdlock);
}

long systhread_rwlock_rdunlock(t_systhread_rwlock lock)
{
    return rw_call(lock, &RwOps::rdunlock);
}

long systhread_rwlock_wrlock(t_systhread_rwlock lock)
{
    return rw_call(lock, &RwOps::wrlock);
}

long systhread_rwlock_trywrlock(t_systhread_rwlock lock)
{
    return rw_call(lock, &RwOps::trywrlock);
}

long systhread_rwlock_wrunlock(t_systhread_rwlock lock)
{
    return rw_call(lock, &RwOps::wrunlock);
}

long systhread_rwlock_setspintime(t_systhread_rwlock lock, double spintime_ms)
{
    const RwOps *ops = ops_of(lock);
    // The system kind has no spin time, so for it the answer is -1, the same as without a lock.
    return ops && ops->setspintime ? ops->setspintime(lock, spintime_ms) : -1;
}

long systhread_rwlock_getspintime(t_systhread_rwlock lock, double *spintime_ms)
{
    const RwOps *ops = ops_of(lock);
    return ops && ops->getspintime ? ops->getspintime(lock, spintime_ms) : -1;
}

} // extern "C"
