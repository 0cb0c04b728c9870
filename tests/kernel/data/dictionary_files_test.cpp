// Dictionary files in JSON and YAML, what broken or missing files give, and
// the attribute-argument and JSON text forms.
#include "kernel/files/files_test_support.h"

#include "dict_object_test_support.h"
#include "kernel/data/yaml_class.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{

using namespace dicttest;

// Runs fn with the process's stderr redirected and returns what was written there, which is where
// these tests look for the readers' logged reasons. GoogleTest allows one stderr capture at a
// time, so fn must not call capture_log itself.
std::string capture_log(const std::function<void()> &fn)
{
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// A dictionary with every kind of value, and texts a YAML reader could
// take for something else.
t_dictionary *sample()
{
    // 0.1 has no exact binary form and 1e-20 needs an exponent, so both put the writers' number
    // text to the test. @list takes three atoms of different kinds.
    t_dictionary *d = dictionary_sprintf("@num 42 @neg -7 @f 0.1 @tiny 1e-20 @word hello @list 1 2.5 three");
    // These are symbols, not values: written without quotes, true, 1.5 and yes could come back as
    // a boolean or a number.
    dictionary_appendsym(d, gensym("looks_true"), gensym("true"));
    dictionary_appendsym(d, gensym("looks_number"), gensym("1.5"));
    dictionary_appendsym(d, gensym("looks_yes"), gensym("yes"));
    dictionary_appendsym(d, gensym("empty"), gensym(""));
    // Unquoted in YAML, the ": " would start a mapping and the " #" a comment, in the key's value
    // as well as in its meaning.
    dictionary_appendsym(d, gensym("colon text"), gensym("a: b # not a comment"));
    dictionary_appendstring(d, gensym("lines"), "first\nsecond");
    dictionary_appendstring(d, gensym("unicode"), "gr\xc3\xbc\xc3\x9f");
    // This is 2^53 + 1, the first positive integer a double cannot hold. Passing through a double
    // on the way would turn it into 9007199254740992.
    dictionary_appendlong(d, gensym("big"), 9007199254740993LL);
    // The atom is filled field by field, with the value zeroed so that no uninitialised bytes go
    // along with it.
    t_atom nothing;
    nothing.type = A_NOTHING;
    nothing.value.w_long = 0;
    dictionary_appendatom(d, gensym("null"), &nothing);
    // Nesting goes three levels deep, from d through inner to more. The nested dictionaries are
    // not freed by the tests, which free just the outer one: appending hands them over to their
    // parent.
    t_dictionary *inner = dictionary_sprintf("@x 1 @y z");
    t_dictionary *deeper = dictionary_sprintf("@deep 3");
    dictionary_appenddictionary(inner, gensym("more"), reinterpret_cast<t_object *>(deeper));
    dictionary_appenddictionary(d, gensym("inner"), reinterpret_cast<t_object *>(inner));
    // YamlRoundTrip counts on this entry coming after inner when it looks for the first brace in
    // the text.
    dictionary_appenddictionary(d, gensym("nothing_inside"), reinterpret_cast<t_object *>(dictionary_new()));
    // A list holding a dictionary and a list.
    t_atom mixed[3];
    // The list reads as the number 1, a dictionary with one key, and an empty list, so containers
    // are also met inside a list and not just under a key.
    atom_setlong(&mixed[0], 1);
    atom_setobj(&mixed[1], dictionary_sprintf("@in list"));
    atom_setobj(&mixed[2], atomarray_new(0, nullptr));
    dictionary_appendatoms(d, gensym("mixed"), 3, mixed);
    return d;
}

// Gives each test a fresh folder under two names: the text in folder, for direct access to the
// disk, and the short id in path, which the dictionary calls take together with a bare file name.
class DictionaryFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = kivtest::fresh_folder("dictfiles");
        path = kivtest::folder_id(folder);
        // GoogleTest does not run the test body after a fatal failure in SetUp, so no test goes on
        // with the id 0.
        ASSERT_NE(path, 0);
        // The result is dropped on purpose: the call takes away console messages left from before,
        // so that a later look at posts() finds just what the test caused.
        posts();
    }
    std::string file(const char *name) const { return folder + "/" + name; }

    std::string folder;
    short path = 0;
};

