// The remote-object server. A request is checked before anything is made or
// called: a connection first shows the token of the user's token file, the
// reader refuses malformed lines and oversized content, an id reaches only
// a live object of a class open to peers and only for the peer that was
// given it, and an unknown request is answered with -1 rather than left
// hanging. A peer's ids go when its process ends; what it made is freed.
#include "app/kivserver.h"

#include "app/commandline.h"
#include "app/kivremote.h"
#include "app/kivtoken.h"
#include "app/namedpipeconnection.h"
#include "app/quittask.h"
#include "app/tcpconnection.h"
#include "kiv_atomtext.h"
#include "kiv_attributes.h"
#include "kiv_dialog.h"
#include "kiv_quit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct t_context;

// Shared by the server and the connection threads of its requests, so that a
// thread still waiting when the server goes finds its lock alive.
struct t_serverstate {
    std::mutex mutex;
    std::condition_variable_any cond;
    std::vector<t_context *> pending;
    // The connections whose threads still run; a server that goes cuts them
    // short and waits for their threads, so none outlives the program.
    std::vector<t_object *> live;
    std::atomic<int> active{0};
    bool closed = false;
    // Readable while requests wait: a main thread reading a reply of its
    // own waits on it and on the reply's socket at once.
    int wakefd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The token clients must show; empty until the server listens.
    std::string token;
    // The main thread's service element, which the peer watcher sets when
    // a peer's process ended; null once the server went.
    t_qelem *service = nullptr;
    // The processes of the peers (a descriptor of each, readable once it
    // ended), watched on a thread of their own; the peers whose process
    // ended, for the main thread.
    std::vector<std::pair<int, std::string>> watched;
    std::vector<std::string> gone;
    int watchwake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::thread watcher;
    t_serverstate() = default;
    t_serverstate(const t_serverstate &) = delete;
    t_serverstate &operator=(const t_serverstate &) = delete;
    ~t_serverstate()
    {
        if (wakefd >= 0)
            ::close(wakefd);
        for (auto &w : watched)
            ::close(w.first);
        if (watchwake >= 0)
            ::close(watchwake);
    }
    // A write that fails leaves the descriptor readable already (its count
    // is full) or gone with the server.
    void wake() const
    {
        const uint64_t one = 1;
        if (wakefd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(wakefd, &one, sizeof one);
        }
    }
};

struct t_context {
    std::shared_ptr<t_serverstate> state;
    t_object *connection = nullptr;
    // The peer that sent it: its own key and its process.
    std::string peer;
    long pid = 0;
    t_symbol *selector = nullptr;
    long argc = 0;
    t_atom *argv = nullptr;
    t_atom_long flags = 0;
    t_atom_long content_length = 0;
    char *content = nullptr;
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
    ~t_context()
    {
        sysmem_freeptr(argv);
        sysmem_freeptr(content);
    }
};

// One object a peer may address: a symbol whose thing slot holds it, and
// the peer the id was given to.
struct t_serverobject {
    t_symbol *symbol;
    bool owned;
    std::string peer;
};

struct t_kivserver {
    t_object ob;
    std::shared_ptr<t_serverstate> *state;
    std::unordered_map<t_atom_long, t_serverobject> *table;
    t_object *connection;
    t_atom_long nextid;
    t_atom startparam;
    t_symbol *peerurl;
    t_qelem *service;
    // The peers seen, by key: their process.
    std::unordered_map<std::string, long> *peers;
    std::string *endpoint; // the name of its token file
};

t_kivclass *s_server = nullptr;
t_kivserver *s_current = nullptr;
t_context *s_currentcontext = nullptr;

// ---------------------------------------------------------------- answering

void respond(t_context *c, std::vector<t_atom> atoms, t_atom_long clen = 0, const char *content = nullptr)
{
    const std::string name = std::string(c->selector->name) + "_response";
    kivremote_sendmessage(c->connection, gensym(name.c_str()), static_cast<long>(atoms.size()), atoms.data(),
                          0, clen, content);
}

t_atom longatom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// ---------------------------------------------------------------- what peers may reach

// The classes of the nobox namespace open to peers; the object classes of
// the box namespace are open unless they are boxes of a patcher.
std::vector<t_kivclass *> &open_classes()
{
    static std::vector<t_kivclass *> classes;
    return classes;
}

