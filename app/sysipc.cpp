// The interprocess primitives. Children are started with posix_spawn from an
// argument vector, never through a shell, so no argument text can become a
// command of its own.
#include "app/sysipc.h"

#include "app/kivremote.h"

#include "kiv_attributes.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

extern char **environ;

struct _sysshmem {
    long size;
    void *ptr;
    int fd;
};

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// POSIX names begin with one slash.
std::string ipcname(const char *name)
{
    std::string n = name ? name : "";
    return n.empty() || n[0] != '/' ? "/" + n : n;
}

std::string resolve(const char *path)
{
    if (!path || !path[0])
        return {};
    std::string p(path, strnlen(path, 2048));
    return p;
}

// ---------------------------------------------------------------- sysprocesswatcher

struct t_watcher {
    t_object ob;
    t_atom_long pid;
    t_sysprocess_callback callback;
    void *data;
    std::atomic<bool> *stop;
    std::thread *thread;
};
t_kivclass *s_watcher = nullptr;

void *watcher_new(void)
{
    return object_alloc(s_watcher);
}

void watcher_free(t_watcher *x)
{
    if (x->stop)
        *x->stop = true;
    if (x->thread && x->thread->joinable())
        x->thread->join();
    delete x->thread;
    delete x->stop;
}

// ---------------------------------------------------------------- namedpipewrapper

struct t_pipe {
    t_object ob;
    juce::NamedPipe *pipe;
};
t_kivclass *s_pipe = nullptr;

void *pipe_new(void)
{
    auto *x = static_cast<t_pipe *>(object_alloc(s_pipe));
    if (x)
        x->pipe = new juce::NamedPipe;
    return x;
}
void pipe_free(t_pipe *x)
{
    delete x->pipe;
}
t_atom_long pipe_createnewpipe(t_pipe *x, const char *name)
{
    x->pipe->close();
    return name && x->pipe->createNewPipe(name, false) ? 0 : -1;
}
t_atom_long pipe_openexisting(t_pipe *x, const char *name)
{
    return name && x->pipe->openExisting(name) ? 0 : -1;
}
t_atom_long pipe_isopen(t_pipe *x)
{
    return x->pipe->isOpen() ? 1 : 0;
}
t_atom_long pipe_close(t_pipe *x)
{
    if (!x->pipe->isOpen())
        return -1;
    x->pipe->close();
    return 0;
}
t_atom_long pipe_write(t_pipe *x, const char *data, long length, long timeout)
{
    if (!x->pipe->isOpen() || !data)
        return 0;
    return x->pipe->write(data, static_cast<int>(length), static_cast<int>(timeout));
}
t_atom_long pipe_read(t_pipe *x, char *buffer, long length, long timeout)
{
    if (!x->pipe->isOpen() || !buffer)
        return -1;
    return x->pipe->read(buffer, static_cast<int>(length), static_cast<int>(timeout));
}
// A line feed or a zero byte ends the line; a read that times out is retried.
struct t_pipesource {
    juce::NamedPipe *pipe;
    int timeout;
};
long pipe_nextbyte(void *source, char *c)
{
    auto *s = static_cast<t_pipesource *>(source);
    return s->pipe->read(c, 1, s->timeout);
}
t_atom_long pipe_readline(t_pipe *x, char **line, long *length, long timeout)
{
    if (!x->pipe->isOpen())
        return -1;
    t_pipesource source{x->pipe, static_cast<int>(timeout)};
    return kivremote_collectline(pipe_nextbyte, &source, true, line, length);
}

} // namespace

// ---------------------------------------------------------------- semaphores

t_kiv_err syssem_create(t_syssem *handle, const char *name, long, long value)
{
    if (!handle || !name)
        return -1;
    const std::string n = ipcname(name);
    sem_unlink(n.c_str());
    sem_t *s = sem_open(n.c_str(), O_CREAT, 0600, static_cast<unsigned>(value < 0 ? 0 : value));
    *handle = s == SEM_FAILED ? nullptr : s;
    return *handle ? 0 : -1;
}

t_kiv_err syssem_open(t_syssem *handle, const char *name)
{
    if (!handle || !name)
        return -1;
    sem_t *s = sem_open(ipcname(name).c_str(), 0);
    *handle = s == SEM_FAILED ? nullptr : s;
    return *handle ? 0 : -1;
}

