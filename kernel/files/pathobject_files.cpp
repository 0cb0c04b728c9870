// Files inside a path object: information, dates, opening and creating,
// renaming, deleting, copying, moving and making folders.

#include "kernel/files/path_internal.h"
#include "kernel/files/sysfile_internal.h"
#include "kiv_symbols.h"
#include "kernel/platform/filetypes.h"
#include "kernel/platform/fsref.h"
#include "kernel/platform/user_folders.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

const t_fourcc k_creator = KIV_FOURCC('k', 'i', 'v', '2');
const t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');

// The item `name` of the folder (the folder itself for an empty name).
int lookup(const t_pathobject *po, const char *name, t_fsref *item, int flags)
{
    if (!po || !item)
        return -1;
    if (!name || !*name) {
        *item = po->ref;
        return fsref_exists(item) ? 0 : FSREF_ERR_NOTFOUND;
    }
    return fsref_child(&po->ref, name, item, flags);
}

// A plain name for a new item: no separator, not "." or "..".
bool plain_name(const char *name)
{
    return name && *name && !strchr(name, '/') && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
           strlen(name) < MAX_FILENAME_CHARS;
}

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name_of(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// Whether a save's temporary is at least this old: a writer holds a lock
// on its temporary from just after making it, and this covers that moment
// (and the last one after a copy closes its temporary and renames it).
constexpr time_t k_stale_seconds = 2;

// Removes the temporaries that earlier saves of `base` in `dir` left when
// they were killed during their write: those no writer holds locked, old
// enough not to be one being made. Another save's temporary at work stays.
void remove_stale_temps(const std::string &dir, const std::string &base)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = "." + base + ".kivsave-";
    const time_t now = time(nullptr);
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos)
            continue;
        const std::string path = (dir == "/" ? std::string() : dir) + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st, now_st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + k_stale_seconds < now &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &now_st) == 0 &&
            now_st.st_ino == st.st_ino && now_st.st_dev == st.st_dev)
            unlink(path.c_str());
        close(fd);
    }
    closedir(d);
}

// A new hidden file beside `target`, locked for as long as it is open; its
// descriptor, or -1 with errno set. In the user's own folders it is closed
// to others (`isprivate` says so), elsewhere the usual mode less the umask.
int make_temp_beside(const std::string &target, std::string &temp, bool *isprivate = nullptr)
{
    static thread_local std::mt19937_64 s_rng{std::random_device{}()};
    std::string dir = folder_of(target);
    std::string base = name_of(target);
    remove_stale_temps(dir, base);
    const bool mine = userfolders_isprivate(dir);
    if (isprivate)
        *isprivate = mine;
    for (int attempt = 0; attempt < 64; attempt++) {
        char suffix[24];
        snprintf(suffix, sizeof suffix, ".kivsave-%06llx", (unsigned long long)(s_rng() & 0xffffff));
        temp = (dir == "/" ? std::string() : dir) + "/." + base + suffix;
        if (temp.size() >= MAX_PATH_CHARS) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mine ? 0600 : 0666);
        if (fd >= 0)
            flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool copy_bytes(int from, int to)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// The next new file takes the type and creator of this one.
struct existing_file {
    std::string name;
    int16_t path = 0;
};
existing_file s_existing;
long s_notypeinfo = 0;

bool remembered_info(t_fourcc *type, t_fourcc *creator)
{
    if (s_existing.name.empty())
        return false;
    t_pathobject po;
    t_fsref item;
    if (pathobject_frompath(&po, s_existing.path) != 0 ||
        lookup(&po, s_existing.name.c_str(), &item, FSREF_RESOLVE))
        return false;
    filetypes_get(item.path, type, creator);
    return true;
}

// Copies a file (or a link as a link) to a temporary item beside `target`
// and renames it over the target.
int copy_file_replacing(const std::string &source, const std::string &target)
{
    struct stat st;
    if (lstat(source.c_str(), &st) != 0)
        return fsref_oserror(errno);
    std::string temp;
    if (S_ISLNK(st.st_mode)) {
        char buf[MAX_PATH_CHARS];
        ssize_t n = readlink(source.c_str(), buf, sizeof buf - 1);
        if (n < 0)
            return fsref_oserror(errno);
        buf[n] = 0;
        int fd = make_temp_beside(target, temp);
        if (fd < 0)
            return fsref_oserror(errno);
        close(fd);
        unlink(temp.c_str());
        if (symlink(buf, temp.c_str()) != 0)
            return fsref_oserror(errno);
    } else {
        int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fsref_oserror(errno);
        int out = make_temp_beside(target, temp);
        if (out < 0) {
            int err = errno;
            close(in);
            return fsref_oserror(err);
        }
        bool ok = copy_bytes(in, out) && fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0;
        int err = errno;
        close(in);
        if (close(out) != 0)
            ok = false;
        if (!ok) {
            unlink(temp.c_str());
            return fsref_oserror(err ? err : EIO);
        }
        filetypes_copy(source.c_str(), temp.c_str());
    }
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(target, ec)))
        fs::remove_all(target, ec);
    if (rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        unlink(temp.c_str());
        return fsref_oserror(err);
    }
    return 0;
}

