// The indented text of a dictionary and blocks of bytes kept as dictionary
// values.
#include "dict_object_test_support.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// Copies the text into a std::string and frees the block, which belongs to the caller. A null
// result turns into "<null>", so it cannot pass for the empty text expected of an empty
// dictionary.
std::string stringify(t_dictionary *d)
{
    char *text = nullptr;
    dictionary_stringify(d, &text);
    std::string s = text ? text : "<null>";
    if (text)
        sysmem_freeptr(text);
    return s;
}

TEST(DictionaryStringify, IndentedLines)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    t_dictionary *b = dictionary_new();
    t_atom xy[2];
    atom_setsym(&xy[0], gensym("x"));
    atom_setsym(&xy[1], gensym("y"));
    dictionary_appendatoms(b, gensym("c"), 2, xy);
    dictionary_appenddictionary(d, gensym("b"), reinterpret_cast<t_object *>(b));
    // A list of no atoms still makes an entry, shown as its key with nothing after the colon and
    // space.
    dictionary_appendatoms(d, gensym("d"), 0, nullptr);
    // A nested dictionary starts on a new line, three spaces further in, and no line break ends
    // the text.
    EXPECT_EQ(stringify(d), "a: 1\nb: \n   c: x y\nd: ");

    // A list whose second atom is a dictionary.
    t_atom list[3];
    atom_setlong(&list[0], 5);
    atom_setobj(&list[1], dictionary_sprintf("@e 2.5 @f \"two words\""));
    atom_setsym(&list[2], gensym("after"));
    dictionary_appendatoms(d, gensym("g"), 3, list);
    dictionary_appendstring(d, gensym("s"), "text");
    // Inside the list of g, the dictionary breaks the line after "5 " and indents its keys; the
    // next atom, after, goes back to the left edge. Text with a space is quoted, a single word is
    // not.
    EXPECT_EQ(stringify(d),
              "a: 1\nb: \n   c: x y\nd: \ng: 5 \n   e: 2.5\n   f: \"two words\"\nafter\ns: text");

    t_dictionary *empty = dictionary_new();
    EXPECT_EQ(stringify(empty), "");
    object_free(empty);
    object_free(d);
}

// The encoded text of a binary value.
std::string encoded(t_dictionary *d, const char *key)
{
    t_object *a = nullptr;
    if (dictionary_getatomarray(d, gensym(key), &a) != 0)
        return "<none>";
    t_atom s;
    // A binary value is a list of byte count, type symbol and encoded string, so index 2 is the
    // text. The string stays with the array; the return value is a copy.
    atomarray_getindex(reinterpret_cast<t_atomarray *>(a), 2, &s);
    return string_getptr(reinterpret_cast<t_string *>(s.value.w_obj));
}

TEST(BinaryData, EncodesSixBitsPerCharacterLowestFirst)
{
    t_dictionary *d = dictionary_new();
    const unsigned char one[] = {0x41};
    ASSERT_EQ(binarydata_appendtodictionary(one, 1, gensym("one"), gensym("raw"), d), 0);
    // 0x41 is 01000001: the lowest six bits give 1 and the remaining two give 1, and 1 is written
    // A.
    EXPECT_EQ(encoded(d, "one"), "AA");
    const unsigned char three[] = {0xff, 0x00, 0x80};
    ASSERT_EQ(binarydata_appendtodictionary(three, 3, gensym("three"), gensym("raw"), d), 0);
    // Lowest byte first, the three bytes form 0x8000ff. Six bits at a time from the bottom that is
    // 63, 3, 0 and 32, written +, C, . and f.
    EXPECT_EQ(encoded(d, "three"), "+C.f");

    t_object *arr = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("three"), &arr), 0);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(arr), &ac, &av);
    ASSERT_EQ(ac, 3);
    // The stored count is that of the bytes, 3, not of the four characters.
    EXPECT_EQ(av[0].value.w_long, 3);
    EXPECT_EQ(av[1].value.w_sym, gensym("raw"));
    object_free(d);
}

