// The file object and the buffered byte stream: byte orders, line reading
// and writing, the attributes' fallbacks, opening and creating, reads that
// stop at the end of the file, and the stream over a handle and a file.
#include "files_test_support.h"

#include "kiv.h"
#include "kiv_atomarray.h"
#include "kiv_string.h"
#include "kiv_toolfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// Drives the "obfile" object through messages and attributes, and the buffered stream through its
// C calls, and checks both against the bytes on disk. The fixture keeps one live object in f: make
// fills it, call and the attribute helpers act on it, and TearDown frees what is left. A test that
// frees f itself must clear it or make a new object at once, or it would be freed twice. The
// stream tests need no fixture. The constant exists only for the call to scratch() during static
// initialization; the comma drops its result and stores 0.
const int s_home = (kivtest::scratch(), 0);

// Equal text has to give the same pointer here, because the attribute checks compare symbols with
// EXPECT_EQ, by address and not by characters.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

class ObFile : public ::testing::Test
{
  protected:
    // Runs even when an ASSERT has left the test early, so an object is not leaked by a failed
    // check.
    void TearDown() override
    {
        if (f)
            object_free(f);
    }

    // Overwrites f without freeing the old object, so the caller must have freed it. The name and
    // the access word become the object's two creation arguments.
    t_object *make(const std::string &name, const char *access)
    {
        t_atom args[2];
        atom_setsym(args, sym(name.c_str()));
        atom_setsym(args + 1, sym(access));
        f = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("obfile"), 2, args));
        return f;
    }

    // Calls a typed-back method; the answer atom (A_NOTHING when none).
    t_atom call(const char *msg, std::vector<t_atom> args = {})
    {
        // Preset to A_NOTHING, so that a method which leaves the answer alone is seen as having
        // given none.
        t_atom rv;
        rv.type = A_NOTHING;
        rv.value.w_long = 0;
        object_method_typed(f, sym(msg), static_cast<long>(args.size()), args.data(), &rv);
        return rv;
    }

    static t_atom L(t_atom_long v)
    {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    }
    static t_atom S(const char *s)
    {
        t_atom a;
        atom_setsym(&a, sym(s));
        return a;
    }

    // Takes over the answer: the array is freed here, so the caller must not use the atom
    // afterwards. An answer that is not an object gives an empty vector.
    std::vector<t_atom_long> longs(t_atom rv)
    {
        std::vector<t_atom_long> out;
        auto *arr = reinterpret_cast<t_atomarray *>(atom_getobj(&rv));
        if (atom_gettype(&rv) != A_OBJ || !arr)
            return out;
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(arr, &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getlong(av + i));
        object_free(arr);
        return out;
    }

    t_atom_long attr_long(const char *name) { return object_attr_getlong(f, sym(name)); }
    void set_sym(const char *name, const char *value) { object_attr_setsym(f, sym(name), sym(value)); }

    t_object *f = nullptr;
};

