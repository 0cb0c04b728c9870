// The connection objects of the remote-object protocol over POSIX sockets.
// Only the loopback address and the user's own socket folder are listened
// on, and a local peer must run as the same user: another account on this
// machine reaches no object of ours.
#include "app/tcpconnection.h"

#include "app/kivremote.h"
#include "app/namedpipeconnection.h"
#include "kiv_attributes.h"
#include "kernel/platform/user_folders.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

constexpr int k_connect_timeout_ms = 100;

struct t_listener {
    std::thread thread;
    std::atomic<bool> stop{false};
    // Connection threads started and not yet returned: a listener that stops
    // waits for them, so none runs on after its owner went.
    std::shared_ptr<std::atomic<int>> inflight = std::make_shared<std::atomic<int>>(0);
};

struct t_tcpconnection {
    t_object ob;
    int fd;
    t_listener *listener;
    t_object *owner;
    char handleimmediate;
    char wantsprefix;
    std::string *localpath; // the socket file a listener made, removed when it stops
    std::string *why;       // why listening failed, for the console
    // A served connection's limits: the longest wait for a byte, and when
    // the whole exchange must be over (0: none).
    int idle_ms;
    int64_t deadline_ms;
};

t_kivclass *s_class = nullptr;

t_tcpconnection *make(int fd, t_object *owner)
{
    auto *x = static_cast<t_tcpconnection *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->fd = fd;
    x->owner = owner;
    x->wantsprefix = fd >= 0 ? 0 : 1;
    return x;
}

void *tcpconnection_new(void)
{
    auto *x = make(-1, nullptr);
    return x;
}

void close_fd(t_tcpconnection *x)
{
    if (x->fd >= 0) {
        ::shutdown(x->fd, SHUT_RDWR);
        ::close(x->fd);
        x->fd = -1;
    }
}

