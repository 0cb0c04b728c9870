/*
 * Runs the web view as a separate process and translates between its frames and calls on the
 * delegate. start() spawns the helper on one end of a socket pair and leaves a thread reading the
 * other. That thread wakes ask() itself when a reply comes and hands other frames to handle()
 * through `post`. Outgoing frames join a queue that send() and the reader thread both flush under
 * outMutex. The reader thread also watches the load and stall times. What it posts checks the
 * helper's shared token first, so that work left over from a stopped helper does nothing.
 */
#include "kernel/platform/web_helper.h"

#include "kernel/platform/user_folders.h"
#include "kernel/platform/web_frames.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

long long now_ms()
{
    // The steady clock keeps the deadlines unmoved when the wall clock is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long a question to the helper may take.
constexpr int k_answer_ms = 1000;
// What may wait unsent for the helper: a few of the largest frames.
constexpr size_t k_max_unsent = 4 * size_t(kivweb_frames::k_max_frame);

} // namespace

KivWebHelperEngine::KivWebHelperEngine(Post p) : post(std::move(p)) {}

// The reader thread uses this object and must be joined before the members go; destroying a thread
// that is still joinable ends the program.
KivWebHelperEngine::~KivWebHelperEngine()
{
    stopHelper();
}

std::string KivWebHelperEngine::helperPath()
{
    if (const char *e = std::getenv("KIV_WEBHELPER"); e && *e)
        return e;
    return userfolders_executable_dir() + "/kivwebhelper";
}

bool KivWebHelperEngine::loadable(const std::string &url)
{
    // Only the beginning is compared with a scheme, while "about:blank" has to match as a whole.
    for (const char *scheme : {"file:", "http:", "https:"})
        if (url.compare(0, std::strlen(scheme), scheme) == 0)
            return true;
    return url == "about:blank";
}

