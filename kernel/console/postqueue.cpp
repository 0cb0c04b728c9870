// The post ring and the console hand-off that feeds it. Every posted line
// becomes a row on the posting thread and waits in the ring until the main
// thread moves it on; a row that finds the ring full is dropped, and the
// episode is reported once.
#include "kernel/console/postqueue.h"

#include "kernel/console/kivwindow.h"
#include "kernel/console/postseams.h"

#include "kiv_post.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------- ring

Postqueue::Postqueue(int capacity)
    : m_rows(static_cast<size_t>(capacity > 1 ? capacity : 2), nullptr),
      m_capacity(capacity > 1 ? capacity : 2), m_start(0), m_end(0)
{
}

Postqueue::~Postqueue()
{
    for (Postrow *row : drain())
        postrow_free(row);
}

int Postqueue::capacity() const
{
    return m_capacity.load(std::memory_order_relaxed);
}

int Postqueue::ready() const
{
    int start = m_start.load(std::memory_order_acquire);
    int end = m_end.load(std::memory_order_acquire);
    return end >= start ? end - start : capacity() - (start - end);
}

bool Postqueue::enqueue(Postrow *const *rows, int n, int *copied)
{
    int done = 0;
    if (rows && n > 0) {
        std::lock_guard<std::mutex> guard(m_writers);
        const int cap = capacity();
        // One slot always stays empty, so that full and empty differ.
        int space = cap - ready() - 1;
        done = n < space ? n : space;
        int end = m_end.load(std::memory_order_relaxed);
        for (int i = 0; i < done; ++i) {
            m_rows[static_cast<size_t>(end)] = rows[i];
            end = end + 1 == cap ? 0 : end + 1;
        }
        // Publishes the copied pointers to the reader.
        m_end.store(end, std::memory_order_release);
    }
    if (copied)
        *copied = done;
    return done < n;
}

int Postqueue::dequeue(std::vector<Postrow *> &out, int limit)
{
    int count = ready();
    if (limit < count)
        count = limit;
    if (count <= 0)
        return 0;
    const int cap = capacity();
    int start = m_start.load(std::memory_order_relaxed);
    out.reserve(out.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        out.push_back(m_rows[static_cast<size_t>(start)]);
        start = start + 1 == cap ? 0 : start + 1;
    }
    // Hands the slots back to the writers only after they were read.
    m_start.store(start, std::memory_order_release);
    return count;
}

std::vector<Postrow *> Postqueue::drain()
{
    std::vector<Postrow *> out;
    dequeue(out, capacity());
    return out;
}

void Postqueue::resize(int capacity)
{
    if (capacity < 2)
        return;
    std::lock_guard<std::mutex> guard(m_writers);
    if (capacity == this->capacity())
        return;
    // Resizing empties the ring; the rows waiting in it are dropped, and
    // dropping a row means freeing it.
    std::vector<Postrow *> waiting;
    dequeue(waiting, this->capacity());
    for (Postrow *row : waiting)
        postrow_free(row);
    m_rows.assign(static_cast<size_t>(capacity), nullptr);
    m_start.store(0, std::memory_order_relaxed);
    m_end.store(0, std::memory_order_relaxed);
    m_capacity.store(capacity, std::memory_order_release);
}

// ---------------------------------------------------------------- the console's ring

namespace
{

std::atomic<long> s_chunksize{POSTQUEUE_DEFAULT_CHUNK};
std::atomic<long> s_queuesize{POSTQUEUE_DEFAULT_SIZE};
std::atomic<bool> s_queue_made{false};

} // namespace

Postqueue &postqueue_console()
{
    // Never destroyed: threads may still post while the process exits.
    static Postqueue *s_queue = [] {
        auto *q = new Postqueue(static_cast<int>(s_queuesize.load()));
        s_queue_made.store(true);
        return q;
    }();
    return *s_queue;
}

int postqueue_transfer()
{
    return static_cast<int>(kivwindow_qfn(kivwindow_instance()));
}

long postqueue_setchunksize(long n)
{
    if (n == -1)
        return s_chunksize.load();
    if (n < POSTQUEUE_DEFAULT_CHUNK)
        return -1;
    s_chunksize.store(n);
    return n;
}

long postqueue_setqueuesize(long n)
{
    if (n == -1)
        return s_queuesize.load();
    if (n < POSTQUEUE_DEFAULT_SIZE || n > 0x7fffffffL)
        return -1;
    s_queuesize.store(n);
    if (s_queue_made.load())
        postqueue_console().resize(static_cast<int>(n));
    return n;
}

bool postqueue_overflowed()
{
    return kivwindow_overflowed(kivwindow_instance());
}

t_object *postqueue_takeoverflow()
{
    t_object *first = nullptr;
    kivwindow_takeoverflow(kivwindow_instance(), &first);
    return first;
}

void postqueue_notifyoverflow()
{
    kivwindow_notifyoverflow(kivwindow_instance());
}
