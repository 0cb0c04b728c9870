// Semantic versions, and the kernel's comparison of version texts built on
// them.

#include "kiv_memory.h"
#include "kiv_strutils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr const char *k_allowed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-+";

char *copy_of(const char *s)
{
    size_t n = std::strlen(s);
    char *c = static_cast<char *>(sysmem_newptr(long(n + 1)));
    if (c)
        std::memcpy(c, s, n + 1);
    return c;
}

// An identifier read whole as a base-10 integer.
bool numeric(const std::string &id, long long &value)
{
    if (id.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(id.c_str(), &end, 10);
    return end && *end == '\0';
}

long compare_prerelease(const char *a, const char *b)
{
    while (true) {
        size_t na = std::strcspn(a, "."), nb = std::strcspn(b, ".");
        std::string ia(a, na), ib(b, nb);
        long long va = 0, vb = 0;
        bool da = numeric(ia, va), db = numeric(ib, vb);
        int c = 0;
        if (da && db)
            c = va < vb ? -1 : (va > vb ? 1 : 0);
        else if (da != db)
            c = da ? -1 : 1;
        else {
            size_t n = na < nb ? na : nb;
            c = std::memcmp(a, b, n);
            if (c == 0 && na != nb)
                c = na < nb ? -1 : 1;
        }
        if (c)
            return c < 0 ? -1 : 1;
        a += na;
        b += nb;
        bool xout = *a == '\0', yout = *b == '\0';
        if (xout)
            return yout ? 0 : -1;
        if (yout)
            return 1;
        a++;
        b++;
    }
}

// The channel of a pre-release: its text before the last ".".
bool same_channel(const char *a, const char *b)
{
    const char *dot = std::strrchr(a, '.');
    if (!dot)
        return true;
    size_t n = size_t(dot - a);
    return std::strlen(b) >= n && std::strncmp(a, b, n) == 0;
}

} // namespace

long semver_parse(const char *text, t_semver *version)
{
    if (!text || !version)
        return -1;
    size_t n = strnlen(text, 256);
    if (n >= 256 || std::strspn(text, k_allowed) != n)
        return -1;
    std::string work(text, n);
    size_t plus = work.find('+');
    if (plus != std::string::npos) {
        version->metadata = copy_of(work.c_str() + plus + 1);
        work.resize(plus);
    }
    size_t minus = work.find('-');
    if (minus != std::string::npos) {
        version->prerelease = copy_of(work.c_str() + minus + 1);
        work.resize(minus);
    }
    int32_t *fields[3] = {&version->major, &version->minor, &version->patch};
    const char *p = work.c_str();
    for (int i = 0; i < 4 && *p; i++) {
        size_t len = std::strcspn(p, ".");
        if (len > 50)
            return -1;
        long long v = 0;
        if (len) {
            char *end = nullptr;
            v = std::strtoll(p, &end, 10);
            if (end != p + len)
                return -1;
        }
        if (i < 3)
            *fields[i] = int32_t(v);
        p += len;
        if (*p == '.')
            p++;
    }
    return 0;
}

long semver_compare(t_semver x, t_semver y)
{
    if (x.major != y.major)
        return x.major < y.major ? -1 : 1;
    if (x.minor != y.minor)
        return x.minor < y.minor ? -1 : 1;
    if (x.patch != y.patch)
        return x.patch < y.patch ? -1 : 1;
    if (!x.prerelease || !y.prerelease) {
        if (!x.prerelease && !y.prerelease)
            return 0;
        return x.prerelease ? -1 : 1;
    }
    return compare_prerelease(x.prerelease, y.prerelease);
}

void semver_free(t_semver *version)
{
    if (!version)
        return;
    sysmem_freeptr(version->metadata);
    sysmem_freeptr(version->prerelease);
    version->metadata = version->prerelease = nullptr;
}

long versioncmp(const char *a, const char *b)
{
    t_semver va{}, vb{};
    long ok = semver_parse(a, &va) == 0 && semver_parse(b, &vb) == 0;
    long result = 0;
    if (ok) {
        if (va.prerelease && vb.prerelease && !same_channel(va.prerelease, vb.prerelease))
            result = -1;
        else
            result = -semver_compare(va, vb);
    }
    semver_free(&va);
    semver_free(&vb);
    return result;
}

long versioncanparse(const char *text)
{
    t_semver v{};
    long r = semver_parse(text, &v) == 0 ? 1 : 0;
    semver_free(&v);
    return r;
}