// Checks the writer and the reader apart: first the file's bytes against the text made in memory,
// then the dictionary read back. Without the first check, an error that writer and reader share
// could cancel out.
TEST_F(DictionaryFiles, JsonRoundTrip)
{
    t_dictionary *d = sample();
    ASSERT_EQ(dictionary_write(d, "round.json", path), 0);
    EXPECT_EQ(kivtest::read_file(file("round.json")), json_of(d)) << "the writer's own layout";
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("round.json", path, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(json_of(back), json_of(d));
    object_free(back);
    object_free(d);
}

TEST_F(DictionaryFiles, YamlRoundTrip)
{
    t_dictionary *d = sample();
    ASSERT_EQ(dictionary_write_yaml(d, "round.yaml", path), 0);
    // The reading back below cannot show how the text was laid out or quoted, so the layout is
    // checked on the raw file.
    const std::string text = kivtest::read_file(file("round.yaml"));
    EXPECT_NE(text.find("num: 42\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"y\": z\n"), std::string::npos)
        << "a key an older reader takes for false is quoted";
    EXPECT_NE(text.find("looks_true: \"true\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("list: [1, 2.5, three]\n"), std::string::npos) << text;
    // Both searches stop at the same place when the first brace in the file opens an empty pair.
    // Had inner been written inline, as {x: 1, ...}, its brace would come first and the positions
    // would differ.
    EXPECT_EQ(text.find('{'), text.find("{}")) << "only the empty dictionary is written inline";

    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read_yaml("round.yaml", path, &back), 0);
    ASSERT_NE(back, nullptr);
    // Both sides are compared as JSON text, where "1.5" and 1.5 differ, so a symbol that came back
    // as a number is noticed.
    EXPECT_EQ(json_of(back), json_of(d));
    object_free(back);
    object_free(d);
}

TEST_F(DictionaryFiles, YamlWrittenByHand)
{
    // Forms a person may write: single quotes, a hexadecimal number, capitalised True, ~ for null,
    // an anchor with its alias, and a block text.
    kivtest::write_file(file("hand.yml"), "# settings\n"
                                          "name: 'quoted 12'\n"
                                          "count: 0x10\n"
                                          "on: True\n"
                                          "off: false\n"
                                          "nothing: ~\n"
                                          "ratio: -.5e1\n"
                                          "base: &b {a: 1, b: [x, y]}\n"
                                          "copy: *b\n"
                                          "items:\n"
                                          "  - plain\n"
                                          "  - {k: v}\n"
                                          "text: |\n"
                                          "  two\n"
                                          "  lines\n");
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read_yaml("hand.yml", path, &d), 0);
    ASSERT_NE(d, nullptr);
    // What the forms stand for: 0x10 is 16, True and false become 1 and 0, and -.5e1 is -0.5 times
    // 10, so -5.0. The alias gives copy the same content as base, and the | block keeps its last
    // line break. Keys stand in the order of the file because the two are compared as text.
    t_dictionary *expected = dictionary_fromjson(R"({
        "name" : "quoted 12", "count" : 16, "on" : 1, "off" : 0, "nothing" : null, "ratio" : -5.0,
        "base" : {"a" : 1, "b" : ["x", "y"]}, "copy" : {"a" : 1, "b" : ["x", "y"]},
        "items" : ["plain", {"k" : "v"}], "text" : "two\nlines\n"})");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(json_of(d), json_of(expected));
    object_free(expected);
    object_free(d);
}

