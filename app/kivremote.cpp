// The remote-object protocol's reader and writer. The reader trusts nothing:
// a line without "remote " or "message ", or a content length outside
// 0..16 MB, is refused before anything is allocated for it.
#include "app/kivremote.h"

#include "kiv_atomtext.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

std::atomic<long> s_debug{0};
std::atomic<const t_kivremote_serverhooks *> s_hooks{nullptr};
std::atomic<long> s_readcalls{0};

t_atom_long call_long(t_object *c, const char *sel, void *a, void *b)
{
    return static_cast<t_atom_long>(reinterpret_cast<intptr_t>(object_method(c, gensym(sel), a, b)));
}

bool write_all(t_object *c, const char *data, size_t n)
{
    return call_long(c, "write", const_cast<char *>(data),
                     reinterpret_cast<void *>(static_cast<intptr_t>(n))) == static_cast<t_atom_long>(n);
}

// A decimal number at p (optional sign); p moves past it.
t_atom_long read_decimal(const char *&p)
{
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v > (1ull << 60) ? v : v * 10 + static_cast<unsigned>(*p - '0');
    const auto r = static_cast<t_atom_long>(v);
    return negative ? -r : r;
}

// The content as it arrives, in pieces: a block of the declared length is
// not taken before its bytes came, so a peer that declares much and sends
// little holds little. The count read (short on failure); the block is
// the caller's either way.
t_atom_long read_content(t_object *connection, t_atom_long length, char *&block)
{
    constexpr t_atom_long k_piece = 64 * 1024;
    t_atom_long got = 0, cap = 0;
    block = nullptr;
    while (got < length) {
        const t_atom_long want = std::min(k_piece, length - got);
        if (got + want > cap) {
            const t_atom_long bigger = std::min(length, std::max(cap * 2, got + want));
            char *grown = static_cast<char *>(block ? sysmem_resizeptr(block, static_cast<long>(bigger))
                                                    : sysmem_newptr(static_cast<long>(bigger)));
            if (!grown)
                break;
            block = grown;
            cap = bigger;
        }
        const t_atom_long n =
            call_long(connection, "read", block + got, reinterpret_cast<void *>(static_cast<intptr_t>(want)));
        if (n != want)
            break;
        got += n;
    }
    return got;
}

struct t_readargs {
    t_object *connection;
    t_symbol **selector;
    long *argc;
    t_atom **argv;
    t_atom_long *flags;
    t_atom_long *content_length;
    char **content;
};

t_kiv_err doreadmessage(const t_readargs &a)
{
    char *line = nullptr;
    long len = 0;
    for (;;) {
        line = nullptr;
        len = 0;
        if (call_long(a.connection, "readline", &line, &len) != 0) {
            if (line)
                sysmem_freeptr(line);
            return -1;
        }
        if (line && len > 0)
            break;
        if (line)
            sysmem_freeptr(line);
    }
    // The line may hold the writer's zero byte: the text ends there.
    const std::string text(line, strnlen(line, static_cast<size_t>(len)));
    sysmem_freeptr(line);

    const size_t at = text.find("remote ");
    if (at == std::string::npos)
        return -1;
    const char *p = text.c_str() + at + 7;
    t_atom_long flags = 0;
    t_atom_long clen = 0;
    if (std::strncmp(p, "flags ", 6) == 0) {
        p += 6;
        flags = read_decimal(p);
        if (const char *blank = std::strchr(p, ' '))
            p = blank + 1;
        else
            p += std::strlen(p);
    }
    if (std::strncmp(p, "content-length ", 15) == 0) {
        p += 15;
        clen = read_decimal(p);
    }
    if (clen < 0 || clen > kivremote_limits().maxrequest)
        return -1;
    t_kiv_err err = 0;
    const char *msg = std::strstr(p, "message ");
    if (!msg) {
        err = -1;
    } else {
        const char *name = msg + 8;
        const char *blank = std::strchr(name, ' ');
        size_t n = blank ? static_cast<size_t>(blank - name) : std::strlen(name);
        if (n > 2047)
            n = 2047;
        if (a.selector)
            *a.selector = gensym(std::string(name, n).c_str());
        if (a.argc && a.argv && blank && blank[1]) {
            long ac = 0;
            t_atom *av = nullptr;
            if (atom_setparse(&ac, &av, blank + 1) == 0) {
                *a.argc = ac;
                *a.argv = av;
            }
        }
        if (a.flags)
            *a.flags = flags;
    }
    char *block = nullptr;
    if (clen > 0) {
        const t_atom_long got = read_content(a.connection, clen, block);
        if (got != clen) {
            sysmem_freeptr(block);
            err = -1;
        } else {
            // The length is told whether or not the caller takes the bytes.
            if (err == 0 && a.content_length)
                *a.content_length = clen;
            if (err == 0 && a.content)
                *a.content = block;
            else
                sysmem_freeptr(block);
        }
    }
    if (err != 0) {
        // No partial message is handed over.
        if (a.argv && *a.argv)
            sysmem_freeptr(*a.argv);
        if (a.argv)
            *a.argv = nullptr;
        if (a.argc)
            *a.argc = 0;
        if (a.selector)
            *a.selector = nullptr;
    }
    return err;
}