bool KivWebHelperEngine::start()
{
    // An earlier helper is taken down first: its thread must be joined before `reader` can be
    // assigned again, and its socket and process must not be lost.
    stopHelper();
    error.clear();
    ended = false;
    window = 0;
    const std::string path = helperPath();
    if (::access(path.c_str(), X_OK) != 0) {
        error = "the web view program " + path + " is missing";
        ended = true;
        return false;
    }
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        error = std::string("the web view could not start: ") + std::strerror(errno);
        ended = true;
        return false;
    }
    // The helper reads its end at fd 3; dup2 onto 3 clears close-on-exec,
    // which a socket already at 3 would keep.
    int child = sv[1];
    if (child == 3) {
        // Asks for the lowest free descriptor from 4 up, which leaves 3 free to be the target of
        // the dup2.
        child = ::fcntl(sv[1], F_DUPFD_CLOEXEC, 4);
        ::close(sv[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Done in the child only. Both ends of the pair are otherwise close-on-exec, so the helper
    // inherits just descriptor 3.
    posix_spawn_file_actions_adddup2(&actions, child, 3);
    char arg0[] = "kivwebhelper";
    char arg1[] = "3";
    char *argv[] = {arg0, arg1, nullptr};
    pid_t p = 0;
    const int rc = posix_spawn(&p, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    // posix_spawn returns its error number instead of setting errno. The helper's end is already
    // closed here in either case, since a copy kept open would stop the reader from seeing the
    // stream end when the helper goes.
    if (rc != 0) {
        ::close(sv[0]);
        error = std::string("the web view could not start: ") + std::strerror(rc);
        ended = true;
        return false;
    }
    pid = p;
    fd = sv[0];
    // Sends go out as far as the socket takes them and wait in the queue
    // for the rest: the main thread never blocks on the helper.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(outMutex);
        // Bytes left from an earlier helper could begin in the middle of a frame and would garble
        // the new stream.
        outq.clear();
    }
    outPending = false;
    stalledSince = 0;
    // Each helper gets its own token. Callbacks still waiting from the previous one hold the old
    // token, which stays false.
    token = std::make_shared<Alive>();
    reader = std::thread(&KivWebHelperEngine::readerLoop, this, fd, token);
    return true;
}

// The order matters: the token silences posted callbacks, the shutdown wakes the reader's poll,
// and the socket is closed only after the join, so its number cannot be reused while the reader
// still polls it. Must not run on the reader thread, which cannot join itself. Without a helper it
// does nothing harmful and may be repeated.
void KivWebHelperEngine::stopHelper()
{
    if (token)
        token->alive = false;
    if (fd >= 0) {
        // Only between frames: a frame half sent would garble the quit.
        if (std::lock_guard<std::mutex> lock(outMutex); outq.empty())
            kivweb_frames::send_frame(fd, {"quit"});
        ::shutdown(fd, SHUT_RDWR);
    }
    if (reader.joinable())
        reader.join();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (pid > 0) {
        // A helper that does not go within half a second is ended.
        int status = 0;
        bool gone = false;
        for (int i = 0; i < 50 && !gone; i++) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            // ECHILD means there is no such child left to wait for, which counts as gone.
            gone = r == pid || (r < 0 && errno == ECHILD);
            if (!gone)
                ::usleep(10000);
        }
        if (!gone) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    pid = 0;
    window = 0;
    loadDeadline = 0;
}

// True means that the frame was queued and the socket did not fail, not that the helper has it:
// what the socket would not take yet is sent later by the reader thread.
bool KivWebHelperEngine::send(const std::vector<std::string> &fields)
{
    if (fd < 0 || ended)
        return false;
    bool over = false, sent = false;
    {
        std::lock_guard<std::mutex> lock(outMutex);
        std::string frame;
        if (!kivweb_frames::append_frame(frame, fields))
            return false;
        // The limit is 4 * 1048576 = 4194304 bytes, and a largest frame takes 1048580 with its
        // header. Three of them may wait; a fourth would make 4194320 and is over.
        over = outq.size() + frame.size() > k_max_unsent;
        if (!over) {
            outq += frame;
            sent = flushLocked();
        }
    }
    // Called after outMutex is released, because giving up reaches the delegate, which may call
    // send() again, and the mutex cannot be locked twice by one thread.
    if (over)
        giveUp("the web view stopped reading what the program sends");
    return sent;
}

// The caller holds outMutex. A full socket is no failure: the loop stops, the rest stays queued
// and the result is still true.
bool KivWebHelperEngine::flushLocked()
{
    size_t done = 0;
    bool ok = true;
    while (done < outq.size()) {
        const ssize_t k = ::send(fd, outq.data() + done, outq.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (k <= 0) {
            ok = false; // the reader hears the end
            break;
        }
        done += size_t(k);
    }
    // After a failure the whole queue is dropped, as no later send could succeed; otherwise only
    // the bytes taken are removed, even if that cuts a frame, and the next flush goes on from
    // there.
    outq.erase(0, ok ? done : outq.size());
    // Any progress restarts the stall clock, so it measures the time in which the helper took
    // nothing at all; an empty queue stops it.
    if (outq.empty())
        stalledSince = 0;
    else if (done || !stalledSince)
        stalledSince = now_ms();
    outPending = !outq.empty();
    return ok;
}

// The check of `ended` lets only the first reason reach the delegate.
void KivWebHelperEngine::giveUp(const std::string &why)
{
    if (ended)
        return;
    // Nothing more is heard from it: what its reader would report of its end
    // is this.
    if (token)
        token->alive = false;
    helperEnded(why);
}

// Blocks the calling thread until the reader thread stores a reply or k_answer_ms has passed, so
// it must not be called on the reader thread itself.
bool KivWebHelperEngine::ask(const std::vector<std::string> &fields, std::string &answer)
{
    {
        std::lock_guard<std::mutex> lock(replyMutex);
        // Drops a reply that arrived after an earlier question had already timed out.
        hasReply = false;
    }
    if (!send(fields))
        return false;
    std::unique_lock<std::mutex> lock(replyMutex);
    // The predicate also covers a reply that came before the wait began, whose notification would
    // otherwise be missed.
    if (!replyReady.wait_for(lock, std::chrono::milliseconds(k_answer_ms), [this] { return hasReply; }))
        return false;
    answer = reply;
    hasReply = false;
    return true;
}

void KivWebHelperEngine::readerLoop(int sock, std::shared_ptr<Alive> alive)
{
    kivweb_frames::FrameReader frames;
    std::string why = "the web view's process ended";
    for (;;) {
        // POLLOUT is asked for only while something is queued; an idle socket is nearly always
        // writable, and poll would then return at once every time.
        pollfd p{sock, short(POLLIN | (outPending ? POLLOUT : 0)), 0};
        // The 100 ms limit lets the loop notice a cleared token, a new queue and the two timeouts
        // while the socket is quiet.
        const int r = ::poll(&p, 1, 100);
        if (!alive->alive)
            return;
        if (r > 0 && (p.revents & POLLOUT)) {
            std::lock_guard<std::mutex> lock(outMutex);
            flushLocked();
        }
        const long long stalled = stalledSince.load();
        if (stalled && now_ms() - stalled > stallTimeoutMs) {
            // Cleared before posting, so that the next round does not post the same timeout again.
            stalledSince = 0;
            post([this, alive] {
                if (alive->alive)
                    giveUp("the web view stopped reading what the program sends");
            });
        }
        const long long deadline = loadDeadline.load();
        if (deadline && now_ms() > deadline) {
            loadDeadline = 0;
            post([this, alive] {
                if (!alive->alive)
                    return;
                // Only the load is given up here; the helper goes on and can take the next one.
                send({"stop"});
                fail("the page did not finish loading");
            });
        }
        if (r < 0 && errno == EINTR)
            continue;
        // A hang-up still goes on to recv, so bytes that arrived before the end are read first.
        if (r <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buf[65536];
        const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        frames.feed(buf, size_t(n));
        std::string payload;
        while (frames.next(payload)) {
            // Handled here and not posted: a thread waiting in ask() could not run a posted
            // callback. The answer starts after "reply" and one separator, at index 6.
            if (payload.compare(0, 5, "reply") == 0) {
                std::lock_guard<std::mutex> lock(replyMutex);
                reply = payload.size() > 6 ? payload.substr(6) : std::string();
                hasReply = true;
                replyReady.notify_all();
                continue;
            }
            // The payload is copied into the callback because the loop reuses the variable for the
            // next frame.
            post([this, alive, payload] {
                if (alive->alive)
                    handle(payload);
            });
        }
        if (frames.broken) {
            why = "the web view sent a message that is too large";
            break;
        }
    }
    // The token is looked at now and again when the callback runs, since the helper may be stopped
    // on purpose in between.
    if (alive->alive)
        post([this, alive, why] {
            if (alive->alive)
                helperEnded(why);
        });
}

void KivWebHelperEngine::fail(const std::string &message)
{
    if (delegate)
        delegate->didFailLoad("KivWebHelper", 1, message, lastURL);
}

// The socket and the reader thread are left as they are; stopHelper() clears them at the next
// start() or in the destructor. Setting `ended` makes send() refuse until then.
void KivWebHelperEngine::helperEnded(const std::string &why)
{
    ended = true;
    window = 0;
    loadDeadline = 0;
    // Nothing more will come from it; it is reaped, not waited for.
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            pid = 0; // reaped: never signalled again, its number may be reused
        else
            ::kill(pid, SIGKILL);
    }
    fail(why);
    if (onWindow)
        onWindow(0);
}

bool KivWebHelperEngine::ensureRunning()
{
    if (running())
        return true;
    if (!start()) {
        fail(error);
        return false;
    }
    return true;
}

void KivWebHelperEngine::handle(const std::string &payload)
{
    // At least one field always comes back, so f[0] exists even for an empty payload; `arg` gives
    // an empty string for a field that is absent.
    const std::vector<std::string> f = kivweb_frames::split(payload, 5);
    const std::string &kind = f[0];
    const auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (kind == "window") {
        window = std::strtoul(arg(1).c_str(), nullptr, 10);
        if (onWindow)
            onWindow(window);
        return;
    }
    if (kind == "nodisplay") {
        error = "the web view needs a display";
        return;
    }
    if (kind == "policy") {
        // Only the program's schemes and the loadable ones are followed.
        const std::string &scheme = arg(2), url = arg(3);
        KivWebPolicy d = delegate ? delegate->decidePolicyForNavigation(scheme, url) : KivWebPolicy::none;
        if (d == KivWebPolicy::use && !loadable(url)) {
            d = KivWebPolicy::ignore;
            fail("only file and http(s) addresses load: " + url);
        }
        // An answer goes out even without a delegate, with arg(1) handed back unchanged.
        send({"decide", arg(1),
              d == KivWebPolicy::use      ? "use"
              : d == KivWebPolicy::ignore ? "ignore"
                                          : "none"});
        return;
    }
    if (kind == "menu") {
        // The split above stops at five fields, so with more than four tags the last field still
        // holds several. Tags 1 to 5 arrive as "1", "2", "3" and "4" joined with "5", which the
        // inner split takes apart.
        std::vector<uint32_t> tags;
        for (size_t i = 1; i < f.size(); i++)
            for (const std::string &t : kivweb_frames::split(f[i], 100000))
                tags.push_back(uint32_t(std::strtoul(t.c_str(), nullptr, 10)));
        std::vector<std::string> out = {"menukeep"};
        std::vector<uint32_t> kept;
        if (delegate)
            kept = delegate->contextMenuItems(tags);
        for (uint32_t t : kept)
            out.push_back(std::to_string(t));
        send(out);
        return;
    }
    // The kinds above work without a delegate because they keep state or need an answer; those
    // below only report.
    if (!delegate)
        return;
    if (kind == "start") {
        // The time allowed is counted afresh once the page really starts.
        loadDeadline = now_ms() + loadTimeoutMs;
        delegate->didStartProvisionalLoad(true);
    } else if (kind == "windowobject") {
        delegate->windowScriptObjectAvailable();
    } else if (kind == "title") {
        delegate->didReceiveTitle(arg(2), arg(1), true);
    } else if (kind == "finish") {
        loadDeadline = 0;
        delegate->didFinishLoad(arg(1), true);
    } else if (kind == "fail") {
        loadDeadline = 0;
        // The message is the fifth field, the one that takes the rest, so separators inside it do
        // no harm.
        delegate->didFailLoad(arg(1), std::strtol(arg(2).c_str(), nullptr, 10), arg(4), arg(3));
    } else if (kind == "resstart") {
        delegate->identifierForInitialRequest();
        delegate->resourceWillSendRequest();
    } else if (kind == "resdone") {
        delegate->resourceDidFinishLoading();
    } else if (kind == "resfail") {
        delegate->resourceDidFailLoading();
    } else if (kind == "samepage") {
        // A move within the page is the whole of its load.
        loadDeadline = 0;
        delegate->didChangeLocationWithinPage(arg(2), arg(1), true);
    } else if (kind == "newwindow") {
        delegate->createWebViewWithRequest(arg(1));
    } else if (kind == "script") {
        delegate->scriptCall(arg(1), arg(2));
    }
}

void KivWebHelperEngine::load(const std::string &url)
{
    // The program's own schemes never reach the page: they are navigations
    // the wrapper turns into callbacks.
    for (const char *scheme : {"kiv", "kivmessage"})
        if (url.compare(0, std::strlen(scheme) + 1, std::string(scheme) + ":") == 0) {
            // The colon is part of the comparison, so "kivmessage:" is not taken for "kiv". The
            // returned policy is not needed, as nothing is loaded either way.
            if (delegate)
                delegate->decidePolicyForNavigation(scheme, url);
            return;
        }
    // Kept before the check, so that a refusal names this address in its report.
    lastURL = url;
    if (!loadable(url)) {
        fail("only file and http(s) addresses load: " + url);
        return;
    }
    if (ensureRunning())
        startLoad({"load", url});
}

void KivWebHelperEngine::startLoad(const std::vector<std::string> &command)
{
    // The deadline runs from the request, not from the helper's first
    // report: a helper that hangs before it says anything is given up too.
    loadDeadline = now_ms() + loadTimeoutMs;
    send(command);
}

void KivWebHelperEngine::reload()
{
    if (!running()) {
        // A helper that ended comes back with the page it showed.
        if (!lastURL.empty())
            load(lastURL);
        return;
    }
    startLoad({"reload"});
}

bool KivWebHelperEngine::search(const std::string &text, bool forward, bool, bool wrap)
{
    std::string answer;
    // Waits for the helper's answer; a missing or late one counts as not found.
    return ask({"search", forward ? "1" : "0", wrap ? "1" : "0", text}, answer) && answer == "1";
}

void KivWebHelperEngine::editingCommand(const char *name)
{
    send({"edit", name ? name : ""});
}

KivWebSelection KivWebHelperEngine::selection()
{
    KivWebSelection s;
    std::string answer;
    // Without an answer, or with one that does not begin with "1", the selection stays at its
    // defaults.
    if (!ask({"selection"}, answer) || answer.empty() || answer[0] != '1')
        return s;
    int hasRange = 0, type = 0, editable = 0, parent = 0, parentEditable = 0, text = 0;
    // All six numbers must be there. "1 3 1 0 0 1" gives a range in an editable node of type 3, no
    // parent element, and text that goes to rangeText because the type is not 1.
    if (std::sscanf(answer.c_str(), "%d %d %d %d %d %d", &hasRange, &type, &editable, &parent,
                    &parentEditable, &text) != 6)
        return s;
    s.hasRange = hasRange != 0;
    s.nodeType = type;
    s.editable = editable != 0;
    s.parentElement = parent != 0;
    s.parentEditable = parentEditable != 0;
    // The helper says only whether there is text; a selection of text can
    // always go to the clipboard as a string.
    (type == 1 ? s.elementText : s.rangeText) = text ? "x" : "";
    s.hasStringType = text != 0;
    return s;
}

void KivWebHelperEngine::installScriptObject(const std::string &name)
{
    send({"script", name});
}

void KivWebHelperEngine::scrollTo(double x, double y)
{
    send({"scroll", std::to_string(x), std::to_string(y)});
}

std::string KivWebHelperEngine::documentHTML()
{
    std::string answer;
    // An empty string stands both for an empty document and for no answer in time.
    return ask({"source"}, answer) ? answer : std::string();
}

void KivWebHelperEngine::loadHTML(const std::string &html)
{
    // The text itself is sent, so no address is checked, but the load runs under the same deadline
    // as one by address.
    if (ensureRunning())
        startLoad({"html", html});
}
