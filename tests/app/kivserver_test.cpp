// The remote-object server on loopback TCP and on the user's local socket,
// driven by a client thread of this test while the main thread serves:
// objects made, called, read, set and freed; ids that follow a name; bad
// requests refused without making anything; clients without the user's
// token refused; ids that stay their peer's; the bounds on connections and
// requests; a name another server or user holds left alone.
#include "app/kivremote.h"
#include "app/kivremoteclient.h"
#include "app/kivserver.h"
#include "app/kivtoken.h"
#include "app/namedpipeconnection.h"
#include "app/tcpconnection.h"
#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "kiv_attributes.h"
#include "kiv_dialog.h"
#include "support/socket_turn.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct t_target {
    t_object ob;
    t_atom_long level;
};
t_kivclass *s_target = nullptr;
int s_alive = 0;

void *target_new(void)
{
    ++s_alive;
    return object_alloc(s_target);
}
void target_free(t_target *)
{
    --s_alive;
}
t_atom_long target_sum(t_target *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_atom_long total = 0;
    for (long i = 0; i < argc; ++i)
        total += atom_getlong(argv + i);
    atom_setlong(rv, total);
    return 0;
}

// Asks the user for a file, as a box's "read" without a name does.
t_atom_long target_choose(t_target *, t_symbol *, long, t_atom *, t_atom *rv)
{
    char name[MAX_PATH_CHARS] = {};
    short path = 0;
    t_fourcc type = 0;
    atom_setlong(rv, open_dialog(name, &path, &type, nullptr, 0));
    return 0;
}

void target_initclass()
{
    if (s_target)
        return;
    s_target = class_new("kvremotetarget", M(target_new), M(target_free), sizeof(t_target), nullptr, 0);
    class_addmethod(s_target, M(target_sum), "sum", A_GIMMEBACK, 0);
    class_addmethod(s_target, M(target_choose), "choose", A_GIMMEBACK, 0);
    class_addattr(s_target, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                            static_cast<long>(offsetof(t_target, level))));
    class_register(gensym("nobox"), s_target);
    kivserver_openclass(s_target);
}

// The first line of a client of this process, for the server of the url.
std::string hello_of(const std::string &url)
{
    return kivtoken_hello(url);
}

struct Reply {
    t_kiv_err err = -1;
    std::string selector;
    std::vector<t_atom_long> codes; // the integer atoms of the response
};

// One exchange as a peer makes it: connect, write, read, disconnect; the
// token line first unless the caller gives its own first line.
Reply exchange_as(const std::string &url, const std::string &hello, const std::string &body)
{
    const std::string raw = hello + body;
    Reply r;
    const bool pipe = url.rfind("kivpipe://", 0) == 0;
    auto *c = static_cast<t_object *>(
        object_new(gensym("nobox"), gensym(pipe ? "namedpipeconnection" : "tcpconnection")));
    if (reinterpret_cast<intptr_t>(object_method(c, gensym("connect"), gensym(url.c_str()))) != 0) {
        object_free(c);
        r.selector = "no connection";
        return r;
    }
    // The client's own waits end within 15 s, so a lost answer fails the
    // test instead of hanging it.
    object_method(c, gensym("setlimits"), reinterpret_cast<void *>(intptr_t{10000}),
                  reinterpret_cast<void *>(intptr_t{15000}));
    object_method(c, gensym("write"), const_cast<char *>(raw.data()),
                  reinterpret_cast<void *>(static_cast<intptr_t>(raw.size())));
    t_symbol *s = nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    r.err = kivremote_readmessage(c, &s, &ac, &av, nullptr, nullptr, nullptr);
    r.selector = s ? s->name : "";
    for (long i = 0; i < ac; ++i)
        r.codes.push_back(atom_getlong(av + i));
    sysmem_freeptr(av);
    object_free(c);
    return r;
}

Reply exchange(const std::string &url, const std::string &raw)
{
    return exchange_as(url, hello_of(url), raw);
}

std::string request(const char *selector, std::vector<t_atom> atoms)
{
    auto *m = static_cast<t_object *>(object_new(gensym("nobox"), gensym("memoryconnection"), nullptr, 0L));
    kivremote_sendmessage(m, gensym(selector), static_cast<long>(atoms.size()), atoms.data(), 0, 0, nullptr);
    const char *data = nullptr;
    long len = 0;
    object_method(m, gensym("written"), &data, &len);
    std::string out(data, static_cast<size_t>(len));
    object_free(m);
    return out;
}

