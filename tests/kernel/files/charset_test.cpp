// Character sets: validity, detection, counting, conversion, UTF-16,
// precomposed form and URL encoding.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Builds the string from a pointer and a count, so zero bytes inside or at the end of a result
// take part in the comparison. Without the count, the UTF-16LE text "h\0\xE9\0" would shrink to
// "h".
std::string bytes_of(const char *p, long n)
{
    return std::string(p, (size_t)n);
}

TEST(Charset, ValidUtf8)
{
    // The text is a std::string so that a case can hold zero bytes. A zero is accepted as the last
    // counted byte ("a\0" with length 2) but not in front of more text ("a\0b" with length 3).
    const struct {
        std::string text;
        long length; // -1: zero-terminated
        long valid, ascii;
    } cases[] = {
        {"\xC3\xA9", 2, 1, 0},
        {"\xC3", 1, 0, 0},
        {"\xE0\x80\x80", 3, 1, 0},
        {"\xF5\x80\x80\x80", 4, 0, 0},
        {"\xC0\xAF", 2, 0, 0},
        {"\xE2\x82", 2, 0, 0},
        {std::string("a\0", 2), 2, 1, 1},
        {std::string("a\0b", 3), 3, 0, 1},
        {"plain", -1, 1, 1},
        {"caf\xC3\xA9", -1, 1, 0},
        {"\xF0\x9F\x8E\xB5", 4, 1, 0},
        // Long plain runs around what breaks them, at and across the
        // boundaries of eight bytes.
        {std::string(16, 'a'), 16, 1, 1},
        {std::string(19, 'a'), 19, 1, 1},
        {std::string(9, 'a') + "\xFF" + std::string(9, 'a'), 19, 0, 0},
        {std::string(7, 'a') + "\xC3\xA9" + std::string(9, 'a'), 18, 1, 0},
        {std::string(8, 'a') + "\xE2\x82" + std::string(6, 'a'), 16, 0, 0},
        {std::string(10, 'a') + std::string(1, '\0') + std::string(9, 'a'), 20, 0, 1},
        {std::string(15, 'a') + std::string(1, '\0'), 16, 1, 1},
        {std::string(9, 'a') + "\xC3", 10, 0, 0},
    };
    for (const auto &c : cases) {
        // Starts at a value that no case expects, so a call that leaves the flag unset fails the
        // comparison below.
        long ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.text.c_str(), c.length, &ascii), c.valid) << c.text;
        // The flag is compared for valid text only; in the rows with valid 0 the ascii column has
        // no effect.
        if (c.valid) {
            EXPECT_EQ(ascii, c.ascii) << c.text;
        }
    }
    EXPECT_EQ(charset_isvalidutf8(nullptr, 3, nullptr), 0);
}

TEST(Charset, EncodingDetection)
{
    // One high byte among 98 letters. 0x8E is a UTF-8 continuation byte with no lead byte before
    // it, so the text cannot pass as UTF-8.
    std::string macroman = std::string(99, 'a');
    macroman[50] = '\x8E';
    std::string pairs = std::string(20, 'x') + std::string("\0\0", 2) + std::string(20, 'y');
    // The zeros sit at offsets 1 and 2, one odd and one even, so neither byte order of UTF-16 fits
    // the whole text.
    std::string mixed = std::string("a\0", 2) + std::string("\0b", 2) + std::string(60, 'z');
    // Plain letters each followed by a zero: little-endian UTF-16 in all but the leading mark.
    // Without the mark the expected answer is "binary", where the marked case in the table gives
    // "utf-16le".
    std::string utf16_no_mark;
    for (char c : std::string("text without a mark"))
        utf16_no_mark += std::string{c, '\0'};
    const struct {
        std::string text;
        const char *want;
    } cases[] = {
        {"plain ascii", "utf-8"},
        {"\xEF\xBB\xBF"
         "bom",
         "utf-8"},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         "utf-16le"},
        {std::string("\xFE\xFF\0a", 4), "utf-16be"},
        {macroman, "macroman"},
        {"r\xE9sum\xE9", "macroman"},
        {std::string("caf\x8E\0", 5), "macroman"},
        {pairs, "binary"},
        {mixed, "binary"},
        {utf16_no_mark, "binary"},
    };
    for (const auto &c : cases) {
        // Pointer and size are passed together because several cases contain zeros; "caf\x8E\0"
        // counts its final zero and is still expected to be "macroman".
        t_symbol *enc = charset_whichencoding(c.text.data(), (long)c.text.size(), nullptr);
        ASSERT_NE(enc, nullptr);
        EXPECT_STREQ(enc->name, c.want) << c.text.size() << " bytes";
    }
}