TEST_F(ObFile, ByteOrdersOf258)
{
    const std::string dir = fresh_folder("order");
    struct Case {
        const char *order;
        std::string bytes;
    };
    // 258 is 1 * 256 + 2, so its two bytes differ and show their order: 01 02 in big-endian, 02 01
    // in little-endian. The "native" row holds on a little-endian machine.
    const Case cases[] = {{"big", std::string("\x01\x02", 2)},
                          {"native", std::string("\x02\x01", 2)},
                          {"little", std::string("\x02\x01", 2)}};
    for (const Case &c : cases) {
        const std::string path = dir + "/" + c.order + ".bin";
        ASSERT_NE(make(path, "write"), nullptr);
        EXPECT_EQ(attr_long("isopen"), 1) << c.order;
        set_sym("byteorder", c.order);
        // The cast binds the returned atom to a reference so that its address can be taken; the
        // atom lives until the end of the full expression. The answer 1 counts the values written,
        // not the bytes.
        EXPECT_EQ(atom_getlong(&(const t_atom &)call("writeint16", {L(258)})), 1);
        // The next round's make would overwrite the pointer, so the object goes first; f is
        // cleared because TearDown would free it again after the last round.
        object_free(f);
        f = nullptr;
        EXPECT_EQ(read_file(path), c.bytes) << c.order;
    }
    // Reading back in big-endian order answers 258; a float64 round-trips.
    const std::string path = dir + "/big.bin";
    // big.bin still holds 01 02 from the first round of the loop.
    make(path, "readwrite");
    set_sym("byteorder", "big");
    EXPECT_EQ(longs(call("readint16", {L(1)})), std::vector<t_atom_long>{258});
    // The read has moved the position to 2; without the rewind the float would land behind the
    // integer.
    object_attr_setlong(f, sym("position"), 0);
    t_atom v;
    atom_setfloat(&v, -2.5);
    EXPECT_EQ(atom_getlong(&(const t_atom &)call("writefloat64", {v})), 1);
    object_attr_setlong(f, sym("position"), 0);
    t_atom rv = call("readfloat64", {L(1)});
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(atom_getobj(&rv)), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), -2.5);
    // The array in the answer belongs to the caller, and longs is not used here to free it.
    object_free(atom_getobj(&rv));
    // -2.5 is -1.25 * 2, so the sign bit and the exponent 1024 give c00 and the fraction .25 gives
    // 4: the first bytes are c0 04. The file is read while the object is still open.
    EXPECT_EQ(read_file(path).substr(0, 2), std::string("\xc0\x04", 2));
}

TEST_F(ObFile, ReadlineAndWriteline)
{
    const std::string dir = fresh_folder("lines");
    const std::string path = dir + "/lines.txt";
    // Mixes a two-byte break, single ones, an empty line and a last line without a break.
    write_file(path, std::string("ab\r\nc\n\nlast"));
    make(path, "read");
    t_atom rv = call("readline");
    ASSERT_EQ(atom_gettype(&rv), A_SYM);
    EXPECT_STREQ(atom_getsym(&rv)->name, "ab");
    // Two characters and both bytes of the break are consumed: 2 + 2 = 4.
    EXPECT_EQ(attr_long("position"), 4);
    EXPECT_STREQ(atom_getsym(&(const t_atom &)call("readline"))->name, "c");
    // An empty line answers the empty symbol.
    rv = call("readline");
    ASSERT_EQ(atom_gettype(&rv), A_SYM);
    EXPECT_STREQ(atom_getsym(&rv)->name, "");
    // No break: the line is all that was read.
    EXPECT_STREQ(atom_getsym(&(const t_atom &)call("readline"))->name, "last");
    // At the end, nothing.
    EXPECT_EQ(atom_gettype(&(const t_atom &)call("readline")), A_NOTHING);
    // A maximum cuts the line; the rest follows.
    object_attr_setlong(f, sym("position"), 0);
    EXPECT_STREQ(atom_getsym(&(const t_atom &)call("readline", {L(1)}))->name, "a");
    // The cut line left the position at 1, before "b", so no character is lost.
    EXPECT_STREQ(atom_getsym(&(const t_atom &)call("readline"))->name, "b");
    object_free(f);
    f = nullptr;

    const std::string out = dir + "/out.txt";
    make(out, "write");
    set_sym("linebreak", "dos");
    // The answer counts the text alone: 5, although the break adds two more bytes to the file.
    EXPECT_EQ(atom_getlong(&(const t_atom &)call("writeline", {S("hello")})), 5);
    // A new break applies to later lines only; "hello" keeps its \r\n in the final check.
    set_sym("linebreak", "mac");
    call("writeline", {S("x")});
    object_free(f);
    f = nullptr;
    EXPECT_EQ(read_file(out), "hello\r\nx\r");
}