t_atom L(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom S(const char *s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Serves on the main thread until the future is ready, for at most 20 s;
// false when it never was.
template <class T> bool serve_until(std::future<T> &f)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sched_dequeue();
    }
    return true;
}

// Serves on the main thread until the client thread has its answer.
Reply serve_as(const std::string &url, const std::string &hello, const std::string &raw)
{
    auto f = std::async(std::launch::async, exchange_as, url, hello, raw);
    // The client gives up by itself within its own limits, before this bound.
    EXPECT_TRUE(serve_until(f)) << "the server served no answer in 20 s to " << raw;
    for (int i = 0; i < 20; ++i)
        sched_dequeue();
    return f.get();
}

Reply serve(const std::string &url, const std::string &raw)
{
    return serve_as(url, hello_of(url), raw);
}

t_object *remote_object_get_for_test(const std::string &url)
{
    return remote_object_get(url.c_str(), gensym("anything"), 0, nullptr);
}

class KivServer : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        turn = std::make_unique<kivtest::SocketTurn>();
        kivremote_init();
        target_initclass();
    }
    void TearDown() override
    {
        kivserver_stopinstance();
        kivremote_limits() = saved_limits;
        turn.reset();
    }
    t_kivremote_limits saved_limits = kivremote_limits();
    std::unique_ptr<kivtest::SocketTurn> turn;
    void start(std::vector<t_atom> args)
    {
        kivserver_startinstance(static_cast<long>(args.size()), args.data());
        for (int i = 0; i < 5; ++i)
            sched_dequeue();
        ASSERT_NE(kivserver_current(), nullptr);
    }
};

