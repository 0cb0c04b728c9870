// Asynchronous file requests: a ring of 4,096 pending requests served in
// order by one worker thread. Waiting callers and the idle worker sleep on
// condition variables rather than polling.
#include "kiv.h"
#include "kiv_asyncfile.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{

struct t_slot {
    int state = 0; // 1 queued, 2 taken, 0 done
    t_asyncfile_params *params = nullptr;
    // A waiting request's own copy, so that done is seen even after reuse.
    unsigned long serial = 0;
};

// The mutex guards the ring, its counters and the stopping flag. Requests enter at (head + count)
// and leave at head, so they are served in the order they were accepted. The condition variable
// work wakes the worker, done wakes callers that wait for their serial.
struct t_queue {
    std::mutex mutex;
    std::condition_variable work, done;
    t_slot slots[ASYNCFILE_QUEUE_SIZE];
    long head = 0, count = 0;
    unsigned long serial = 0, finished = 0;
    bool stopping = false;
    std::thread worker;
};

// Null until asyncfile_init has run, and not freed afterwards: asyncfile_terminate joins the
// worker but leaves the queue in place, so a late request finds a thread that is no longer
// joinable and gets -1.
t_queue *s_queue = nullptr;
std::once_flag s_once;

// Runs on the worker thread without the queue's mutex, so that callers can queue more while the
// disk is busy. The outcome goes into p->result and not to a return value.
void carry_out(t_asyncfile_params *p)
{
    t_asyncfile *f = p->file;
    const bool usable = f && f->handle;
    // A request without a file or an open handle is switched on 0 instead of its kind and ends in
    // the default with -1. This relies on no request kind having the value 0.
    switch (usable ? p->kind : 0) {
    case ASYNCFILE_READ:
    case ASYNCFILE_WRITE: {
        t_atom_long n = p->requested;
        t_kiv_err err = sysfile_setpos(f->handle, SYSFILE_FROMSTART, p->position);
        if (err == 0)
            err = p->kind == ASYNCFILE_READ ? sysfile_readnocache(f->handle, &n, p->buffer)
                                            : sysfile_writenocache(f->handle, &n, p->buffer);
        else
            n = 0;
        p->result = err;
        // The byte count left in n replaces the requested one, so a caller who reuses the
        // parameters must set requested again. After a failed seek n is 0 and both counts say that
        // nothing was moved.
        p->requested = p->transferred = n > 0 ? n : 0;
        break;
    }
    case ASYNCFILE_CLOSE:
        p->result = sysfile_close(f->handle);
        // The handle is cleared only after a successful close; a later request on the same file
        // then fails with -1 instead of using a closed handle.
        if (p->result == 0)
            f->handle = nullptr;
        break;
    case ASYNCFILE_GETEOF: {
        t_atom_long size = -1;
        p->result = sysfile_geteof(f->handle, &size);
        // The size travels back in position, the field that otherwise holds an offset.
        p->position = size;
        break;
    }
    case ASYNCFILE_SETEOF:
        p->result = sysfile_seteof(f->handle, p->position);
        break;
    default:
        p->result = -1;
    }
}

void worker(t_queue *q)
{
    for (;;) {
        t_asyncfile_params *p = nullptr;
        long slot = 0;
        {
            std::unique_lock<std::mutex> lock(q->mutex);
            // The predicate is tested under the lock, so a spurious wake-up or a request queued
            // before the worker began to wait does no harm.
            q->work.wait(lock, [q] { return q->count > 0; });
            slot = q->head;
            q->slots[slot].state = 2;
            p = q->slots[slot].params;
            // Wraps at the end of the ring: after slot 4095 comes slot 0.
            q->head = (q->head + 1) % ASYNCFILE_QUEUE_SIZE;
            q->count--;
        }
        // Noted before the callback runs, since p is not touched after it; a callback may
        // therefore free its own request.
        const bool stop = p->kind == ASYNCFILE_STOP;
        if (!stop)
            carry_out(p);
        // The callback runs on the worker thread with the mutex free. It may queue further
        // requests, but one with ASYNCFILE_FLAG_WAIT would block the very thread that has to serve
        // it.
        if (p->callback)
            p->callback(p);
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            q->slots[slot].state = 0;
            q->finished = q->slots[slot].serial;
        }
        // Waiting callers share one condition variable and each looks for its own serial, so
        // waking a single one could pick the wrong caller.
        q->done.notify_all();
        if (stop)
            return;
    }
}

} // namespace

void asyncfile_init(void)
{
    // A failed thread start returns normally, so call_once counts it as done and does not try
    // again. The queue then exists without a joinable worker, and asyncfile_makerequest answers
    // -1. The exit handler is registered only once there is a thread to join.
    std::call_once(s_once, [] {
        s_queue = new t_queue;
        try {
            s_queue->worker = std::thread(worker, s_queue);
        } catch (const std::system_error &e) {
            error("asyncfile thread could not be created: %d", e.code().value());
            return;
        }
        std::atexit(asyncfile_terminate);
    });
}

