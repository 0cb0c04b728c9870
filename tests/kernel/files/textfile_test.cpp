// Text files: line breaks, encodings and the conversion to UTF-8.
#include "files_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// Checks how text is converted on its way from disk to a memory handle and back: line breaks, byte
// order marks, encodings, the terminator and the size limit. Most tests go through two helpers,
// one that puts raw bytes on disk and reads them back with given flags, and one that writes a text
// with given flags and returns the bytes found on disk. Flags are independent: a break flag
// converts line breaks, TEXTFILE_KEEP_ENCODING leaves the bytes' encoding alone, and 0 still
// converts to UTF-8. SetUp must have produced a valid folder id before either helper is used.
class TextFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = fresh_folder("text");
        id = folder_id(dir);
        ASSERT_LT(id, 0);
    }
    // Reads the bytes as a file with the given flags; -1000 when the file
    // cannot be opened.
    t_kiv_err read_as(const std::string &bytes, long flags, std::string &out)
    {
        write_file(dir + "/in.txt", bytes);
        t_filehandle fh = nullptr;
        // Nothing has been allocated or opened at this point, so the early return leaves nothing
        // to release.
        if (path_opensysfile("in.txt", id, &fh, PATH_READ_PERM) != 0)
            return -1000;
        char **h = sysmem_newhandle(0);
        t_kiv_err err = sysfile_readtextfile(fh, h, 0, flags);
        // The length comes from the handle, which keeps embedded zero bytes. The text is handed
        // out even when the read failed, so callers check the returned error first.
        out.assign(*h ? *h : "", (size_t)sysmem_handlesize(h));
        sysmem_freehandle(h);
        sysfile_close(fh);
        return err;
    }
    // Writes the text through a created file with the given flags.
    std::string write_as(const std::string &text, long flags, const char *name = "out.txt")
    {
        t_filehandle fh = nullptr;
        EXPECT_EQ(path_createsysfile(name, id, KIV_FOURCC('T', 'E', 'X', 'T'), &fh), 0);
        // The handle holds exactly the text without a terminator, so its size alone tells the
        // writer where the text ends.
        char **h = sysmem_newhandle((long)text.size());
        if (!text.empty())
            memcpy(*h, text.data(), text.size());
        EXPECT_EQ(sysfile_writetextfile(fh, h, flags), 0);
        sysmem_freehandle(h);
        // Closed before the file is read back, so the comparison sees the finished file.
        EXPECT_EQ(sysfile_close(fh), 0);
        return read_file(dir + "/" + name);
    }
    std::string dir;
    int16_t id = 0;
};

TEST_F(TextFile, ReadingConvertsEveryKindOfLineBreak)
{
    const std::string mixed = "a\r\nb\rc\nd";
    // When CR and CRLF are both set, CR wins. With no break flag the three kinds of break stay as
    // they are.
    const struct {
        long flags;
        const char *want;
    } cases[] = {
        {TEXTFILE_BREAKS_NATIVE, "a\nb\nc\nd"},
        {TEXTFILE_BREAKS_LF, "a\nb\nc\nd"},
        {TEXTFILE_BREAKS_CR, "a\rb\rc\rd"},
        {TEXTFILE_BREAKS_CRLF, "a\r\nb\r\nc\r\nd"},
        {TEXTFILE_BREAKS_CR | TEXTFILE_BREAKS_CRLF, "a\rb\rc\rd"},
        {0, "a\r\nb\rc\nd"},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(read_as(mixed, c.flags, out), 0);
        EXPECT_EQ(out, c.want) << "flags " << c.flags;
    }
    std::string out;
    // Only CR followed by LF counts as one break. In the opposite order they are two, so "\n\r"
    // becomes "\r\n\r\n".
    EXPECT_EQ(read_as("x\n\ry", TEXTFILE_BREAKS_CRLF, out), 0);
    EXPECT_EQ(out, "x\r\n\r\ny");
}

TEST_F(TextFile, CarriageReturnAndLineFeedSplitAcrossBlocksIsOneBreak)
{
    // The 4,095 letters put the CR at offset 4095, the last byte of a 4,096-byte block, and the LF
    // first in the next. A reader that forgot the CR between blocks would produce two breaks.
    std::string bytes = std::string(4095, 'a') + "\r\nb";
    // Both ways through the reader are tried, with and without conversion to UTF-8, as each must
    // remember the CR.
    for (long flags :
         {(long)TEXTFILE_BREAKS_NATIVE, (long)(TEXTFILE_BREAKS_NATIVE | TEXTFILE_KEEP_ENCODING)}) {
        std::string out;
        EXPECT_EQ(read_as(bytes, flags, out), 0);
        EXPECT_EQ(out, std::string(4095, 'a') + "\nb") << "flags " << flags;
    }
}