// Copies bytes of this process without touching them: an address that is
// not mapped answers a short count instead of a fault.
size_t peek(const void *at, void *out, size_t n)
{
    iovec local{out, n};
    iovec remote{const_cast<void *>(at), n};
    const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

template <class T> bool peek_whole(const void *at, T &out)
{
    return reinterpret_cast<uintptr_t>(at) % alignof(T) == 0 && peek(at, &out, sizeof out) == sizeof out;
}

// Whether the pointer is a symbol of the symbol table.
bool genuine_symbol(t_symbol *s)
{
    t_symbol copy{};
    if (!s || !peek_whole(s, copy) || !copy.name)
        return false;
    char text[512] = {};
    const size_t n = peek(copy.name, text, sizeof text - 1);
    if (!n || !std::memchr(text, 0, n))
        return false;
    return gensym(text) == s;
}

// A thing slot holds anything: objects, but also flags and functions. The
// class of a live object of a class open to peers, else null; the bytes
// are checked before anything is called on them.
t_kivclass *open_class_of(const void *thing)
{
    t_tinyobject head{};
    if (!thing || !peek_whole(thing, head) || head.magic != KIV_OBJECT_MAGIC || !head.messlist)
        return nullptr;
    t_messlist first{};
    if (!peek_whole(head.messlist - 1, first))
        return nullptr;
    auto *c = reinterpret_cast<t_kivclass *>(first.sym);
    const std::vector<t_kivclass *> &open = open_classes();
    if (std::find(open.begin(), open.end(), c) != open.end())
        return c;
    t_symbol *name = nullptr;
    if (!c || !peek_whole(&c->name, name) || !genuine_symbol(name) ||
        class_getifloaded(gensym("box"), name) != c)
        return nullptr;
    // Boxes of a patcher (the box of an object, comments, inlets, the
    // patcher views) live inside one and go wrong made or freed alone.
    return class_is_ui(c) || (c->flags & CLASS_FLAG_NEWDICTIONARY) ? nullptr : c;
}

bool open_to_make(t_symbol *ns, t_symbol *name)
{
    t_kivclass *c = class_findbyname(ns, name);
    if (!c)
        return false;
    const std::vector<t_kivclass *> &open = open_classes();
    if (std::find(open.begin(), open.end(), c) != open.end())
        return true;
    return ns == gensym("box") && !class_is_ui(c) && !(c->flags & CLASS_FLAG_NEWDICTIONARY);
}

t_object *object_of(t_kivserver *x, t_context *c, const t_atom *id)
{
    if (atom_gettype(id) != A_LONG)
        return nullptr;
    auto it = x->table->find(atom_getlong(id));
    // Another peer's id reaches nothing.
    if (it == x->table->end() || it->second.peer != c->peer)
        return nullptr;
    t_object *o = it->second.symbol->thing;
    if (!o)
        kivremote_cpost(1, "kivserver_getobjectfromid: NULL object: so=%p bound_symbol=%s\n",
                        static_cast<void *>(&it->second), it->second.symbol->name);
    // The name may have come to hold something else since.
    return open_class_of(o) ? o : nullptr;
}

t_atom_long store(t_kivserver *x, t_context *c, t_symbol *s, bool owned)
{
    const t_atom_long id = x->nextid++;
    (*x->table)[id] = t_serverobject{s, owned, c->peer};
    return id;
}

void free_entry(t_serverobject &e)
{
    if (e.owned && e.symbol->thing) {
        t_object *o = e.symbol->thing;
        e.symbol->thing = nullptr;
        // Freed elsewhere already: nothing more to free.
        if (open_class_of(o))
            object_free(o);
    }
}

bool is_symbol(const t_atom *a)
{
    return atom_gettype(a) == A_SYM && atom_getsym(a)->name[0];
}

void do_new(t_kivserver *x, t_context *c)
{
    t_object *o = nullptr;
    if (c->argc >= 2 && is_symbol(c->argv) && is_symbol(c->argv + 1) &&
        open_to_make(atom_getsym(c->argv), atom_getsym(c->argv + 1))) {
        for (int attempt = 0; attempt < 2 && !o; ++attempt) {
            o = static_cast<t_object *>(
                object_new_typed(atom_getsym(c->argv), atom_getsym(c->argv + 1), c->argc - 2, c->argv + 2));
            if (!o && attempt == 0) {
                cpost("loading audio lib!\n");
                if (!gensym("dsp")->thing)
                    if (t_object *osc = static_cast<t_object *>(
                            object_new_typed(gensym("box"), gensym("cycle~"), 0, nullptr)))
                        object_free(osc);
            }
        }
    }
    if (!o) {
        respond(c, {longatom(-1), longatom(0)});
        return;
    }
    t_symbol *s = symbol_unique();
    s->thing = o;
    respond(c, {longatom(0), longatom(store(x, c, s, true))});
}

void do_get(t_kivserver *x, t_context *c)
{
    if (c->argc < 1 || !is_symbol(c->argv) || !open_class_of(atom_getsym(c->argv)->thing)) {
        respond(c, {longatom(-1), longatom(0)});
        return;
    }
    respond(c, {longatom(0), longatom(store(x, c, atom_getsym(c->argv), false))});
}

void do_free(t_kivserver *x, t_context *c)
{
    auto it = c->argc >= 1 && atom_gettype(c->argv) == A_LONG ? x->table->find(atom_getlong(c->argv))
                                                              : x->table->end();
    // A peer frees only what it was given.
    if (it == x->table->end() || it->second.peer != c->peer) {
        respond(c, {longatom(-1)});
        return;
    }
    t_serverobject e = it->second;
    x->table->erase(it);
    free_entry(e);
    respond(c, {longatom(0)});
}

void do_method(t_kivserver *x, t_context *c)
{
    t_object *o = c->argc >= 2 && is_symbol(c->argv + 1) ? object_of(x, c, c->argv) : nullptr;
    if (!o) {
        respond(c, {longatom(-1), longatom(0)});
        return;
    }
    t_atom rv;
    rv.type = A_NOTHING;
    rv.value.w_long = 0;
    const t_kiv_err code = object_method_typed(o, atom_getsym(c->argv + 1), c->argc - 2, c->argv + 2, &rv);
    if (atom_gettype(&rv) == A_OBJ) {
        t_object *ret = static_cast<t_object *>(atom_getobj(&rv));
        t_handle h = nullptr;
        if (ret && object_getmethod(ret, gensym("serializeblob"))) {
            object_method(ret, gensym("serializeblob"), &h);
            atom_setsym(&rv, object_classname(ret));
        } else {
            kivremote_cpost(1, "kivservercontext_object_method_typed: object atom but no serializeblob\n");
            atom_setlong(&rv, 0);
        }
        if (ret)
            object_free(ret);
        const long n = h ? sysmem_handlesize(h) : 0;
        respond(c, {longatom(code), rv}, n, h ? *h : nullptr);
        if (h)
            sysmem_freehandle(h);
        return;
    }
    respond(c, {longatom(code), rv});
}

void do_setattr(t_kivserver *x, t_context *c)
{
    t_object *o = c->argc >= 2 && is_symbol(c->argv + 1) ? object_of(x, c, c->argv) : nullptr;
    const t_atom_long code =
        o ? object_attr_setvalueof(o, atom_getsym(c->argv + 1), c->argc - 2, c->argv + 2) : -1;
    respond(c, {longatom(code)});
}

void do_getattr(t_kivserver *x, t_context *c)
{
    t_object *o = c->argc >= 2 && is_symbol(c->argv + 1) ? object_of(x, c, c->argv) : nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    const t_atom_long code = o ? object_attr_getvalueof(o, atom_getsym(c->argv + 1), &ac, &av) : -1;
    std::vector<t_atom> out{longatom(code)};
    if (code == 0 && av)
        out.insert(out.end(), av, av + ac);
    if (av)
        sysmem_freeptr(av);
    respond(c, code == 0 ? out : std::vector<t_atom>{longatom(-1)});
}

// The peer of the request, seen before or new; false for a process that
// does not exist, or a key shown by another process than the one it was
// first shown by.
bool known_peer(t_kivserver *x, t_context *c)
{
    if (c->peer.empty() || c->pid <= 0)
        return false;
    auto it = x->peers->find(c->peer);
    if (it != x->peers->end())
        return it->second == c->pid;
    // Each peer holds a descriptor while its process lives: their number is
    // bounded, and they leave the reserve for the program's own files.
    if (static_cast<long>(x->peers->size()) >= kivremote_limits().maxpeers) {
        kivremote_cpost(0, "kivserver: refused a new peer: %ld are known\n",
                        static_cast<long>(x->peers->size()));
        return false;
    }
    if (c->pid != ::getpid()) {
        // Readable once the process ended, whatever process then takes its
        // number.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(c->pid), 0));
        if (fd < 0)
            return false;
        if (!kivremote_fd_within_reserve(fd)) {
            ::close(fd);
            kivremote_cpost(0, "kivserver: refused a new peer: few descriptors left\n");
            return false;
        }
        t_serverstate &st = **x->state;
        std::lock_guard<std::mutex> lock(st.mutex);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        st.watched.emplace_back(fd, c->peer);
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(st.watchwake, &one, sizeof one);
    }
    (*x->peers)[c->peer] = c->pid;
    return true;
}

// The ids of peers whose process ended go, and what they made is freed.
void forget_gone_peers(t_kivserver *x)
{
    std::vector<std::string> gone;
    {
        std::lock_guard<std::mutex> lock((*x->state)->mutex);
        gone.swap((*x->state)->gone);
    }
    for (const std::string &peer : gone) {
        x->peers->erase(peer);
        for (auto it = x->table->begin(); it != x->table->end();) {
            if (it->second.peer != peer) {
                ++it;
                continue;
            }
            t_serverobject e = it->second;
            it = x->table->erase(it);
            free_entry(e);
        }
    }
}

// On a thread of its own: waits for the peers' processes to end and hands
// them to the main thread.
void watch_peers(t_serverstate *st)
{
    for (;;) {
        std::vector<pollfd> p;
        {
            std::lock_guard<std::mutex> lock(st->mutex);
            if (st->closed)
                return;
            p.push_back({st->watchwake, POLLIN, 0});
            for (const auto &w : st->watched)
                p.push_back({w.first, POLLIN, 0});
        }
        if (::poll(p.data(), p.size(), -1) < 0 && errno != EINTR)
            return;
        std::lock_guard<std::mutex> lock(st->mutex);
        if (st->closed)
            return;
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(st->watchwake, &count, sizeof count);
        bool ended = false;
        for (size_t i = 1; i < p.size(); ++i) {
            if (!p[i].revents)
                continue;
            auto it = std::find_if(st->watched.begin(), st->watched.end(),
                                   [&](const auto &w) { return w.first == p[i].fd; });
            if (it == st->watched.end())
                continue;
            st->gone.push_back(it->second);
            ::close(it->first);
            st->watched.erase(it);
            ended = true;
        }
        if (ended && st->service)
            qelem_set(st->service);
    }
}

void process(t_kivserver *x, t_context *c)
{
    t_context *previous = s_currentcontext;
    s_currentcontext = c;
    static const struct {
        const char *name;
        void (*fn)(t_kivserver *, t_context *);
    } k_requests[] = {{"object_new_typed", do_new},
                      {"object_get", do_get},
                      {"object_free", do_free},
                      {"object_method_typed", do_method},
                      {"object_attr_setvalueof", do_setattr},
                      {"object_attr_getvalueof", do_getattr}};
    // Nobody at the screen asked for this request: a dialog it would open
    // would stop the main thread, and every later request with it, until
    // the user answered. Dialogs answer as cancelled meanwhile.
    const long suppressed = fileutils_getdialogsuppress();
    fileutils_dialogsuppress(1);
    bool known = false;
    if (!known_peer(x, c)) {
        respond(c, {longatom(-1)});
        known = true;
    }
    for (const auto &r : k_requests)
        if (!known && c->selector == gensym(r.name)) {
            r.fn(x, c);
            known = true;
            break;
        }
    // An unknown request is answered, so the peer is not left waiting.
    if (!known)
        respond(c, {longatom(-1)});
    fileutils_dialogsuppress(suppressed);
    s_currentcontext = previous;
    sysmem_freeptr(c->argv);
    c->argv = nullptr;
    c->argc = 0;
    sysmem_freeptr(c->content);
    c->content = nullptr;
    std::lock_guard<std::mutex> lock(c->mutex);
    c->done = true;
    c->cond.notify_all();
}

// Walks the list by index and re-reads its size, so that requests arriving
// meanwhile are served in the same pass; nested passes leave flag-1 requests.
void service(t_kivserver *x, bool nested)
{
    t_serverstate &st = **x->state;
    for (size_t i = 0;;) {
        t_context *c = nullptr;
        {
            std::lock_guard<std::mutex> lock(st.mutex);
            if (i >= st.pending.size())
                break;
            if (nested && (st.pending[i]->flags & 1)) {
                ++i;
                continue;
            }
            c = st.pending[i];
            st.pending.erase(st.pending.begin() + static_cast<long>(i));
        }
        process(x, c);
    }
}

void server_service(t_kivserver *x)
{
    forget_gone_peers(x);
    service(x, false);
}

// ---------------------------------------------------------------- hooks of the main-thread read

void hook_service(void)
{
    if (s_current)
        service(s_current, true);
}
long hook_pending(void)
{
    if (!s_current)
        return 0;
    t_serverstate &st = **s_current->state;
    for (t_context *c : st.pending)
        if (!(c->flags & 1))
            return 1;
    return 0;
}
void hook_lock(void)
{
    if (s_current)
        (*s_current->state)->mutex.lock();
}
void hook_unlock(void)
{
    if (s_current)
        (*s_current->state)->mutex.unlock();
}
void hook_wait(void)
{
    if (s_current)
        (*s_current->state)->cond.wait((*s_current->state)->mutex);
}
void hook_signal(void)
{
    if (s_current)
        (*s_current->state)->cond.notify_all();
}
int hook_wakefd(void)
{
    return s_current ? (*s_current->state)->wakefd : -1;
}
const t_kivremote_serverhooks k_hooks{hook_service, hook_pending, hook_lock,  hook_unlock,
                                      hook_wait,    hook_signal,  hook_wakefd};

// ---------------------------------------------------------------- the server object

void free_context_later(t_object *, t_symbol *, short argc, t_atom *argv)
{
    if (argc < 1)
        return;
    auto *c = static_cast<t_context *>(atom_getobj(argv));
    if (c->connection)
        object_free(c->connection);
    delete c;
}

// Counts a connection thread in and out of the server's state.
struct t_livemark {
    std::shared_ptr<t_serverstate> state;
    t_object *connection;
    t_livemark(std::shared_ptr<t_serverstate> s, t_object *c) : state(std::move(s)), connection(c)
    {
        ++state->active;
        std::lock_guard<std::mutex> lock(state->mutex);
        state->live.push_back(connection);
        // A server that is going reads nothing more.
        if (state->closed)
            object_method(connection, gensym("abort"));
    }
    // Closes the connection where the server cannot cut it at the same time.
    void disconnect()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->live.erase(std::remove(state->live.begin(), state->live.end(), connection), state->live.end());
        object_method(connection, gensym("disconnect"));
    }
    ~t_livemark() { --state->active; }
};

