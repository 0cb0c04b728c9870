/*
 * Answers questions about the running process and its machine by asking the system anew on each
 * call: uname for names, sysconf for counts, and /proc/self for what belongs to the process. No
 * result is cached and no state is shared, so the functions may be called in any order. A source
 * that cannot be read gives an empty text or list, a zero, one processor or a version not marked
 * as known.
 */
#include "kernel/platform/procinfo.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/utsname.h>
#include <unistd.h>

extern char **environ;

namespace
{

// Read to the end instead of by size, since files under /proc report a size of zero. A file that
// cannot be opened gives an empty string.
std::string read_whole(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool uname_of(utsname &u)
{
    return uname(&u) == 0;
}

} // namespace

procinfo_osversion procinfo_parse_release(const char *release)
{
    procinfo_osversion v;
    if (!release)
        return v;
    long parts[3] = {0, 0, 0};
    const char *p = release;
    int i = 0;
    for (; i < 3; i++) {
        // The test for a digit keeps strtol from taking blanks or a sign: "6.x" stops here with 6
        // kept and the rest 0.
        if (*p < '0' || *p > '9')
            break;
        char *end = nullptr;
        long n = std::strtol(p, &end, 10);
        parts[i] = n < 0 ? 0 : n;
        p = end;
        if (*p != '.') {
            // Counts the number just read; without it a bare "6" would leave i at 0 and pass for
            // unknown.
            i++;
            break;
        }
        p++;
    }
    if (i == 0)
        return v;
    v.major = parts[0];
    v.minor = parts[1];
    v.patch = parts[2];
    v.known = true;
    return v;
}

procinfo_osversion procinfo_osversion_get()
{
    utsname u;
    if (!uname_of(u))
        return {};
    return procinfo_parse_release(u.release);
}

std::string procinfo_sysname()
{
    utsname u;
    return uname_of(u) ? u.sysname : "";
}

std::string procinfo_release()
{
    utsname u;
    return uname_of(u) ? u.release : "";
}

std::string procinfo_machine()
{
    utsname u;
    return uname_of(u) ? u.machine : "";
}

std::string procinfo_hostname()
{
    char name[HOST_NAME_MAX + 1];
    if (gethostname(name, sizeof name) != 0)
        return "";
    // gethostname need not end a name that it had to cut.
    name[HOST_NAME_MAX] = 0;
    return name;
}

long procinfo_pid()
{
    return long(getpid());
}

std::string procinfo_processname()
{
    std::string comm = read_whole("/proc/self/comm");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r'))
        comm.pop_back();
    if (!comm.empty())
        return comm;
    std::string exe = procinfo_executable();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

long procinfo_processorcount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? n : 1;
}

int64_t procinfo_physicalmemory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    // Widened before multiplying, so that a 32-bit long cannot overflow.
    return int64_t(pages) * int64_t(size);
}

std::vector<std::string> procinfo_arguments()
{
    std::vector<std::string> out;
    std::string all = read_whole("/proc/self/cmdline");
    size_t start = 0;
    // Each argument ends in a NUL, so "a\0\0b\0" gives "a", "" and "b", with no extra entry after
    // the last NUL.
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> procinfo_environment()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (char **e = environ; e && *e; e++) {
        const char *eq = std::strchr(*e, '=');
        if (!eq || eq == *e)
            continue;
        out.emplace_back(std::string(*e, size_t(eq - *e)), std::string(eq + 1));
    }
    return out;
}

std::string procinfo_executable()
{
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return "";
    buf[n] = 0;
    return buf;
}