// The threads of kivremote_runthread. A thread that has run its job waits
// for the next instead of ending: making and ending a thread per request
// and per main-thread read took a large share of a local call's round trip.
// A few stay waiting; more than that end once their job is done.
class t_threadpool
{
  public:
    using t_job = std::function<void()>;

    // False when no thread could be made for the job.
    bool run(t_job job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (idle > 0) {
                --idle;
                jobs.push_back(std::move(job));
                wake.notify_one();
                return true;
            }
        }
        try {
            std::thread([this, first = std::move(job)]() mutable { work(std::move(first)); }).detach();
        } catch (...) {
            return false;
        }
        return true;
    }

    // Never freed: a waiting thread may outlive every other static.
    static t_threadpool &instance()
    {
        static t_threadpool *pool = new t_threadpool;
        return *pool;
    }

  private:
    static constexpr int k_kept = 8;

    void work(t_job job)
    {
        for (;;) {
            job();
            job = nullptr;
            std::unique_lock<std::mutex> lock(mutex);
            if (idle >= k_kept)
                return;
            ++idle;
            wake.wait(lock, [this] { return !jobs.empty(); });
            job = std::move(jobs.front());
            jobs.pop_front();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<t_job> jobs;
    // Threads waiting for a job; each job queued has taken one of them.
    int idle = 0;
};

// The connection's socket when it has one (a socket connection answers
// "getfd"), else -1.
int connection_fd(t_object *connection)
{
    if (!connection || !zgetfn(connection, gensym("getfd")))
        return -1;
    return static_cast<int>(call_long(connection, "getfd", nullptr, nullptr));
}

// On a socket: the main thread waits on the socket and on the server's
// requests at once, serving the requests, and reads the reply itself once
// it begins to arrive. A reader thread would cost two more hand-overs
// between threads per call. Nothing when this way is not open (no socket,
// no server, or the server went while waiting).
std::optional<t_kiv_err> read_on_main_polling(const t_readargs &a)
{
    const int fd = connection_fd(a.connection);
    if (fd < 0)
        return std::nullopt;
    for (;;) {
        const t_kivremote_serverhooks *h = s_hooks.load();
        const int wake = h && h->wakefd ? h->wakefd() : -1;
        if (wake < 0)
            return std::nullopt;
        h->service_nested();
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (p[0].revents)
            return doreadmessage(a);
        if (p[1].revents & POLLNVAL)
            return std::nullopt;
        if (p[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
        }
    }
}

// Reads on a reader thread so that the main thread can keep answering a peer
// that calls back while it serves this process's request.
t_kiv_err read_on_main(const t_readargs &a)
{
    if (const std::optional<t_kiv_err> err = read_on_main_polling(a))
        return *err;
    std::atomic<bool> done{false}, finished{false};
    t_kiv_err result = 0;
    const bool started = kivremote_runthread([&] {
        result = doreadmessage(a);
        const t_kivremote_serverhooks *h = s_hooks.load();
        if (h)
            h->lock();
        done = true;
        if (h) {
            h->signal();
            h->unlock();
        }
        finished = true;
    });
    if (!started)
        return -1;
    while (!done) {
        const t_kivremote_serverhooks *h = s_hooks.load();
        if (!h) {
            std::this_thread::yield();
            continue;
        }
        h->service_nested();
        h->lock();
        if (!done && !h->pending())
            h->wait();
        h->unlock();
    }
    // The reader still holds the server's lock for a moment: a server freed
    // right after this read must not go from under it.
    while (!finished)
        std::this_thread::yield();
    return result;
}

// ---------------------------------------------------------------- memoryconnection

struct t_memoryconnection {
    t_object ob;
    std::vector<char> *input;
    size_t pos;
    std::vector<char> *output;
};

t_kivclass *s_memconn = nullptr;

void *memconn_new(const char *data, long length)
{
    auto *x = static_cast<t_memoryconnection *>(object_alloc(s_memconn));
    if (!x)
        return nullptr;
    x->input = new std::vector<char>(data, data + (data && length > 0 ? length : 0));
    x->pos = 0;
    x->output = new std::vector<char>();
    return x;
}

void memconn_free(t_memoryconnection *x)
{
    delete x->input;
    delete x->output;
}

t_atom_long memconn_write(t_memoryconnection *x, const char *data, long length)
{
    if (!data || length < 0)
        return -1;
    x->output->insert(x->output->end(), data, data + length);
    return length;
}

t_atom_long memconn_read(t_memoryconnection *x, char *buffer, long length)
{
    if (!buffer || length <= 0 || x->input->size() - x->pos < static_cast<size_t>(length))
        return -1;
    std::memcpy(buffer, x->input->data() + x->pos, static_cast<size_t>(length));
    x->pos += static_cast<size_t>(length);
    return length;
}

// A carriage return anywhere is dropped; only the line feed ends a line.
t_atom_long memconn_readline(t_memoryconnection *x, char **line, long *length)
{
    if (!line || !length)
        return -1;
    std::string text;
    bool ended = false;
    while (x->pos < x->input->size()) {
        const char c = (*x->input)[x->pos++];
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c != '\r')
            text.push_back(c);
    }
    if (!ended)
        return -1;
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(text.size() + 1)));
    if (!out)
        return -1;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    *line = out;
    *length = static_cast<long>(text.size());
    return 0;
}

