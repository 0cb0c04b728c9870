// The old binary patcher format. Files are read whole into memory and every
// record is checked against the end of the buffer before its bytes are
// used, so a truncated or hostile file ends its atoms with an error instead
// of a read past the buffer. Writing collects the bytes in memory and hands
// them to the file layer in one go; the file layer saves through a hidden
// temporary file, so an existing file is replaced only by a complete one.
#include "kiv_oldpatcher.h"

#include "kernel/data/binbuf_internal.h"
#include "kernel/data/oldpatcher_internal.h"

#include "kiv_atoms.h"
#include "kiv_binbuf.h"
#include "kiv_charset.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_path.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace
{

constexpr t_fourcc k_type_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
// The longest symbol name kept, in bytes; getsym cuts longer ones.
constexpr size_t k_namemax = 4095;
// The size of the version number in front of the records. Readers are given the bytes behind it.
constexpr size_t k_header = 4;

// ---------------------------------------------------------------- process-wide reader and writer

struct ReadState {
    // The reader points into these bytes, so they must not be resized or cleared while it exists.
    // Declared first, they are also destroyed last.
    std::vector<unsigned char> bytes;
    std::unique_ptr<OldpatcherReader> reader;
};
ReadState s_read;

// One write at a time: a non-null file marks it as open, and bf_opentowrite refuses to start
// another until bf_closewrite has reset it.
struct WriteState {
    t_filehandle file = nullptr;
    std::string bytes;
    std::unique_ptr<OldpatcherWriter> writer;
};
WriteState s_write;

// The whole content of an open file, from its start. 0 or the file layer's
// error code.
t_kiv_err read_whole(t_filehandle fh, std::vector<unsigned char> &out)
{
    t_atom_long size = 0;
    if (t_kiv_err err = sysfile_geteof(fh, &size))
        return err;
    // The position is set explicitly because the handle may already have been read from, as when a
    // caller has looked at the header.
    if (t_kiv_err err = sysfile_setpos(fh, SYSFILE_FROMSTART, 0))
        return err;
    try {
        out.resize(size_t(size));
    } catch (const std::bad_alloc &) {
        return KIV_ERR_GENERIC;
    }
    t_atom_long count = size;
    if (size > 0) {
        if (t_kiv_err err = sysfile_read(fh, &count, out.data()))
            return err;
    }
    // count now holds what was really read, so a short read shrinks the buffer and no filler zeros
    // are taken for records.
    out.resize(size_t(count));
    return KIV_ERR_NONE;
}

// The first four bytes; fewer when the file is shorter.
t_kiv_err read_head(t_filehandle fh, unsigned char head[4], t_atom_long *count)
{
    *count = 4;
    t_kiv_err err = sysfile_read(fh, count, head);
    // A file shorter than four bytes is not an error here; the caller has to look at count to
    // notice it.
    return err == SYSFILE_EOF_ERR ? t_kiv_err(KIV_ERR_NONE) : err;
}

bool is_older_layout(const unsigned char head[4], t_atom_long count)
{
    // Only the fourth byte is tested. The bytes 0 0 0 1 mark the older layout, while a header that
    // starts 2 0 0 0 has 0 there and counts as new.
    return count == 4 && head[3] == 1;
}

// Reads every atom; false when memory runs out (nothing is kept then).
bool read_atoms(OldpatcherReader &r, std::vector<t_atom> &atoms)
{
    // The loop stops at the end of the data and at a damaged record alike, so atoms read before
    // the damage are kept and the result is still true. Only running out of memory gives false.
    try {
        atoms.reserve(1024);
        t_atom a;
        while (r.next(&a) == 0)
            atoms.push_back(a);
    } catch (const std::bad_alloc &) {
        atoms.clear();
        return false;
    }
    return true;
}

// Evaluates the atoms of a patcher; a table goes to the table maker that
// message buffers know.
void *evaluate(std::vector<t_atom> &atoms, short argc, t_atom *argv, bool tables)
{
    // This also protects the look at atoms[0] below. A file with a good header and no records
    // therefore evaluates to null.
    if (atoms.empty())
        return nullptr;
    // The atoms are put into a temporary message buffer because binbuf_loadeval works on one. The
    // buffer is freed whether or not the insertion succeeded.
    if (tables && atoms[0].type == A_SYM && atoms[0].value.w_sym == gensym("table")) {
        t_binbuf *b = binbuf_new();
        if (!b)
            return nullptr;
        void *table = nullptr;
        if (binbuf_insq(b, long(atoms.size()), atoms.data(), 0, 0) == 0)
            table = binbuf_loadeval(b, 0, nullptr, nullptr);
        freeobject(b);
        return table;
    }
    return aeval(long(atoms.size()), atoms.data(), argc, argv, nullptr);
}

// ---------------------------------------------------------------- the format as message buffers use it

short format_read(t_binbuf *b, const char *name, short path)
{
    short isnew = 0;
    t_filehandle fh = bf_chktype(name, path, &isnew);
    if (!fh)
        return 1;
    // Files in the older layout are refused here, before any record is parsed. The handle belongs
    // to this function from bf_chktype on, so it is closed on this path too.
    if (!isnew) {
        sysfile_close(fh);
        error("%s: can't read old format files", name);
        return 1;
    }
    // The whole file is in memory after this call, so the handle can be closed before the first
    // atom is read. A refused header gives -1, the other failures 1.
    short refused = bf_openfromtoolfile(fh, 1);
    sysfile_close(fh);
    if (refused) {
        error("%s: bad magic number", name);
        return -1;
    }
    // The shared reader is created without a name; setting it now lets later record errors mention
    // the file.
    s_read.reader->set_name(name);
    t_atom a;
    while (bf_getatom(&a) == 0) {
        // If an atom cannot be inserted, the buffer is emptied so that no half patcher is left,
        // and the shared reader is closed before leaving.
        if (binbuf_insq(b, 1, &a, 1, 1) != 0) {
            binbuf_clear(b);
            bf_closeread();
            return 1;
        }
    }
    bf_closeread();
    return 0;
}

// Atoms only gather in memory while the loop runs. Disk errors therefore show up in bf_closewrite,
// whose result decides whether the write succeeded.
short format_write(t_binbuf *b, const char *name, short path)
{
    if (bf_opentowrite(name, path, 1))
        return 1;
    long typeindex = 0, valueindex = 0;
    t_atom a;
    while (binbuf_getatom(b, &typeindex, &valueindex, &a) == 0)
        bf_putatom(&a);
    if (short err = bf_closewrite()) {
        error("%s: error %d writing file", name, int(err));
        return 1;
    }
    return 0;
}

// This table has static lifetime because oldpatcher_init hands out its address.
const binbuf_binaryformat s_format = {format_read, format_write};

} // namespace

