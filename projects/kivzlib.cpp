// Unzipping stored folders and bundles over zlib. Only stored and deflated
// members are read; every member's sizes are checked against the archive and
// its name must stay inside the destination folder, so that no archive
// writes outside it, and what all members unpack to is bounded by the
// archive's own size, so that no small archive fills the disk.

#include "projects/kivzlib.h"
#include "projects/projects_internal.h"
#include "projects/xpcoll_format.h"

#include "kiv.h"

#include <zlib.h>

#include <algorithm>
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

// One member of an archive, as its central directory gives it.
struct t_member {
    std::string name; // without the folder mark
    bool folder;
    uint16_t method;
    uint32_t csize, usize;
    size_t local; // its local header
    size_t data;  // its bytes, just past the local header
};

bool read_file(const char *name, std::vector<unsigned char> &z)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    z.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// What an archive may unpack to. Deflate packs ordinary files (patchers,
// texts, media) well below a hundred to one; beyond that it is a bomb, and
// the same unzip fills the temporary folder for collectives and the install
// root for packages. Small archives of repetitive data keep some room.
constexpr uint64_t k_maxratio = 100;
constexpr uint64_t k_minallowance = 16ull << 20;
constexpr uint64_t k_maxtotal = 4ull << 30;
// One member is held whole in memory while it is written.
constexpr uint32_t k_maxmember = 1u << 30;

uint64_t allowance(size_t archive)
{
    return std::min(k_maxtotal, std::max(k_minallowance, k_maxratio * uint64_t(archive)));
}

std::string entry_text(const std::string &name)
{
    return "the entry \"" + name + "\"";
}

// Why the entry's name could place it outside the folder it is unpacked
// into; empty when it cannot.
std::string name_refusal(const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return entry_text(name) + " is an absolute path";
    if (name.find('\\') != std::string::npos)
        return entry_text(name) + " has a back-slash in its name";
    // A zero byte ends the name every later step sees short of the one
    // unpacked; escapes and line ends rewrite the console and the log that
    // show it.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "an entry has a control character in its name";
    if (!xpcoll_format_safename(name))
        return entry_text(name) + " leaves its folder";
    return {};
}

// Reads the directory of the archive; false, with why, when it is not sound,
// when any member could leave the folder it is unpacked into (a name
// climbing out, absolute, or with a back-slash; a link), when members share
// their bytes, or when all of them together would unpack to far more than
// such an archive holds: such an archive is refused whole and nothing of it
// is written.
bool read_members(const std::vector<unsigned char> &z, std::vector<t_member> &members, std::string &why)
{
    why = "it is not a zip archive";
    if (z.size() < 22)
        return false;
    // The end record lies within the last 64 KB plus its own 22 bytes.
    size_t eocd = std::string::npos;
    size_t lowest = z.size() > 22 + 65535 ? z.size() - 22 - 65535 : 0;
    for (size_t i = z.size() - 22 + 1; i-- > lowest;)
        if (le32(&z[i]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos)
        return false;
    why = "its directory is damaged";
    uint16_t count = le16(&z[eocd + 10]);
    size_t cd = le32(&z[eocd + 16]);
    uint64_t total = 0;
    for (uint16_t n = 0; n < count; n++) {
        if (cd + 46 > z.size() || le32(&z[cd]) != 0x02014b50)
            return false;
        const uint8_t madeby = z[cd + 5];
        t_member m;
        m.method = le16(&z[cd + 10]);
        m.csize = le32(&z[cd + 20]);
        m.usize = le32(&z[cd + 24]);
        uint16_t nlen = le16(&z[cd + 28]), xlen = le16(&z[cd + 30]), clen = le16(&z[cd + 32]);
        const uint32_t external = le32(&z[cd + 38]);
        m.local = le32(&z[cd + 42]);
        if (cd + 46 + nlen > z.size())
            return false;
        std::string name(reinterpret_cast<const char *>(&z[cd + 46]), nlen);
        cd += 46 + size_t(nlen) + xlen + clen;
        // A member made on a Unix system keeps its file mode in the high
        // half of the external attributes: a link is never unpacked.
        if (madeby == 3 && ((external >> 16) & 0170000) == 0120000) {
            why = entry_text(name) + " is a link";
            return false;
        }
        m.folder = !name.empty() && name.back() == '/';
        m.name = m.folder ? name.substr(0, name.size() - 1) : name;
        if (std::string bad = name_refusal(m.name); !bad.empty()) {
            why = bad;
            return false;
        }
        if (m.local + 30 > z.size() || le32(&z[m.local]) != 0x04034b50) {
            why = entry_text(name) + " lies outside the archive";
            return false;
        }
        m.data = m.local + 30 + le16(&z[m.local + 26]) + le16(&z[m.local + 28]);
        if (m.data > z.size() || m.csize > z.size() - m.data) {
            why = entry_text(name) + " lies outside the archive";
            return false;
        }
        if (!m.folder) {
            if (m.usize > k_maxmember) {
                why = entry_text(name) + " would unpack to more than 1 GB";
                return false;
            }
            if ((m.method != 0 && m.method != 8) || (m.method == 0 && m.csize != m.usize)) {
                why = entry_text(name) + " is packed in a way this reader does not know";
                return false;
            }
            total += m.usize;
        }
        members.push_back(std::move(m));
    }
    // Members whose bytes overlap unpack one stored block many times over.
    std::vector<const t_member *> order;
    for (const t_member &m : members)
        order.push_back(&m);
    std::stable_sort(order.begin(), order.end(),
                     [](const t_member *a, const t_member *b) { return a->local < b->local; });
    for (size_t i = 1; i < order.size(); i++)
        if (order[i]->local < order[i - 1]->data + order[i - 1]->csize) {
            why =
                "the entries \"" + order[i - 1]->name + "\" and \"" + order[i]->name + "\" share their bytes";
            return false;
        }
    if (total > allowance(z.size())) {
        why = "its entries would unpack to " + std::to_string(total) + " bytes, more than the " +
              std::to_string(allowance(z.size())) + " an archive of " + std::to_string(z.size()) +
              " bytes may hold";
        return false;
    }
    why.clear();
    return true;
}

// The bytes of a member of a directory read_members accepted; false when
// they do not unpack to the size the directory gives.
bool member_bytes(const std::vector<unsigned char> &z, const t_member &m, std::vector<unsigned char> &bytes)
{
    bytes.assign(m.usize, 0);
    if (m.method == 0) {
        std::copy(z.begin() + long(m.data), z.begin() + long(m.data + m.csize), bytes.begin());
        return true;
    }
    return inflate_raw(&z[m.data], m.csize, bytes);
}

// Reads the archive and its directory; false after saying in the console
// why it is refused, naming it as `shown` (the archive's path when null).
bool open_archive(const char *zipfile, const char *shown, std::vector<unsigned char> &z,
                  std::vector<t_member> &members)
{
    std::string why;
    if (!read_file(zipfile, z))
        why = "it cannot be read";
    else if (read_members(z, members, why))
        return true;
    error("%s: %s, archive refused", shown ? shown : zipfile, why.c_str());
    return false;
}

// True when some folder between `dest` and the member's place already exists
// as a link: writing through it would land outside the destination.
bool through_link(const fs::path &dest, const std::string &name)
{
    std::error_code ec;
    fs::path at = dest;
    for (const fs::path &part : fs::path(name)) {
        at /= part;
        if (fs::is_symlink(fs::symlink_status(at, ec)))
            return true;
    }
    return false;
}

t_atom_long m_unzip(t_kivzlib *, const char *zip, const char *dest)
{
    return kivzlib_unzip(zip, dest);
}

} // namespace