TEST_F(DictionaryFiles, WhatBrokenAndOddFilesGive)
{
    // In selfref.yaml the alias stands inside the very list it names, so following it would never
    // end; the reader has to refuse it.
    struct Case {
        const char *name;
        const char *text;
        bool yaml;
        // A result of 0 does not promise a dictionary: empty text, blank text and a JSON array
        // give 0 with a null pointer and no log entry, so callers must check both. A YAML list,
        // unlike a JSON array, is an error.
        t_kiv_err result;
        bool dictionary;
        bool logged;
    } cases[] = {
        {"empty_object.json", "{}", false, 0, true, false},
        {"empty.json", "", false, 0, false, false},
        {"blank.json", "  \n ", false, 0, false, false},
        {"array.json", "[1, 2]", false, 0, false, false},
        {"truncated.json", "{\"a\" : [1, 2", false, -1, false, true},
        {"malformed.json", "{\"a\" : nope}", false, -1, false, true},
        {"prose.json", "just some words", false, -1, false, true},
        {"empty.yaml", "", true, 0, false, false},
        {"scalar.yaml", "just some words", true, -1, false, true},
        {"list.yaml", "- 1\n- 2\n", true, -1, false, true},
        {"truncated.yaml", "a: [1, 2\n", true, -1, false, true},
        {"badkey.yaml", "? [1, 2]\n: value\n", true, -1, false, true},
        {"tabs.yaml", "a:\n\t- 1\n", true, -1, false, true},
        {"selfref.yaml", "a: &x [1, *x]\n", true, -1, false, true},
    };
    for (const Case &c : cases) {
        kivtest::write_file(file(c.name), c.text);
        t_dictionary *d = reinterpret_cast<t_dictionary *>(1); // must be cleared
        t_kiv_err err = 0;
        const std::string log = capture_log([&] {
            err = c.yaml ? dictionary_read_yaml(c.name, path, &d) : dictionary_read(c.name, path, &d);
        });
        EXPECT_EQ(err, c.result) << c.name;
        EXPECT_EQ(d != nullptr, c.dictionary) << c.name;
        // The test on d keeps a row that already failed from being used as an object. The one row
        // that yields a dictionary is "{}", hence the count of 0; a row with entries would need
        // its own count.
        if (c.dictionary && d) {
            EXPECT_EQ(dictionary_getentrycount(d), 0) << c.name;
            object_free(d);
        }
        // The colon belongs to the search: a reason is logged under the file's name, as in
        // "truncated.json:". Rows that log nothing must not show it at all.
        EXPECT_EQ(log.find(std::string(c.name) + ":") != std::string::npos, c.logged) << c.name << "\n"
                                                                                      << log;
    }
    EXPECT_TRUE(posts().empty()) << "reasons go to the system log, not the console";
}

