// Named semaphores and shared memory between two handles of one name; child
// processes started from an argument text without a shell, watched, found
// and killed; a named pipe between two wrappers.
#include "app/sysipc.h"
#include "kiv.h"

#include <juce_events/juce_events.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace
{

// Checks the semaphore, shared memory, process and pipe calls against the real operating system,
// with two handles in one process standing in for two programs. The names built here carry the
// process id, so test runs going on at once do not meet in the same object. One handle makes an
// object, a second reaches it by name, and the semaphore and shared memory tests unlink that name
// at the end. Children are real programs, so the tests poll for them with a time limit.
std::string unique(const char *what)
{
    return std::string("kivtest_") + what + "_" + std::to_string(getpid());
}

TEST(SysIpc, SemaphoresCountAcrossHandles)
{
    const std::string name = unique("sem");
    t_syssem a = nullptr, b = nullptr;
    ASSERT_EQ(syssem_create(&a, name.c_str(), 0, 1), 0);
    ASSERT_EQ(syssem_open(&b, name.c_str()), 0);
    // The count goes from 1 to 0 here, the next try finds nothing, the post through a brings it
    // back to 1, and the blocking wait through b can then return at once.
    EXPECT_EQ(syssem_trywait(b), 0);
    EXPECT_EQ(syssem_trywait(a), -1) << "the one count is taken";
    EXPECT_EQ(syssem_post(a), 0);
    EXPECT_EQ(syssem_wait(b), 0);
    EXPECT_EQ(syssem_close(a), 0);
    EXPECT_EQ(syssem_close(b), 0);
    EXPECT_EQ(syssem_close(nullptr), 0);
    EXPECT_EQ(syssem_post(nullptr), -1);
    t_syssem c = nullptr;
    EXPECT_EQ(syssem_open(&c, (name + "_missing").c_str()), -1);
    // A POSIX named semaphore outlives its handles, so the name is removed by hand.
    sem_unlink(("/" + name).c_str());
}

TEST(SysIpc, SharedMemoryIsFreshOnAllocAndSharedOnOpen)
{
    const std::string name = unique("shm");
    // Closing does not remove the object, so the second round allocates a name whose memory still
    // held "shared"; finding zeros again shows that alloc clears it.
    for (int round = 0; round < 2; ++round) {
        t_sysshmem *m = nullptr;
        ASSERT_EQ(sysshmem_alloc(&m, name.c_str(), 4096, 0), 0);
        ASSERT_EQ(sysshmem_getsize(m), 4096);
        auto *p = static_cast<unsigned char *>(sysshmem_getptr(m));
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(p[i], 0) << "round " << round;
        std::memcpy(p, "shared", 7);
        t_sysshmem *o = nullptr;
        ASSERT_EQ(sysshmem_open(&o, name.c_str(), 1), 0);
        EXPECT_EQ(sysshmem_getsize(o), 4096);
        EXPECT_STREQ(static_cast<const char *>(sysshmem_getptr(o)), "shared");
        EXPECT_EQ(sysshmem_close(o), 0);
        EXPECT_EQ(sysshmem_close(m), 0);
    }
    struct stat st {
    };
    EXPECT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
    // Masks the group and other bits: mode 0600 gives 0, while 0644 would give 044.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the object is the user's own";
    t_sysshmem *none = nullptr;
    EXPECT_EQ(sysshmem_open(&none, (name + "_missing").c_str(), 0), -1);
    EXPECT_EQ(sysshmem_close(nullptr), -1);
    EXPECT_EQ(sysshmem_getptr(nullptr), nullptr);
    shm_unlink(("/" + name).c_str());
}

TEST(SysIpc, ArgumentTextSplitsLikeTheLauncher)
{
    // Starts true, so the false expected below must have been written by the call.
    bool overflow = true;
    EXPECT_EQ(sysprocess_splitarguments("a \"b c\" d\\ e", &overflow),
              (std::vector<std::string>{"a", "b c", "d e"}));
    EXPECT_FALSE(overflow);
    EXPECT_EQ(sysprocess_splitarguments("  x   y ", &overflow), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(sysprocess_splitarguments("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", &overflow).size(), 14u);
    EXPECT_TRUE(overflow);
}

TEST(SysIpc, ChildrenRunWithoutAShellAndAreWatchedAndKilled)
{
    const std::string out = ::testing::TempDir() + unique("touched");
    std::remove(out.c_str());
    // The semicolon is an argument of touch, never a command.
    const long pid = sysprocess_launch("/usr/bin/touch", (out + " ;").c_str());
    ASSERT_GT(pid, 0);
    long status = -1;
    // Gives the child about 500 times 5 ms, 2.5 seconds, to end, so a stuck one cannot hang the
    // test.
    for (int i = 0; i < 500 && sysprocess_isrunning_with_returnvalue(pid, &status); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(std::ifstream(out).good());
    std::remove(out.c_str());
    // touch took the semicolon as a second file name and made that file in the working directory.
    std::remove(";");

    EXPECT_EQ(sysprocess_launch("", "x"), 0);
    EXPECT_EQ(sysprocess_isrunning(1), 1) << "a process that is not our child but exists";
    EXPECT_EQ(sysprocess_isrunning(0), 0);

    const long sleeper = sysprocess_launch("/bin/sleep", "30");
    ASSERT_GT(sleeper, 0);
    std::atomic<int> calls{0};
    // The callback has no captures, so the counter travels as the user pointer; calls must outlive
    // w, which is freed before the scope ends.
    t_object *w = sysprocesswatcher_new(
        sleeper, [](void *d) { ++*static_cast<std::atomic<int> *>(d); }, &calls);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getlong(w, gensym("pid")), sleeper);
    char *path = nullptr;
    ASSERT_EQ(sysprocess_getpath(sleeper, &path), 0);
    EXPECT_NE(std::string(path).find("sleep"), std::string::npos);
    // The path is in a buffer the caller frees, so this look-up has to come before the free.
    // Another sleep may be running, hence any positive id will do.
    EXPECT_EQ(sysprocess_getid(path) > 0, true);
    sysmem_freeptr(path);
    EXPECT_EQ(sysprocess_getpath(999999999, &path), -1);
    EXPECT_EQ(sysprocess_kill(sleeper), 0);
    for (int i = 0; i < 100 && !calls; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calls, 1);
    object_free(w);
    EXPECT_EQ(sysprocess_getcurrentid(), getpid());
    EXPECT_NE(sysprocess_fitsarch(getpid()), 0);
    EXPECT_EQ(sysprocess_activate(999999999), -1);
}

TEST(SysIpc, NamedPipeCarriesLinesBetweenWrappers)
{
    juce::ScopedJuceInitialiser_GUI juce_;
    sysipc_initclass();
    const std::string name = unique("pipe");
    auto *server = static_cast<t_object *>(object_new(gensym("nobox"), gensym("namedpipewrapper")));
    auto *client = static_cast<t_object *>(object_new(gensym("nobox"), gensym("namedpipewrapper")));
    auto call = [](t_object *o, const char *m, void *a = nullptr, void *b = nullptr, void *c = nullptr) {
        return reinterpret_cast<intptr_t>(object_method(o, gensym(m), a, b, c));
    };
    EXPECT_EQ(call(client, "close"), -1);
    ASSERT_EQ(call(server, "createnewpipe", const_cast<char *>(name.c_str())), 0);
    ASSERT_EQ(call(client, "openexisting", const_cast<char *>(name.c_str())), 0);
    EXPECT_EQ(call(client, "isopen"), 1);
    // sizeof counts the closing zero, so nine bytes are sent: "one", CR, LF, "two" and the zero
    // that ends the second line.
    const char text[] = "one\r\ntwo";
    // Writing from a second thread lets the reader drain the pipe while the write is still under
    // way.
    std::thread writer([&] {
        call(client, "write", const_cast<char *>(text), reinterpret_cast<void *>(sizeof text),
             reinterpret_cast<void *>(1000));
    });
    char *line = nullptr;
    long len = 0;
    EXPECT_EQ(call(server, "readline", &line, &len, reinterpret_cast<void *>(100)), 0);
    EXPECT_STREQ(line, "one");
    sysmem_freeptr(line);
    EXPECT_EQ(call(server, "readline", &line, &len, reinterpret_cast<void *>(100)), 0)
        << "a zero byte ends a line";
    EXPECT_STREQ(line, "two");
    sysmem_freeptr(line);
    // The thread uses client and text by reference, so it must end before the client is closed.
    writer.join();
    EXPECT_EQ(call(client, "close"), 0);
    object_free(client);
    object_free(server);
}

} // namespace
