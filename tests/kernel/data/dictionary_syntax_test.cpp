// The message syntax of dictionaries: texts to dictionaries (through JSON
// text), atoms to dictionaries, and dictionaries back to atoms.
#include "dict_object_test_support.h"

#include <cstring>

namespace
{

using namespace dicttest;

// The dictionary a message-syntax text makes, in the message syntax again
// (so that types show: strings come back as symbols, lists as atoms), or
// "<fails>".
std::string through(const char *text)
{
    t_dictionary *d = nullptr;
    char why[DICTOBJ_ERRORSTRING_SIZE];
    if (dictobj_dictionaryfromstring(&d, text, 0, why) != 0 || !d)
        return "<fails>";
    std::string s = syntax_of(d);
    object_free(d);
    return s;
}

TEST(DictionarySyntax, TextsToDictionaries)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"a : 1 b : hello c : 1 2 3", "a : 1 b : hello c : 1 2 3"},
        {"d :", "d : *"},
        {"e : { f : 1.5 }", "e : { f : 1.5 }"},
        {"e : { f : { g : x } h : 2 } i : 3", "e : { f : { g : x } h : 2 } i : 3"},
        {"name : \"two words\" n : -4", "name : two words n : -4"},
        {"q : \"{\"", "q : \"{\""},               // a quoted brace is a value
        {"path : c:\\dir", "path : * c : \\dir"}, // a bare colon always separates
        {"s : \"\"", "s : "},                     // an empty text is a value
        {"x : .5 y : 007 z : 1.", "x : 0.5 y : 7 z : 1"},
        {"l : .5 007 -3", "l : 0.5 7 -3"},
        {"l : 1.5abc 2", "l : 1.5abc 2"},       // not a float: text
        {"b : back\\slash", "b : back\\slash"}, // a backslash stays text
        {"no pair here", "<fails>"},
        {"", "<fails>"},
        {": 1", "<fails>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(through(c.text), c.expected) << c.text;
}

TEST(DictionarySyntax, ValueTypesComeFromTheText)
{
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, "a : 1 b : hello c : 1 2 3 f : 2.5", 0, nullptr), 0);
    t_atom a;
    ASSERT_EQ(dictionary_getatom(d, gensym("a"), &a), 0);
    EXPECT_EQ(a.type, A_LONG);
    EXPECT_EQ(dictionary_entryisstring(d, gensym("b")), 1);
    EXPECT_EQ(dictionary_entryisatomarray(d, gensym("c")), 1);
    ASSERT_EQ(dictionary_getatom(d, gensym("f"), &a), 0);
    EXPECT_EQ(a.type, A_FLOAT);
    EXPECT_DOUBLE_EQ(a.value.w_float, 2.5);

    // A held dictionary is freed and replaced; a failure leaves null.
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, "{\"j\" : 1}", 1, nullptr), 0);
    EXPECT_EQ(dictionary_hasentry(d, gensym("j")), 1);
    char why[DICTOBJ_ERRORSTRING_SIZE];
    why[0] = 0;
    EXPECT_EQ(dictobj_dictionaryfromstring(&d, "{\"j\" : ", 1, why), -1);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(why[0], 0) << "the reader says why";
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "a : 1", 0, nullptr), -2);
}

TEST(DictionarySyntax, JsonTextOfTheSyntax)
{
    long n = 0;
    char *json = nullptr;
    ASSERT_EQ(dictobj_jsonfromstring(&n, &json, "a : 1 b : x y"), 0);
    EXPECT_STREQ(json, "{\n\t\"a\" : 1,\n\t\"b\" : [ \t\"x\", \t\"y\" ]\n}\n");
    EXPECT_EQ(n, long(std::strlen(json)));
    sysmem_freeptr(json);
}

TEST(DictionarySyntax, DictionaryToAtomsAndBack)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("brace"), gensym("{"));
    dictionary_appendsym(d, gensym("colon"), gensym(":"));
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("n"), 1);
    dictionary_appenddictionary(d, gensym("sub"), reinterpret_cast<t_object *>(inner));
    dictionary_appenddictionary(d, gensym("empty"), reinterpret_cast<t_object *>(dictionary_new()));

    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &ac, &av), 0);
    EXPECT_EQ(atoms_text(ac, av), "brace : \"{\" colon : \":\" sub : { n : 1 } empty :");

    // Read back, the quoted values are the one-character texts again.
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromatoms(&back, ac, av), 0);
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(back, gensym("brace"), &text), 0);
    EXPECT_STREQ(text, "{");
    ASSERT_EQ(dictionary_getstring(back, gensym("colon"), &text), 0);
    EXPECT_STREQ(text, ":");
    EXPECT_EQ(dictionary_entryisdictionary(back, gensym("sub")), 1);
    object_free(back);

    // The caller's block is reused and grown.
    long ac2 = 1;
    auto *mine = static_cast<t_atom *>(sysmem_newptr(sizeof(t_atom)));
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &ac2, &mine), 0);
    EXPECT_EQ(ac2, ac);
    sysmem_freeptr(mine);
    sysmem_freeptr(av);

    t_dictionary *none = dictionary_new();
    ac = 0;
    av = nullptr;
    EXPECT_EQ(dictobj_dictionarytoatoms(none, &ac, &av), -1);
    EXPECT_EQ(ac, 0);
    object_free(none);
    object_free(d);
}

TEST(DictionarySyntax, ExtendedFormTakesJsonAndReportsTextFound)
{
    Atoms json("\"{\\\"k\\\" : [1, 2]}\"");
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, json.count(), json.atoms()), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_entryisatomarray(d, gensym("k")), 1);
    object_free(d);
    d = nullptr;

    Atoms syntax("a : 1 b : 2");
    ASSERT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, syntax.count(), syntax.atoms()), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(syntax_of(d), "a : 1 b : 2");
    object_free(d);
    d = nullptr;

    // Text that does not parse still counts as text found; the caller tests d.
    Atoms junk("nothing here");
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, junk.count(), junk.atoms()), 0);
    EXPECT_EQ(d, nullptr);
    Atoms number("12");
    t_atom n;
    atom_setlong(&n, 12);
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 1, &n), -1);
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, nullptr, 0, nullptr), -1);
}

} // namespace
