// kivapp under a display: the shared-memory images its windows are painted
// through belong to the user alone and are marked for removal, so that no
// other account attaches them and none outlives the program, even when it is
// killed.
#include "support/kivapp_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Segment {
    int id = 0;
    unsigned mode = 0;
};

// The System V segments that process `pid` made, from the kernel's table.
std::vector<Segment> segments_of(pid_t pid)
{
    std::vector<Segment> out;
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream in(line);
        long long key = 0, size = 0;
        int id = 0, cpid = 0;
        std::string perms;
        if (in >> key >> id >> perms >> size >> cpid && cpid == pid)
            out.push_back({id, (unsigned)std::stoul(perms, nullptr, 8)});
    }
    return out;
}

} // namespace

TEST(WindowPixels, AreSharedWithTheUserAloneAndLeaveNothingBehind)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    kivtest::Kivapp app({});
    ASSERT_TRUE(app.waitFor("code: ")) << app.log;
    const pid_t pid = app.pid;
    // The console window is shown and painted; the toolkit lets its image go
    // a few seconds after the last paint.
    std::vector<Segment> made = segments_of(pid);
    for (int i = 0; i < 100 && made.empty(); i++) {
        app.drain(50);
        made = segments_of(pid);
    }
    ASSERT_FALSE(made.empty()) << "the windows paint through shared memory";
    for (const Segment &s : made) {
        EXPECT_EQ(s.mode & 0777, 0600u) << "segment " << s.id;
        EXPECT_NE(s.mode & 01000, 0u) << "segment " << s.id << " is marked for removal";
    }
    app.kill9();
    auto left = segments_of(pid);
    for (int i = 0; i < 50 && !left.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = segments_of(pid);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " segments outlive the program";
}