int copy_item_replacing(const std::string &source, const std::string &target)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(source, ec);
    if (ec)
        return FSREF_ERR_NOTFOUND;
    if (!fs::is_directory(st))
        return copy_file_replacing(source, target);
    // A folder is copied whole under a temporary name first, so that a
    // failed copy never leaves the target half replaced.
    std::string temp;
    int fd = make_temp_beside(target, temp);
    if (fd < 0)
        return fsref_oserror(errno);
    close(fd);
    unlink(temp.c_str());
    fs::copy(source, temp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(temp, ec);
        return FSREF_ERR_IO;
    }
    fs::remove_all(target, ec);
    if (rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        fs::remove_all(temp, ec);
        return fsref_oserror(err);
    }
    return 0;
}

// Where copying or moving name from po into dest puts it: under newname, or
// under its own name when newname is empty.
t_kiv_err transfer_target(const t_pathobject *po, const char *name, const t_pathobject *dest, const char *newname,
                          t_fsref *item, std::string &target)
{
    if (!dest || lookup(po, name, item, 0) != 0)
        return -1;
    const char *to = newname && *newname ? newname : fsref_name(item);
    if (!plain_name(to))
        return FSREF_ERR_BADNAME;
    if (fsref_childpath(&dest->ref, to, target) != 0)
        return FSREF_ERR_BADNAME;
    return 0;
}

} // namespace

void path_setexistingfile(const char *name, int16_t id)
{
    s_existing.name = name ? name : "";
    s_existing.path = s_existing.name.empty() ? 0 : id;
}

void path_setnotypeinfo(long flag)
{
    s_notypeinfo = flag ? 1 : 0;
}

long path_getnotypeinfo(void)
{
    return s_notypeinfo;
}

t_kiv_err pathobject_getfileref_name(t_pathobject *po, t_fileref *ref, const char *name)
{
    t_fsref item;
    if (!ref || lookup(po, name, &item, FSREF_RESOLVE) != 0)
        return -1;
    if (!name || !*name)
        return fileref_fromfsref_catinfo(ref, &item, nullptr, gensym(fsref_name(&item)), nullptr);
    char last[MAX_PATH_CHARS];
    path_lastname(name, last);
    // A name with subfolders lies in the last of them, not in `po`.
    t_pathobject *folder = strchr(name, '/') ? nullptr : po;
    return fileref_fromfsref_catinfo(ref, &item, nullptr, gensym(last), folder);
}

