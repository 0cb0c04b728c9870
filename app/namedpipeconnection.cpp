// The remote-object protocol over named pipes. A client makes two pipes of
// its own beside the listener's, "<listener>.<id>.in" (its requests) and
// "<listener>.<id>.out" (the answers), opens the answer end, and writes the
// line "<id>" to the listener's pipe; the listener opens the pair and hands
// the new connection to its owner's "handleconnection", as a socket
// listener does with an accepted socket. An announcement is one short line,
// which the system writes whole, so clients announcing at once never mix.
//
// Every pipe must be a FIFO of this user that nobody else can open: a pipe
// another account made (or a link in its place) is refused, so another user
// of the machine can neither talk to our objects nor listen in.
#include "app/namedpipeconnection.h"

#include "app/kivremote.h"
#include "app/tcpconnection.h"
#include "kiv_attributes.h"
#include "kernel/platform/user_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// How long a client waits for the listener to open its pipes.
constexpr int k_connect_timeout_ms = 2000;
constexpr size_t k_maxannouncement = 64;

struct t_pipelistener {
    std::thread thread;
    std::atomic<bool> stop{false};
    int wake[2] = {-1, -1};
    // Connection threads started and not yet returned, as the socket
    // listener keeps them.
    std::shared_ptr<std::atomic<int>> inflight = std::make_shared<std::atomic<int>>(0);
};

struct t_namedpipeconnection {
    t_object ob;
    int rfd, wfd;         // a connection's ends: what it reads, what it writes
    int listenfd, keepfd; // a listener's pipe, and a writer of its own that keeps it open
    t_pipelistener *listener;
    t_object *owner;
    char handleimmediate;
    std::atomic<bool> *aborted;
    std::string *pending; // bytes read and not yet taken
    std::string *path;    // the listener's pipe, removed when it stops
    std::string *why;     // why listening failed, for the console
    // A served connection's limits, as a socket connection has them.
    int idle_ms;
    int64_t deadline_ms;
};

void set_why(t_namedpipeconnection *x, const std::string &text)
{
    kivconnection_setwhy(x->why, text);
}

t_kivclass *s_class = nullptr;
std::atomic<long> s_nextid{1};

bool fifo_is_ours(const struct stat &st)
{
    return S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool path_is_our_fifo(const std::string &path)
{
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0 && fifo_is_ours(st);
}

bool fd_is_our_fifo(int fd)
{
    struct stat st {
    };
    return fd >= 0 && ::fstat(fd, &st) == 0 && fifo_is_ours(st);
}

// A new pipe only this user can open; one left from before is taken when it
// is ours, refused otherwise.
bool make_fifo(const std::string &path)
{
    if (!namedpipe_folder_ready())
        return false;
    const mode_t old = ::umask(0177);
    const int made = ::mkfifo(path.c_str(), 0600);
    const int err = errno;
    ::umask(old);
    if (made != 0 && err != EEXIST)
        return false;
    return path_is_our_fifo(path);
}

void close_fd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void set_blocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
}

