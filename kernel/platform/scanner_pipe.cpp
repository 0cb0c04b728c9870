/*
 * Makes and finds a pair of FIFOs under a fixed name that two processes of one user each work out
 * from their environment. The making side prepares the folder, checks its owner, closes it to
 * others and replaces both FIFOs; the finding side checks again and changes nothing. Both start
 * from the same folder rule, so they meet only when they see the same environment.
 */
#include "kernel/platform/scanner_pipe.h"

#include "kernel/platform/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char *const k_base = "__KivPlugInScanner__";

// A folder (not a link) of this user that no one else may enter.
bool owned_private_folder(const std::string &path)
{
    // The mode test refuses any right of group or others: 0750 & 077 leaves 050.
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool owned_fifo(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

std::string scannerpipe_folder()
{
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/' && owned_private_folder(run))
        return std::string(run) + "/kiv-pluginscanner";
    return userfolders_cache() + "/Kiv/PlugInScanner";
}

std::string scannerpipe_make(std::string *why)
{
    const std::string folder = scannerpipe_folder();
    const auto fail = [&](const std::string &reason) {
        if (why)
            *why = reason;
        return std::string();
    };
    if (const int err = userfolders_makeprivate(folder))
        return fail(folder + " cannot be made: " + std::strerror(err));
    struct stat st;
    // userfolders_makeprivate accepts a folder that was already there and follows links, so kind
    // and owner are checked here, before the chmod.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return fail(folder + " is not a folder of this user");
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail(folder + " cannot be closed to others: " + std::strerror(errno));
    const std::string base = folder + "/" + k_base;
    for (const char *end : {"_in", "_out"}) {
        const std::string name = base + end;
        // mkfifo fails on a name that exists; ENOENT only means there was nothing to clear away.
        if (::unlink(name.c_str()) != 0 && errno != ENOENT)
            return fail(name + " cannot be removed: " + std::strerror(errno));
        if (::mkfifo(name.c_str(), 0600) != 0)
            return fail(name + " cannot be made: " + std::strerror(errno));
    }
    return base;
}

std::string scannerpipe_find()
{
    const std::string folder = scannerpipe_folder();
    const std::string base = folder + "/" + k_base;
    if (!owned_private_folder(folder) || !owned_fifo(base + "_in") || !owned_fifo(base + "_out"))
        return {};
    return base;
}
