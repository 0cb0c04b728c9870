// What a flood of remote-object connections from another process holds in
// the server: 5,000 connections that send nothing, and 64 that show the
// token and declare 16 MB of content each without sending it. Counters:
// the connections the server still holds after three seconds, its threads and
// its resident and virtual memory then (before the flood as *_before).
#include "app/kivremote.h"
#include "app/kivserver.h"
#include "app/kivtoken.h"
#include "app/tcpconnection.h"
#include "kiv.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace
{

long status_field(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

void serve_for(std::chrono::milliseconds how_long)
{
    const auto end = std::chrono::steady_clock::now() + how_long;
    while (std::chrono::steady_clock::now() < end) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// count connections from a child process, each sending the first line(s)
// (with the token the started server wrote, when asked); the child answers
// how many the server has not closed after three seconds.
void flood(benchmark::State &state, int count, bool large)
{
    kivserver_startinstance(0, nullptr);
    serve_for(std::chrono::milliseconds(50));
    const std::string first = large
                                  ? kivtoken_hello("kft64_8110_LS") + "remote content-length " +
                                        std::to_string(k_kivremote_maxcontent) + " message object_free 1\r\n"
                                  : std::string();
    const std::string path = tcpconnection_socketpath("kft64_8110_LS", true);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    state.counters["threads_before"] = static_cast<double>(status_field("Threads:"));
    state.counters["rss_mb_before"] = static_cast<double>(status_field("VmRSS:")) / 1024.0;
    state.counters["vm_mb_before"] = static_cast<double>(status_field("VmSize:")) / 1024.0;
    int report[2], go[2];
    if (pipe(report) != 0 || pipe(go) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        rlimit r{};
        getrlimit(RLIMIT_NOFILE, &r);
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
        static int fds[8192];
        for (int i = 0; i < count; ++i) {
            fds[i] = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fds[i], reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && !first.empty())
                (void)!write(fds[i], first.data(), first.size());
        }
        usleep(3000000);
        int held = 0;
        for (int i = 0; i < count; ++i) {
            pollfd p{fds[i], POLLIN, 0};
            char c;
            if (!(poll(&p, 1, 0) == 1 && recv(fds[i], &c, 1, MSG_DONTWAIT) <= 0))
                ++held;
        }
        (void)!write(report[1], &held, sizeof held);
        pollfd p{go[0], POLLIN, 0};
        poll(&p, 1, 30000);
        _exit(0);
    }
    for (auto _ : state) {
        serve_for(std::chrono::milliseconds(3100));
        state.counters["threads"] = static_cast<double>(status_field("Threads:"));
        state.counters["rss_mb"] = static_cast<double>(status_field("VmRSS:")) / 1024.0;
        state.counters["vm_mb"] = static_cast<double>(status_field("VmSize:")) / 1024.0;
        int held = -1;
        pollfd p{report[0], POLLIN, 0};
        if (poll(&p, 1, 10000) == 1 && read(report[0], &held, sizeof held) == sizeof held)
            state.counters["held"] = held;
    }
    close(go[1]);
    waitpid(child, nullptr, 0);
    close(go[0]);
    close(report[0]);
    close(report[1]);
    kivserver_stopinstance();
    serve_for(std::chrono::milliseconds(50));
}

void BM_IdleConnections(benchmark::State &state)
{
    flood(state, 5000, false);
}
BENCHMARK(BM_IdleConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeclaredLargeRequests(benchmark::State &state)
{
    flood(state, 64, true);
}
BENCHMARK(BM_DeclaredLargeRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