// A stranger's line is read a byte at a time up to its small bound, so
// that nothing of what follows it is taken and a line without an end holds
// no more than the bound.
bool read_helloline(t_object *connection, std::string &line)
{
    const int most = kivremote_limits().hellobytes;
    char c = 0;
    while (static_cast<int>(line.size()) <= most) {
        const auto got = reinterpret_cast<intptr_t>(
            object_method(connection, gensym("read"), &c, reinterpret_cast<void *>(intptr_t{1})));
        if (got != 1)
            return false;
        if (c == '\n')
            return true;
        if (c != '\r')
            line += c;
    }
    return false;
}

// On the connection's own thread: read, queue, wait for the main thread.
// The client's first line: its token and who it is. False for a client
// that shows no token or the wrong one.
bool read_hello(t_kivserver *x, t_object *connection, t_context *c)
{
    std::string line;
    t_kivhello hello;
    const bool parsed = read_helloline(connection, line) && kivtoken_parsehello(line.c_str(), hello);
    std::string token;
    {
        std::lock_guard<std::mutex> lock((*x->state)->mutex);
        token = (*x->state)->token;
    }
    if (!parsed || !kivtoken_matches(hello.token, token)) {
        kivremote_cpost(0, "kivserver_handleconnection: refused a client without the token\n");
        return false;
    }
    c->peer = hello.key;
    c->pid = hello.pid;
    // A local socket names its peer's process itself; over TCP the number
    // the client names is taken only from the process that connected, or a
    // client could tie its objects to a process that never ends.
    intptr_t told = 0;
    if (zgetfn(connection, gensym("peerpid")))
        told = reinterpret_cast<intptr_t>(object_method(connection, gensym("peerpid")));
    if (told > 0)
        c->pid = static_cast<long>(told);
    else if (zgetfn(connection, gensym("peerheldby")) &&
             !object_method(connection, gensym("peerheldby"),
                            reinterpret_cast<void *>(intptr_t{hello.pid}))) {
        kivremote_cpost(0, "kivserver_handleconnection: refused a client naming another process\n");
        return false;
    }
    return true;
}