t_kiv_err pathobject_getfileinfo(t_pathobject *po, const char *name, t_fileinformation *info,
                                 const t_fourcc *types, long count, long sniff)
{
    if (!info)
        return -1;
    memset(info, 0, sizeof *info);
    t_fsref item, link;
    if (lookup(po, name, &link, 0) != 0 || lookup(po, name, &item, FSREF_RESOLVE) != 0)
        return -1;
    fsref_info li, ii;
    if (fsref_getinfo(&link, &li) != 0 || fsref_getinfo(&item, &ii) != 0)
        return -1;
    if (!ii.folder) {
        filetypes_get(item.path, &info->type, &info->creator);
        if (count > 0 && types) {
            bool listed = false;
            for (long i = 0; i < count; i++)
                listed = listed || types[i] == info->type;
            if (!listed)
                info->type = 0;
        }
    }
    if (!info->type) {
        if (count > 0 && types) {
            t_fourcc t = filetypes_typefromsuffix(name);
            for (long i = 0; i < count && t; i++)
                if (types[i] == t)
                    info->type = t;
        } else {
            t_fileref ref;
            if (fileref_fromfsref_catinfo(&ref, &item, nullptr, gensym(fsref_name(&item)), nullptr) == 0)
                info->type = fileref_getfiletype(&ref, sniff);
        }
    }
    if (ii.folder)
        info->flags |= PATH_FILEINFO_FOLDER;
    else if (li.link)
        info->flags |= PATH_FILEINFO_ALIAS;
    if (ii.folder && filetypes_ispackagename(fsref_name(&item), nullptr))
        info->flags |= PATH_FILEINFO_PACKAGE;
    return 0;
}

t_kiv_err pathobject_setfileinfo(t_pathobject *po, const char *name, const t_fileinformation *info)
{
    t_fsref item;
    if (!info || lookup(po, name, &item, FSREF_RESOLVE) != 0)
        return -1;
    // A link is this platform's alias; the alias mark has no place to go.
    return filetypes_set(item.path, info->type, info->creator) == 0 ? 0 : -1;
}

t_kiv_err pathobject_getfiledatesandsize(t_pathobject *po, const char *name, uint64_t *created,
                                         uint64_t *modified, uint64_t *accessed, uint64_t *size)
{
    uint64_t *outs[] = {created, modified, accessed, size};
    for (uint64_t *o : outs)
        if (o)
            *o = 0;
    t_fsref item;
    fsref_info info;
    if (lookup(po, name, &item, FSREF_RESOLVE) != 0 || fsref_getinfo(&item, &info) != 0)
        return -1;
    if (created)
        *created = info.created;
    if (modified)
        *modified = info.modified;
    if (accessed)
        *accessed = info.accessed;
    if (size)
        *size = info.size;
    return 0;
}

t_kiv_err pathobject_getmoddate(t_pathobject *po, uint64_t *date)
{
    return pathobject_getfiledatesandsize(po, nullptr, nullptr, date, nullptr, nullptr);
}

t_kiv_err pathobject_getfilemoddate(t_pathobject *po, const char *name, uint64_t *date)
{
    return pathobject_getfiledatesandsize(po, name, nullptr, date, nullptr, nullptr);
}

t_kiv_err pathobject_getfilecreationdate(t_pathobject *po, const char *name, uint64_t *date)
{
    return pathobject_getfiledatesandsize(po, name, date, nullptr, nullptr, nullptr);
}

t_kiv_err pathobject_getfilesize(t_pathobject *po, const char *name, uint64_t *size)
{
    return pathobject_getfiledatesandsize(po, name, nullptr, nullptr, nullptr, size);
}

t_kiv_err pathobject_setfilemoddate(t_pathobject *po, const char *name, uint64_t date)
{
    t_fsref item;
    if (lookup(po, name, &item, FSREF_RESOLVE) != 0)
        return -1;
    return fsref_setdates(&item, &date, nullptr) == 0 ? 0 : -1;
}

