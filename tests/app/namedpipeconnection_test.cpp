// The named-pipe connection: where its pipes live, what it refuses to
// listen on, and clients that talk at once each on a pair of their own.
#include "app/kivremote.h"
#include "app/kivserver.h"
#include "app/namedpipeconnection.h"
#include "kiv.h"
#include "kiv_attributes.h"
#include "kernel/platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

intptr_t answer(void *r)
{
    return reinterpret_cast<intptr_t>(r);
}

t_object *pipe_object()
{
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("namedpipeconnection")));
}

// Answers each connection's first line with "echo <line>", then waits for
// the client to go, as the server's connection threads do.
struct t_echo {
    t_object ob;
};
t_kivclass *s_echo = nullptr;

void echo_handleconnection(t_echo *, t_object *c)
{
    char *line = nullptr;
    long length = 0;
    if (answer(object_method(c, gensym("readline"), &line, &length)) == 0) {
        std::string heard(line, static_cast<size_t>(length));
        // "content N": the N bytes after the line are what is echoed.
        if (heard.rfind("content ", 0) == 0) {
            std::string bytes(static_cast<size_t>(std::atoi(heard.c_str() + 8)), '\0');
            const intptr_t got =
                answer(object_method(c, gensym("read"), bytes.data(),
                                     reinterpret_cast<void *>(static_cast<intptr_t>(bytes.size()))));
            heard = got == static_cast<intptr_t>(bytes.size()) ? bytes : "short read";
        }
        const std::string reply = "echo " + heard + "\n";
        object_method(c, gensym("write"), const_cast<char *>(reply.data()),
                      reinterpret_cast<void *>(static_cast<intptr_t>(reply.size())));
        object_method(c, gensym("waitforclientdisconnect"));
    }
    sysmem_freeptr(line);
    object_free(c);
}

t_object *echo_new()
{
    if (!s_echo) {
        s_echo = class_new("kvpipeecho", nullptr, nullptr, sizeof(t_echo), nullptr, 0);
        class_addmethod(s_echo, M(echo_handleconnection), "handleconnection", A_CANT, 0);
        class_register(gensym("nobox"), s_echo);
    }
    return static_cast<t_object *>(object_alloc(s_echo));
}

t_atom_long listen_on(t_object *listener, const std::string &name, t_object *owner)
{
    t_atom args[2];
    atom_setsym(args, gensym(name.c_str()));
    atom_setobj(args + 1, owner);
    // Its answer, which the typed call does not give back.
    auto start = reinterpret_cast<t_atom_long (*)(t_object *, t_symbol *, long, t_atom *)>(
        reinterpret_cast<void (*)(void)>(zgetfn(listener, gensym("startlistening"))));
    return start ? start(listener, gensym("startlistening"), 2, args) : -1;
}

// One client's exchange: its answer, or what went wrong.
std::string talk(const std::string &name, const std::string &text)
{
    t_object *c = pipe_object();
    if (answer(object_method(c, gensym("connect"), gensym(("kivpipe://" + name).c_str()))) != 0) {
        object_free(c);
        return "no connection";
    }
    // Its wait for the answer ends within 10 s, so a lost answer fails the
    // test instead of hanging it.
    object_method(c, gensym("setlimits"), reinterpret_cast<void *>(intptr_t{10000}),
                  reinterpret_cast<void *>(intptr_t{10000}));
    const std::string line = text + "\r\n";
    object_method(c, gensym("write"), const_cast<char *>(line.data()),
                  reinterpret_cast<void *>(static_cast<intptr_t>(line.size())));
    char *got = nullptr;
    long length = 0;
    const bool read = answer(object_method(c, gensym("readline"), &got, &length)) == 0;
    const std::string out = read ? std::string(got, static_cast<size_t>(length)) : "no answer";
    sysmem_freeptr(got);
    object_free(c);
    return out;
}

class NamedPipe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kivremote_init();
        namedpipeconnection_initclass();
        folder = fs::temp_directory_path() / ("kiv_pipes_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        had = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        name = "kvpipetest" + std::to_string(getpid());
    }
    void TearDown() override
    {
        if (had)
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::string saved, name;
    bool had = false;
};