// ---------------------------------------------------------------- reading records

OldpatcherReader::OldpatcherReader(const unsigned char *data, size_t size, std::string name, bool macroman)
    : data_(data), size_(data ? size : 0), name_(std::move(name)), macroman_(macroman)
{
}

void OldpatcherReader::fail(const char *why)
{
    // Only the first failure is reported. The flag then stays set, and next and symbol_at give
    // nothing more.
    if (failed_)
        return;
    failed_ = true;
    if (name_.empty())
        error("can't read binary patcher: %s", why);
    else
        error("%s: can't read, %s", name_.c_str(), why);
}

bool OldpatcherReader::take(size_t n)
{
    // Subtracting is safe from wrapping because pos_ does not pass size_, whereas pos_ + n could
    // overflow. On failure the position stays where it was.
    if (size_ - pos_ < n) {
        fail("file ends inside a record");
        return false;
    }
    return true;
}

t_atom_long OldpatcherReader::getlong(long n)
{
    // One byte is read as unsigned and two or four bytes as signed, low byte first, to match
    // putint32. The bytes 2c 01 give 300, ff ff gives -1, and a single c8 gives 200.
    switch (n) {
    case 1:
        if (!take(1))
            return 0;
        return data_[pos_++];
    case 2: {
        if (!take(2))
            return 0;
        const auto v = int16_t(uint16_t(data_[pos_] | (data_[pos_ + 1] << 8)));
        pos_ += 2;
        return v;
    }
    case 4: {
        if (!take(4))
            return 0;
        const uint32_t u = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                           (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return int32_t(u);
    }
    default:
        error("bf_getlong: data size error %ld", n);
        return 0;
    }
}

t_symbol *OldpatcherReader::getsym()
{
    // The search is limited to the bytes left, so a name without its closing zero fails instead of
    // running past the buffer.
    const void *end = pos_ < size_ ? std::memchr(data_ + pos_, 0, size_ - pos_) : nullptr;
    if (!end) {
        fail("file ends inside a symbol name");
        return nullptr;
    }
    const size_t length = size_t(static_cast<const unsigned char *>(end) - (data_ + pos_));
    // A name longer than k_namemax is cut, but the position moves past all of it and its zero, so
    // the next record is still found.
    std::string text(reinterpret_cast<const char *>(data_ + pos_), length < k_namemax ? length : k_namemax);
    pos_ += length + 1;
    return gensym(text.c_str());
}

t_symbol *OldpatcherReader::symbol_at(t_atom_long index)
{
    // After a failed read the index may just be the 0 that getlong returns, which would otherwise
    // pick the first symbol.
    if (failed_)
        return nullptr;
    if (index >= 0 && size_t(index) < symbols_.size())
        return symbols_[size_t(index)];
    // An index equal to the table size announces a new symbol whose name follows at once. With two
    // symbols known, 0 and 1 refer back, 2 reads a name and adds it, and 3 is an error.
    if (index >= 0 && size_t(index) == symbols_.size()) {
        t_symbol *s = getsym();
        if (s)
            symbols_.push_back(s);
        return s;
    }
    char why[64];
    std::snprintf(why, sizeof why, "symbol index %lld past the table", static_cast<long long>(index));
    fail(why);
    return nullptr;
}

short OldpatcherReader::next(t_atom *a)
{
    // The caller's atom is cleared first, so it holds A_NOTHING whenever -1 comes back.
    a->type = A_NOTHING;
    a->value.w_long = 0;
    if (failed_ || pos_ >= size_)
        return -1;
    // The high nibble is the record kind. The low nibble is a byte count for the large kinds and
    // the value itself for the small kinds and the dollar record.
    const unsigned char lead = data_[pos_++];
    const long low = lead & 0x0f;
    t_atom out;
    switch (lead >> 4) {
    case BF_KIND_LONG:
        atom_setlong(&out, getlong(low));
        break;
    case BF_KIND_FLOAT: {
        if (low != 4)
            error("unknown floating-point size");
        if (!take(4))
            break;
        // The bits are assembled low byte first and then copied, which gives the same float on
        // hosts of either byte order.
        uint32_t u = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) |
                     (uint32_t(data_[pos_ + 2]) << 16) | (uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        float f;
        std::memcpy(&f, &u, sizeof f);
        atom_setfloat(&out, double(f));
        break;
    }
    case BF_KIND_SYM:
    case BF_KIND_DOLSYM:
    case BF_KIND_SMALLSYM:
    case BF_KIND_SMALLDOLSYM: {
        const long kind = lead >> 4;
        const bool small = kind == BF_KIND_SMALLSYM || kind == BF_KIND_SMALLDOLSYM;
        // A small record has the index in its lead byte; a large one has it in the next low bytes.
        // A new symbol's name comes after the index, so the index has to be read first.
        const t_atom_long index = small ? low : getlong(low);
        t_symbol *s = failed_ ? nullptr : symbol_at(index);
        if (!s)
            break;
        if (kind == BF_KIND_SYM || kind == BF_KIND_SMALLSYM) {
            // The symbol table keeps the names as they were in the file; the conversion applies to
            // the atom only, each time the symbol is used.
            atom_setsym(&out, macroman_ ? charset_macromantoutf8_sym(s) : s);
        } else {
            out.type = A_DOLLSYM;
            out.value.w_sym = s;
        }
        break;
    }
    case BF_KIND_SMALLLONG:
        atom_setlong(&out, low);
        break;
    case BF_KIND_SEMI:
        out.type = A_SEMI;
        out.value.w_long = 0;
        break;
    case BF_KIND_COMMA:
        out.type = A_COMMA;
        out.value.w_long = 0;
        break;
    case BF_KIND_DOLLAR:
        out.type = A_DOLLAR;
        out.value.w_long = low;
        break;
    default:
        // An unknown record ends the atoms as the end of the file would.
        error("bad file byte %d", int(lead));
        // Set directly and not through fail, because the message is already out. Later calls then
        // return -1 at once.
        failed_ = true;
        return -1;
    }
    // Records that fail break out of the switch without filling out, so this test has to come
    // before the copy to the caller's atom.
    if (failed_)
        return -1;
    *a = out;
    return 0;
}

bool oldpatcher_header_ok(const unsigned char *data, size_t size)
{
    if (!data || size < k_header)
        return false;
    // The version is put together low byte first: 2 0 0 0 and 3 0 0 0 pass, while 0 0 0 2 is
    // refused.
    const uint32_t version =
        uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
    return version == 2 || version == 3;
}

// ---------------------------------------------------------------- writing records

void OldpatcherWriter::putint32(long largekind, long smallkind, t_atom_long value)
{
    // The shortest form is chosen: 5 takes one byte, 200 a lead and one byte, 300 a lead and 2c
    // 01, and 70000 a lead and 70 11 01 00. Negative numbers need at least two bytes, because
    // getlong reads a single byte as unsigned.
    if (value >= 0 && value <= 15) {
        out_.push_back(char((smallkind << 4) | value));
    } else if (value >= 16 && value <= 255) {
        out_.push_back(char((largekind << 4) | 1));
        out_.push_back(char(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        out_.push_back(char((largekind << 4) | 2));
        out_.push_back(char(value & 0xff));
        out_.push_back(char((value >> 8) & 0xff));
    } else {
        const auto u = uint32_t(uint64_t(value));
        out_.push_back(char((largekind << 4) | 4));
        for (int i = 0; i < 4; i++)
            out_.push_back(char((u >> (8 * i)) & 0xff));
    }
}

long OldpatcherWriter::index(t_symbol *s, bool *isnew)
{
    // The size is taken before the insertion, so a new symbol gets the next free number and a
    // known one keeps its own. That numbering has to agree with the order in which symbol_at fills
    // its table.
    auto [it, added] = table_.emplace(s, long(table_.size()));
    if (isnew)
        *isnew = added;
    return it->second;
}

void OldpatcherWriter::put(const t_atom &a)
{
    switch (a.type) {
    case A_LONG: {
        t_atom_long v = a.value.w_long;
        // A wider integer is reported and cut to its low 32 bits, so 4294967297 is written as 1.
        if (v > INT32_MAX || v < INT32_MIN) {
            warn("bf_putatom: atom contains value too big for binbuf!");
            v = int32_t(uint32_t(uint64_t(v)));
        }
        putint32(BF_KIND_LONG, BF_KIND_SMALLLONG, v);
        break;
    }
    case A_FLOAT: {
        // The format holds 32-bit floats, so a double loses precision here. The bits go out low
        // byte first, as next reads them.
        const float f = float(a.value.w_float);
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        out_.push_back(char((BF_KIND_FLOAT << 4) | 4));
        for (int i = 0; i < 4; i++)
            out_.push_back(char((u >> (8 * i)) & 0xff));
        break;
    }
    case A_SYM:
    case A_DOLLSYM: {
        // A null symbol is written as the empty name, which keeps the record readable.
        t_symbol *s = a.value.w_sym ? a.value.w_sym : gensym("");
        bool isnew = false;
        const long i = index(s, &isnew);
        if (a.type == A_SYM)
            putint32(BF_KIND_SYM, BF_KIND_SMALLSYM, i);
        else
            putint32(BF_KIND_DOLSYM, BF_KIND_SMALLDOLSYM, i);
        // The name follows the index only the first time. Written again, it would be taken for
        // records by the reader, which expects a name only behind a new index.
        if (isnew) {
            out_.append(s->name);
            out_.push_back('\0');
        }
        break;
    }
    case A_SEMI:
        out_.push_back(char(BF_KIND_SEMI << 4));
        break;
    case A_COMMA:
        out_.push_back(char(BF_KIND_COMMA << 4));
        break;
    case A_DOLLAR:
        out_.push_back(char((BF_KIND_DOLLAR << 4) | (a.value.w_long & 0x0f)));
        break;
    default:
        bug("bf_putatom");
        break;
    }
}

// ---------------------------------------------------------------- the calls

void oldpatcher_init(void)
{
    // Until this has run, message buffers have not been given this reader and writer.
    binbuf_set_binaryformat(&s_format);
}

short bf_newformat(const char *name, short path, short *isnew)
{
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, PATH_READ_PERM)) {
        error("%s: error %d opening file", name ? name : "", int(err));
        return 1;
    }
    unsigned char head[4] = {0, 0, 0, 0};
    t_atom_long count = 0;
    read_head(fh, head, &count);
    sysfile_close(fh);
    // Only a file that cannot be opened gives 1. One with fewer than four bytes is reported as new
    // here, while bf_chktype refuses it.
    if (isnew)
        *isnew = is_older_layout(head, count) ? 0 : 1;
    return 0;
}

t_filehandle bf_chktype(const char *name, short path, short *isnew)
{
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, PATH_READ_PERM)) {
        error("%s: error %d opening file", name ? name : "", int(err));
        return nullptr;
    }
    unsigned char head[4] = {0, 0, 0, 0};
    t_atom_long count = 0;
    t_kiv_err err = read_head(fh, head, &count);
    // A short file comes back without an error code, so count is checked as well and the
    // end-of-file code is put into the message.
    if (err || count < 4) {
        sysfile_close(fh);
        error("%s: error %d reading file", name ? name : "", int(err ? err : SYSFILE_EOF_ERR));
        return nullptr;
    }
    if (isnew)
        *isnew = is_older_layout(head, count) ? 0 : 1;
    // The header check has moved the position, so it is set back to the start. The caller now owns
    // the open handle and has to close it.
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    return fh;
}