TEST(Charset, CountingAndOffsets)
{
    long bytes = 0;
    // Characters of one, two and three bytes: three characters in 1 + 2 + 3 = 6 bytes.
    EXPECT_EQ(charset_utf8_count("a\xC3\xA9\xE2\x82\xAC", &bytes), 3);
    EXPECT_EQ(bytes, 6);
    // A lead byte cut off by the end of the text counts as one character of one byte, so the count
    // is 3 and not 2.
    EXPECT_EQ(charset_utf8_count("ab\xC3", &bytes), 3);
    EXPECT_EQ(bytes, 3);
    EXPECT_EQ(charset_utf8_count("", &bytes), 0);
    // The literal is split because a hex escape takes every hex digit that follows: "\xACb" in one
    // piece would be read as a single escape.
    char text[] = "a\xC3\xA9\xE2\x82\xAC"
                  "b";
    // Two characters forward from the start pass "a" and the two-byte character, 1 + 2 = 3 bytes.
    char *p = charset_utf8_offset(text, 2, &bytes);
    EXPECT_EQ(bytes, 3);
    EXPECT_EQ(p, text + 3);
    // Backwards from "b" at offset 6, the step crosses three bytes and then two, so it ends at
    // offset 1 and reports -5.
    char *q = charset_utf8_offset(text + 6, -2, &bytes);
    EXPECT_EQ(bytes, -5);
    EXPECT_EQ(q, text + 1);
    // An offset beyond the text stops at the terminator, after 1 + 2 + 3 + 1 = 7 bytes.
    charset_utf8_offset(text, 100, &bytes);
    EXPECT_EQ(bytes, 7);
}

TEST(Charset, ConvertBetweenNamedEncodings)
{
    char *out = nullptr;
    long n = 0;
    ASSERT_EQ(charset_convert(gensym("macroman"), "\x8E", 1, gensym("utf-8"), &out, &n), 0);
    // The count includes a zero byte added after the two converted ones. Each successful call
    // hands over a new buffer that the caller frees.
    EXPECT_EQ(bytes_of(out, n), std::string("\xC3\xA9\0", 3));
    sysmem_freeptr(out);

    ASSERT_EQ(charset_convert(gensym("utf-8"), "h\xC3\xA9", 3, gensym("utf-16le"), &out, &n), 0);
    // The converted bytes end in a zero byte already: none is added.
    EXPECT_EQ(bytes_of(out, n), std::string("h\0\xE9\0", 4));
    sysmem_freeptr(out);

    ASSERT_EQ(charset_convert(gensym("iso-8859-1"), "\xE9t\xE9", 3, gensym("utf-8"), &out, &n), 0);
    EXPECT_EQ(bytes_of(out, n), std::string("\xC3\xA9t\xC3\xA9\0", 6));
    sysmem_freeptr(out);

    // Not exact, not an encoding, not UTF-8, nothing to convert: failures.
    EXPECT_EQ(charset_convert(gensym("utf-8"), "\xE2\x82\xAC", 3, gensym("us-ascii"), &out, &n), -1);
    // out still held the pointer freed above, so this shows that a failed conversion clears it.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(charset_convert(gensym("binary"), "a", 1, gensym("utf-8"), &out, &n), -1);
    EXPECT_EQ(charset_convert(gensym("klingon"), "a", 1, gensym("utf-8"), &out, &n), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), "\xFF", 1, gensym("utf-16le"), &out, &n), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), "a", 0, gensym("utf-16le"), &out, &n), -1);
}

TEST(Charset, ConverterObjects)
{
    t_object *conv = (t_object *)object_new(gensym("nobox"), gensym("charset_converter"), gensym("macroman"),
                                            gensym("utf-8"));
    ASSERT_NE(conv, nullptr);
    char *out = nullptr;
    long n = 0;
    ASSERT_EQ(charset_converter_convert(conv, "\x8E\x8E", 2, &out, &n), 0);
    // Unlike charset_convert, the converter object counts no added zero: two characters of two
    // bytes give exactly 4.
    EXPECT_EQ(bytes_of(out, n), "\xC3\xA9\xC3\xA9");
    sysmem_freeptr(out);
    EXPECT_EQ(charset_converter_convert(conv, "x", 0, &out, &n), -1);
    object_free(conv);
    // Unknown names and the detector's "binary" make no converter.
    EXPECT_EQ(object_new(gensym("nobox"), gensym("charset_converter"), gensym("binary"), gensym("utf-8")),
              nullptr);
    EXPECT_EQ(object_new(gensym("nobox"), gensym("charset_converter"), gensym("utf-8"), nullptr), nullptr);
}

