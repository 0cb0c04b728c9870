// String utilities: bounded copies, message-text escaping and quoting, float
// text correction, substitution and version comparison.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(StringUtils, BoundedCopiesAlwaysTerminate)
{
    char buf[8];
    // The size counts the closing zero, so 4 leaves room for three characters.
    EXPECT_EQ(strncpy_zero(buf, "abcdef", 4), buf);
    EXPECT_STREQ(buf, "abc");
    // Size 0 leaves no room even for the zero; null tells this apart from a copy that was cut.
    EXPECT_EQ(strncpy_zero(buf, "abc", 0), nullptr);
    EXPECT_EQ(strncpy_zero(nullptr, "abc", 4), nullptr);

    std::strcpy(buf, "ab");
    // The size is that of the whole buffer, not the room left as with strncat: "ab" takes five
    // more characters, and the zero fills the eighth byte.
    strncat_zero(buf, "cdefghij", sizeof buf);
    EXPECT_STREQ(buf, "abcdefg");
    strncat_zero(buf, "x", sizeof buf); // already full: nothing changes
    EXPECT_STREQ(buf, "abcdefg");

    char small[4] = {'x', 'x', 'x', 'x'};
    // The result is the full length, 6, although only three characters fit. Size 0 gives 0, where
    // snprintf would give 1.
    EXPECT_EQ(snprintf_zero(small, sizeof small, "%d", 123456), 6);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(snprintf_zero(small, 0, "%d", 1), 0);
}

TEST(StringUtils, PascalStringsAndCase)
{
    // A length byte and at most 255 characters fill 256 bytes, so 300 characters are cut to 255.
    unsigned char p[256], q[256];
    ctopcpy(p, std::string(300, 'z').c_str());
    EXPECT_EQ(p[0], 255);
    ctopcpy(p, "hello");
    // The source comes first here, the reverse of ctopcpy and ptoccpy.
    pstrcpy(p, q);
    char c[256];
    ptoccpy(c, q);
    EXPECT_STREQ(c, "hello");

    // The two escaped bytes are a capital E with an acute accent in UTF-8; changing either one
    // alone could break the character.
    char text[] = "MiXeD \xC3\x89 1";
    lower_string(text);
    EXPECT_STREQ(text, "mixed \xC3\x89 1") << "only ASCII letters change";
    upper_string(text);
    EXPECT_STREQ(text, "MIXED \xC3\x89 1");
}

TEST(StringUtils, SlashEscapesWhatTheLexerWouldTakeApart)
{
    struct {
        const char *name;
        long flags;
        long result;
        const char *escaped;
    } cases[] = {
        {"a;b", 0, 1, "a\\;b"},
        {"plain", 0, 0, ""},
        {"$2", 0, 1, "\\$2"},
        {"$0", 0, 0, ""},
        {"a,b", SLASH_KEEP_COMMA, 0, ""},
        {"a,b", 0, 1, "a\\,b"},
        {"x;y", SLASH_KEEP_SEMICOLON, 0, ""},
        {"say \"hi\"", 0, 1, "say \\\"hi\\\""},
        {"back\\slash", 0, 1, "back\\\\slash"},
        {"$1;x", 0, 1, "\\$1\\;x"},
    };
    char dst[STRUTILS_MAXTEXT + 1];
    for (const auto &c : cases) {
        // A result of 0 means nothing needed escaping, and dst is then empty, not a copy. A caller
        // has to go on with the original name.
        EXPECT_EQ(slash_flags(dst, c.name, c.flags), c.result) << c.name;
        EXPECT_STREQ(dst, c.escaped) << c.name;
    }
}

TEST(StringUtils, UnslashUndoesTheEscapes)
{
    t_symbol *s = gensym("a\\;b\\\\c\\");
    // The call swaps the pointer for another symbol. Without a backslash the pointer stays the
    // same, as checked below.
    unslash(&s);
    EXPECT_STREQ(s->name, "a;b\\c");
    t_symbol *plain = gensym("plain");
    t_symbol *same = plain;
    unslash(&same);
    EXPECT_EQ(same, plain);
}

