// The search language: the status filter, search texts compiled to the
// condition texts the browser relies on (shown with their bound values put
// back in place), the optimiser's regrouping and normalised text, and the
// compiled searches run against an in-memory file table, including texts
// made to break out of their values.
#include "browser/search/search_internal.h"
#include "browser/search/searchlang.h"

#include "kiv.h"
#include "kiv_db.h"
#include "kiv_linklist.h"
#include "kiv_string.h"
#include "support/file_table.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using kivtest::inline_values;

// The outcome of one compiled search. The other fields are filled even when rc reports an error,
// so a test that expects success has to look at rc or at the condition.
struct Compiled {
    t_kiv_err rc;
    std::string condition; // values in place
    std::string order;
    int32_t limit;
    bool factory;
};

// Runs the compiler's steps one by one: text to tokens, the optimiser if asked for, then tokens to
// a condition with its values kept apart. Without the optimiser a test sees the terms as they were
// typed.
Compiled compile(const char *text, bool optimise = false)
{
    t_linklist *tokens = unibrowser_search_searchstring_to_tokenlist(text);
    if (optimise) {
        t_string *norm = string_new("");
        // The optimiser regroups the token list in place, so the parser below works on its result.
        // The normalised text is not needed here.
        unibrowser_search_optimize(tokens, norm, nullptr, nullptr);
        object_free(norm);
    }
    t_unibrowser_queryinfo q(tokens, false);
    const t_kiv_err rc = unibrowser_search_parse_do(q, tokens, nullptr);
    // inline_values puts each bound value back at its placeholder, so that the tests can compare
    // one readable text. The search itself keeps condition and values separate.
    Compiled c{rc, inline_values(q.condition, q.params), q.order, q.limit, q.includefactory};
    object_free(tokens);
    return c;
}

// Returns the search text as the optimiser rewrites it. If elements is given, the optimiser also
// files the terms there by key; null leaves that out.
std::string normalised(const char *text, t_dictionary *elements = nullptr)
{
    t_linklist *tokens = unibrowser_search_searchstring_to_tokenlist(text);
    t_string *norm = string_new("");
    unibrowser_search_optimize(tokens, norm, elements, nullptr);
    std::string s = string_getptr(norm);
    // Drops the last character, the blank that follows the last term. An empty result is left
    // alone, since pop_back on an empty string is undefined.
    if (!s.empty())
        s.pop_back();
    object_free(norm);
    object_free(tokens);
    return s;
}

// ---------------------------------------------------------------- open projects

struct t_fakeproject {
    // The object header must stay the first member: the object system handles the project through
    // a pointer to it.
    t_object ob;
    // Found through the "name" attribute, which is registered with this member's offset.
    t_symbol *name;
};

// Makes an object that has nothing but the "name" attribute the status filter reads. The class is
// built and registered on the first call and reused after that; the caller owns the object and
// here hands it to the list.
t_object *fake_project(const char *name)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("fakeproject", nullptr, nullptr, sizeof(t_fakeproject), nullptr, 0);
        class_addattr(k, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(t_fakeproject, name))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *p = static_cast<t_fakeproject *>(object_alloc(c));
    p->name = gensym(name);
    return &p->ob;
}

TEST(FileTable, StatusFilterAdmitsOpenProjectsOnly)
{
    t_symbol *open = gensym("##currently_open_projects##");
    // With no list on the symbol, only rows with an empty status are let through.
    open->thing = nullptr;
    EXPECT_EQ(unibrowser_search_statusfilter(),
              "(_filename IS NOT NULL AND (_status IS '') AND _kind NOT IN ('folder', 'application')");

    // The filter finds the open projects through the list that hangs on the symbol. Each of them
    // adds one more status that is let in, here 'project:A' and 'project:B'.
    t_linklist *projects = linklist_new();
    linklist_append(projects, fake_project("A"));
    linklist_append(projects, fake_project("B"));
    open->thing = reinterpret_cast<t_object *>(projects);
    EXPECT_EQ(
        unibrowser_search_statusfilter(),
        "(_filename IS NOT NULL AND (_status IS '' OR _status IS 'project:A' OR _status IS 'project:B') "
        "AND _kind NOT IN ('folder', 'application')");
    // This call appends the project parts alone. They begin with " OR", so they only make sense
    // behind a condition that is already there.
    t_string *s = string_new("");
    unibrowser_search_addprojectstatus(s);
    EXPECT_STREQ(string_getptr(s), " OR _status IS 'project:A' OR _status IS 'project:B'");
    object_free(s);
    // Cleared before the list is freed, or a later status filter would read freed memory.
    open->thing = nullptr;
    object_free(projects);
}

