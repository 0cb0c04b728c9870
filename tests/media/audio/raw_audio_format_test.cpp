// The headerless format: any stream opens as one channel of big-endian
// 32-bit integers, reads past the end are padded, writes interleave.
#include "media/audio/raw_audio_format.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The stream keeps its own copy of the bytes, so the reader stays usable after the caller's block
// is gone.
std::unique_ptr<juce::AudioFormatReader> open_bytes(const juce::MemoryBlock &bytes)
{
    kiv::VLURawAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> r(
        format.createReaderFor(new juce::MemoryInputStream(bytes, true), true));
    if (r)
        r->lengthInSamples = juce::int64(bytes.getSize() / 4);
    return r;
}

TEST(RawAudioFormat, AnyStreamOpensAsOneChannelOfIntegers)
{
    const juce::String text = "this is a text file, not a sound file!";
    juce::MemoryBlock bytes(text.toRawUTF8(), size_t(text.getNumBytesAsUTF8()));
    auto r = open_bytes(bytes);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getFormatName(), "VLU Raw file");
    EXPECT_EQ(r->numChannels, 1u);
    EXPECT_EQ(r->sampleRate, 44100.0);
    EXPECT_EQ(r->bitsPerSample, 32u);
    EXPECT_FALSE(r->usesFloatingPointData);
    EXPECT_EQ(r->lengthInSamples, juce::int64(bytes.getSize() / 4));

    int s[2] = {};
    int *dest[] = {s};
    ASSERT_TRUE(r->read(dest, 1, 0, 2, false));
    EXPECT_EQ(uint32_t(s[0]), 0x74686973u) << "\"this\", big-endian";
    EXPECT_EQ(uint32_t(s[1]), 0x20697320u) << "the next block follows on";
}

TEST(RawAudioFormat, ReadsPastTheEndArePaddedWithZeros)
{
    const unsigned char b[] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    auto r = open_bytes(juce::MemoryBlock(b, sizeof b));
    int s[6];
    // 77 marks untouched entries, so padding zeros can be told from samples never written.
    std::fill(std::begin(s), std::end(s), 77);
    int *dest[] = {s};
    // Reads 5 samples from file position 1 into the start of s. Only 2 and 3 remain, so three
    // zeros follow.
    ASSERT_TRUE(r->readSamples(dest, 1, 0, 1, 5));
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], 3);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(s[i], 0) << i;
    EXPECT_EQ(s[5], 77) << "nothing past the count";
}

TEST(RawAudioFormat, WritesInterleavedBigEndianSamples)
{
    struct Case {
        int bits;
        bool isfloat;
        size_t bytes;
    } const cases[] = {{16, false, 12}, {8, false, 6}, {24, false, 18}, {32, true, 24}};
    // Sizes are 3 frames * 2 channels * bits / 8, so 16 bits give 12 bytes.
    for (const Case &c : cases) {
        juce::MemoryBlock out;
        kiv::VLURawAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w(format.createWriterForFloat(
            new juce::MemoryOutputStream(out, false), 44100, 2, c.bits, {}, 0, c.isfloat));
        ASSERT_NE(w, nullptr);
        // Input samples fill all 32 bits, and narrower output keeps the top bytes: 0x12345678
        // becomes 12 34 at 16 bits.
        const int left[] = {0x12345678, 0x7FFFFFFF, int(0x80000000u)};
        const int right[] = {-1, 0, 0x01020304};
        const int *ch[] = {left, right};
        ASSERT_TRUE(w->write(ch, 3));
        // Destroying the writer also destroys its stream, which trims the block to the bytes
        // written; the size is exact only after this.
        w.reset();
        ASSERT_EQ(out.getSize(), c.bytes) << c.bits;
        const auto *b = static_cast<const uint8_t *>(out.getData());
        EXPECT_EQ(b[0], 0x12) << "the top byte first";
        if (c.bits == 16) {
            EXPECT_EQ(b[1], 0x34);
            EXPECT_EQ(b[2], 0xFF) << "then the right channel";
            // Each 16-bit frame takes 4 bytes, so the third starts at byte 8 with its right sample
            // at 10.
            EXPECT_EQ(b[8], 0x80);
            EXPECT_EQ(b[10], 0x01);
        }
    }
    kiv::VLURawAudioFormat format;
    juce::MemoryBlock out;
    // The stream can live on the stack because a refused writer does not take ownership of it.
    juce::MemoryOutputStream stream(out, false);
    EXPECT_EQ(format.createWriterFor(&stream, 44100, 1, 0, {}, 0), nullptr) << "bits 0";
}

} // namespace
