// The legacy font-number table both ways, its fallback, the messages of the
// global receiver that extend it and the font map, the import size scale,
// and text in legacy encodings converted to UTF-8.
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// The record is dereferenced without a null check, so a lookup must give a record even for a
// number missing from the table. Returning a std::string makes the tests compare characters rather
// than pointers.
std::string name_of(short n)
{
    return fontinfo_getname(n)->name;
}

// Sends a message to the global receiver `kiv` as a document or a patch
// would.
void tell_kiv(const char *message, std::initializer_list<t_atom> args)
{
    // Room for four atoms, which is the most a call may pass, as the loop does not check. The
    // calls below pass one or two.
    t_atom argv[4];
    long argc = 0;
    for (const t_atom &a : args)
        argv[argc++] = a;
    // The receiver is whatever object is bound to the symbol, so it must be bound before the first
    // call. The result is dropped, and tests see the effect of a message through later lookups.
    object_method_typed(gensym("kiv")->thing, gensym(message), argc, argv, nullptr);
}

t_atom sym(const char *s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom num(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

TEST(FontNumbers, BuiltInNumbersGiveTheirFamilies)
{
    struct {
        short number;
        const char *family;
    } cases[] = {{0, "Arial"},
                 {1, "Arial"},
                 {2, "Times New Roman"},
                 {3, "Geneva"},
                 {4, "Courier New"},
                 {10, "Arial"},
                 {11, "Wingdings"},
                 {13, "Arial"},
                 {19, "Arial"},
                 {21, "Arial"},
                 {22, "Courier New"},
                 {23, "Symbol"},
                 {25, "Arial"},
                 {127, "Arial"},
                 {128, "MS Serif"},
                 {139, "Arial"},
                 {142, "@Arial Unicode MS"},
                 {200, "Fixedsys"},
                 {251, "Modern No. 20"},
                 {315, "WST_Span"},
                 {12077, "Arial Black"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(name_of(c.number), c.family);
    }
}

// A family may stand under several numbers, and the lookup by name gives the last of them. Courier
// New is listed at 4 and 22, for example, yet its name gives 141.
TEST(FontNumbers, NamesGiveTheLastNumberOfTheirFamilyWithoutRegardToCase)
{
    struct {
        const char *family;
        short number;
    } cases[] = {{"ARIAL", 139},           {"arial", 139},       {"Geneva", 3},
                 {"Times New Roman", 140}, {"courier new", 141}, {"Baskerville Old Face", 152},
                 {"Arial Black", 12077},   {"Verdana", 300},     {"No Such Family", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(fontinfo_getnumber(gensym(c.family)), c.number);
    }
    // A null symbol gets the same -1 as an unknown family.
    EXPECT_EQ(fontinfo_getnumber(nullptr), -1);
}

TEST(FontNumbers, NumbersNotInTheTableFallBackToArial)
{
    // 316 and 12076 are direct neighbours of the listed 315 and 12077, and the last two of the
    // other values are the limits of a short.
    for (short n : {316, 999, -5, 32767, -32768, 12076})
        EXPECT_EQ(name_of(n), "Arial") << n;
}

TEST(FontNumbers, StartUpTwiceKeepsWhatWasAdded)
{
    fontinfo_add(nullptr, 3, gensym("Chicago"));
    // A second start-up must not refill the table, or number 3 would go back to its built-in
    // Geneva.
    fontinfo_init();
    EXPECT_EQ(name_of(3), "Chicago");
    // The table is shared by the whole process, so the built-in name is put back for the tests
    // that expect it.
    fontinfo_add(nullptr, 3, gensym("Geneva"));
}

TEST(FontNumbers, TheFontinfoMessageAddsANumber)
{
    tell_kiv("fontinfo", {num(400), sym("Foo")});
    // Found although the record was added as "Foo", because case is ignored.
    EXPECT_EQ(fontinfo_getnumber(gensym("foo")), 400);
    EXPECT_EQ(name_of(400), "Foo");
    // A later record of a number replaces the earlier; the name of the
    // earlier still finds its record.
    tell_kiv("fontinfo", {num(400), sym("Bar")});
    EXPECT_EQ(name_of(400), "Bar");
    EXPECT_EQ(fontinfo_getnumber(gensym("FOO")), 400);
}

TEST(FontNumbers, NumbersBeyondSixteenBitsAndMissingNamesAreRefused)
{
    // Empties the console first, so that the count at the end covers the two refused calls and
    // nothing posted earlier.
    console_rows();
    fontinfo_add(nullptr, 70000, gensym("Wide"));
    fontinfo_add(nullptr, 401, nullptr);
    EXPECT_EQ(fontinfo_getnumber(gensym("Wide")), -1);
    // 70000 cut to sixteen bits is 4464. Had the number been narrowed instead of refused, this
    // lookup would give "Wide" and not the fallback.
    EXPECT_EQ(name_of((short)(70000 - 65536)), "Arial");
    EXPECT_EQ(console_rows().size(), 2u);
}

// The two names agree, apart from case, in their first 1023 bytes and differ from there on in both
// content and length. Finding 402 shows that the comparison stops before the difference.
TEST(FontNumbers, VeryLongNamesAreComparedByTheirFirstBytes)
{
    std::string longname(3000, 'Q');
    fontinfo_add(nullptr, 402, gensym(longname.c_str()));
    std::string other = std::string(1023, 'q') + "different tail";
    EXPECT_EQ(fontinfo_getnumber(gensym(other.c_str())), 402);
}

TEST(FontNumbers, NoOpsAndPreferences)
{
    EXPECT_EQ(fontinfo_getencoding(), 0);
    EXPECT_EQ(fontinfo_makefile(nullptr, gensym("x")), 0);
    EXPECT_EQ(fontinfo_makecode(nullptr, gensym("x")), 0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 1);
    tell_kiv("fontinfomake", {sym("x")}); // bound, does nothing
}

// The scale is a global factor: 12 at 0.75 gives 9. Zero, negative, NaN and infinite factors are
// each refused with one console row and leave the earlier scale in force.
TEST(FontSizes, ImportScaleMultipliesSizes)
{
    EXPECT_DOUBLE_EQ(fontinfo_getsize(12), 12);
    fontinfo_setimportfontscale(0.75);
    EXPECT_DOUBLE_EQ(fontinfo_getsize(12), 9);
    console_rows();
    for (double bad : {0.0, -1.0, (double)NAN, (double)INFINITY})
        fontinfo_setimportfontscale(bad);
    EXPECT_EQ(console_rows().size(), 4u);
    EXPECT_DOUBLE_EQ(fontinfo_getsize(12), 9);
    // Back to the neutral factor, since the scale outlives the test.
    fontinfo_setimportfontscale(1.0);
}

TEST(FontMap, MappingsReplaceTheirTargetAndKeepTheirFlag)
{
    // Starts at a value that the lookup never gives, so the 0 expected below must have been
    // written by the call. A name without a mapping comes back unchanged.
    char found = 9;
    EXPECT_EQ(fontmap_getmapping(gensym("Helvetica"), &found), gensym("Helvetica"));
    EXPECT_EQ(found, 0);
    tell_kiv("fontmap", {sym("Helvetica"), sym("Arial")});
    tell_kiv("fontmap", {sym("Helvetica"), sym("Liberation Sans")});
    EXPECT_EQ(fontmap_getmapping(gensym("Helvetica"), &found), gensym("Liberation Sans"));
    EXPECT_EQ(found, 1);
    // Symbols are compared as they are: another spelling is another name.
    EXPECT_EQ(fontmap_getmapping(gensym("helvetica"), &found), gensym("helvetica"));
    EXPECT_EQ(found, 0);
    tell_kiv("genericfontmap", {sym("Monaco"), sym("DejaVu Sans Mono")});
    // Generic mappings are found by the same lookup, and the flag pointer may be null.
    EXPECT_EQ(fontmap_getmapping(gensym("Monaco"), nullptr), gensym("DejaVu Sans Mono"));
}

TEST(FontMap, SaveEntriesAreOnlyCollected)
{
    // Entries pile up for the life of the process, so the test counts from what is already there.
    const long before = fontmap_savecount();
    tell_kiv("savefontmap", {sym("Chicago"), sym("DejaVu Sans")});
    tell_kiv("genericsavefontmap", {sym("Chicago"), sym("DejaVu Sans")});
    ASSERT_EQ(fontmap_savecount(), before + 2);
    t_symbol *from = nullptr, *to = nullptr;
    long generic = -1;
    // Indexes start at zero: before + 1 is the second entry added here, the generic one, and
    // before + 2 lies just past the end.
    ASSERT_EQ(fontmap_getsave(before + 1, &from, &to, &generic), 0);
    EXPECT_EQ(from, gensym("Chicago"));
    EXPECT_EQ(generic, 1);
    EXPECT_EQ(fontmap_getsave(before + 2, &from, &to, &generic), -1);
    char found = 9;
    // A save entry must not act as a mapping, so "Chicago" is still reported as not found.
    fontmap_getmapping(gensym("Chicago"), &found);
    EXPECT_EQ(found, 0);
}

// ---------------------------------------------------------------- legacy text
struct ConvertCase {
    const char *bytes;
    // Counted in bytes, without the terminator.
    long length;
    long encoding;
    const char *utf8;
    // The expected return value. A replaced character still yields text, so a nonzero status here
    // does not mean a missing result.
    long status;
};

TEST(LegacyText, ConvertsToUtf8)
{
    // Bytes that cannot be decoded become U+FFFD, which is EF BF BD in UTF-8. The literals around
    // \x81 are split because a following b would be read as another hex digit.
    const ConvertCase cases[] = {
        {"caf\x8E", 4, 0, "caf\xC3\xA9", 0},        // Mac Roman
        {"caf\xE9", 4, 0x0500, "caf\xC3\xA9", 0},   // Windows Latin 1
        {"\x80", 1, 0x0500, "\xE2\x82\xAC", 0},     // the euro sign
        {"\xA4", 1, 0x020F, "\xE2\x82\xAC", 0},     // ISO Latin 9
        {"\x82\xA0", 2, 0x0A01, "\xE3\x81\x82", 0}, // Shift-JIS hiragana a
        {"\xC1", 1, 0x0A02, "\xD0\xB0", 0},         // KOI8-R
        {"", 0, 0, "", 0},
        {"abc", 3, 0x08000000, "abc", 0}, // variant and format bits ignored
        {"a\x81"
         "b",
         3, 0x0500,
         "a\xEF\xBF\xBD"
         "b",
         FONTINFO_STATUS_USEDFALLBACKS},                                      // undefined in 1252
        {"a\x82", 2, 0x0A01, "a\xEF\xBF\xBD", FONTINFO_STATUS_USEDFALLBACKS}, // cut-off pair
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.utf8);
        char *out = nullptr;
        EXPECT_EQ(fontinfo_convert(nullptr, c.bytes, c.length, c.encoding, &out), c.status);
        // Even empty input must give an allocated, terminated string, which the caller frees.
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.utf8);
        sysmem_freeptr(out);
    }
}

TEST(LegacyText, OnlyTheGivenLengthIsRead)
{
    // No terminator follows, and the third byte would turn into an accented letter if the
    // conversion read past the length of 2.
    const char text[] = {'a', 'b', (char)0x8E};
    char *out = nullptr;
    ASSERT_EQ(fontinfo_convert(nullptr, text, 2, 0, &out), 0);
    EXPECT_STREQ(out, "ab");
    sysmem_freeptr(out);
}

TEST(LegacyText, UnknownEncodingsAndBadArgumentsPostAndLeaveTheResult)
{
    console_rows();
    char sentinel = 0;
    // Points at a local variable so that a write to the result on failure, even of null, would
    // show.
    char *out = &sentinel;
    EXPECT_EQ(fontinfo_convert(nullptr, "abc", 3, 0x7777, &out), FONTINFO_ERR_UNSUPPORTEDENCODING);
    EXPECT_EQ(out, &sentinel);
    EXPECT_TRUE(posted(console_rows(), "error -8738 converting text", POST_LEVEL_ERROR));
    EXPECT_EQ(fontinfo_convert(nullptr, "abc", -1, 0, &out), -50);
    EXPECT_EQ(fontinfo_convert(nullptr, nullptr, 3, 0, &out), -50);
    EXPECT_EQ(out, &sentinel);
    // Clears whatever the last two calls posted, so that it does not reach later tests.
    console_rows();
}

TEST(LegacyText, ReconvertRepairsTextDecodedWithTheWrongEncoding)
{
    // Windows Latin 1 "café" once read as Mac Roman: é (0xE9) became "È".
    char *out = nullptr;
    // The text is first turned back into Mac Roman bytes, where È is 0xE9, and these are then read
    // as Windows Latin 1, where 0xE9 is é. The length 5 counts UTF-8 bytes, two of them for È.
    EXPECT_EQ(fontinfo_reconvert(nullptr, "caf\xC3\x88", 5, 0x0500, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "caf\xC3\xA9");
    sysmem_freeptr(out);
    // Text that has no Mac Roman form cannot have been decoded as Mac Roman.
    out = nullptr;
    EXPECT_EQ(fontinfo_reconvert(nullptr, "\xE4\xB8\x80", 3, 0x0500, &out), -1);
    EXPECT_EQ(out, nullptr);
}

TEST(LegacyText, ReconvertHandleReplacesTheText)
{
    t_handle h = sysmem_newhandle(5);
    std::memcpy(*h, "caf\xC3\x88", 5); // no terminator: the handle's size ends the text
    EXPECT_EQ(fontinfo_reconverthandle(nullptr, h, 0x0500), 0);
    // Five bytes of text and a terminator, which the handle did not have before. The string
    // comparison that follows needs it.
    EXPECT_EQ(sysmem_handlesize(h), 6);
    EXPECT_STREQ(*h, "caf\xC3\xA9");
    // The lock state is given back.
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
    EXPECT_EQ(fontinfo_reconverthandle(nullptr, nullptr, 0), -1);
}

} // namespace