long kivzlib_unzip(const char *zipfile, const char *destfolder, const char *shown)
{
    std::vector<unsigned char> z;
    std::vector<t_member> members;
    if (!zipfile || !destfolder || !open_archive(zipfile, shown, z, members))
        return -1;
    const char *who = shown ? shown : zipfile;
    for (const t_member &m : members)
        if (through_link(destfolder, m.name)) {
            error("%s: the entry \"%s\" would be written through a link in %s, archive refused", who,
                  m.name.c_str(), destfolder);
            return -1;
        }
    std::error_code ec;
    for (const t_member &m : members) {
        fs::path target = fs::path(destfolder) / m.name;
        if (m.folder) {
            fs::create_directories(target, ec);
            continue;
        }
        std::vector<unsigned char> bytes;
        if (!member_bytes(z, m, bytes)) {
            error("%s: the entry \"%s\" is damaged", who, m.name.c_str());
            return -1;
        }
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            error("%s: the entry \"%s\" cannot be written to %s", who, m.name.c_str(), destfolder);
            return -1;
        }
    }
    return 0;
}

bool kivzlib_filelist(const char *zipfile, std::vector<std::string> &names)
{
    std::vector<unsigned char> z;
    std::vector<t_member> members;
    if (!zipfile || !open_archive(zipfile, nullptr, z, members))
        return false;
    names.clear();
    for (const t_member &m : members)
        names.push_back(m.folder ? m.name + "/" : m.name);
    return true;
}

bool kivzlib_filedata(const char *zipfile, const char *entry, std::vector<unsigned char> &bytes)
{
    std::vector<unsigned char> z;
    std::vector<t_member> members;
    if (!zipfile || !entry || !open_archive(zipfile, nullptr, z, members))
        return false;
    for (const t_member &m : members)
        if (!m.folder && m.name == entry)
            return member_bytes(z, m, bytes);
    return false;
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

// The entry names as texts; none when the archive is unreadable or refused.
void *m_getfilelist(t_object *, const char *zip)
{
    std::vector<std::string> names;
    if (!kivzlib_filelist(zip, names))
        return nullptr;
    std::vector<t_atom> av(names.size());
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(&av[i], gensym(names[i].c_str()));
    return atomarray_new(long(av.size()), av.data());
}

// The entry's bytes in a new memory block (the caller frees it) and their
// count; 0 when found.
t_atom_long m_getfiledata(t_object *, const char *zip, const char *entry, char **data, long *size)
{
    std::vector<unsigned char> bytes;
    if (!data || !size || !kivzlib_filedata(zip, entry, bytes))
        return -1;
    *data = static_cast<char *>(sysmem_newptr(long(bytes.size()) + 1));
    if (!*data)
        return -1;
    std::copy(bytes.begin(), bytes.end(), *data);
    (*data)[bytes.size()] = 0;
    *size = long(bytes.size());
    return 0;
}

// The folder zipped to the destination with the suffix added.
t_atom_long m_zipext(t_object *, const char *folder, const char *dest, const char *suffix)
{
    if (!dest)
        return -1;
    return kivzlib_zip(folder, (std::string(dest) + (suffix ? suffix : "")).c_str());
}

void kivzlib_initclass(void)
{
    if (s_class)
        return;
    s_class = class_new("kivzlib", pj_method(+[]() -> void * { return object_alloc(s_class); }), nullptr,
                        sizeof(t_kivzlib), nullptr, 0);
    class_addmethod(s_class, pj_method(m_unzip), "unzip", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_kivzip), "kivzip", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getfilelist), "getfilelist", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getfiledata), "getfiledata", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_zipext), "zipext", A_CANT, 0);
    class_register(gensym("nobox"), s_class);
}
