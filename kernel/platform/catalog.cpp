/*
 * Lists folders in batches and builds recursive copying and deleting on that listing. An iterator
 * from catalog_open is passed to catalog_next until it answers false, then released with
 * catalog_close. Copying and deleting look at each entry with lstat, so links inside a folder are
 * handled as links and not entered. Errors travel up as codes made from errno by fsref_oserror.
 */
#include "kernel/platform/catalog.h"

#include "kernel/platform/fsref.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct catalog_iterator {
    DIR *dir = nullptr;
    // Kept because readdir gives bare names, while lstat needs the full path.
    std::string path;
};

catalog_iterator *catalog_open(const char *syspath)
{
    if (!syspath)
        return nullptr;
    DIR *d = opendir(syspath);
    if (!d)
        return nullptr;
    auto *it = new catalog_iterator;
    it->dir = d;
    it->path = syspath;
    return it;
}

bool catalog_valid_utf8(const std::string &s)
{
    const auto *p = (const unsigned char *)s.data();
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned c = p[i];
        // The lead byte gives the sequence length; 0 marks a byte that cannot start a character,
        // such as a stray continuation byte.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > n)
            return false;
        // Keeps the lead byte's payload bits. For C3 A9 that is 3, and the loop adds 29 hex to
        // make E9, which is valid. C0 80 comes out as 0, below the minimum of 80 hex for two
        // bytes, and is refused.
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; k++) {
            if ((p[i + k] >> 6) != 2)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        static const uint32_t k_min[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < k_min[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

bool catalog_next(catalog_iterator *it, std::vector<catalog_entry> &batch, size_t max)
{
    batch.clear();
    if (!it || !it->dir)
        return false;
    // For the root the base is empty, so that names become "/usr" and not "//usr".
    std::string base = it->path == "/" ? std::string() : it->path;
    while (batch.size() < max) {
        errno = 0;
        struct dirent *e = readdir(it->dir);
        if (!e)
            break;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        std::string full = base + "/" + e->d_name;
        struct stat ls;
        if (lstat(full.c_str(), &ls) != 0)
            continue; // gone since readdir
        catalog_entry ce;
        ce.name = e->d_name;
        ce.link = S_ISLNK(ls.st_mode);
        struct stat st;
        // A link counts as a folder when its target is one; a dangling link does not.
        ce.folder = ce.link ? (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) : S_ISDIR(ls.st_mode);
        ce.valid_utf8 = catalog_valid_utf8(ce.name);
        ce.mtime = int64_t(ls.st_mtim.tv_sec);
        ce.size = uint64_t(ls.st_size);
        batch.push_back(std::move(ce));
    }
    // A last batch that is only partly filled still answers true; the next call then finds nothing
    // and answers false.
    return !batch.empty();
}

void catalog_close(catalog_iterator *it)
{
    if (!it)
        return;
    if (it->dir)
        closedir(it->dir);
    delete it;
}

namespace
{

bool excluded_path(const std::string &dst, const std::vector<std::string> &excluded)
{
    // An empty string is skipped, since it would be found in every path.
    for (const std::string &x : excluded)
        if (!x.empty() && dst.find(x) != std::string::npos)
            return true;
    return false;
}

int copy_file_bytes(const std::string &from, const std::string &to, mode_t mode)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fsref_oserror(errno);
    // O_EXCL makes the copy fail when the target exists, so no file is overwritten.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        int err = fsref_oserror(errno);
        close(in);
        return err;
    }
    char buf[65536];
    int err = 0;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            err = fsref_oserror(errno);
            break;
        }
        if (n == 0)
            break;
        // write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(out, buf + off, (size_t)(n - off));
            if (w < 0) {
                err = fsref_oserror(errno);
                break;
            }
            off += w;
        }
        if (err)
            break;
    }
    // Closing can report a write error that came late, so it counts as a failure unless an earlier
    // error is already held.
    if (close(out) != 0 && !err)
        err = fsref_oserror(errno);
    close(in);
    return err;
}