// A file holds one dictionary: later documents are refused, not dropped, and
// a syntax error anywhere is found. Tags of the core schema decide a value's
// kind; a value its tag does not fit, and a tag the reader does not know,
// are refused naming the tag and the line.
TEST_F(DictionaryFiles, YamlStreamsAndTags)
{
    // Each row sets one of json and report and leaves the other null. The loop looks at json
    // alone, so a row with both null would build a std::string from a null pointer.
    struct Case {
        const char *text;
        const char *json;   // what it reads as, or null when refused
        const char *report; // the start of the logged reason when refused
    } cases[] = {
        {"a: 1\n---\nb: 2\n", nullptr, "more than one document: line=2, char=1"},
        {"--- {a: 1}\n--- {b: 2}\n", nullptr, "more than one document: line=2, char=1"},
        {"a: 1\n---\n", nullptr, "more than one document: line=2"},
        {"a: 1\n---\nb: [\n", nullptr, "more than one document: line=2"},
        {"a: 1\n...\n]\n", nullptr, "did not find expected <document start>: line=3"},
        {"a: 1\n...\n", "{\"a\" : 1}", nullptr},
        {"--- \na: 1\n...\n# only a comment after\n", "{\"a\" : 1}", nullptr},
        {"a: !!str 123\n", "{\"a\" : \"123\"}", nullptr},
        {"a: !!str\n", "{\"a\" : \"\"}", nullptr},
        {"a: !!str true\nb: ! 1.5\n", "{\"a\" : \"true\", \"b\" : \"1.5\"}", nullptr},
        {"a: !!int \"7\"\nb: !!int -0x10\nc: !!int 0o17\n", "{\"a\" : 7, \"b\" : -16, \"c\" : 15}", nullptr},
        {"a: !!float 1\nb: !!float '-2.5e1'\nc: !!float .5\n", "{\"a\" : 1.0, \"b\" : -25.0, \"c\" : 0.5}",
         nullptr},
        {"a: !!bool 'true'\nb: !!bool False\n", "{\"a\" : 1, \"b\" : 0}", nullptr},
        {"a: !!null ''\nb: !!null ~\n", "{\"a\" : null, \"b\" : null}", nullptr},
        {"a: !!seq [1, x]\nb: !!map {c: !!str 1}\n", "{\"a\" : [1, \"x\"], \"b\" : {\"c\" : \"1\"}}",
         nullptr},
        {"!!map\n!!str 1: x\n", "{\"1\" : \"x\"}", nullptr},
        {"a: 1\nb: !!int abc\n", nullptr, "value 'abc' does not fit the tag !!int: line=2, char=4"},
        {"a: !!int 1.5\n", nullptr, "value '1.5' does not fit the tag !!int: line=1"},
        {"a: !!float 0x10\n", nullptr, "value '0x10' does not fit the tag !!float: line=1"},
        {"a: !!bool yes\n", nullptr, "value 'yes' does not fit the tag !!bool: line=1"},
        {"a: !!null 0\n", nullptr, "value '0' does not fit the tag !!null: line=1"},
        {"a: !!int 99999999999999999999\n", nullptr,
         "value '99999999999999999999' does not fit the tag !!int: line=1"},
        {"a: !!seq x\n", nullptr, "a scalar does not fit the tag !!seq: line=1"},
        {"a: !!str [1]\n", nullptr, "a sequence does not fit the tag !!str: line=1"},
        {"a:\n  b: !!seq {c: 1}\n", nullptr, "a mapping does not fit the tag !!seq: line=2"},
        {"a: !!binary aGk=\n", nullptr, "unknown tag !!binary: line=1"},
        {"a:\n  - !thing x\n", nullptr, "unknown tag !thing: line=2"},
        {"a: !<tag:example.com,2000:x> {}\n", nullptr, "unknown tag tag:example.com,2000:x: line=1"},
        {"!!int k: 1\n", nullptr, "value 'k' does not fit the tag !!int: line=1"},
        // A file holds a dictionary: a top level of another kind says so.
        {"- 1\n- 2\n", nullptr, "the top level must be a mapping: line=1, char=1"},
        {"# a list\n\n  [1, 2]\n", nullptr, "the top level must be a mapping: line=3, char=3"},
        {"just words\n", nullptr, "the top level must be a mapping: line=1, char=1"},
        {"--- !!str x\n", nullptr, "the top level must be a mapping: line=1, char=5"},
        {"---\n", nullptr, "the top level must be a mapping: line=2, char=1"},
    };
    for (const Case &c : cases) {
        // The same file is written anew for each row, which keeps the name in the expected report
        // fixed.
        kivtest::write_file(file("case.yaml"), c.text);
        t_dictionary *d = nullptr;
        t_kiv_err err = 0;
        const std::string log = capture_log([&] { err = dictionary_read_yaml("case.yaml", path, &d); });
        if (c.json) {
            EXPECT_EQ(err, 0) << c.text << log;
            ASSERT_NE(d, nullptr) << c.text << log;
            // The expected text is parsed and written again instead of being compared as it
            // stands, so the json column need not follow the writer's tabs and line breaks.
            t_dictionary *expected = dictionary_fromjson(c.json);
            ASSERT_NE(expected, nullptr) << c.json;
            EXPECT_EQ(json_of(d), json_of(expected)) << c.text;
            object_free(expected);
            object_free(d);
        } else {
            EXPECT_EQ(err, -1) << c.text;
            EXPECT_EQ(d, nullptr) << c.text;
            // Report is matched as a beginning, so a row may stop after the line and leave the
            // character out. Both count from 1 and point at the tag where there is one: in "b:
            // !!int abc" on the second line the tag starts at the fourth character, giving line=2,
            // char=4.
            EXPECT_NE(log.find("dictionary_read_yaml error in case.yaml:\n" + std::string(c.report)),
                      std::string::npos)
                << c.text << "\n"
                << log;
        }
    }
}

