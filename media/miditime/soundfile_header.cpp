// Sound-file headers of the classic uncompressed families: AIFF and AIFF-C,
// AU, and RIFF WAVE with its extensible form. Headers come from outside, so
// every size is checked against what the file holds: a chunk that claims
// more than is there ends the parse, a data size is never more than the
// bytes after the data offset, and a chunk copy never exceeds the file.
#include "media/miditime/media.h"

#include "kiv_sndfile.h"
#include "kiv_sysfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

using media::fourcc;

// Builds the value from single bytes, so it works at any alignment and on a host of either byte
// order. The bytes 0x01 0x02 give 0x0102 here and 0x0201 in le16.
uint16_t be16(const unsigned char *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
uint32_t be32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t le16(const unsigned char *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Reading from a handle whose length is known; every read is whole or fails.
struct t_source {
    t_filehandle fh;
    int64_t eof;

    // Asked of the handle each time instead of being tracked, so left() stays right after every
    // read, skip and step back.
    int64_t pos() const
    {
        int64_t p = 0;
        sysfile_getpos_64(fh, &p);
        return p;
    }
    int64_t left() const { return eof - pos(); }
    bool read(void *dst, int64_t n)
    {
        // A negative or overlong count is refused before the handle moves, so the parsers can pass
        // sizes straight from the file.
        if (n < 0 || n > left())
            return false;
        // The count goes in as the bytes wanted and comes back as the bytes read; comparing it
        // catches a short read that reports no error.
        t_atom_long count = t_atom_long(n);
        return sysfile_read(fh, &count, dst) == 0 && count == n;
    }
    bool skip(int64_t n)
    {
        if (n < 0 || n > left())
            return false;
        return sysfile_setpos_64(fh, SYSFILE_FROMMARK, n) == 0;
    }
    // Returns over bytes already read. The parsers use it with 8 to get back to the head of a
    // chunk whose id and size they have just taken.
    bool back(int64_t n) { return sysfile_setpos_64(fh, SYSFILE_FROMMARK, -n) == 0; }
    // Reads big-endian whatever the file's own byte order, because fourcc() puts the first
    // character in the top byte. That is why "RIFF" can be compared the same way as "FORM".
    bool id(t_fourcc *out)
    {
        unsigned char b[4];
        if (!read(b, 4))
            return false;
        *out = be32(b);
        return true;
    }
    bool u32(uint32_t *out, bool big)
    {
        unsigned char b[4];
        if (!read(b, 4))
            return false;
        *out = big ? be32(b) : le32(b);
        return true;
    }
};

// What a parser has gathered so far. A width or channel count still at 0 means that no usable
// format chunk was met, which soundfile_info_fromhandle turns into an error. The inst and mark
// blocks belong to this record until they are handed to the caller's info.
struct t_found {
    int64_t datasize = 0, samplewidth = 0, dataoffset = 0;
    int32_t sr = 0, nchans = 0, bigendian = 1;
    t_fourcc comptype = fourcc("NONE");
    void *inst = nullptr, *mark = nullptr;
};

// The bytes of sample data a header may claim: those after its data offset.
int64_t bounded_data(int64_t claimed, int64_t offset, int64_t eof)
{
    // With a claim of 5000, an offset of 44 and a file of 1044 bytes the result is 1000. An offset
    // beyond the end gives 0, not a negative size.
    return std::clamp<int64_t>(claimed, 0, std::max<int64_t>(eof - offset, 0));
}

// Rewrites a big-endian field in host order, in place. A field that does not lie wholly inside the
// first size bytes is left alone, so a short chunk is never touched past its copy.
void swap16_at(unsigned char *base, int64_t at, int64_t size)
{
    if (at + 2 <= size) {
        const uint16_t v = be16(base + at);
        std::memcpy(base + at, &v, 2);
    }
}
void swap32_at(unsigned char *base, int64_t at, int64_t size)
{
    if (at + 4 <= size) {
        const uint32_t v = be32(base + at);
        std::memcpy(base + at, &v, 4);
    }
}

// A chunk with its 8-byte head, copied into a block of at least `least`
// bytes (zero beyond the copy); null when the file does not hold it.
unsigned char *copy_chunk(t_source &src, uint32_t size, int64_t least, int64_t *copied)
{
    // The size excludes the 8-byte head, and the source stands just behind that head. So the size
    // is compared with what is left first, and only then does the source step back.
    if (int64_t(size) > src.left() || !src.back(8))
        return nullptr;
    const int64_t n = int64_t(size) + 8;
    auto *block = static_cast<unsigned char *>(sysmem_newptrclear(t_atom_long(std::max(n, least))));
    if (!block)
        return nullptr;
    if (!src.read(block, n)) {
        sysmem_freeptr(block);
        return nullptr;
    }
    *copied = n;
    return block;
}

// The id at offset 0 keeps its file order, and the bytes from 8 to 13 are one-byte fields that
// need no swap.
void native_inst(unsigned char *c, int64_t n)
{
    swap32_at(c, 4, n);
    // gain, then play mode, begin and end marker of the sustain and the release loop
    for (int64_t at : {14, 16, 18, 20, 22, 24, 26})
        swap16_at(c, at, n);
}

void native_mark(unsigned char *c, int64_t n)
{
    swap32_at(c, 4, n);
    if (n < 10)
        return;
    // The count has to be taken before its field is swapped; afterwards be16 would misread it on a
    // little-endian host.
    const uint16_t count = be16(c + 8);
    swap16_at(c, 8, n);
    int64_t at = 10;
    // The count is only an upper bound: the walk also ends when no room is left for a marker's id
    // (2 bytes), position (4) and name length (1).
    for (uint16_t i = 0; i < count && at + 7 <= n; ++i) {
        swap16_at(c, at, n);
        swap32_at(c, at + 2, n);
        // The name is a length byte plus its text, padded to an even total. A name of 4 characters
        // takes 5 bytes and 1 pad byte, so the next marker starts 12 bytes further on.
        const int64_t name = 1 + c[at + 6];
        at += 6 + name + (name & 1);
    }
}

// Converts the 80-bit rate in two 32-bit halves. For 44100 the exponent is 0x400E (16398) and the
// high half 0xAC440000; scaled by 2 to the power -16 that is 0xAC44, or 44100. An all-ones
// exponent, used for infinity and not-a-number, yields 1.
double extended80_to_double(const unsigned char *b)
{
    const bool negative = (b[0] & 0x80) != 0;
    const int e = ((b[0] & 0x7F) << 8) | b[1];
    const uint32_t hi = be32(b + 2), lo = be32(b + 6);
    double v;
    if (e == 0 && hi == 0 && lo == 0)
        v = 0;
    else if (e == 0x7FFF)
        v = 1.0;
    else
        v = std::ldexp(double(hi), e - 16414) + std::ldexp(double(lo), e - 16446);
    return negative ? -v : v;
}

// Ends at the end of the file (or where a chunk runs past it) as a header
// read as far as it is sound; -1 for what the format refuses.
long aiff_parse(t_source &src, t_found &f, bool keepchunks)
{
    t_fourcc id = 0;
    while (src.left() > 0 && src.id(&id)) {
        uint32_t size = 0;
        if (id == fourcc("FORM")) {
            t_fourcc form = 0;
            if (!src.u32(&size, true) || !src.id(&form))
                break;
            if (form != fourcc("AIFF") && form != fourcc("AIFC"))
                return -1;
            // Only the 12 bytes of the FORM head are consumed, so the chunks nested in it are met
            // by this same loop.
            continue;
        }
        if (!src.u32(&size, true))
            break;
        // Chunks are padded to an even length that the size field does not include: a size of 5
        // occupies 6 bytes.
        const int64_t padded = int64_t(size) + (size & 1);
        if (id == fourcc("COMM")) {
            // Offsets into this buffer count from the chunk's id: channels at 8, bits per sample
            // at 14, rate at 16, compression code at 26. It starts zeroed, so fields missing from
            // a short chunk read as 0.
            unsigned char c[32] = {};
            const int64_t total = int64_t(size) + 8;
            if (!src.back(8) || !src.read(c, std::min<int64_t>(total, 32)))
                break;
            f.nchans = int16_t(be16(c + 8));
            f.samplewidth = int16_t(be16(c + 14)) >> 3;
            const double rate = extended80_to_double(c + 16);
            // Converting a double outside the range of int32_t is undefined, so such a rate is
            // recorded as 0.
            f.sr = std::isfinite(rate) && std::fabs(rate) < 2147483647.0 ? int32_t(rate) : 0;
            // A plain AIFF COMM holds 18 bytes, 26 with its head; anything longer carries a
            // compression code.
            if (total > 26) {
                const t_fourcc comp = be32(c + 26);
                if (comp == fourcc("NONE")) {
                    // 24- and 32-bit linear samples are stored at their own
                    // width, as in plain AIFF; only a width no integer
                    // sample has falls back to 16 bits.
                    if (f.samplewidth < 1 || f.samplewidth > 4)
                        f.samplewidth = 2;
                } else if (comp == fourcc("sowt")) {
                    f.bigendian = 0;
                    f.samplewidth = 2;
                } else if (comp == fourcc("in24") || comp == fourcc("IN24")) {
                    f.samplewidth = 3;
                } else if (comp == fourcc("in32") || comp == fourcc("IN32")) {
                    f.samplewidth = 4;
                } else if (comp == fourcc("fl32") || comp == fourcc("FL32")) {
                    f.comptype = fourcc("FL32");
                    f.samplewidth = 4;
                } else if (comp == fourcc("fl64") || comp == fourcc("FL64")) {
                    f.comptype = fourcc("FL64");
                    f.samplewidth = 8;
                } else if (comp == fourcc("ulaw") || comp == fourcc("ULAW")) {
                    f.comptype = fourcc("ULAW");
                    f.samplewidth = 1;
                } else if (comp == fourcc("alaw") || comp == fourcc("ALAW")) {
                    f.comptype = fourcc("ALAW");
                    f.samplewidth = 1;
                } else {
                    return -1;
                }
            }
            // At most 32 bytes were read, so the rest of a longer chunk, with its pad byte, still
            // has to be passed. A size of 38 makes a total of 46 and leaves 14 to skip.
            if (total > 32 && !src.skip(total - 32 + (size & 1)))
                break;
            if (total <= 32 && (size & 1) && !src.skip(1))
                break;
        } else if (id == fourcc("SSND")) {
            if (size < 8 || !src.skip(8))
                break;
            // The samples begin behind two 4-byte fields that count towards the chunk size, hence
            // the 8 taken off below.
            f.dataoffset = src.pos();
            f.datasize = int64_t(size) - 8;
            // The skip is cut to what is left, so a truncated file still yields its offset and
            // format; bounded_data trims the size later.
            if (!src.skip(std::min(padded - 8, src.left())))
                break;
        } else if ((id == fourcc("INST") || id == fourcc("MARK")) && keepchunks) {
            const bool inst = id == fourcc("INST");
            void *&slot = inst ? f.inst : f.mark;
            int64_t n = 0;
            unsigned char *c = copy_chunk(src, size, inst ? 28 : 272, &n);
            if (!c)
                break;
            if (inst)
                native_inst(c, n);
            else
                native_mark(c, n);
            // When a chunk kind occurs twice the later one wins, and the earlier copy is released
            // here.
            if (slot)
                sysmem_freeptr(slot);
            slot = c;
            if ((size & 1) && !src.skip(1))
                break;
        } else if (!src.skip(padded)) {
            break;
        }
    }
    return 0;
}

long au_parse(t_source &src, t_found &f)
{
    unsigned char h[24];
    // A file too short for the header is not refused here: the width stays 0, and
    // soundfile_info_fromhandle rejects it for that.
    if (!src.read(h, 24))
        return 0;
    if (be32(h) != fourcc(".snd"))
        return -1;
    f.dataoffset = be32(h + 4);
    uint32_t size = be32(h + 8);
    // All ones stands for an unknown length, so the data is taken to run to the end of the file.
    if (size == 0xFFFFFFFFu)
        size = uint32_t(uint64_t(src.eof) & 0xFFFFFFFFu) - uint32_t(f.dataoffset);
    f.datasize = size;
    static const struct {
        int width;
        t_fourcc comp;
    } encodings[] = {{1, fourcc("ULAW")}, {1, fourcc("NONE")}, {2, fourcc("NONE")}, {3, fourcc("NONE")},
                     {4, fourcc("NONE")}, {4, fourcc("FL32")}, {8, fourcc("FL64")}};
    const uint32_t enc = be32(h + 12);
    // Encoding 3 picks the third row, 2-byte linear. An encoding outside the table leaves the
    // width at 0, which the caller refuses.
    if (enc >= 1 && enc <= 7) {
        f.samplewidth = encodings[enc - 1].width;
        f.comptype = encodings[enc - 1].comp;
    }
    f.sr = int32_t(be32(h + 16));
    f.nchans = int32_t(be32(h + 20));
    return 0;
}

struct t_guid {
    uint32_t d1;
    uint16_t d2, d3;
    unsigned char d4[8];
};

bool sf_guid_equal(const t_guid &a, const t_guid &b)
{
    return a.d1 == b.d1 && a.d2 == b.d2 && a.d3 == b.d3 && std::memcmp(a.d4, b.d4, 8) == 0;
}

// One-byte linear samples are unsigned in WAVE, so they get a code of their own. Tag 3 covers both
// float sizes, and only the width tells them apart.
t_fourcc compression_of_tag(uint32_t tag, int64_t width)
{
    switch (tag) {
    case 1:
        return width == 1 ? fourcc("UNSN") : fourcc("NONE");
    case 3:
        return width == 8 ? fourcc("FL64") : fourcc("FL32");
    case 6:
        return fourcc("ALAW");
    case 7:
        return fourcc("ULAW");
    default:
        return fourcc("????");
    }
}

// The first pass compares the id as read, the second with its three integer fields byte-swapped,
// which accepts files that stored them big-endian. The last eight bytes are plain bytes and stay
// as they are.
t_fourcc compression_of_guid(t_guid g, int64_t width)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t tag : {1u, 3u, 6u, 7u}) {
            const t_guid standard = {tag, 0, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
            if (sf_guid_equal(g, standard))
                return compression_of_tag(tag, width);
        }
        g.d1 = __builtin_bswap32(g.d1);
        g.d2 = __builtin_bswap16(g.d2);
        g.d3 = __builtin_bswap16(g.d3);
    }
    return fourcc("????");
}

