// The string object: growth by the append margin, cutting, copies of its
// text, clones with their own block, and the blob form.
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(StringObject, AppendGrowsByTheMargin)
{
    // Length 3 plus the closing zero gives 4; a new string gets no margin.
    t_string *x = string_new("abc");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->reserved, 4);
    string_append(x, "de");
    EXPECT_STREQ(string_getptr(x), "abcde");
    // Growth adds the length of the new text and the margin to the old block size: 4 + 2 + 512 =
    // 518.
    EXPECT_EQ(x->reserved, 4 + 2 + 512);
    // Small appends now fit without growing.
    for (int i = 0; i < 100; i++)
        string_append(x, "xy");
    EXPECT_EQ(x->reserved, 518);
    EXPECT_EQ(std::string(string_getptr(x)).size(), 205u);
    // The text now needs 205 + 400 + 1 = 606 bytes, more than 518. The new size builds on the old
    // block size, not on the text length, hence 1430.
    string_append(x, std::string(400, 'z').c_str());
    EXPECT_EQ(x->reserved, 518 + 400 + 512);
    // Strictly less, because the closing zero needs a byte of the block too.
    EXPECT_LT(long(std::string(string_getptr(x)).size()), x->reserved);

    string_replace(x, "new");
    EXPECT_STREQ(string_getptr(x), "new");
    EXPECT_EQ(x->reserved, 1430); // the block stays
    string_clear(x);
    EXPECT_STREQ(string_getptr(x), "");
    object_free(x);
}

// A string and its text share one block; either may go first, and the
// text keeps the size of an ordinary block of its own.
TEST(StringObject, StringAndTextAreFreedInEitherOrder)
{
    t_string *x = string_new("abc");
    ASSERT_NE(x, nullptr);
    // Even inside the shared block, the text reports its own size: 3 characters and the zero.
    EXPECT_EQ(sysmem_ptrsize(const_cast<char *>(string_getptr(x))), 4);
    char *other = static_cast<char *>(sysmem_newptr(8));
    std::strcpy(other, "other");
    string_setptr(x, other); // the first text goes before the string
    EXPECT_STREQ(string_getptr(x), "other");
    object_free(x);

    t_string *y = string_new("kept");
    ASSERT_NE(y, nullptr);
    // Clearing both fields by hand detaches the text, so freeing the string leaves it alone. From
    // then on the test owns the text and has to free it itself.
    char *text = const_cast<char *>(string_getptr(y));
    y->s = nullptr; // the text outlives its string
    y->reserved = 0;
    object_free(y);
    EXPECT_STREQ(text, "kept");
    sysmem_freeptr(text);
}

TEST(StringObject, WithoutTextUntilOneIsSet)
{
    t_string *x = string_new(nullptr);
    EXPECT_EQ(string_getptr(x), nullptr);
    EXPECT_EQ(x->reserved, 0);
    // Appending must cope with a null text and start one.
    string_append(x, "late");
    EXPECT_STREQ(string_getptr(x), "late");
    object_free(x);

    t_string *y = string_new(nullptr);
    // Reserving gives a string without text an empty one, so the pointer is no longer null. The
    // size is taken as asked, with no margin added.
    string_reserve(y, 64);
    EXPECT_STREQ(string_getptr(y), "");
    EXPECT_EQ(y->reserved, 64);
    string_reserve(y, 10); // never shrinks
    EXPECT_EQ(y->reserved, 64);
    object_free(y);
}

TEST(StringObject, Chop)
{
    // The result is the old length minus n. It goes negative when n is larger than the text: 3 -
    // 10 = -7, and the text ends up empty. Otherwise it is the new length, as in 6 - 2 = 4.
    struct Case {
        const char *text;
        long n;
        const char *expect;
        long result;
    };
    const Case cases[] = {
        {"abc", 10, "", -7},
        {"abc", 3, "", 0},
        {"abcdef", 2, "abcd", 4},
        {"abc", 0, "abc", 3},
    };
    for (const Case &c : cases) {
        t_string *x = string_new(c.text);
        EXPECT_EQ(string_chop(x, c.n), c.result) << c.text << " " << c.n;
        EXPECT_STREQ(string_getptr(x), c.expect);
        object_free(x);
    }
}

TEST(StringObject, ValueTextIntoTheCallersBufferOrANewOne)
{
    t_string *x = string_new("abcdef");
    // The buffer starts without a zero, so the comparison below holds only if the call writes one.
    // Size counts that zero: 3 bytes take "ab" and the end.
    char buf[3] = {'?', '?', '?'};
    char *p = buf;
    long size = 3;
    EXPECT_EQ(string_getvaluetext(x, &size, &p), 0);
    EXPECT_STREQ(buf, "ab");

    // A null pointer asks for a new block. Size then comes back as 6 + 1 = 7, and the caller frees
    // the block.
    char *fresh = nullptr;
    size = 0;
    EXPECT_EQ(string_getvaluetext(x, &size, &fresh), 0);
    EXPECT_EQ(size, 7);
    EXPECT_STREQ(fresh, "abcdef");
    sysmem_freeptr(fresh);

    // With a single byte there is room for the closing zero alone.
    char one[1] = {'?'};
    p = one;
    size = 1;
    string_getvaluetext(x, &size, &p);
    EXPECT_EQ(one[0], 0);

    EXPECT_EQ(string_setvaluetext(x, "hello"), 0);
    EXPECT_STREQ(string_getptr(x), "hello");
    // Setting the value leaves a block of exactly 5 + 1 bytes, smaller than the 7 before, whereas
    // string_replace keeps the larger block.
    EXPECT_EQ(x->reserved, 6);
    object_free(x);
}

