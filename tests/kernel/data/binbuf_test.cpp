// Message buffers: message text to atoms and back, appending and its
// rewriting, reading atoms back, deleting, text files of messages and
// evaluation with arguments.
#include "kernel/data/msgtext_test_receiver.h"
#include "kernel/files/files_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Owns one message buffer and frees it at the end of its scope, also when an ASSERT leaves the
// test early. It cannot be copied, as both copies would free the same buffer.
struct Buffer {
    t_binbuf *b = binbuf_new();
    ~Buffer() { freeobject(b); }
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// Replaces whatever the buffer held, which lets a test use one buffer for several texts. The local
// pointer acts as the handle the call expects and is valid only during the call.
long set_text(t_binbuf *b, const std::string &text)
{
    char *p = const_cast<char *>(text.data());
    char **h = &p;
    return binbuf_text(b, &h, long(text.size()));
}

std::string to_text(t_binbuf *b)
{
    // The null handle makes the call create one, which is freed here after the text has been
    // copied.
    t_handle h = nullptr;
    long length = -1;
    EXPECT_EQ(binbuf_totext(b, &h, &length), 0);
    std::string s(h && *h ? *h : "", size_t(length));
    sysmem_freehandle(h);
    return s;
}

// Reads the buffer from the start without changing it. The two positions, one for atoms and one
// for values, begin at 0 and are advanced by binbuf_getatom until it returns something other than
// 0.
std::vector<t_atom> atoms_of(t_binbuf *b)
{
    std::vector<t_atom> out;
    long ti = 0, vi = 0;
    t_atom a;
    while (binbuf_getatom(b, &ti, &vi, &a) == 0)
        out.push_back(a);
    return out;
}

// A compact description of atoms: L7 F2.5 S<name> D<name> $3 ; ,
std::string describe(const std::vector<t_atom> &atoms)
{
    std::string s;
    char n[64];
    for (const t_atom &a : atoms) {
        if (!s.empty())
            s += ' ';
        // The type is part of the description, so the quoted text "12", shown as S<12>, cannot
        // pass for the number L12.
        switch (a.type) {
        case A_LONG:
            std::snprintf(n, sizeof n, "L%lld", static_cast<long long>(a.value.w_long));
            s += n;
            break;
        case A_FLOAT:
            // The format keeps six significant digits, so 2.129983 shows as F2.12998.
            std::snprintf(n, sizeof n, "F%g", a.value.w_float);
            s += n;
            break;
        case A_SYM:
            s += "S<" + std::string(a.value.w_sym->name) + ">";
            break;
        case A_DOLLSYM:
            // The stored name has lost its leading dollar sign: $2-x shows as D<2-x>.
            s += "D<" + std::string(a.value.w_sym->name) + ">";
            break;
        case A_DOLLAR:
            s += "$" + std::to_string(a.value.w_long);
            break;
        case A_SEMI:
            s += ";";
            break;
        case A_COMMA:
            s += ",";
            break;
        // A type not handled above shows up as a mismatch in the comparison instead of vanishing.
        default:
            s += "?";
        }
    }
    return s;
}

TEST(Binbuf, MessageTextRoundTrip)
{
    // Each case has a text, the atoms it must give, and the text written back where that differs.
    // Quoted numbers stay symbols and are quoted again, or the next reading would make them
    // numbers. Hexadecimal comes back as decimal (0x1F as 31), whole floats keep their point (3.),
    // and values very close to a shorter decimal are written as that, so 2.999999 becomes 3. while
    // 0.999999 stays.
    struct {
        const char *text;
        const char *atoms;
        const char *written; // null: the text itself
    } cases[] = {
        {"a b, c;\r", "S<a> S<b> , S<c> ;", nullptr},
        {"send x 1, 2.5;\rs \"hello world\";\r", "S<send> S<x> L1 , F2.5 ; S<s> S<hello world> ;", nullptr},
        {"x , y ;  z", "S<x> , S<y> ; S<z>", "x, y;\rz"},
        {"\"12\" \"-1.5\" \"0x1F\"", "S<12> S<-1.5> S<0x1F>", nullptr},
        {"0x1F -7", "L31 L-7", "31 -7"},
        {"a\\;b a\\,b \\$1 \\$0-x", "S<a;b> S<a,b> S<$1> S<$0-x>", nullptr},
        {"say\\\"hi\\\" \"q \\\" \\\\ z\"", "S<say\"hi\"> S<q \" \\ z>", nullptr},
        {"\"a;b c\"", "S<a;b c>", nullptr},
        {"$1 $2-x $0", "$1 D<2-x> $0", nullptr},
        {"$1a\\ b", "D<1a b>", nullptr},
        {"\"\"", "S<>", nullptr},
        {"\"tab\there\"", "S<tab\there>", nullptr},
        {"0.5 3. 100.0 -0.25", "F0.5 F3 F100 F-0.25", "0.5 3. 100. -0.25"},
        {"2.999999 -2.999999 2.199999 2.129983 2.300012", "F3 F-3 F2.2 F2.12998 F2.30001",
         "3. -3. 2.2 2.13 2.3"},
        {"0.999999 1.999999", "F0.999999 F2", nullptr},
        {"caf\xC3\xA9 \xE2\x99\xAA;", "S<caf\xC3\xA9> S<\xE2\x99\xAA> ;", "caf\xC3\xA9 \xE2\x99\xAA;\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Buffer buf;
        ASSERT_EQ(set_text(buf.b, c.text), 0);
        EXPECT_EQ(describe(atoms_of(buf.b)), c.atoms);
        std::string written = to_text(buf.b);
        EXPECT_EQ(written, c.written ? c.written : c.text);
        // What was written reads back as atoms that are written the same way.
        Buffer again;
        ASSERT_EQ(set_text(again.b, written), 0);
        EXPECT_EQ(to_text(again.b), written);
    }
}

TEST(Binbuf, StorageKeepsSeparatorsWithoutValues)
{
    Buffer buf;
    EXPECT_EQ(buf.b->count, 0);
    // Types lie in front of the values. An empty buffer already has 8 bytes for types, and a size
    // equal to valueoffset means that no values are stored.
    EXPECT_EQ(buf.b->size, 8);
    EXPECT_EQ(buf.b->valueoffset, 8);
    t_atom semi{A_SEMI, {0}};
    ASSERT_EQ(binbuf_insq(buf.b, 1, &semi, 0, 0), 0);
    EXPECT_EQ(binbuf_countatoms(buf.b), 1);
    EXPECT_EQ(buf.b->size, buf.b->valueoffset) << "a semicolon has no value";

    // Growing the type area moves the values up and keeps them in order.
    std::vector<t_atom> many(100);
    for (size_t i = 0; i < many.size(); i++)
        atom_setlong(&many[i], t_atom_long(i));
    // The atoms go in one at a time, so the type area has to grow while values already lie behind
    // it.
    for (const t_atom &a : many)
        ASSERT_EQ(binbuf_insq(buf.b, 1, const_cast<t_atom *>(&a), 1, 1), 0);
    auto back = atoms_of(buf.b);
    ASSERT_EQ(back.size(), 101u);
    // Atom 0 is the semicolon from before, so number i is found at place i + 1.
    for (size_t i = 0; i < many.size(); i++)
        ASSERT_EQ(back[i + 1].value.w_long, t_atom_long(i));
    // The values take 8 bytes each, so their area has to begin at a multiple of 8 to stay aligned.
    EXPECT_EQ(buf.b->valueoffset % 8, 0);

    binbuf_clear(buf.b);
    EXPECT_EQ(binbuf_countatoms(buf.b), 0);
    EXPECT_EQ(buf.b->size, 8);
}

TEST(Binbuf, AppendingRewritesSymbols)
{
    Buffer buf;
    t_atom atoms[6];
    // Only a comma or semicolon standing alone becomes a separator; ",keep" stays a symbol. An
    // escaped semicolon loses its backslash and stays part of its name.
    const char *names[] = {"$1", "$2-x", ",", ";", "a\\;b", ",keep"};
    for (int i = 0; i < 6; i++)
        atom_setsym(&atoms[i], gensym(names[i]));
    binbuf_append(buf.b, nullptr, 6, atoms);
    EXPECT_EQ(describe(atoms_of(buf.b)), "$1 D<2-x> , ; S<a;b> S<,keep>");

    // Setting drops the six atoms from before, so only the first one, $1, is left.
    binbuf_set(buf.b, nullptr, 1, atoms);
    EXPECT_EQ(binbuf_countatoms(buf.b), 1);

    // The buffer answers "set" and "append" as messages too.
    t_atom msg[2];
    atom_setsym(&msg[0], gensym("m"));
    atom_setlong(&msg[1], 2);
    auto *as_object = reinterpret_cast<t_object *>(buf.b);
    // The set message replaces the atoms with m 2, and append then adds one more m behind them.
    typedmess(as_object, gensym("set"), 2, msg);
    typedmess(as_object, gensym("append"), 1, msg);
    EXPECT_EQ(describe(atoms_of(buf.b)), "S<m> L2 S<m>");

    Buffer ins;
    t_atom pound[2];
    atom_setsym(&pound[0], gensym("#1"));
    atom_setsym(&pound[1], gensym("#1-x"));
    // Inserting turns #1 into $1 and #1-x into $1-x, and closes the message with a semicolon.
    // Appending, above, adds none.
    binbuf_insert(ins.b, nullptr, 2, pound);
    EXPECT_EQ(describe(atoms_of(ins.b)), "$1 D<1-x> ;");

    Buffer add;
    std::string text = "x;";
    char *p = text.data();
    char **h = &p;
    // Added this way, the semicolon ends up as a symbol of its own and not as a separator.
    ASSERT_EQ(binbuf_addtext(add.b, &h, 2), 0);
    EXPECT_EQ(describe(atoms_of(add.b)), "S<x> S<;>");

    Buffer vins;
    // The letters choose how each argument is read: s a symbol, l a long, f a float. The ? takes
    // no argument and adds no atom, so 0.1 still goes with the f.
    binbuf_vinsert(vins.b, "sl?f", gensym("sym"), 5, 0.1);
    auto v = atoms_of(vins.b);
    EXPECT_EQ(describe(v), "S<sym> L5 F0.1 ;");
    EXPECT_EQ(v[2].value.w_float, double(0.1f)) << "stored at single precision";

    t_atom_long values[] = {4, 5, 6};
    t_handle vh = sysmem_newhandle(sizeof values);
    std::memcpy(*vh, values, sizeof values);
    Buffer hb;
    // The handle holds three values although ten are asked for, so exactly three atoms must
    // appear.
    binbuf_inshandle(hb.b, vh, 10); // never more than the handle holds
    EXPECT_EQ(describe(atoms_of(hb.b)), "L4 L5 L6");
    sysmem_freehandle(vh);
}

TEST(Binbuf, DeleteRemovesARangeOfAtoms)
{
    Buffer buf;
    // Eight atoms, a 1 ; b 2 ; c 3, but only six values of 8 bytes. The first semicolon stores
    // nothing, so b is atom 3 while its value begins at byte 16.
    ASSERT_EQ(set_text(buf.b, "a 1; b 2; c 3"), 0);
    // "b 2;" is atoms 3 to 5, values 16 to 32 (the semicolon has none).
    ASSERT_EQ(binbuf_delete(buf.b, 3, 6, 16, 32), 0);
    EXPECT_EQ(describe(atoms_of(buf.b)), "S<a> L1 ; S<c> L3");
    // Atoms 0 and 1 own value bytes 0 to 16, not 0 to 8. Deleting with ranges that disagree would
    // pair later atoms with the wrong values, so nothing is changed.
    EXPECT_EQ(binbuf_delete(buf.b, 0, 2, 0, 8), -1) << "ranges of different atoms are refused";
    EXPECT_EQ(describe(atoms_of(buf.b)), "S<a> L1 ; S<c> L3");
    // What is left is five atoms with four values, which is 4 * 8 = 32 bytes.
    ASSERT_EQ(binbuf_delete(buf.b, 0, 5, 0, 32), 0);
    EXPECT_EQ(binbuf_countatoms(buf.b), 0);
    t_atom a;
    atom_setsym(&a, gensym("after"));
    // A buffer emptied by deleting must still take new atoms.
    ASSERT_EQ(binbuf_insq(buf.b, 1, &a, 0, 0), 0);
    EXPECT_EQ(describe(atoms_of(buf.b)), "S<after>");
}

TEST(Binbuf, TextThatIsNotUtf8IsReadAsMacRoman)
{
    Buffer buf;
    // 0x8E is e-acute in Mac Roman, 0xD4 and 0xD5 its single quotes.
    ASSERT_EQ(set_text(buf.b, "caf\x8E \xD4quoted\xD5"), 0);
    auto atoms = atoms_of(buf.b);
    ASSERT_EQ(atoms.size(), 2u);
    // A lone 0x8E is not valid UTF-8, so the text is converted and the letter grows from one byte
    // to two.
    EXPECT_STREQ(atoms[0].value.w_sym->name, "caf\xC3\xA9");
    EXPECT_STREQ(atoms[1].value.w_sym->name, "quoted") << "single quotes become double quotes";

    // The change is made in place, so this has to be a writable array. The 10 bytes shrink to 4:
    // each three-byte quote becomes one byte, and the broken sequence at the end is dropped.
    char smart[] = "\xE2\x80\x98x\xE2\x80\x99 \xE2\x80";
    EXPECT_EQ(binbuf_smartquotestoquotes(smart, long(std::strlen(smart))), 4);
    EXPECT_EQ(std::string(smart, 4), "\"x\" ");
}

TEST(Binbuf, LargeInputIsHandledWhole)
{
    std::string text;
    for (int i = 0; i < 100000; i++)
        text += std::to_string(i) + " ";
    Buffer buf;
    ASSERT_EQ(set_text(buf.b, text), 0);
    ASSERT_EQ(binbuf_countatoms(buf.b), 100000);
    // The writer puts blanks between atoms but none after the last, so the final one is removed
    // before comparing.
    text.pop_back();
    EXPECT_EQ(to_text(buf.b), text);

    // A line of a megabyte without a blank is split into symbols of at most
    // 32,767 bytes, none of it lost.
    std::string line(1 << 20, 'm');
    ASSERT_EQ(set_text(buf.b, line), 0);
    // The lengths are added up because the line has 1,048,576 bytes and so must give at least 33
    // symbols.
    size_t total = 0;
    for (const t_atom &a : atoms_of(buf.b))
        total += std::strlen(a.value.w_sym->name);
    EXPECT_EQ(total, line.size());
}

std::string data_file(const char *name)
{
    // Without the variable the result is an empty string, which the test using it reports as
    // missing data.
    const char *folder = std::getenv("KIV_TEST_DATA");
    return folder ? kivtest::read_file(std::string(folder) + "/" + name) : std::string();
}

TEST(Binbuf, SymbolsCutAtTheLimitEndOnAWholeCharacterAndReadBackTheSame)
{
    // One byte below the limit of 32,767, so a character of two bytes placed after it would end at
    // 32,768.
    const std::string q(32766, 'q');
    struct {
        const char *what;
        std::string text;
        std::string joined; // the symbols' names put together; empty: not checked
    } cases[] = {
        // Mac Roman e-acute becomes two bytes; the limit falls between them.
        {"converted byte across the limit", q + "\x8Ex", q + "\xC3\xA9x"},
        {"quoted four-byte character across the limit", "\"" + q.substr(2) + " \xF0\x9F\x8E\xB5\"",
         q.substr(2) + " \xF0\x9F\x8E\xB5"},
        {"fuzz finding", data_file("message_text/long_symbol_roundtrip.bin"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.text.empty()) << "test data missing: is KIV_TEST_DATA set?";
        Buffer buf;
        ASSERT_EQ(set_text(buf.b, c.text), 0);
        std::string joined;
        for (const t_atom &a : atoms_of(buf.b)) {
            // Only symbols have a name to check; the file from disk may give other atoms as well.
            if (a.type != A_SYM)
                continue;
            const char *name = a.value.w_sym->name;
            // A name cut in the middle of a character would no longer be valid UTF-8.
            EXPECT_TRUE(charset_isvalidutf8(name, long(std::strlen(name)), nullptr));
            joined += name;
        }
        // The file case has no joined text to compare with, so only its names and its rewriting
        // are checked.
        if (!c.joined.empty()) {
            EXPECT_EQ(joined, c.joined) << "nothing is lost at the cut";
        }
        // The first writing may normalise; from the second on the text stays.
        std::string written = to_text(buf.b);
        Buffer again;
        ASSERT_EQ(set_text(again.b, written), 0);
        EXPECT_EQ(to_text(again.b), written);
        // The third buffer takes the second writing, to show that the text has really settled and
        // does not change once more.
        const std::string twice = to_text(again.b);
        Buffer third;
        ASSERT_EQ(set_text(third.b, twice), 0);
        EXPECT_EQ(to_text(third.b), twice);
    }
}

TEST(Binbuf, TablesAndLoadWords)
{
    Buffer buf;
    ASSERT_EQ(set_text(buf.b, "table 1 2 3 x"), 0);
    msgtest::posted();
    // The answer depends on how the text begins: table and #N give 1, hello gives 0.
    EXPECT_EQ(binbuf_chkload(buf.b), 1);
    t_handle h = nullptr;
    long count = 0;
    ASSERT_EQ(binbuf_gethandle(buf.b, &h, &count, gensym("table")), 0);
    EXPECT_EQ(count, 3);
    // The handle is a plain run of t_atom_long values, without the word table, so the third number
    // is at index 2.
    EXPECT_EQ(reinterpret_cast<t_atom_long *>(*h)[2], 3);
    sysmem_freehandle(h);
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "extra baggage after table");
    // A first word that differs from the given name gives 1.
    EXPECT_EQ(binbuf_gethandle(buf.b, &h, &count, gensym("other")), 1);

    ASSERT_EQ(set_text(buf.b, "#N vpatcher;"), 0);
    EXPECT_EQ(binbuf_chkload(buf.b), 1);
    ASSERT_EQ(set_text(buf.b, "hello"), 0);
    EXPECT_EQ(binbuf_chkload(buf.b), 0);
}

// Posted lines are kept across tests, so the set-up fetches and drops them. Each test can then
// count on seeing only its own.
class BinbufEval : public ::testing::Test
{
  protected:
    void SetUp() override { msgtest::posted(); }
};

TEST_F(BinbufEval, DollarZeroIsUniquePerEvaluation)
{
    msgtest::Bound recv("bb_recv");
    Buffer buf;
    // The leading semicolon makes the next word the name of a receiver, which is why evaluation
    // needs no target object here. Inside a word, $0 becomes a number.
    ASSERT_EQ(set_text(buf.b, "; bb_recv $0-x $1 $2"), 0);
    t_atom args[1];
    atom_setsym(&args[0], gensym("first"));
    binbuf_eval(buf.b, 1, args, nullptr);
    binbuf_eval(buf.b, 1, args, nullptr);
    ASSERT_EQ(recv.log.size(), 2u);
    long n1 = 0, n2 = 0;
    ASSERT_EQ(std::sscanf(recv.log[0].c_str(), "%ld-x", &n1), 1);
    ASSERT_EQ(std::sscanf(recv.log[1].c_str(), "%ld-x", &n2), 1);
    EXPECT_GE(n1, 1000);
    // Each evaluation takes the next number, so names built from $0 differ between two runs of the
    // same buffer.
    EXPECT_EQ(n2, n1 + 1);
    // Only one argument was passed, so $2 is sent as 0.
    EXPECT_NE(recv.log[0].find("-x first 0"), std::string::npos) << recv.log[0];

    // Standing alone, $0 is not replaced: it is sent on as text, which the log shows with a
    // backslash, and a line is posted.
    ASSERT_EQ(set_text(buf.b, "; bb_recv set $0"), 0);
    binbuf_eval(buf.b, 0, nullptr, nullptr);
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "\"$\" variable out of range");
    EXPECT_EQ(recv.log.back(), "set \\$0");
}

TEST_F(BinbufEval, LongMessagesNeedTheDynamicStack)
{
    msgtest::Bound recv("bb_long");
    std::string text = "; bb_long list";
    // With 6,000 arguments the message does not fit the fixed stack. It is refused whole, not sent
    // in part, so the log stays empty.
    for (int i = 0; i < 6000; i++)
        text += " " + std::to_string(i);
    Buffer buf;
    ASSERT_EQ(set_text(buf.b, text), 0);
    binbuf_eval(buf.b, 0, nullptr, nullptr);
    EXPECT_TRUE(recv.log.empty());
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Message stack overflow");

    // The same buffer goes through here, as evaluation does not use up its atoms.
    binbuf_eval_dynamic(buf.b, 0, nullptr, nullptr, 0);
    ASSERT_EQ(recv.log.size(), 1u);
    EXPECT_EQ(recv.log[0].substr(0, 12), "list 0 1 2 3");

    // Beyond what one typed send can carry: refused, nothing crashes.
    text = "; bb_long list";
    for (int i = 0; i < 100000; i++)
        text += " 1";
    ASSERT_EQ(set_text(buf.b, text), 0);
    binbuf_eval_dynamic(buf.b, 0, nullptr, nullptr, 0);
    // Still one entry, the one from the send before, so nothing of the oversized message went out.
    EXPECT_EQ(recv.log.size(), 1u);
    lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Message stack overflow");
}

TEST_F(BinbufEval, LoadevalReturnsOnlyWhatEvaluationCreated)
{
    msgtest::Bound recv("bb_load");
    Buffer buf;
    ASSERT_EQ(set_text(buf.b, "; bb_load bang"), 0);
    // The message is sent although the result is null, since sending bang creates no object.
    EXPECT_EQ(binbuf_loadeval(buf.b, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(recv.log.size(), 1u);
    ASSERT_EQ(set_text(buf.b, "table 1 2"), 0);
    EXPECT_EQ(binbuf_loadeval(buf.b, 0, nullptr, nullptr), nullptr) << "no table maker in this system";
}

// A text file of messages read, evaluated to receivers bound by name and
// written back unchanged.
TEST_F(BinbufEval, TextFileOfMessagesRoundTrip)
{
    // The lines cover floats, a quoted name, a comma that splits a message, a lone number, and a
    // dollar sign with and without a backslash. In the file a semicolon is followed by a newline,
    // where binbuf_totext gives a return.
    const std::string file = "prefs_a color 0.5 0.25 1.;\n"
                             "prefs_b name \"My Patch\";\n"
                             "prefs_a size 12, bang;\n"
                             "prefs_b 7;\n"
                             "prefs_a list 1 2 three \\$1 $1;\n";
    std::string folder = kivtest::fresh_folder("binbuf");
    kivtest::write_file(folder + "/prefs.txt", file);
    int16_t path = kivtest::folder_id(folder);
    ASSERT_NE(path, 0);

    // Both names must be bound before the evaluation, or the messages would have nowhere to go.
    msgtest::Bound a("prefs_a"), b("prefs_b");
    Buffer buf;
    ASSERT_EQ(binbuf_read(buf.b, "prefs.txt", path, 0), 0);
    t_atom arg;
    atom_setsym(&arg, gensym("argument"));
    binbuf_eval(buf.b, 1, &arg, nullptr);
    // After the comma, bang goes to the same receiver as a message of its own. The escaped \$1
    // stays text while the bare $1 takes the argument.
    EXPECT_EQ(a.log, (std::vector<std::string>{"color 0.5 0.25 1.", "size 12", "bang",
                                               "list 1 2 three \\$1 argument"}));
    // A message that is just a number arrives under the name int.
    EXPECT_EQ(b.log, (std::vector<std::string>{"name \"My Patch\"", "int 7"}));

    // Evaluating fills in the arguments only for sending. The buffer still holds $1, so the copy
    // matches the file byte for byte.
    ASSERT_EQ(binbuf_write(buf.b, "copy.txt", path, 0), 0);
    EXPECT_EQ(kivtest::read_file(folder + "/copy.txt"), file);

    // Written over an existing file, the new text replaces the old whole.
    Buffer small;
    ASSERT_EQ(set_text(small.b, "prefs_b 1;"), 0);
    // The new text is much shorter than the old one, so any remainder of the old file would show
    // up behind it.
    ASSERT_EQ(binbuf_write(small.b, "copy.txt", path, 0), 0);
    EXPECT_EQ(kivtest::read_file(folder + "/copy.txt"), "prefs_b 1;\n");
}

TEST_F(BinbufEval, FileErrorsAreReportedAndLoseNothing)
{
    std::string folder = kivtest::fresh_folder("binbuf-errors");
    int16_t path = kivtest::folder_id(folder);
    Buffer buf;
    ASSERT_EQ(set_text(buf.b, "keep me"), 0);
    EXPECT_NE(binbuf_read(buf.b, "missing.txt", path, 0), 0);
    // A failed read leaves the buffer empty, so a caller that still needs the old atoms must keep
    // them elsewhere.
    EXPECT_EQ(binbuf_countatoms(buf.b), 0);
    auto lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 means the line begins with it; the error number behind it is
    // left open.
    EXPECT_EQ(lines[0].rfind("missing.txt: can't load, error ", 0), 0u) << lines[0];

    // A binary file that cannot be created is reported and the file of the
    // same name elsewhere is not touched.
    kivtest::write_file(folder + "/old.txt", "precious");
    ASSERT_EQ(set_text(buf.b, "new"), 0);
    std::string gone = kivtest::fresh_folder("binbuf-gone");
    // The id is taken while the folder exists. Removing the folder afterwards leaves an id under
    // which no file can be created.
    int16_t gonepath = kivtest::folder_id(gone);
    std::filesystem::remove_all(gone);
    // The last argument asks for the binary form, and a failure to create the file gives 1.
    EXPECT_EQ(binbuf_write(buf.b, "old.txt", gonepath, 1), 1);
    // The file has the same name but lies in another folder, so this shows that the failed write
    // did not fall back to it.
    EXPECT_EQ(kivtest::read_file(folder + "/old.txt"), "precious");
    lines = msgtest::posted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("old.txt: error ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" creating file"), std::string::npos) << lines[0];
}

} // namespace