TEST_F(TextFile, RoundTripWithEachLineBreak)
{
    // Mixes all three kinds of break, so the writer must recognise each one and not just replace
    // line feeds.
    const std::string text = "first line\nsecond\r\nthird\rlast";
    const struct {
        long flags;
        const char *brk;
    } cases[] = {
        {TEXTFILE_BREAKS_NATIVE, "\n"},
        {TEXTFILE_BREAKS_LF, "\n"},
        {TEXTFILE_BREAKS_CR, "\r"},
        {TEXTFILE_BREAKS_CRLF, "\r\n"},
    };
    for (const auto &c : cases) {
        std::string b = c.brk;
        std::string on_disk = write_as(text, c.flags);
        EXPECT_EQ(on_disk, "first line" + b + "second" + b + "third" + b + "last") << "flags " << c.flags;
        std::string back;
        // Reading with native breaks gives the same text for the four rows, whatever break was
        // stored on disk.
        EXPECT_EQ(read_as(on_disk, TEXTFILE_BREAKS_NATIVE, back), 0);
        EXPECT_EQ(back, "first line\nsecond\nthird\nlast") << "flags " << c.flags;
    }
}

TEST_F(TextFile, WritingCases)
{
    // The existing "\r\n" passes through as one break and does not become "\r\r\n".
    EXPECT_EQ(write_as("a\nb\r\nc", TEXTFILE_BREAKS_CRLF), "a\r\nb\r\nc");
    // Flags without a break flag write line feeds.
    EXPECT_EQ(write_as("a\rb\r\nc", TEXTFILE_KEEP_ENCODING), "a\nb\nc");
    EXPECT_EQ(write_as("as is\r\n", 0), "as is\r\n");
    // A terminator is never written.
    EXPECT_EQ(write_as(std::string("text\0", 5), 0), "text");
    // A short text over a longer file leaves only the short text.
    write_file(dir + "/long.txt", std::string(10000, 'L'));
    EXPECT_EQ(write_as("short", TEXTFILE_BREAKS_NATIVE, "long.txt"), "short");
    // Long texts go out in several blocks.
    std::string many;
    // The text grows from 15,000 to 18,000 bytes while being written, so lengths before and after
    // conversion must not be confused.
    for (int i = 0; i < 3000; i++)
        many += "line\n";
    std::string want;
    for (int i = 0; i < 3000; i++)
        want += "line\r\n";
    EXPECT_EQ(write_as(many, TEXTFILE_BREAKS_CRLF), want);
}

TEST_F(TextFile, Utf8WithAndWithoutByteOrderMark)
{
    std::string out;
    // The literal is split because a hex escape takes as many hex digits as follow: in "\xBFabc"
    // the letters a, b and c would become part of the number.
    EXPECT_EQ(read_as("\xEF\xBB\xBF"
                      "abc",
                      0, out),
              0);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(read_as("\xEF\xBB\xBF"
                      "abc",
                      TEXTFILE_KEEP_ENCODING, out),
              0);
    EXPECT_EQ(out, "\xEF\xBB\xBF"
                   "abc");
    // Valid UTF-8 must not be converted a second time: the two bytes of the accented letter come
    // back unchanged.
    EXPECT_EQ(read_as("caf\xC3\xA9\n", TEXTFILE_BREAKS_NATIVE, out), 0);
    EXPECT_EQ(out, "caf\xC3\xA9\n");
    EXPECT_EQ(read_as("", TEXTFILE_BREAKS_NATIVE, out), 0);
    EXPECT_EQ(out, "");
}

TEST_F(TextFile, EightBitTextBecomesUtf8)
{
    std::string out;
    // Mac Roman: 0x8E is e-acute.
    EXPECT_EQ(read_as("caf\x8E", 0, out), 0);
    EXPECT_EQ(out, "caf\xC3\xA9");
    // Latin-1 text is not UTF-8 and is read as Mac Roman, the only 8-bit
    // encoding the detector names: the result is valid UTF-8 all the same.
    std::string latin1 = "na\xEFve r\xE9sum\xE9 \xA9 2024\r\n";
    // The exact letters are not checked, only what must hold under any 8-bit reading: valid UTF-8,
    // untouched ASCII and converted breaks.
    EXPECT_EQ(read_as(latin1, TEXTFILE_BREAKS_NATIVE, out), 0);
    EXPECT_EQ(charset_isvalidutf8(out.data(), (long)out.size(), nullptr), 1);
    EXPECT_EQ(out.substr(0, 2), "na");
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // Kept as it is when asked.
    EXPECT_EQ(read_as(latin1, TEXTFILE_KEEP_ENCODING, out), 0);
    EXPECT_EQ(out, latin1);
}