short bf_openfromtoolfile(t_filehandle file, short binary)
{
    // An earlier read is dropped first, even if this call then fails, because its reader points
    // into the buffer that is about to be refilled. The file handle stays open and remains the
    // caller's.
    bf_closeread();
    if (!file || !binary)
        return 1;
    if (read_whole(file, s_read.bytes) != 0 ||
        !oldpatcher_header_ok(s_read.bytes.data(), s_read.bytes.size())) {
        s_read.bytes.clear();
        return 1;
    }
    s_read.reader = std::make_unique<OldpatcherReader>(s_read.bytes.data() + k_header,
                                                       s_read.bytes.size() - k_header, std::string());
    return 0;
}

short bf_getatom(t_atom *a)
{
    if (!s_read.reader) {
        bug("no text yet");
        if (a)
            a->type = A_NOTHING;
        return -1;
    }
    if (!a)
        return -1;
    return s_read.reader->next(a);
}

t_atom_long bf_getlong(short n)
{
    // Reads raw bytes at the position that bf_getatom also uses, so it shifts where the next
    // record begins.
    return s_read.reader ? s_read.reader->getlong(n) : 0;
}

t_symbol *bf_getsym(void)
{
    // A name read this way is not added to the reader's symbol table, so it does not change the
    // numbering of later symbols.
    return s_read.reader ? s_read.reader->getsym() : nullptr;
}

