// Old binary patchers: the byte layout the writer produces, a patcher file
// written here byte by byte and read into the same messages as its text
// form, and truncated or hostile files refused with a clear error and
// nothing read past their end.
#include "kernel/data/msgtext_test_receiver.h"
#include "kernel/files/files_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The length is given because the literal holds zero bytes; built from the pointer alone, the
// string would end after the first byte.
const std::string k_header2("\x02\x00\x00\x00", 4);

// Owns one binbuf and frees it at the end of the scope. Copying is deleted because two owners
// would free the same object twice.
struct Buffer {
    t_binbuf *b = binbuf_new();
    ~Buffer() { freeobject(b); }
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// The handle is made by binbuf_totext and freed here after its bytes are copied. An empty result,
// with a null handle or no length, gives the empty string.
std::string text_of(t_binbuf *b)
{
    t_handle h = nullptr;
    long length = 0;
    binbuf_totext(b, &h, &length);
    std::string s = h && length > 0 ? std::string(*h, size_t(length)) : std::string();
    sysmem_freehandle(h);
    return s;
}

long set_text(t_binbuf *b, const std::string &text)
{
    // A handle is a pointer to a pointer, so the address of a local pointer serves as one here. It
    // lives on the stack and must not be freed as a handle.
    char *p = const_cast<char *>(text.data());
    char **h = &p;
    return binbuf_text(b, &h, long(text.size()));
}

t_atom sym(const char *name)
{
    t_atom a;
    atom_setsym(&a, gensym(name));
    return a;
}

t_atom lng(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// Sets the tag and the integer part of the value only. An atom whose payload is a float or a
// symbol has to have it filled in afterwards.
t_atom typed(short type, t_atom_long v = 0)
{
    t_atom a;
    a.type = type;
    a.value.w_long = v;
    return a;
}

class Oldpatcher : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = kivtest::fresh_folder("oldpatcher");
        path = kivtest::folder_id(folder);
        ASSERT_NE(path, 0);
        // Drops lines left by earlier tests, since the tests compare the whole list of posted
        // lines.
        msgtest::posted();
    }
    // The bytes binbuf_write makes of the atoms, without the header.
    std::string written(std::vector<t_atom> atoms)
    {
        // Makes a real round through a file: the atoms go into a binbuf, the binbuf is written in
        // binary form, and the bytes are read back. The header is checked once here, so the tables
        // list only the records.
        Buffer buf;
        binbuf_insq(buf.b, long(atoms.size()), atoms.data(), 0, 0);
        EXPECT_EQ(binbuf_write(buf.b, "w.kvb", path, 1), 0);
        std::string bytes = kivtest::read_file(folder + "/w.kvb");
        EXPECT_EQ(bytes.substr(0, 4), k_header2);
        // Taking a substring from position 4 of a shorter string would throw, so a short file is
        // returned whole and shows up as a mismatch.
        return bytes.size() >= 4 ? bytes.substr(4) : bytes;
    }
    std::string folder;
    int16_t path = 0;
};

TEST_F(Oldpatcher, WriterEncodesEachAtomAsTheLayoutSays)
{
    // The high half of the first byte gives the kind of record, the low half a small value, an
    // index or a count of bytes that follow, lowest byte first. So 7 fits in 0x57, while 200 needs
    // 0x11 and one more byte. That byte has no sign, which is why -1 takes the two-byte form.
    struct {
        const char *what;
        std::vector<t_atom> atoms;
        std::string bytes;
    } cases[] = {
        {"small long", {lng(7)}, "\x57"},
        {"one-byte long", {lng(200)}, std::string("\x11\xC8", 2)},
        {"two-byte long", {lng(-1)}, std::string("\x12\xFF\xFF", 3)},
        {"lowest two-byte long", {lng(-32768)}, std::string("\x12\x00\x80", 3)},
        {"four-byte long", {lng(70000)}, std::string("\x14\x70\x11\x01\x00", 5)},
        {"symbols share the table",
         {sym("a"), sym("b"), sym("a")},
         std::string("\x70"
                     "a\0\x71"
                     "b\0\x70",
                     7)},
        {"dollar and semicolon", {typed(A_DOLLAR, 3), typed(A_SEMI)}, "\xC3\xA0"},
        {"comma", {typed(A_COMMA)}, "\xB0"},
        {"float", {typed(A_FLOAT)}, ""}, // filled below
        {"dollar symbol",
         {typed(A_DOLLSYM)},
         std::string("\x90"
                     "1-x\0",
                     5)},
        {"symbol index past 15", {}, ""}, // filled below
    };
    // These fixes go by position in the table: 8 is the float, 9 the dollar symbol, 10 the long
    // symbol list. A case inserted above them shifts the numbers.
    cases[8].atoms[0] = typed(A_FLOAT);
    atom_setfloat(&cases[8].atoms[0], 0.5);
    cases[8].bytes = std::string("\x24\x00\x00\x00\x3F", 5);
    cases[9].atoms[0].value.w_sym = gensym("1-x");
    // The low half of a byte holds an index up to 15. The names s0 to s15 therefore use 0x70 to
    // 0x7F, and the seventeenth, index 16, needs the form with the index in a byte of its own:
    // 0x31 0x10.
    for (int i = 0; i < 17; i++) {
        const std::string name = "s" + std::to_string(i);
        cases[10].atoms.push_back(sym(name.c_str()));
        if (i < 16)
            cases[10].bytes += char(0x70 + i) + name + std::string(1, '\0');
    }
    cases[10].bytes += std::string("\x31\x10"
                                   "s16\0",
                                   6);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.atoms), c.bytes);
    }
    EXPECT_TRUE(msgtest::posted().empty());

    // Longs beyond 32 bits keep their low 32 bits, with a warning.
    EXPECT_EQ(written({lng(0x100000005LL)}), "\x55");
    EXPECT_EQ(msgtest::posted(),
              std::vector<std::string>{"bf_putatom: atom contains value too big for binbuf!"});
    // Object atoms have no record: left out, with a bug report.
    t_atom obj;
    atom_setobj(&obj, gensym("x"));
    // The atoms around the object are still written, so one atom without a record does not stop
    // the rest.
    EXPECT_EQ(written({lng(1), obj, lng(2)}), "\x51\x52");
    EXPECT_EQ(msgtest::posted(), std::vector<std::string>{"bf_putatom"});
}

