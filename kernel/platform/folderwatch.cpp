/*
 * Turns inotify events into calls of subscribed functions. Subscribing opens the inotify instance
 * on first use, adds the folder's watch and starts one detached reader thread; that thread polls,
 * gathers the watch numbers of a batch of events and calls the matching subscribers. One mutex
 * covers the subscription table and the calls, so a subscribed function must not subscribe or
 * unsubscribe itself: it would wait for a lock its own thread holds.
 */
#include "kernel/platform/folderwatch.h"

#include "kernel/platform/fsref.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

struct Subscription {
    int wd;
    folderwatch_fn fn;
    void *arg;
};

struct Watcher {
    std::mutex lock; // held while functions run, so unsubscribing waits for them
    int fd = -1;
    long next = 1;
    std::map<long, Subscription> subs;
    bool started = false;
};

// Lives until the process ends: the reader thread may still be polling.
Watcher &watcher()
{
    static Watcher *s_watcher = new Watcher;
    return *s_watcher;
}

constexpr uint32_t k_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                            IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

void reader(Watcher *w)
{
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        struct pollfd p = {w->fd, POLLIN, 0};
        if (poll(&p, 1, -1) <= 0)
            continue;
        ssize_t n = read(w->fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        std::vector<int> wds;
        for (char *at = buf; at < buf + n;) {
            auto *e = (struct inotify_event *)at;
            // IN_IGNORED only reports that a watch has gone, so it is no change to pass on.
            if (!(e->mask & IN_IGNORED))
                wds.push_back(e->wd);
            at += sizeof(struct inotify_event) + e->len;
        }
        std::lock_guard<std::mutex> g(w->lock);
        for (auto &[token, s] : w->subs) {
            for (int wd : wds) {
                if (wd == s.wd) {
                    s.fn(s.arg);
                    // One call per subscriber for each batch read, however many events its folder
                    // had in it.
                    break;
                }
            }
        }
    }
}

} // namespace

long folderwatch_subscribe(const char *syspath, folderwatch_fn fn, void *arg, int *error)
{
    Watcher &w = watcher();
    std::lock_guard<std::mutex> g(w.lock);
    if (w.fd < 0) {
        w.fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (w.fd < 0) {
            if (error)
                *error = fsref_oserror(errno);
            return 0;
        }
    }
    if (!syspath || !fn) {
        if (error)
            *error = FSREF_ERR_BADNAME;
        return 0;
    }
    // For a folder already watched inotify returns the same number, which is how several
    // subscriptions come to share one watch.
    int wd = inotify_add_watch(w.fd, syspath, k_mask | IN_ONLYDIR);
    if (wd < 0) {
        if (error)
            *error = fsref_oserror(errno);
        return 0;
    }
    if (!w.started) {
        w.started = true;
        std::thread(reader, &w).detach();
    }
    long token = w.next++;
    w.subs[token] = Subscription{wd, fn, arg};
    return token;
}

void folderwatch_unsubscribe(long token)
{
    Watcher &w = watcher();
    std::lock_guard<std::mutex> g(w.lock);
    auto it = w.subs.find(token);
    if (it == w.subs.end())
        return;
    int wd = it->second.wd;
    w.subs.erase(it);
    // The watch goes only with its last subscription; removing it earlier would silence the others
    // on the folder.
    for (auto &[t, s] : w.subs)
        if (s.wd == wd)
            return;
    inotify_rm_watch(w.fd, wd);
}
