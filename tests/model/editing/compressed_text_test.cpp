// Compressed patcher text: the block form byte for byte, both forms read
// back exactly, the decoder's tolerance of what mail does to text, and its
// refusal of damaged and enormous payloads.
#include "model/editing/compressed_text.h"

#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace
{

// Owns one handle for the length of a scope, so a failed ASSERT still frees it. Do not copy one:
// both copies would free the same handle. text() stops at the first zero byte, so content with
// zeros inside must be read with its length.
struct Handle {
    t_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    std::string text() const { return *h ? std::string(*h) : std::string(); }
};

std::string full(const std::string &s)
{
    Handle h;
    EXPECT_EQ(compression_compressjson(s.data(), long(s.size()), h.h), 0);
    return h.text();
}

// The encoder allocates the output and the caller frees it; the length comes back separately and
// is used in place of a closing zero.
std::string block(const std::string &bytes)
{
    char *out = nullptr;
    long n = 0;
    compression_blockencode(reinterpret_cast<const unsigned char *>(bytes.data()), long(bytes.size()), &out, &n);
    std::string s(out, size_t(n));
    sysmem_freeptr(out);
    return s;
}

class CompressedText : public ::testing::Test
{
  protected:
    void SetUp() override { console_rows(); }
};

TEST_F(CompressedText, BlockFormByteForByte)
{
    // The number before the first dot is the byte count; after it each character holds six bits,
    // lowest bits first. Bytes 0, 1, 2 split into 0, 4, 32, 0, written ".Df.", and 0xff splits
    // into 63 and 3, written "+C".
    EXPECT_EQ(block(std::string("\x00\x01\x02", 3)), "3..Df.");
    EXPECT_EQ(block(""), "0.");
    EXPECT_EQ(block("\xff"), "1.+C");
    unsigned char *b = nullptr;
    long n = 0;
    compression_blockdecode("3..Df.", 6, &b, &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 3), std::string("\x00\x01\x02", 3));
    sysmem_freeptr(b);
    // A forged length makes no more than the characters can fill.
    compression_blockdecode("999999999999.AB", 15, &b, &n);
    // Two characters carry 12 bits, which is two bytes at most even when rounded up, so the length
    // found must follow the characters and not the number in front.
    EXPECT_LE(n, 3);
    sysmem_freeptr(b);
}

TEST_F(CompressedText, FullAndHeadlessFormsReadBackExactly)
{
    std::string big;
    for (int i = 0; i < 3000; i++)
        big += "{\"box\":{\"id\":\"obj-" + std::to_string(i) + "\"}},";
    // The cases cover the empty text, a zero byte in the middle and a payload of many lines.
    const std::string cases[] = {"", "{}", std::string("a\0b", 3), big};
    for (const std::string &s : cases) {
        const std::string f = full(s);
        ASSERT_EQ(f.rfind("<pre><code>\r----------begin_kiv5_patcher----------\r", 0), 0u);
        ASSERT_GE(f.size(), 53u);
        // The end marker with its return is 39 characters and the closing tags with theirs 14,
        // which makes the 53.
        EXPECT_EQ(f.substr(f.size() - 53), "-----------end_kiv5_patcher-----------\r</code></pre>\r");
        EXPECT_EQ(compression_istextcompressedjson(f.c_str(), long(f.size())), 1);
        Handle out;
        ASSERT_EQ(compression_decompressjson(f.c_str(), long(f.size()), out.h), 0);
        // The handle holds one byte more than the text for the closing zero, so even the empty
        // text gives a size of 1.
        EXPECT_EQ(sysmem_handlesize(out.h), long(s.size()) + 1);
        EXPECT_EQ(std::string(*out.h, s.size()), s);

        Handle hl, back;
        ASSERT_EQ(compression_compressjson_headless(s.data(), long(s.size()), hl.h), 0);
        EXPECT_EQ(hl.text().find_first_of("\r\n<-"), std::string::npos);
        ASSERT_EQ(compression_decompressjson_headless(*hl.h, long(hl.text().size()), back.h), 0);
        EXPECT_EQ(std::string(*back.h, s.size()), s);
    }
    // The empty text: the length of its zlib stream, then ".".
    Handle e;
    compression_compressjson_headless("", 0, e.h);
    // zn goes in as the room in the buffer and comes out as the stream's length. Measuring it here
    // keeps the test from fixing a number that belongs to zlib.
    uLongf zn = compressBound(0);
    unsigned char z[64];
    compress2(z, &zn, reinterpret_cast<const Bytef *>(""), 0, 9);
    EXPECT_EQ(e.text().rfind(std::to_string(zn) + ".", 0), 0u);
}

