/*
 * Keeps a file's four-character type and creator in two extended attributes. Getting, setting and
 * copying go through one reader and one writer, where code 0 stands for an absent attribute. The
 * suffix lookup calls a function held in a process-wide atomic slot, while package names are
 * matched against a fixed table.
 */
#include "kernel/platform/filetypes.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/xattr.h>

namespace
{

const char *const k_type_attr = "user.kiv.type";
const char *const k_creator_attr = "user.kiv.creator";

std::atomic<filetypes_suffixfn> s_registry{nullptr};

t_fourcc read_code(const char *path, const char *attr)
{
    unsigned char b[4];
    ssize_t n = getxattr(path, attr, b, sizeof b);
    // A value longer than four bytes fails the read and a shorter one gives n below 4; both count
    // as no code.
    if (n != 4)
        return 0;
    return KIV_FOURCC(b[0], b[1], b[2], b[3]);
}

// 0 kept, 1 not supported here, -1 failure.
int write_code(const char *path, const char *attr, t_fourcc code)
{
    if (!code) {
        // Removing an attribute that is not there (ENODATA) already leaves the wanted state, so it
        // counts as kept.
        if (removexattr(path, attr) == 0 || errno == ENODATA)
            return 0;
    } else {
        unsigned char b[4] = {(unsigned char)(code >> 24), (unsigned char)(code >> 16),
                              (unsigned char)(code >> 8), (unsigned char)code};
        if (setxattr(path, attr, b, sizeof b, 0) == 0)
            return 0;
    }
    return (errno == ENOTSUP || errno == EPERM) ? 1 : -1;
}

const char *suffix_of(const char *name)
{
    // The last dot counts, so "a.tar.gz" gives ".gz"; a name whose only dot comes first, such as
    // ".app", has no suffix.
    const char *dot = name ? strrchr(name, '.') : nullptr;
    return dot && dot != name ? dot : nullptr;
}

} // namespace

void filetypes_get(const char *syspath, t_fourcc *type, t_fourcc *creator)
{
    if (type)
        *type = syspath ? read_code(syspath, k_type_attr) : 0;
    if (creator)
        *creator = syspath ? read_code(syspath, k_creator_attr) : 0;
}

int filetypes_set(const char *syspath, t_fourcc type, t_fourcc creator)
{
    if (!syspath)
        return -1;
    int a = write_code(syspath, k_type_attr, type);
    if (a < 0)
        return -1;
    int b = write_code(syspath, k_creator_attr, creator);
    if (b < 0)
        return -1;
    return a || b ? 1 : 0;
}

void filetypes_copy(const char *from, const char *to)
{
    t_fourcc type, creator;
    filetypes_get(from, &type, &creator);
    // With neither code on the source, the target keeps what it has; with only one, the set
    // removes the other from the target.
    if (type || creator)
        filetypes_set(to, type, creator);
}

t_fourcc filetypes_typefromsuffix(const char *name)
{
    // One load, so the null test and the call see the same function even if another thread
    // uninstalls it in between.
    filetypes_suffixfn fn = s_registry.load();
    return fn && name ? fn(name) : 0;
}

void filetypes_setregistry(filetypes_suffixfn fn)
{
    s_registry.store(fn);
}

bool filetypes_ispackagename(const char *name, t_fourcc *type)
{
    static const struct {
        const char *suffix;
        t_fourcc type;
    } k_packages[] = {
        {".kvo", KIV_FOURCC('i', 'L', 'a', 'X')},    {".component", KIV_FOURCC('A', 'U', 'p', 'i')},
        {".app", KIV_FOURCC('A', 'P', 'P', 'L')},    {".bundle", KIV_FOURCC('B', 'N', 'D', 'L')},
        {".plugin", KIV_FOURCC('B', 'N', 'D', 'L')}, {".framework", KIV_FOURCC('B', 'N', 'D', 'L')},
        {".vst", KIV_FOURCC('B', 'N', 'D', 'L')},    {".vst3", KIV_FOURCC('B', 'N', 'D', 'L')},
    };
    const char *suffix = suffix_of(name);
    if (!suffix)
        return false;
    for (const auto &p : k_packages) {
        if (strcasecmp(suffix, p.suffix) == 0) {
            if (type)
                *type = p.type;
            return true;
        }
    }
    return false;
}
