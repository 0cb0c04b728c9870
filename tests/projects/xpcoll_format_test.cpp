// The collective file format: what the writer lays down reads back field for
// field, and damaged files are refused without reading outside them.
#include "projects/xpcoll_format.h"

#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Checks the collective layout from both sides. Writer output goes into a growing memory file, is
// inspected as raw big-endian words and is then read back through read_bytes. Other input is
// assembled chunk by chunk with word, text and hand_made, which lets the tests choose chunk
// orders, sizes and damage freely. Writing has a fixed order: xpcoll_format_begin lays down the
// header, the entry data is appended, and xpcoll_format_end adds the directory.
constexpr t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');

// A growing memory file.
struct MemFile {
    // Pass a MemFile by reference: a copy would share h and fh, and both destructors would release
    // them.
    char **h = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    MemFile() { sysfile_openhandle(h, FILEHANDLE_WRITABLE | FILEHANDLE_GROW | FILEHANDLE_KEEP, &fh); }
    ~MemFile()
    {
        // The file is closed first because it still works on the handle's memory.
        sysfile_close(fh);
        sysmem_freehandle(h);
    }
    std::string bytes() const
    {
        // The length is taken from the file's end, and *h is read afresh at each call because
        // growing can move the block.
        t_atom_long n = 0;
        sysfile_geteof(fh, &n);
        return std::string(*h, size_t(n));
    }
    void append(const std::string &data)
    {
        // Seeking to the end makes this an append wherever the last call left the position.
        sysfile_setpos_64(fh, SYSFILE_FROMLEOF, 0);
        t_atom_long n = t_atom_long(data.size());
        sysfile_write(fh, &n, data.data());
    }
};

// Reads a collective given as bytes.
long read_bytes(const std::string &bytes, std::vector<t_xpcoll_record> &out, std::string &why)
{
    // The file is opened over this memory, so the copy has to outlive fh, which is closed before
    // returning.
    std::string copy = bytes;
    t_filehandle fh = nullptr;
    // A failed open leaves why empty, so it can't pass for a refusal in the damage test, which
    // wants a reason as well as a nonzero result.
    if (sysfile_openptrsize(copy.data(), t_atom_long(copy.size()), 0, &fh) != 0)
        return -99;
    long r = xpcoll_format_readdirectory(fh, out, why, nullptr);
    sysfile_close(fh);
    return r;
}