void bf_closeread(void)
{
    // The reader goes first because it points into the bytes. Calling this with nothing open does
    // no harm.
    s_read.reader.reset();
    s_read.bytes.clear();
    s_read.bytes.shrink_to_fit();
}

short bf_opentowrite(const char *name, short path, short binary)
{
    if (!binary || !name || s_write.file) {
        bug("bf_opentowrite");
        return 1;
    }
    t_filehandle fh = nullptr;
    if (short err = path_createsysfile(name, path, k_type_kivb, &fh)) {
        error("%s: error %d creating file", name, int(err));
        return 1;
    }
    s_write.file = fh;
    // The length is given explicitly because the header contains zero bytes, which would end a
    // plain string copy after the first byte. The version written is 2, which oldpatcher_header_ok
    // accepts.
    s_write.bytes.assign("\x02\x00\x00\x00", k_header);
    // The writer appends to s_write.bytes behind the header, and bf_closewrite later writes that
    // same string.
    s_write.writer = std::make_unique<OldpatcherWriter>(s_write.bytes);
    return 0;
}

void bf_putatom(t_atom *a)
{
    if (!s_write.writer || !a) {
        bug("bf_putatom");
        return;
    }
    s_write.writer->put(*a);
}

void bf_putint32(long largekind, long smallkind, t_atom_long value)
{
    if (s_write.writer)
        s_write.writer->putint32(largekind, smallkind, value);
}

