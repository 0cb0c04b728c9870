// The snippet category's owner: one owner per class namespace whose SQL,
// run against a file table, lists only that namespace's snippets and none
// of the built-in ones; the context menu's entry removes the file, and a
// dragged result is named by its full path.
#include "kernel/files/files_test_support.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "support/file_table.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Carries an integer at pointer width, so that it fills the same kind of slot as the pointers
// beside it in the untyped object_method calls.
void *L(long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// A browser that hands out one result.
struct t_fakebrowser {
    // Has to stay first: the browser is allocated, sent messages and freed as a t_object.
    t_object ob;
    t_dictionary *result;
};
// The index is ignored, so whichever row is asked for, the answer is the dictionary set at that
// moment.
void browser_getnthresult(t_fakebrowser *x, long, t_dictionary **out)
{
    *out = x->result;
}
t_fakebrowser *fake_browser()
{
    // The static initializer runs on the first call only, so the class is registered once per
    // process and later calls just allocate.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("fakesnippetbrowser", nullptr, nullptr, sizeof(t_fakebrowser), nullptr, 0);
        class_addmethod(k, as_method(browser_getnthresult), "getnthresult", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *b = static_cast<t_fakebrowser *>(object_alloc(c));
    // Set at once, so a lookup before the test supplies a result gives null and not leftover
    // memory.
    b->result = nullptr;
    return b;
}

class SnippetOwner : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        kivtest::scratch();
        collection_initclass();
        browsercategories_initclass();
        db_init();
    }
    void SetUp() override
    {
        ASSERT_EQ(db_open(gensym("snippets"), nullptr, &db), 0);
        ASSERT_EQ(kivtest::make_file_table(db), 0);
        // The typed rows belong to one namespace each, the untyped ones to box. The shipped row
        // has no type either, so only its VLU: path can keep it out of the box list.
        ASSERT_EQ(
            db_query(db, nullptr,
                     "INSERT INTO _things (_filename, _path, _kind, _status, _meta) VALUES "
                     "('plain.kivsnip', '/u/snippets', 'snippetfile', '', NULL), "
                     "('audio.kivsnip', '/u/snippets', 'snippetfile', '', '{ \"type\" : \"vekaudio\" }'), "
                     "('video.kivsnip', '/u/snippets', 'snippetfile', '', '{ \"type\" : \"vekglimra\" }'), "
                     "('shipped.kivsnip', 'VLU:/snippets/basics', 'snippetfile', '', NULL)"),
            0);
    }
    void TearDown() override { db_close(&db); }
    // The two messages take different arguments before the out pointer: one integer for basequery,
    // a search text and a null for query. If neither writes to it, the result is an empty string.
    static std::string sql_of(t_object *owner, const char *message)
    {
        char *sql = nullptr;
        if (std::string(message) == "basequery")
            object_method(owner, gensym("basequery"), L(0), &sql);
        else
            object_method(owner, gensym("query"), gensym(""), nullptr, &sql);
        return sql ? sql : "";
    }
    // Starts null, because TearDown runs even when an assertion in SetUp has failed.
    t_database *db = nullptr;
};

TEST_F(SnippetOwner, EachNamespaceSeesItsOwnSnippets)
{
    // Each want is the complete list, so an extra row fails as much as a missing one. With an
    // empty search text, query must list the same files as basequery.
    const struct {
        const char *ns;
        std::vector<std::string> want;
    } k_cases[] = {
        {"box", {"plain.kivsnip"}},
        {"dsp.vek", {"audio.kivsnip"}},
        {"vzt.vek", {"video.kivsnip"}},
    };
    for (const auto &c : k_cases) {
        t_object *owner = categoryowner_lookup(gensym("browser_snippet"), gensym(c.ns));
        ASSERT_TRUE(owner) << c.ns;
        for (const char *message : {"basequery", "query"})
            EXPECT_EQ(kivtest::run_bound(db, sql_of(owner, message), {}), c.want) << c.ns << " " << message;
    }
    EXPECT_NE(categoryowner_lookup(gensym("browser_snippet"), gensym("box")),
              categoryowner_lookup(gensym("browser_snippet"), gensym("dsp.vek")));
}

TEST_F(SnippetOwner, ContextMenuRemovesTheFileAndDragsNameTheFullPath)
{
    t_object *owner = categoryowner_lookup(gensym("browser_snippet"), gensym("box"));
    const std::string dir = kivtest::fresh_folder("mine");
    kivtest::write_file(dir + "/old.kivsnip", "{}");
    t_fakebrowser *browser = fake_browser();
    browser->result = dictionary_new();
    dictionary_appendsym(browser->result, gensym("filename"), gensym("old.kivsnip"));
    dictionary_appendsym(browser->result, gensym("displayname"), gensym("old"));
    t_dictionary *meta = dictionary_new();
    dictionary_appendstring(meta, gensym("path"), dir.c_str());
    dictionary_appenddictionary(browser->result, gensym("metadata"), reinterpret_cast<t_object *>(meta));

    t_symbol *name = nullptr;
    object_method(owner, gensym("getname"), browser, L(0), gensym("old.kivsnip"), &name);
    EXPECT_EQ(name, gensym((dir + "/old.kivsnip").c_str()));

    long count = 0;
    t_symbol **entries = nullptr;
    object_method(owner, gensym("getcontextmenu"), browser, L(0), &count, &entries);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0], gensym("Remove old"));
    sysmem_freeptr(entries);
    object_method(owner, gensym("contextmenu"), browser, L(0), L(0));
    EXPECT_FALSE(std::filesystem::exists(dir + "/old.kivsnip"));
    // Nothing is asserted: the step passes if the call returns while the result still names the
    // missing file.
    object_method(owner, gensym("contextmenu"), browser, L(0), L(0)); // already gone: nothing
    // The dictionary goes first, since its pointer is read out of the browser.
    object_free(browser->result);
    object_free(browser);
}

} // namespace