TEST_F(TextFile, Utf16WithByteOrderMarks)
{
    // "hé\r\nx" in both byte orders.
    std::string le("\xFF\xFE"
                   "h\0\xE9\0\r\0\n\0x\0",
                   12);
    std::string be("\xFE\xFF"
                   "\0h\0\xE9\0\r\0\n\0x",
                   12);
    for (const std::string &bytes : {le, be}) {
        std::string out;
        // Flags 0 convert the encoding and drop the mark but leave "\r\n" alone.
        EXPECT_EQ(read_as(bytes, 0, out), 0);
        EXPECT_EQ(out, "h\xC3\xA9\r\nx");
        // Breaks are converted on the text, not on the two-byte units.
        EXPECT_EQ(read_as(bytes, TEXTFILE_BREAKS_NATIVE, out), 0);
        // In UTF-16 a zero byte stands between CR and LF. A conversion working on single bytes
        // would miss the pair and give two breaks instead of one.
        EXPECT_EQ(out, "h\xC3\xA9\nx");
        EXPECT_EQ(read_as(bytes, TEXTFILE_BREAKS_CRLF | TEXTFILE_TERMINATE, out), 0);
        // The size is 7: one byte for h, two for the accented letter, two for the break, one for x
        // and one for the terminator.
        EXPECT_EQ(out, std::string("h\xC3\xA9\r\nx\0", 7));
    }
}

TEST_F(TextFile, BinaryDataIsRefused)
{
    std::string out;
    // The two zero bytes in the middle are what make this data binary, as the rest is plain ASCII.
    std::string bytes = "ab" + std::string("\0\0", 2) + "cd" + std::string(50, 'x');
    // The refusal is -1, distinct from the -1000 with which the helper reports a failed open.
    EXPECT_EQ(read_as(bytes, 0, out), -1);
    EXPECT_EQ(read_as(bytes, TEXTFILE_BREAKS_NATIVE, out), -1);
    // Kept as it is, the bytes are read without judgement.
    EXPECT_EQ(read_as(bytes, TEXTFILE_KEEP_ENCODING, out), 0);
    EXPECT_EQ(out, bytes);
}

TEST_F(TextFile, TerminatorIsAddedAndCounted)
{
    // The terminator is part of the handle's size, so the expected strings carry explicit lengths:
    // "a\nb" becomes 4 bytes with CRLF and 5 with the terminator. Even an empty file gives one
    // byte.
    const struct {
        std::string in;
        long flags;
        std::string want;
    } cases[] = {
        {"ab", TEXTFILE_TERMINATE, std::string("ab\0", 3)},
        {"a\nb", TEXTFILE_TERMINATE | TEXTFILE_BREAKS_CRLF, std::string("a\r\nb\0", 5)},
        {"a\nb", TEXTFILE_TERMINATE | TEXTFILE_BREAKS_CRLF | TEXTFILE_KEEP_ENCODING,
         std::string("a\r\nb\0", 5)},
        {"caf\x8E", TEXTFILE_TERMINATE, std::string("caf\xC3\xA9\0", 6)},
        {"", TEXTFILE_TERMINATE, std::string("\0", 1)},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(read_as(c.in, c.flags, out), 0);
        EXPECT_EQ(out, c.want) << "flags " << c.flags;
    }
}

TEST_F(TextFile, LimitStopsTheRead)
{
    std::string out;
    write_file(dir + "/in.txt", "0123456789");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("in.txt", id, &fh, PATH_READ_PERM), 0);
    char **h = sysmem_newhandle(0);
    // The limit of 4 stops the read after "0123". A limit of 0, as the helper passes, reads the
    // whole file.
    EXPECT_EQ(sysfile_readtextfile(fh, h, 4, TEXTFILE_KEEP_ENCODING), 0);
    EXPECT_EQ(std::string(*h, (size_t)sysmem_handlesize(h)), "0123");
    sysmem_freehandle(h);
    sysfile_close(fh);
}

TEST_F(TextFile, NullArgumentsDoNothing)
{
    char **h = sysmem_newhandle(0);
    // A null file handle gives 0, not an error, so the result alone does not prove that anything
    // was read or written.
    EXPECT_EQ(sysfile_readtextfile(nullptr, h, 0, 0), 0);
    EXPECT_EQ(sysfile_writetextfile(nullptr, h, 0), 0);
    sysmem_freehandle(h);
}

TEST_F(TextFile, ReadToHandle)
{
    write_file(dir + "/prefs.txt", "one\r\ntwo");
    char **h = nullptr;
    long size = 0;
    ASSERT_EQ(readtohandle("prefs.txt", id, &h, &size), 0);
    // No flags are passed here, yet the "\r\n" arrives as a line feed: this call converts breaks
    // by itself.
    EXPECT_EQ(std::string(*h, (size_t)size), "one\ntwo");
    sysmem_freehandle(h);
    // On failure the result is 1 and h is set to null, which replaces the pointer freed just
    // above.
    EXPECT_EQ(readtohandle("missing.txt", id, &h, &size), 1);
    EXPECT_EQ(h, nullptr);
}

} // namespace
