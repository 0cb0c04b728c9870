// The post ring and the console hand-off that feeds it. Every posted line
// becomes a row on the posting thread and waits in the ring until the main
// thread moves it on; a row that finds the ring full is dropped, and the
// episode is reported once.
#include "console/postqueue.h"

#include "console/postseams.h"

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
std::atomic<bool> s_overflowed{false};
std::atomic<t_object *> s_overflow_object{nullptr};

void write_stderr(const std::string &line)
{
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void show_row(const Postrow *row)
{
    std::string line;
    const char *name = postrow_refnametext(row);
    if (name[0]) {
        line += name;
        line += ": ";
    }
    line += row->text ? row->text : "";
    line += '\n';
    write_stderr(line);
}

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
    std::vector<Postrow *> rows;
    Postqueue &q = postqueue_console();
    int n = q.dequeue(rows, static_cast<int>(s_chunksize.load()));
    for (Postrow *row : rows) {
        if (!row)
            continue;
        // The mirror already put the line in the log, which is standard
        // error here too: show it once.
        if (!g_kiv_mirrortoconsole)
            show_row(row);
        postrow_free(row);
    }
    // One chunk per pass, so that a flood of posts cannot hold the main
    // thread; the rest waits for the next pass.
    if (q.ready() > 0)
        postseam_requesttransfer();
    return n;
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
    return s_overflowed.load();
}

t_object *postqueue_takeoverflow()
{
    t_object *first = s_overflow_object.exchange(nullptr);
    s_overflowed.store(false);
    return first;
}

void postqueue_notifyoverflow()
{
    t_object *first = postqueue_takeoverflow();
    if (!first || !postseam_isalive(first))
        return;
    // The message names the default size, whatever size the ring has now.
    char text[POST_LINE_SIZE];
    std::snprintf(text, sizeof(text),
                  postseam_translate("Too many lines (more than %ld) were posted to the Kiv Console at once; "
                                     "output truncated."),
                  static_cast<long>(POSTQUEUE_DEFAULT_SIZE));
    postseam_error_obtrusive(first, text);
}

// ---------------------------------------------------------------- the hand-off

extern "C" {

void object_poststring(t_object *x, long kind, long flags, char *text)
{
    char empty[1] = {'\0'};
    if (!text)
        text = empty;
    postrow_trimlineends(text);
    t_symbol *refname = postrow_refname(x);

    // A forwarding poster (a probe) names the object to show and a tag.
    t_object *shown = x;
    t_symbol *shownname = refname;
    t_atom_long tag = 0;
    long rowkind = kind;
    if (kind == POST_LEVEL_FORWARD) {
        t_object *found = x;
        t_atom_long foundtag = 0;
        if (postseam_info(x, &found, &foundtag)) {
            shown = found;
            tag = foundtag;
            if (shown != x)
                shownname = postrow_refname(shown);
        }
        rowkind = POST_LEVEL_POST;
    }

    if (Postrow *row = postrow_new_named(shown, shownname, rowkind, flags, text, tag, nullptr)) {
        if (postqueue_console().enqueue(&row, 1)) {
            postrow_free(row);
            if (!s_overflowed.exchange(true)) {
                s_overflow_object.store(shown);
                postseam_requestoverflownotice();
            }
        }
        postseam_requesttransfer();
    }

    if (g_kiv_mirrortoconsole)
        cpost("%s\n", text);

    if (kind == POST_LEVEL_ERROR || kind == POST_LEVEL_POST)
        postseam_dispatch(kind, x, refname && refname->name ? refname->name : "", text);
}

void object_consolepurge(t_object *) {}

} // extern "C"
