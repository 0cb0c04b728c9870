// Reading and writing the directory of a collective file. The reader takes
// every size from the file and trusts none of them: each chunk must lie
// inside its parent, each entry's bytes inside the entry data and apart
// from every other entry's, so that a damaged or hostile file is refused
// before anything is opened or extracted from it.

#include "projects/xpcoll_format.h"

#include "kiv_charset.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_strutils.h"
#include "kiv_systime.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

// Turns a collective's directory into t_xpcoll_record values and back, through big-endian chunks
// made of a tag, a size that counts its own 8-byte head, and data. Reading goes from the 16-byte
// header to the "dlst" chunk it points at, then through each "dire" chunk into one record, and the
// finished set is checked as a whole. Writing needs its calls in order: xpcoll_format_begin, then
// the entries' bytes, then xpcoll_format_end, which puts the directory behind them and stores its
// offset in the header. Nothing is shared between calls but the file handle and its position.
constexpr t_fourcc k_header = KIV_FOURCC('k', 'v', '@', 'c');
constexpr t_fourcc k_dlst = KIV_FOURCC('d', 'l', 's', 't');
constexpr t_fourcc k_dire = KIV_FOURCC('d', 'i', 'r', 'e');
constexpr t_fourcc k_xcfm = KIV_FOURCC('x', 'c', 'f', 'm');
constexpr t_fourcc k_ilaf = KIV_FOURCC('i', 'L', 'a', 'F');
constexpr t_fourcc k_rsrc = KIV_FOURCC('r', 's', 'r', 'c');