int copy_tree(const std::string &from, const std::string &to, const std::vector<std::string> &excluded)
{
    struct stat st;
    if (stat(from.c_str(), &st) != 0)
        return fsref_oserror(errno);
    // The owner's full access is added so that items can be created inside: a source folder with
    // mode 0555 asks for 0755.
    if (mkdir(to.c_str(), (st.st_mode & 07777) | 0700) != 0)
        return fsref_oserror(errno);
    catalog_iterator *it = catalog_open(from.c_str());
    if (!it)
        return fsref_oserror(errno);
    std::vector<catalog_entry> batch;
    int err = 0;
    while (!err && catalog_next(it, batch, 32)) {
        for (const catalog_entry &e : batch) {
            std::string src = from + "/" + e.name, dst = to + "/" + e.name;
            // An excluded folder is skipped with all its contents, since the copy never descends
            // into it.
            if (excluded_path(dst, excluded))
                continue;
            struct stat es;
            // Asks for the entry itself, because its folder flag follows links and would lead the
            // copy into a linked folder. An entry that has vanished is passed over.
            if (lstat(src.c_str(), &es) != 0)
                continue;
            if (S_ISLNK(es.st_mode)) {
                // The link's text is copied unchanged, so a relative target is resolved from the
                // new place.
                char target[4096];
                ssize_t n = readlink(src.c_str(), target, sizeof target - 1);
                if (n < 0 || symlink(std::string(target, (size_t)n).c_str(), dst.c_str()) != 0)
                    err = fsref_oserror(errno);
            } else if (S_ISDIR(es.st_mode)) {
                err = copy_tree(src, dst, excluded);
            } else if (S_ISREG(es.st_mode)) {
                // Entries of other kinds, such as sockets, pipes and devices, are left out without
                // an error.
                err = copy_file_bytes(src, dst, es.st_mode);
            }
            if (err)
                break;
        }
    }
    catalog_close(it);
    return err;
}

int delete_tree(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return fsref_oserror(errno);
    // A link is not a directory to lstat, so it is unlinked here and its target stays.
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0 ? 0 : fsref_oserror(errno);
    catalog_iterator *it = catalog_open(path.c_str());
    if (!it)
        return fsref_oserror(errno);
    std::vector<catalog_entry> batch;
    int err = 0;
    std::vector<std::string> names;
    // All names are gathered before the first deletion, so the folder does not change while it is
    // read and no directory stays open during the recursion.
    while (catalog_next(it, batch, 32))
        for (const catalog_entry &e : batch)
            names.push_back(e.name);
    catalog_close(it);
    for (const std::string &n : names) {
        int e = delete_tree(path + "/" + n);
        // An item that is already gone is no failure. Otherwise the first error is kept, and the
        // remaining items are still deleted.
        if (e && e != FSREF_ERR_NOTFOUND && !err)
            err = e;
    }
    if (rmdir(path.c_str()) != 0 && !err)
        err = fsref_oserror(errno);
    return err;
}

} // namespace

int catalog_copyfolder(const std::string &from, const std::string &to,
                       const std::vector<std::string> &excluded)
{
    int err = copy_tree(from, to, excluded);
    if (err) {
        struct stat st;
        if (lstat(to.c_str(), &st) == 0)
            delete_tree(to);
    }
    return err;
}

int catalog_deletefolder(const std::string &path)
{
    return delete_tree(path);
}

bool catalog_inside(const std::string &inner, const std::string &outer)
{
    if (inner == outer)
        return true;
    // The added slash keeps siblings apart: "/a/bc" is not inside "/a/b", but "/a/b/c" is. The
    // root already ends in one.
    std::string o = outer == "/" ? outer : outer + "/";
    return inner.compare(0, o.size(), o) == 0;
}
