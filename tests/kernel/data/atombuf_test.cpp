// Box text atoms: reading box text with the lexer flags of its box, writing
// it back, the rewriting of symbols, argument replacement and the saved form.
#include "kernel/data/msgtext_test_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Owns one atom block for the length of a test. Calls that may replace the block are given the
// address of x, and the destructor frees whichever block x points to by then. Copying is ruled out
// because two owners would free the same block twice.
struct Block {
    t_atombuf *x = atombuf_new(0, nullptr);
    ~Block() { atombuf_free(x); }
    Block() = default;
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    void read(const std::string &text, unsigned long flags = 0)
    {
        // The call wants the address of a handle, so a local pointer to the text plays the part of
        // one. It is not sysmem memory and must not be resized or freed as a handle.
        char *p = const_cast<char *>(text.data());
        char **h = &p;
        atombuf_text_flags(&x, &h, long(text.size()), flags);
    }
    std::string write(long flags = 0)
    {
        t_handle h = sysmem_newhandle(0);
        long length = -1;
        EXPECT_EQ(atombuf_totext_flags(x, &h, &length, flags), 0);
        // The string is cut by the reported length and does not rely on a terminator.
        std::string s(*h, size_t(length));
        sysmem_freehandle(h);
        return s;
    }
};

TEST(Atombuf, EmptyTextGivesAnEmptyBlock)
{
    Block b;
    b.read("   ");
    EXPECT_EQ(atombuf_count(b.x), 0);
    t_atom a;
    // A result of 1 means there is no atom to give.
    EXPECT_EQ(atombuf_firstatom(b.x, &a), 1);
    EXPECT_EQ(b.write(), "");
}

TEST(Atombuf, ObjectBoxFlagsKeepSeparatorsAsText)
{
    Block b;
    // With these flags a comma or semicolon stays in the word it touches, which gives three
    // symbols and no separators.
    b.read("a, b; c", READATOM_COMMA | READATOM_SEMICOLON);
    ASSERT_EQ(atombuf_count(b.x), 3);
    EXPECT_STREQ(b.x->atoms[0].value.w_sym->name, "a,");
    EXPECT_STREQ(b.x->atoms[1].value.w_sym->name, "b;");
    EXPECT_EQ(b.write(SLASH_KEEP_COMMA | SLASH_KEEP_SEMICOLON), "a, b; c");
    // Here the marks belong to symbols, so they are written with a backslash; bare ones would be
    // read back as separators.
    EXPECT_EQ(b.write(0), "a\\, b\\; c");

    Block m;
    m.read("set 1 2.5, bang; \"two words\"");
    EXPECT_EQ(m.write(), "set 1 2.5, bang;\r\"two words\"");
}

TEST(Atombuf, TextLongerThanABlockIsReported)
{
    // Fetching the posted lines also empties the list, so the comparison at the end sees only what
    // this test caused.
    msgtest::posted();
    std::string text;
    // Ten words more than the limit: the block is filled up to the limit, the rest is dropped and
    // one line is posted.
    for (int i = 0; i < ATOMBUF_MAXTEXT + 10; i++)
        text += "x ";
    Block b;
    b.read(text);
    EXPECT_EQ(atombuf_count(b.x), ATOMBUF_MAXTEXT);
    EXPECT_EQ(msgtest::posted(), std::vector<std::string>{"atombuf_text"});
}

TEST(Atombuf, MiscBits)
{
    // Bit 1 stands for text whose first word is p or patcher, bit 2 for a semicolon with an atom
    // after it. So "a; b" gives 2, but "a b;" gives 0.
    struct {
        const char *text;
        long bits;
    } cases[] = {{"p sub", 1}, {"patcher", 1}, {"a; b", 2}, {"a b;", 0}, {"; a", 2}, {"x y z", 0}, {"", 0}};
    for (const auto &c : cases) {
        Block b;
        b.read(c.text);
        EXPECT_EQ(atombuf_misc(b.x), c.bits) << c.text;
    }
}