TEST(StringObject, CloneHasItsOwnExactBlock)
{
    t_string *x = string_new("abc");
    // The spare room is there to show that a clone is sized by its text, 3 + 1 = 4, and not by the
    // block it was copied from.
    string_reserve(x, 600);
    t_string *copy = reinterpret_cast<t_string *>(object_clone(reinterpret_cast<t_object *>(x)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(string_getptr(copy), string_getptr(x));
    EXPECT_EQ(copy->reserved, 4);
    // The copy needs 8 + 1 bytes and has 4, so it must grow; the original's text and size must not
    // move with it.
    string_append(copy, "defgh");
    EXPECT_STREQ(string_getptr(copy), "abcdefgh");
    EXPECT_STREQ(string_getptr(x), "abc");
    EXPECT_EQ(x->reserved, 600);
    object_free(copy);
    object_free(x);
}

TEST(StringObject, SetptrTakesOverTheBlock)
{
    t_string *x = string_new("old");
    // The block is much larger than the text, which tells its size of 32 apart from the 6 bytes of
    // "taken". The string owns it after string_setptr, so the test does not free it.
    char *block = static_cast<char *>(sysmem_newptr(32));
    std::strcpy(block, "taken");
    string_setptr(x, block);
    EXPECT_EQ(string_getptr(x), block);
    EXPECT_EQ(x->reserved, 32); // the block's own size, never more
    string_append(x, " over");
    EXPECT_STREQ(string_getptr(x), "taken over");
    object_free(x);
}

TEST(StringObject, Blobs)
{
    t_string *empty = string_new("");
    // Each successful call hands back a handle that the caller frees. The blob includes the
    // closing zero, so an empty string still gives one byte.
    t_handle h = nullptr;
    ASSERT_EQ(string_serializeblob(empty, &h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 1);
    EXPECT_EQ((*h)[0], 0);
    sysmem_freehandle(h);
    EXPECT_EQ(string_serializeblob(empty, nullptr), -1);

    t_string *x = string_new("text");
    ASSERT_EQ(string_serializeblob(x, &h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 5);
    // The blob's 5 bytes become 4 characters and a zero, so the block again has 5.
    ASSERT_EQ(string_deserializeblob(empty, sysmem_handlesize(h), *h), 0);
    EXPECT_STREQ(string_getptr(empty), "text");
    EXPECT_EQ(empty->reserved, 5);
    // At most size - 1 bytes are taken.
    ASSERT_EQ(string_deserializeblob(empty, 3, "abcdef"), 0);
    EXPECT_STREQ(string_getptr(empty), "ab");
    EXPECT_EQ(empty->reserved, 3);
    EXPECT_EQ(string_deserializeblob(empty, 0, "x"), -1);
    EXPECT_STREQ(string_getptr(empty), "ab"); // nothing lost on refusal
    sysmem_freehandle(h);
    object_free(x);
    object_free(empty);
}

TEST(StringObject, Substitute)
{
    t_string *x = string_new("a-b-c");
    // The replacement is longer than the match, so the text grows from 5 to 7 characters.
    string_substitute(x, "-", "+=", 0);
    EXPECT_STREQ(string_getptr(x), "a+=b+=c");
    string_setvaluetext(x, "ABCabc");
    // With the last argument 0 case counts, so the capital B stays. The call with 1 below then
    // finds it.
    string_substitute(x, "b", "x", 0);
    EXPECT_STREQ(string_getptr(x), "ABCaxc");
    string_substitute(x, "b", "y", 1);
    EXPECT_STREQ(string_getptr(x), "AyCaxc");
    object_free(x);
}

TEST(StringObject, ValueAsAtoms)
{
    t_string *x = string_new("");
    t_atom av[3];
    atom_setlong(&av[0], 1);
    atom_setfloat(&av[1], 2.5);
    atom_setsym(&av[2], gensym("x"));
    EXPECT_EQ(string_setvalueof(x, 3, av), 0);
    long size = 0;
    // The expected text is made by atom_gettext from the same atoms, so the test does not depend
    // on how a float is printed. A null pointer and size 0 make it allocate the text.
    char *expect = nullptr;
    atom_gettext(3, av, &size, &expect, 0);
    EXPECT_STREQ(string_getptr(x), expect);
    EXPECT_EQ(x->reserved, sysmem_ptrsize(const_cast<char *>(string_getptr(x))));
    // Appending relies on the reserved size matching the real block, which the line before checks.
    string_append(x, " more");
    EXPECT_EQ(std::string(string_getptr(x)), std::string(expect) + " more");
    sysmem_freeptr(expect);

    long ac = 0;
    t_atom *out = nullptr;
    // The text is parsed back into atoms: the three set before, and "more" as a fourth. The array
    // belongs to the caller.
    EXPECT_EQ(string_getvalueof(x, &ac, &out), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(out[0].value.w_long, 1);
    EXPECT_EQ(out[3].value.w_sym, gensym("more"));
    sysmem_freeptr(out);
    object_free(x);
}

TEST(StringObject, MessagesReachTheFunctions)
{
    auto *x =
        static_cast<t_object *>(object_new(gensym("nobox"), gensym("string"), const_cast<char *>("msg")));
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("append"), const_cast<char *>("!"));
    EXPECT_STREQ(static_cast<const char *>(object_method(x, gensym("getptr"))), "msg!");
    object_free(x);
}

} // namespace