// The file layer already hands over UTF-8 text without a mark; a text given
// to the reader itself may still hold one. A UTF-8 mark is skipped, a mark
// of UTF-16 or UTF-32 refused by name.
TEST_F(DictionaryFiles, YamlByteOrderMarks)
{
    // The mark takes three bytes but no column: with it in front of "- 1", the report still says
    // char=1.
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        // A std::string, because the UTF-16 and UTF-32 rows hold zero bytes at which a plain C
        // string would end.
        std::string text;
        const char *report; // the logged reason, or null when it reads as {"a" : 1}
    };
    // The literals are split where an escape would swallow the next character: "\xFE" followed by
    // a would read as one longer hexadecimal number, and "\0" followed by 1 as an octal one. The
    // explicit lengths keep the zero bytes. The UTF-32LE mark begins with the two bytes of the
    // UTF-16LE mark, so the longer one has to be recognised first.
    const Case cases[] = {
        {mark + "a: 1\n", nullptr},
        {mark + "--- \na: 1\n", nullptr},
        {mark + "- 1\n", "the top level must be a mapping: line=1, char=1"},
        {std::string("\xFF\xFE"
                     "a\0:\0 \0"
                     "1\0",
                     10),
         "UTF-16LE byte-order mark: only UTF-8 text is read: line=1, char=1"},
        {std::string("\xFE\xFF\0"
                     "a\0:\0 \0"
                     "1",
                     10),
         "UTF-16BE byte-order mark: only UTF-8 text is read"},
        {std::string("\xFF\xFE\0\0"
                     "a\0\0\0",
                     8),
         "UTF-32LE byte-order mark: only UTF-8 text is read"},
        {std::string("\0\0\xFE\xFF\0\0\0a", 8), "UTF-32BE byte-order mark: only UTF-8 text is read"},
    };
    for (const Case &c : cases) {
        // Starts as a non-null value, so the null check below shows that a refusal clears it.
        t_dictionary *d = reinterpret_cast<t_dictionary *>(1);
        t_kiv_err err = 0;
        // The bytes go straight to the reader; m.yaml is just the name for the report, and no such
        // file is written.
        const std::string log =
            capture_log([&] { err = yaml_read_text(c.text.data(), c.text.size(), "m.yaml", &d); });
        if (!c.report) {
            EXPECT_EQ(err, 0) << log;
            ASSERT_NE(d, nullptr) << log;
            EXPECT_EQ(json_of(d), "{\n\t\"a\" : 1\n}\n");
            object_free(d);
            // A row that reads well has a null report, which the checks below must not touch.
            continue;
        }
        EXPECT_EQ(err, -1) << c.report;
        EXPECT_EQ(d, nullptr) << c.report;
        EXPECT_NE(log.find("dictionary_read_yaml error in m.yaml:\n" + std::string(c.report)),
                  std::string::npos)
            << log;
    }
}

TEST_F(DictionaryFiles, AliasesCannotMultiplyADocumentWithoutEnd)
{
    // Nine levels of ten aliases each stand for a billion values.
    std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each list names the one before it ten times: a1 stands for 100 values, a2 for 1000 and a8
    // for 10^9, all from 511 bytes of text. The reader has to give up while expanding, as the full
    // result would not reasonably fit in memory.
    for (int i = 1; i < 9; i++) {
        text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
        for (int j = 0; j < 10; j++)
            text += std::string(j ? ", " : "") + "*a" + std::to_string(i - 1);
        text += "]\n";
    }
    kivtest::write_file(file("bomb.yaml"), text);
    t_dictionary *d = nullptr;
    t_kiv_err err = 0;
    const std::string log = capture_log([&] { err = dictionary_read_yaml("bomb.yaml", path, &d); });
    EXPECT_EQ(err, -1);
    EXPECT_EQ(d, nullptr);
    // The reason is checked too, since a plain syntax error would also give -1.
    EXPECT_NE(log.find("aliases repeat too much"), std::string::npos) << log;
}

