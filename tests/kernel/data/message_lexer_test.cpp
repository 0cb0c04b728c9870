// The message-text lexer: tokens, quoting, escapes, separators, dollar
// arguments and numbers, for the current and the old rules.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// One expected atom, written the way a reader of the test thinks of it.
struct Expect {
    // The type decides which other field counts: text for symbols and dollar symbols, number for
    // longs, floats and dollars, neither for separators. Longs travel as doubles, so a value put
    // in a table must be one a double holds exactly.
    short type;
    std::string text; // symbol or dollar-symbol name
    double number = 0;
};

Expect sym(const char *s)
{
    return {A_SYM, s};
}
Expect dsym(const char *s)
{
    return {A_DOLLSYM, s};
}
Expect lng(double v)
{
    return {A_LONG, "", v};
}
Expect flt(double v)
{
    return {A_FLOAT, "", v};
}
Expect dollar(double v)
{
    return {A_DOLLAR, "", v};
}
// Separators carry no payload. expect_atoms falls to its default branch for them and compares the
// type alone.
const Expect semi{A_SEMI, ""};
const Expect comma{A_COMMA, ""};

// Calls the chosen lexer until it returns 0, collecting one atom per call. The position carries
// the progress from call to call. The flags reach only the current lexer; with old set they are
// ignored.
std::vector<t_atom> lex(const std::string &text, unsigned long flags = 0, bool old = false)
{
    std::vector<t_atom> out;
    char buffer[READATOM_BUFSIZE];
    char *p = const_cast<char *>(text.data());
    long position = 0;
    t_atom a;
    while (old ? readatom_old(buffer, &p, &position, long(text.size()), &a)
               : readatom_new_flags(buffer, &p, &position, long(text.size()), &a, flags))
        out.push_back(a);
    return out;
}

void expect_atoms(const std::string &text, const std::vector<t_atom> &got, const std::vector<Expect> &want)
{
    SCOPED_TRACE("text: " + text);
    // The order of checks matters: equal sizes make got[i] valid, and equal types make it right to
    // read that member of the value union. A failed ASSERT leaves only this helper, so the loop
    // over the cases in the caller goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("atom " + std::to_string(i));
        ASSERT_EQ(got[i].type, want[i].type);
        switch (want[i].type) {
        case A_SYM:
        case A_DOLLSYM:
            EXPECT_EQ(std::string(got[i].value.w_sym->name), want[i].text);
            break;
        case A_LONG:
        case A_DOLLAR:
            EXPECT_EQ(got[i].value.w_long, static_cast<t_atom_long>(want[i].number));
            break;
        case A_FLOAT:
            EXPECT_DOUBLE_EQ(got[i].value.w_float, want[i].number);
            break;
        default:
            break;
        }
    }
}

struct Case {
    const char *text;
    unsigned long flags;
    std::vector<Expect> atoms;
};

TEST(MessageLexer, CurrentRules)
{
    // Points that are easy to break: quotes always give a symbol, even around 12 or nothing; hex
    // needs a lowercase 0x and no sign; an exponent form such as 1e5 stays a symbol. $1 followed
    // by other text becomes a dollar symbol stored without its dollar sign, yet $12 stays a plain
    // symbol that keeps it.
    const Case cases[] = {
        {"a b;c", 0, {sym("a"), sym("b"), semi, sym("c")}},
        {"a b;c", READATOM_SEMICOLON, {sym("a"), sym("b;c")}},
        {"x, y", 0, {sym("x"), comma, sym("y")}},
        {"x, y", READATOM_COMMA, {sym("x,"), sym("y")}},
        {"\"hello world\"", 0, {sym("hello world")}},
        {"\"12\"", 0, {sym("12")}},
        {"\"\"", 0, {sym("")}},
        {"\"a;b, c\"", 0, {sym("a;b, c")}},
        {"\\$1", 0, {sym("$1")}},
        {"$1", 0, {dollar(1)}},
        {"$0", 0, {dollar(0)}},
        {"$1x", 0, {dsym("1x")}},
        {"$0-name", 0, {dsym("0-name")}},
        {"$10", 0, {dsym("10")}},
        {"$12", 0, {sym("$12")}},
        {"\"$1\"", 0, {sym("$1")}},
        {"0x1F", 0, {lng(31)}},
        {"-0x1F", 0, {sym("-0x1F")}},
        {"0X1F", 0, {sym("0X1F")}},
        {"0x", 0, {sym("0x")}},
        {"1.2.3", 0, {sym("1.2.3")}},
        {"-", 0, {sym("-")}},
        {".", 0, {sym(".")}},
        {".5", 0, {flt(0.5)}},
        {"5.", 0, {flt(5.0)}},
        {"-.5", 0, {flt(-0.5)}},
        {"-12", 0, {lng(-12)}},
        {"1e5", 0, {sym("1e5")}},
        {"a\\ b", 0, {sym("a b")}},
        {"a\\;b \\, \\\\", 0, {sym("a;b"), sym(","), sym("\\")}},
        {"say \\\"hi\\\"", 0, {sym("say"), sym("\"hi\"")}},
        {"\tlead\n\r trail\v\f", 0, {sym("lead"), sym("trail")}},
        {"caf\xC3\xA9 \xE2\x80\x94", 0, {sym("caf\xC3\xA9"), sym("\xE2\x80\x94")}},
        {"x;;y", 0, {sym("x"), semi, semi, sym("y")}},
    };
    for (const Case &c : cases)
        expect_atoms(c.text, lex(c.text, c.flags), c.atoms);
}