// ---------------------------------------------------------------- compiled texts

const char *const k_drums =
    "((_filename LIKE 'drums%' ) OR (_name LIKE 'drums%'  OR (_filename LIKE '%drums%' ) OR (_name LIKE "
    "'%drums%' ) OR (_tags LIKE 'drums%' OR _tags LIKE '% drums%' ) OR (_desc LIKE 'drums%' OR _desc LIKE "
    "'% drums%' OR _desc LIKE '%.drums%' OR _desc LIKE '%-drums%' OR _desc LIKE '%\\_drums%' ESCAPE '\\'))) ";

TEST(SearchLanguage, KeylessWordsByLength)
{
    // Five characters are enough for the full form: the text is looked for anywhere in the file
    // name and name, and at word starts in tags and description.
    EXPECT_EQ(compile("drums").condition, k_drums);
    // Two characters: word starts over file name and name only. The part
    // after an underscore carries its escape clause, or the backslash
    // would be read as itself.
    EXPECT_EQ(
        compile("dr").condition,
        "((_filename LIKE 'dr%' ) OR (_name LIKE 'dr%'  OR _filename LIKE '% dr%' OR _filename LIKE '%.dr%' "
        "OR _filename LIKE '%-dr%' OR _filename LIKE '%\\_dr%' ESCAPE '\\' OR _name LIKE '% dr%' OR _name "
        "LIKE '%.dr%' OR _name LIKE '%-dr%' OR _name LIKE '%\\_dr%' ESCAPE '\\')) ");
    // A single character is matched only against the start of the file name and the name.
    EXPECT_EQ(compile("d").condition, "((_filename LIKE 'd%' ) OR (_name LIKE 'd%' )) ");
}

TEST(SearchLanguage, WildcardsAreEscapedUnderTheEscapeClause)
{
    // In LIKE an underscore stands for any one character. It is escaped with a backslash, which
    // counts as an escape only where the pattern carries the ESCAPE clause, so each pattern with
    // the text needs its own.
    const std::string c = compile("a_b").condition;
    EXPECT_NE(c.find("(_filename LIKE 'a\\_b%' ESCAPE '\\' ) OR "), std::string::npos) << c;
    EXPECT_NE(c.find("'%a\\_b%' ESCAPE '\\' "), std::string::npos) << c; // four characters: contains parts
    // A text without wildcards has no ESCAPE clause on its plain patterns.
    EXPECT_EQ(compile("ab").condition.find("((_filename LIKE 'ab%' ) OR (_name LIKE 'ab%'  OR"), 0u);
    // Both "%" and the backslash get a backslash in front: the five characters 50%\x become
    // 50\%\\x.
    EXPECT_EQ(searchlang_escape_like("50%\\x"), "50\\%\\\\x");
    EXPECT_EQ(searchlang_escape_quotes("it's"), "it''s");
}

