// Completion of the word being typed (earlier terms kept and quoted again,
// file names, tags, collection names), the snippet search's SQL, and one
// snippet file's dictionary; the SQL is also run against a file table.
#include "browser/search/search_internal.h"
#include "browser/search/searchlang.h"

#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_db.h"
#include "kiv_folder.h"
#include "support/file_table.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Tests the SQL built for search-as-you-type in two ways: as text, with the bound values written
// into it, and as rows, by running it on a small file table. Each test gets a new table of two
// rows in SetUp and closes it in TearDown, while the classes and the database are set up once for
// the suite. Builders return a code, the SQL and its parameters apart, so a typed quote or
// wildcard can be followed from the input to the rows. The collection and snippet file tests also
// write real files under the scratch folder.
std::string inlined(const std::string &sql, const std::vector<std::string> &params)
{
    return kivtest::inline_values(sql, params);
}

class Completion : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        collection_initclass();
        unibrowser_search_initclass();
        db_init();
    }
    void SetUp() override
    {
        // Symbols are shared by the whole process, so an object bound to this one earlier would
        // still be found by a later test.
        gensym("##currently_open_projects##")->thing = nullptr;
        ASSERT_EQ(db_open(gensym("completion"), nullptr, &db), 0);
        ASSERT_EQ(kivtest::make_file_table(db), 0);
        // The doubled quote is SQL for a single one, so the second file is it's.kivsnip. Its _refs
        // value has a colon on both sides of the word, which is the form the snippet search looks
        // for.
        ASSERT_EQ(
            db_query(db, nullptr,
                     "INSERT INTO _things (_filename, _name, _kind, _tags, _status, _path, _refs) VALUES "
                     "('drums.aif', 'drums', 'audiofile', 'Loop, drum kit', '', '/u', ''), "
                     "('it''s.kivsnip', 'it''s', 'snippetfile', '', '', '/u', ':metro:')"),
            0);
    }
    void TearDown() override { db_close(&db); }

    struct Built {
        t_kiv_err rc;
        std::string sql, word;
        std::vector<std::string> params;
    };
    // Keeps the return code beside the strings, since sql, params and word form a usable query
    // only when rc is 0.
    Built complete(long mode, const char *text)
    {
        Built b;
        b.rc = unibrowser_search_autocomplete_buildquery(mode, text, b.sql, b.params, b.word);
        return b;
    }
    // Gives the first column of each row: a select of _filename, _desc and _kind comes back as
    // just "drums.aif". A statement that fails gives the single string "error".
    std::vector<std::string> run(const std::string &sql, const std::vector<std::string> &params)
    {
        return kivtest::run_bound(db, sql, params);
    }
    t_database *db = nullptr;
};

TEST_F(Completion, EarlierTermsStayAndTheLastWordCompletes)
{
    // The comma ends the first term. Only "dr" is completed, while kind:audio becomes a further
    // condition on the rows.
    const Built b = complete(0, "kind:audio, dr");
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.word, "dr");
    const std::string sql = inlined(b.sql, b.params);
    // Position 0 pins the start of the SQL and leaves its tail to the checks below. The word may
    // begin the name or follow a space, hyphen, dot or underscore; the underscore is escaped
    // because a bare one in LIKE matches any character.
    EXPECT_EQ(
        sql.find("SELECT _filename, _desc, _kind FROM _things WHERE (_filename IS NOT NULL AND (_status IS "
                 "'') AND _kind NOT IN ('folder', 'application')) AND (_filename LIKE 'dr%'  OR "
                 "_filename LIKE '% dr%' OR _filename LIKE '%-dr%' OR _filename LIKE '%.dr%' OR _filename "
                 "LIKE '%\\_dr%' ESCAPE '\\') AND ("),
        0u)
        << sql;
    EXPECT_NE(sql.find("(_kind IS 'audiofile')"), std::string::npos) << sql; // the earlier term
    EXPECT_NE(sql.find("_path NOT LIKE 'VLU:/%%'"), std::string::npos);      // no factory content
    EXPECT_EQ(run(b.sql, b.params), (std::vector<std::string>{"drums.aif"}));

    // A two-word value of an earlier term is quoted again, so it stays one term.
    const std::string quoted =
        inlined(complete(0, "text:two words, x").sql, complete(0, "text:two words, x").params);
    EXPECT_NE(quoted.find("_filtertext LIKE 'two words%'"), std::string::npos) << quoted;

    // Mode 1 completes tags, and the typed "Dru" is lowered to "dru". All tags of a file share one
    // column, so the word may begin it or follow a space or comma, as "drum" does in "Loop, drum
    // kit".
    const Built tags = complete(1, "Dru");
    EXPECT_EQ(inlined(tags.sql, tags.params)
                  .find("SELECT DISTINCT _tags FROM _things WHERE (_tags LIKE 'dru%' OR "
                        "_tags LIKE '% dru%' OR _tags LIKE '%,dru%' ) AND ("),
              0u);
    // Empty text and text of separators alone leave no word to complete, and 7 is not a known
    // mode; each is refused with -1.
    EXPECT_EQ(complete(0, "").rc, -1);
    EXPECT_EQ(complete(0, ",,").rc, -1);
    EXPECT_EQ(complete(7, "x").rc, -1);
}

