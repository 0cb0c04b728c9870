/*
 * Works out folder paths from the environment, the password database, user-dirs.dirs and /proc,
 * with nothing remembered between calls. The XDG lookups try the variable first and end at a
 * folder below the home, so they always give a path. Private folders are recognised by resolving
 * links on both sides before comparing, and are made one component at a time. Mount points are
 * searched by their last component and ranked by where they are mounted.
 */
#include "kernel/platform/user_folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool is_absolute(const char *p)
{
    return p && p[0] == '/';
}

// user-dirs.dirs writes values as "$HOME/Desktop" or "/abs/path", quoted.
std::string xdg_from_file(const std::string &key)
{
    std::string config = userfolders_appsupport();
    std::ifstream in(config + "/user-dirs.dirs");
    if (!in)
        return {};
    std::string wanted = "XDG_" + key + "_DIR=";
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // `wanted` ends in "=", so a longer key that begins alike does not match.
        if (line.compare(start, wanted.size(), wanted) != 0)
            continue;
        std::string value = line.substr(start + wanted.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With the home /home/me, "$HOME/Desktop" loses its first five characters and becomes
        // /home/me/Desktop.
        if (value.rfind("$HOME", 0) == 0)
            value = userfolders_home() + value.substr(5);
        // A relative or empty value is passed over and the search goes on, so the first usable
        // entry wins.
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return {};
}

// /proc/self/mounts escapes blanks and a few other bytes as \ooo.
std::string unescape_mount(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            std::string_view oct = s.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string_view::npos) {
                // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
                out += char((oct[0] - '0') * 64 + (oct[1] - '0') * 8 + (oct[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The lower number is preferred.
int mount_preference(const std::string &mp)
{
    if (mp.rfind("/media/", 0) == 0 || mp.rfind("/run/media/", 0) == 0)
        return 0;
    if (mp.rfind("/mnt/", 0) == 0)
        return 1;
    return 2;
}

} // namespace

const char *userfolders_bootvolume()
{
    return "Root";
}

std::string userfolders_home()
{
    const char *home = getenv("HOME");
    if (is_absolute(home))
        return home;
    struct passwd pw, *result = nullptr;
    char buf[4096];
    // The entry's strings lie in `buf`, so the home is copied into the returned string before the
    // buffer goes.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && is_absolute(result->pw_dir))
        return result->pw_dir;
    return "/";
}

std::string userfolders_xdg(const char *key, const char *fallback)
{
    std::string var = std::string("XDG_") + key + "_DIR";
    const char *env = getenv(var.c_str());
    if (is_absolute(env))
        return env;
    std::string fromfile = xdg_from_file(key);
    if (!fromfile.empty())
        return fromfile;
    std::string home = userfolders_home();
    // Keeps "/home/me/" from giving a doubled slash before the fallback.
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/" + fallback;
}

std::string userfolders_desktop()
{
    return userfolders_xdg("DESKTOP", "Desktop");
}

std::string userfolders_documents()
{
    return userfolders_xdg("DOCUMENTS", "Documents");
}

namespace
{

// An XDG base folder: the variable when it is absolute, else the folder of
// that name in the home.
std::string xdg_base(const char *variable, const char *fallback)
{
    const char *env = getenv(variable);
    if (is_absolute(env))
        return env;
    std::string home = userfolders_home();
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/" + fallback;
}

} // namespace

std::string userfolders_appsupport()
{
    return xdg_base("XDG_CONFIG_HOME", ".config");
}

std::string userfolders_cache()
{
    return xdg_base("XDG_CACHE_HOME", ".cache");
}

namespace
{

// `path` with its links and "." and ".." resolved as far as it exists, so
// that two spellings of one folder compare equal.
std::string resolved(const std::string &path)
{
    std::string head = path, tail;
    for (;;) {
        char buf[PATH_MAX];
        // Components move from `head` to `tail` until the rest exists: for "/a/b/c" where only /a
        // exists, `tail` grows to "/b/c" and is put behind the resolved /a. When no part below the
        // root resolves, the path comes back as given.
        if (realpath(head.c_str(), buf))
            return std::string(buf) + tail;
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return path;
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
}

bool inside(const std::string &path, const std::string &folder)
{
    // The character after the prefix must be a slash, or /home/me/.cache2 would count as inside
    // /home/me/.cache.
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

bool userfolders_isprivate(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return false;
    const std::string p = resolved(path);
    return inside(p, resolved(userfolders_appsupport())) || inside(p, resolved(userfolders_cache()));
}

int userfolders_makeprivate(const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return EINVAL;
    // Runs up to and including the length, so that the last component, which has no slash behind
    // it, is made too: "/a/b" makes "/a" at 2 and "/a/b" at 4. Folders that exist are kept with
    // the mode they have.
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    // EEXIST is also what mkdir says of a plain file, so the end result is checked to be a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

std::string userfolders_shared()
{
    return "/usr/local/share";
}

std::string userfolders_executable()
{
    char buf[4096];
    // readlink writes no terminator; one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    return buf;
}

std::string userfolders_executable_dir()
{
    std::string exe = userfolders_executable();
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return {};
    // For a program directly in the root, cutting at the slash would leave an empty path.
    if (slash == 0)
        return "/";
    return exe.substr(0, slash);
}

const char *userfolders_bundleidentifier()
{
    return "com.verdalune.kiv";
}

std::string userfolders_mountpoint(const char *name)
{
    if (!name || !*name)
        return {};
    std::ifstream in("/proc/self/mounts");
    std::string line, best;
    int bestpref = 99;
    while (std::getline(in, line)) {
        size_t a = line.find(' ');
        if (a == std::string::npos)
            continue;
        size_t b = line.find(' ', a + 1);
        if (b == std::string::npos)
            continue;
        // The mount point is the second field of the line, between the first two blanks. It is
        // unescaped only after the split, because a blank inside it would otherwise look like the
        // field's end.
        std::string mp = unescape_mount(std::string_view(line).substr(a + 1, b - a - 1));
        if (mp == "/")
            continue;
        size_t slash = mp.rfind('/');
        if (slash == std::string::npos || mp.compare(slash + 1, std::string::npos, name) != 0)
            continue;
        int pref = mount_preference(mp);
        // Strictly less, so among equally ranked mount points the first one listed stays.
        if (pref < bestpref) {
            bestpref = pref;
            best = mp;
        }
    }
    return best;
}