TEST_F(ObFile, AttributesFallBackAndAMissingFileStaysClosed)
{
    const std::string dir = fresh_folder("attrs");
    make(dir + "/missing.txt", "read");
    EXPECT_EQ(attr_long("isopen"), 0);
    // An unknown word is not an error the caller sees here; the attribute simply reads back as a
    // legal word.
    set_sym("byteorder", "middle");
    EXPECT_EQ(object_attr_getsym(f, sym("byteorder")), sym("native"));
    set_sym("access", "append");
    EXPECT_EQ(object_attr_getsym(f, sym("access")), sym("read"));
    set_sym("linebreak", "amiga");
    EXPECT_EQ(object_attr_getsym(f, sym("linebreak")), sym("native"));
    // Methods on a closed object do nothing; counts answer 0.
    EXPECT_EQ(atom_getlong(&(const t_atom &)call("writebytes", {L(1)})), 0);
    EXPECT_EQ(atom_gettype(&(const t_atom &)call("readbytes", {L(4)})), A_NOTHING);
    EXPECT_EQ(attr_long("position"), 0);
    EXPECT_EQ(attr_long("eof"), 0);
    // The read-only folder name refuses code too, and the object stays whole.
    EXPECT_NE(object_attr_setsym(f, sym("foldername"), sym("/elsewhere")), 0);
    EXPECT_EQ(object_classname(f), sym("obfile"));
    EXPECT_EQ(object_attr_getsym(f, sym("foldername")), sym(""));
    object_free(f);
    f = nullptr;
    // "write" of a full name in an existing folder creates the file there.
    make(dir + "/made.bin", "write");
    EXPECT_EQ(attr_long("isopen"), 1);
    // Only the last part of the full name is kept here, without its folder.
    EXPECT_EQ(object_attr_getsym(f, sym("filename")), sym("made.bin"));
    EXPECT_EQ(object_attr_getsym(f, sym("filetype")), sym("TEXT"));
    EXPECT_EQ(atom_getlong(&(const t_atom &)call("writechars", {S("h"), S("i")})), 2);
    object_free(f);
    f = nullptr;
    EXPECT_EQ(read_file(dir + "/made.bin"), "hi");
}

TEST_F(ObFile, ReadsStopAtTheEndOfTheFile)
{
    const std::string dir = fresh_folder("bounds");
    const std::string path = dir + "/three.bin";
    write_file(path, std::string("\x01\x02\x03", 3));
    make(path, "read");
    // An enormous count reads what there is; a negative one reads nothing.
    EXPECT_EQ(longs(call("readbytes", {L(1LL << 40)})), (std::vector<t_atom_long>{1, 2, 3}));
    // The first read left the position at 3, the end, so there is no answer at all rather than an
    // empty array.
    EXPECT_EQ(atom_gettype(&(const t_atom &)call("readbytes", {L(4)})), A_NOTHING);
    object_attr_setlong(f, sym("position"), -5);
    // The position was 3 before the negative value was set and must still read 3, not 0 or -5.
    EXPECT_EQ(attr_long("position"), 3);
    // Back at the start, so that the negative count is what yields nothing and not the end of the
    // file.
    object_attr_setlong(f, sym("position"), 0);
    EXPECT_EQ(atom_gettype(&(const t_atom &)call("readbytes", {L(-2)})), A_NOTHING);
    // Only whole values: three bytes hold one int16, no int32.
    EXPECT_EQ(longs(call("readint16", {L(5)})).size(), 1u);
    object_attr_setlong(f, sym("position"), 0);
    // 3 / 4 leaves no whole value, and a partial one is not padded.
    EXPECT_EQ(atom_gettype(&(const t_atom &)call("readint32", {L(1)})), A_NOTHING);
    // Past the end: nothing.
    object_attr_setlong(f, sym("position"), 1000);
    EXPECT_EQ(atom_gettype(&(const t_atom &)call("readline")), A_NOTHING);
    // "readstring" stops at the first zero byte; "readtext" answers a string.
    object_free(f);
    // The explicit length 5 keeps the zero byte and what follows; without it the string would end
    // at "ab".
    write_file(path, std::string("ab\0cd", 5));
    make(path, "read");
    EXPECT_STREQ(atom_getsym(&(const t_atom &)call("readstring", {L(5)}))->name, "ab");
    // Set outright, so the next check does not depend on where "readstring" left off. Offset 3 is
    // just past the zero byte.
    object_attr_setlong(f, sym("position"), 3);
    t_atom rv = call("readtext");
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(atom_getobj(&rv))), "cd");
    object_free(atom_getobj(&rv));
}