long wave_parse(t_source &src, t_found &f)
{
    f.bigendian = 0;
    t_fourcc id = 0;
    while (src.left() > 0 && src.id(&id)) {
        uint32_t size = 0;
        if (id == fourcc("RIFF")) {
            t_fourcc form = 0;
            if (!src.u32(&size, false) || !src.id(&form))
                break;
            if (form != fourcc("WAVE"))
                return -1;
            continue;
        }
        if (!src.u32(&size, false))
            break;
        const int64_t padded = int64_t(size) + (size & 1);
        if (id == fourcc("fmt ")) {
            // The largest format chunk accepted is 40 bytes plus the head, which is exactly the
            // buffer below.
            if (int64_t(size) + 8 > 48)
                return -1;
            unsigned char c[48] = {};
            if (!src.back(8) || !src.read(c, int64_t(size) + 8))
                break;
            const uint32_t tag = le16(c + 8);
            f.nchans = le16(c + 10);
            f.sr = int32_t(le32(c + 12));
            f.samplewidth = le16(c + 22) / 8;
            if (tag == 0xFFFE) {
                t_guid g;
                g.d1 = le32(c + 32);
                g.d2 = le16(c + 36);
                g.d3 = le16(c + 38);
                std::memcpy(g.d4, c + 40, 8);
                f.comptype = compression_of_guid(g, f.samplewidth);
            } else {
                f.comptype = compression_of_tag(tag, f.samplewidth);
                if (tag != 1 && tag != 3 && tag != 6 && tag != 7)
                    error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
            }
            if ((size & 1) && !src.skip(1))
                break;
        } else if (id == fourcc("data")) {
            f.datasize = size;
            f.dataoffset = src.pos();
            if (!src.skip(std::min(padded, src.left())))
                break;
        } else if (!src.skip(padded)) {
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- writing

struct t_out {
    // The writers below do not check for room. The longest header they make is the compressed AIFF
    // one, 72 bytes; recount when adding a field.
    unsigned char bytes[SNDFILE_HEADER_MAX];
    int n = 0;
    void id(const char (&s)[5])
    {
        std::memcpy(bytes + n, s, 4);
        n += 4;
    }
    void be(uint64_t v, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            bytes[n++] = uint8_t(v >> (8 * i));
    }
    void le(uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes[n++] = uint8_t(v >> (8 * i));
    }
};

void aiff_header(t_out &o, t_atom_long datasize, long nchans, long width, long sr, t_fourcc comp)
{
    const bool plain = comp == fourcc("NONE");
    const int16_t ch16 = int16_t(nchans), w16 = int16_t(width);
    const int64_t framebytes = int64_t(ch16) * w16;
    const uint32_t frames = framebytes ? uint32_t(datasize / framebytes) : 0;
    o.id("FORM");
    // The form size leaves out its own 8-byte head: the plain header is 54 bytes and gives 46, the
    // compressed one 72 and gives 64.
    o.be(uint64_t(datasize + (plain ? 46 : 64)), 4);
    if (plain) {
        o.id("AIFF");
    } else {
        o.id("AIFC");
        o.id("FVER");
        o.be(4, 4);
        o.be(0xA2805140u, 4);
    }
    o.id("COMM");
    o.be(plain ? 18 : 24, 4);
    o.be(uint16_t(ch16), 2);
    o.be(frames, 4);
    o.be(plain ? uint16_t(width * 8) : 16, 2);
    // The ten bytes of the rate go straight into the buffer, so the count is advanced by hand.
    double_to_ieee_80(o.bytes + o.n, double(sr));
    o.n += 10;
    if (!plain) {
        t_fourcc written = comp;
        if (comp == fourcc("ALAW"))
            written = fourcc("alaw");
        else if (comp == fourcc("ULAW"))
            written = fourcc("ulaw");
        else if (comp == fourcc("FL32"))
            written = fourcc("fl32");
        else if (comp == fourcc("FL64"))
            written = fourcc("fl64");
        o.be(written, 4);
        o.be(0, 2); // an empty name and its pad byte
    }
    o.id("SSND");
    o.be(uint64_t(datasize + 8), 4);
    o.be(0, 4);
    o.be(0, 4);
}

void au_header(t_out &o, t_atom_long datasize, long nchans, long width, long sr, t_fourcc comp)
{
    // These numbers mirror the table in au_parse: linear samples of 2 bytes become encoding 3,
    // which reads back as width 2.
    uint32_t enc = 3;
    if (comp == fourcc("ULAW"))
        enc = 1;
    else if (comp == fourcc("FL64"))
        enc = 7;
    else if (comp == fourcc("FL32"))
        enc = 6;
    else if (width >= 1 && width <= 4)
        enc = uint32_t(width + 1);
    o.id(".snd");
    o.be(24, 4);
    o.be(uint64_t(datasize), 4);
    o.be(enc, 4);
    o.be(uint64_t(sr), 4);
    o.be(uint64_t(nchans), 4);
}

void wave_header(t_out &o, t_atom_long datasize, long nchans, long width, long sr, t_fourcc comp)
{
    const bool extensible = nchans >= 3;
    uint32_t tag = 1;
    if (comp == fourcc("ALAW"))
        tag = 6;
    else if (comp == fourcc("FL32") || comp == fourcc("FL64"))
        tag = 3;
    else if (comp == fourcc("ULAW"))
        tag = 7;
    o.id("RIFF");
    // Without the first 8 bytes the short header measures 38 and the extensible one 60. Change
    // these with any field added below.
    o.le(uint64_t(datasize + (extensible ? 60 : 38)), 4);
    o.id("WAVE");
    o.id("fmt ");
    o.le(extensible ? 40 : 18, 4);
    o.le(extensible ? 0xFFFE : tag, 2);
    o.le(uint64_t(nchans), 2);
    o.le(uint64_t(sr), 4);
    o.le(uint64_t(width * nchans * sr), 4);
    o.le(uint64_t(width * nchans), 2);
    o.le(uint64_t(width * 8), 2);
    if (extensible) {
        o.le(22, 2);
        o.le(uint64_t(width * 8), 2);
        // A mask of the lowest N bits; 32 or more channels set them all.
        o.le(nchans >= 32 ? 0xFFFFFFFFu : (1u << nchans) - 1, 4);
        // The id is the format tag widened to 4 bytes, followed by the same fixed fields that
        // compression_of_guid compares against.
        o.le(tag, 4);
        o.le(0, 2);
        o.le(0x0010, 2);
        for (unsigned char b : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            o.bytes[o.n++] = b;
    } else {
        o.le(0, 2);
    }
    o.id("data");
    o.le(uint64_t(datasize), 4);
}

} // namespace

extern "C" {

long soundfile_info_fromhandle(t_filehandle fh, const char *name, t_fourcc type, t_sndfileinfo *info)
{
    if (!fh || !info)
        return -2;
    std::memset(info, 0, sizeof *info);
    info->filetype = type;
    // Parsing starts wherever the handle stands, so the caller must have it at the head of the
    // file.
    t_source src{fh, 0};
    uint64_t eof = 0;
    if (sysfile_geteof_64(fh, &eof) != 0)
        return -1;
    src.eof = int64_t(eof);
    t_found f;
    long err;
    if (type == fourcc(".WAV") || type == fourcc("WAVE"))
        err = wave_parse(src, f);
    else if (type == fourcc("AIFC") || type == fourcc("AIFF"))
        err = aiff_parse(src, f, true);
    else if (type == fourcc("NxTS") || type == fourcc("ULAW"))
        err = au_parse(src, f);
    else
        return -1;
    if (!err && (f.samplewidth <= 0 || f.nchans <= 0))
        err = -1;
    // No info takes over the chunk copies on failure, so they are released here.
    if (err) {
        if (f.inst)
            sysmem_freeptr(f.inst);
        if (f.mark)
            sysmem_freeptr(f.mark);
        return err;
    }
    info->sr = f.sr;
    info->datasize = bounded_data(f.datasize, f.dataoffset, src.eof);
    info->samplewidth = f.samplewidth;
    info->comptype = f.comptype;
    info->bigendianflag = f.bigendian;
    info->nchans = f.nchans;
    info->framesize = f.samplewidth * f.nchans;
    // The check above keeps the frame size from being zero. 176400 bytes of 2-byte stereo make
    // 44100 frames; an incomplete last frame is not counted.
    info->frames = int64_t(uint64_t(info->datasize) / uint64_t(info->framesize));
    info->dataoffset = f.dataoffset;
    // From here on the copied chunks belong to the caller, who frees them when they are not null.
    info->inst = f.inst;
    info->mark = f.mark;
    strncpy_zero(info->filename, name ? name : "", sizeof info->filename);
    return 0;
}

long soundfile_info(const char *name, short path, t_fourcc type, t_sndfileinfo *info)
{
    if (!name || !info || std::strlen(name) > 2048)
        return -2;
    if (!type) {
        if (short err = getfiletype(name, path, &type))
            return err;
    }
    t_filehandle fh = nullptr;
    if (short err = path_opensysfile(name, path, &fh, PATH_READ_PERM))
        return err;
    const long result = soundfile_info_fromhandle(fh, name, type, info);
    sysfile_close(fh);
    return result;
}

long sndfile_info(const char *name, short path, t_fourcc type, t_sndfileinfo *info)
{
    return soundfile_info(name, path, type, info);
}

long sndfile_writeheader(t_filehandle fh, t_fourcc type, t_atom_long datasize, long nchans, long samplewidth,
                         long sr, t_fourcc comptype)
{
    if (!fh)
        return -2;
    unsigned char bytes[SNDFILE_HEADER_MAX];
    const long n = sndfile_headerbytes(type, datasize, nchans, samplewidth, sr, comptype, bytes);
    if (n < 0)
        return -1;
    // Written at the handle's current position. A type without a writer has already returned -1,
    // with nothing written.
    t_atom_long count = n;
    return long(sysfile_write(fh, &count, bytes));
}

} // extern "C"

long sndfile_headerbytes(t_fourcc type, t_atom_long datasize, long nchans, long samplewidth, long sr,
                         t_fourcc comptype, unsigned char *out)
{
    t_out o;
    if (type == fourcc("AIFF"))
        aiff_header(o, datasize, nchans, samplewidth, sr, comptype);
    else if (type == fourcc("ULAW"))
        au_header(o, datasize, nchans, samplewidth, sr, comptype);
    else if (type == fourcc("WAVE"))
        wave_header(o, datasize, nchans, samplewidth, sr, comptype);
    else
        return -1;
    // Only the bytes made are copied, and out stays untouched when the type is refused.
    std::memcpy(out, o.bytes, size_t(o.n));
    return o.n;
}