// The patcher of a metro and a message box, as message text and as the
// bytes an old binary file holds for it.
const std::string k_patcher_text = "#N vpatcher 10 10 400 300;\n"
                                   "#P newex 20 20 50 196617 metro 100;\n"
                                   "#P message 20 50 30 196617 bang 0.25, set $2;\n"
                                   "#P connect 0 0 1 0;\n"
                                   "#P pop;\n";

// Builds the file by hand, not with the writer, so the reader is tested against bytes that do not
// depend on the writer. The version goes into the first of four header bytes.
std::string patcher_bytes(char version)
{
    std::string b(1, version);
    b += std::string(3, '\0');
    auto add = [&b](std::initializer_list<int> bytes) {
        for (int v : bytes)
            b += char(v);
    };
    // A name with its closing zero follows an index only when that index is new, that is, equal to
    // the number of symbols so far. Later uses are the index alone.
    auto name = [&b](const char *s) {
        b += s;
        b += '\0';
    };
    add({0x70}), name("#N");                   // symbol 0, new
    add({0x71}), name("vpatcher");             // symbol 1, new
    add({0x5A, 0x5A, 0x12, 0x90, 0x01});       // 10 10 400
    add({0x12, 0x2C, 0x01, 0xA0});             // 300;
    add({0x72}), name("#P");                   // symbol 2
    add({0x31, 0x03}), name("newex");          // symbol 3 through the one-byte index form
    add({0x11, 0x14, 0x11, 0x14, 0x11, 0x32}); // 20 20 50
    add({0x14, 0x09, 0x00, 0x03, 0x00});       // 196617 in four bytes
    add({0x74}), name("metro");                // symbol 4
    add({0x11, 0x64, 0xA0});                   // 100;
    // 0x72 repeats #P, already in the table, so no name follows it. 0x75 is the next new index, so
    // its name does.
    add({0x72, 0x75}), name("message");        // #P message
    add({0x11, 0x14, 0x11, 0x32, 0x11, 0x1E}); // 20 50 30
    add({0x14, 0x09, 0x00, 0x03, 0x00});       // 196617
    add({0x76}), name("bang");                 // symbol 6
    add({0x24, 0x00, 0x00, 0x80, 0x3E, 0xB0}); // 0.25,
    add({0x77}), name("set");                  // symbol 7
    add({0xC2, 0xA0});                         // $2;
    add({0x72, 0x78}), name("connect");        // #P connect
    add({0x50, 0x50, 0x51, 0x50, 0xA0});       // 0 0 1 0;
    add({0x72, 0x79}), name("pop");            // #P pop
    add({0xA0});
    return b;
}