TEST(ToolFile, AHandleGivesItsBytesThenTheEnd)
{
    t_handle h = sysmem_newhandle(3);
    std::memcpy(*h, "xyz", 3);
    t_toolfile *t = toolfile_fromhandle(h, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(toolfile_length(t), 3);
    EXPECT_EQ(toolfile_getc(t), 'x');
    EXPECT_EQ(toolfile_getc(t), 'y');
    EXPECT_EQ(toolfile_getc(t), 'z');
    EXPECT_EQ(toolfile_getc(t), -1);
    // Asking again at the end must keep giving -1.
    EXPECT_EQ(toolfile_getc(t), -1);
    // Seeking back also leaves the end state: offset 1 is 'y'.
    toolfile_seek(t, 1);
    EXPECT_EQ(toolfile_getc(t), 'y');
    // Frees the stream but not the handle, which the test still uses and frees below.
    toolfile_free(t);
    // The handle's former lock state is back.
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
    // No stream is passed, so the answer follows from the number alone: 0 for 2 and 3, 1 for 1, 4
    // and 5.
    for (long v : {2, 3})
        EXPECT_EQ(toolfile_check(nullptr, v), 0) << v;
    for (long v : {1, 4, 5})
        EXPECT_EQ(toolfile_check(nullptr, v), 1) << v;
    unsigned char four[4] = {1, 2, 3, 4};
    // Reverses the four bytes in place: 1 2 3 4 becomes 4 3 2 1.
    byteorder_swap_pointer_32(four);
    EXPECT_EQ(four[0], 4);
    EXPECT_EQ(four[3], 1);
}

TEST(ToolFile, WritesThroughItsBufferAndReadsBackAfterBurping)
{
    const std::string dir = fresh_folder("tool");
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((dir + "/").c_str(), &path, name), 0);
    // With a nonzero type the file is made and written; the calls below pass 0 to read, which does
    // not create a missing file.
    t_toolfile *w = toolfile_new("data.bin", path, 0x54455854);
    ASSERT_NE(w, nullptr);
    std::string expected;
    // 1300 is 5 * 256 + 20, so every byte value occurs, zero and 255 included, and the pattern
    // ends on 19.
    for (int i = 0; i < 1300; i++) {
        ASSERT_EQ(toolfile_putc(w, i & 0xff), 0);
        expected += static_cast<char>(i & 0xff);
    }
    EXPECT_EQ(toolfile_length(w), 1300);
    EXPECT_EQ(toolfile_error(w), 0);
    // Freeing must write out what is still buffered, since the file is compared right after.
    toolfile_free(w);
    EXPECT_EQ(read_file(dir + "/data.bin"), expected);

    t_toolfile *r = toolfile_new("data.bin", path, 0);
    ASSERT_NE(r, nullptr);
    char first[600];
    EXPECT_EQ(toolfile_fread(r, first, 600), 600);
    EXPECT_EQ(std::string(first, 600), expected.substr(0, 600));
    // Drops the bytes already read: 1300 - 600 leaves a length of 700, and the next byte is still
    // number 600 of the file.
    toolfile_burp(r);
    EXPECT_EQ(toolfile_length(r), 700);
    EXPECT_EQ(toolfile_getc(r), static_cast<unsigned char>(expected[600]));
    // Discards the data but not the stream, which then reads as ended and still has to be freed.
    toolfile_freedata(r);
    EXPECT_EQ(toolfile_getc(r), -1);
    toolfile_free(r);
    EXPECT_EQ(toolfile_new("nothere.bin", path, 0), nullptr);
}

} // namespace