t_atom_long memconn_written(t_memoryconnection *x, const char **data, long *length)
{
    if (!data || !length)
        return -1;
    *data = x->output->data();
    *length = static_cast<long>(x->output->size());
    return 0;
}

} // namespace

t_kivremote_limits &kivremote_limits(void)
{
    static t_kivremote_limits limits;
    return limits;
}

bool kivremote_fd_within_reserve(int fd)
{
    rlimit r{};
    if (fd < 0 || ::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return fd >= 0;
    return static_cast<rlim_t>(fd) + static_cast<rlim_t>(kivremote_limits().fdreserve) < r.rlim_cur;
}

void kivremote_setdebug(long on)
{
    s_debug = on ? 1 : 0;
}

long kivremote_getdebug(void)
{
    return s_debug;
}

void kivremote_setserverhooks(const t_kivremote_serverhooks *hooks)
{
    s_hooks = hooks;
}

void kivremote_cpost(int indent, const char *format, ...)
{
    if (!s_debug || !format)
        return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const std::string pad(static_cast<size_t>(indent > 0 ? indent * 2 : 0), ' ');
    cpost("KIV (%d.%6d): %s%s", static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec), pad.c_str(), text);
}

t_kiv_err kivremote_sendmessage(t_object *connection, t_symbol *selector, long argc, t_atom *argv,
                                t_atom_long flags, t_atom_long content_length, const char *content)
{
    if (!connection || !selector)
        return -1;
    const bool hascontent = content && content_length > 0;
    char header[2048];
    int n = std::snprintf(header, sizeof header, "remote ");
    if (flags != 0)
        n += std::snprintf(header + n, sizeof header - static_cast<size_t>(n), "flags %lld ",
                           static_cast<long long>(flags));
    if (hascontent)
        n += std::snprintf(header + n, sizeof header - static_cast<size_t>(n), "content-length %lld ",
                           static_cast<long long>(content_length));
    n += std::snprintf(header + n, sizeof header - static_cast<size_t>(n), "message %s", selector->name);
    char *args = nullptr;
    long argsize = 0;
    if (argc > 0 && argv && atom_gettext(argc, argv, &argsize, &args, gettext_quote) != 0)
        args = nullptr;
    if (args && !args[0]) {
        sysmem_freeptr(args);
        args = nullptr;
    }
    size_t headerlen = std::strlen(header);
    if (args && headerlen + 1 < sizeof header) {
        header[headerlen++] = ' ';
        header[headerlen] = 0;
    }
    kivremote_cpost(0, "kivremote_sendmessage: (%s thread) [%s%s]\n",
                    systhread_ismainthread() ? "main" : "secondary", header, args ? args : "");
    // One write for the whole message: the peer's reader wakes once for it,
    // not once for each part.
    std::string message(header, headerlen);
    if (args)
        message.append(args, std::strlen(args) + 1);
    message.append("\r\n");
    if (hascontent) {
        message.append(content, static_cast<size_t>(content_length));
        message.append("\r\n");
    }
    const t_kiv_err err = write_all(connection, message.data(), message.size()) ? 0 : -1;
    if (args)
        sysmem_freeptr(args);
    kivremote_cpost(0, "kivremote_sendmessage: out err=%d\n", static_cast<int>(err));
    return err;
}