TEST_F(KivServer, LoopbackTcpMakesCallsSetsReadsAndFreesAnObject)
{
    const int port = kivtest::loopback_port();
    start({L(port)});
    EXPECT_EQ(std::string(kivserver_getremoteurl()->name),
              "kivremote://127.0.0.1:" + std::to_string(port + 1));
    const std::string url = "kivremote://127.0.0.1:" + std::to_string(port);
    const int before = s_alive;

    const Reply made = serve(url, request("object_new_typed", {S("nobox"), S("kvremotetarget")}));
    ASSERT_EQ(made.err, 0);
    EXPECT_EQ(made.selector, "object_new_typed_response");
    ASSERT_EQ(made.codes, (std::vector<t_atom_long>{0, 1}));
    EXPECT_EQ(s_alive, before + 1);

    struct Case {
        std::string raw;
        const char *selector;
        std::vector<t_atom_long> codes;
    } cases[] = {
        {request("object_method_typed", {L(1), S("sum"), L(2), L(3)}),
         "object_method_typed_response",
         {0, 5}},
        {request("object_attr_setvalueof", {L(1), S("level"), L(7)}), "object_attr_setvalueof_response", {0}},
        {request("object_attr_getvalueof", {L(1), S("level")}), "object_attr_getvalueof_response", {0, 7}},
        {request("object_method_typed", {L(9), S("sum")}), "object_method_typed_response", {-1, 0}},
        {request("object_new_typed", {S("nobox")}), "object_new_typed_response", {-1, 0}},
        {request("object_new_typed", {S("nosuchspace"), S("kvremotetarget")}),
         "object_new_typed_response",
         {-1, 0}},
        {request("object_get", {S("no bound name")}), "object_get_response", {-1, 0}},
        {request("bogus", {}), "bogus_response", {-1}},
        {request("object_free", {L(1)}), "object_free_response", {0}},
        {request("object_free", {L(1)}), "object_free_response", {-1}},
    };
    for (const Case &k : cases) {
        const Reply r = serve(url, k.raw);
        EXPECT_EQ(r.err, 0) << k.raw;
        EXPECT_EQ(r.selector, k.selector) << k.raw;
        EXPECT_EQ(r.codes, k.codes) << k.raw;
    }
    EXPECT_EQ(s_alive, before) << "freeing the id of a made object frees it";

    // A request that is not the protocol is not answered: the connection closes.
    const Reply junk = serve(url, "GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(junk.err, -1);
    EXPECT_EQ(s_alive, before);
}

TEST_F(KivServer, LocalSocketIsTheUsersOwnAndIdsFollowTheName)
{
    start({});
    EXPECT_EQ(std::string(kivserver_getremoteurl()->name), "kft64_8110");
    const std::string path = tcpconnection_socketpath("kft64_8110_LS", true);
    EXPECT_EQ(path, namedpipe_folder() + "/kft64_8110_LS");
    struct stat st {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody but the user may connect";
    struct stat folder {
    };
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0u);

    t_object *named = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvremotetarget")));
    gensym("kvremote_named")->thing = named;
    const Reply a = serve("kft64_8110_LS", request("object_get", {S("kvremote_named")}));
    EXPECT_EQ(a.err, 0) << a.selector;
    const Reply b = serve("kft64_8110_LS", request("object_get", {S("kvremote_named")}));
    ASSERT_EQ(a.codes.size(), 2u);
    ASSERT_EQ(b.codes.size(), 2u);
    EXPECT_EQ(a.codes[0], 0);
    EXPECT_NE(a.codes[1], b.codes[1]);
    const int alive = s_alive;
    EXPECT_EQ(serve("kft64_8110_LS", request("object_free", {L(a.codes[1])})).codes,
              (std::vector<t_atom_long>{0}));
    EXPECT_EQ(s_alive, alive) << "an id from a name owns nothing";
    EXPECT_EQ(serve("kft64_8110_LS", request("object_method_typed", {L(b.codes[1]), S("sum"), L(4)})).codes,
              (std::vector<t_atom_long>{0, 4}));
    gensym("kvremote_named")->thing = nullptr;
    object_free(named);

    kivserver_stopinstance();
    EXPECT_EQ(kivserver_current(), nullptr);
    EXPECT_NE(stat(path.c_str(), &st), 0) << "a stopped server leaves no socket file";
    EXPECT_EQ(serve("kft64_8110_LS", request("object_get", {S("x")})).err, -1)
        << "a stopped server is unreachable";
}

// Started with "pipe", the server takes the same requests through a named
// pipe of the user's own in the runtime folder, and removes it when it stops.
TEST_F(KivServer, TheNamedPipeCarriesTheSameRequests)
{
    start({S("pipe")});
    EXPECT_EQ(std::string(kivserver_getremoteurl()->name), "kivpipe://kft64_8110");
    const std::string path = namedpipe_path("kft64_8110_NP");
    struct stat st {
    };
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    const std::string url = "kivpipe://kft64_8110_NP";
    const int before = s_alive;
    const Reply made = serve(url, request("object_new_typed", {S("nobox"), S("kvremotetarget")}));
    ASSERT_EQ(made.err, 0) << made.selector;
    ASSERT_EQ(made.codes.size(), 2u);
    EXPECT_EQ(made.codes[0], 0);
    EXPECT_EQ(serve(url, request("object_method_typed", {L(made.codes[1]), S("sum"), L(2), L(3)})).codes,
              (std::vector<t_atom_long>{0, 5}));
    EXPECT_EQ(serve(url, request("object_free", {L(made.codes[1])})).codes, (std::vector<t_atom_long>{0}));
    EXPECT_EQ(s_alive, before);
    EXPECT_EQ(serve(url, "GET / HTTP/1.0\r\n\r\n").err, -1) << "what is not the protocol is not answered";

    // The client's calls take the pipe for a "kivpipe://" address.
    t_object *proxy = remote_object_new_typed(url.c_str(), gensym("nobox"), gensym("kvremotetarget"), 0, nullptr,
                                              0, nullptr);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(s_alive, before + 1);
    t_atom sum;
    t_atom two[2] = {L(4), L(5)};
    ASSERT_EQ(remote_object_method_typed(proxy, gensym("sum"), 2, two, &sum, 0, nullptr), 0);
    EXPECT_EQ(atom_getlong(&sum), 9);
    object_free(proxy);
    EXPECT_EQ(s_alive, before);

    kivserver_stopinstance();
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "a stopped server leaves no pipe";
    EXPECT_EQ(serve(url, request("object_get", {S("x")})).err, -1);
}

// A peer that, while this process's main thread waits for its answer, calls
// back twice: once with flag bit 0 (left for the next regular pass) and once
// without (served inside the wait), then answers.
TEST_F(KivServer, CallbacksDuringAWaitHonourTheDeferFlag)
{
    start({});
    gensym("kvremote_cb")->thing =
        reinterpret_cast<t_object *>(object_new(gensym("nobox"), gensym("kvremotetarget")));
    const int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    listen(lfd, 4);
    getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);
    const std::string url = "kivremote://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    // The fake peer's token, which the client shows it.
    std::string token;
    ASSERT_TRUE(kivtoken_create(kivtoken_endpoint(url), token));

    std::string get = request("object_get", {S("kvremote_cb")});
    std::string flagged = get;
    flagged.replace(0, 7, "remote flags 1 ");
    std::future<Reply> deferred;
    Reply inside;
    std::thread peer([&] {
        const int fd = accept(lfd, nullptr, nullptr);
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
        }
        deferred = std::async(std::launch::async, exchange, std::string("kft64_8110_LS"), flagged);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        inside = exchange("kft64_8110_LS", get);
        const std::string answer = std::string("remote message object_get_response 0 77\0\r\n", 42);
        send(fd, answer.data(), answer.size(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(fd);
    });
    t_object *proxy = remote_object_get_for_test(url);
    peer.join();
    close(lfd);
    kivtoken_remove(kivtoken_endpoint(url), token);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(inside.codes.size(), 2u) << "the unflagged callback was served inside the wait";
    ASSERT_TRUE(deferred.valid());
    EXPECT_NE(deferred.wait_for(std::chrono::milliseconds(50)), std::future_status::ready)
        << "the flagged callback waits for the next regular pass";
    ASSERT_TRUE(serve_until(deferred)) << "the flagged callback was never served";
    EXPECT_EQ(deferred.get().codes.size(), 2u);
    object_method(proxy, gensym("detach"));
    object_free(proxy);
    object_free(gensym("kvremote_cb")->thing);
    gensym("kvremote_cb")->thing = nullptr;
}

TEST_F(KivServer, HalfARequestAndTwoClientsAtOnce)
{
    start({});
    const int before = s_alive;
    // A client that goes away in the middle of its line is dropped.
    std::thread half([] {
        auto *c = static_cast<t_object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
        object_method(c, gensym("connect"), gensym("kft64_8110_LS"));
        const char text[] = "remote message object_new_ty";
        object_method(c, gensym("write"), const_cast<char *>(text),
                      reinterpret_cast<void *>(sizeof text - 1));
        object_free(c);
    });
    half.join();
    auto one = std::async(std::launch::async, exchange, std::string("kft64_8110_LS"),
                          request("object_new_typed", {S("nobox"), S("kvremotetarget")}));
    auto two = std::async(std::launch::async, exchange, std::string("kft64_8110_LS"),
                          request("object_new_typed", {S("nobox"), S("kvremotetarget")}));
    // Served until both have their answers; each client ends its own wait
    // within its limits, so the gets below return either way.
    EXPECT_TRUE(serve_until(one)) << "the first client got no answer";
    EXPECT_TRUE(serve_until(two)) << "the second client got no answer";
    const Reply a = one.get(), b = two.get();
    ASSERT_EQ(a.codes.size(), 2u);
    ASSERT_EQ(b.codes.size(), 2u);
    EXPECT_NE(a.codes[1], b.codes[1]);
    EXPECT_EQ(s_alive, before + 2) << "two objects, and nothing from the half request";
    kivserver_stopinstance(); // frees nothing a peer made: the objects stay theirs
    for (int i = 0; i < 20; ++i)
        sched_dequeue();
}

// The token line this process's client shows, with another peer key.
std::string hello_with_key(const std::string &url, const std::string &key)
{
    std::string hello = hello_of(url);
    const size_t last = hello.rfind(' ');
    return hello.substr(0, last + 1) + key + "\r\n";
}

sockaddr_un local_address()
{
    const std::string path = tcpconnection_socketpath("kft64_8110_LS", true);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// A raw client of the local socket; -1 when it cannot connect. It
// allocates nothing, so a child process can call it after fork.
int raw_local_client(const sockaddr_un &a)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int raw_local_client()
{
    return raw_local_client(local_address());
}

// Whether the server closed the connection within the wait (read gives 0).
bool closed_within(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, ms) == 1 && recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

// Another account of the machine can reach the port but cannot read the
// user's token file: what it sends first is not the token, and nothing it
// asks for is done.
TEST_F(KivServer, ClientsWithoutTheUsersTokenAreRefused)
{
    const int port = kivtest::loopback_port();
    start({L(port)});
    const std::string url = "kivremote://127.0.0.1:" + std::to_string(port);
    const std::string path = kivtoken_path(kivtoken_endpoint(url));
    struct stat st {
    };
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the user reads the token";
    std::string token;
    ASSERT_TRUE(kivtoken_read(kivtoken_endpoint(url), token));
    ASSERT_EQ(token.size(), 64u);
    std::string wrong = token;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    const std::string pid = std::to_string(getpid());

    const int before = s_alive;
    const std::string make = request("object_new_typed", {S("nobox"), S("kvremotetarget")});
    struct Case {
        const char *what;
        std::string hello;
    } cases[] = {
        {"no token line (a user who cannot read the file)", ""},
        {"a wrong token", "kivtoken " + wrong + " " + pid + " 0a0b\r\n"},
        {"a part of the token", "kivtoken " + token.substr(0, 32) + " " + pid + " 0a0b\r\n"},
        {"the token without a peer", "kivtoken " + token + "\r\n"},
        // Over TCP the number is the client's word: a process that never
        // ends would keep the peer's objects for ever.
        {"the token naming another process", "kivtoken " + token + " 1 0a0b\r\n"},
    };
    for (const Case &k : cases) {
        const Reply r = serve_as(url, k.hello, make);
        EXPECT_EQ(r.err, -1) << k.what;
        EXPECT_TRUE(r.codes.empty()) << k.what;
    }
    EXPECT_EQ(s_alive, before) << "nothing was made for a client without the token";
    // Another account cannot read the token file (becoming one needs root).
    if (geteuid() == 0) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            _exit(open(path.c_str(), O_RDONLY) < 0 ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another account read the token file";
    }
    const Reply ok = serve(url, make);
    EXPECT_EQ(ok.codes.size(), 2u) << "the user's own client is served";

    kivserver_stopinstance();
    EXPECT_NE(stat(path.c_str(), &st), 0) << "a stopped server leaves no token file";
}

// Names whose thing slot holds no object of a class open to peers, and
// classes that are not: each is answered with an error, nothing crashes.
TEST_F(KivServer, ThingsThatAreNoObjectsOfOpenClassesAreRefused)
{
    start({});
    const std::string url = "kft64_8110_LS";
    gensym("kvremote_flag")->thing = reinterpret_cast<t_object *>(1);
    gensym("kvremote_function")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<intptr_t>(&sched_dequeue));
    auto *freed = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvremotetarget")));
    gensym("kvremote_freed")->thing = freed;
    object_free(freed);
    // A class of nobox that was not opened to peers.
    static t_kivclass *closed = nullptr;
    if (!closed) {
        closed = class_new("kvremoteclosed", M(+[]() { return object_alloc(closed); }), nullptr,
                           sizeof(t_target), nullptr, 0);
        class_addmethod(closed, M(target_sum), "sum", A_GIMMEBACK, 0);
        class_register(gensym("nobox"), closed);
    }
    auto *internal = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvremoteclosed")));
    ASSERT_NE(internal, nullptr);
    gensym("kvremote_internal")->thing = internal;
    const int before = s_alive;

    struct Case {
        const char *what;
        std::string raw;
    } cases[] = {
        {"a name bound to a flag", request("object_get", {S("kvremote_flag")})},
        {"a name bound to a function", request("object_get", {S("kvremote_function")})},
        {"a name bound to a freed object", request("object_get", {S("kvremote_freed")})},
        {"a name bound to an object of a closed class", request("object_get", {S("kvremote_internal")})},
        {"the server itself", request("object_get", {S("s_kivserver_instance")})},
        {"making an object of a closed class",
         request("object_new_typed", {S("nobox"), S("kvremoteclosed")})},
        {"making a second server", request("object_new_typed", {S("nobox"), S("kivserver")})},
        {"making a connection", request("object_new_typed", {S("nobox"), S("tcpconnection")})},
    };
    for (const Case &k : cases) {
        const Reply r = serve(url, k.raw);
        EXPECT_EQ(r.err, 0) << k.what;
        EXPECT_EQ(r.codes, (std::vector<t_atom_long>{-1, 0})) << k.what;
    }
    EXPECT_EQ(s_alive, before);

    // An id whose name came to hold something else reaches nothing.
    t_object *named = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvremotetarget")));
    gensym("kvremote_rebound")->thing = named;
    const Reply got = serve(url, request("object_get", {S("kvremote_rebound")}));
    ASSERT_EQ(got.codes.size(), 2u);
    gensym("kvremote_rebound")->thing = reinterpret_cast<t_object *>(1);
    EXPECT_EQ(serve(url, request("object_method_typed", {L(got.codes[1]), S("sum"), L(1)})).codes,
              (std::vector<t_atom_long>{-1, 0}));
    gensym("kvremote_rebound")->thing = nullptr;
    object_free(named);
    for (const char *n : {"kvremote_flag", "kvremote_function", "kvremote_freed", "kvremote_internal"})
        gensym(n)->thing = nullptr;
    object_free(internal);
}

// Ids are their peer's: another peer can neither call nor free them.
TEST_F(KivServer, IdsStayWithThePeerThatWasGivenThem)
{
    start({});
    const std::string url = "kft64_8110_LS";
    const std::string other = hello_with_key(url, "5eed5eed5eed5eed");
    const int before = s_alive;
    const Reply made = serve(url, request("object_new_typed", {S("nobox"), S("kvremotetarget")}));
    ASSERT_EQ(made.codes.size(), 2u);
    const t_atom_long id = made.codes[1];
    EXPECT_EQ(serve_as(url, other, request("object_method_typed", {L(id), S("sum"), L(2)})).codes,
              (std::vector<t_atom_long>{-1, 0}));
    EXPECT_EQ(serve_as(url, other, request("object_attr_getvalueof", {L(id), S("level")})).codes,
              (std::vector<t_atom_long>{-1}));
    EXPECT_EQ(serve_as(url, other, request("object_free", {L(id)})).codes, (std::vector<t_atom_long>{-1}));
    EXPECT_EQ(s_alive, before + 1) << "another peer frees nothing of this one's";
    EXPECT_EQ(serve(url, request("object_method_typed", {L(id), S("sum"), L(2)})).codes,
              (std::vector<t_atom_long>{0, 2}));
    EXPECT_EQ(serve(url, request("object_free", {L(id)})).codes, (std::vector<t_atom_long>{0}));
    EXPECT_EQ(s_alive, before);
}

// A peer that ends leaves nothing behind: what it made is freed. The peer
// is a child process that makes an object and exits.
TEST_F(KivServer, APeersObjectsAreFreedWhenItsProcessEnds)
{
    start({});
    const std::string url = "kft64_8110_LS";
    // Over the local socket the server takes the peer's process from the
    // system, not from the line.
    const std::string raw =
        hello_with_key(url, "c41dc41d") + request("object_new_typed", {S("nobox"), S("kvremotetarget")});
    const int before = s_alive;
    const sockaddr_un address = local_address();
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after fork: connect, write, wait, read.
        const int fd = raw_local_client(address);
        bool answered = false;
        if (fd >= 0 && write(fd, raw.data(), raw.size()) == static_cast<ssize_t>(raw.size())) {
            pollfd p{fd, POLLIN, 0};
            char buf[256];
            answered = poll(&p, 1, 15000) == 1 && read(fd, buf, sizeof buf) > 0;
        }
        _exit(answered ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    bool ended = false;
    int most = before;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end && !(ended && s_alive == before)) {
        sched_dequeue();
        most = std::max(most, s_alive);
        if (!ended && waitpid(child, &status, WNOHANG) == child)
            ended = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended) << "the peer process did not end in 20 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer got its answer";
    EXPECT_EQ(most, before + 1) << "the peer made its object";
    EXPECT_EQ(s_alive, before) << "the object of the peer that ended was freed";
}

// Many connections that send nothing (strangers, before their token) hold
// no more than their cap, each for no longer than the time of a first line.
TEST_F(KivServer, ConnectionsPastTheCapAndIdleOnesAreClosed)
{
    kivremote_limits().maxconnections = 4;
    kivremote_limits().maxstrangers = 4;
    kivremote_limits().idle_ms = 60000;
    kivremote_limits().hello_ms = 60000;
    start({});
    std::vector<int> fds;
    for (int i = 0; i < 10; ++i) {
        fds.push_back(raw_local_client());
        ASSERT_GE(fds.back(), 0);
    }
    int closed = 0;
    std::vector<int> held;
    for (int fd : fds) {
        if (closed_within(fd, held.size() < 4 ? 300 : 3000))
            ++closed;
        else
            held.push_back(fd);
    }
    EXPECT_EQ(closed, 6) << "the connections past the cap were closed";
    EXPECT_EQ(held.size(), 4u);
    for (int fd : fds)
        close(fd);

    // The idle ones go after their time; the slots serve again.
    kivremote_limits().idle_ms = 200;
    kivremote_limits().hello_ms = 200;
    const int idle = raw_local_client();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (idle >= 0 && !closed_within(idle, 100) && std::chrono::steady_clock::now() < end)
        sched_dequeue();
    EXPECT_TRUE(std::chrono::steady_clock::now() < end) << "an idle connection was not closed in 10 s";
    close(idle);
    EXPECT_EQ(serve("kft64_8110_LS", request("object_get", {S("nothing bound")})).codes,
              (std::vector<t_atom_long>{-1, 0}));
}

// Under a low descriptor limit, a flood of connections from another
// process leaves the program descriptors for its own files.
TEST_F(KivServer, AFloodOfConnectionsLeavesDescriptorsForTheProgramsFiles)
{
    kivremote_limits().maxconnections = 1000;
    kivremote_limits().idle_ms = 60000;
    kivremote_limits().fdreserve = 16;
    start({});
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    close(lowest);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const sockaddr_un address = local_address();
    const pid_t child = fork();
    if (child == 0) {
        close(go[1]);
        int fds[200];
        for (int &fd : fds)
            fd = raw_local_client(address);
        pollfd p{go[0], POLLIN, 0};
        poll(&p, 1, 20000);
        _exit(0);
    }
    close(go[0]);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowest + 48);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // The listener takes the flood in on its own thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string file = "/tmp/kivserver_fd_reserve_" + std::to_string(getpid());
    std::vector<int> opened;
    for (int i = 0; i < 8; ++i)
        opened.push_back(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int fd : opened) {
        EXPECT_GE(fd, 0) << "a file of the program's own could not be opened";
        if (fd >= 0)
            close(fd);
    }
    unlink(file.c_str());
    close(go[1]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
}

// A second server does not take the first one's address, a socket left by
// a server that ended is taken, and a name another user holds is refused
// without the address being given out.
TEST_F(KivServer, ANameHeldByAnotherServerOrUserIsLeftAlone)
{
    start({});
    auto *second = static_cast<t_object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
    t_atom args[2];
    atom_setsym(args, gensym("kft64_8110_LS"));
    atom_setobj(args + 1, second);
    using t_listen = t_atom_long (*)(t_object *, t_symbol *, long, t_atom *);
    const auto listen_on = [&](t_object *c) {
        return reinterpret_cast<t_listen>(reinterpret_cast<void (*)(void)>(
            zgetfn(c, gensym("startlistening"))))(c, gensym("startlistening"), 2, args);
    };
    EXPECT_EQ(listen_on(second), -1);
    EXPECT_STREQ(static_cast<const char *>(object_method(second, gensym("lasterror"))),
                 "another instance of the program serves it");
    object_free(second);
    EXPECT_EQ(serve("kft64_8110_LS", request("object_get", {S("nothing bound")})).codes,
              (std::vector<t_atom_long>{-1, 0}))
        << "the first server still answers";
    kivserver_stopinstance();

    // A socket file nobody listens on is a server's that ended: taken.
    const std::string path = tcpconnection_socketpath("kft64_8110_LS", true);
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        close(fd);
    }
    start({});
    EXPECT_NE(kivserver_getremoteurl(), nullptr);
    EXPECT_EQ(serve("kft64_8110_LS", request("object_get", {S("nothing bound")})).codes,
              (std::vector<t_atom_long>{-1, 0}));
    kivserver_stopinstance();

    // A pipe another user made first (where the folder is shared), or any
    // other file there: refused, and no address is given.
    const std::string pipe = namedpipe_path("kft64_8110_NP");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
    if (geteuid() == 0)
        ASSERT_EQ(chown(pipe.c_str(), 65534, 65534), 0);
    else
        ASSERT_EQ(chmod(pipe.c_str(), 0666), 0);
    atom_setsym(args, gensym("pipe"));
    kivserver_startinstance(1, args);
    for (int i = 0; i < 5; ++i)
        sched_dequeue();
    EXPECT_EQ(kivserver_getremoteurl(), nullptr)
        << "the address of a server that does not listen is not given";
    struct stat st {
    };
    EXPECT_EQ(lstat(pipe.c_str(), &st), 0) << "the other user's pipe stays";
    unlink(pipe.c_str());
}