t_kiv_err pathobject_openfile(t_pathobject *po, const char *name, t_filestruct **fh, long perm)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    t_fsref item;
    if (!name || !*name || lookup(po, name, &item, FSREF_RESOLVE) != 0 || fsref_isfolder(&item))
        return -1;
    int mode = perm == PATH_WRITE_PERM ? O_WRONLY : perm == PATH_RW_PERM ? O_RDWR : O_RDONLY;
    // The file may have gone since it was looked up; open reports that.
    int fd = open(item.path, mode | O_CLOEXEC);
    if (fd < 0)
        return fsref_oserror(errno);
    *fh = sysfile_fromfd(fd, 0);
    return *fh ? 0 : -4;
}

t_kiv_err pathobject_createfile(t_pathobject *po, const char *name, t_filestruct **fh, t_fourcc type)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    std::string path;
    if (!po || !name || !*name || fsref_childpath(&po->ref, name, path) != 0)
        return FSREF_ERR_BADNAME;
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    std::string target = path;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return FSREF_ERR_DUPLICATE;
        t_fsref real;
        // Saving through a link replaces the file it points at.
        if (fsref_make(path.c_str(), &real, FSREF_RESOLVE) == 0)
            target = real.path;
    } else if (!fsref_isfolder(&po->ref)) {
        return FSREF_ERR_DIRNOTFOUND;
    }
    std::string temp;
    bool mine = false;
    int fd = make_temp_beside(target, temp, &mine);
    if (fd < 0)
        return fsref_oserror(errno);
    if (exists) {
        // The content is not cut here: the handle starts as a copy of the
        // file, and writers set the end themselves. A file of the user's own
        // folders written open by an earlier version is closed again.
        int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        bool ok = in >= 0 && copy_bytes(in, fd) && fchmod(fd, st.st_mode & (mine ? 0700 : 07777)) == 0;
        int err = errno;
        if (in >= 0)
            close(in);
        if (!ok) {
            close(fd);
            unlink(temp.c_str());
            return fsref_oserror(err ? err : EIO);
        }
        lseek(fd, 0, SEEK_SET);
        filetypes_copy(target.c_str(), temp.c_str());
    } else {
        t_fourcc ftype = s_notypeinfo ? 0 : type;
        t_fourcc fcreator = type ? k_creator : 0;
        t_fourcc etype = 0, ecreator = 0;
        if (remembered_info(&etype, &ecreator)) {
            ftype = etype;
            fcreator = type == k_kivb ? k_creator : ecreator;
        }
        filetypes_set(temp.c_str(), ftype, fcreator);
    }
    t_filestruct *x = sysfile_fromfd(fd, 0);
    if (!x) {
        unlink(temp.c_str());
        return -4;
    }
    if (!sysfile_setreplace(x, target.c_str(), temp.c_str())) {
        sysfile_close(x);
        return -4;
    }
    *fh = x;
    return 0;
}

t_kiv_err pathobject_openresfile(t_pathobject *po, const char *name, t_filestruct **fh, long perm)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    // Resource data travels beside a file in an AppleDouble file "._name";
    // it is offered read-only as a window over that file's resource entry.
    if (perm != PATH_READ_PERM || !plain_name(name))
        return -1;
    std::string sidecar = std::string("._") + name;
    t_fsref item;
    if (lookup(po, sidecar.c_str(), &item, FSREF_RESOLVE) != 0)
        return -1;
    int fd = open(item.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fsref_oserror(errno);
    unsigned char head[26];
    if (read(fd, head, sizeof head) != (ssize_t)sizeof head ||
        !(head[0] == 0 && head[1] == 5 && head[2] == 0x16 && head[3] == 0x07)) {
        close(fd);
        return -1;
    }
    auto be32 = [](const unsigned char *p) {
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    };
    unsigned entries = (unsigned)head[24] << 8 | head[25];
    for (unsigned i = 0; i < entries; i++) {
        unsigned char e[12];
        if (read(fd, e, sizeof e) != (ssize_t)sizeof e)
            break;
        if (be32(e) == 2) {
            t_filestruct *x = sysfile_fromfd(fd, FILEHANDLE_RESFILE);
            if (!x)
                return -4;
            sysfile_subfile_64(x, be32(e + 4), be32(e + 8));
            *fh = x;
            return 0;
        }
    }
    close(fd);
    return -1;
}

