// Unzipping stored folders and bundles over zlib. Only stored and deflated
// members are read; every member's sizes are checked against the archive and
// its name must stay inside the destination folder, so that no archive
// writes outside it.

#include "projects/kivzlib.h"
#include "projects/projects_internal.h"
#include "projects/xpcoll_format.h"

#include "kiv.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct t_kivzlib {
    t_object ob;
};

t_kivclass *s_class = nullptr;

uint16_t le16(const unsigned char *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool inflate_raw(const unsigned char *in, size_t insize, std::vector<unsigned char> &out)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<unsigned char *>(in);
    z.avail_in = uInt(insize);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int r = inflate(&z, Z_FINISH);
    bool ok = r == Z_STREAM_END && z.total_out == out.size();
    inflateEnd(&z);
    return ok;
}

t_atom_long m_unzip(t_kivzlib *, const char *zip, const char *dest)
{
    return kivzlib_unzip(zip, dest);
}

} // namespace

long kivzlib_unzip(const char *zipfile, const char *destfolder)
{
    if (!zipfile || !destfolder)
        return -1;
    std::ifstream in(zipfile, std::ios::binary);
    if (!in)
        return -1;
    std::vector<unsigned char> z((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (z.size() < 22)
        return -1;
    // The end record lies within the last 64 KB plus its own 22 bytes.
    size_t eocd = std::string::npos;
    size_t lowest = z.size() > 22 + 65535 ? z.size() - 22 - 65535 : 0;
    for (size_t i = z.size() - 22 + 1; i-- > lowest;)
        if (le32(&z[i]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos)
        return -1;
    uint16_t count = le16(&z[eocd + 10]);
    size_t cd = le32(&z[eocd + 16]);
    std::error_code ec;
    for (uint16_t n = 0; n < count; n++) {
        if (cd + 46 > z.size() || le32(&z[cd]) != 0x02014b50)
            return -1;
        uint16_t method = le16(&z[cd + 10]);
        uint32_t csize = le32(&z[cd + 20]), usize = le32(&z[cd + 24]);
        uint16_t nlen = le16(&z[cd + 28]), xlen = le16(&z[cd + 30]), clen = le16(&z[cd + 32]);
        size_t local = le32(&z[cd + 42]);
        if (cd + 46 + nlen > z.size())
            return -1;
        std::string name(reinterpret_cast<const char *>(&z[cd + 46]), nlen);
        cd += 46 + size_t(nlen) + xlen + clen;
        bool folder = !name.empty() && name.back() == '/';
        std::string clean = folder ? name.substr(0, name.size() - 1) : name;
        if (!xpcoll_format_safename(clean) || clean.find('\\') != std::string::npos)
            return -1;
        fs::path target = fs::path(destfolder) / clean;
        if (folder) {
            fs::create_directories(target, ec);
            continue;
        }
        if (local + 30 > z.size() || le32(&z[local]) != 0x04034b50)
            return -1;
        size_t data = local + 30 + le16(&z[local + 26]) + le16(&z[local + 28]);
        if (data > z.size() || csize > z.size() - data || usize > (1u << 30))
            return -1;
        std::vector<unsigned char> bytes(usize);
        if (method == 0) {
            if (csize != usize)
                return -1;
            std::copy(z.begin() + long(data), z.begin() + long(data + csize), bytes.begin());
        } else if (method != 8 || !inflate_raw(&z[data], csize, bytes)) {
            return -1;
        }
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            return -1;
    }
    return 0;
}

namespace
{
void put16(std::string &o, uint32_t v)
{
    o += char(v & 0xff);
    o += char((v >> 8) & 0xff);
}
void put32(std::string &o, uint32_t v)
{
    put16(o, v & 0xffff);
    put16(o, v >> 16);
}
} // namespace

long kivzlib_zip(const char *folder, const char *zipfile)
{
    std::error_code ec;
    if (!folder || !zipfile || !fs::is_directory(folder, ec) || fs::is_symlink(folder, ec))
        return -1;
    const fs::path root = fs::path(folder).lexically_normal();
    const fs::path base = root.parent_path();
    std::vector<fs::path> members{root};
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec))
            continue;
        members.push_back(it->path());
    }
    if (ec || members.size() > 0xffff)
        return -1;
    std::string body, directory;
    for (const fs::path &p : members) {
        const bool dir = fs::is_directory(p, ec);
        std::string name = fs::relative(p, base, ec).generic_string() + (dir ? "/" : "");
        std::string bytes;
        if (!dir) {
            std::ifstream in(p, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof())
                return -1;
        }
        if (bytes.size() > 0xffffffffu || body.size() > 0xffffffffu)
            return -1;
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size())));
        const uint32_t offset = uint32_t(body.size());
        put32(body, 0x04034b50);
        put16(body, 20);
        put16(body, 0x0800); // names are UTF-8
        put16(body, 0);
        put32(body, 0);
        put32(body, crc);
        put32(body, uint32_t(bytes.size()));
        put32(body, uint32_t(bytes.size()));
        put16(body, uint32_t(name.size()));
        put16(body, 0);
        body += name;
        body += bytes;
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, uint32_t(bytes.size()));
        put32(directory, uint32_t(bytes.size()));
        put16(directory, uint32_t(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, dir ? 0x10 : 0);
        put32(directory, offset);
        directory += name;
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, uint32_t(members.size()));
    put16(end, uint32_t(members.size()));
    put32(end, uint32_t(directory.size()));
    put32(end, uint32_t(body.size()));
    put16(end, 0);
    // Written beside the target and moved over it: never a half-written archive.
    const std::string tmp = std::string(zipfile) + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << body << directory << end;
        if (!out) {
            fs::remove(tmp, ec);
            return -1;
        }
    }
    fs::rename(tmp, zipfile, ec);
    return ec ? -1 : 0;
}

t_atom_long m_kivzip(t_object *, const char *folder, const char *zipfile)
{
    return kivzlib_zip(folder, zipfile);
}

void kivzlib_initclass(void)
{
    if (s_class)
        return;
    s_class = class_new("kivzlib", pj_method(+[]() -> void * { return object_alloc(s_class); }), nullptr,
                        sizeof(t_kivzlib), nullptr, 0);
    class_addmethod(s_class, pj_method(m_unzip), "unzip", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_kivzip), "kivzip", A_CANT, 0);
    class_register(gensym("nobox"), s_class);
}