t_kiv_err syssem_close(t_syssem handle)
{
    return !handle ? 0 : sem_close(handle) == 0 ? 0 : -1;
}
t_kiv_err syssem_wait(t_syssem handle)
{
    return handle && sem_wait(handle) == 0 ? 0 : -1;
}
t_kiv_err syssem_trywait(t_syssem handle)
{
    return handle && sem_trywait(handle) == 0 ? 0 : -1;
}
t_kiv_err syssem_post(t_syssem handle)
{
    return handle && sem_post(handle) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- shared memory

t_kiv_err sysshmem_alloc(t_sysshmem **record, const char *name, long size, long flags)
{
    if (!record || !name || size < 0)
        return -1;
    *record = nullptr;
    const std::string n = ipcname(name);
    const bool readonly = flags & 1;
    int fd = -1;
    if (size > 0) {
        shm_unlink(n.c_str());
        fd = shm_open(n.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd >= 0 && ftruncate(fd, size) != 0) {
            close(fd);
            return -1;
        }
    } else {
        fd = shm_open(n.c_str(), readonly ? O_RDONLY : O_RDWR, 0600);
    }
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return -1;
    }
    void *p = mmap(nullptr, static_cast<size_t>(st.st_size), readonly ? PROT_READ : PROT_READ | PROT_WRITE,
                   MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return -1;
    }
    *record = new _sysshmem{static_cast<long>(st.st_size), p, fd};
    return 0;
}

t_kiv_err sysshmem_open(t_sysshmem **record, const char *name, long flags)
{
    return sysshmem_alloc(record, name, 0, flags);
}

t_kiv_err sysshmem_close(t_sysshmem *record)
{
    if (!record)
        return -1;
    bool ok = munmap(record->ptr, static_cast<size_t>(record->size)) == 0;
    ok = close(record->fd) == 0 && ok;
    delete record;
    return ok ? 0 : -1;
}

long sysshmem_getsize(t_sysshmem *record)
{
    return record ? record->size : 0;
}
void *sysshmem_getptr(t_sysshmem *record)
{
    return record ? record->ptr : nullptr;
}

// ---------------------------------------------------------------- processes

std::vector<std::string> sysprocess_splitarguments(const char *text, bool *overflow)
{
    std::vector<std::string> out;
    if (overflow)
        *overflow = false;
    if (!text)
        return out;
    std::string cur;
    bool quoted = false, started = false;
    auto finish = [&]() -> bool {
        if (started && !cur.empty()) {
            if (out.size() == 14) {
                if (overflow)
                    *overflow = true;
                return false;
            }
            out.push_back(cur);
        }
        cur.clear();
        started = false;
        return true;
    };
    for (const char *p = text; *p; ++p) {
        if (*p == '\\' && p[1] == ' ' && !quoted) {
            cur.push_back(' ');
            started = true;
            ++p;
        } else if (*p == '"' && (p == text || p[-1] != '\\')) {
            if (quoted) {
                quoted = false;
                started = true;
                if (!finish())
                    return out;
            } else {
                quoted = true;
                started = true;
            }
        } else if (*p == ' ' && !quoted) {
            if (!finish())
                return out;
        } else {
            cur.push_back(*p);
            started = true;
        }
    }
    finish();
    return out;
}

long sysprocess_launch(const char *path, const char *arguments)
{
    return sysprocess_launch_withflags(path, arguments, 0);
}

long sysprocess_launch_withflags(const char *path, const char *arguments, long)
{
    const std::string exe = resolve(path);
    if (exe.empty())
        return 0;
    bool overflow = false;
    std::vector<std::string> args = sysprocess_splitarguments(arguments, &overflow);
    if (overflow)
        error("sysprocess_launch: too many arguments, skipping %s\n", arguments);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(exe.c_str()));
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