void set_limits(t_object *connection, int idle_ms, int total_ms)
{
    object_method(connection, gensym("setlimits"), reinterpret_cast<void *>(static_cast<intptr_t>(idle_ms)),
                  reinterpret_cast<void *>(static_cast<intptr_t>(total_ms)));
}

t_atom_long server_handleconnection(t_kivserver *x, t_object *connection)
{
    t_livemark mark(*x->state, connection);
    auto *c = new t_context;
    c->connection = connection;
    const t_kivremote_limits &limits = kivremote_limits();
    set_limits(connection, limits.hello_ms, limits.hello_ms);
    const bool hello = read_hello(x, connection, c);
    // Only a client that showed the token takes one of the served slots.
    const bool counted = hello && kivconnection_proven();
    if (hello && !counted)
        kivremote_cpost(0, "kivserver_handleconnection: refused a client: %d are served\n",
                        limits.maxconnections);
    if (counted)
        set_limits(connection, limits.idle_ms, limits.request_ms);
    if (!counted ||
        kivremote_readmessage(connection, &c->selector, &c->argc, &c->argv, &c->flags, &c->content_length,
                              &c->content) != 0 ||
        !c->selector) {
        if (counted)
            kivconnection_done();
        delete c;
        mark.disconnect();
        object_free(connection);
        return -1;
    }
    c->state = mark.state;
    {
        std::lock_guard<std::mutex> lock(c->state->mutex);
        if (c->state->closed) {
            delete c;
            c = nullptr;
        } else {
            c->state->pending.push_back(c);
            qelem_set(x->service);
            c->state->cond.notify_all();
            c->state->wake();
        }
    }
    if (!c) {
        kivconnection_done();
        mark.disconnect();
        object_free(connection);
        return -1;
    }
    {
        std::unique_lock<std::mutex> lock(c->mutex);
        c->cond.wait(lock, [c] { return c->done; });
    }
    // A client that keeps the connection after its answer is cut after the
    // idle time.
    set_limits(connection, limits.idle_ms, limits.idle_ms);
    object_method(connection, gensym("waitforclientdisconnect"));
    kivconnection_done();
    mark.disconnect();
    t_atom a;
    atom_setobj(&a, c);
    defer_low(connection, M(free_context_later), nullptr, 1, &a);
    return 0;
}