TEST(SearchLanguage, KindsWithAndWithoutTheOptimiser)
{
    // Two kinds are joined with OR although no operator was typed, since a row has one kind and
    // AND would never match.
    EXPECT_EQ(compile("kind:audio kind:video").condition,
              " ((_kind IS 'audiofile') OR (_kind IS 'moviefile') ) ");
    // The optimiser merges terms of the same key into one group with the later one in front. The
    // next line shows that they needn't be neighbours: the group takes the place of the first, and
    // "drums" follows.
    EXPECT_EQ(normalised("kind:audio kind:video"), "kind:(video OR audio)");
    EXPECT_EQ(normalised("kind:audio drums kind:video"), "kind:(video OR audio) drums");
    const std::string c = compile("kind:audio kind:video", true).condition;
    // Same meaning as the condition above. The added brackets and blanks come from the group that
    // the optimiser made.
    EXPECT_EQ(c, "  (  ((_kind IS 'moviefile') OR (_kind IS 'audiofile') )  ) ");
    // One kind word can stand for several stored kinds, and a NOT then turns the whole list
    // around.
    EXPECT_EQ(compile("NOT kind:code").condition, " ((_kind NOT IN ('java', 'javascript')) ) ");
    // This kind is a family of names with a common start, so it becomes a pattern, and its
    // underscore has to be escaped like one from the user.
    EXPECT_EQ(compile("kind:vekobject").condition, " ((_kind LIKE 'vekobject\\_%' ESCAPE '\\') ) ");
    // An unknown kind word is a value, not SQL.
    EXPECT_EQ(compile("kind:patcher").condition, " ((_kind IS 'patcher') ) ");
}

TEST(SearchLanguage, KeysFlagsOrderAndLimit)
{
    // The word NULL means "no package", which a row can store as a null or as an empty string.
    const Compiled pkg = compile("package:NULL");
    EXPECT_EQ(pkg.condition, " ((_package IS NULL OR _package IS '') ) ");
    // Asking by package or path also brings in the application's own content, which other searches
    // hide; a kind alone doesn't do so.
    EXPECT_TRUE(pkg.factory);
    EXPECT_FALSE(compile("kind:audio").factory);
    EXPECT_TRUE(compile("path:loops").factory);

    // One key sets three things: the newest rows come first, the number becomes the limit, and
    // rows from before the build date stored in the database are shut out. The date condition goes
    // behind the word, although it was typed first.
    const Compiled recent = compile("lastadded:20 drums");
    EXPECT_EQ(recent.order, "_added DESC");
    EXPECT_EQ(recent.limit, 20);
    EXPECT_EQ(recent.condition,
              std::string(k_drums) +
                  " AND  (_added > (SELECT _value from _environment WHERE _key IS 'builddate')) ");

    // Dates are stored as text and compared as text, so month and day must be padded: 2020/1/5
    // becomes 2020-01-05. Unpadded, "2020-1-5" would sort after "2020-01-31".
    EXPECT_EQ(compile("before:2020/1/5").condition, " (_modified < '2020-01-05') ");
    EXPECT_EQ(compile("after:2021-12-31").condition, " (_modified > '2021-12-31') ");
    // A date that can't be read makes the whole search fail and is not just left out.
    EXPECT_EQ(compile("before:soon").rc, -1);
    // Tags are stored as one text, so a tag is found at its start, after a blank or after a comma.
    EXPECT_EQ(compile("tag:loop").condition,
              " (_tags LIKE 'loop%' OR _tags LIKE '% loop%' OR _tags LIKE '%,loop%' ) ");
    EXPECT_EQ(compile("colour:red").rc, -1); // keys outside the table write nothing
}