uint32_t be32(const std::string &b, size_t at)
{
    // Plain char may be signed; reading through unsigned char keeps a byte such as 0xff from being
    // sign-extended into the higher bits.
    auto p = reinterpret_cast<const unsigned char *>(b.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void set32(std::string &b, size_t at, uint32_t v)
{
    // Overwrites four bytes that must already exist; callers reserve them as zeros before filling
    // in a size.
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}

// Appends the data and returns records that match it, so it must run between xpcoll_format_begin
// and xpcoll_format_end. Entries are packed without padding: sizes 14, 4 and 12 give offsets 16,
// 30 and 34, and the directory then starts at 46.
std::vector<t_xpcoll_record> three_entries(MemFile &f)
{
    std::vector<t_xpcoll_record> rs(3);
    const char *names[] = {"main.kivpat", "abc", "notes.txt"};
    const std::string data[] = {"{\"patcher\":{}}", "abcd", "twelve bytes"};
    t_fourcc types[] = {k_json, k_text, KIV_FOURCC('x', 'c', 'f', 'm')};
    uint32_t flags[] = {XPCOLL_FLAG_MAINPATCHER | XPCOLL_FLAG_LOADATOPEN, XPCOLL_FLAG_LOWPRIORITY, 0};
    uint32_t offset = XPCOLL_HEADERSIZE;
    for (int i = 0; i < 3; i++) {
        rs[i].name = names[i];
        rs[i].hasname = true;
        rs[i].type = types[i];
        rs[i].size = uint32_t(data[i].size());
        rs[i].offset = offset;
        rs[i].flags = flags[i];
        // These dates are above 2147483647, so a trip through a signed 32-bit value would show up.
        rs[i].moddate = 3800000000u + uint32_t(i);
        offset += rs[i].size;
        f.append(data[i]);
    }
    rs[1].author = "someone";
    rs[1].creator = KIV_FOURCC('k', 'i', 'v', '8');
    return rs;
}

TEST(CollectiveFormat, ThreeEntriesReadBackFieldForField)
{
    MemFile f;
    ASSERT_EQ(xpcoll_format_begin(f.fh), 0);
    EXPECT_EQ(f.bytes().size(), 16u);
    auto rs = three_entries(f);
    ASSERT_EQ(xpcoll_format_end(f.fh, {&rs[0], &rs[1], &rs[2]}), 0);
    std::string bytes = f.bytes();
    EXPECT_EQ(be32(bytes, 0), KIV_FOURCC('k', 'v', '@', 'c'));
    EXPECT_EQ(be32(bytes, 4), 16u);
    // The directory starts right after the entry data.
    uint32_t diroffset = be32(bytes, 12);
    EXPECT_EQ(diroffset, 16u + rs[0].size + rs[1].size + rs[2].size);
    EXPECT_EQ(be32(bytes, diroffset), KIV_FOURCC('d', 'l', 's', 't'));
    // The directory's size word counts its own tag and size, so offset plus size lands exactly on
    // the end of the file.
    EXPECT_EQ(diroffset + be32(bytes, diroffset + 4), bytes.size());

    std::vector<t_xpcoll_record> back;
    std::string why;
    ASSERT_EQ(read_bytes(bytes, back, why), 0) << why;
    ASSERT_EQ(back.size(), 3u);
    // The type is left out of this loop because the third entry's type is changed on the way; the
    // types are checked one by one below.
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(back[i].name, rs[i].name);
        EXPECT_EQ(back[i].size, rs[i].size);
        EXPECT_EQ(back[i].offset, rs[i].offset);
        EXPECT_EQ(back[i].flags, rs[i].flags);
        EXPECT_EQ(back[i].moddate, rs[i].moddate);
    }
    EXPECT_EQ(back[0].type, k_json);
    EXPECT_EQ(back[1].type, k_text);
    EXPECT_EQ(back[2].type, KIV_FOURCC('i', 'L', 'a', 'F')); // "xcfm" reads as "iLaF"
    EXPECT_EQ(back[1].author, "someone");
    EXPECT_EQ(back[1].creator, KIV_FOURCC('k', 'i', 'v', '8'));
    EXPECT_EQ(std::memcmp(bytes.data() + back[1].offset, "abcd", 4), 0);
}

// Offsets follow from the chunk form of tag, size, value. The "dire" head takes bytes 0 to 7 and
// the type chunk 8 to 19, so the next chunk's tag is at 20 and its size at 24. An empty name
// writes no "fnam" chunk at all, which moves "sz32" up to 20.
TEST(CollectiveFormat, EntryChunksInTheWritersOrderAndSizes)
{
    struct {
        const char *name;
        uint32_t fnamsize;
    } cases[] = {{"abc", 12}, {"abcd", 16}, {"", 0}};
    for (const auto &c : cases) {
        t_xpcoll_record r;
        r.name = c.name;
        r.type = k_text;
        std::string out;
        xpcoll_format_appendentry(out, r);
        EXPECT_EQ(be32(out, 0), KIV_FOURCC('d', 'i', 'r', 'e'));
        EXPECT_EQ(be32(out, 4), out.size());
        EXPECT_EQ(be32(out, 8), KIV_FOURCC('t', 'y', 'p', 'e'));
        if (c.fnamsize) {
            EXPECT_EQ(be32(out, 20), KIV_FOURCC('f', 'n', 'a', 'm')) << c.name;
            EXPECT_EQ(be32(out, 24), c.fnamsize) << c.name;
        } else {
            EXPECT_EQ(be32(out, 20), KIV_FOURCC('s', 'z', '3', '2'));
        }
    }
    // A resource entry carries its resource type and id; a text entry with
    // a resource type set does not.
    t_xpcoll_record res;
    res.type = KIV_FOURCC('r', 's', 'r', 'c');
    res.rsrctype = k_text;
    res.rsrcid = 128;
    std::string a, b;
    xpcoll_format_appendentry(a, res);
    // Only the type changes between the two calls, so the type alone decides whether the resource
    // chunks are written.
    res.type = k_text;
    xpcoll_format_appendentry(b, res);
    EXPECT_NE(a.find("rsid"), std::string::npos);
    EXPECT_NE(a.find("rsrc"), std::string::npos);
    EXPECT_EQ(b.find("rsid"), std::string::npos);
}

// Builds a collective by hand: data, then a "dlst" of the given "dire"
// bodies.
std::string hand_made(const std::string &data, const std::vector<std::string> &bodies)
{
    std::string dir;
    for (const std::string &b : bodies) {
        std::string d = "dire" + std::string(4, '\0') + b;
        set32(d, 4, uint32_t(d.size()));
        dir += d;
    }
    std::string dl = "dlst" + std::string(4, '\0') + dir;
    set32(dl, 4, uint32_t(dl.size()));
    std::string head = "kv@c" + std::string(12, '\0');
    set32(head, 4, 16);
    set32(head, 12, uint32_t(16 + data.size()));
    return head + data + dl;
}

// Builds a number chunk, always 12 bytes: tag, size, value. The tag needs at least four
// characters.
std::string word(const char *tag, uint32_t v)
{
    std::string s = std::string(tag, 4) + std::string(8, '\0');
    set32(s, 4, 12);
    set32(s, 8, v);
    return s;
}

std::string text(const char *tag, const std::string &t)
{
    // Rounds up to a multiple of four with room for at least one terminating zero: "abc" takes 4
    // bytes and "abcd" takes 8, giving chunks of 12 and 16.
    size_t data = (t.size() + 4) & ~size_t(3);
    std::string s = std::string(tag, 4) + std::string(4, '\0') + t + std::string(data - t.size(), '\0');
    set32(s, 4, uint32_t(8 + data));
    return s;
}

TEST(CollectiveFormat, ReorderedAndUnknownChunksReadTheSame)
{
    std::string body = word("flag", 16) + word("zzzz", 7) + word("of32", 16) + text("fnam", "Main.kivpat") +
                       word("sz32", 4) + word("type", k_json) + word("cksm", 99);
    // The second entry has a type and nothing else, so the reader has to accept an entry with no
    // name, size or offset.
    std::string bytes = hand_made("abcd", {body, word("type", k_text)});
    std::vector<t_xpcoll_record> back;
    std::string why;
    ASSERT_EQ(read_bytes(bytes, back, why), 0) << why;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "Main.kivpat");
    EXPECT_EQ(back[0].type, k_json);
    EXPECT_EQ(back[0].flags, 16u);
    EXPECT_EQ(back[0].checksum, 99);
    EXPECT_FALSE(back[1].hasname); // found by no name
    // An empty directory is a collective without entries.
    ASSERT_EQ(read_bytes(hand_made("", {}), back, why), 0);
    EXPECT_TRUE(back.empty());
}

