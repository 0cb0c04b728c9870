/*
 * Turns absolute paths into references and answers questions about them from the disk. Making a
 * reference canonicalises the path, confirms the item with lstat and stores path, device and
 * inode; the parent and child calls build a path and go through the same maker. Later queries use
 * the stored path and stat it afresh, so they tell what is there now. System call failures are
 * translated from errno to file-layer codes in one place.
 */
#include "kernel/platform/fsref.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t k_epoch_delta = 2082844800LL;

bool fill(t_fsref *ref, const std::string &path)
{
    if (path.size() >= MAX_PATH_CHARS)
        return false;
    memcpy(ref->path, path.c_str(), path.size() + 1);
    return true;
}

// realpath() into a std::string; empty when the item does not exist.
std::string real(const std::string &path)
{
    char *r = realpath(path.c_str(), nullptr);
    if (!r)
        return {};
    std::string out(r);
    free(r);
    return out;
}

uint64_t birth_or_modified(const char *path, const struct stat &st)
{
    struct statx sx;
    // statx can succeed without a birth time where the file system records none, so the returned
    // mask is tested too; the modification time then stands in.
    if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return fsref_to1904(sx.stx_btime.tv_sec);
    return fsref_to1904(st.st_mtime);
}

} // namespace

int fsref_oserror(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return FSREF_ERR_NOTFOUND;
    case ENOTDIR:
        return FSREF_ERR_DIRNOTFOUND;
    case EACCES:
    case EPERM:
        return FSREF_ERR_ACCESS;
    case EROFS:
        return FSREF_ERR_WRITEPROTECT;
    case ENOSPC:
    case EDQUOT:
        return FSREF_ERR_DISKFULL;
    case EEXIST:
        return FSREF_ERR_DUPLICATE;
    case ENOTEMPTY:
    case EBUSY:
        return FSREF_ERR_BUSY;
    case ENAMETOOLONG:
    case EINVAL:
        return FSREF_ERR_BADNAME;
    default:
        // Errors without a case of their own, such as EMFILE from opening inotify, become a
        // general I/O error.
        return FSREF_ERR_IO;
    }
}

uint64_t fsref_to1904(int64_t unixseconds)
{
    // Unix time 0 becomes 2082844800; moments before 1904 would be negative and are clamped to 0.
    int64_t s = unixseconds + k_epoch_delta;
    return s < 0 ? 0 : (uint64_t)s;
}

int64_t fsref_from1904(uint64_t seconds1904)
{
    return (int64_t)seconds1904 - k_epoch_delta;
}

int fsref_make(const char *syspath, t_fsref *ref, int flags)
{
    if (!syspath || !ref || syspath[0] != '/' || strlen(syspath) >= MAX_PATH_CHARS)
        return FSREF_ERR_BADNAME;
    std::string path(syspath);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string canon;
    size_t slash = path.rfind('/');
    std::string last = path.substr(slash + 1);
    // A last "." or ".." has to be resolved even without the flag, since appended as it stands it
    // would leave a path that is not canonical.
    if ((flags & FSREF_RESOLVE) || path == "/" || last == "." || last == "..") {
        canon = real(path);
    } else {
        // Only the folder part is resolved here: for "/a/l", with l a link to "/b", the result is
        // "/a/l", while FSREF_RESOLVE gives "/b".
        std::string dir = real(slash == 0 ? std::string("/") : path.substr(0, slash));
        if (!dir.empty())
            canon = (dir == "/" ? dir : dir + "/") + last;
    }
    // An errno of 0 would translate to success, hence the fallback.
    if (canon.empty())
        return fsref_oserror(errno ? errno : ENOENT);
    struct stat st;
    if (lstat(canon.c_str(), &st) != 0)
        return fsref_oserror(errno);
    // Links can make the resolved path longer than the one given, so its length is checked again.
    // *ref is first written here, so a failed call leaves it unchanged.
    if (!fill(ref, canon))
        return FSREF_ERR_BADNAME;
    ref->dev = st.st_dev;
    ref->ino = st.st_ino;
    return 0;
}