TEST(SearchLanguage, TextsThatCompileAlike)
{
    // Pairs of texts that must give the same condition: a bracket without its partner is ignored,
    // and brackets around a single word add nothing.
    const struct {
        const char *a, *b;
    } k_same[] = {
        {"a OR NOT b", "a AND NOT b"}, // the NOT mark wins
        {"(a", "a"},
        {"a)", "a"},
        {"(drums)", "drums"},
        {"NOT drums", "drums"},
    };
    for (const auto &c : k_same)
        EXPECT_EQ(compile(c.a).condition, compile(c.b).condition) << c.a;
    // An operator counts only as a whole word, so the AND at the start of ANDROID remains part of
    // the text.
    EXPECT_NE(compile("ANDROID").condition.find("'ANDROID%'"), std::string::npos);
    // A key in front of brackets applies to each word inside them, and "name" covers both the file
    // name and the name column.
    const std::string names = compile("name:(kick snare)").condition;
    EXPECT_NE(names.find("_filename LIKE 'kick%'"), std::string::npos);
    EXPECT_NE(names.find("_name LIKE '%-snare%'"), std::string::npos);
    // With no term to look for there is no condition, and that is reported as an error, so an
    // empty text never turns into a search for everything.
    EXPECT_EQ(compile("").rc, -1);
    EXPECT_EQ(compile("AND OR NOT").rc, -1);
}

TEST(SearchLanguage, ElementsNameEachTermsKey)
{
    t_dictionary *e = dictionary_new();
    // Terms are filed under the name of their column ("tag:" becomes "tags"), and words without a
    // key go under "other".
    normalised("tag:loop kind:audio drums NOT tag:old", e);
    EXPECT_EQ(dictionary_keys_in_order(e), (std::vector<std::string>{"tags", "kind", "other"}));
    long ac = 0;
    t_atom *av = nullptr;
    dictionary_getatoms(e, gensym("tags"), &ac, &av);
    // One value and not two: "old" stands behind a NOT and is left out of the elements.
    ASSERT_EQ(ac, 1);
    EXPECT_STREQ(atom_getsym(av)->name, "loop");
    object_free(e);
}

TEST(SearchLanguage, UnbalancedAndHugeTextsStayBounded)
{
    // Each third word opens a bracket that is never closed, so 10000 words leave 3334 groups open.
    // The compiler has to accept the text all the same.
    std::string many;
    for (int i = 0; i < 10000; i++)
        many += (i % 3 ? "w" : "(x") + std::to_string(i) + " ";
    std::string sql, optimized;
    std::vector<std::string> params;
    t_dictionary *e = dictionary_new();
    EXPECT_EQ(unibrowser_search_buildquery(many.c_str(), sql, params, optimized, e), 0);
    object_free(e);
    // A word is cut to 2047 characters before it becomes a value: 2047 must be found in the
    // condition, 2048 must not.
    const std::string longword(5000, 'z');
    const Compiled c = compile(longword.c_str());
    EXPECT_NE(c.condition.find("'" + std::string(2047, 'z') + "%'"), std::string::npos);
    EXPECT_EQ(c.condition.find(std::string(2048, 'z')), std::string::npos);
}

// ---------------------------------------------------------------- against a file table

class FileTableDatabase : public ::testing::Test
{
  protected:
    // The database layer is started once, before the first test opens a database.
    static void SetUpTestSuite() { db_init(); }
    void SetUp() override
    {
        // Without open projects the status filter lets in only rows with an empty status, which is
        // what the rows below have.
        gensym("##currently_open_projects##")->thing = nullptr;
        ASSERT_EQ(db_open(gensym("filetable"), nullptr, &db), 0);
        ASSERT_EQ(kivtest::make_file_table(db), 0);
        // The rows differ just where a search could go wrong: "axb" would match "a_b" if the
        // underscore were a wildcard, "it's" holds a quote, the folder is tagged "drums" but must
        // not be found, and the path of "kick.wav" marks it as the application's own content.
        const char *rows[][7] = {
            // filename, name, path, kind, tags, added, modified
            {"drums.aif", "drums", "/home/u/loops", "audiofile", "loop, beat", "2024-02-01 00:00:00",
             "2023-05-05 00:00:00"},
            {"it's.kivpat", "it's", "/home/u", "patcher", "", "2023-01-01 00:00:00", "2019-01-01 00:00:00"},
            {"a_b.txt", "a_b", "/home/u", "textfile", "", "2023-01-01 00:00:00", "2023-01-01 00:00:00"},
            {"axb.txt", "axb", "/home/u", "textfile", "", "2023-01-01 00:00:00", "2023-01-01 00:00:00"},
            {"loops", "loops", "/home/u", "folder", "drums", "2023-01-01 00:00:00", "2023-01-01 00:00:00"},
            {"kick.wav", "kick", "VLU:/media", "audiofile", "", "2023-01-01 00:00:00", "2023-01-01 00:00:00"},
        };
        for (const auto &r : rows) {
            const char *v[] = {r[0], r[1], r[2], r[3], r[4], r[5], r[6]};
            ASSERT_EQ(db_query_bound(db, nullptr,
                                     "INSERT INTO _things (_filename, _name, _path, _kind, _tags, _added, "
                                     "_modified, _desc, _status) VALUES (?, ?, ?, ?, ?, ?, ?, '', '')",
                                     7, v),
                      0);
        }
    }
    void TearDown() override { db_close(&db); }