t_atom_long server_stop(t_kivserver *x)
{
    if (!x->connection)
        return -1;
    const t_atom_long r = static_cast<t_atom_long>(
        reinterpret_cast<intptr_t>(object_method(x->connection, gensym("stoplistening"))));
    object_free(x->connection);
    x->connection = nullptr;
    std::string token;
    {
        std::lock_guard<std::mutex> lock((*x->state)->mutex);
        token.swap((*x->state)->token);
    }
    kivtoken_remove(*x->endpoint, token);
    return r;
}

// Where the server listens, for the console.
std::string place_of(const t_atom &endpoint, const char *kind)
{
    if (atom_gettype(&endpoint) != A_SYM)
        return "port " + std::to_string(atom_getlong(&endpoint));
    if (std::strcmp(kind, "namedpipeconnection") == 0)
        return namedpipe_path(atom_getsym(&endpoint)->name);
    return tcpconnection_socketpath(atom_getsym(&endpoint)->name, true);
}

// Deferred from "start": listens, then writes the token file. A server
// that cannot do either says why in the console and gives no address, so
// that nothing is told to reach a server that is not there.
void start_listening(t_object *connection, t_symbol *, short argc, t_atom *argv)
{
    if (argc < 2)
        return;
    auto *x = static_cast<t_kivserver *>(atom_getobj(argv + 1));
    if (x->connection != connection)
        return;
    using t_listen = t_atom_long (*)(t_object *, t_symbol *, long, t_atom *);
    const auto listen = reinterpret_cast<t_listen>(
        reinterpret_cast<void (*)(void)>(zgetfn(connection, gensym("startlistening"))));
    const std::string place = place_of(argv[0], object_classname(connection)->name);
    if (!listen || listen(connection, gensym("startlistening"), argc, argv) != 0) {
        const char *why = zgetfn(connection, gensym("lasterror"))
                              ? static_cast<const char *>(object_method(connection, gensym("lasterror")))
                              : "";
        error("startkivserver: cannot listen on %s: %s", place.c_str(), why && *why ? why : "refused");
        x->peerurl = nullptr;
        return;
    }
    std::string token;
    if (!kivtoken_create(*x->endpoint, token)) {
        error("startkivserver: cannot write the token file %s", kivtoken_path(*x->endpoint).c_str());
        server_stop(x);
        x->peerurl = nullptr;
        return;
    }
    std::lock_guard<std::mutex> lock((*x->state)->mutex);
    (*x->state)->token = token;
}

