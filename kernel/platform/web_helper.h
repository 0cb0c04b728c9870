// The real web view: a helper process ("kivwebhelper", beside the program)
// that runs one WebKitGTK view in an X window of its own, which the box's
// component embeds. The engine talks to it over a socket: commands go out at
// once, page events come back on a reader thread and are handed to the main
// thread through `post`, where the wrapper (the delegate) hears them. The
// few questions that need an answer (find steps, the selection, the page
// source) wait for it for one second at most, and commands never wait for
// the helper to read them (they queue, within a bound), so that a helper
// that hangs never freezes the window; a helper that stops reading is given
// up; a helper that ends, a load that never finishes
// and a frame above the size limit are reported to the wrapper as failed
// loads, and the next load or reload starts a fresh helper.
#pragma once

#include "kernel/platform/kivweb.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

class KivWebHelperEngine : public KivWebEngine
{
  public:
    using Post = std::function<void(std::function<void()>)>;
    explicit KivWebHelperEngine(Post post);
    ~KivWebHelperEngine() override;

    // The helper program: $KIV_WEBHELPER when set, else "kivwebhelper"
    // beside the running executable.
    static std::string helperPath();

    // Starts the helper; false when it cannot be started (the reason in
    // lastError()).
    bool start();
    bool running() const { return pid > 0 && !ended; }
    pid_t helperPid() const { return pid; }
    const std::string &lastError() const { return error; }
    // The helper's X window once it has told it, else 0; `onWindow` hears it
    // on the main thread (also after a restart).
    unsigned long plugWindow() const { return window; }
    std::function<void(unsigned long)> onWindow;
    // How long a main-frame load may take, from the request, before it is
    // given up (ms).
    void setLoadTimeout(int ms) { loadTimeoutMs = ms; }
    // How long the helper may leave what is sent to it unread before it is
    // given up (ms).
    void setStallTimeout(int ms) { stallTimeoutMs = ms; }

    // Only file, http(s) and the blank page load.
    static bool loadable(const std::string &url);

    void load(const std::string &url) override;
    void reload() override;
    bool search(const std::string &text, bool forward, bool caseSensitive, bool wrap) override;
    void editingCommand(const char *name) override;
    KivWebSelection selection() override;
    void installScriptObject(const std::string &name) override;
    void scrollTo(double x, double y) override;
    std::string documentHTML() override;
    void loadHTML(const std::string &html) override;
    void setHostWindow(unsigned long w) override { host = w; }
    unsigned long hostWindow() const override { return host; }

  private:
    struct Alive {
        std::atomic<bool> alive{true};
    };
    void stopHelper();
    bool send(const std::vector<std::string> &fields);
    void startLoad(const std::vector<std::string> &command);
    bool ask(const std::vector<std::string> &fields, std::string &answer);
    void readerLoop(int fd, std::shared_ptr<Alive> token);
    // Writes what the socket takes now of what is waiting; false when the
    // socket failed. Called with outMutex held.
    bool flushLocked();
    void giveUp(const std::string &why);
    void handle(const std::string &payload);
    void helperEnded(const std::string &why);
    void fail(const std::string &message);
    bool ensureRunning();

    Post post;
    std::shared_ptr<Alive> token;
    int fd = -1;
    pid_t pid = 0;
    bool ended = false;
    unsigned long window = 0;
    unsigned long host = 0;
    std::string error;
    std::string lastURL;
    std::thread reader;
    int loadTimeoutMs = 30000;
    std::atomic<long long> loadDeadline{0};
    // What the helper has not read yet: sends never wait for it, and a helper
    // that leaves too much unread, or leaves it for too long, is given up.
    std::mutex outMutex;
    std::string outq;
    std::atomic<bool> outPending{false};
    std::atomic<long long> stalledSince{0};
    int stallTimeoutMs = 5000;

    std::mutex replyMutex;
    std::condition_variable replyReady;
    bool hasReply = false;
    std::string reply;
};
