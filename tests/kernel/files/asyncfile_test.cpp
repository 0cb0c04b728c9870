// Asynchronous file requests: completion in queue order, reads past the end,
// the full queue, a failed open, and refusal after the quit task.
#include "files_test_support.h"

#include "kiv.h"
#include "kiv_asyncfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using kivtest::fresh_folder;
using kivtest::write_file;

const int s_home = (kivtest::scratch(), 0);

std::mutex s_mutex;
std::vector<int64_t> s_done;

void record(t_asyncfile_params *p)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_done.push_back(p->userdata);
}

int16_t folder_id(const std::string &dir)
{
    int16_t id = 0;
    char name[MAX_FILENAME_CHARS];
    path_frompathname((dir + "/").c_str(), &id, name);
    return id;
}

TEST(AsyncFile, RequestsCompleteInQueueOrderAndStopAtTheEnd)
{
    const std::string dir = fresh_folder("async");
    write_file(dir + "/data.bin", "0123456789");
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", folder_id(dir), PATH_READ_PERM, 0, &f, 5), 0);
    ASSERT_NE(f->handle, nullptr);
    EXPECT_EQ(f->value, 5);
    char a[4] = {}, b[4] = {}, c[8] = {};
    t_asyncfile_params pa = {}, pb = {}, pc = {};
    pa = {f, 0, 0, 3, 0, a, 6, record, 1, 0};
    pb = {f, 0, 0, 3, 0, b, 1, record, 2, 0};
    pc = {f, 0, ASYNCFILE_FLAG_WAIT, 8, 0, c, 7, record, 3, 0};
    s_done.clear();
    EXPECT_EQ(asyncfile_read(&pa), 0);
    EXPECT_EQ(asyncfile_read(&pb), 0);
    EXPECT_EQ(asyncfile_read(&pc), 0);
    EXPECT_EQ(s_done, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(std::string(a, 3), "678");
    EXPECT_EQ(std::string(b, 3), "123");
    // Past the end: the bytes that were there, counted both ways, and the end code.
    EXPECT_EQ(pc.transferred, 3);
    EXPECT_EQ(pc.requested, 3);
    EXPECT_EQ(pc.result, SYSFILE_EOF_ERR);
    int64_t size = 0;
    EXPECT_EQ(asyncfile_geteof(f, &size), 0);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(asyncfile_close(f), 0);

    // A failed open leaves a file without a handle, freed without a request.
    t_asyncfile *missing = nullptr;
    EXPECT_NE(asyncfile_create("nothere.bin", folder_id(dir), PATH_READ_PERM, 0, &missing, 0), 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->handle, nullptr);
    EXPECT_EQ(asyncfile_close(missing), 0);
}

std::atomic<bool> s_release{false};

void hold(t_asyncfile_params *)
{
    while (!s_release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(AsyncFile, TheQueueHolds4096PendingRequestsAndNoneAfterTheQuitTask)
{
    asyncfile_init();
    // The worker is held inside the first request's callback.
    t_asyncfile_params first = {};
    first.kind = ASYNCFILE_GETEOF;
    first.callback = hold;
    ASSERT_EQ(asyncfile_makerequest(&first), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<t_asyncfile_params> pending(ASYNCFILE_QUEUE_SIZE + 1);
    for (long i = 0; i < ASYNCFILE_QUEUE_SIZE; i++) {
        pending[i].kind = ASYNCFILE_GETEOF;
        ASSERT_EQ(asyncfile_makerequest(&pending[i]), 0) << i;
    }
    EXPECT_EQ(asyncfile_makerequest(&pending[ASYNCFILE_QUEUE_SIZE]), -1);
    s_release = true;
    // Requests without a file complete with -1; the quit task waits for them all.
    asyncfile_terminate();
    EXPECT_EQ(pending[ASYNCFILE_QUEUE_SIZE - 1].result, -1);
    t_asyncfile_params late = {};
    EXPECT_EQ(asyncfile_read(&late), -1);
}

} // namespace