// Returns 0 when the request was accepted, which says nothing about the file operation: that
// outcome is in p->result. The queue keeps the pointer and no copy, so p must stay alive until the
// request has been served.
t_kiv_err asyncfile_makerequest(t_asyncfile_params *p)
{
    t_queue *q = s_queue;
    if (!p || !q || !q->worker.joinable())
        return -1;
    std::unique_lock<std::mutex> lock(q->mutex);
    // A full ring refuses the request at once instead of blocking. Once stopping is set only the
    // stop request gets in.
    if ((q->stopping && p->kind != ASYNCFILE_STOP) || q->count >= ASYNCFILE_QUEUE_SIZE)
        return -1;
    // The first free slot after the pending ones: with head 4094 and count 3 it is 4097 % 4096 =
    // 1.
    const long slot = (q->head + q->count) % ASYNCFILE_QUEUE_SIZE;
    // Serials start at 1, so the initial finished value of 0 matches no request.
    const unsigned long serial = ++q->serial;
    q->slots[slot] = {1, p, serial};
    q->count++;
    q->work.notify_one();
    // The flags are read while the mutex is still held, before the worker can take the request.
    // The test is >= because later requests may be finished by the time this caller wakes.
    if (p->flags & ASYNCFILE_FLAG_WAIT)
        q->done.wait(lock, [q, serial] { return q->finished >= serial; });
    return 0;
}

// The file object is handed out before the file is opened. After a failed open, or a null name,
// *file still holds an object with no handle, which the caller releases with asyncfile_close.
// Write and read-write permission create the file, others open an existing one.
t_kiv_err asyncfile_create(const char *name, short path, long permission, t_fourcc type, t_asyncfile **file,
                           long value)
{
    if (!file)
        return -1;
    asyncfile_init();
    auto *f = static_cast<t_asyncfile *>(sysmem_newptrclear(sizeof(t_asyncfile)));
    *file = f;
    if (!f)
        return -1;
    f->value = static_cast<int32_t>(value);
    f->permission = static_cast<int32_t>(permission);
    if (!name)
        return -1;
    return permission == PATH_WRITE_PERM || permission == PATH_RW_PERM
               ? path_createsysfile(name, path, type, &f->handle)
               : path_opensysfile(name, path, &f->handle, static_cast<short>(permission));
}

t_kiv_err asyncfile_read(t_asyncfile_params *p)
{
    if (!p)
        return -1;
    p->kind = ASYNCFILE_READ;
    return asyncfile_makerequest(p);
}

t_kiv_err asyncfile_write(t_asyncfile_params *p)
{
    if (!p)
        return -1;
    p->kind = ASYNCFILE_WRITE;
    return asyncfile_makerequest(p);
}

namespace
{
// Sends a request that lives on the caller's stack, which is why it must carry the wait flag. The
// result starts at -1, so a request that was not carried out does not look like a success.
t_kiv_err waiting(t_asyncfile *f, int32_t kind, int64_t position, t_asyncfile_params &p)
{
    std::memset(&p, 0, sizeof p);
    p.file = f;
    p.kind = kind;
    p.flags = ASYNCFILE_FLAG_WAIT;
    p.position = position;
    p.result = -1;
    return asyncfile_makerequest(&p);
}
} // namespace

// The close goes through the queue, behind reads and writes already queued for this file, and the
// object is freed only afterwards. The result is 0 even when closing the handle failed.
t_kiv_err asyncfile_close(t_asyncfile *f)
{
    if (!f)
        return 0;
    if (f->handle) {
        t_asyncfile_params p;
        if (waiting(f, ASYNCFILE_CLOSE, 0, p) != 0) {
            // The worker is gone: close here so that no handle is lost.
            sysfile_close(f->handle);
        }
    }
    sysmem_freeptr(f);
    return 0;
}

t_kiv_err asyncfile_geteof(t_asyncfile *f, int64_t *size)
{
    t_asyncfile_params p;
    if (waiting(f, ASYNCFILE_GETEOF, -1, p) != 0) {
        if (size)
            *size = -1;
        return -1;
    }
    // A failed query is reported as size -1 as well as by the returned error.
    if (size)
        *size = p.result == 0 ? p.position : -1;
    return static_cast<t_kiv_err>(p.result);
}

t_kiv_err asyncfile_seteof(t_asyncfile *f, int64_t size)
{
    t_asyncfile_params p;
    if (waiting(f, ASYNCFILE_SETEOF, size, p) != 0)
        return -1;
    return static_cast<t_kiv_err>(p.result);
}

t_asyncfile_params *asyncfile_params_new(void)
{
    return static_cast<t_asyncfile_params *>(sysmem_newptrclear(sizeof(t_asyncfile_params)));
}

void asyncfile_params_default(t_asyncfile_params *p)
{
    if (p)
        std::memset(p, 0, sizeof *p);
}

void asyncfile_params_free(t_asyncfile_params *p)
{
    sysmem_freeptr(p);
}

t_asyncfile_callback asyncfile_callback_new(t_asyncfile_callback fn)
{
    return fn;
}

// Nothing to release, as asyncfile_callback_new hands back the function pointer itself.
void asyncfile_callback_free(t_asyncfile_callback)
{
}

// The stop request queues behind the work already accepted, so that work is carried out before the
// thread is joined.
void asyncfile_terminate(void)
{
    t_queue *q = s_queue;
    if (!q || !q->worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        if (q->stopping)
            return;
        // Set before the stop request is sent: with other requests refused, the ring can only
        // drain and the loop below finds room.
        q->stopping = true;
    }
    t_asyncfile_params stop;
    std::memset(&stop, 0, sizeof stop);
    stop.kind = ASYNCFILE_STOP;
    stop.flags = ASYNCFILE_FLAG_WAIT;
    // A full queue takes the stop request once the worker has made room.
    while (asyncfile_makerequest(&stop) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    q->worker.join();
}