TEST_F(CompressedText, PayloadLinesHoldSixtyCharacters)
{
    // Lines of the payload between the markers.
    auto lines = [](const std::string &f) {
        std::vector<std::string> out;
        // The opening dashes are followed by "begin", so the first match is the end of the begin
        // marker; ten dashes and the return make the 11 skipped.
        size_t at = f.find("----------\r") + 11;
        // The end marker starts with eleven dashes, and the payload characters include no dash, so
        // no payload line can stop the loop early.
        while (f.compare(at, 11, "-----------") != 0) {
            const size_t cr = f.find('\r', at);
            out.push_back(f.substr(at, cr - at));
            at = cr + 1;
        }
        return out;
    };
    for (int len = 0; len < 400; len += 7) {
        const std::string f = full(std::string(size_t(len), 'x') + std::to_string(len * 7919));
        std::vector<std::string> l = lines(f);
        ASSERT_FALSE(l.empty());
        for (size_t i = 0; i + 1 < l.size(); i++)
            EXPECT_EQ(l[i].size(), 60u);
        // A payload that fills its last line exactly must not be followed by an empty one.
        EXPECT_GE(l.back().size(), 1u);
        EXPECT_LE(l.back().size(), 60u);
    }
}

TEST_F(CompressedText, TheDecoderToleratesMailButNotDamage)
{
    const std::string json = "{\"patcher\":{\"boxes\":[]}}";
    const std::string f = full(json);
    std::string lf = f, quoted = "Look at this:\n> ";
    for (char &c : lf)
        if (c == '\r')
            c = '\n';
    // Each return becomes a line break and a quote mark, so "> " lands inside the payload as well
    // as around the markers.
    for (char c : f)
        quoted += c == '\r' ? std::string("\n> ") : std::string(1, c);
    quoted += "\nthanks";
    // With two blocks in one text, the first is the one read.
    const std::string two = f + full("{\"other\":1}");
    for (const std::string &t : {lf, quoted, "before " + f + " after", two}) {
        Handle out;
        ASSERT_EQ(compression_decompressjson(t.c_str(), long(t.size()), out.h), 0);
        EXPECT_EQ(out.text(), json);
    }
    // No marker: refused, the handle untouched.
    Handle untouched;
    sysmem_resizehandle(untouched.h, 4);
    std::memcpy(*untouched.h, "abc", 4);
    EXPECT_EQ(compression_decompressjson("plain text", 10, untouched.h), -1);
    EXPECT_EQ(untouched.text(), "abc");
    EXPECT_EQ(compression_istextcompressedjson(nullptr, 0), 0);

    // Truncated, a bad checksum, a flipped character: refused, nothing read.
    const size_t body = f.find("----------\r") + 11;
    // Keeps 20 payload characters and loses the end marker.
    std::string cut = f.substr(0, body + 20);
    std::string flipped = f;
    // The choice between A and B makes sure the character really changes; twelve places in, it
    // lies past the length digits, in the data itself.
    flipped[body + 12] = flipped[body + 12] == 'A' ? 'B' : 'A';
    std::string badsum = f;
    // The last payload character, just before the return that leads to the end marker. A zlib
    // stream ends with its checksum, so this change damages the sum and not the data.
    const size_t last = f.find("\r-----------end") - 1;
    badsum[last] = badsum[last] == 'A' ? 'B' : 'A';
    for (const std::string &t : {cut, flipped, badsum}) {
        Handle out;
        EXPECT_EQ(compression_decompressjson(t.c_str(), long(t.size()), out.h), -1);
        EXPECT_EQ(out.text(), "");
    }
}

TEST_F(CompressedText, AZipBombIsRefusedWithBoundedMemory)
{
    // 300 MB of zeros deflate to some 300 KB.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0), z;
    unsigned char buf[65536];
    for (int mb = 0; mb < 300; mb++) {
        zs.next_in = zeros.data();
        zs.avail_in = uInt(zeros.size());
        // Only the last megabyte finishes the stream; the same 1 MB block is fed 300 times, so the
        // test never holds the full 300 MB.
        const int flush = mb == 299 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean more output is waiting, so deflate runs again until
        // it leaves room.
        do {
            zs.next_out = buf;
            zs.avail_out = sizeof buf;
            deflate(&zs, flush);
            z.insert(z.end(), buf, buf + (sizeof buf - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    char *b = nullptr;
    long n = 0;
    compression_blockencode(z.data(), long(z.size()), &b, &n);
    Handle out;
    // The block form without markers is what the headless decoder takes. The stream is valid, so
    // it is refused for its size, and the handle stays empty.
    EXPECT_EQ(compression_decompressjson_headless(b, n, out.h), -1);
    EXPECT_EQ(out.text(), "");
    sysmem_freeptr(b);
}

} // namespace