    // The full search's SQL run here: the names found, or "error".
    std::vector<std::string> search(const char *text)
    {
        std::string sql, optimized;
        std::vector<std::string> params;
        t_dictionary *e = dictionary_new();
        const t_kiv_err rc = unibrowser_search_buildquery(text, sql, params, optimized, e);
        object_free(e);
        // A refused search gives an empty list, just like one that finds nothing; "error" appears
        // only when SQL was built and the database rejected it.
        if (rc != 0)
            return {};
        return kivtest::run_bound(db, sql, params);
    }
    // Counts the table's rows, with -1 for a failed query, so a missing table can't be taken for
    // an empty one.
    long rows()
    {
        t_db_result *r = nullptr;
        if (db_query(db, &r, "SELECT count(*) FROM _things") != 0 || !r)
            return -1;
        const long n = db_result_long(r, 0, 0);
        object_free(r);
        return n;
    }
    t_database *db = nullptr;
};

TEST_F(FileTableDatabase, CompiledSearchesAreValidSqlAndFindTheirRows)
{
    using V = std::vector<std::string>;
    // Among the less obvious cases, "lastadded:5" finds only the row added after the build date,
    // and "kick snare" in brackets finds nothing because both words are required, while the OR
    // form finds "kick.wav".
    const struct {
        const char *text;
        V want;
    } k_cases[] = {
        {"drums", {"drums.aif"}},      // not the folder, whatever the text
        {"kind:audio", {"drums.aif"}}, // the application's own content is hidden
        {"kind:audio factory:true", {"drums.aif", "kick.wav"}},
        {"a_b", {"a_b.txt"}}, // the underscore is itself, not any character
        {"it's", {"it's.kivpat"}},
        {"tag:beat", {"drums.aif"}},
        {"lastadded:5", {"drums.aif"}},
        {"before:2020/1/1", {"it's.kivpat"}},
        {"kind:(video OR audio) NOT drums", {}},
        {"recent:true", {}},
        {"name:(kick OR snare) factory:true", {"kick.wav"}},
        {"name:(kick snare) factory:true", {}},
        {"kind:other", {}},
    };
    for (const auto &c : k_cases)
        EXPECT_EQ(search(c.text), c.want) << c.text;
}

TEST_F(FileTableDatabase, LongAndDeepSearchesStayWithinTheDatabasesLimits)
{
    // Two extremes: 10000 words with a NOT before each odd one, and 2000 nested brackets around
    // one word. A refusal is acceptable for them, SQL that the database rejects is not.
    std::string many, deep(2000, '(');
    for (int i = 0; i < 10000; i++)
        many += (i % 2 ? "NOT w" : "w") + std::to_string(i) + " ";
    deep += "drums" + std::string(2000, ')');
    for (const std::string &text : {many, deep, std::string(5000, '(') + "a b c" + "kind:audio"}) {
        const auto got = search(text.c_str());
        EXPECT_TRUE(got.empty() || got.front() != "error") << text.substr(0, 40);
    }
    // The balanced brackets change nothing: the result is that of "drums" alone.
    EXPECT_EQ(search(deep.c_str()), std::vector<std::string>{"drums.aif"});
}

