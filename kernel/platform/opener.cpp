#include "kernel/platform/opener.h"

#include "kiv_post.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

bool starts_with_nocase(const char *s, const char *prefix)
{
    return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

bool is_hex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// RFC 3986's unreserved, reserved and '%' characters; a shell's backquote,
// braces, quotes, spaces and control characters are none of them.
bool url_char(unsigned char c)
{
    if (c >= 0x80)
        return true;
    if (std::isalnum(c))
        return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

// Starts `argv` with the program found on PATH, its standard streams on
// /dev/null, none of the program's other descriptors, default signal
// handling and a session of its own (a terminal's Ctrl+C does not reach a
// browser it started). 0 and the child's id, or the error number.
int spawn(const std::vector<std::string> &args, pid_t *pid)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    const int rc = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// The child's exit status (a signal counts as 128 + its number); -1 when
// it cannot be waited for.
int wait_for(pid_t pid)
{
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The desktop opener's own exit codes, in words.
std::string opener_failure(int status)
{
    switch (status) {
    case 2:
        return "it names nothing that exists";
    case 3:
        return "the desktop has no program for it";
    default:
        return "the desktop's opener failed (status " + std::to_string(status) + ")";
    }
}

const char *const k_noopener = "no desktop opener is installed (\"xdg-open\" was not found)";

// Starts the opener on `what`; its child is reaped on a thread that says in
// the console when the opener failed.
int start_opener(const std::string &what, std::string *why)
{
    pid_t pid = 0;
    const int rc = spawn({"xdg-open", what}, &pid);
    if (rc != 0) {
        if (why)
            *why = rc == ENOENT ? k_noopener
                                : std::string("the desktop opener could not start: ") + std::strerror(rc);
        return -1;
    }
    std::thread([pid, what] {
        const int status = wait_for(pid);
        if (status > 0)
            error("%s could not be opened: %s", what.c_str(), opener_failure(status).c_str());
    }).detach();
    return 0;
}

// Whether a session bus is there to ask: asking without one would make the
// bus tools start a bus of their own.
bool session_bus()
{
    if (const char *a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a)
        return true;
    const char *run = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    return run && *run && ::stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Asks the file manager to show `url`: 0 when it answered, else nonzero.
int show_items(const std::string &url)
{
    // The address is percent-escaped, so it holds no quote, comma or
    // bracket that the tools' argument syntax would read.
    const std::vector<std::vector<std::string>> tools = {
        {"gdbus", "call", "--session", "--timeout", "5", "--dest", "org.freedesktop.FileManager1",
         "--object-path", "/org/freedesktop/FileManager1", "--method",
         "org.freedesktop.FileManager1.ShowItems", "['" + url + "']", "''"},
        {"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
         "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
         "org.freedesktop.FileManager1.ShowItems", "array:string:" + url, "string:"},
    };
    for (const auto &tool : tools) {
        pid_t pid = 0;
        const int rc = spawn(tool, &pid);
        if (rc == ENOENT)
            continue;
        return rc != 0 ? -1 : wait_for(pid);
    }
    return -1;
}

} // namespace

bool opener_wellformed_url(const char *url)
{
    if (!url)
        return false;
    const char *rest = nullptr;
    bool needs_host = false;
    if (starts_with_nocase(url, "http://")) {
        rest = url + 7;
        needs_host = true;
    } else if (starts_with_nocase(url, "https://")) {
        rest = url + 8;
        needs_host = true;
    } else if (starts_with_nocase(url, "file:")) {
        rest = url + 5;
    } else {
        return false;
    }
    if (needs_host && (*rest == 0 || std::strchr("/?#", *rest)))
        return false;
    for (const char *p = url; *p; p++) {
        if (!url_char(static_cast<unsigned char>(*p)))
            return false;
        if (*p == '%' && !(is_hex(p[1]) && is_hex(p[2])))
            return false;
    }
    return true;
}

std::string opener_fileurl(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c))
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int opener_open(const char *what, std::string *why)
{
    const std::string w = what ? what : "";
    if (w.empty() || w[0] != '/') {
        if (!opener_wellformed_url(w.c_str())) {
            if (why)
                *why = "\"" + w + "\" is not a well-formed http, https or file address";
            return -2;
        }
    } else if (::access(w.c_str(), F_OK) != 0) {
        if (why)
            *why = w + " does not exist";
        return -2;
    }
    return start_opener(w, why);
}

int opener_reveal(const char *path, std::string *why)
{
    std::string p = path ? path : "";
    struct stat st;
    if (p.empty() || p[0] != '/' || ::lstat(p.c_str(), &st) != 0) {
        if (why)
            *why = p.empty() || p[0] != '/' ? "\"" + p + "\" is not an absolute path" : p + " does not exist";
        return -2;
    }
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // The bus tools may wait for the file manager to start: the asking and
    // the fallback run beside the program.
    std::thread([p] {
        if (session_bus() && show_items(opener_fileurl(p)) == 0)
            return;
        const size_t slash = p.rfind('/');
        const std::string folder = slash == 0 ? "/" : p.substr(0, slash);
        std::string why;
        if (start_opener(folder, &why) != 0)
            error("%s cannot be shown: %s", p.c_str(), why.c_str());
    }).detach();
    return 0;
}