TEST_F(Oldpatcher, PatcherFileReadsIntoTheSameMessagesAsItsText)
{
    Buffer text;
    ASSERT_EQ(set_text(text.b, k_patcher_text), 0);
    // The expected text also passes through a binbuf, so both sides get the same number formatting
    // and spacing and only a difference in content can fail the comparison.
    const std::string expected = text_of(text.b);

    for (char version : {'\x02', '\x03'}) {
        SCOPED_TRACE(int(version));
        kivtest::write_file(folder + "/old.kvb", patcher_bytes(version));
        Buffer buf;
        ASSERT_EQ(binbuf_read(buf.b, "old.kvb", path, 1), 0);
        EXPECT_EQ(text_of(buf.b), expected);
        EXPECT_EQ(binbuf_countatoms(buf.b), binbuf_countatoms(text.b));
        EXPECT_TRUE(msgtest::posted().empty());

        // Loading evaluates the messages: each box reaches its receiver.
        msgtest::Bound n("#N"), p("#P");
        // The first atom stands for $0 and the arguments start at the second, so the count passed
        // below is 2 for an array of three. That makes $2 the symbol two.
        t_atom frame[3];
        atom_setlong(&frame[0], 0);
        atom_setsym(&frame[1], gensym("one"));
        atom_setsym(&frame[2], gensym("two"));
        bf_fastload("old.kvb", path, 1, 2, frame);
        EXPECT_EQ(n.log, std::vector<std::string>{"vpatcher 10 10 400 300"});
        // The comma in the message box line ends one message and starts another for the same
        // receiver. The four #P lines therefore arrive as five messages, the third of them set
        // two.
        EXPECT_EQ(p.log, (std::vector<std::string>{"newex 20 20 50 196617 metro 100",
                                                   "message 20 50 30 196617 bang 0.25", "set two",
                                                   "connect 0 0 1 0", "pop"}));
    }

    // What the writer makes of the buffer reads back the same.
    Buffer buf;
    // Reads the file left by the last pass of the loop. A buffer keeps $2 as a dollar atom, since
    // arguments are filled in only when the messages are evaluated, so the text can match after
    // the rewrite.
    ASSERT_EQ(binbuf_read(buf.b, "old.kvb", path, 1), 0);
    ASSERT_EQ(binbuf_write(buf.b, "again.kvb", path, 1), 0);
    Buffer again;
    ASSERT_EQ(binbuf_read(again.b, "again.kvb", path, 1), 0);
    EXPECT_EQ(text_of(again.b), expected);

    // The same bytes held in memory, with or without the header.
    const std::string bytes = patcher_bytes(2);
    // Skipping four bytes leaves the records without their header, and both forms must deliver the
    // same messages.
    for (size_t skip : {size_t(0), size_t(4)}) {
        msgtest::Bound n("#N"), p("#P");
        t_handle h = sysmem_newhandle(long(bytes.size() - skip));
        std::memcpy(*h, bytes.data() + skip, bytes.size() - skip);
        bf_singlefast(h, sysmem_handlesize(h), 0, nullptr);
        sysmem_freehandle(h);
        EXPECT_EQ(n.log, std::vector<std::string>{"vpatcher 10 10 400 300"});
        // No arguments are passed here, so only the number of messages is compared, not what
        // becomes of $2.
        EXPECT_EQ(p.log.size(), 5u);
    }
}

// Loading reads names as Mac Roman, as old patchers were written; a message
// buffer keeps the bytes as they are.
TEST_F(Oldpatcher, LoadingConvertsNamesFromMacRoman)
{
    kivtest::write_file(folder + "/roman.kvb", k_header2 + std::string("\x70r\x8e\0\x71"
                                                                       "bang\0\xA0",
                                                                       10));
    // In Mac Roman the byte 0x8E is an accented e, which UTF-8 writes as C3 A9. The receiver is
    // bound under the UTF-8 name, so it gets the bang only if loading converts the symbol before
    // looking up its receiver.
    msgtest::Bound converted("r\xC3\xA9");
    bf_fastload("roman.kvb", path, 1, 0, nullptr);
    EXPECT_EQ(converted.log, std::vector<std::string>{"bang"});
    Buffer buf;
    ASSERT_EQ(binbuf_read(buf.b, "roman.kvb", path, 1), 0);
    long ti = 0, vi = 0;
    t_atom a;
    ASSERT_EQ(binbuf_getatom(buf.b, &ti, &vi, &a), 0);
    EXPECT_STREQ(atom_getsym(&a)->name, "r\x8e");
    msgtest::posted();
}