TEST(Atombuf, RewritingAndCombining)
{
    t_atom atoms[3];
    atom_setsym(&atoms[0], gensym("$1"));
    atom_setsym(&atoms[1], gensym(","));
    atom_setsym(&atoms[2], gensym("a\\ b"));
    Block b;
    // Symbols are rewritten on the way in: "$1" becomes an argument atom, a lone "," a separator,
    // and the backslash before the blank is dropped.
    atombuf_replace(&b.x, nullptr, 3, atoms);
    ASSERT_EQ(atombuf_count(b.x), 3);
    EXPECT_EQ(b.x->atoms[0].type, A_DOLLAR);
    EXPECT_EQ(b.x->atoms[1].type, A_COMMA);
    EXPECT_STREQ(b.x->atoms[2].value.w_sym->name, "a b");

    t_atom more;
    atom_setsym(&more, gensym("$2-x"));
    atombuf_append(&b.x, nullptr, 1, &more);
    atom_setsym(&more, gensym("first"));
    atombuf_prepend(&b.x, nullptr, 1, &more);
    ASSERT_EQ(atombuf_count(b.x), 5);
    EXPECT_EQ(b.x->atoms[0].value.w_sym, gensym("first"));
    EXPECT_EQ(b.x->atoms[4].type, A_DOLLSYM);
    EXPECT_EQ(b.write(), "first $1, \"a b\" $2-x");

    // The block holds atoms 0 to 4. Reading from 3 moves the index to 4, then past the end, where
    // the next call returns 1.
    long index = 3;
    t_atom a;
    EXPECT_EQ(atombuf_next(b.x, &index, &a), 0);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(atombuf_next(b.x, &index, &a), 0);
    EXPECT_EQ(atombuf_next(b.x, &index, &a), 1);
    atom_setlong(&a, 9);
    atombuf_subst(b.x, &a, 0);
    atombuf_subst(b.x, &a, 99); // out of range: ignored
    EXPECT_EQ(b.x->atoms[0].value.w_long, 9);
}

TEST(Atombuf, PoundArgumentsAreReplaced)
{
    Block b;
    b.read("#1 foo #2");
    // The digit indexes the arguments directly: #1 is args[1].
    t_atom args[2];
    atom_setsym(&args[0], gensym("zero"));
    atom_setlong(&args[1], 5);
    // The result is 1 when something was replaced and 0 when not. There is no args[2], so #2 turns
    // into a number.
    EXPECT_EQ(atombuf_replacepoundargs(b.x, 2, args), 1);
    EXPECT_EQ(b.x->atoms[0].type, A_LONG);
    EXPECT_EQ(b.x->atoms[0].value.w_long, 5);
    EXPECT_EQ(b.x->atoms[1].value.w_sym, gensym("foo"));
    EXPECT_EQ(b.x->atoms[2].type, A_LONG) << "a missing argument becomes 0";

    Block plain;
    plain.read("no args here");
    EXPECT_EQ(atombuf_replacepoundargs(plain.x, 2, args), 0);
}

TEST(Atombuf, SavedFormSpellsSeparatorsAndDollars)
{
    Block b;
    b.read("a\\;b , $2 $1-x plain 3 ;");
    // The text gives seven atoms, so the closing semicolon finds no room in the six places.
    std::vector<t_atom> out(6);
    atombuf_save(b.x, out.data(), long(out.size()));
    const char *want[] = {"a\\;b", ",", "$2", "$1-x", "plain"};
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(out[i].type, A_SYM) << i;
        EXPECT_STREQ(out[i].value.w_sym->name, want[i]);
    }
    EXPECT_EQ(out[5].type, A_LONG);
}

TEST(Atombuf, TablesAndMessageBuffers)
{
    Block b;
    b.read("table 4 5 x");
    msgtest::posted();
    t_handle h = nullptr;
    long count = 0;
    // The first word must match the given name. Then 4 and 5 are collected, and x ends the list
    // with a posted line.
    ASSERT_EQ(atombuf_gethandle(atombuf_count(b.x), b.x->atoms, &h, &count, gensym("table")), 0);
    EXPECT_EQ(count, 2);
    sysmem_freehandle(h);
    EXPECT_EQ(msgtest::posted(), std::vector<std::string>{"extra baggage after table"});
    EXPECT_EQ(atombuf_gethandle(atombuf_count(b.x), b.x->atoms, &h, &count, gensym("other")), 1);

    t_binbuf *bb = binbuf_new();
    std::string text = "skip these three 1 2";
    char *p = text.data();
    char **th = &p;
    binbuf_text(bb, &th, long(text.size()));
    long ti = 0, vi = 0;
    t_atom a;
    // Three reads move both positions past the first three words. The pair belongs together, as
    // separators count as atoms but hold no value.
    for (int i = 0; i < 3; i++)
        binbuf_getatom(bb, &ti, &vi, &a);
    t_atombuf *rest = atombuf_frombinbuf(bb, ti, vi, 3);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(atombuf_count(rest), 2);
    EXPECT_EQ(rest->atoms[1].value.w_long, 2);
    atombuf_free(rest);
    freeobject(bb);

    EXPECT_EQ(atombuf_new(-1, nullptr), nullptr);
    EXPECT_EQ(atombuf_new(ATOMBUF_MAXATOMS + 1, nullptr), nullptr) << "the count must fit 16 bits";
}

TEST(Atombuf, EvalFramesTheArguments)
{
    msgtest::Bound recv("ab_recv");
    Block b;
    b.read("$1 $2, bang");
    t_atom args[2];
    atom_setsym(&args[0], gensym("hello"));
    atom_setlong(&args[1], 3);
    // The arguments fill $1 and $2, whose first word becomes the message name, and the comma
    // starts a second message.
    atombuf_eval(b.x, 2, args, recv.object());
    EXPECT_EQ(recv.log, (std::vector<std::string>{"hello 3", "bang"}));
}

} // namespace