TEST(CollectiveFormat, DamagedFilesAreRefused)
{
    // The intact base must read cleanly first; otherwise the refusals below could come from a
    // fault in the base and not from the damage done to it.
    std::string good = hand_made("abcdefgh", {text("fnam", "a") + word("of32", 16) + word("sz32", 4),
                                              text("fnam", "b") + word("of32", 20) + word("sz32", 4)});
    std::vector<t_xpcoll_record> back;
    std::string why;
    ASSERT_EQ(read_bytes(good, back, why), 0) << why;

    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string pastend = good;
    set32(pastend, 12, uint32_t(good.size() + 100)); // directory offset past the end
    std::string notdlst = good;
    notdlst.replace(24, 4, "xxxx");
    std::string dirsize = good;
    set32(dirsize, 28, 1u << 30); // directory chunk claims a gigabyte
    std::string chunksize = good;
    set32(chunksize, 36, 4000); // a "dire" past the directory
    // The cases cover file bounds, chunk sizes, entry ranges and names. In "overlapping entries"
    // the first covers bytes 16 to 21 and the second starts at 20. A zero-sized chunk would give a
    // walk over the chunks nothing to advance by.
    std::vector<Case> cases = {
        {"truncated header", good.substr(0, 10)},
        {"truncated directory", good.substr(0, good.size() - 6)},
        {"offset past end", pastend},
        {"not dlst", notdlst},
        {"directory size", dirsize},
        {"dire size", chunksize},
        {"entry claims gigabytes",
         hand_made("abcd", {text("fnam", "a") + word("of32", 16) + word("sz32", 0xffffff00)})},
        {"entry before the data", hand_made("abcd", {text("fnam", "a") + word("of32", 2) + word("sz32", 4)})},
        {"overlapping entries",
         hand_made("abcdefgh", {text("fnam", "a") + word("of32", 16) + word("sz32", 6),
                                text("fnam", "b") + word("of32", 20) + word("sz32", 4)})},
        {"short number chunk", hand_made("", {"sz32" + std::string("\0\0\0\x0a\0\0", 6)})},
        {"zero-sized chunk", hand_made("", {"sz32" + std::string(8, '\0')})},
        {"bad chunk after a good entry",
         hand_made("", {text("fnam", "a"), "typ\x02" + std::string(8, '\0')})},
        {"parent folder", hand_made("", {text("fnam", "../evil")})},
        {"inner parent", hand_made("", {text("fnam", "a/../../evil")})},
        {"absolute", hand_made("", {text("fnam", "/etc/passwd")})},
        {"long name", hand_made("", {text("fnam", std::string(600, 'x'))})},
        {"unterminated", hand_made("", {"fnam" + std::string("\0\0\0\x0c", 4) + "abcd"})},
    };
    for (const Case &c : cases) {
        why.clear();
        EXPECT_NE(read_bytes(c.bytes, back, why), 0) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // The vector isn't cleared between cases and still holds two entries from the good read,
        // so the reader itself must empty it, even when an earlier entry was fine.
        EXPECT_TRUE(back.empty()) << c.what;
    }
    // Pieces of a stored folder keep their slash.
    ASSERT_EQ(read_bytes(hand_made("", {text("fnam", "stuff/zipfolder")}), back, why), 0) << why;
}

} // namespace