TEST_F(Oldpatcher, BadFilesAreRefusedWithAClearError)
{
    // A bad header or a failed file read returns a nonzero result. A fault inside the records
    // returns 0 instead, posts one line and keeps the atoms read before it. With one symbol in the
    // table, index 0 repeats it and index 1 would add the next, so index 2 is refused. An odd
    // integer size takes no data bytes: 0x13 gives 0 and 0x52 is read as the next record.
    struct {
        const char *what;
        std::string bytes;
        short result;
        std::string text; // what was read before the fault
        std::vector<std::string> posted;
    } cases[] = {
        {"header 4", std::string("\x04\0\0\0\x51", 5), -1, "", {"bad.kvb: bad magic number"}},
        {"header 0x100000002",
         std::string("\x02\0\0\x01", 4),
         1,
         "",
         {"bad.kvb: can't read old format files"}},
        {"shorter than a header", std::string("\x02\0", 2), 1, "", {"bad.kvb: error -39 reading file"}},
        {"unknown record", k_header2 + "\x51\x40\x52", 0, "1", {"bad file byte 64"}},
        {"record kind 0", k_header2 + std::string("\x51\x00\x52", 3), 0, "1", {"bad file byte 0"}},
        {"long cut off",
         k_header2 + "\x51\x14\x01\x02",
         0,
         "1",
         {"bad.kvb: can't read, file ends inside a record"}},
        {"float cut off", k_header2 + "\x24\x00", 0, "", {"bad.kvb: can't read, file ends inside a record"}},
        {"index cut off", k_header2 + "\x32\x01", 0, "", {"bad.kvb: can't read, file ends inside a record"}},
        {"name without its end",
         k_header2 + "\x51\x70"
                     "ab",
         0,
         "1",
         {"bad.kvb: can't read, file ends inside a symbol name"}},
        {"index past the table",
         k_header2 + std::string("\x70"
                                 "a\0\x70\x72",
                                 5),
         0,
         "a a",
         {"bad.kvb: can't read, symbol index 2 past the table"}},
        {"negative index",
         k_header2 + "\x32\xFF\xFF",
         0,
         "",
         {"bad.kvb: can't read, symbol index -1 past the table"}},
        {"odd integer size reads 0", k_header2 + "\x13\x52", 0, "0 2", {"bf_getlong: data size error 3"}},
        {"odd float size still reads four bytes",
         k_header2 + std::string("\x22\x00\x00\x80\x3F\x53", 6),
         0,
         "1. 3",
         {"unknown floating-point size"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kivtest::write_file(folder + "/bad.kvb", c.bytes);
        // A new buffer for each case, so atoms kept from one broken file cannot show up in the
        // text of the next.
        Buffer buf;
        EXPECT_EQ(binbuf_read(buf.b, "bad.kvb", path, 1), c.result);
        EXPECT_EQ(text_of(buf.b), c.text);
        EXPECT_EQ(msgtest::posted(), c.posted);
    }

    Buffer buf;
    EXPECT_EQ(binbuf_read(buf.b, "missing.kvb", path, 1), 1);
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the line. The error number between the two checked parts is left open.
    EXPECT_EQ(lines[0].rfind("missing.kvb: error ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" opening file"), std::string::npos) << lines[0];

    kivtest::write_file(folder + "/four.kvb", std::string("\x04\0\0\0", 4));
    // A header that is not accepted gives null, and nothing is evaluated.
    EXPECT_EQ(bf_fastload("four.kvb", path, 1, 0, nullptr), nullptr);
    EXPECT_EQ(msgtest::posted(), std::vector<std::string>{"four.kvb: can't open, bad header."});

    t_atom a;
    // Needs a state in which no text is open for reading. The call then fails, but it still writes
    // the atom, as A_NOTHING, so the caller does not see an old value.
    EXPECT_EQ(bf_getatom(&a), -1);
    EXPECT_EQ(a.type, A_NOTHING);
    EXPECT_EQ(msgtest::posted(), std::vector<std::string>{"no text yet"});
}

TEST_F(Oldpatcher, FileChecks)
{
    kivtest::write_file(folder + "/new.kvb", k_header2 + "\x51");
    kivtest::write_file(folder + "/older.kvb", std::string("\0\0\0\x01", 4));
    // Neither of the two answers, so a call that left the flag alone would fail the check for 1.
    short isnew = -1;
    EXPECT_EQ(bf_newformat("new.kvb", path, &isnew), 0);
    EXPECT_EQ(isnew, 1);
    EXPECT_EQ(bf_newformat("older.kvb", path, &isnew), 0);
    EXPECT_EQ(isnew, 0);
    // A file that cannot be opened returns 1 and posts a line, while an old format is a normal
    // answer with result 0.
    EXPECT_EQ(bf_newformat("none.kvb", path, &isnew), 1);
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("none.kvb: error ", 0), 0u) << lines[0];

    t_filehandle fh = bf_chktype("new.kvb", path, &isnew);
    ASSERT_NE(fh, nullptr);
    ASSERT_EQ(bf_openfromtoolfile(fh, 1), 0);
    // The file is closed before the first atom is asked for, so opening must already have taken in
    // all the content that bf_getatom hands out.
    sysfile_close(fh);
    t_atom a;
    ASSERT_EQ(bf_getatom(&a), 0);
    EXPECT_EQ(atom_getlong(&a), 1);
    // The end of the data gives -1, the same result as having no text open.
    EXPECT_EQ(bf_getatom(&a), -1);
    // The bf_ reading calls take no object and share one open text. Closing it here keeps it from
    // being found open by a later test.
    bf_closeread();
}

} // namespace
