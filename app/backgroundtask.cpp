// The background-task pool. Cancel and join poll every 5 ms rather than wait
// on a condition, so that a request freed by its worker is never touched
// after it went: they only compare addresses held in the lists.
#include "app/backgroundtask.h"

#include "kernel/object/registry_internal.h"
#include "kiv_eventcontext.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// What a method request carries. The atoms are copied into it because the task runs after the
// caller has returned and its arrays may be gone; the objects are held by pointer only.
struct t_methodcall {
    t_object *object;
    t_symbol *method;
    std::vector<t_atom> atoms;
    t_object *completion;
    t_symbol *completion_method;
    std::vector<t_atom> completion_atoms;
};

// The mutex guards both lists. A queued request is in exactly one of them until it is freed, and
// being in neither is how cancel and join know that it is over. stop ends the worker loops, while
// stopped refuses new requests.
struct t_pool {
    std::mutex mutex;
    std::deque<t_backgroundtask *> waiting;
    std::vector<t_backgroundtask *> running;
    std::thread threads[4];
    std::atomic<bool> stop{false};
    bool started = false;
    bool stopped = false;
};

t_pool &pool()
{
    static t_pool *p = new t_pool; // lives to the end: workers may outlast static destruction
    return *p;
}

void sleep5()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void method_task(void *, void *argument, void *);
void method_completion(void *, void *argument, void *);

void free_request(t_backgroundtask *r)
{
    // The pool owns the argument only of its own method calls; that of a plain request belongs to
    // the caller and is left alone.
    if (r->task == method_task)
        delete static_cast<t_methodcall *>(r->argument);
    delete r;
}

void worker()
{
    systhread_set_name("backgroundtask");
    t_pool &p = pool();
    while (!p.stop) {
        t_backgroundtask *r = nullptr;
        {
            // The request changes lists under a single lock. Were the lock released between the
            // two, held() could find it in neither list and a join would return before the task
            // had run.
            std::lock_guard<std::mutex> lock(p.mutex);
            if (!p.waiting.empty()) {
                r = p.waiting.front();
                p.waiting.pop_front();
                p.running.push_back(r);
            }
        }
        if (!r) {
            sleep5();
            continue;
        }
        // The caller may read the state through the address it kept, hence the atomic store into a
        // plain field.
        __atomic_store_n(&r->state, 2, __ATOMIC_RELEASE);
        eventcontext_begin(14, 0, nullptr, static_cast<t_object *>(r->object));
        r->task(r->object, r->argument, r);
        // The state says done before the completion runs, but the request stays in the running
        // list until the completion has returned, so cancel and join wait for both.
        __atomic_store_n(&r->state, 0, __ATOMIC_RELEASE);
        if (r->completion)
            r->completion(r->object, r->argument, r);
        eventcontext_end();
        // Removal and freeing share one lock, because related_requests reads the fields of every
        // request it finds in the lists.
        std::lock_guard<std::mutex> lock(p.mutex);
        p.running.erase(std::find(p.running.begin(), p.running.end(), r));
        free_request(r);
    }
}

void start()
{
    t_pool &p = pool();
    p.started = true;
    for (int i = 0; i < 4; ++i) {
        try {
            p.threads[i] = std::thread(worker);
        } catch (const std::system_error &e) {
            // One failed thread does not stop the others from being tried; its slot stays
            // unjoinable and backgroundtask_terminate passes over it.
            error("backgroundtask thread could not be created: %d", e.code().value());
        }
    }
}

// Also serves as a mark: free_request and related compare a request's task with this function to
// know that its argument is a t_methodcall.
void method_task(void *, void *argument, void *)
{
    auto *m = static_cast<t_methodcall *>(argument);
    object_method_typed(m->object, m->method, static_cast<long>(m->atoms.size()), m->atoms.data(), nullptr);
}

void method_completion(void *, void *argument, void *)
{
    auto *m = static_cast<t_methodcall *>(argument);
    if (m->completion)
        object_method_typed(m->completion, m->completion_method,
                            static_cast<long>(m->completion_atoms.size()), m->completion_atoms.data(),
                            nullptr);
}

// A method request belongs to up to three objects: the one it was queued for, the receiver and the
// completion object. If A is sent the method and B the completion, it is found for either. The
// caller must hold the pool's mutex.
bool related(const t_backgroundtask *r, const void *object)
{
    if (r->object == object)
        return true;
    if (r->task != method_task || !r->argument)
        return false;
    const auto *m = static_cast<const t_methodcall *>(r->argument);
    return m->object == object || m->completion == object;
}

// Waiting ones first, then running ones.
std::vector<t_backgroundtask *> related_requests(const void *object)
{
    // The result is a snapshot: once the lock goes, a worker may free any request in it. Pass the
    // pointers only to cancel or join, and do not read through them.
    t_pool &p = pool();
    std::vector<t_backgroundtask *> out;
    std::lock_guard<std::mutex> lock(p.mutex);
    for (t_backgroundtask *r : p.waiting)
        if (related(r, object))
            out.push_back(r);
    for (t_backgroundtask *r : p.running)
        if (related(r, object))
            out.push_back(r);
    return out;
}