bool valid_id(const std::string &id)
{
    if (id.empty() || id.size() > 40)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

t_namedpipeconnection *make(int rfd, int wfd, t_object *owner)
{
    auto *x = static_cast<t_namedpipeconnection *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->rfd = rfd;
    x->wfd = wfd;
    x->owner = owner;
    return x;
}

void *pipe_new(void)
{
    auto *x = make(-1, -1, nullptr);
    if (x) {
        x->listenfd = x->keepfd = -1;
        x->aborted = new std::atomic<bool>(false);
        x->pending = new std::string;
    }
    return x;
}

t_atom_long pipe_disconnect(t_namedpipeconnection *x)
{
    if (x->rfd < 0 && x->wfd < 0)
        return -1;
    close_fd(x->rfd);
    close_fd(x->wfd);
    x->pending->clear();
    return 0;
}

t_atom_long pipe_stoplistening(t_namedpipeconnection *x)
{
    if (t_pipelistener *l = x->listener) {
        l->stop = true;
        if (l->wake[1] >= 0) {
            const char c = 0;
            (void)!::write(l->wake[1], &c, 1);
        }
        if (l->thread.joinable())
            l->thread.join();
        for (int i = 0; i < 2000 && *l->inflight > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        close_fd(l->wake[0]);
        close_fd(l->wake[1]);
        delete l;
        x->listener = nullptr;
    }
    close_fd(x->listenfd);
    close_fd(x->keepfd);
    if (x->path) {
        ::unlink(x->path->c_str());
        delete x->path;
        x->path = nullptr;
    }
    return 0;
}

void pipe_free(t_namedpipeconnection *x)
{
    pipe_stoplistening(x);
    pipe_disconnect(x);
    delete x->aborted;
    delete x->pending;
    delete x->why;
}

// Opens the pair a client announced; null when it is not a pair of ours or
// the client no longer waits on it.
t_namedpipeconnection *accept_pair(t_namedpipeconnection *x, const std::string &id)
{
    if (!valid_id(id))
        return nullptr;
    const std::string in = *x->path + "." + id + ".in", out = *x->path + "." + id + ".out";
    if (!path_is_our_fifo(in) || !path_is_our_fifo(out))
        return nullptr;
    int rfd = ::open(in.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The client reads its answers before it announces: no reader, no client.
    int wfd = ::open(out.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The program's own saves keep their descriptors.
    if (!fd_is_our_fifo(rfd) || !fd_is_our_fifo(wfd) || !kivremote_fd_within_reserve(std::max(rfd, wfd))) {
        close_fd(rfd);
        close_fd(wfd);
        return nullptr;
    }
    set_blocking(wfd);
    t_namedpipeconnection *c = static_cast<t_namedpipeconnection *>(pipe_new());
    if (!c) {
        close_fd(rfd);
        close_fd(wfd);
        return nullptr;
    }
    c->rfd = rfd;
    c->wfd = wfd;
    c->owner = x->owner;
    return c;
}

void listen_loop(t_namedpipeconnection *x)
{
    t_pipelistener *l = x->listener;
    std::string line;
    bool overlong = false;
    char chunk[512];
    while (!l->stop) {
        pollfd p[2] = {{x->listenfd, POLLIN, 0}, {l->wake[0], POLLIN, 0}};
        if (::poll(p, 2, 200) <= 0)
            continue;
        if (l->stop)
            break;
        const ssize_t n = ::read(x->listenfd, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] != '\n') {
                if (line.size() < k_maxannouncement)
                    line += chunk[i];
                else
                    overlong = true;
                continue;
            }
            t_namedpipeconnection *c = overlong ? nullptr : accept_pair(x, line);
            if (c)
                kivconnection_serve(x->owner, &c->ob, x->handleimmediate != 0, l->inflight,
                                    "namedpipeconnection");
            else
                kivremote_cpost(0, "namedpipeconnection_listenthread: refused an announcement\n");
            line.clear();
            overlong = false;
        }
    }
}

t_atom_long pipe_startlistening(t_namedpipeconnection *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != A_SYM)
        return -1;
    pipe_stoplistening(x);
    const std::string path = namedpipe_path(atom_getsym(argv)->name);
    if (path.empty()) {
        set_why(x, "the name is not a plain name");
        return -1;
    }
    // A pipe left by a server that ended is replaced; one of another user
    // (taken first where the folder is shared), another kind of file, or a
    // pipe a live server reads is not.
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) == 0) {
        if (!fifo_is_ours(st)) {
            set_why(x, "another user's file or a file of another kind has its name");
            return -1;
        }
        const int probe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            set_why(x, "another instance of the program serves it");
            return -1;
        }
        ::unlink(path.c_str());
    }
    if (!make_fifo(path)) {
        set_why(x, std::strerror(errno));
        return -1;
    }
    x->owner = static_cast<t_object *>(atom_getobj(argv + 1));
    x->path = new std::string(path);
    x->listenfd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A writer of our own: the pipe never reads as ended between clients.
    x->keepfd = x->listenfd >= 0 ? ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    auto *l = new t_pipelistener;
    x->listener = l;
    if (!fd_is_our_fifo(x->listenfd) || x->keepfd < 0 || ::pipe2(l->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_stoplistening(x);
        return -1;
    }
    try {
        l->thread = std::thread(listen_loop, x);
    } catch (...) {
        pipe_stoplistening(x);
        return -1;
    }
    return 0;
}