TEST(MessageLexer, OldRules)
{
    // The old rules drop quotes only from a token that holds white space, so "abc" keeps them and
    // "a b" loses them. A semicolon splits even inside quotes: in "a;b" c the first token is "a
    // with its quote, and after the separator the second quote opens a stretch over the space,
    // which gives b c.
    const Case cases[] = {
        {"\"abc\"", 0, {sym("\"abc\"")}},
        {"\"a b\"", 0, {sym("a b")}},
        {"\"a;b\" c", 0, {sym("\"a"), semi, sym("b c")}},
        {"\"12\"", 0, {sym("\"12\"")}},
        {"x, y;", 0, {sym("x"), comma, sym("y"), semi}},
        {"$1 $1-x 7 2.5", 0, {dollar(1), dsym("1-x"), lng(7), flt(2.5)}},
    };
    for (const Case &c : cases)
        expect_atoms(c.text, lex(c.text, 0, true), c.atoms);
}

TEST(MessageLexer, SwitchSelectsTheOldLexerAndReturnsThePreviousSetting)
{
    // The switch hands back the setting it replaces, and readatom follows it without any argument.
    // It outlasts the call, so the later call with 0 is also what puts the current rules back for
    // the tests that follow.
    EXPECT_EQ(cmdlex_setoldreadatom(1), 0);
    char buffer[READATOM_BUFSIZE];
    char text[] = "\"abc\"";
    char *p = text;
    long position = 0;
    t_atom a;
    ASSERT_EQ(readatom(buffer, &p, &position, 5, &a), 1);
    EXPECT_STREQ(a.value.w_sym->name, "\"abc\"");
    EXPECT_EQ(cmdlex_setoldreadatom(0), 1);
    // Back to the start, so that the same five characters are lexed again under the other rules.
    position = 0;
    ASSERT_EQ(readatom(buffer, &p, &position, 5, &a), 1);
    EXPECT_STREQ(a.value.w_sym->name, "abc");
}

TEST(MessageLexer, PositionStopsBeforeTheSeparatorThatEndsAToken)
{
    char buffer[READATOM_BUFSIZE];
    char text[] = "ab;  ";
    char *p = text;
    long position = 0;
    t_atom a;
    // Trace of the five characters: ab ends at 2 with the semicolon still unread, the next call
    // returns that semicolon and moves to 3, and the two spaces left give no atom.
    ASSERT_EQ(readatom(buffer, &p, &position, 5, &a), 1);
    EXPECT_EQ(position, 2);
    ASSERT_EQ(readatom(buffer, &p, &position, 5, &a), 1);
    EXPECT_EQ(a.type, A_SEMI);
    EXPECT_EQ(position, 3);
    // A type the lexer does not produce here, so any write to the atom by the last call would
    // show.
    a.type = 99;
    EXPECT_EQ(readatom(buffer, &p, &position, 5, &a), 0);
    EXPECT_EQ(a.type, 99) << "no atom is written when only white space is left";
}

TEST(MessageLexer, BrokenInputNeverReadsPastTheLength)
{
    // The texts are cut exactly at their length: anything after the length
    // is poison that must never show up in a token.
    const char *cases[] = {"\"unbalanced", "trailing\\", "\\", "\"", "a\"b"};
    for (const char *c : cases) {
        std::string text = std::string(c) + "POISON";
        auto atoms = lex(text.substr(0, std::strlen(c)));
        for (const t_atom &a : atoms) {
            if (a.type == A_SYM) {
                EXPECT_EQ(std::string(a.value.w_sym->name).find("POISON"), std::string::npos) << c;
            }
        }
    }
    // An unclosed quote still yields its text, and a backslash with nothing to escape is dropped.
    expect_atoms("\"unbalanced", lex("\"unbalanced"), {sym("unbalanced")});
    expect_atoms("trailing\\", lex("trailing\\"), {sym("trailing")});
    // A lone backslash or opening quote gives no atom at all, unlike a closed empty pair of
    // quotes, which gives the empty symbol.
    EXPECT_TRUE(lex("\\").empty());
    EXPECT_TRUE(lex("\"").empty());
}