long bs_index(t_symbol *s)
{
    // This enters an unseen symbol into the table, as put does. Without an open writer the result
    // is 0, which is also the number of the first symbol.
    return s_write.writer ? s_write.writer->index(s, nullptr) : 0;
}

short bs_quit(short err)
{
    // Ends the writer and passes the code through, so bf_closewrite can finish with it on both of
    // its paths.
    s_write.writer.reset();
    return err;
}

short bf_closewrite(void)
{
    if (!s_write.file)
        return bs_quit(-1);
    t_atom_long count = t_atom_long(s_write.bytes.size());
    t_kiv_err werr = sysfile_write(s_write.file, &count, s_write.bytes.data());
    // A write that reports success but stores fewer bytes is turned into an error, so that an
    // incomplete file is not taken for a good one.
    if (!werr && count != t_atom_long(s_write.bytes.size()))
        werr = KIV_ERR_GENERIC;
    // A file created over an existing one starts with the old content: cut
    // what lies behind the new bytes.
    if (!werr)
        werr = sysfile_seteof(s_write.file, count);
    // The file is closed and the state reset even after a failed write, or the next bf_opentowrite
    // would be refused. The write error takes precedence over the one from closing.
    t_kiv_err cerr = sysfile_close(s_write.file);
    s_write.file = nullptr;
    s_write.bytes.clear();
    return bs_quit(short(werr ? werr : cerr));
}

