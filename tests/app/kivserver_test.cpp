// The remote-object server on loopback TCP and on the user's local socket,
// driven by a client thread of this test while the main thread serves:
// objects made, called, read, set and freed; ids that follow a name; bad
// requests refused without making anything.
#include "app/kivremote.h"
#include "app/kivremoteclient.h"
#include "app/kivserver.h"
#include "app/namedpipeconnection.h"
#include "app/tcpconnection.h"
#include "kiv.h"
#include "kiv_attributes.h"
#include "support/socket_turn.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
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

void target_initclass()
{
    if (s_target)
        return;
    s_target = class_new("kvremotetarget", M(target_new), M(target_free), sizeof(t_target), nullptr, 0);
    class_addmethod(s_target, M(target_sum), "sum", A_GIMMEBACK, 0);
    class_addattr(s_target, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                            static_cast<long>(offsetof(t_target, level))));
    class_register(gensym("nobox"), s_target);
}

struct Reply {
    t_kiv_err err = -1;
    std::string selector;
    std::vector<t_atom_long> codes; // the integer atoms of the response
};

// One exchange as a peer makes it: connect, write, read, disconnect.
Reply exchange(const std::string &url, const std::string &raw)
{
    Reply r;
    const bool pipe = url.rfind("kivpipe://", 0) == 0;
    auto *c = static_cast<t_object *>(
        object_new(gensym("nobox"), gensym(pipe ? "namedpipeconnection" : "tcpconnection")));
    if (reinterpret_cast<intptr_t>(object_method(c, gensym("connect"), gensym(url.c_str()))) != 0) {
        object_free(c);
        r.selector = "no connection";
        return r;
    }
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

// Serves on the main thread until the client thread has its answer.
Reply serve(const std::string &url, const std::string &raw)
{
    auto f = std::async(std::launch::async, exchange, url, raw);
    while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        sched_dequeue();
    for (int i = 0; i < 20; ++i)
        sched_dequeue();
    return f.get();
}

t_object *remote_object_get_for_test(const std::string &url)
{
    return remote_object_get(url.c_str(), gensym("anything"), 0, nullptr);
}

int free_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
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
        turn.reset();
    }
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
    const int port = free_port();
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
    EXPECT_EQ(path, "/tmp/com.verdalune." + std::to_string(geteuid()) + "/kft64_8110_LS");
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
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(inside.codes.size(), 2u) << "the unflagged callback was served inside the wait";
    ASSERT_TRUE(deferred.valid());
    EXPECT_NE(deferred.wait_for(std::chrono::milliseconds(50)), std::future_status::ready)
        << "the flagged callback waits for the next regular pass";
    for (int i = 0; i < 30000 && deferred.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready;
         ++i)
        sched_dequeue();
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
    // Served until both have their answers; the bound only keeps a lost one from
    // hanging the suite, and is generous for a loaded machine.
    for (int i = 0; i < 30000 && (one.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready ||
                                 two.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready);
         ++i)
        sched_dequeue();
    const Reply a = one.get(), b = two.get();
    ASSERT_EQ(a.codes.size(), 2u);
    ASSERT_EQ(b.codes.size(), 2u);
    EXPECT_NE(a.codes[1], b.codes[1]);
    EXPECT_EQ(s_alive, before + 2) << "two objects, and nothing from the half request";
    kivserver_stopinstance(); // frees nothing a peer made: the objects stay theirs
    for (int i = 0; i < 20; ++i)
        sched_dequeue();
}

} // namespace