// Compares addresses without reading through r, so it may be asked about a request that has
// already been freed.
bool held(t_backgroundtask *r, bool *waiting)
{
    t_pool &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (std::find(p.waiting.begin(), p.waiting.end(), r) != p.waiting.end()) {
        if (waiting)
            *waiting = true;
        return true;
    }
    if (waiting)
        *waiting = false;
    return std::find(p.running.begin(), p.running.end(), r) != p.running.end();
}

} // namespace

t_kiv_err backgroundtask_execute(void *object, void *argument, t_backgroundtask_fn task,
                                 t_backgroundtask_fn completion, t_backgroundtask **request, void *extra)
{
    t_pool &p = pool();
    if (!task)
        return -1;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.stopped)
            return -1;
    }
    if (!p.started)
        start();
    auto *r = new (std::nothrow) t_backgroundtask{extra, 1, 0, object, argument, task, completion};
    if (!r)
        return -1;
    // Handed out before the request is queued: once it is in the list, a worker may run and free
    // it at any moment.
    if (request)
        *request = r;
    std::lock_guard<std::mutex> lock(p.mutex);
    p.waiting.push_back(r);
    return 0;
}

t_kiv_err backgroundtask_execute_method(t_object *object, t_symbol *method, long argc, t_atom *argv,
                                        t_object *completion, t_symbol *completion_method,
                                        long completion_argc, t_atom *completion_argv,
                                        t_backgroundtask **request, void *extra)
{
    auto *m = new (std::nothrow) t_methodcall;
    if (!m || !method)
        return -1;
    m->object = object;
    m->method = method;
    if (argc > 0 && argv)
        m->atoms.assign(argv, argv + argc);
    m->completion = completion;
    m->completion_method = completion_method;
    if (completion_argc > 0 && completion_argv)
        m->completion_atoms.assign(completion_argv, completion_argv + completion_argc);
    // Without a method there is nothing to send, and clearing the object also keeps related from
    // matching the request to it.
    if (!completion_method)
        m->completion = nullptr;
    const t_kiv_err err = backgroundtask_execute(object, m, method_task, method_completion, request, extra);
    // No request took the call over, so it is freed here; after a success free_request does that.
    if (err != 0)
        delete m;
    return err;
}

long backgroundtask_cancel(t_backgroundtask *request)
{
    t_pool &p = pool();
    if (!p.started)
        return 0;
    {
        // Finding and removing happen under the lock workers take requests with, so a request
        // removed here cannot start. The caller's pointer is dead afterwards.
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = std::find(p.waiting.begin(), p.waiting.end(), request);
        if (it != p.waiting.end()) {
            p.waiting.erase(it);
            free_request(request);
            return 0;
        }
    }
    // A task that has begun is not interrupted; this waits until it and its completion have ended.
    while (held(request, nullptr))
        sleep5();
    return 1;
}

long backgroundtask_join(t_backgroundtask *request)
{
    if (!pool().started)
        return 0;
    // A request that ended before the first look was never seen, and gives -1 just as an unknown
    // one does.
    bool found = false;
    while (held(request, nullptr)) {
        found = true;
        sleep5();
    }
    return found ? 0 : -1;
}

void backgroundtask_purge_object(void *object)
{
    if (!pool().started)
        return;
    // Waiting requests come first in the list, so they are dropped before time is spent on the
    // running ones; one that starts meanwhile is waited for.
    for (t_backgroundtask *r : related_requests(object))
        backgroundtask_cancel(r);
}

void backgroundtask_join_object(void *object)
{
    if (!pool().started)
        return;
    for (t_backgroundtask *r : related_requests(object))
        backgroundtask_join(r);
}

void backgroundtask_fill_seams()
{
    // Static, so that the address handed over stays valid after this returns.
    static const t_regseam_shutdown s_shutdown{backgroundtask_terminate, nullptr};
    regseam_add_shutdown(&s_shutdown);
}

void backgroundtask_terminate(void)
{
    t_pool &p = pool();
    {
        // Marked under the lock, so that of several calls only the first does the stopping.
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.stopped)
            return;
        p.stopped = true;
    }
    // Workers look at stop only between requests, so the joins below last as long as the tasks and
    // completions now running.
    p.stop = true;
    for (std::thread &t : p.threads)
        if (t.joinable())
            t.join();
    // Requests never started are dropped with the pool.
    std::lock_guard<std::mutex> lock(p.mutex);
    // Neither their tasks nor their completions are called.
    for (t_backgroundtask *r : p.waiting)
        free_request(r);
    p.waiting.clear();
}
