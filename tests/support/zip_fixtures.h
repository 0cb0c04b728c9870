// Zip archives written byte by byte, so that a test can make the archives a
// stranger could send: links, names that climb out, members stored deflated
// and members whose headers point at another member's bytes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kivtest
{

struct t_zipmember {
    std::string name, data;
    // A Unix file mode put in the attributes (0120777 makes it a link).
    uint32_t mode = 0;
    bool deflate = false;
    // The index of an earlier member whose local header and bytes this one
    // points at, as a zip bomb's members do; -1 for its own.
    int shares = -1;
};

inline void zip_put(std::string &o, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        o += char((v >> (8 * i)) & 0xff);
}

inline std::string zip_deflate(const std::string &data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string zip_bytes(const std::vector<t_zipmember> &members)
{
    struct Placed {
        uint32_t offset, csize, usize, crc;
        uint16_t method;
    };
    std::vector<Placed> placed;
    std::string body, dir;
    for (const t_zipmember &m : members) {
        Placed p;
        if (m.shares >= 0) {
            p = placed[size_t(m.shares)];
        } else {
            const std::string packed = m.deflate ? zip_deflate(m.data) : m.data;
            p = {uint32_t(body.size()), uint32_t(packed.size()), uint32_t(m.data.size()),
                 uint32_t(crc32(0, reinterpret_cast<const Bytef *>(m.data.data()), uInt(m.data.size()))),
                 uint16_t(m.deflate ? 8 : 0)};
            zip_put(body, 0x04034b50, 4);
            zip_put(body, 20, 2);
            zip_put(body, 0, 2);
            zip_put(body, p.method, 2);
            zip_put(body, 0, 4);
            zip_put(body, p.crc, 4);
            zip_put(body, p.csize, 4);
            zip_put(body, p.usize, 4);
            zip_put(body, uint32_t(m.name.size()), 2);
            zip_put(body, 0, 2);
            body += m.name + packed;
        }
        placed.push_back(p);
        zip_put(dir, 0x02014b50, 4);
        zip_put(dir, m.mode ? 0x0314 : 20, 2);
        zip_put(dir, 20, 2);
        zip_put(dir, 0, 2);
        zip_put(dir, p.method, 2);
        zip_put(dir, 0, 4);
        zip_put(dir, p.crc, 4);
        zip_put(dir, p.csize, 4);
        zip_put(dir, p.usize, 4);
        zip_put(dir, uint32_t(m.name.size()), 2);
        zip_put(dir, 0, 2);
        zip_put(dir, 0, 2);
        zip_put(dir, 0, 2);
        zip_put(dir, 0, 2);
        zip_put(dir, m.mode << 16, 4);
        zip_put(dir, p.offset, 4);
        dir += m.name;
    }
    std::string end;
    zip_put(end, 0x06054b50, 4);
    zip_put(end, 0, 4);
    zip_put(end, uint32_t(members.size()), 2);
    zip_put(end, uint32_t(members.size()), 2);
    zip_put(end, uint32_t(dir.size()), 4);
    zip_put(end, uint32_t(body.size()), 4);
    zip_put(end, 0, 2);
    return body + dir + end;
}

inline void write_zip(const std::filesystem::path &file, const std::vector<t_zipmember> &members)
{
    std::ofstream(file, std::ios::binary) << zip_bytes(members);
}

} // namespace kivtest