// Waits until bytes (or the end) can be read within the limits; false when
// the wait ran out, which ends the connection.
bool wait_readable(t_tcpconnection *x)
{
    if (x->idle_ms <= 0 && x->deadline_ms == 0)
        return true;
    for (;;) {
        int timeout = x->idle_ms > 0 ? x->idle_ms : -1;
        if (x->deadline_ms) {
            const int64_t left = x->deadline_ms - kivconnection_now_ms();
            if (left <= 0)
                return false;
            timeout = timeout < 0 ? static_cast<int>(left) : std::min<int>(timeout, static_cast<int>(left));
        }
        pollfd p{x->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

void set_why(t_tcpconnection *x, const std::string &text)
{
    kivconnection_setwhy(x->why, text);
}

t_atom_long tcpconnection_stoplistening(t_tcpconnection *x)
{
    if (t_listener *l = x->listener) {
        l->stop = true;
        if (x->fd >= 0)
            ::shutdown(x->fd, SHUT_RDWR);
        if (l->thread.joinable())
            l->thread.join();
        for (int i = 0; i < 2000 && *l->inflight > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delete l;
        x->listener = nullptr;
        close_fd(x);
    }
    if (x->localpath) {
        ::unlink(x->localpath->c_str());
        delete x->localpath;
        x->localpath = nullptr;
    }
    return 0;
}

void tcpconnection_free(t_tcpconnection *x)
{
    tcpconnection_stoplistening(x);
    close_fd(x);
    delete x->why;
}

// A local peer must be this very user.
bool peer_is_us(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

bool is_local(int fd)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 && a.ss_family == AF_UNIX;
}

void listen_loop(t_tcpconnection *x)
{
    t_listener *l = x->listener;
    const bool local = is_local(x->fd);
    while (!l->stop) {
        pollfd p{x->fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
                break;
            continue;
        }
        if (l->stop)
            break;
        const int fd = ::accept4(x->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The program's own saves keep their descriptors.
        if (!kivremote_fd_within_reserve(fd)) {
            kivremote_cpost(0, "tcpconnection_listenthread: refused a connection: few descriptors left\n");
            ::close(fd);
            continue;
        }
        if (local && !peer_is_us(fd)) {
            kivremote_cpost(0, "tcpconnection_listenthread: refused a peer of another user\n");
            ::close(fd);
            continue;
        }
        t_tcpconnection *c = make(fd, x->owner);
        if (!c) {
            ::close(fd);
            continue;
        }
        kivconnection_serve(x->owner, &c->ob, x->handleimmediate != 0, l->inflight, "tcpconnection");
    }
}

// The user's own socket folder: made private when missing, refused when it
// is someone else's or open to others.
bool ensure_folder(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string folder = path.substr(0, slash);
    if (userfolders_makeprivate(folder) != 0)
        return false;
    struct stat st {
    };
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Whether a server answers on the socket file.
bool someone_listens(const sockaddr_un &a)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    const int r = ::connect(probe, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    const bool answered = r == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(probe);
    return answered;
}

int listen_local(t_tcpconnection *x, const std::string &path)
{
    sockaddr_un a{};
    if (path.size() > 103) {
        set_why(x, "the socket path is too long");
        return -1;
    }
    if (!ensure_folder(path)) {
        set_why(x, "its folder belongs to another user or is open to others");
        return -1;
    }
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    // A socket file left by a server that ended is replaced; one a live
    // server answers on, or a file of another kind or owner, is not.
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            set_why(x, "another file has its name");
            return -1;
        }
        if (someone_listens(a)) {
            set_why(x, "another instance of the program serves it");
            return -1;
        }
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        set_why(x, std::strerror(errno));
        return -1;
    }
    // Only this user may connect.
    const mode_t old = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 128) != 0) {
        set_why(x, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

int listen_tcp(t_tcpconnection *x, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
        set_why(x, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

t_atom_long tcpconnection_startlistening(t_tcpconnection *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv)
        return -1;
    tcpconnection_stoplistening(x);
    close_fd(x);
    x->owner = static_cast<t_object *>(atom_getobj(argv + 1));
    int fd = -1;
    if (atom_gettype(argv) == A_SYM && atom_getsym(argv)->name[0]) {
        const std::string path = tcpconnection_socketpath(atom_getsym(argv)->name, x->wantsprefix != 0);
        fd = listen_local(x, path);
        if (fd >= 0)
            x->localpath = new std::string(path);
    } else
        fd = listen_tcp(x, static_cast<int>(atom_getlong(argv)));
    if (fd < 0)
        return -1;
    x->fd = fd;
    x->listener = new t_listener;
    try {
        x->listener->thread = std::thread(listen_loop, x);
    } catch (...) {
        delete x->listener;
        x->listener = nullptr;
        close_fd(x);
        return -1;
    }
    return 0;
}

// Connects without blocking and waits up to the timeout; blocking again after.
int connect_with_timeout(int fd, const sockaddr *a, socklen_t len)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, a, len);
    if (r != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
        pollfd p{fd, POLLOUT, 0};
        r = -1;
        if (::poll(&p, 1, k_connect_timeout_ms) == 1) {
            int err = 0;
            socklen_t el = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) == 0 && err == 0)
                r = 0;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return r;
}

t_atom_long tcpconnection_connect(t_tcpconnection *x, t_symbol *url)
{
    if (!url)
        return -1;
    close_fd(x);
    std::string text = url->name;
    if (const size_t at = text.find("://"); at != std::string::npos)
        text = text.substr(at + 3);
    if (text.size() > 2048)
        text.resize(2048);
    int fd = -1;
    if (const size_t colon = text.find(':'); colon != std::string::npos) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        std::string host = text.substr(0, colon);
        if (host == "localhost")
            host = "127.0.0.1";
        a.sin_port = htons(static_cast<uint16_t>(std::atoi(text.c_str() + colon + 1)));
        if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1)
            return -1;
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect_with_timeout(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
    } else {
        const std::string path = tcpconnection_socketpath(text.c_str(), x->wantsprefix != 0);
        sockaddr_un a{};
        if (path.size() > 103)
            return -1;
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect_with_timeout(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return -1;
    x->fd = fd;
    return 0;
}

t_atom_long tcpconnection_disconnect(t_tcpconnection *x)
{
    if (x->fd < 0)
        return -1;
    close_fd(x);
    return 0;
}

// Cuts the connection short from another thread: its blocked reads end.
t_atom_long tcpconnection_abort(t_tcpconnection *x)
{
    if (x->fd >= 0)
        ::shutdown(x->fd, SHUT_RDWR);
    return 0;
}

t_atom_long tcpconnection_isconnected(t_tcpconnection *x)
{
    if (x->fd < 0)
        return 0;
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return ::getpeername(x->fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 ? 1 : 0;
}

t_atom_long tcpconnection_write(t_tcpconnection *x, const char *data, long length)
{
    if (x->fd < 0 || !data || length < 0)
        return -1;
    long done = 0;
    while (done < length) {
        const ssize_t n = ::send(x->fd, data + done, static_cast<size_t>(length - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

t_atom_long tcpconnection_read(t_tcpconnection *x, char *buffer, long length)
{
    if (x->fd < 0 || !buffer || length <= 0)
        return -1;
    long done = 0;
    while (done < length) {
        if (!wait_readable(x))
            return done > 0 ? done : -1;
        const ssize_t n = ::recv(x->fd, buffer + done, static_cast<size_t>(length - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? done : -1;
        done += n;
    }
    return done;
}

// Peeks at what has arrived and takes only up to the line feed, so that the
// bytes after the line (a request's content) stay for "read".
t_atom_long tcpconnection_readline(t_tcpconnection *x, char **line, long *length)
{
    if (!line || !length || x->fd < 0)
        return -1;
    long cap = 256;
    long n = 0;
    char *buf = static_cast<char *>(sysmem_newptr(cap));
    if (!buf)
        return -1;
    t_atom_long result = -1;
    char chunk[4096];
    for (bool ended = false; !ended;) {
        if (!wait_readable(x))
            break;
        const ssize_t got = ::recv(x->fd, chunk, sizeof chunk, MSG_PEEK);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const void *lf = std::memchr(chunk, '\n', static_cast<size_t>(got));
        const ssize_t take = lf ? static_cast<const char *>(lf) - chunk + 1 : got;
        if (::recv(x->fd, chunk, static_cast<size_t>(take), 0) != take)
            break;
        for (ssize_t i = 0; i < take; ++i) {
            const char c = chunk[i];
            if (c == '\r')
                continue;
            if (c == '\n') {
                ended = true;
                result = 0;
                break;
            }
            if (n + 1 >= cap) {
                char *bigger = cap < kivremote_limits().maxrequest
                                   ? static_cast<char *>(sysmem_resizeptr(buf, cap * 2))
                                   : nullptr;
                if (!bigger) {
                    ended = true;
                    break;
                }
                buf = bigger;
                cap *= 2;
            }
            buf[n++] = c;
        }
    }
    buf[n] = 0;
    *line = buf;
    *length = n;
    return result;
}

// The socket, for a main thread that waits on it beside the server's
// requests; -1 when closed.
t_atom_long tcpconnection_getfd(t_tcpconnection *x)
{
    return x->fd;
}

// The limits of a served connection: the longest wait for a byte and the
// time the exchange may take from now (0: none).
t_atom_long tcpconnection_setlimits(t_tcpconnection *x, long idle_ms, long total_ms)
{
    x->idle_ms = static_cast<int>(idle_ms);
    x->deadline_ms = total_ms > 0 ? kivconnection_now_ms() + total_ms : 0;
    return 0;
}

// The process of a local peer, as the system reports it; 0 over TCP.
t_atom_long tcpconnection_peerpid(t_tcpconnection *x)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (x->fd < 0 || !is_local(x->fd) || ::getsockopt(x->fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return 0;
    return cred.pid;
}

// The inode of the loopback socket whose own end is `from` and whose other
// end is `to` (network byte order), from the system's table; 0 when none.
unsigned long tcp_socket_inode(const sockaddr_in &from, const sockaddr_in &to)
{
    FILE *f = std::fopen("/proc/net/tcp", "re");
    if (!f)
        return 0;
    char line[512];
    unsigned long found = 0;
    while (!found && std::fgets(line, sizeof line, f)) {
        unsigned long la = 0, ra = 0, inode = 0;
        unsigned lp = 0, rp = 0;
        if (std::sscanf(line, " %*d: %lX:%X %lX:%X %*X %*X:%*X %*X:%*X %*X %*u %*u %lu", &la, &lp, &ra, &rp,
                        &inode) != 5)
            continue;
        // The table writes each address as the number its bytes make here.
        if (la == from.sin_addr.s_addr && lp == ntohs(from.sin_port) && ra == to.sin_addr.s_addr &&
            rp == ntohs(to.sin_port))
            found = inode;
    }
    std::fclose(f);
    return found;
}

// Whether the process holds the client's end of this loopback connection:
// over TCP the number a client names is its own word, taken only when its
// process is the one that connected (a local socket is asked instead).
t_atom_long tcpconnection_peerheldby(t_tcpconnection *x, long pid)
{
    sockaddr_in client{}, server{};
    socklen_t cl = sizeof client, sl = sizeof server;
    if (x->fd < 0 || pid <= 0 || ::getpeername(x->fd, reinterpret_cast<sockaddr *>(&client), &cl) != 0 ||
        ::getsockname(x->fd, reinterpret_cast<sockaddr *>(&server), &sl) != 0 || client.sin_family != AF_INET)
        return 0;
    const unsigned long inode = tcp_socket_inode(client, server);
    if (!inode)
        return 0;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return 0;
    const std::string want = "socket:[" + std::to_string(inode) + "]";
    bool held = false;
    char target[64];
    while (!held) {
        const dirent *e = ::readdir(d);
        if (!e)
            break;
        const std::string link = folder + "/" + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        held = n > 0 && want == std::string_view(target, static_cast<size_t>(n));
    }
    ::closedir(d);
    return held ? 1 : 0;
}

// Why the last "startlistening" failed; empty when it did not.
const char *tcpconnection_lasterror(t_tcpconnection *x)
{
    return x->why ? x->why->c_str() : "";
}

t_atom_long tcpconnection_waitforclientdisconnect(t_tcpconnection *x)
{
    if (x->fd < 0)
        return -1;
    char c = 0;
    for (;;) {
        if (!wait_readable(x))
            return 0;
        const ssize_t n = ::recv(x->fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
    }
}

} // namespace

namespace
{

// The connections of all listeners not yet past their first line, and
// those past it; a connection's thread knows which it is.
std::atomic<int> s_strangers{0};
std::atomic<int> s_proven{0};
thread_local bool t_stranger = false;

} // namespace

void kivconnection_serve(t_object *owner, t_object *connection, bool immediate,
                         const std::shared_ptr<std::atomic<int>> &inflight, const char *who)
{
    auto serve = [](t_object *o, t_object *c) { object_method(o, gensym("handleconnection"), c); };
    if (immediate) {
        serve(owner, connection);
        return;
    }
    // Past the caps a connection is closed at once: a peer opening many holds
    // no more threads and descriptors than the caps.
    const t_kivremote_limits &limits = kivremote_limits();
    if (s_strangers >= limits.maxstrangers || *inflight >= limits.maxconnections + limits.maxstrangers) {
        kivremote_cpost(0, "%s_listenthread: refused a connection: %d are open\n", who, inflight->load());
        object_free(connection);
        return;
    }
    ++*inflight;
    ++s_strangers;
    const bool started = kivremote_runthread([serve, owner, connection, count = inflight] {
        t_stranger = true;
        serve(owner, connection);
        if (t_stranger)
            --s_strangers;
        t_stranger = false;
        --*count;
    });
    if (!started) {
        --*inflight;
        --s_strangers;
        kivremote_cpost(0, "%s_listenthread: systhread_create returned error %x\n", who, 1u);
        object_free(connection);
    }
}

bool kivconnection_proven(void)
{
    if (t_stranger) {
        t_stranger = false;
        --s_strangers;
    }
    if (++s_proven > kivremote_limits().maxconnections) {
        --s_proven;
        return false;
    }
    return true;
}

void kivconnection_done(void)
{
    --s_proven;
}

int64_t kivconnection_now_ms(void)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void kivconnection_setwhy(std::string *&why, const std::string &text)
{
    if (!why)
        why = new std::string;
    *why = text;
}

std::string tcpconnection_socketpath(const char *name, bool wantsprefix)
{
    if (!wantsprefix)
        return name ? name : "";
    return namedpipe_folder() + "/" + (name ? name : "");
}

void tcpconnection_initclass(void)
{
    if (s_class)
        return;
    t_kivclass *c = class_new("tcpconnection", M(tcpconnection_new), M(tcpconnection_free),
                              sizeof(t_tcpconnection), nullptr, 0);
    class_addmethod(c, M(tcpconnection_connect), "connect", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_disconnect), "disconnect", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_startlistening), "startlistening", A_GIMME, 0);
    class_addmethod(c, M(tcpconnection_stoplistening), "stoplistening", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_isconnected), "isconnected", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_abort), "abort", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_write), "write", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_read), "read", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_readline), "readline", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_waitforclientdisconnect), "waitforclientdisconnect", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_getfd), "getfd", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_setlimits), "setlimits", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_peerpid), "peerpid", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_peerheldby), "peerheldby", A_CANT, 0);
    class_addmethod(c, M(tcpconnection_lasterror), "lasterror", A_CANT, 0);
    class_addattr(c, attr_offset_new("handleimmediate", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_tcpconnection, handleimmediate))));
    class_addattr(c, attr_offset_new("wantsprefix", gensym("char"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_tcpconnection, wantsprefix))));
    class_register(gensym("nobox"), c);
    s_class = c;
}