void *bf_fastload(const char *name, short path, short binary, short argc, t_atom *argv)
{
    if (!name)
        return nullptr;
    std::vector<t_atom> atoms;
    if (!binary) {
        // A patcher saved as message text.
        t_binbuf *b = binbuf_new();
        if (!b || binbuf_read(b, name, path, 0) != 0) {
            freeobject(b);
            return nullptr;
        }
        long typeindex = 0, valueindex = 0;
        t_atom a;
        try {
            while (binbuf_getatom(b, &typeindex, &valueindex, &a) == 0)
                atoms.push_back(a);
        } catch (const std::bad_alloc &) {
            freeobject(b);
            error("%s: can't read, out of memory", name);
            return nullptr;
        }
        // The atoms have been copied out, so the buffer can go before evaluation starts.
        freeobject(b);
        return evaluate(atoms, argc, argv, true);
    }
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, PATH_READ_PERM)) {
        error("%s: can't open, error %d", name, int(err));
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    t_kiv_err err = read_whole(fh, bytes);
    // Closed before the error check, so neither outcome leaks the handle.
    sysfile_close(fh);
    if (err) {
        error("%s: can't open, error %d", name, int(err));
        return nullptr;
    }
    if (!oldpatcher_header_ok(bytes.data(), bytes.size())) {
        error("%s: can't open, bad header.", name);
        return nullptr;
    }
    // A local reader is used and not the shared one, so a read in progress through bf_getatom is
    // left undisturbed. The bytes have to outlive it, and here they do.
    OldpatcherReader reader(bytes.data() + k_header, bytes.size() - k_header, name, true);
    if (!read_atoms(reader, atoms)) {
        error("%s: can't read, out of memory", name);
        return nullptr;
    }
    return evaluate(atoms, argc, argv, true);
}

void *bf_singlefast(t_handle handle, long size, short argc, t_atom *argv)
{
    if (!handle || !*handle || size <= 0)
        return nullptr;
    // The stated size is cut down to what the handle really holds, so the reader cannot run past
    // the block.
    const long held = sysmem_handlesize(handle);
    if (held < size)
        size = held;
    auto *data = reinterpret_cast<const unsigned char *>(*handle);
    size_t n = size_t(size);
    // No record has kind 0, so a leading 0 nibble can only be a header.
    if ((data[0] >> 4) == 0) {
        if (!oldpatcher_header_ok(data, n)) {
            error("bf_singlefast: bad header.");
            return nullptr;
        }
        // The header is optional here. Data starting with 2 0 0 0 skips four bytes, while data
        // whose first nibble is a record kind is read from its first byte. The handle itself is
        // not freed.
        data += k_header;
        n -= k_header;
    }
    OldpatcherReader reader(data, n, std::string());
    std::vector<t_atom> atoms;
    if (!read_atoms(reader, atoms)) {
        error("bf_singlefast: can't read, out of memory");
        return nullptr;
    }
    // Tables get no special handling on this path: the atoms go to aeval whatever the first one
    // is.
    return evaluate(atoms, argc, argv, false);
}