t_kiv_err pathobject_createresfile(t_pathobject *, const char *, t_filestruct **fh, t_fourcc)
{
    // Resource data is read from AppleDouble files only; nothing writes it.
    if (fh)
        *fh = nullptr;
    return -1;
}

t_kiv_err pathobject_renamefile(t_pathobject *po, const char *name, const char *newname)
{
    t_fsref item;
    // The name itself is renamed; a link is not followed to rename its target.
    if (!plain_name(newname) || lookup(po, name, &item, 0) != 0)
        return !plain_name(newname) ? FSREF_ERR_BADNAME : -1;
    std::string target = folder_of(item.path) + (folder_of(item.path) == "/" ? "" : "/") + newname;
    if (target == item.path)
        return 0;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0)
        return FSREF_ERR_DUPLICATE;
    if (rename(item.path, target.c_str()) != 0)
        return fsref_oserror(errno);
    return 0;
}

t_kiv_err pathobject_deletefile(t_pathobject *po, const char *name)
{
    t_fsref item;
    if (!name || !*name || lookup(po, name, &item, 0) != 0)
        return -1;
    struct stat st;
    if (lstat(item.path, &st) != 0)
        return fsref_oserror(errno);
    int rc = S_ISDIR(st.st_mode) ? rmdir(item.path) : unlink(item.path);
    return rc == 0 ? 0 : fsref_oserror(errno);
}

t_kiv_err pathobject_copyfile(t_pathobject *po, const char *name, t_pathobject *dest, const char *newname)
{
    t_fsref item;
    std::string target;
    if (t_kiv_err err = transfer_target(po, name, dest, newname, &item, target))
        return err;
    if (target == item.path)
        return 0;
    return copy_item_replacing(item.path, target);
}

t_kiv_err pathobject_movefile(t_pathobject *po, const char *name, t_pathobject *dest, const char *newname)
{
    t_fsref item;
    std::string target;
    if (t_kiv_err err = transfer_target(po, name, dest, newname, &item, target))
        return err;
    if (target == item.path)
        return 0;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(target, ec)) &&
        fs::is_directory(fs::symlink_status(item.path, ec)))
        fs::remove_all(target, ec);
    if (rename(item.path, target.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return fsref_oserror(errno);
    // Another file system: copy, then remove the original.
    int err = copy_item_replacing(item.path, target);
    if (err)
        return err;
    fs::remove_all(item.path, ec);
    return ec ? FSREF_ERR_IO : 0;
}

t_kiv_err pathobject_createfolder(t_pathobject *po, const char *name, t_pathobject *result, long renew)
{
    std::string path;
    if (!po || !name || !*name || fsref_childpath(&po->ref, name, path) != 0)
        return FSREF_ERR_BADNAME;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_directory(st))
        return FSREF_ERR_DUPLICATE;
    if (fs::is_directory(st) && renew) {
        fs::remove_all(path, ec);
        if (ec)
            return fsref_oserror(ec.value());
    }
    // The user's own folders (settings, workspace, temporary files) are
    // closed to others.
    if (!fs::is_directory(fs::status(path, ec)) &&
        mkdir(path.c_str(), userfolders_isprivate(folder_of(path)) ? 0700 : 0777) != 0 && errno != EEXIST)
        return fsref_oserror(errno);
    t_fsref ref;
    t_pathobject made;
    if (fsref_make(path.c_str(), &ref, FSREF_RESOLVE) != 0 || pathobject_fromfsref(&made, &ref) != 0)
        return -1;
    if (result)
        *result = made;
    return 0;
}
