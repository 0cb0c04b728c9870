// The canonical order of patcher documents: byte order of texts, keys
// sorted in every box and cord, cords by their end points, subpatchers too.
#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "model/periphery/jpatcher_canonical.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Sorts patcher dictionaries parsed from JSON in place and reads the resulting order back. keys()
// shows the key order of one dictionary, while json() gives a text snapshot for comparing a
// document before and after a call. The tests go from the comparison of two texts, through a
// nested document sorted twice, to input with parts missing.
std::string json(t_dictionary *d)
{
    char *text = nullptr;
    dictionary_stringify(d, &text);
    std::string out = text ? text : "";
    // The text is copied into a std::string first, because the stringified buffer belongs to the
    // caller and is released here.
    sysmem_freeptr(text);
    return out;
}

// Reads the keys by position, so the result shows the dictionary's stored order; an empty
// dictionary gives an empty string.
std::string keys(t_dictionary *d)
{
    std::string out;
    for (long i = 0; i < dictionary_getentrycount(d); i++)
        out += std::string(i ? "," : "") + dictionary_getorderedkey(d, i)->name;
    return out;
}

TEST(CanonicalOrder, TextsCompareByteByByte)
{
    struct Case {
        const char *a, *b;
        long answer;
    };
    // An answer of 1 means that a may stand before b, equal texts included. "obj-10" precedes
    // "obj-9" because '1' is less than '9', and a prefix precedes the longer text. Bytes above 127
    // come before ASCII, as signed values do: 0xc3 is -61 against 97 for "a".
    const Case cases[] = {
        {"obj-10", "obj-9", 1}, {"obj-9", "obj-10", 0}, {"obj-3", "obj-3", 1}, {"obj-31", "obj-3", 0},
        {"obj-3", "obj-31", 1}, {"\xc3\xa9t\xc3\xa9", "a", 1}, {"a", "\xc3\xa9", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jpatcher_string_cmpfn(c.a, c.b), c.answer) << c.a << " " << c.b;
}

TEST(CanonicalOrder, BoxesKeepTheirPlaceWithSortedKeysAndCordsFollowTheirEnds)
{
    // Boxes, keys and cords are all given out of canonical order, inside the subpatcher too.
    // Sorted by id, obj-10 would precede obj-9, so boxes that keep their place can be told from
    // sorted ones.
    t_dictionary *doc = dictionary_fromjson(R"({"patcher":{"boxes":[
        {"box":{"patching_rect":[0,0,10,10],"kivclass":"newobj","id":"obj-9"}},
        {"box":{"id":"obj-10","kivclass":"newobj","patcher":{"boxes":[{"box":{"text":"x","id":"obj-2"}}],
          "lines":[{"patchline":{"source":["obj-2",0],"destination":["obj-1",0]}},
                   {"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}}}],
      "lines":[
        {"patchline":{"source":["obj-9",0],"destination":["obj-10",0]}},
        {"patchline":{"source":["obj-9",1],"destination":["obj-10",0]}},
        {"patchline":{"destination":["obj-9",0],"source":["obj-10",0]}}]}})");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(jpatcher_sortdictionary(doc), 0);
    t_object *P = nullptr;
    dictionary_getdictionary(doc, gensym("patcher"), &P);
    long n = 0;
    t_atom *av = nullptr;
    // The atoms remain the dictionary's own, so av is not freed and is of use only while doc
    // lives.
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(P), gensym("boxes"), &n, &av);
    ASSERT_EQ(n, 2);
    t_object *box = nullptr;
    dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av)), gensym("box"), &box);
    // Only obj-9 has a patching_rect, so this checks the first box's place as well as its key
    // order.
    EXPECT_EQ(keys(reinterpret_cast<t_dictionary *>(box)), "id,kivclass,patching_rect");
    // The subpatcher's cords are in order too.
    dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av + 1)), gensym("box"), &box);
    EXPECT_EQ(keys(reinterpret_cast<t_dictionary *>(box)), "id,kivclass,patcher");
    t_object *inner = nullptr;
    dictionary_getdictionary(reinterpret_cast<t_dictionary *>(box), gensym("patcher"), &inner);
    // av is reused for the inner cords, so the second box had to be fetched from it before this
    // call.
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(inner), gensym("lines"), &n, &av);
    ASSERT_EQ(n, 2);
    t_object *cord = nullptr;
    dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av)), gensym("patchline"), &cord);
    t_atom *src = nullptr;
    long sc = 0;
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(cord), gensym("source"), &sc, &src);
    // The inner cord from obj-1 was written second and now comes first.
    EXPECT_STREQ(atom_getsym(src)->name, "obj-1");

    // obj-10 precedes obj-9 as text; between one pair of boxes the higher outlet comes first.
    dictionary_getatoms(reinterpret_cast<t_dictionary *>(P), gensym("lines"), &n, &av);
    ASSERT_EQ(n, 3);
    std::string order;
    for (long i = 0; i < n; i++) {
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(atom_getobj(av + i)), gensym("patchline"), &cord);
        EXPECT_EQ(keys(reinterpret_cast<t_dictionary *>(cord)), "destination,source");
        dictionary_getatoms(reinterpret_cast<t_dictionary *>(cord), gensym("source"), &sc, &src);
        // A source is the box id followed by the outlet number.
        order += std::string(atom_getsym(src)->name) + ":" + std::to_string(atom_getlong(src + 1)) + " ";
    }
    // The cord from obj-10 moved from last to first, and the two from obj-9 changed places. The
    // final blank comes from the loop, which adds one after each cord.
    EXPECT_EQ(order, "obj-10:0 obj-9:1 obj-9:0 ");
    // Sorting again changes nothing.
    const std::string once = json(doc);
    jpatcher_sortdictionary(doc);
    EXPECT_EQ(json(doc), once);
    object_free(doc);
}

TEST(CanonicalOrder, OtherNamesAndMissingPartsChangeNothing)
{
    t_dictionary *doc = dictionary_fromjson(R"({"patcher":{"boxes":[{"nobox":1},{"box":{"z":1,"a":2}}]}})");
    const std::string before = json(doc);
    // The patcher has no "cords" entry, which is answered with -1 and leaves the document as it
    // was.
    EXPECT_EQ(jpatcher_sortnameddictionary(doc, gensym("cords")), -1);
    EXPECT_EQ(json(doc), before);
    jpatcher_sortnameddictionary(doc, gensym("boxes"));
    EXPECT_NE(json(doc), before); // the box with a box dictionary was sorted, the other skipped
    // A dictionary without a patcher is accepted, and sorting must not add an entry to it.
    t_dictionary *empty = dictionary_new();
    jpatcher_sortdictionary(empty);
    EXPECT_EQ(dictionary_getentrycount(empty), 0);
    object_free(empty);
    object_free(doc);
}

} // namespace
