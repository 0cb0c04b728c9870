// Tokens of the remote-object server. The random bytes come from the
// system's generator through libcrypto; comparing takes the same time
// wherever the texts differ, so that the answer's timing tells a guesser
// nothing.
#include "app/kivtoken.h"

#include "app/namedpipeconnection.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{

// Counted in raw bytes. As hex the token is 64 characters, and the "%64[0-9a-f]" in
// kivtoken_parsehello repeats that number by hand, so both must change together.
constexpr size_t k_tokenbytes = 32;

// Two lowercase digits per byte, high half first: 0xA7 becomes "a7". kivtoken_parsehello scans for
// lowercase digits alone.
std::string hex(const unsigned char *bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

bool random_hex(size_t n, std::string &out)
{
    unsigned char bytes[64];
    // A request for over 64 bytes fails before the generator is asked, and out is untouched on
    // failure.
    if (n > sizeof bytes || RAND_bytes(bytes, static_cast<int>(n)) != 1)
        return false;
    out = hex(bytes, n);
    // The buffer is not used again, so a plain memset could be optimized away; the hex copy lives
    // on in out.
    OPENSSL_cleanse(bytes, sizeof bytes);
    return true;
}

// The name becomes part of a file path: without slashes it cannot leave the folder, and without a
// leading dot it can be neither ".." nor one of kivtoken_create's temporary names.
bool plain_name(const std::string &s)
{
    if (s.empty() || s.size() > 100 || s[0] == '.')
        return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.'))
            return false;
    return true;
}

} // namespace

std::string kivtoken_folder(void)
{
    return namedpipe_folder();
}

std::string kivtoken_path(const std::string &endpoint)
{
    if (!plain_name(endpoint))
        return {};
    return kivtoken_folder() + "/" + endpoint + ".kivtoken";
}

std::string kivtoken_endpoint(const std::string &url)
{
    std::string text = url;
    if (const size_t at = text.find("://"); at != std::string::npos)
        text = text.substr(at + 3);
    if (const size_t colon = text.rfind(':'); colon != std::string::npos)
        return "tcp" + text.substr(colon + 1);
    return text;
}

bool kivtoken_create(const std::string &endpoint, std::string &token)
{
    token.clear();
    const std::string path = kivtoken_path(endpoint);
    if (path.empty() || !namedpipe_folder_ready())
        return false;
    std::string fresh;
    if (!random_hex(k_tokenbytes, fresh))
        return false;
    // Written beside the file and renamed over it, so a client never reads
    // half a token; mkstemp makes the file 0600.
    std::string temp = kivtoken_folder() + "/." + endpoint + ".kivtoken-XXXXXX";
    // mkstemp fills in the X's in place, so temp holds the real name for the rename or the unlink.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const std::string text = fresh + "\n";
    const bool written =
        ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    token = fresh;
    return true;
}

bool kivtoken_read(const std::string &endpoint, std::string &token)
{
    token.clear();
    const std::string path = kivtoken_path(endpoint);
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    char buf[2 * k_tokenbytes + 2] = {};
    // Checked on the open descriptor rather than the path, so the file examined is the one read.
    // Mode 0640 fails, since 0640 & 077 is 040.
    const bool ours =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    const ssize_t n = ours ? ::read(fd, buf, sizeof buf - 1) : -1;
    ::close(fd);
    // A refused file arrives here as -1 and fails like a short one. The newline after the 64
    // digits is not required.
    if (n < static_cast<ssize_t>(2 * k_tokenbytes))
        return false;
    token.assign(buf, 2 * k_tokenbytes);
    return true;
}

void kivtoken_remove(const std::string &endpoint, const std::string &token)
{
    std::string held;
    if (!token.empty() && kivtoken_read(endpoint, held) && kivtoken_matches(held, token))
        ::unlink(kivtoken_path(endpoint).c_str());
}

std::string kivtoken_hello(const std::string &url)
{
    static std::once_flag once;
    static std::string key;
    std::call_once(once, [] {
        // 16 bytes give 32 digits. The fallback still fills the third field, without which the
        // line would not parse.
        if (!random_hex(16, key))
            key = "0";
    });
    std::string token;
    if (!kivtoken_read(kivtoken_endpoint(url), token))
        return {};
    return "kivtoken " + token + " " + std::to_string(::getpid()) + " " + key + "\r\n";
}

bool kivtoken_parsehello(const char *line, t_kivhello &hello)
{
    if (!line || std::strncmp(line, "kivtoken ", 9) != 0)
        return false;
    char token[2 * k_tokenbytes + 1] = {}, key[65] = {};
    long pid = 0;
    // The widths leave room for the closing null in the 65-byte buffers. A shorter token passes
    // here and fails on length in kivtoken_matches.
    if (std::sscanf(line + 9, "%64[0-9a-f] %ld %64[0-9a-f]", token, &pid, key) != 3 || pid <= 0)
        return false;
    hello.token = token;
    hello.pid = pid;
    hello.key = key;
    return true;
}

bool kivtoken_matches(const std::string &given, const std::string &expected)
{
    // An empty expected token matches nothing, not even an empty given one. Equal lengths are
    // needed because CRYPTO_memcmp reads the same count from both.
    if (expected.empty() || given.size() != expected.size())
        return false;
    return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}