void server_start(t_kivserver *x, t_symbol *, long argc, t_atom *argv)
{
    if (x->connection)
        server_stop(x);
    t_atom args[2];
    const char *kind = "tcpconnection";
    if (argc > 0 && atom_gettype(argv) == A_SYM && atom_getsym(argv) == gensym("pipe")) {
        // The named-pipe form: the same requests through a pipe in the
        // user's runtime folder.
        atom_setsym(&x->startparam, gensym("pipe"));
        x->peerurl = gensym("kivpipe://kft64_8110");
        atom_setsym(args, gensym("kft64_8110_NP"));
        kind = "namedpipeconnection";
        *x->endpoint = "kft64_8110_NP";
    } else if (argc > 0 && atom_gettype(argv) == A_LONG) {
        const t_atom_long port = atom_getlong(argv);
        atom_setlong(&x->startparam, port);
        x->peerurl = gensym(("kivremote://127.0.0.1:" + std::to_string(port + 1)).c_str());
        atom_setlong(args, port);
        *x->endpoint = "tcp" + std::to_string(port);
    } else {
        atom_setsym(&x->startparam, gensym("kft64_8110"));
        x->peerurl = gensym("kft64_8110");
        atom_setsym(args, gensym("kft64_8110_LS"));
        *x->endpoint = "kft64_8110_LS";
    }
    x->connection = static_cast<t_object *>(object_new(gensym("nobox"), gensym(kind)));
    if (!x->connection)
        return;
    atom_setobj(args + 1, x);
    defer_low(x->connection, M(start_listening), nullptr, 2, args);
}