TEST(MessageLexer, OverlongTokensAreSplitAtTheBufferSize)
{
    std::string text(100000, 'x');
    auto atoms = lex(text);
    // One byte of the buffer is kept for the terminator, so a piece holds at most READATOM_BUFSIZE
    // - 1 characters. Four pieces of 100000 characters means that this limit lies between 25000
    // and 33333; a new buffer size outside that range needs new counts here.
    ASSERT_EQ(atoms.size(), 4u);
    size_t total = 0;
    for (const t_atom &a : atoms) {
        ASSERT_EQ(a.type, A_SYM);
        size_t n = std::strlen(a.value.w_sym->name);
        EXPECT_LE(n, size_t(READATOM_BUFSIZE - 1));
        total += n;
    }
    EXPECT_EQ(total, text.size());

    // Inside quotes too: the buffer is never overrun.
    std::string quoted = "\"" + std::string(40000, 'q') + "\"";
    atoms = lex(quoted);
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(std::strlen(atoms[0].value.w_sym->name), size_t(READATOM_BUFSIZE - 1));

    // A quoted token that exactly fills the buffer keeps its closing quote,
    // so it stays a symbol and the quote opens nothing after it.
    std::string digits = "\"" + std::string(READATOM_BUFSIZE - 1, '7') + "\" next";
    atoms = lex(digits);
    ASSERT_EQ(atoms.size(), 2u);
    // Digits make this check sharp: without the quotes, the text would not have to come out as a
    // symbol.
    EXPECT_EQ(atoms[0].type, A_SYM);
    EXPECT_STREQ(atoms[1].value.w_sym->name, "next");
}

TEST(MessageLexer, TheCutAtTheBufferSizeFallsOnACharacterBoundary)
{
    // A three-byte character whose first byte is the last that would fit
    // goes whole to the next token, with both lexers, escaped or not.
    const std::string fill(READATOM_BUFSIZE - 2, 'c');
    // Three bytes in UTF-8. The fill leaves room for just one more byte before the terminator, so
    // a cut by byte count alone would split the character and leave broken text in both tokens.
    const std::string note = "\xE2\x99\xAA";
    struct {
        std::string text;
        bool old;
        std::vector<Expect> atoms;
    } cases[] = {
        {fill + note + "z", false, {sym(fill.c_str()), sym((note + "z").c_str())}},
        {fill + note + "z", true, {sym(fill.c_str()), sym((note + "z").c_str())}},
        {fill + "\\" + note, false, {sym(fill.c_str()), sym(note.c_str())}},
    };
    for (const auto &c : cases)
        expect_atoms(c.text.substr(0, 40), lex(c.text, 0, c.old), c.atoms);
}

TEST(MessageLexer, StringModeMakesStringObjectsOfAnyLength)
{
    // The run of 50000 is longer than one buffer piece, so a single atom of that length shows that
    // string mode does not split at the buffer size. Numbers are still recognised: 12 stays a
    // long.
    std::string text = "12 " + std::string(50000, 'w') + " \"a b\"";
    auto atoms = lex(text, READATOM_STRINGS);
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[0].type, A_LONG);
    ASSERT_TRUE(atomisstring(&atoms[1]));
    EXPECT_EQ(std::strlen(string_getptr(reinterpret_cast<t_string *>(atoms[1].value.w_obj))), 50000u);
    ASSERT_TRUE(atomisstring(&atoms[2]));
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(atoms[2].value.w_obj)), "a b");
    // The string objects belong to the caller of the lexer, so the test frees them itself.
    object_free(atoms[1].value.w_obj);
    object_free(atoms[2].value.w_obj);
}

TEST(MessageLexer, LargeNumbersSaturateInsteadOfWrapping)
{
    // Decimal values clamp to the ends of the 64-bit range. The hex value fits in 64 bits with
    // every bit set, so it comes out as -1 and is not clamped.
    auto atoms = lex("99999999999999999999 -99999999999999999999 0xFFFFFFFFFFFFFFFF");
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[0].value.w_long, INT64_MAX);
    EXPECT_EQ(atoms[1].value.w_long, INT64_MIN);
    EXPECT_EQ(atoms[2].value.w_long, -1);
}

} // namespace