TEST(StringUtils, RequoteQuotesBlanksAndNumbers)
{
    // Text with a blank or that reads as a plain number gets quotes; 1.2.3 and 0x1F do not count
    // as numbers. Inside the quotes a semicolon needs no backslash and loses it, while escaped
    // quotes and backslashes keep theirs.
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"12", "\"12\""},
        {"-1.5", "\"-1.5\""},
        {"1.2.3", "1.2.3"},
        {"0x1F", "0x1F"},
        {"a\\;b c", "\"a;b c\""},
        {"say \\\"hi\\\" x", "\"say \\\"hi\\\" x\""},
        {"a\\\\b c", "\"a\\\\b c\""},
        {"word", "word"},
    };
    for (const auto &c : cases) {
        // The text is rewritten in place and can grow by two quotes, so the buffer must have room
        // to spare.
        char text[STRUTILS_MAXTEXT + 1];
        std::strcpy(text, c.in);
        requote(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST(StringUtils, QuoteStringAndBrackets)
{
    EXPECT_STREQ(quotestring("a b"), "\"a b\"");
    const char *plain = "ab";
    // This compares pointers: text that needs no quotes, or has them already, comes back as the
    // same pointer.
    EXPECT_EQ(quotestring(plain), plain);
    const char *already = "\"a b\"";
    EXPECT_EQ(quotestring(already), already);

    char dst[64];
    // With 1, text is quoted even without a blank. The quotes that "a b" needs anyway are escaped
    // inside the outer pair.
    quotestring_copy("a b", dst, 1);
    EXPECT_STREQ(dst, "\"\\\"a b\\\"\"");
    quotestring_copy("ab", dst, 1);
    EXPECT_STREQ(dst, "\"ab\"");
    quotestring_copy("ab", dst, 0);
    EXPECT_STREQ(dst, "ab");

    char b[] = "[[a]]";
    debracket(b);
    EXPECT_STREQ(b, "a");
    char z[] = "1000";
    truncate_zeros(z);
    EXPECT_STREQ(z, "1");
    // One zero must remain, or the text would be empty.
    char zero[] = "000";
    truncate_zeros(zero);
    EXPECT_STREQ(zero, "0");
}

TEST(StringUtils, FloatTextLosesZerosAndPrintNoise)
{
    // Printing with six decimals leaves noise such as 2.129983, which is rounded to 2.13, and the
    // carry may reach the integer part: 99.999999 becomes 100. The rows for 0.999999 and 1.999999
    // pin values that stay as printed.
    struct {
        double value;
        const char *text;
    } cases[] = {
        {0.5, "0.5"},
        {100.0, "100."},
        {2.999999, "3."},
        {2.199999, "2.2"},
        {2.129983, "2.13"},
        {2.300012, "2.3"},
        {-2.999999, "-3."},
        {0.999999, "0.999999"},
        {1.999999, "1.999999"},
        {-0.25, "-0.25"},
        {99.999999, "100."},
        {2.12345, "2.12345"},
        {1e20, "100000000000000000000."},
    };
    for (const auto &c : cases) {
        char text[512];
        std::snprintf(text, sizeof text, "%f", c.value);
        eatzeros(text, c.value > 1e18 ? 2 : static_cast<t_atom_long>(c.value));
        EXPECT_STREQ(text, c.text) << c.value;
    }
    // The integer part of a huge float does not fit a machine integer.
    char big[64] = "99999999999999999999.";
    // The carry runs through all twenty nines and adds a digit, so the work is done on the text
    // and the buffer needs room for it.
    incrementintegerpart(big, 1);
    EXPECT_STREQ(big, "100000000000000000000.");
    // -1 + 1 is 0; the sign and the fraction both go.
    char neg[16] = "-1.5";
    incrementintegerpart(neg, 1);
    EXPECT_STREQ(neg, "0.");
}

TEST(StringUtils, SubstituteReplacesEveryOccurrence)
{
    char *r = stringutils_substitute("one two one", "one", "1", 0);
    EXPECT_STREQ(r, "1 two 1");
    sysmem_freeptr(r);
    // The literals are split because the e after \x9F would be read as another hex digit. With 1,
    // case is ignored beyond ASCII as well, so both spellings match.
    r = stringutils_substitute("Stra\xC3\x9F"
                               "e \xC3\x84PFEL \xC3\xA4pfel",
                               "\xC3\xA4pfel", "x", 1);
    EXPECT_STREQ(r, "Stra\xC3\x9F"
                    "e x x");
    sysmem_freeptr(r);
    // An empty search text matches nothing, yet the result is still a new block to free.
    r = stringutils_substitute("abc", "", "x", 0);
    EXPECT_STREQ(r, "abc");
    sysmem_freeptr(r);
    EXPECT_EQ(stringutils_substitute(nullptr, "a", "b", 0), nullptr);
}

TEST(StringUtils, SmallHelpers)
{
    EXPECT_STREQ(OSTypeString(KIV_FOURCC('T', 'E', 'X', 'T')), "TEXT");
    // Underscore and percent are wildcards in an SQL LIKE pattern; brackets make them literal.
    char *e = sqlstring_escape("a_b%");
    EXPECT_STREQ(e, "a[_]b[%]");
    sysmem_freeptr(e);
    char *copy = newstr("copy me");
    EXPECT_STREQ(copy, "copy me");
    freestring(copy);
}

TEST(StringUtils, VersionComparison)
{
    // 1 means b is newer, -1 that a is. Numbers compare by value, so rc.10 is newer than rc.9, and
    // build data is ignored. Text that does not parse also gives 0, so 0 alone does not prove two
    // versions equal; versioncanparse tells the cases apart.
    struct {
        const char *a, *b;
        long result;
    } cases[] = {
        {"1.0.0", "1.0.1", 1},
        {"2.0.0", "1.9.9", -1},
        {"1.2.3", "1.2.3", 0},
        {"1.0.0-alpha.1", "1.0.0-beta.1", -1}, // different channels
        {"1.0.0-alpha.1", "1.0.0-alpha.2", 1},
        {"1.0.0-alpha", "1.0.0", 1},
        {"1.0.0-rc.10", "1.0.0-rc.9", -1},
        {"1.0.0+build.5", "1.0.0+build.7", 0},
        {"1.0", "1.0.1", 1}, // a missing patch number reads 0
        {"01.0.0", "1.0.0", 0},
        {"garbage", "1.0.0", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(versioncmp(c.a, c.b), c.result) << c.a << " vs " << c.b;
    EXPECT_EQ(versioncanparse("7.0.0"), 1);
    EXPECT_EQ(versioncanparse("7.0"), 1);
    EXPECT_EQ(versioncanparse("7.x"), 0);
    EXPECT_EQ(versioncanparse(std::string(300, '1').c_str()), 0);
}

} // namespace