// Before its token a connection is a stranger's: strangers that send
// nothing, or a first line without an end, keep no client of the user's
// from its answers and make the program hold nothing.
TEST_F(KivServer, StrangersHoldNeitherTheUsersSlotsNorMemory)
{
    kivremote_limits().idle_ms = 60000;
    kivremote_limits().hello_ms = 60000;
    start({});
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(raw_local_client());
        ASSERT_GE(silent.back(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int answered = 0;
    for (int i = 0; i < 30; ++i)
        answered += serve("kft64_8110_LS", request("object_get", {S("nothing bound")})).codes ==
                    std::vector<t_atom_long>{-1, 0};
    EXPECT_EQ(answered, 30) << "the user's own client was served beside 20 silent strangers";

    // A first line past its bound is refused at once, long before a time
    // runs out, and nothing more of it is read.
    const int endless = raw_local_client();
    ASSERT_GE(endless, 0);
    const std::string text(64 * 1024, 'a');
    ASSERT_GT(send(endless, text.data(), text.size(), MSG_NOSIGNAL), 0);
    EXPECT_TRUE(closed_within(endless, 5000)) << "a first line without an end was read on";
    close(endless);
    for (int fd : silent)
        close(fd);
}

// Entries of the process's descriptor table.
int open_descriptors()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// A peer holding the token that shows many keys from a process that stays:
// the server knows no more peers than its bound, each held through a
// descriptor, so the program keeps its descriptors.
TEST_F(KivServer, ThePeersKnownAtOnceAreBounded)
{
    kivremote_limits().maxpeers = 8;
    start({});
    const std::string url = "kft64_8110_LS";
    std::vector<std::string> raws;
    for (int i = 0; i < 20; ++i)
        raws.push_back(hello_with_key(url, "fd" + std::to_string(1000 + i)) +
                       request("object_get", {S("nothing bound")}));
    int done[2], go[2];
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(go), 0);
    const int before = open_descriptors();
    const sockaddr_un address = local_address();
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after fork.
        close(go[1]);
        for (const std::string &raw : raws) {
            const int fd = raw_local_client(address);
            if (fd < 0 || write(fd, raw.data(), raw.size()) != static_cast<ssize_t>(raw.size()))
                _exit(1);
            pollfd p{fd, POLLIN, 0};
            char buf[256];
            if (poll(&p, 1, 15000) == 1) [[maybe_unused]]
                const ssize_t n = read(fd, buf, sizeof buf);
            close(fd);
        }
        [[maybe_unused]] const ssize_t w = write(done[1], "x", 1);
        pollfd p{go[0], POLLIN, 0};
        poll(&p, 1, 20000);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    pollfd p{done[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (poll(&p, 1, 1) == 0 && std::chrono::steady_clock::now() < end)
        sched_dequeue();
    for (int i = 0; i < 50; ++i) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int held = open_descriptors() - before;
    // Eight peers, and a few connections still closing.
    EXPECT_LE(held, 8 + 4) << "descriptors held for the peers of one process";
    close(go[1]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer's connections went through";
    for (int fd : {done[0], done[1], go[0]})
        close(fd);
}

int s_panels = 0;
short counting_getfile(char *, short *, t_fourcc *, const t_fourcc *, long, short, const char *, const char *)
{
    ++s_panels;
    return 1;
}

// A request that would open a dialog is answered as cancelled: no panel
// waits for a user who did not ask for it while the server stands still.
TEST_F(KivServer, APeersRequestOpensNoDialog)
{
    const t_windows_services *saved = windows_services_get();
    t_windows_services panels{};
    panels.getfile = counting_getfile;
    windows_services_set(&panels);
    start({});
    const std::string url = "kft64_8110_LS";
    const Reply made = serve(url, request("object_new_typed", {S("nobox"), S("kvremotetarget")}));
    ASSERT_EQ(made.codes.size(), 2u);
    s_panels = 0;
    EXPECT_EQ(serve(url, request("object_method_typed", {L(made.codes[1]), S("choose")})).codes,
              (std::vector<t_atom_long>{0, 1}));
    EXPECT_EQ(s_panels, 0) << "a peer's request opened a file panel";
    // The program's own call still asks.
    t_object *own = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvremotetarget")));
    t_atom rv;
    object_method_typed(own, gensym("choose"), 0, nullptr, &rv);
    EXPECT_EQ(s_panels, 1);
    object_free(own);
    serve(url, request("object_free", {L(made.codes[1])}));
    windows_services_set(saved);
}

// Names another user made first in /tmp, where the socket and the pipe
// once lived, stop neither: they live in the user's own folder.
TEST_F(KivServer, NamesAnotherUserTookInTmpStopNothing)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    const std::string uid = std::to_string(geteuid());
    const std::string folder = "/tmp/com.verdalune." + uid, pipe = "/tmp/kft64_8110_NP." + uid;
    const bool made_folder = mkdir(folder.c_str(), 0777) == 0;
    const bool made_pipe = mkfifo(pipe.c_str(), 0666) == 0;
    if (geteuid() == 0) {
        if (made_folder) {
            EXPECT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        }
        if (made_pipe) {
            EXPECT_EQ(chown(pipe.c_str(), 65534, 65534), 0);
        }
    }
    start({});
    EXPECT_NE(kivserver_getremoteurl(), nullptr);
    EXPECT_EQ(serve("kft64_8110_LS", request("object_get", {S("nothing bound")})).codes,
              (std::vector<t_atom_long>{-1, 0}));
    kivserver_stopinstance();
    t_atom piped;
    atom_setsym(&piped, gensym("pipe"));
    start({piped});
    EXPECT_NE(kivserver_getremoteurl(), nullptr);
    EXPECT_EQ(serve("kivpipe://kft64_8110_NP", request("object_get", {S("nothing bound")})).codes,
              (std::vector<t_atom_long>{-1, 0}));
    kivserver_stopinstance();
    if (made_pipe)
        unlink(pipe.c_str());
    if (made_folder)
        rmdir(folder.c_str());
    if (runtime)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace
