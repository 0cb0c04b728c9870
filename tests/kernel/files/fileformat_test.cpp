// The file-type registry: typing by suffix, by folder and by the first
// bytes, suffix lists of a type, stripping suffixes, type lists and the
// messages that extend the registry.
#include "files_test_support.h"
#include "kiv_fileformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::write_file;

// Reads four characters with no length check, so the string must hold at least four; "Midi" gives
// the same value as KIV_FOURCC('M', 'i', 'd', 'i').
t_fourcc code(const char *s)
{
    return KIV_FOURCC(s[0], s[1], s[2], s[3]);
}

std::string str(t_fourcc t)
{
    // Four characters of the type and the closing zero, up to which the returned std::string is
    // built.
    char text[5];
    fileformat_typetostring(t, text);
    return text;
}

class FileTypes : public ::testing::Test
{
  protected:
    // Runs once for the whole suite, not before each test, so a test can't count on a fresh
    // registry. Rows added below therefore use suffixes of their own, such as .tst1 and .tstmsg.
    static void SetUpTestSuite() { fileformat_init(); }
};

TEST_F(FileTypes, TypeOfAFileBySuffixFolderAndContent)
{
    std::string dir = fresh_folder("types");
    // The length is given because the bytes hold zeros: without it the string would end after the
    // first byte. The 21 counts 5 leading bytes, 15 of text and the literal's own closing zero.
    const std::string kivb("\x02\x00\x00\x00\x70 binary patcher", 21);
    const std::string binary("\x01\x02\x03\xff\xfe\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    struct Case {
        const char *name;
        std::string bytes;
        // With 0 the bytes play no part: nosniff.pat holds plain text and still gets kivb, while
        // text.pat, which may be sniffed, gets TEXT.
        long sniff;
        const char *type; // "" for 0
        // 1 doesn't promise a type: unknown.zzz returns 1 with type 0, while "nothing", with no
        // suffix and no sniffing, returns 0.
        short result;
    } cases[] = {
        {"patch.PAT", kivb, 1, "kivb", 1},
        {"text.pat", "just some text here", 1, "TEXT", 1},
        {"odd.pat", binary, 1, "kivb", 1}, // neither: the first row
        {"nosniff.pat", "text", 0, "kivb", 1},
        {"notes.txt", binary, 1, "TEXT", 1}, // not ambiguous: never opened
        {"empty", "", 1, "TEXT", 1},
        {"song", std::string("MThd\x00\x00\x00\x06", 8), 1, "Midi", 1},
        {"sound", std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16), 1, "WAVE", 1},
        {"picture", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), 1, "JPEG", 1},
        {"nothing", "", 0, "", 0},
        {"short", "M", 1, "TEXT", 1},     // a one-byte "M" is text, no MIDI file
        {"x.kivpat.xml", "{}", 1, "", 1}, // looked up as .kivpat.xml: no row, sniffed as text
        {"unknown.zzz", binary, 0, "", 1},
    };
    for (const Case &c : cases)
        write_file(dir + "/" + c.name, c.bytes);
    int16_t id = folder_id(dir);
    for (const Case &c : cases) {
        // Cleared for each case, so that a call that leaves the type alone shows up as 0 and not
        // as the type of the case before.
        t_fourcc t = 0;
        EXPECT_EQ(fileformat_filetype(c.name, id, &t, nullptr, 0, c.sniff), c.result) << c.name;
        // The "" in this row would mean type 0 in the other branch, so the name is picked out and
        // compared with TEXT here.
        if (strcmp(c.name, "x.kivpat.xml") == 0)
            EXPECT_EQ(str(t), "TEXT") << c.name;
        else
            EXPECT_EQ(t, *c.type ? code(c.type) : 0) << c.name << " was " << str(t);
    }
    // The dot makes the name look like one with a suffix; a folder must come out as fold all the
    // same.
    std::filesystem::create_directories(dir + "/sub.folder");
    t_fourcc t = 0;
    EXPECT_EQ(fileformat_filetype("sub.folder", id, &t, nullptr, 0, 1), 1);
    EXPECT_EQ(str(t), "fold");
    // A file that cannot be opened yields no type when it must be sniffed.
    EXPECT_EQ(fileformat_sniff("missing", id, &t, nullptr, 0), 0);
}

TEST_F(FileTypes, SniffingMemoryHonoursTheTypeList)
{
    // Calls pass 8 and so leave out the literal's closing zero. The zero bytes inside keep the
    // header from counting as text, unlike the bare four letters further down.
    const char midi[] = "MThd\x00\x00\x00\x06";
    t_fourcc t = 0;
    EXPECT_EQ(fileformat_sniffdata(midi, 8, &t, nullptr, 0), 1);
    EXPECT_EQ(str(t), "Midi");
    // Text comes first in the sniffer list: printable bytes are text.
    EXPECT_EQ(fileformat_sniffdata("MThd", 4, &t, nullptr, 0), 1);
    EXPECT_EQ(str(t), "TEXT");
    // A list limits the answer to its types: the header is no text, and Midi isn't on the list, so
    // nothing matches. The null list of length 0 above lets any type through.
    const t_fourcc only_text[] = {code("TEXT")};
    EXPECT_EQ(fileformat_sniffdata(midi, 8, &t, only_text, 1), 0);
    const t_fourcc only_gif[] = {code("GIFf")};
    EXPECT_EQ(fileformat_sniffdata(midi, 8, &t, only_gif, 1), 0);
}

TEST_F(FileTypes, RowsSuffixesAndAmbiguity)
{
    // The call is given no array size, so the array needs room for FILEFORMAT_MAXSUFFIXES entries;
    // n only carries the number found back out.
    t_symbol *s[FILEFORMAT_MAXSUFFIXES];
    long n = 0;
    fileformat_typetosuffix(code("JSON"), s, &n);
    // Stops the test on failure, because the next lines read s[0] and s[1], which are unset if
    // fewer rows come back.
    ASSERT_GE(n, 2);
    EXPECT_STREQ(s[0]->name, ".kivpat");
    EXPECT_STREQ(s[1]->name, ".kivhelp");
    // An unknown type must yield the empty symbol; if the pointer stayed null, reading its name
    // would crash.
    t_symbol *first = nullptr;
    fileformat_typetofirstsuffix(code("zzzz"), &first);
    EXPECT_STREQ(first->name, "");

    // A second row of the same suffix and type only renews the description.
    fileformat_add(gensym(".tst1"), gensym("TEXT"), 0, gensym("old"), nullptr);
    // The capitals show that case doesn't make a new row: the loop below must find a single .tst1,
    // described as "new".
    fileformat_add(gensym(".TST1"), gensym("TEXT"), 0, gensym("new"), nullptr);
    // Runs in step with s: d[i] describes the suffix s[i].
    t_symbol *d[FILEFORMAT_MAXSUFFIXES];
    fileformat_typetosuffix_description(code("TEXT"), s, d, &n);
    int rows = 0;
    for (long i = 0; i < n; i++)
        if (strcmp(s[i]->name, ".tst1") == 0) {
            rows++;
            EXPECT_STREQ(d[i]->name, "new");
        }
    EXPECT_EQ(rows, 1);
    // Another type for the suffix makes both rows ambiguous: now the file is sniffed.
    std::string dir = fresh_folder("ambiguous");
    write_file(dir + "/a.tst1", std::string("MThd\x00\x00\x00\x06", 8));
    t_fourcc t = 0;
    // With one row for .tst1 the suffix settles the type and the MIDI header goes unused, though
    // sniffing is allowed. After the Midi row is added, the same call on the same file gives Midi.
    fileformat_filetype("a.tst1", folder_id(dir), &t, nullptr, 0, 1);
    EXPECT_EQ(str(t), "TEXT");
    fileformat_add(gensym(".tst1"), gensym("Midi"), 0, nullptr, nullptr);
    fileformat_filetype("a.tst1", folder_id(dir), &t, nullptr, 0, 1);
    EXPECT_EQ(str(t), "Midi");

    EXPECT_EQ(fileformat_suffixtotype(gensym(".KIVPAT")), code("JSON"));
    EXPECT_EQ(fileformat_getflags("x.kivhelp"), 1);
    EXPECT_EQ(fileformat_subok(gensym(".help")), 0);
    EXPECT_EQ(fileformat_subok(gensym(".kivpat")), 1);
    // A name without a suffix could still become a JSON file, and so could one with a JSON suffix
    // in any case; .txt rules it out.
    EXPECT_EQ(fileformat_suffixcouldmap("synth", code("JSON")), 1);
    EXPECT_EQ(fileformat_suffixcouldmap("synth.KivPat", code("JSON")), 1);
    EXPECT_EQ(fileformat_suffixcouldmap("synth.txt", code("JSON")), 0);
    // A marker value: a name without a suffix returns 0 and must leave the caller's type
    // untouched.
    t = 0x1234;
    EXPECT_EQ(fileformat_type("nosuffix", &t), 0);
    EXPECT_EQ(t, 0x1234u);
}

