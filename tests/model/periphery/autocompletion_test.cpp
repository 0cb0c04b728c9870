// Object box autocompletion: a domain's own classes sorted, the box
// namespace's database, name-table and history answers merged, the token
// the caret is in, name replacement and the documented arguments and
// attributes.
#include "tests/model/objbox_fixture.h"

#include "kiv_dictfiles.h"
#include "kiv_nametab.h"
#include "model/patcher/jpatcher.h"
#include "model/periphery/autocompletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Gives the completion code fixed answers through k_services and checks both what it asks and what
// it returns. The suite installs filedb, history and doc before its first test and withdraws them
// after the last. filedb logs each query in s_queries, which tests clear before the calls whose
// queries they check. ask() turns the parallel name and kind arrays into "name:kind" strings, so a
// whole answer can be compared at once.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The test classes are only looked up by name, so their constructor has no object to make.
void *dummy_new(t_symbol *, long, t_atom *)
{
    return nullptr;
}

std::vector<std::string> s_queries;
t_dictionary *s_doc = nullptr;

// Returns the same three rows whatever is asked, so differences between results come from the
// caller's merging and filtering. Each query is logged as "name/kind", with "-" for a missing
// part.
t_dictionary *filedb(long count, t_dictionary **queries)
{
    for (long i = 0; i < count; i++) {
        const char *v = nullptr;
        dictionary_getstring(queries[i], sym("_name"), &v);
        t_symbol *kind = nullptr;
        dictionary_getsym(queries[i], sym("_kind"), &kind);
        s_queries.push_back(std::string(v ? v : "-") + "/" + (kind ? kind->name : "-"));
    }
    return dictionary_fromjson(
        R"({"results":[{"_name":"zmetro","_kind":"object"},{"_name":"myabs","_kind":"patcher"},{"_name":"ZMETRO","_kind":"object"}]})");
}

long history(t_symbol *, const char *text, t_symbol ***texts, t_atom_long **stamps)
{
    // For other texts the outputs stay untouched, so a caller has to look at the count before
    // using the arrays.
    if (std::string(text) != "zm")
        return 0;
    *texts = static_cast<t_symbol **>(sysmem_newptr(sizeof(t_symbol *)));
    *stamps = static_cast<t_atom_long *>(sysmem_newptr(sizeof(t_atom_long)));
    (*texts)[0] = sym("zmetro 100");
    (*stamps)[0] = 7;
    return 1;
}

t_dictionary *doc(t_symbol *name)
{
    // Comparing pointers is enough, because gensym() gives one symbol per spelling.
    return name == sym("zdocumented") ? s_doc : nullptr;
}

const t_autocomplete_services k_services = {
    .filedb_query = filedb, .history_search = history, .classdoc = doc, .kind_icon = nullptr};

class Autocompletion : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        objbox::classes_up();
        // The names are registered unsorted, so the order a, b, c in an answer must come from
        // sorting. avk.x contains "vk" without beginning with it, which separates query type 1
        // from type 0.
        for (const char *n : {"vk.b", "vk.c", "vk.a", "avk.x"}) {
            t_kivclass *c = class_new(n, reinterpret_cast<method>(dummy_new), nullptr, sizeof(t_object), nullptr,
                                      A_GIMME, 0);
            class_register(sym("acdomain"), c);
        }
        // The entries differ in which keys they have: "bare" has no type, "readonly" has set 0 and
        // "name" has no set key at all.
        s_doc = dictionary_fromjson(
            R"({"digest":"Documented","objargs":{"interval":{"type":"float","optional":1},"bare":{}},)"
            R"("attributes":{"active":{"type":"int","set":1,"size":1},"readonly":{"type":"int","set":0},)"
            R"("name":{"type":"symbol","default_value":"x"}}})");
        autocomplete_services_set(&k_services);
    }
    static void TearDownTestSuite()
    {
        // The services go first, since doc() hands out s_doc, which is freed next.
        autocomplete_services_set(nullptr);
        object_free(s_doc);
    }

    // A caller that passes history takes over the table and must free it if it is not null;
    // otherwise it is freed here.
    std::vector<std::string> ask(const char *ns, const char *text, long type, t_hashtab **history = nullptr)
    {
        long n = 0;
        t_symbol **names = nullptr, **kinds = nullptr;
        t_hashtab *h = nullptr;
        EXPECT_EQ(autocomplete_query(sym(ns), text, type, &n, &names, &kinds, &h), 0);
        std::vector<std::string> out;
        for (long i = 0; i < n; i++)
            out.push_back(std::string(names[i]->name) + ":" + kinds[i]->name);
        // Only the arrays are released; the symbols in them belong to the symbol table.
        sysmem_freeptr(names);
        sysmem_freeptr(kinds);
        if (history)
            *history = h;
        else if (h)
            object_free(h);
        return out;
    }
};