TEST(BinaryData, RoundTripThroughJson)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<unsigned char> bytes(1000);
    for (auto &b : bytes)
        b = static_cast<unsigned char>(rng());
    t_dictionary *d = dictionary_new();
    // Lengths 1 to 5 cover each remainder of a division by 3, where the last character is filled
    // in part or in full: 1 byte takes 2 characters, 2 take 3, and 3 take 4.
    for (long n : {1L, 2L, 3L, 4L, 5L, 1000L}) {
        const std::string key = "b" + std::to_string(n);
        ASSERT_EQ(binarydata_appendtodictionary(bytes.data(), n, gensym(key.c_str()), gensym("blob"), d), 0);
    }
    // Written and read as JSON, the values come back byte for byte.
    t_dictionary *back = dictionary_fromjson(dicttest::json_of(d).c_str());
    ASSERT_NE(back, nullptr);
    for (long n : {1L, 2L, 3L, 4L, 5L, 1000L}) {
        const std::string key = "b" + std::to_string(n);
        t_object *arr = nullptr;
        ASSERT_EQ(dictionary_getatomarray(back, gensym(key.c_str()), &arr), 0) << key;
        char *data = nullptr;
        long count = 0;
        t_symbol *type = nullptr;
        ASSERT_EQ(atomarray_decodebinarydata(reinterpret_cast<t_atomarray *>(arr), &data, &count, &type), 0)
            << key;
        EXPECT_EQ(count, n);
        EXPECT_EQ(type, gensym("blob"));
        EXPECT_EQ(std::memcmp(data, bytes.data(), size_t(n)), 0) << key;
        // Decoding hands the caller a block of its own, freed here while the array lives on in
        // back.
        sysmem_freeptr(data);
    }
    object_free(back);
    object_free(d);
}

TEST(BinaryData, RefusesWhatIsNotItsForm)
{
    // Builds a three-atom value and returns the decoder's result. The block is freed just on
    // success, as data still may hold its starting value of 1 after a refusal. The array and the
    // string are freed separately, because the array does not own the string put into it.
    auto decode = [](long count, const char *text, bool withstring = true) {
        t_atom atoms[3];
        atom_setlong(&atoms[0], count);
        atom_setsym(&atoms[1], gensym("t"));
        t_string *s = string_new(text);
        if (withstring)
            atom_setobj(&atoms[2], s);
        else
            atom_setsym(&atoms[2], gensym(text));
        t_atomarray *a = atomarray_new(3, atoms);
        char *data = reinterpret_cast<char *>(1);
        long n = 0;
        t_symbol *type = nullptr;
        t_kiv_err err = atomarray_decodebinarydata(a, &data, &n, &type);
        if (err == 0)
            sysmem_freeptr(data);
        object_free(a);
        object_free(s);
        return err;
    };
    EXPECT_EQ(decode(1, "AA"), 0);
    // The character = is not part of the encoding, a count of 0 is refused, and the third atom
    // must be a string object: the same text as a symbol does not do.
    EXPECT_EQ(decode(1, "A="), -1);
    EXPECT_EQ(decode(0, "AA"), -1);
    EXPECT_EQ(decode(1, "AA", false), -1);
    t_atomarray *two = atomarray_new(0, nullptr);
    char *data = nullptr;
    long n = 0;
    t_symbol *type = nullptr;
    EXPECT_EQ(atomarray_decodebinarydata(two, &data, &n, &type), -1);
    EXPECT_EQ(atomarray_decodebinarydata(nullptr, &data, &n, &type), -1);
    object_free(two);
    // Characters past the stored count are dropped, not written past the block.
    EXPECT_EQ(decode(1, "AAAAAAAAAAAA"), 0);
}

TEST(BinaryData, BitRanges)
{
    unsigned char b[2] = {0xa5, 0x0f};
    // Bits count from the lowest bit of the first byte, so the two bytes act as 0x0fa5: four bits
    // from 0 give 5, eight bits from 4 give 0xfa.
    EXPECT_EQ(getBitRange(b, 2, 0, 4), 0x5u);
    EXPECT_EQ(getBitRange(b, 2, 4, 8), 0xfau);
    EXPECT_EQ(getBitRange(b, 2, 12, 8), 0x0u) << "bits past the end read as 0";
    setBitRange(b, 2, 6, 4, 0x6); // bits 6 to 9 become 0, 1, 1, 0
    // Bits 6 and 7 were 0 and 1 already, so the first byte stays. In the second, bit 8 stays 1 and
    // bit 9 is cleared, taking 0x0f to 0x0d.
    EXPECT_EQ(b[0], 0xa5);
    EXPECT_EQ(b[1], 0x0d);
    setBitRange(b, 2, 14, 8, 0xff); // only bits 14 and 15 exist
    EXPECT_EQ(b[1], (0x0d | 0xc0));
}

} // namespace