void server_quittask(t_kivserver *x);

void *server_new(void)
{
    auto *x = static_cast<t_kivserver *>(object_alloc(s_server));
    if (!x)
        return nullptr;
    x->state = new std::shared_ptr<t_serverstate>(std::make_shared<t_serverstate>());
    x->table = new std::unordered_map<t_atom_long, t_serverobject>;
    x->peers = new std::unordered_map<std::string, long>;
    x->endpoint = new std::string;
    x->nextid = 1;
    atom_setlong(&x->startparam, 0);
    x->peerurl = nullptr;
    x->service = qelem_new(x, M(server_service));
    t_serverstate *st = x->state->get();
    st->service = x->service;
    try {
        st->watcher = std::thread(watch_peers, st);
    } catch (...) {
        // Without the watcher a peer's objects stay until the server goes.
    }
    s_current = x;
    gensym("s_kivserver_instance")->thing = &x->ob;
    kivremote_setserverhooks(&k_hooks);
    quittask_install(M(server_quittask), x);
    return x;
}

void server_free(t_kivserver *x)
{
    std::vector<t_context *> left;
    {
        std::lock_guard<std::mutex> lock((*x->state)->mutex);
        (*x->state)->closed = true;
        (*x->state)->service = nullptr;
        left.swap((*x->state)->pending);
        for (t_object *c : (*x->state)->live)
            object_method(c, gensym("abort"));
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write((*x->state)->watchwake, &one, sizeof one);
    }
    if ((*x->state)->watcher.joinable())
        (*x->state)->watcher.join();
    // Requests never carried out end without an answer: their threads close.
    for (t_context *c : left) {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->done = true;
        c->cond.notify_all();
    }
    // Stopping the listener waits for the connection threads it started.
    server_stop(x);
    for (int i = 0; i < 2000 && (*x->state)->active > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete x->table;
    delete x->peers;
    delete x->endpoint;
    qelem_free(x->service);
    quittask_remove2(M(server_quittask), x);
    if (s_current == x) {
        s_current = nullptr;
        kivremote_setserverhooks(nullptr);
        gensym("s_kivserver_instance")->thing = nullptr;
    }
    delete x->state;
}

void server_quittask(t_kivserver *x)
{
    object_free(x);
}

} // namespace