t_atom_long pipe_connect(t_namedpipeconnection *x, t_symbol *url)
{
    if (!url)
        return -1;
    pipe_disconnect(x);
    *x->aborted = false;
    std::string name = url->name;
    if (const size_t at = name.find("://"); at != std::string::npos)
        name = name.substr(at + 3);
    const std::string listener = namedpipe_path(name.c_str());
    if (listener.empty() || !path_is_our_fifo(listener))
        return -1;
    const std::string id = std::to_string(::getpid()) + "-" + std::to_string(s_nextid++);
    const std::string in = listener + "." + id + ".in", out = listener + "." + id + ".out";
    auto cleanup = [&] {
        ::unlink(in.c_str());
        ::unlink(out.c_str());
    };
    ::unlink(in.c_str());
    ::unlink(out.c_str());
    if (!make_fifo(in) || !make_fifo(out)) {
        cleanup();
        return -1;
    }
    int rfd = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int announce = rfd >= 0 ? ::open(listener.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const std::string text = id + "\n";
    const bool told = fd_is_our_fifo(announce) &&
                      ::write(announce, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close_fd(announce);
    int wfd = -1;
    for (int waited = 0; told && waited < k_connect_timeout_ms; ++waited) {
        wfd = ::open(in.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (wfd >= 0 || errno != ENXIO)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both ends are open on both sides: the names are no longer needed.
    cleanup();
    if (rfd < 0 || wfd < 0) {
        close_fd(rfd);
        close_fd(wfd);
        return -1;
    }
    set_blocking(wfd);
    x->rfd = rfd;
    x->wfd = wfd;
    return 0;
}

// Cuts the connection short from another thread: its blocked reads end.
t_atom_long pipe_abort(t_namedpipeconnection *x)
{
    *x->aborted = true;
    return 0;
}

t_atom_long pipe_isconnected(t_namedpipeconnection *x)
{
    if (x->rfd < 0 || x->wfd < 0)
        return 0;
    // Without a reader the write end shows an error.
    pollfd p{x->wfd, 0, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLERR | POLLNVAL)) ? 1 : 0;
}

t_atom_long pipe_write(t_namedpipeconnection *x, const char *data, long length)
{
    if (x->wfd < 0 || !data || length < 0)
        return -1;
    // A peer that went raises no signal here: the write answers short.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    long done = 0;
    while (done < length) {
        const ssize_t n = ::write(x->wfd, data + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE) {
            const timespec none{0, 0};
            sigtimedwait(&pipe_signal, nullptr, &none);
        }
        if (n <= 0)
            break;
        done += n;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return done;
}

// More bytes into the pending ones: false once the peer closed (or the
// connection was cut) and nothing came.
bool fill(t_namedpipeconnection *x)
{
    char chunk[4096];
    // Within the limits: the longest wait for a byte, and the deadline.
    const int64_t idle_end = x->idle_ms > 0 ? kivconnection_now_ms() + x->idle_ms : 0;
    while (!*x->aborted) {
        const int64_t now = kivconnection_now_ms();
        if ((idle_end && now >= idle_end) || (x->deadline_ms && now >= x->deadline_ms))
            return false;
        pollfd p{x->rfd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(x->rfd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        x->pending->append(chunk, static_cast<size_t>(n));
        return true;
    }
    return false;
}

t_atom_long pipe_read(t_namedpipeconnection *x, char *buffer, long length)
{
    if (x->rfd < 0 || !buffer || length <= 0)
        return -1;
    long done = 0;
    while (done < length) {
        if (x->pending->empty() && !fill(x))
            return done > 0 ? done : -1;
        const long take = std::min<long>(length - done, static_cast<long>(x->pending->size()));
        std::memcpy(buffer + done, x->pending->data(), static_cast<size_t>(take));
        x->pending->erase(0, static_cast<size_t>(take));
        done += take;
    }
    return done;
}

// The line up to the line feed, carriage returns dropped; what follows it
// stays for "read".
t_atom_long pipe_readline(t_namedpipeconnection *x, char **line, long *length)
{
    if (!line || !length || x->rfd < 0)
        return -1;
    size_t lf = std::string::npos;
    size_t scanned = 0;
    while ((lf = x->pending->find('\n', scanned)) == std::string::npos) {
        scanned = x->pending->size();
        if (static_cast<t_atom_long>(scanned) > kivremote_limits().maxrequest || !fill(x))
            break;
    }
    const size_t end = lf == std::string::npos
                           ? std::min(x->pending->size(), static_cast<size_t>(kivremote_limits().maxrequest))
                           : lf;
    auto *buf = static_cast<char *>(sysmem_newptr(static_cast<long>(end) + 1));
    if (!buf)
        return -1;
    long n = 0;
    for (size_t i = 0; i < end; ++i)
        if ((*x->pending)[i] != '\r')
            buf[n++] = (*x->pending)[i];
    buf[n] = 0;
    x->pending->erase(0, lf == std::string::npos ? end : lf + 1);
    *line = buf;
    *length = n;
    return lf == std::string::npos ? -1 : 0;
}

t_atom_long pipe_setlimits(t_namedpipeconnection *x, long idle_ms, long total_ms)
{
    x->idle_ms = static_cast<int>(idle_ms);
    x->deadline_ms = total_ms > 0 ? kivconnection_now_ms() + total_ms : 0;
    return 0;
}

const char *pipe_lasterror(t_namedpipeconnection *x)
{
    return x->why ? x->why->c_str() : "";
}

t_atom_long pipe_waitforclientdisconnect(t_namedpipeconnection *x)
{
    if (x->rfd < 0)
        return -1;
    while (fill(x))
        x->pending->clear();
    return 0;
}

} // namespace

namespace
{

bool private_folder(const std::string &folder)
{
    struct stat st {
    };
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::string namedpipe_folder(void)
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && runtime[0] == '/' && private_folder(runtime))
        return runtime;
    // Never a folder all users share: a name another user took there first
    // would keep the server from listening for as long as it stood.
    return userfolders_cache() + "/kiv";
}

bool namedpipe_folder_ready(void)
{
    const std::string folder = namedpipe_folder();
    return (private_folder(folder) || userfolders_makeprivate(folder) == 0) && private_folder(folder);
}

std::string namedpipe_path(const char *name)
{
    if (!name || !*name || std::strlen(name) > 100)
        return {};
    for (const char *c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
              *c == '-' || *c == '.'))
            return {};
    if (name[0] == '.')
        return {};
    return namedpipe_folder() + "/" + name + "." + std::to_string(::geteuid());
}

void namedpipeconnection_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("namedpipeconnection", M(pipe_new), M(pipe_free), sizeof(t_namedpipeconnection),
                              nullptr, 0);
    class_addmethod(c, M(pipe_connect), "connect", A_CANT, 0);
    class_addmethod(c, M(pipe_disconnect), "disconnect", A_CANT, 0);
    class_addmethod(c, M(pipe_startlistening), "startlistening", A_GIMME, 0);
    class_addmethod(c, M(pipe_stoplistening), "stoplistening", A_CANT, 0);
    class_addmethod(c, M(pipe_isconnected), "isconnected", A_CANT, 0);
    class_addmethod(c, M(pipe_abort), "abort", A_CANT, 0);
    class_addmethod(c, M(pipe_write), "write", A_CANT, 0);
    class_addmethod(c, M(pipe_read), "read", A_CANT, 0);
    class_addmethod(c, M(pipe_readline), "readline", A_CANT, 0);
    class_addmethod(c, M(pipe_waitforclientdisconnect), "waitforclientdisconnect", A_CANT, 0);
    class_addmethod(c, M(pipe_setlimits), "setlimits", A_CANT, 0);
    class_addmethod(c, M(pipe_lasterror), "lasterror", A_CANT, 0);
    class_addattr(c, attr_offset_new("handleimmediate", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_namedpipeconnection, handleimmediate))));
    class_register(gensym("nobox"), c);
    s_class = c;
}