TEST_F(Autocompletion, ADomainSuggestsItsOwnClassesSorted)
{
    // The bogus start value is never dereferenced; it shows that the null checked below was really
    // stored by ask().
    t_hashtab *h = reinterpret_cast<t_hashtab *>(1);
    EXPECT_EQ(ask("acdomain", "vk", 0, &h), (std::vector<std::string>{"vk.a:object", "vk.b:object", "vk.c:object"}));
    EXPECT_EQ(h, nullptr);
    // Contains but does not begin with; a one-character text gives nothing.
    EXPECT_EQ(ask("acdomain", "vk", 1), (std::vector<std::string>{"avk.x:object"}));
    EXPECT_TRUE(ask("acdomain", "v", 1).empty());
}

TEST_F(Autocompletion, TheBoxNamespaceMergesTheDatabaseTheNameTableAndTheHistory)
{
    nametab_add(sym("zmetronome"), sym("zmetronome"), sym("zmetronome"), 0);
    s_queries.clear();
    t_hashtab *h = nullptr;
    // The duplicate spelling is dropped; the name table's match follows.
    EXPECT_EQ(ask("box", "zm", 0, &h),
              (std::vector<std::string>{"zmetro:object", "myabs:patcher", "zmetronome:object"}));
    // A type 0 query asks once for each kind, with the wildcard after the text.
    EXPECT_EQ(s_queries, (std::vector<std::string>{"zm%/object", "zm%/patcher"}));
    ASSERT_NE(h, nullptr);
    t_atom_long stamp = 0;
    EXPECT_EQ(hashtab_lookuplong(h, sym("zmetro 100"), &stamp), 0);
    EXPECT_EQ(stamp, 7);
    object_free(h);
    // Type 1: one dotted-name query; names that begin with the text are skipped.
    s_queries.clear();
    // zmetro and zmetronome begin with "zm" and drop out. myabs does not contain "zm" at all, yet
    // stays: a database row counts as a match without another look at its text.
    EXPECT_EQ(ask("box", "zm", 1), (std::vector<std::string>{"myabs:patcher"}));
    EXPECT_EQ(s_queries, (std::vector<std::string>{"%.zm%/object"}));
    // A quote reaches the database escaped.
    s_queries.clear();
    ask("box", "it's", 0);
    EXPECT_EQ(s_queries[0], "it''s%/object");
}

TEST_F(Autocompletion, TokenModeAndNameReplacement)
{
    struct Case {
        const char *text;
        long caret, mode;
    };
    // In the fourth case the caret at 7 is inside "100", before the "@", and the expected mode is
    // still 2.
    const Case cases[] = {
        {"metro", 3, 0}, {"metro 100", 2, 0}, {"metro 100", 9, 1}, {"metro 100 @active 1", 7, 2}, {"  metro 1", 9, 1},
    };
    for (const Case &c : cases) {
        long start = -1;
        EXPECT_EQ(autocomplete_tokenmode(c.text, c.caret, &start), c.mode) << c.text << " " << c.caret;
    }
    long start = 0;
    autocomplete_tokenmode("  metro 1", 9, &start);
    // Start is 2, the first letter of "metro" after two blanks, although the caret at 9 is in the
    // argument.
    EXPECT_EQ(start, 2);
    long s = 0, e = 0;
    char *out = autocomplete_replacename("delay", "  metro 100 200", &s, &e);
    // The leading blanks vanish and the arguments stay. Both ends of the selection are 5, the
    // length of "delay", so it is empty and sits right after the new name.
    EXPECT_STREQ(out, "delay 100 200");
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 5);
    sysmem_freeptr(out);
    out = autocomplete_replacename("delay", "met", &s, &e);
    EXPECT_STREQ(out, "delay");
    sysmem_freeptr(out);
}

TEST_F(Autocompletion, DocumentedArgumentsAndSettableAttributes)
{
    long n = 0;
    t_autocomplete_arginfo *args = nullptr;
    EXPECT_EQ(autocomplete_argumentinfo(sym("box"), sym("zdocumented"), &n, &args), 2);
    ASSERT_EQ(n, 2);
    // The arguments' order is left open: the loop finds each one by name. A missing type must
    // arrive as an empty string, not null.
    std::vector<std::string> names = {args[0].name->name, args[1].name->name};
    for (long i = 0; i < n; i++) {
        if (std::string(args[i].name->name) == "interval") {
            EXPECT_STREQ(args[i].type, "float");
            EXPECT_EQ(args[i].optional, 1);
        } else {
            EXPECT_STREQ(args[i].type, "");
        }
    }
    autocomplete_freearginfo(n, args);
    t_autocomplete_attrinfo *attrs = nullptr;
    // Of three documented attributes two are returned: set 0 excludes "readonly", while "name",
    // without a set key, counts as settable.
    EXPECT_EQ(autocomplete_attributeinfo(sym("zdocumented"), &n, &attrs), 2);
    for (long i = 0; i < n; i++)
        EXPECT_STRNE(attrs[i].name->name, "readonly");
    autocomplete_freeattrinfo(n, attrs);
    // Undocumented: nothing.
    EXPECT_EQ(autocomplete_attributeinfo(sym("nosuch"), &n, &attrs), 0);
    EXPECT_EQ(attrs, nullptr);
}

} // namespace