TEST_F(FileTableDatabase, NestedParenthesesAndControlBytesCompileToSqlThatRunsOrAreRefused)
{
    // Found by the fuzzer: nested parentheses, control bytes and a trailing
    // "NOT#" compiled to SQL the database refused.
    // (kept as "refused-sql" in the fuzzer's corpus)
    const std::string found(
        "\x24\x28\x87\x28\x87\x28\x1f\x28\x28\x87\x28\x1f\x1f\x28\x28\x85\x28\x1f\x28\x61\x61\x64\xa8\x28"
        "\x1f\x1f\x28\x28\x87\x28\x64\xa8\x28\x1f\x1f\x28\x85\x28\x1f\x28\x61\x61\x64\xa8\x28\x1f\x1f\x28"
        "\x28\x87\x87\x28\x1f\x28\x28\x87\x29\x1f\x1f\x2a\x28\x85\x28\x1f\x28\x61\x61\x64\xa8\x28\x1f\x1f"
        "\x28\x28\x30\x87\x28\x64\xa8\x28\x1f\x28\x64\xa8\x28\x1f\x1f\x28\x87\x28\x1f\x28\x4e\x4f\x54\x23",
        96);
    // The short texts leave an operator without its operand: at the end, alone in a group, before
    // a closing bracket or doubled.
    for (const std::string &text :
         {found, std::string("(a) NOT"), std::string("(NOT)"), std::string("a (OR) b"),
          std::string("((a ) NOT# )"), std::string("NOT NOT a")}) {
        std::string sql, optimized;
        std::vector<std::string> params;
        t_dictionary *e = dictionary_new();
        const t_kiv_err rc = unibrowser_search_buildquery(text.c_str(), sql, params, optimized, e);
        object_free(e);
        // Being refused is a valid outcome. What counts is that any SQL handed back can be run.
        if (rc != 0)
            continue;
        const auto got = kivtest::run_bound(db, sql, params);
        std::string said;
        // Adds the console's messages to the failure text, so that the database's own reason is
        // shown.
        for (const auto &r : console_rows())
            said += r.text + "\n";
        EXPECT_TRUE(got.empty() || got.front() != "error") << said;
    }
}

TEST_F(FileTableDatabase, HostileTextsStayValues)
{
    // Each text tries to leave its value by closing a quote or bracket, starting another statement
    // or adding a condition. The one with a zero byte ends there as a C string, so only
    // "kind:audio" reaches the search.
    const char *k_hostile[] = {
        "'); DROP TABLE _things; --",
        "kind:'); DROP TABLE _things; --",
        "package:x'); DELETE FROM _things; --",
        "tag:\"; DELETE FROM _things; \"",
        "path:%' OR 1=1 --",
        "name:(a';b\\\\c)",
        "text:''''",
        "collection:x'@user",
        "before:1;DROP",
        "lastadded:1;DROP TABLE _things",
        "kind:audio\0'); DROP TABLE _things; --",
    };
    for (const char *t : k_hostile) {
        const auto got = search(t);
        EXPECT_TRUE(got.empty() || got.front() != "error") << t;
    }
    // The six rows from SetUp are still there, so none of the DELETE or DROP texts was run.
    EXPECT_EQ(rows(), 6);
    // A wildcard typed by the user matches only itself.
    EXPECT_EQ(search("path:%"), std::vector<std::string>{});
}

