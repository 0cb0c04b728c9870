// Sound-file headers read from byte fixtures made here, headers written and
// read back, and headers that lie about their sizes.
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_sndfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Sound files are made byte by byte in memory, opened as file handles and parsed, and the fields
// of t_sndfileinfo are compared with what went in. Builder appends the raw fields, aiff and wave
// put whole files together, and parse runs the reader on them. In the other direction, written
// returns the bytes of a header that sndfile_writeheader made, which are checked in place and then
// parsed again. Damaged files must be refused with -1 or have their sizes limited to what is
// there. The last test goes through a real file and a path id instead of memory.
t_fourcc fc(const char *s)
{
    // Four characters are read whatever the string's length, so a shorter string must not be
    // passed.
    return KIV_FOURCC(s[0], s[1], s[2], s[3]);
}

// Collects a file's bytes; each call appends at the end and returns the builder itself, so a
// header can be written as one chain in file order.
struct Builder {
    Bytes b;
    Builder &id(const char *s)
    {
        b.insert(b.end(), s, s + 4);
        return *this;
    }
    Builder &be(uint64_t v, int w)
    {
        // The highest of the w bytes goes first, as AIFF and AU need it: 0x616263 in 3 bytes gives
        // 61 62 63.
        for (int i = w - 1; i >= 0; --i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Builder &le(uint64_t v, int w)
    {
        // The lowest byte goes first, as WAVE needs it: 48000 in 4 bytes gives 80 bb 00 00.
        for (int i = 0; i < w; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Builder &rate(double r)
    {
        // AIFF stores its sample rate as an 80-bit extended float, which takes ten bytes.
        unsigned char x[10];
        double_to_ieee_80(x, r);
        b.insert(b.end(), x, x + 10);
        return *this;
    }
    Builder &zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// An AIFF or AIFF-C file: COMM of `commsize` bytes of content (18 plain, 24
// with a compression type and an empty name), then SSND with `data` bytes.
Bytes aiff(const char *form, int commsize, int chans, int bits, const char *comp, int data,
           const Bytes &extra = {})
{
    Builder c;
    // The fields add up to 18 bytes: 2 for channels, 4 for frames, 2 for bits and 10 for the rate.
    // The frame count is fixed at 100, whatever the data size.
    c.id("COMM")
        .be(uint64_t(commsize), 4)
        .be(uint64_t(chans), 2)
        .be(100, 4)
        .be(uint64_t(bits), 2)
        .rate(44100);
    if (commsize > 18)
        c.id(comp).be(0, 2);
    Builder f;
    // The FORM size stays 0, and the files are still expected to parse, so the reader must not
    // depend on it.
    f.id("FORM").be(0, 4).id(form);
    // Extra chunks go ahead of COMM, which makes the reader pass through them before it knows the
    // format.
    f.b.insert(f.b.end(), extra.begin(), extra.end());
    f.b.insert(f.b.end(), c.b.begin(), c.b.end());
    // The chunk's size counts the two 4-byte fields, offset and block size, that stand before the
    // samples.
    f.id("SSND").be(uint64_t(data + 8), 4).be(0, 4).be(0, 4).zeros(size_t(data));
    return f.b;
}

Bytes wave(int tag, int chans, int bits, int data)
{
    Builder w;
    w.id("RIFF").le(0, 4).id("WAVE").id("fmt ").le(16, 4).le(uint64_t(tag), 2).le(uint64_t(chans), 2);
    // Byte rate and block alignment are left at 0, so a right frame size can come only from
    // channels and bits. With a 16-byte format chunk the data length stands at bytes 40 to 43 and
    // the samples start at 44.
    w.le(48000, 4)
        .le(0, 4)
        .le(0, 2)
        .le(uint64_t(bits), 2)
        .id("data")
        .le(uint64_t(data), 4)
        .zeros(size_t(data));
    return w.b;
}

long parse(Bytes bytes, const char *type, t_sndfileinfo *info)
{
    t_filehandle fh = nullptr;
    // An empty vector may have a null data pointer; reserving a byte gives a valid address while
    // the size stays 0.
    if (bytes.empty())
        bytes.reserve(1);
    // The value -100 keeps a failure to open apart from the reader's own -1.
    if (sysfile_openptrsize(reinterpret_cast<char *>(bytes.data()), t_atom_long(bytes.size()), 0, &fh) != 0)
        return -100;
    const long r = soundfile_info_fromhandle(fh, "fixture", fc(type), info);
    sysfile_close(fh);
    return r;
}

// A header written into memory, as its bytes.
Bytes written(const char *type, t_atom_long datasize, long chans, long width, long sr, const char *comp,
              long *result = nullptr)
{
    // The handle starts with one byte and is opened so that it can grow as the header is written.
    t_handle h = sysmem_newhandle(1);
    t_filehandle fh = nullptr;
    sysfile_openhandle(h, FILEHANDLE_GROW | FILEHANDLE_WRITABLE, &fh);
    const long r = sndfile_writeheader(fh, fc(type), datasize, chans, width, sr, fc(comp));
    if (result)
        *result = r;
    // The position after writing is the header's length. It is used instead of the handle's size,
    // and a refused header that wrote nothing comes out empty.
    t_atom_long end = 0;
    sysfile_getpos(fh, &end);
    sysfile_close(fh);
    // The handle is dereferenced after the writing, since growing may move its block, and the
    // bytes are copied out before it is freed.
    Bytes out(reinterpret_cast<unsigned char *>(*h), reinterpret_cast<unsigned char *>(*h) + end);
    sysmem_freehandle(h);
    return out;
}

void free_chunks(t_sndfileinfo &info)
{
    // Both chunks are separate allocations that the caller must free; the pointers are null when
    // the file had no such chunk.
    if (info.inst)
        sysmem_freeptr(info.inst);
    if (info.mark)
        sysmem_freeptr(info.mark);
}

TEST(SoundFileHeaders, ReadsEachFamilysCompressionAndWidth)
{
    struct Case {
        const char *what;
        Bytes bytes;
        const char *type;
        // The expected type is the reader's own, not the file's: in24 and sowt both come out as
        // NONE and differ in width and byte order, while 8-bit WAVE becomes UNSN because its
        // samples are unsigned.
        const char *comp;
        int width, chans, rate, bigendian;
    } cases[] = {
        {"18-byte COMM in an AIFC form", aiff("AIFC", 18, 2, 16, "", 400), "AIFC", "NONE", 2, 2, 44100, 1},
        {"AIFF-C NONE at 24 bits", aiff("AIFC", 24, 1, 24, "NONE", 300), "AIFC", "NONE", 3, 1, 44100, 1},
        {"AIFF-C NONE at 32 bits", aiff("AIFC", 24, 2, 32, "NONE", 800), "AIFC", "NONE", 4, 2, 44100, 1},
        {"AIFF-C in24", aiff("AIFC", 24, 1, 24, "in24", 300), "AIFC", "NONE", 3, 1, 44100, 1},
        {"AIFF-C sowt", aiff("AIFC", 24, 2, 16, "sowt", 400), "AIFC", "NONE", 2, 2, 44100, 0},
        {"AIFF-C fl64", aiff("AIFC", 24, 1, 64, "fl64", 800), "AIFC", "FL64", 8, 1, 44100, 1},
        {"8-bit WAVE", wave(1, 1, 8, 100), "WAVE", "UNSN", 1, 1, 48000, 0},
        {"16-bit WAVE", wave(1, 2, 16, 400), ".WAV", "NONE", 2, 2, 48000, 0},
        {"64-bit float WAVE", wave(3, 2, 64, 1600), "WAVE", "FL64", 8, 2, 48000, 0},
        {"A-law WAVE", wave(6, 1, 8, 10), "WAVE", "ALAW", 1, 1, 48000, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        t_sndfileinfo info;
        ASSERT_EQ(parse(c.bytes, c.type, &info), 0);
        EXPECT_EQ(info.comptype, fc(c.comp));
        EXPECT_EQ(info.samplewidth, c.width);
        EXPECT_EQ(info.nchans, c.chans);
        EXPECT_EQ(info.sr, c.rate);
        EXPECT_EQ(info.bigendianflag, c.bigendian);
        EXPECT_EQ(info.framesize, c.width * c.chans);
        // Frames follow from the data: 400 bytes of 2 channels at 2 bytes give 400 / 4 = 100.
        EXPECT_EQ(info.frames, info.datasize / info.framesize);
        EXPECT_STREQ(info.filename, "fixture");
        free_chunks(info);
    }
}

TEST(SoundFileHeaders, AuDataSizeOfAllOnesRunsToTheEndOfTheFile)
{
    Builder au;
    // The fields are header size 32, data size all ones, encoding 3 (16-bit linear), rate and 2
    // channels. With the magic they take 24 bytes, and the 8 zeros fill the header up to 32.
    au.id(".snd").be(32, 4).be(0xFFFFFFFFu, 4).be(3, 4).be(22050, 4).be(2, 4).zeros(8).zeros(1000);
    t_sndfileinfo info;
    ASSERT_EQ(parse(au.b, "NxTS", &info), 0);
    EXPECT_EQ(info.datasize, 1000);
    // A frame takes 2 channels * 2 bytes, so 1000 / 4 = 250.
    EXPECT_EQ(info.frames, 250);
    EXPECT_EQ(info.dataoffset, 32);
    EXPECT_EQ(info.sr, 22050);
    EXPECT_EQ(info.comptype, fc("NONE"));
}

TEST(SoundFileHeaders, OddUnknownChunksAreSkippedWithTheirPadByte)
{
    Builder odd;
    // The size field says 3, although the chunk takes up 4 bytes after its head. A reader that
    // steps on by 3 would look for the next chunk one byte too early.
    odd.id("ANNO").be(3, 4).be(0x616263, 3).zeros(1); // 3 bytes and the pad
    t_sndfileinfo info;
    ASSERT_EQ(parse(aiff("AIFF", 18, 2, 16, "", 40, odd.b), "AIFF", &info), 0);
    EXPECT_EQ(info.nchans, 2);
    EXPECT_EQ(info.datasize, 40);
    // The sum is FORM's 12 bytes, ANNO's 8 + 3 + 1, COMM's 8 + 18 and SSND's 8 + 8, or 66.
    EXPECT_EQ(info.dataoffset, 12 + 12 + 26 + 16);
}

TEST(SoundFileHeaders, InstrumentAndMarkerChunksAreCopiedInNativeOrder)
{
    Builder extra;
    // The chunk holds 20 bytes: four pairs of bytes or words here, with 0xFFFA as a gain of -6,
    // then two loops of three words each. The sustain loop has mode 1 and runs from marker 1 to
    // marker 2.
    extra.id("INST").be(20, 4).be(0x3C00, 2).be(0x017F, 2).be(0x017F, 2).be(0xFFFA, 2);
    extra.be(1, 2).be(1, 2).be(2, 2).be(0, 2).be(0, 2).be(0, 2);
    // Two markers: id 1 at 100 named "a" (count byte + 1 char, even), id 2 at 200 named "bc" (+pad).
    extra.id("MARK").be(2 + 8 + 10, 4).be(2, 2);
    extra.be(1, 2).be(100, 4).be(1, 1).be('a', 1);
    extra.be(2, 2).be(200, 4).be(2, 1).be('b', 1).be('c', 1).zeros(1);
    t_sndfileinfo info;
    ASSERT_EQ(parse(aiff("AIFF", 18, 1, 16, "", 20, extra.b), "AIFF", &info), 0);
    ASSERT_NE(info.inst, nullptr);
    ASSERT_NE(info.mark, nullptr);
    const auto *inst = static_cast<const unsigned char *>(info.inst);
    uint32_t size;
    std::memcpy(&size, inst + 4, 4);
    EXPECT_EQ(size, 20u);
    int16_t gain, sustainmode;
    // The copy keeps the 8-byte chunk head, so the gain lies at 8 + 6 = 14 and the sustain loop's
    // mode behind it at 16. Copying into native integers gives the right values only if the reader
    // has swapped the bytes where the machine needs it.
    std::memcpy(&gain, inst + 14, 2);
    std::memcpy(&sustainmode, inst + 16, 2);
    EXPECT_EQ(gain, -6);
    EXPECT_EQ(sustainmode, 1);
    const auto *mark = static_cast<const unsigned char *>(info.mark);
    uint16_t count, id2;
    uint32_t pos2;
    std::memcpy(&count, mark + 8, 2);
    // The second marker starts after the 8-byte head, the 2-byte count and the first marker's 2 +
    // 4 + 2 bytes; its position follows its 2-byte id.
    std::memcpy(&id2, mark + 10 + 8, 2);
    std::memcpy(&pos2, mark + 10 + 8 + 2, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(id2, 2);
    EXPECT_EQ(pos2, 200u);
    free_chunks(info);
}

TEST(SoundFileHeaders, WrittenHeadersHaveTheirFormsAndReadBack)
{
    Bytes six = written("WAVE", 6000, 6, 2, 48000, "NONE");
    // More than two channels call for the extensible format: 12 bytes of RIFF head, 8 + 40 of
    // format chunk and 8 of data head.
    ASSERT_EQ(six.size(), 12u + 48 + 8);
    EXPECT_EQ(std::string(six.begin() + 12, six.begin() + 16), "fmt ");
    EXPECT_EQ(six[16], 40); // the chunk's size: 48 bytes with its head
    EXPECT_EQ(six[20] | (six[21] << 8), 0xFFFE);
    // The low byte of the channel mask: 0x3F has six bits set, one for each channel.
    EXPECT_EQ(six[40], 0x3F);
    EXPECT_EQ(six[44], 1); // the sub-format's Data1: PCM
    Bytes two = written("WAVE", 4000, 2, 2, 48000, "NONE");
    // Two channels of PCM get the short format chunk, with 8 + 18 = 26 bytes.
    ASSERT_EQ(two.size(), 12u + 26 + 8);
    EXPECT_EQ(two[16], 18);

    Bytes fl32 = written("AIFF", 4000, 1, 4, 44100, "FL32");
    // Plain AIFF has no field for a compression type, so asking for AIFF with floats gives an
    // AIFF-C form.
    EXPECT_EQ(std::string(fl32.begin() + 8, fl32.begin() + 12), "AIFC");
    // FORM 12, FVER 12, then COMM's head and fields: bits at 24 + 8 + 6.
    EXPECT_EQ((fl32[38] << 8) | fl32[39], 16);
    EXPECT_EQ(std::string(fl32.begin() + 50, fl32.begin() + 54), "fl32");

    struct Case {
        const char *type, *comp;
        long chans, width;
        // The type to read as can differ from the one written: AIFF with a compression is read as
        // AIFC, and what is written as ULAW is read as NxTS.
        const char *readas, *expectcomp;
        long expectwidth;
    } cases[] = {
        {"AIFF", "FL32", 1, 4, "AIFC", "FL32", 4}, {"AIFF", "NONE", 2, 2, "AIFF", "NONE", 2},
        {"AIFF", "ULAW", 1, 1, "AIFC", "ULAW", 1}, {"ULAW", "NONE", 2, 3, "NxTS", "NONE", 3},
        {"ULAW", "FL64", 1, 8, "NxTS", "FL64", 8}, {"WAVE", "FL32", 2, 4, "WAVE", "FL32", 4},
        {"WAVE", "NONE", 6, 3, "WAVE", "NONE", 3}, {"WAVE", "ULAW", 1, 1, "WAVE", "ULAW", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.comp);
        const t_atom_long data = 24 * c.chans * c.width;
        Bytes file = written(c.type, data, c.chans, c.width, 44100, c.comp);
        // Silent samples are added behind the header, because the reader limits the data size to
        // what the file holds; without them the 24 frames would not be found.
        file.resize(file.size() + size_t(data));
        t_sndfileinfo info;
        ASSERT_EQ(parse(file, c.readas, &info), 0);
        EXPECT_EQ(info.comptype, fc(c.expectcomp));
        EXPECT_EQ(info.samplewidth, c.expectwidth);
        EXPECT_EQ(info.nchans, c.chans);
        EXPECT_EQ(info.sr, 44100);
        EXPECT_EQ(info.frames, 24);
        free_chunks(info);
    }
    long r = 0;
    // An unknown type is refused before a single byte is written.
    EXPECT_TRUE(written("FLAC", 100, 1, 2, 44100, "NONE", &r).empty());
    EXPECT_EQ(r, -1);
}

TEST(SoundFileHeaders, LyingTruncatedAndUnknownHeadersAreRefusedOrBounded)
{
    // A data chunk that claims more than the file holds reports what is there.
    Bytes longdata = wave(1, 2, 16, 40);
    // The data length becomes 0x7FFFFFFF, lowest byte first, while 40 bytes are there.
    longdata[40] = 0xFF, longdata[41] = 0xFF, longdata[42] = 0xFF, longdata[43] = 0x7F;
    t_sndfileinfo info;
    ASSERT_EQ(parse(longdata, "WAVE", &info), 0);
    EXPECT_EQ(info.datasize, 40);
    EXPECT_EQ(info.frames, 10);

    Bytes zerochans = wave(1, 0, 16, 40);
    Bytes nofmt = Builder{}.id("RIFF").le(0, 4).id("WAVE").id("data").le(4, 4).zeros(4).b;
    Bytes rifx = wave(1, 2, 16, 4);
    // Byte 8 is the first of the form name, so RIFF stays intact and WAVE becomes XAVE.
    rifx[8] = 'X';
    Bytes bigfmt = Builder{}.id("RIFF").le(0, 4).id("WAVE").id("fmt ").le(60, 4).zeros(60).b;
    Bytes hugeinst = aiff("AIFF", 18, 1, 16, "", 20, Builder{}.id("INST").be(0xFFFFFFF0u, 4).zeros(20).b);
    Bytes truncated = aiff("AIFF", 18, 1, 16, "", 20);
    // Twenty bytes keep the 12 of FORM and the id and size of COMM, but none of its content.
    truncated.resize(20);
    struct Case {
        const char *what;
        Bytes bytes;
        const char *type;
    } refused[] = {
        {"zero channels", zerochans, "WAVE"},
        {"no format chunk", nofmt, "WAVE"},
        {"a RIFF form that is not WAVE", rifx, "WAVE"},
        {"a format chunk over 48 bytes", bigfmt, "WAVE"},
        {"an unknown AIFF-C compression", aiff("AIFC", 24, 1, 16, "zzzz", 20), "AIFC"},
        {"a form that is not AIFF", aiff("ABCD", 18, 1, 16, "", 20), "AIFF"},
        {"a header cut before COMM", truncated, "AIFF"},
        {"an empty file", {}, "AIFF"},
        {"an empty AU file", {}, "NxTS"},
        {"an instrument chunk that claims more than the file", hugeinst, "AIFF"},
        {"a wrong AU magic", Builder{}.id(".snx").zeros(20).b, "NxTS"},
        {"an unknown type", wave(1, 2, 16, 4), "FLAC"},
    };
    for (auto &c : refused) {
        SCOPED_TRACE(c.what);
        // Exactly -1 is wanted: it shows that the file was opened, even an empty one, and that the
        // reader itself refused it.
        EXPECT_EQ(parse(c.bytes, c.type, &info), -1);
    }
}

TEST(SoundFileHeaders, FilesAreFoundThroughThePathSystem)
{
    const std::string dir = kivtest::fresh_folder("sounds");
    const Bytes bytes = wave(1, 2, 16, 400);
    kivtest::write_file(dir + "/tone.wav", std::string(bytes.begin(), bytes.end()));
    const short path = kivtest::folder_id(dir);
    t_sndfileinfo info;
    // The file is named by its folder's path id and its own name, not by an absolute path.
    ASSERT_EQ(sndfile_info("tone.wav", path, fc("WAVE"), &info), 0);
    EXPECT_EQ(info.frames, 100);
    EXPECT_EQ(info.filetype, fc("WAVE"));
    // Any nonzero result will do for a missing file; the exact code is left open.
    EXPECT_NE(sndfile_info("missing.wav", path, fc("WAVE"), &info), 0);
}

} // namespace