void kivremote_init(void)
{
    if (s_server)
        return;
    kivremote_memoryconnection_initclass();
    tcpconnection_initclass();
    namedpipeconnection_initclass();
    t_kivclass *c = class_new("kivserver", M(server_new), M(server_free), sizeof(t_kivserver), nullptr, 0);
    class_addmethod(c, M(server_start), "start", A_GIMME, 0);
    class_addmethod(c, M(server_stop), "stop", A_CANT, 0);
    class_addmethod(c, M(server_handleconnection), "handleconnection", A_CANT, 0);
    class_addattr(c, attr_offset_new("startparam", gensym("atom"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_kivserver, startparam))));
    class_register(gensym("nobox"), c);
    s_server = c;
}

void kivserver_openclass(t_kivclass *c)
{
    std::vector<t_kivclass *> &open = open_classes();
    if (c && std::find(open.begin(), open.end(), c) == open.end())
        open.push_back(c);
}

t_kiv_err kivserver_serveonce(t_object *connection, const char *peer)
{
    if (!s_current || !connection || !peer)
        return -1;
    auto *c = new t_context;
    c->connection = connection;
    c->peer = peer;
    c->pid = ::getpid();
    c->state = *s_current->state;
    if (kivremote_readmessage_here(connection, &c->selector, &c->argc, &c->argv, &c->flags,
                                   &c->content_length, &c->content) != 0 ||
        !c->selector) {
        delete c;
        return -1;
    }
    process(s_current, c);
    delete c;
    return 0;
}

void kivserver_peerended(const char *peer)
{
    if (!s_current || !peer)
        return;
    {
        std::lock_guard<std::mutex> lock((*s_current->state)->mutex);
        (*s_current->state)->gone.push_back(peer);
    }
    forget_gone_peers(s_current);
}

t_object *kivserver_current(void)
{
    return s_current ? &s_current->ob : nullptr;
}

void kivserver_startinstance(long argc, t_atom *argv)
{
    kivremote_init();
    t_object *x = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kivserver")));
    if (x)
        object_method_typed(x, gensym("start"), argc, argv, nullptr);
}

void kivserver_stopinstance(void)
{
    if (s_current)
        object_free(&s_current->ob);
}

t_kiv_err kivserver_getcontent(t_atom_long *length, char **content)
{
    const bool have = s_currentcontext && s_currentcontext->content;
    if (length)
        *length = have ? s_currentcontext->content_length : 0;
    if (content)
        *content = have ? s_currentcontext->content : nullptr;
    return have ? 0 : -1;
}

t_symbol *kivserver_getremoteurl(void)
{
    if (s_current)
        return s_current->peerurl;
    const char *joined = kiv::joinedCommandLine();
    const std::string line = joined ? joined : "";
    const size_t at = line.find("/sms ");
    if (at == std::string::npos)
        return nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    if (atom_setparse(&ac, &av, line.c_str() + at + 5) != 0 || ac < 1) {
        sysmem_freeptr(av);
        return nullptr;
    }
    kivserver_startinstance(1, av);
    sysmem_freeptr(av);
    return s_current ? s_current->peerurl : nullptr;
}