uint32_t be32(const unsigned char *p)
{
    // Each byte is widened before its shift, because a byte of 128 or more shifted by 24 would
    // overflow a plain int. The bytes 00 00 00 0C give 12. The caller must have made sure that
    // four bytes are there.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void put32(std::string &out, uint32_t v)
{
    char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

// Overwrites four bytes that already exist and never grows the string. The writers append a zero
// as a chunk's size and come back here once the length is known.
void put32at(std::string &out, size_t at, uint32_t v)
{
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16);
    out[at + 2] = char(v >> 8);
    out[at + 3] = char(v);
}

// A four-character code as the debug listing prints it.
std::string code_text(t_fourcc c)
{
    if (!c)
        return "<zero>";
    return OSTypeString(c);
}

unsigned long did(const t_xpcoll_debugid *d)
{
    return d ? (unsigned long)(uintptr_t)d->identity : 0;
}

const char *dname(const t_xpcoll_debugid *d)
{
    return d && d->name ? d->name : "";
}

void dbg(const t_xpcoll_debugid *d, const char *fmt, ...) KIV_PRINTF(2, 3);
// A null d switches the listing off, so callers pass it along without testing. Lines longer than
// 1023 characters are cut.
void dbg(const t_xpcoll_debugid *d, const char *fmt, ...)
{
    if (!d)
        return;
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // The finished line goes through "%s" because it can hold names from the file, whose percent
    // signs must not be taken as formats.
    cpost("%s", line);
}

// A stored text: at most the maximum, zero-terminated inside its chunk, and
// in composed form when it carries bytes above 127.
bool read_string(const unsigned char *data, size_t size, std::string &out, std::string &why, const char *tag)
{
    // The search stops at the chunk's end, so an unterminated text cannot pull in bytes of the
    // next chunk. Bytes after the first zero are padding and are dropped.
    const void *end = std::memchr(data, 0, size);
    if (!end) {
        why = std::string("a \"") + tag + "\" text has no terminating zero";
        return false;
    }
    size_t n = size_t(static_cast<const unsigned char *>(end) - data);
    if (n > XPCOLL_MAXSTRING) {
        why = std::string("a \"") + tag + "\" text is longer than 511 bytes";
        return false;
    }
    out.assign(reinterpret_cast<const char *>(data), n);
    // The cast matters where char is signed: there a byte such as 0xC3 is negative and would never
    // compare above 127.
    bool high = std::any_of(out.begin(), out.end(), [](char c) { return (unsigned char)c > 127; });
    if (high) {
        char *conformed = nullptr;
        long csize = 0;
        // The conformed text arrives in a buffer of its own, which is copied and then freed here.
        // When the call gives no result, the bytes stay as they were read.
        if (kivstring_conform(out.data(), long(out.size()), &conformed, &csize) == 1 && conformed) {
            out.assign(conformed);
            sysmem_freeptr(conformed);
        }
    }
    return true;
}

// Walks the sub-chunks of one "dire" chunk's data into a record.
bool read_entry(const unsigned char *p, size_t size, t_xpcoll_record &r, std::string &why,
                const t_xpcoll_debugid *d)
{
    size_t at = 0;
    while (at + 8 <= size) {
        t_fourcc tag = be32(p + at);
        uint32_t csize = be32(p + at + 4);
        // A size below 8 could not cover the chunk's own head, and a size of 0 would keep the loop
        // in place forever. Comparing with size - at avoids a sum that could wrap.
        if (csize < 8 || csize > size - at) {
            why = "a chunk of an entry runs past the entry";
            return false;
        }
        const unsigned char *data = p + at + 8;
        size_t dsize = csize - 8;
        bool word = false, text = false;
        // This first switch only sorts tags into numbers and texts, so that one length test covers
        // every number before the second switch uses the value. A new number tag has to be added
        // to both switches, or it is read as 0.
        switch (tag) {
        case KIV_FOURCC('t', 'y', 'p', 'e'):
        case KIV_FOURCC('s', 'z', '3', '2'):
        case KIV_FOURCC('o', 'f', '3', '2'):
        case KIV_FOURCC('v', 'e', 'r', 's'):
        case KIV_FOURCC('r', 's', 'r', 'c'):
        case KIV_FOURCC('r', 's', 'i', 'd'):
        case KIV_FOURCC('c', 'r', 'e', 'a'):
        case KIV_FOURCC('c', 'v', 'r', 's'):
        case KIV_FOURCC('c', 'o', 'm', 'p'):
        case KIV_FOURCC('f', 'l', 'a', 'g'):
        case KIV_FOURCC('m', 'd', 'a', 't'):
        case KIV_FOURCC('c', 'k', 's', 'm'):
            word = true;
            break;
        case KIV_FOURCC('f', 'n', 'a', 'm'):
        case KIV_FOURCC('r', 'n', 'a', 'm'):
        case KIV_FOURCC('a', 'u', 't', 'h'):
            text = true;
            break;
        default:
            break;
        }
        if (word && dsize < 4) {
            why = "a number chunk of an entry is shorter than 12 bytes";
            return false;
        }
        // Other chunks may hold fewer than four data bytes, so nothing is read from them here.
        uint32_t v = word ? be32(data) : 0;
        switch (tag) {
        case KIV_FOURCC('t', 'y', 'p', 'e'):
            // An entry stored as "xcfm" is handed on as "iLaF", so code using the record sees one
            // type for both.
            r.type = v == k_xcfm ? k_ilaf : v;
            dbg(d, "  filetype: %s\n", code_text(r.type).c_str());
            break;
        case KIV_FOURCC('f', 'n', 'a', 'm'):
            if (!read_string(data, dsize, r.name, why, "fnam"))
                return false;
            r.hasname = true;
            dbg(d, "  filename: %s\n", r.name.c_str());
            break;
        case KIV_FOURCC('s', 'z', '3', '2'):
            r.size = v;
            dbg(d, "  size: %ld\n", long(v));
            break;
        case KIV_FOURCC('o', 'f', '3', '2'):
            r.offset = v;
            dbg(d, "  offset: %ld\n", long(v));
            break;
        case KIV_FOURCC('v', 'e', 'r', 's'):
            r.version = int32_t(v);
            if (v)
                dbg(d, "  version: %ld\n", long(r.version));
            break;
        case KIV_FOURCC('r', 's', 'r', 'c'):
            r.rsrctype = v;
            dbg(d, "  resource type: %s\n", code_text(v).c_str());
            break;
        case KIV_FOURCC('r', 's', 'i', 'd'):
            r.rsrcid = int32_t(v);
            dbg(d, "  resource id: %d\n", int(r.rsrcid));
            break;
        case KIV_FOURCC('r', 'n', 'a', 'm'):
            if (!read_string(data, dsize, r.rsrcname, why, "rnam"))
                return false;
            dbg(d, "  resource name: %s\n", r.rsrcname.c_str());
            break;
        case KIV_FOURCC('a', 'u', 't', 'h'):
            if (!read_string(data, dsize, r.author, why, "auth"))
                return false;
            dbg(d, "  author info: %s\n", r.author.c_str());
            break;
        case KIV_FOURCC('c', 'r', 'e', 'a'):
            r.creator = v;
            dbg(d, "  creator type: %s\n", code_text(v).c_str());
            break;
        case KIV_FOURCC('c', 'v', 'r', 's'):
            r.creatorvers = int32_t(v);
            dbg(d, "  creator version: %d\n", int(r.creatorvers));
            break;
        case KIV_FOURCC('c', 'o', 'm', 'p'):
            r.comp = v;
            dbg(d, "  compression data: %lx\n", (unsigned long)v);
            break;
        case KIV_FOURCC('f', 'l', 'a', 'g'):
            r.flags = v;
            if (v)
                dbg(d, "  item flags: %lx\n", (unsigned long)v);
            break;
        case KIV_FOURCC('m', 'd', 'a', 't'):
            r.moddate = v;
            if (v) {
                t_datetime dt{};
                systime_secondstodate(v, &dt);
                dbg(d, "  file mod date: %d/%d/%d, %d:%d:%d\n", int(dt.month), int(dt.day), int(dt.year),
                    int(dt.hour), int(dt.minute), int(dt.second));
            } else {
                dbg(d, "  file mod date is zero\n");
            }
            break;
        case KIV_FOURCC('c', 'k', 's', 'm'):
            r.checksum = int32_t(v);
            dbg(d, "  checksum: %ld\n", long(r.checksum));
            break;
        default:
            break;
        }
        (void)text;
        at += csize;
    }
    return true;
}

// The entries' bytes must lie in the entry data, [16, directory offset), and
// apart from each other; names must stay inside a folder.
bool check_entries(const std::vector<t_xpcoll_record> &entries, uint64_t diroffset, std::string &why)
{
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    spans.reserve(entries.size());
    for (const t_xpcoll_record &r : entries) {
        // A record without an "fnam" chunk passes, while one whose stored name is empty is
        // refused, which is why hasname is kept apart from the name.
        if (r.hasname && !xpcoll_format_safename(r.name)) {
            why = "the entry name \"" + r.name + "\" could leave its folder";
            return false;
        }
        // An entry of size 0 has no bytes that could collide, so its offset is not looked at.
        if (!r.size)
            continue;
        // The sum is made in 64 bits: an offset of 0xFFFFFFFF with size 2 would wrap to 1 in 32
        // bits and pass the end test.
        uint64_t start = r.offset, end = uint64_t(r.offset) + r.size;
        if (start < XPCOLL_HEADERSIZE || end > diroffset) {
            why = "the entry \"" + r.name + "\" lies outside the entry data";
            return false;
        }
        spans.emplace_back(start, end);
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. Spans 16 to 116 and
    // 116 to 216 only touch and pass; a second span starting at 115 is refused, as are two entries
    // sharing the same bytes.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); i++)
        if (spans[i].first < spans[i - 1].second) {
            why = "two entries overlap";
            return false;
        }
    return true;
}

} // namespace

// Accepts relative names, subfolders included, by testing each part between slashes: "a/b.txt"
// passes, while "/a", "a//b" and "a/../b" do not.
bool xpcoll_format_safename(const std::string &name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // The bound includes name.size() so that a trailing slash is caught: for "a/" the second round
    // starts at 2, finds an empty part and refuses the name.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        size_t end = slash == std::string::npos ? name.size() : slash;
        std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

namespace
{

// Appends the records to out in directory order and returns 0, or a nonzero code with the reason
// in why. A failure after some entries leaves those in out; the public wrapper clears them.
long read_directory(t_filehandle fh, std::vector<t_xpcoll_record> &out, std::string &why,
                    const t_xpcoll_debugid *d)
{
    uint64_t eof = 0;
    if (!fh || sysfile_geteof_64(fh, &eof) != 0) {
        why = "its length cannot be read";
        return -1;
    }
    // The header: type, size, then at least the 8 bytes of the offset.
    unsigned char head[XPCOLL_HEADERSIZE];
    t_atom_long count = XPCOLL_HEADERSIZE;
    t_kiv_err err = sysfile_setpos_64(fh, SYSFILE_FROMSTART, 0);
    if (!err)
        err = sysfile_read(fh, &count, head);
    // A short read can come with err at 0, so the return below substitutes -1; otherwise the
    // caller would take the failure for success.
    if (err || count != XPCOLL_HEADERSIZE || be32(head + 4) < XPCOLL_HEADERSIZE) {
        dbg(d, "xpcoll %lx (%s) error %d getting header\n", did(d), dname(d), int(err ? err : -1));
        why = "its header is missing or too short";
        return err ? err : -1;
    }
    // The offset is stored as two words, high one first. The high word must be widened before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t diroffset = (uint64_t(be32(head + 8)) << 32) | be32(head + 12);
    dbg(d, "xpcoll %lx (%s) reading directory: starts at offset %ld\n", did(d), dname(d), long(diroffset));
    // The order of the tests counts: eof - diroffset is unsigned and would wrap if diroffset were
    // not already known to be smaller. The last 8 bytes are the room for the directory's own head.
    if (diroffset < XPCOLL_HEADERSIZE || diroffset >= eof || eof - diroffset < 8) {
        dbg(d, "xpcoll %lx (%s) error %d seeking to %ld\n", did(d), dname(d), int(SYSFILE_EOF_ERR),
            long(diroffset));
        why = "its directory offset lies outside the file";
        return SYSFILE_EOF_ERR;
    }
    unsigned char dirhead[8];
    count = 8;
    err = sysfile_setpos_64(fh, SYSFILE_FROMSTART, int64_t(diroffset));
    if (!err)
        err = sysfile_read(fh, &count, dirhead);
    if (err || count != 8) {
        dbg(d, "xpcoll %lx (%s) error %d getting directory chunk\n", did(d), dname(d), int(err ? err : -1));
        why = "its directory cannot be read";
        return err ? err : -1;
    }
    if (be32(dirhead) != k_dlst) {
        dbg(d, "the first chunk is %s, not dlst, bailing\n", code_text(be32(dirhead)).c_str());
        why = "its directory is not a directory chunk";
        return -1;
    }
    uint32_t dirsize = be32(dirhead + 4);
    // This also bounds the allocation below by the file's real length. A size of exactly 8 is an
    // empty directory: nothing more is read and the result is 0 with no entries.
    if (dirsize < 8 || dirsize > eof - diroffset) {
        why = "its directory runs past the end of the file";
        return -1;
    }
    std::vector<unsigned char> dir(dirsize - 8);
    count = t_atom_long(dir.size());
    if (!dir.empty()) {
        err = sysfile_read(fh, &count, dir.data());
        if (err || size_t(count) != dir.size()) {
            why = "its directory cannot be read";
            return err ? err : -1;
        }
    }
    size_t at = 0;
    while (at + 8 <= dir.size()) {
        t_fourcc tag = be32(dir.data() + at);
        uint32_t csize = be32(dir.data() + at + 4);
        if (csize < 8 || csize > dir.size() - at) {
            why = "a directory chunk runs past the directory";
            return -1;
        }
        // Chunks with other tags are stepped over, so they neither fail the read nor produce a
        // record.
        if (tag == k_dire) {
            dbg(d, "--- chunk type %s:\n", code_text(tag).c_str());
            t_xpcoll_record r;
            if (!read_entry(dir.data() + at + 8, csize - 8, r, why, d))
                return -1;
            out.push_back(std::move(r));
            dbg(d, "-------\n");
        }
        at += csize;
    }
    // Needs the full list, because overlaps show only between entries.
    if (!check_entries(out, diroffset, why))
        return -1;
    dbg(d, "---- end of directory for %lx (%s)\n", did(d), dname(d));
    return 0;
}

} // namespace

// Whatever out held before the call is dropped, even when reading fails. Passing null for d reads
// without the listing.
long xpcoll_format_readdirectory(t_filehandle fh, std::vector<t_xpcoll_record> &out, std::string &why,
                                 const t_xpcoll_debugid *d)
{
    out.clear();
    long r = read_directory(fh, out, why, d);
    if (r != 0)
        out.clear(); // a refused file yields no entries at all
    return r;
}

// ---------------------------------------------------------------- writing

namespace
{

void put_word(std::string &out, t_fourcc tag, uint32_t v)
{
    put32(out, tag);
    // 8 bytes of head and 4 of value make the fixed size of 12.
    put32(out, 12);
    put32(out, v);
}

// Texts over 511 bytes are cut to the length the reader accepts.
void put_text(std::string &out, t_fourcc tag, const std::string &text)
{
    size_t n = std::min(text.size(), XPCOLL_MAXSTRING);
    // Makes room for the terminating zero, then rounds up to a multiple of 4 to keep the next
    // chunk aligned. "abc" takes 4 data bytes and a chunk of 12; "abcd" needs 5, so it takes 8 and
    // a chunk of 16.
    size_t data = (n + 1 + 3) & ~size_t(3);
    put32(out, tag);
    put32(out, uint32_t(8 + data));
    out.append(text.data(), n);
    out.append(data - n, '\0');
}

} // namespace

// Appends one "dire" chunk behind whatever out already holds. Six number chunks are written for
// every entry, so the smallest takes 8 + 6 * 12 = 80 bytes, and the name "abc" makes it 92.
// Optional fields are left out when zero or empty, and the resource fields are written only for
// type "rsrc".
void xpcoll_format_appendentry(std::string &out, const t_xpcoll_record &r)
{
    size_t start = out.size();
    put32(out, k_dire);
    put32(out, 0);
    put_word(out, KIV_FOURCC('t', 'y', 'p', 'e'), r.type);
    if (!r.name.empty())
        put_text(out, KIV_FOURCC('f', 'n', 'a', 'm'), r.name);
    put_word(out, KIV_FOURCC('s', 'z', '3', '2'), r.size);
    put_word(out, KIV_FOURCC('o', 'f', '3', '2'), r.offset);
    put_word(out, KIV_FOURCC('v', 'e', 'r', 's'), uint32_t(r.version));
    if (r.type == k_rsrc) {
        put_word(out, KIV_FOURCC('r', 's', 'r', 'c'), r.rsrctype);
        put_word(out, KIV_FOURCC('r', 's', 'i', 'd'), uint32_t(r.rsrcid));
        if (!r.rsrcname.empty())
            put_text(out, KIV_FOURCC('r', 'n', 'a', 'm'), r.rsrcname);
    }
    if (!r.author.empty())
        put_text(out, KIV_FOURCC('a', 'u', 't', 'h'), r.author);
    if (r.creator)
        put_word(out, KIV_FOURCC('c', 'r', 'e', 'a'), r.creator);
    if (r.creatorvers)
        put_word(out, KIV_FOURCC('c', 'v', 'r', 's'), uint32_t(r.creatorvers));
    if (r.comp)
        put_word(out, KIV_FOURCC('c', 'o', 'm', 'p'), r.comp);
    put_word(out, KIV_FOURCC('f', 'l', 'a', 'g'), r.flags);
    put_word(out, KIV_FOURCC('m', 'd', 'a', 't'), r.moddate);
    // The size counts from start, not from the beginning of out, which may already hold the "dlst"
    // head and earlier entries.
    put32at(out, start + 4, uint32_t(out.size() - start));
}

namespace
{

// A write that stores fewer bytes than asked without an error is reported as -1.
t_kiv_err write_all(t_filehandle fh, const std::string &bytes)
{
    t_atom_long count = t_atom_long(bytes.size());
    t_kiv_err err = sysfile_write(fh, &count, bytes.data());
    return err ? err : (size_t(count) == bytes.size() ? 0 : -1);
}

std::string header(uint64_t diroffset)
{
    std::string h;
    put32(h, k_header);
    put32(h, XPCOLL_HEADERSIZE);
    put32(h, uint32_t(diroffset >> 32));
    put32(h, uint32_t(diroffset));
    return h;
}

} // namespace

// Empties the file and writes a header whose directory offset is 0, leaving the position at 16 for
// the first entry's bytes. Until xpcoll_format_end replaces that 0, the reader refuses the file,
// as an offset below 16 is out of range.
t_kiv_err xpcoll_format_begin(t_filehandle fh)
{
    if (!fh)
        return -2;
    t_kiv_err err = sysfile_seteof_64(fh, 0);
    if (!err)
        err = sysfile_setpos_64(fh, SYSFILE_FROMSTART, 0);
    return err ? err : write_all(fh, header(0));
}

// Call this after all entry data is written, with each record's offset and size already set: they
// are stored as given and not checked here. The records stay the caller's.
t_kiv_err xpcoll_format_end(t_filehandle fh, const std::vector<const t_xpcoll_record *> &entries)
{
    if (!fh)
        return -2;
    int64_t end = 0;
    // The file's present end becomes the directory offset, wherever the position was. With 100
    // bytes of entry data, end is 116; a single 92-byte entry then makes a "dlst" of 100 bytes and
    // a file of 216.
    t_kiv_err err = sysfile_setpos_64(fh, SYSFILE_FROMLEOF, 0);
    if (!err)
        err = sysfile_getpos_64(fh, &end);
    if (err)
        return err;
    // The directory is assembled in memory and written in one piece: the
    // sizes of "dlst" and of each "dire" are known before anything is
    // written, so no header needs patching on disk.
    std::string dir;
    put32(dir, k_dlst);
    put32(dir, 0);
    for (const t_xpcoll_record *r : entries)
        xpcoll_format_appendentry(dir, *r);
    put32at(dir, 4, uint32_t(dir.size()));
    err = sysfile_setpos_64(fh, SYSFILE_FROMSTART, 0);
    if (!err)
        err = write_all(fh, header(uint64_t(end)));
    // Writing the header left the position at 16, so without this seek the directory would
    // overwrite the entry data.
    if (!err)
        err = sysfile_setpos_64(fh, SYSFILE_FROMSTART, end);
    if (!err)
        err = write_all(fh, dir);
    return err;
}