TEST_F(Completion, CompletedQueriesAreValidSql)
{
    // Wildcards, quotes, a statement end and an unclosed parenthesis all have to come out as
    // values or be refused, never as broken SQL.
    for (const char *t : {"kind:audio, dr", "drum", "a_b, 50%", "it's, x'); DROP TABLE _things; --",
                          "lastadded:3, d", "(a, b"}) {
        for (long mode : {0L, 1L}) {
            const Built b = complete(mode, t);
            if (b.rc == 0) {
                EXPECT_NE(run(b.sql, b.params), std::vector<std::string>{"error"}) << t << " mode " << mode;
            }
        }
    }
    // Both rows are still there, so the DROP TABLE text was handled as a search word and did not
    // run.
    EXPECT_EQ(run("SELECT count(*) FROM _things", {}), std::vector<std::string>{"2"});
}

TEST_F(Completion, CollectionNamesAgainstTheWordBeforeTheOwner)
{
    const std::string user =
        kivtest::scratch().root() + "/Documents/" + path_userkivfoldername() + "/collections";
    std::filesystem::create_directories(user);
    const int16_t folder = collection_userfolder(0);
    ASSERT_NE(folder, 0);
    t_atom a;
    atom_setsym(&a, gensym("x.wav"));
    // The word is compared without regard to case and may start any word of the name: "fav" finds
    // Favorites and My favs, but not Other.
    for (const char *name : {"Favorites", "My favs", "Other"}) {
        t_object *c = collection_new(gensym(name), COLLECTION_FILELIST, 1, &a);
        collection_write(c, folder);
        object_free(c);
    }
    t_dictionary *d = dictionary_new();
    // The result is 1 although two names match, so it is not a count of matches.
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(2, "kind:audio, fav@user", d), 1);
    t_object *result = nullptr;
    // The inner dictionary and the atoms are read while d is alive and are not freed on their own;
    // the names are copied out before d goes.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("sqlresult"), &result), 0);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<t_dictionary *>(result), gensym("collections"), &ac, &av),
              0);
    std::vector<std::string> names;
    for (long i = 0; i < ac; i++)
        names.emplace_back(atom_getsym(av + i)->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Favorites", "My favs"}));
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<t_dictionary *>(result), gensym("verdalune")));
    object_free(d);
    std::filesystem::remove_all(user);
}

TEST_F(Completion, SnippetSearchSql)
{
    std::string sql;
    std::vector<std::string> params;
    // The 1 asks for an exact match: the name equals the text, or the text stands between colons
    // in _refs.
    ASSERT_EQ(unibrowser_search_snippets_buildquery(0, "it's", 1, sql, params), 0);
    EXPECT_EQ(inlined(sql, params),
              "SELECT _filename, _path, _id, _meta FROM _things WHERE _kind IS 'snippetfile' "
              "AND _status IS '' AND ((_name IS 'it''s' OR _refs LIKE '%:it''s:%' ) )");
    EXPECT_EQ(run(sql, params), std::vector<std::string>{"it's.kivsnip"});

    // Without the exact flag the whole phrase is tried first and then each word, joined with OR,
    // so one matching word is enough.
    ASSERT_EQ(unibrowser_search_snippets_buildquery(0, "metro line", 0, sql, params), 0);
    const std::string two = inlined(sql, params);
    EXPECT_NE(two.find("((_name LIKE 'metro line%' OR _name LIKE '% metro line%' "), std::string::npos)
        << two;
    EXPECT_NE(two.find(" OR (_name LIKE 'metro%' "), std::string::npos) << two;
    EXPECT_NE(two.find(" OR (_name LIKE 'line%' "), std::string::npos) << two;
    EXPECT_EQ(run(sql, params), std::vector<std::string>{"it's.kivsnip"}); // by its reference to metro

    // A nonzero id selects by id alone and needs no text. With id 0 and empty text there is
    // nothing to search for, and the builder returns -1.
    ASSERT_EQ(unibrowser_search_snippets_buildquery(42, nullptr, 0, sql, params), 0);
    EXPECT_EQ(sql,
              "SELECT _filename, _path, _id, _meta FROM _things WHERE _kind IS 'snippetfile' AND _status IS "
              "'' AND (_id IS 42)");
    EXPECT_EQ(unibrowser_search_snippets_buildquery(0, "", 0, sql, params), -1);
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(unibrowser_search_snippets_dosearch(0, "metro", d, 0), -1); // the facade has no rows
    object_free(d);
}

TEST_F(Completion, SnippetDictionaryOfAFileWithoutSnippetInfo)
{
    const std::string dir = kivtest::fresh_folder("plain");
    kivtest::write_file(dir + "/plain.kivpat", "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }");
    kivtest::write_file(dir + "/snip.kivpat",
                        "{ \"patcher\" : { \"boxes\" : [ ], \"snippetinfo\" : { \"name\" : \"s\" } } }");
    EXPECT_EQ(unibrowser_search_getsnippetdictionary((dir + "/plain.kivpat").c_str()), nullptr);
    EXPECT_EQ(unibrowser_search_getsnippetdictionary((dir + "/missing.kivpat").c_str()), nullptr);
    // With snippet info the file table is asked, and has no row for it.
    EXPECT_EQ(unibrowser_search_getsnippetdictionary((dir + "/snip.kivpat").c_str()), nullptr);
}

} // namespace