namespace
{

t_kiv_err readmessage(t_object *connection, t_symbol **selector, long *argc, t_atom **argv,
                      t_atom_long *flags, t_atom_long *content_length, char **content, bool here)
{
    if (selector)
        *selector = nullptr;
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    if (flags)
        *flags = 0;
    if (content_length)
        *content_length = 0;
    if (content)
        *content = nullptr;
    if (!connection)
        return -1;
    const t_readargs a{connection, selector, argc, argv, flags, content_length, content};
    const t_kiv_err err = !here && systhread_ismainthread() ? read_on_main(a) : doreadmessage(a);
    kivremote_cpost(0, "kivremote_readmessage out(%ld): err=%d s=%s argc=%d flags=%d contentlength=%d\n",
                    ++s_readcalls, static_cast<int>(err), selector && *selector ? (*selector)->name : "",
                    argc ? static_cast<int>(*argc) : 0, flags ? static_cast<int>(*flags) : 0,
                    content_length ? static_cast<int>(*content_length) : 0);
    return err;
}

} // namespace

t_kiv_err kivremote_readmessage(t_object *connection, t_symbol **selector, long *argc, t_atom **argv,
                                t_atom_long *flags, t_atom_long *content_length, char **content)
{
    return readmessage(connection, selector, argc, argv, flags, content_length, content, false);
}

t_kiv_err kivremote_readmessage_here(t_object *connection, t_symbol **selector, long *argc, t_atom **argv,
                                     t_atom_long *flags, t_atom_long *content_length, char **content)
{
    return readmessage(connection, selector, argc, argv, flags, content_length, content, true);
}

t_atom_long kivremote_collectline(long (*next)(void *source, char *c), void *source, bool zeroends,
                                  char **line, long *length)
{
    if (!line || !length)
        return -1;
    long cap = 256, n = 0;
    char *buf = static_cast<char *>(sysmem_newptr(cap));
    if (!buf)
        return -1;
    t_atom_long result = -1;
    for (;;) {
        char c = 0;
        const long got = next(source, &c);
        if (got == 0)
            continue;
        if (got < 0)
            break;
        if (c == '\r')
            continue;
        if (c == '\n' || (zeroends && c == 0)) {
            result = 0;
            break;
        }
        if (n + 1 >= cap) {
            char *bigger =
                cap < k_kivremote_maxcontent ? static_cast<char *>(sysmem_resizeptr(buf, cap * 2)) : nullptr;
            if (!bigger)
                break;
            buf = bigger;
            cap *= 2;
        }
        buf[n++] = c;
    }
    buf[n] = 0;
    *line = buf;
    *length = n;
    return result;
}

void kivremote_memoryconnection_initclass(void)
{
    if (s_memconn)
        return;
    t_kivclass *c = class_new("memoryconnection", M(memconn_new), M(memconn_free), sizeof(t_memoryconnection),
                              nullptr, A_CANT, 0);
    class_addmethod(c, M(memconn_write), "write", A_CANT, 0);
    class_addmethod(c, M(memconn_read), "read", A_CANT, 0);
    class_addmethod(c, M(memconn_readline), "readline", A_CANT, 0);
    class_addmethod(c, M(memconn_written), "written", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_memconn = c;
}

bool kivremote_runthread(std::function<void()> job)
{
    return t_threadpool::instance().run(std::move(job));
}
