// The frames that the program and its web-view helper process exchange over
// one socket: a 32-bit little-endian length, then the fields joined by the
// unit separator (0x1F). A page's own text travels as the last field, so a
// separator inside it cannot shift the fields before it. Shared by both
// sides; no dependency beyond the C library.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kivweb_frames
{

// Frames above this size are refused by both readers: a page cannot make
// the program hold more than this for one message.
constexpr uint32_t k_max_frame = 1u << 20;
constexpr char k_sep = '\x1f';

inline std::string join(const std::vector<std::string> &fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); i++) {
        if (i)
            out += k_sep;
        out += fields[i];
    }
    return out;
}

// At most `count` fields; the last takes the rest.
inline std::vector<std::string> split(const std::string &payload, size_t count)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (out.size() + 1 < count) {
        const size_t at = payload.find(k_sep, start);
        if (at == std::string::npos)
            break;
        out.push_back(payload.substr(start, at - start));
        start = at + 1;
    }
    out.push_back(payload.substr(start));
    return out;
}

inline bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Appends the frame of `fields` to `out`; false when it is above the limit.
inline bool append_frame(std::string &out, const std::vector<std::string> &fields)
{
    const std::string payload = join(fields);
    if (payload.size() > k_max_frame)
        return false;
    const auto n = static_cast<uint32_t>(payload.size());
    const char header[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff),
                            char((n >> 24) & 0xff)};
    out.append(header, 4);
    out += payload;
    return true;
}

inline bool send_frame(int fd, const std::vector<std::string> &fields)
{
    std::string frame;
    return append_frame(frame, fields) && write_all(fd, frame.data(), frame.size());
}

// Collects bytes as they come and hands out whole frames.
class FrameReader
{
  public:
    void feed(const char *p, size_t n) { buffer.append(p, n); }
    // False while no whole frame is there; a frame above the limit makes
    // `broken` true and the stream is given up.
    bool next(std::string &payload)
    {
        if (buffer.size() < 4)
            return false;
        const auto b = [&](int i) { return uint32_t(static_cast<unsigned char>(buffer[size_t(i)])); };
        const uint32_t n = b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
        if (n > k_max_frame) {
            broken = true;
            return false;
        }
        if (buffer.size() < 4 + size_t(n))
            return false;
        payload.assign(buffer, 4, n);
        buffer.erase(0, 4 + size_t(n));
        return true;
    }
    bool broken = false;

  private:
    std::string buffer;
};

} // namespace kivweb_frames