TEST_F(DictionaryFiles, FilesThatCannotBeOpenedOrCreated)
{
    t_dictionary *d = nullptr;
    // Where the error comes from opening or reading the file, just a nonzero code is expected, not
    // a particular one.
    EXPECT_NE(dictionary_read("absent.json", path, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(dictionary_read("x.json", path, nullptr), -1);

    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directories(file("folder.json"));
    EXPECT_NE(dictionary_read("folder.json", path, &d), 0);
    EXPECT_EQ(d, nullptr);

    // A binary file is not text.
    kivtest::write_file(file("binary.json"), std::string("\x00\x01\x02\xff\xfe{}", 7));
    // The explicit length of 7 keeps the leading zero byte in the file. The bytes end in "{}", so
    // reading must not skip the unreadable start and accept the rest.
    EXPECT_NE(dictionary_read("binary.json", path, &d), 0);
    EXPECT_EQ(d, nullptr);

    t_dictionary *w = dictionary_sprintf("@a 1");
    posts();
    // The name carries the whole path, so the folder id passed with it is 0.
    const std::string missing = folder + "/no/such/folder/out.json";
    const t_kiv_err err = dictionary_write(w, missing.c_str(), 0);
    EXPECT_NE(err, 0);
    // The console message must name the same code that the call returned.
    EXPECT_TRUE(posted(posts(), "error " + std::to_string(err) + " writing " + missing));
    EXPECT_NE(dictionary_write_yaml(w, missing.c_str(), 0), 0);
    EXPECT_TRUE(posted(posts(), "writing " + missing));
    // A null dictionary has its own code, -2, apart from the -1 that reading gives for a null
    // result pointer.
    EXPECT_EQ(dictionary_write(nullptr, "x.json", path), -2);
    object_free(w);
}

TEST_F(DictionaryFiles, AFileTheUserMayNotRead)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    kivtest::write_file(file("secret.json"), "{\"a\" : 1}");
    // Mode 0 takes reading away from the owner as well. The file can still be removed afterwards,
    // since that depends on the rights of the folder.
    chmod(file("secret.json").c_str(), 0);
    t_dictionary *d = nullptr;
    EXPECT_NE(dictionary_read("secret.json", path, &d), 0);
    EXPECT_EQ(d, nullptr);
}

TEST(DictionaryText, AttributeArgumentText)
{
    // Words before the first @ are dropped, and @c with no value after it makes no entry. The two
    // words after @b become one list value.
    t_dictionary *d = dictionary_sprintf("ignored @a %d @b x y @c", 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(syntax_of(d), "a : 1 b : x y");
    EXPECT_EQ(dictionary_hasentry(d, gensym("c")), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, gensym("b")), 1);
    object_free(d);

    // The quotes keep "two words" together as one value, while the four numbers after
    // @patching_rect form a list.
    d = dictionary_sprintf("@kivclass newobj @patching_rect 10 20 100 22 @text \"two words\"");
    EXPECT_EQ(syntax_of(d), "kivclass : newobj patching_rect : 10 20 100 22 text : two words");
    object_free(d);

    // Empty text gives an empty dictionary, not null.
    d = dictionary_fromtext("");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

TEST(DictionaryText, FromJson)
{
    t_dictionary *d = dictionary_fromjson("{\"a\" : [1, 2], \"b\" : {\"c\" : true}}");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(syntax_of(d), "a : 1 2 b : { c : 1 }");
    object_free(d);
    // Null stands for each failure here: a top level that is not an object, text that breaks off,
    // and a null pointer.
    EXPECT_EQ(dictionary_fromjson("[1, 2]"), nullptr);
    EXPECT_EQ(dictionary_fromjson("{\"a\" : "), nullptr);
    EXPECT_EQ(dictionary_fromjson(nullptr), nullptr);
}

} // namespace