TEST_F(FileTypes, StrippingAndSplittingNames)
{
    const t_fourcc json[] = {code("JSON")};
    struct Case {
        const char *name;
        // Null with count 0 means no list. Then foo.b.xml loses .xml and foo.kivpat stays whole;
        // with the JSON list it is the other way round.
        const t_fourcc *types;
        long count;
        // 1 picks the nosub call, which strips .kivhelp too, where the plain call keeps it.
        long nosub;
        const char *result;
    } cases[] = {
        {"foo.kivhelp", json, 1, 0, "foo.kivhelp"}, // help-file row kept
        {"foo.kivhelp", json, 1, 1, "foo"},          {"foo.kivpat", json, 1, 0, "foo"},
        {"foo.KIVPAT", json, 1, 0, "foo"},           {"foo.txt", json, 1, 0, "foo.txt"},
        {"foo.b.xml", nullptr, 0, 0, "foo.b"},       {"foo.b.xml", json, 1, 0, "foo.b.xml"},
        {"foo.kivpat", nullptr, 0, 0, "foo.kivpat"},
    };
    for (const Case &c : cases) {
        // The strip calls edit the name in place, so each case works on a writable copy of its
        // literal.
        char name[256];
        strcpy(name, c.name);
        if (c.nosub)
            fileformat_stripsuffixnosub(name, c.types, c.count, 1);
        else
            fileformat_stripsuffix(name, c.types, c.count);
        EXPECT_STREQ(name, c.result) << c.name;
    }
    char suffix[64], base[256];
    // A leading dot starts no suffix, so .hidden is all base; otherwise the last dot splits, and
    // a.b.c gives a.b and .c.
    fileformat_divide(".hidden", suffix, base);
    EXPECT_STREQ(base, ".hidden");
    EXPECT_STREQ(suffix, "");
    fileformat_divide("a.b.c", suffix, base);
    EXPECT_STREQ(base, "a.b");
    EXPECT_STREQ(suffix, ".c");
}

TEST_F(FileTypes, CodesAndTypeLists)
{
    t_fourcc t = 0;
    // A short name is filled up with spaces to four characters, and the way back drops them again.
    fileformat_symtofiletype(gensym("ab"), &t);
    EXPECT_EQ(t, KIV_FOURCC('a', 'b', ' ', ' '));
    t_symbol *s = nullptr;
    fileformat_filetypetosym(t, &s);
    EXPECT_STREQ(s->name, "ab");
    // All spaces shrink to one space, not to an empty name.
    fileformat_filetypetosym(KIV_FOURCC(' ', ' ', ' ', ' '), &s);
    EXPECT_STREQ(s->name, " ");

    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    // Each call fills the list afresh from the bits of its mask: count goes from 9 to 2 to 15 and
    // doesn't add up.
    typelist_make(types, 0x1 | 0x2, &count);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(types[0], code("iLaX"));
    typelist_make(types, 0x20, &count);
    EXPECT_EQ(count, 2);
    typelist_make(types, 0x7F, &count);
    EXPECT_EQ(count, 15);
    // A length of 0 accepts any type, whatever the array holds; with the real count the same type
    // is refused.
    EXPECT_EQ(typelist_included(code("zzzz"), types, 0), 1);
    EXPECT_EQ(typelist_included(code("zzzz"), types, count), 0);
    EXPECT_EQ(typelist_included(code("kSnp"), types, count), 1);
}

TEST_F(FileTypes, MessagesExtendTheRegistry)
{
    t_atom a[5];
    atom_setsym(a, gensym(".tstmsg"));
    fileformat_message(1, a); // fewer than two symbols: nothing
    EXPECT_EQ(fileformat_suffixtotype(gensym(".tstmsg")), 0u);
    // The atoms are suffix, type, flags and a text; the 1 in third place is what
    // fileformat_getflags returns below.
    atom_setsym(a + 1, gensym("Tmsg"));
    atom_setlong(a + 2, 1);
    atom_setsym(a + 3, gensym("Test files"));
    fileformat_message(4, a);
    EXPECT_EQ(fileformat_suffixtotype(gensym(".tstmsg")), code("Tmsg"));
    EXPECT_EQ(fileformat_getflags("x.tstmsg"), 1);

    t_atom p[5];
    atom_setsym(p, gensym("Tsnf"));
    // After the type comes one atom for each byte: a number is the byte itself, * lets any byte
    // pass, and a symbol stands for its first letter. So QxZ matches and QxY fails at the third
    // byte.
    atom_setlong(p + 1, 'Q');
    atom_setsym(p + 2, gensym("*"));
    atom_setsym(p + 3, gensym("Zed"));
    fileformat_definesniffer(4, p);
    t_fourcc t = 0;
    // Needed because the text sniffer comes earlier and would claim the printable QxZ as TEXT.
    const t_fourcc only[] = {code("Tsnf")};
    EXPECT_EQ(fileformat_sniffdata("QxZ", 3, &t, only, 1), 1);
    EXPECT_EQ(fileformat_sniffdata("QxY", 3, &t, only, 1), 0);
    atom_setlong(p, 5);
    fileformat_definesniffer(2, p); // no leading type symbol: nothing
}

} // namespace