TEST_F(FileTableDatabase, TheSearchIndexFindsTheRowsOfTheScan)
{
    // Adds what an index and a LIKE scan could treat differently: capitals, words joined by "_" or
    // "-", letters outside ASCII and quotes. The last two rows are there to be renamed and deleted
    // below.
    const char *more[][4] = {
        // filename, name, tags, desc
        {"DRUMS Loop.wav", "DRUMS Loop", "Beat", "hits.drums"},
        {"Kick_Drum.aif", "Kick_Drum", "", ""},
        {"snare-roll.aif", "snare-roll", "loop,snare", "a roll-drums of a snare"},
        {"\xc3\x9cn drüms.aif", "\xc3\x9cn drüms", "drüms", "\xc3\x9c"},
        {"\"quoted\".txt", "\"quoted\" name", "", "x_drums"},
        {"old name.txt", "old name", "", ""},
        {"gone drums.txt", "gone drums", "", ""},
    };
    for (const auto &r : more) {
        const char *v[] = {r[0], r[1], r[2], r[3]};
        ASSERT_EQ(
            db_query_bound(db, nullptr,
                           "INSERT INTO _things (_filename, _name, _tags, _desc, _path, _kind, _status, "
                           "_added, _modified) VALUES (?, ?, ?, ?, '/home/u', 'audiofile', '', "
                           "'2023-01-01 00:00:00', '2023-01-01 00:00:00')",
                           4, v),
            0);
    }
    // The index follows the table's changes.
    ASSERT_EQ(
        db_query(
            db, nullptr,
            "UPDATE _things SET _filename = 'new kick.txt', _name = 'new kick' WHERE _name = 'old name'"),
        0);
    ASSERT_EQ(db_query(db, nullptr, "DELETE FROM _things WHERE _name = 'gone drums'"), 0);
    // Turns two columns to NULL, which index and scan have to handle alike.
    ASSERT_EQ(
        db_query(db, nullptr, "UPDATE _things SET _tags = NULL, _desc = NULL WHERE _name = 'Kick_Drum'"), 0);

    // The look-up exactly as buildquery writes it. The scan is made by finding this text in the
    // SQL, so it must be changed together with the builder, or the comparison below would run the
    // same query twice.
    const std::string index = "_id IN (SELECT rowid FROM _things_search WHERE _things_search MATCH ?)";
    const struct {
        const char *text;
        bool indexed; // whether the database reads the index for it
    } k_cases[] = {
        {"drums", true},
        {"DRUMS", true},
        {"rum", true},
        {"rums loop", true},
        {"dr", false}, // too short for the index: the scan answers
        {"d", false},
        {"a_b", true},
        {"it's", true},
        {"\"quoted\"", true},
        {"drüms", true},
        {"\xc3\x9c", false},
        {"dr\xff\xfems", false}, // not UTF-8
        {"name:(kick OR snare)", true},
        {"name:kick factory:true", true},
        {"tag:beat", true},
        {"tag:loop", true},
        {"kind:audio drums", true},
        {"drums OR kick", true},
        {"(drums OR kick) NOT tag:loop", true},
        {"NOT drums", false}, // a NOT turns a missing text into a match
        {"drums NOT (kick OR tag:loop)", true},
        {"drums OR tag:lo", true},
        {"name:(kick OR (snare roll))", true},
        {"(drums OR (kick snare))", true},
        {"(drums kind:audio) OR roll", true},
        {"(kick OR NOT drums)", true},
        // Alternatives as deep as groups go, read from the index at the top.
        {"(drums OR (kick OR (snare OR (roll OR (loop OR (beat OR (hits OR (tom OR (hat OR (ride OR "
         "crash))))))))))",
         true},
        {"lastadded:5 drums", true},
        {"path:home drums", true},
    };
    for (const auto &c : k_cases) {
        std::string sql, optimized;
        std::vector<std::string> params;
        t_dictionary *e = dictionary_new();
        ASSERT_EQ(unibrowser_search_buildquery(c.text, sql, params, optimized, e), 0) << c.text;
        object_free(e);
        // The same search with every index look-up taken out: a scan of the
        // table, with the same values in the same places.
        std::string scan = sql;
        // The replacement keeps one placeholder, so the number and order of the values stay right,
        // and it is true for any bound text. It doesn't contain the text searched for, so the loop
        // ends.
        for (size_t at; (at = scan.find(index)) != std::string::npos;)
            scan.replace(at, index.size(), "? IS NOT NULL");
        // Without an order the database may give them in another.
        auto want = kivtest::run_bound(db, scan, params), got = kivtest::run_bound(db, sql, params);
        // Checked before comparing, since two failed runs would also be equal.
        ASSERT_TRUE(want.empty() || want.front() != "error") << c.text;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.text;

        bool read = false;
        // Column 3 of SQLite's query plan holds the description of a step. One step that reads the
        // search table is enough to show that the index was used.
        for (const std::string &step : kivtest::run_bound(db, "EXPLAIN QUERY PLAN " + sql, params, 3))
            read = read || step.find("_things_search VIRTUAL TABLE") != std::string::npos;
        EXPECT_EQ(read, c.indexed) << c.text;
    }
}