TEST(Charset, MacRomanShortcuts)
{
    long n = 0;
    char *u = charset_macromantoutf8("caf\x8E", 4, &n);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(bytes_of(u, n), "caf\xC3\xA9");
    // n serves as the input length and as the place for the result. The length, 5, is passed by
    // value before the call can overwrite it, and n is 4 afterwards.
    char *back = charset_utf8tomacroman(u, n, &n);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(bytes_of(back, n), "caf\x8E");
    sysmem_freeptr(u);
    sysmem_freeptr(back);
    t_symbol *plain = gensym("plain");
    // Symbols are compared by pointer: a name in plain ASCII must come back as the very same
    // symbol.
    EXPECT_EQ(charset_macromantoutf8_sym(plain), plain);
    EXPECT_EQ(charset_macromantoutf8_sym(gensym("caf\x8E")), gensym("caf\xC3\xA9"));
}

TEST(Charset, Utf16AndBack)
{
    long n = 0;
    uint16_t *u = charset_utf8tounicode("a\xC3\xA9\xF0\x9F\x8E\xB5", &n);
    ASSERT_NE(u, nullptr);
    // The count is in 16-bit units without the terminator, which is checked at u[4]. The last
    // character, U+1F3B5, takes two units: 0xF3B5 remains after subtracting 0x10000, giving 0xD800
    // + 0x3C and 0xDC00 + 0x3B5.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(u[0], 'a');
    EXPECT_EQ(u[1], 0xE9);
    EXPECT_EQ(u[2], 0xD83C);
    EXPECT_EQ(u[3], 0xDFB5);
    EXPECT_EQ(u[4], 0);
    // A length of 0 means up to the zero unit here, not an empty text: all four units come back as
    // 1 + 2 + 4 = 7 bytes.
    char *back = charset_unicodetoutf8(u, 0, &n);
    EXPECT_STREQ(back, "a\xC3\xA9\xF0\x9F\x8E\xB5");
    EXPECT_EQ(n, 7);
    sysmem_freeptr(u);
    sysmem_freeptr(back);

    // Invalid UTF-8: high bytes become asterisks.
    u = UTF8ToUnicode("a\xFF", &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(u[0], 'a');
    EXPECT_EQ(u[1], '*');
    sysmem_freeptr(u);

    // Decomposed UTF-16 comes back precomposed.
    const uint16_t decomposed[] = {'e', 0x0301, 'x'};
    // "e" and the combining accent U+0301 join into U+00E9, which takes two bytes; with "x" that
    // makes 3.
    back = UnicodeToUTF8(decomposed, 3, &n);
    EXPECT_STREQ(back, "\xC3\xA9x");
    EXPECT_EQ(n, 3);
    sysmem_freeptr(back);
}

TEST(Charset, ConformToPrecomposedForm)
{
    char *out = nullptr;
    long size = 0;
    // Text that needs no change answers 0 and allocates nothing, so there is nothing to free.
    EXPECT_EQ(kivstring_conform("plain", 5, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kivstring_conform("e\xCC\x81te", 5, &out, &size), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "\xC3\xA9te");
    // The size counts the terminator: four bytes of text and one zero.
    EXPECT_EQ(size, 5);
    sysmem_freeptr(out);
    // Reset because the pointer was just freed; the check after the next call relies on it being
    // null beforehand.
    out = nullptr;
    EXPECT_EQ(kivstring_conform("bad\xFF", 4, &out, &size), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(Charset, UrlEncoding)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"a b", "a%20b"},
        {"\xC3\xA9", "%C3%A9"},
        {"x\"#%'():<>[]\\^y", "x%22%23%25%27%28%29%3A%3C%3E%5B%5D%5C%5Ey"},
        {"{|}~\x7F", "%7B%7C%7D%7E%7F"},
        {"Az09!$&*+,-./;=?@_`", "Az09!$&*+,-./;=?@_`"},
        {"\t", "%09"},
    };
    for (const auto &c : cases) {
        // An input byte can grow to three characters. The longest input has 19 bytes, so 58 with
        // the terminator would always be enough.
        char buf[256];
        EXPECT_EQ(charset_urlencode(c.in, buf), 0);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char buf[4];
    EXPECT_EQ(charset_urlencode(nullptr, buf), -1);
}

} // namespace