// Never /tmp, where another user could take the names first.
TEST_F(NamedPipe, PipesLiveInTheUsersOwnRuntimeFolderElseItsPrivateCacheFolder)
{
    const std::string uid = std::to_string(geteuid());
    const std::string cache = userfolders_cache() + "/kiv";
    fs::create_directories(folder / "open");
    fs::permissions(folder / "open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    // The folders' texts live as long as the cases that point at them.
    const std::string open = (folder / "open").string(), missing = (folder / "missing").string();
    struct Case {
        const char *runtime; // null: unset
        std::string folder;
    } cases[] = {
        {folder.c_str(), folder.string()}, {nullptr, cache},
        {"relative/folder", cache},        {open.c_str(), cache},
        {missing.c_str(), cache},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.runtime ? k.runtime : "(unset)");
        if (k.runtime)
            setenv("XDG_RUNTIME_DIR", k.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(namedpipe_folder(), k.folder);
        EXPECT_EQ(namedpipe_path("kft64_8110_NP"), k.folder + "/kft64_8110_NP." + uid);
        ASSERT_TRUE(namedpipe_folder_ready());
        struct stat st {
        };
        ASSERT_EQ(lstat(k.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << "the folder is the user's alone";
    }
    for (const char *bad : {"", "a/b", "../up", ".hidden", "two words", "semi;colon"})
        EXPECT_EQ(namedpipe_path(bad), "") << bad;
    EXPECT_EQ(namedpipe_path(std::string(101, 'x').c_str()), "");
}

TEST_F(NamedPipe, TheListenersPipeIsPrivateAndGoesWithItAndAPathNotAPipeOfOursIsRefused)
{
    t_object *owner = echo_new();
    t_object *listener = pipe_object();
    ASSERT_EQ(listen_on(listener, name, owner), 0);
    const std::string path = namedpipe_path(name.c_str());
    struct stat st {
    };
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(answer(object_method(listener, gensym("stoplistening"))), 0);
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "a stopped listener leaves no pipe";
    EXPECT_EQ(talk(name, "x"), "no connection");

    // What stands at the pipe's place and is not a private pipe of ours.
    struct Case {
        const char *what;
        void (*make)(const std::string &);
    } cases[] = {
        {"a file", [](const std::string &p) { std::ofstream(p) << "not a pipe"; }},
        {"a pipe others may open",
         [](const std::string &p) {
             mkfifo(p.c_str(), 0600);
             chmod(p.c_str(), 0666);
         }},
        {"a link to a pipe",
         [](const std::string &p) {
             mkfifo((p + ".target").c_str(), 0600);
             (void)!symlink((p + ".target").c_str(), p.c_str());
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        k.make(path);
        EXPECT_EQ(listen_on(listener, name, owner), -1);
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << "what was there is left alone";
        EXPECT_EQ(talk(name, "x"), "no connection");
        unlink(path.c_str());
        unlink((path + ".target").c_str());
    }
    // A pipe of ours left by a listener that went: nobody answers on it, and
    // a new listener takes it over.
    mkfifo(path.c_str(), 0600);
    EXPECT_EQ(talk(name, "x"), "no connection");
    ASSERT_EQ(listen_on(listener, name, owner), 0);
    EXPECT_EQ(talk(name, "again"), "echo again");
    object_free(listener);
    object_free(owner);
}

TEST_F(NamedPipe, ClientsTalkingAtOnceEachGetTheirOwnAnswer)
{
    t_object *owner = echo_new();
    t_object *listener = pipe_object();
    ASSERT_EQ(listen_on(listener, name, owner), 0);
    std::vector<std::future<std::string>> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(std::async(std::launch::async, talk, name, "client " + std::to_string(i)));
    for (int i = 0; i < 8; ++i) {
        // Each answer is waited for a bounded time: a client's thread cannot
        // be stopped, nor its future left behind, so a silent listener ends
        // the suite with a failure that says which client waited.
        auto &f = clients[static_cast<size_t>(i)];
        if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "client " << i << " had no answer from the listener within 20 s";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        EXPECT_EQ(f.get(), "echo client " + std::to_string(i));
    }
    // A client's pair of pipes is gone once both sides hold them open.
    int left = 0;
    for (const auto &entry : fs::directory_iterator(folder))
        left += entry.path().filename().string().find(".in") != std::string::npos ||
                entry.path().filename().string().find(".out") != std::string::npos;
    EXPECT_EQ(left, 0);
    EXPECT_EQ(talk("kvnosuchlistener", "x"), "no connection");
    // What follows a line in the same write stays for "read".
    EXPECT_EQ(talk(name, "content 6\r\nABCDEF"), "echo ABCDEF");
    object_free(listener);
    object_free(owner);
}

} // namespace