TEST_F(FileTableDatabase, PlaceholdersAndValuesMustMatch)
{
    // The number of values must equal the number of placeholders: too few and too many are both
    // refused, and only the matching call runs.
    const char *one[] = {"x"};
    EXPECT_EQ(db_query_bound(db, nullptr, "SELECT ?, ?", 1, one), -1);
    EXPECT_EQ(db_query_bound(db, nullptr, "SELECT 1", 1, one), -1);
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query_bound(db, &r, "SELECT ?", 1, one), 0);
    EXPECT_STREQ(db_result_string(r, 0, 0), "x");
    object_free(r);
    // The facade has no index: every search answers nothing.
    EXPECT_EQ(kivdb_query_bound(&r, "SELECT ?", 1, one), -1);
    EXPECT_EQ(r, nullptr);
}

TEST_F(FileTableDatabase, DamagedOrLockedDatabaseFilesAreReported)
{
    const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    // The process id in the name keeps test runs that go on at the same time apart.
    const std::string damaged = dir + "/kiv_damaged_" + std::to_string(getpid()) + ".db";
    FILE *f = std::fopen(damaged.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("this is not a database file, only some text long enough to be read as one", f);
    std::fclose(f);
    t_database *bad = nullptr;
    console_rows();
    // Both outcomes are allowed here: SQLite reads a file's header only when it first needs it, so
    // opening a damaged file can succeed. The first query must then fail and leave the result
    // null.
    if (db_open(gensym("damaged"), damaged.c_str(), &bad) == 0 && bad) {
        t_db_result *r = nullptr;
        EXPECT_EQ(db_query(bad, &r, "SELECT * FROM _things"), -1);
        EXPECT_EQ(r, nullptr);
        db_close(&bad);
    }
    std::remove(damaged.c_str());

    // A second connection that holds the write lock: the other's write fails
    // and says so, nothing is half written.
    const std::string shared = dir + "/kiv_locked_" + std::to_string(getpid()) + ".db";
    t_database *a = nullptr, *b = nullptr;
    ASSERT_EQ(db_open(gensym("locka"), shared.c_str(), &a), 0);
    ASSERT_EQ(db_open(gensym("lockb"), shared.c_str(), &b), 0);
    ASSERT_EQ(db_query(a, nullptr, "CREATE TABLE t (x TEXT)"), 0);
    // The exclusive transaction keeps the lock until the COMMIT below, so the insert of the other
    // connection falls inside it and has to fail.
    ASSERT_EQ(db_query(a, nullptr, "BEGIN EXCLUSIVE"), 0);
    EXPECT_EQ(db_query(b, nullptr, "INSERT INTO t VALUES ('b')"), -1);
    ASSERT_EQ(db_query(a, nullptr, "COMMIT"), 0);
    t_db_result *r = nullptr;
    // Read through the connection whose insert failed: a count of 0 shows that the row was neither
    // written nor held back until the lock was gone.
    ASSERT_EQ(db_query(b, &r, "SELECT count(*) FROM t"), 0);
    EXPECT_EQ(db_result_long(r, 0, 0), 0);
    object_free(r);
    // Both connections are closed before the file they share is removed.
    db_close(&a);
    db_close(&b);
    std::remove(shared.c_str());
}

} // namespace