t_kiv_err sysprocess_kill(long pid)
{
    if (pid <= 0 || kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        return -1;
    // The killed child may take a moment to become reapable on a busy
    // machine; a watcher of the process may have reaped it first, which
    // leaves nothing to wait for.
    for (int i = 0; i < 2000; ++i) {
        const pid_t r = waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

long sysprocess_isrunning_with_returnvalue(long pid, long *status)
{
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return 0;
    int st = 0;
    const pid_t r = waitpid(static_cast<pid_t>(pid), &st, WNOHANG);
    if (r == pid) {
        if (status)
            *status = st;
        return 0;
    }
    return 1;
}

long sysprocess_isrunning(long pid)
{
    return sysprocess_isrunning_with_returnvalue(pid, nullptr);
}

t_object *sysprocesswatcher_new(long pid, t_sysprocess_callback callback, void *data)
{
    sysipc_initclass();
    auto *x = static_cast<t_watcher *>(object_new(gensym("nobox"), gensym("sysprocesswatcher")));
    if (!x)
        return nullptr;
    x->pid = pid;
    x->callback = callback;
    x->data = data;
    x->stop = new std::atomic<bool>(false);
    x->thread = new std::thread([x] {
        while (!*x->stop) {
            if (!sysprocess_isrunning(static_cast<long>(x->pid))) {
                if (x->callback && !*x->stop)
                    x->callback(x->data);
                return;
            }
            for (int i = 0; i < 10 && !*x->stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    return &x->ob;
}

t_kiv_err sysprocess_activate(long pid)
{
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return -1;
    // Only this process's own windows can be raised without a window manager's help.
    if (pid == getpid() && juce::MessageManager::getInstanceWithoutCreating())
        juce::Process::makeForegroundProcess();
    return 0;
}

t_kiv_err sysprocess_getpath(long pid, char **text)
{
    if (!text || pid <= 0)
        return -1;
    char buf[2048];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return -1;
    buf[n] = 0;
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (!out)
        return -1;
    std::memcpy(out, buf, static_cast<size_t>(n + 1));
    *text = out;
    return 0;
}

long sysprocess_getid(const char *path)
{
    const std::string want = resolve(path);
    if (want.empty())
        return 0;
    DIR *d = opendir("/proc");
    if (!d)
        return 0;
    long found = 0;
    while (dirent *e = readdir(d)) {
        const long pid = std::atol(e->d_name);
        char *exe = nullptr;
        if (pid <= 0 || sysprocess_getpath(pid, &exe) != 0)
            continue;
        const bool same = want == exe;
        sysmem_freeptr(exe);
        if (same) {
            found = pid;
            break;
        }
    }
    closedir(d);
    return found;
}

long sysprocess_getcurrentid(void)
{
    return getpid();
}

long sysprocess_isfront(void)
{
    return juce::MessageManager::getInstanceWithoutCreating() && juce::Process::isForegroundProcess() ? 1 : 0;
}

// The machine's word size stands for the process's CPU type: every process
// on this system runs the machine's own instruction set.
long sysprocess_fitsarch(long pid)
{
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return 0;
    utsname u{};
    if (uname(&u) != 0)
        return 0;
    const std::string m = u.machine;
    return m.find("64") != std::string::npos ? 0x01000000 : 0;
}

void sysipc_initclass(void)
{
    if (s_watcher)
        return;
    t_kivclass *w =
        class_new("sysprocesswatcher", M(watcher_new), M(watcher_free), sizeof(t_watcher), nullptr, 0);
    class_addattr(w, attr_offset_new("pid", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_watcher, pid))));
    class_register(gensym("nobox"), w);
    s_watcher = w;
    t_kivclass *p = class_new("namedpipewrapper", M(pipe_new), M(pipe_free), sizeof(t_pipe), nullptr, 0);
    class_addmethod(p, M(pipe_createnewpipe), "createnewpipe", A_CANT, 0);
    class_addmethod(p, M(pipe_openexisting), "openexisting", A_CANT, 0);
    class_addmethod(p, M(pipe_isopen), "isopen", A_CANT, 0);
    class_addmethod(p, M(pipe_close), "close", A_CANT, 0);
    class_addmethod(p, M(pipe_write), "write", A_CANT, 0);
    class_addmethod(p, M(pipe_read), "read", A_CANT, 0);
    class_addmethod(p, M(pipe_readline), "readline", A_CANT, 0);
    class_register(gensym("nobox"), p);
    s_pipe = p;
}