int fsref_getinfo(const t_fsref *ref, fsref_info *info)
{
    struct stat st;
    if (!ref || !ref->path[0])
        return FSREF_ERR_BADNAME;
    if (lstat(ref->path, &st) != 0)
        return fsref_oserror(errno);
    *info = fsref_info{};
    info->link = S_ISLNK(st.st_mode);
    if (info->link) {
        // A link to a folder behaves as a folder for listing purposes, but
        // the link itself carries no size of its own.
        struct stat target;
        // A dangling link fails here and stays a non-folder.
        if (stat(ref->path, &target) == 0)
            info->folder = S_ISDIR(target.st_mode);
    } else {
        info->folder = S_ISDIR(st.st_mode);
        info->size = info->folder ? 0 : (uint64_t)st.st_size;
    }
    info->mode = st.st_mode;
    info->modified = fsref_to1904(st.st_mtime);
    info->accessed = fsref_to1904(st.st_atime);
    info->created = birth_or_modified(ref->path, st);
    return 0;
}

bool fsref_isfolder(const t_fsref *ref)
{
    struct stat st;
    // lstat does not follow links, so a link to a folder is no folder here, though fsref_getinfo
    // reports it as one.
    return ref && ref->path[0] && lstat(ref->path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool fsref_exists(const t_fsref *ref)
{
    struct stat st;
    return ref && ref->path[0] && lstat(ref->path, &st) == 0;
}

bool fsref_same(const t_fsref *a, const t_fsref *b)
{
    struct stat sa, sb;
    if (!a || !b || lstat(a->path, &sa) != 0 || lstat(b->path, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool fsref_isroot(const t_fsref *ref)
{
    return ref && strcmp(ref->path, "/") == 0;
}

int fsref_parent(const t_fsref *ref, t_fsref *parent)
{
    if (!ref || !ref->path[0])
        return FSREF_ERR_BADNAME;
    if (fsref_isroot(ref))
        return FSREF_ERR_NOTFOUND;
    std::string p(ref->path);
    size_t slash = p.rfind('/');
    std::string up = slash == 0 ? std::string("/") : p.substr(0, slash);
    return fsref_make(up.c_str(), parent, 0);
}

const char *fsref_name(const t_fsref *ref)
{
    if (fsref_isroot(ref))
        return ref->path;
    // The result points into ref->path, so it lasts only as long as the reference keeps its path.
    const char *slash = strrchr(ref->path, '/');
    return slash ? slash + 1 : ref->path;
}

int fsref_childpath(const t_fsref *folder, const char *name, std::string &out)
{
    if (!folder || !folder->path[0] || !name)
        return FSREF_ERR_BADNAME;
    if (name[0] == '/')
        return FSREF_ERR_BADNAME;
    // Walk the components lexically: a ".." may step back only over
    // components the name itself added, never above the folder.
    std::vector<std::string> parts;
    const char *p = name;
    while (*p) {
        const char *e = strchr(p, '/');
        size_t n = e ? (size_t)(e - p) : strlen(p);
        std::string comp(p, n);
        if (comp == "..") {
            // In "/x", the name "a/../b" gives "/x/b", while "a/../../b" finds parts empty at the
            // second ".." and fails.
            if (parts.empty())
                return FSREF_ERR_BADNAME;
            parts.pop_back();
        } else if (!comp.empty() && comp != ".") {
            parts.push_back(comp);
        }
        p += n;
        if (*p == '/')
            p++;
    }
    out = folder->path;
    for (const std::string &c : parts) {
        if (out.back() != '/')
            out += '/';
        out += c;
    }
    if (out.size() >= MAX_PATH_CHARS)
        return FSREF_ERR_BADNAME;
    return 0;
}

int fsref_child(const t_fsref *folder, const char *name, t_fsref *out, int flags)
{
    std::string path;
    int err = fsref_childpath(folder, name, path);
    if (err)
        return err;
    return fsref_make(path.c_str(), out, flags);
}

int fsref_setdates(const t_fsref *ref, const uint64_t *modified, const uint64_t *accessed)
{
    if (!ref || !ref->path[0])
        return FSREF_ERR_BADNAME;
    struct timespec ts[2];
    // utimensat takes the access time first, then the modification time; UTIME_OMIT leaves a date
    // as it is.
    ts[0].tv_nsec = accessed ? 0 : UTIME_OMIT;
    ts[0].tv_sec = accessed ? fsref_from1904(*accessed) : 0;
    ts[1].tv_nsec = modified ? 0 : UTIME_OMIT;
    ts[1].tv_sec = modified ? fsref_from1904(*modified) : 0;
    if (utimensat(AT_FDCWD, ref->path, ts, AT_SYMLINK_NOFOLLOW) != 0)
        return fsref_oserror(errno);
    return 0;
}
